#pragma once
// Triggers that listen to sources beyond one object's listener lists.
//
//   "triggers/camera-track event"  trigger_ce: a playing camera track passed
//                                  the named "event" (the camera manager's
//                                  listeners, while on)
//   "triggers/engine/signal"       trigger_signal: a script of the level
//                                  raised the named "signal" (the level's
//                                  signal bus, while on)
//   "triggers/aftercloned"         trigger_after_cloned: fires once, one
//                                  millisecond of engine time after a block
//                                  made while the level runs (its graph
//                                  came with an object cloned or spawned in
//                                  play), optionally only when that object
//                                  carries the label "tag"
//
// Each leaves its source when it unlinks and again when it goes, so no
// source is left holding a freed block: the camera manager's list, the
// level's bus, the engine's timer queue ("trigger_after_cloned:
// on_after_cloned").
//
// Level data: the trigger's, then the one name ("event", "signal" tagged
// "choose", "tag"; stringz). Save data: the trigger's.
//
// Threads: the thread that runs the graph; the after-cloned firing comes
// from the timer queue's pass.

#include "core/strings/str_shared.h"
#include "vEdiroz/game/camera_manager.h"
#include "vs_blocks/triggers/vs_trigger.h"

namespace vs {

// A block that answers to a level signal of its name.
class isignal {
public:
    // A new reference; null or empty when none.
    virtual str_shared signal_name() const = 0;

protected:
    ~isignal() = default;
};

class trigger_ce : public trigger_abstract, public itrack_event_listener {
public:
    trigger_ce() = default;
    trigger_ce(const trigger_ce& other) = default;
    ~trigger_ce() override;

    // While on and a game exists: listens to the camera manager, once.
    void link() override;
    void unlink() override;
    // Fires "Event" while on for its own event name.
    void on_track_event(const str_shared& name) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    str_shared event_name;
};

class trigger_signal : public trigger_abstract, public isignal {
public:
    trigger_signal() = default;
    // The copy is not subscribed until it links.
    trigger_signal(const trigger_signal& other);
    ~trigger_signal() override;

    // While on, with a name and a level: subscribes on_signal on behalf of
    // the block's graph, once.
    void link() override;
    void unlink() override;
    void on_signal();

    isignal* dcast_isignal() override { return this; }
    str_shared signal_name() const override { return name; }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    str_shared name;

private:
    bool m_subscribed = false;
};

class trigger_after_cloned : public trigger_abstract {
public:
    // Made while the level runs (its fifth frame or later): schedules the
    // firing, with no tag. Made earlier (the level loading):
    // never fires.
    trigger_after_cloned();
    // A clone is made as a new block (scheduled by the same rule) that then
    // takes the source's tag.
    trigger_after_cloned(const trigger_after_cloned& other);
    // Withdraws the timer entry, due or spent.
    ~trigger_after_cloned() override;

    // While on: fires "Event", unless the graph's object has an effect part
    // carrying labels, none of them `tag` (a tag that is not empty).
    void on_after_cloned();

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    serializable_callback timer_callback();

    str_shared tag;

private:
    void schedule();
    bool object_carries_tag() const;
};

} // namespace vs
