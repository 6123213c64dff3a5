#pragma once
// "actions/play coloranim": action_play_coloranim plays a colour animation
// of the library (by the level data's name) on each target, a lamp's light
// for instance, and "deactivate" stops it there.
//
// A looping animation, or none, finishes at once and plays until
// "deactivate". A non-looping one ends by itself: each target it reaches
// queues the block's deactivation ("base_action:on_deactivate") on the
// engine's timer queue, length - 34 ms ahead, so the save keeps it; the
// deactivation stops every target and fires "finish". An animation of 34 ms
// or less is stopped at once on that target (the subtraction would wrap to
// some 49 days).
//
// One activation's timers are the block's only ones: a new activation, a
// deactivation (the timer's own included, so the targets are stopped once),
// unlink and the destructor withdraw every deactivation the block has
// queued, so an earlier activation's timer never ends a later one.
//
// Damaged level data keeps the defaults, with one "!G" line. Game thread
// (the thread that runs the graph and the timer queue).

#include "core/types.h"
#include "objects/vs/iaction_play_coloranim.h"
#include "objects/vs/vs_action.h"

namespace vs {

class action_play_coloranim : public action, public iaction_play_coloranim {
public:
    // The animation ends this long before its length, so that its last
    // frame is not drawn once more after the stop.
    static constexpr u32 end_lead_ms = 34;

    action_play_coloranim() : action(true) {}
    ~action_play_coloranim() override;

    const block* action_block() const override { return this; }

    void on_activate() override;
    void on_deactivate() override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    // Withdraws the queued deactivations and stops every target.
    void unlink() override;

    // Level data: "coloranim" (a name looked up in the library; one it
    // lacks gives none), "looped".
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    void withdraw_timers();
    void stop_target(const gtl::weak_ptr<uobject>& object);
};

} // namespace vs
