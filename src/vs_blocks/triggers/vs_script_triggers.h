#pragma once
// Triggers of things that run beside the graph.
//
// The play-video and stop-video triggers stand in the level's play-video
// and stop-video lists as the level-start trigger stands in its own: in
// the list exactly when loaded active, firing whatever their state. Nothing
// raises those two level events yet, so they load, save and register only.
//
// The start-script and stop-script triggers live in a graph that another
// subsystem starts and stops as a unit (a character's melee-attack script,
// ai_brain_unit): while linked and on, they hold the graph's start and stop
// handler slots (the first block to link wins a slot) and fire when the
// owner calls them. A block withdraws its handler when it is unlinked or
// destroyed, so a graph never keeps a handler of a block that is gone.
//
// Threads: the game frame that runs the graph's owner.

#include "objects/vs/vs_core.h"
#include "vs_blocks/triggers/vs_game_triggers.h"

namespace vs {

// A level-listed trigger without settings of its own.
class video_trigger : public level_listed_trigger {
public:
    explicit video_trigger(trigger_list list) : level_listed_trigger(list, true) {}
    // In the list exactly when loaded active.
    void load_dynamic(u_archive& in, u16 version) override;
};

class trigger_play_video : public video_trigger {
public:
    trigger_play_video();
};

class trigger_stop_video : public video_trigger {
public:
    trigger_stop_video();
};

// On the script's start: "any", then "player", "npc", "monster" or "none"
// by the first kind of enemy the graph's owner has, all only while on. The
// base's output is "player".
class trigger_start_script : public trigger_abstract {
public:
    pin_output npc;
    pin_output monster;
    pin_output none;
    pin_output any;

    trigger_start_script() = default;
    trigger_start_script(const trigger_start_script& other) = default;
    ~trigger_start_script() override;

    void enumerate_output_pins(output_enumerator each) override;
    // While on and in a graph: the graph's start handler, if the slot is free.
    void link() override;
    void unlink() override;
    void on_start();

private:
    core::start_delegate handler();
};

// On the script's stop: "Event" when broken off (non-zero), "AI completed"
// when it ended as it should. Only installed while on, so no state test.
class trigger_stop_script : public trigger_abstract {
public:
    pin_output completed;

    trigger_stop_script() = default;
    trigger_stop_script(const trigger_stop_script& other) = default;
    ~trigger_stop_script() override;

    void enumerate_output_pins(output_enumerator each) override;
    // While on and in a graph: the graph's stop handler, if the slot is free.
    void link() override;
    void unlink() override;
    void on_stop(int interrupted);

private:
    core::stop_delegate handler();
};

} // namespace vs
