#pragma once
// Blocks that play a named motion on the objects behind their "target".
//
//   "actions/play motion" (and "actions/play animation", read from old
//       graphs) action_play_motion: every target plays "animation" on
//       "bone_part" with the block's blend time, speed, looping and three
//       switches (iaction_play_motion, which the target reads while it
//       starts the motion). "finish" follows the end of the first motion,
//       and only when "finish" is linked: an unlinked "finish" registers
//       no end callback at all. "deactivate" fades the motions again. An
//       empty "animation" does nothing.
//   "actions/play motion ex" action_play_motion_ex: the same with an ideal
//       move toward the first object, else the first cover, behind
//       "object", else the cover a cover evaluator linked first to "object"
//       rates best near the first target (against the level's player,
//       within the evaluator's distance: 1..10 m, 1 m above 10), with the
//       locator "object_attp_id" and "p2p_offset"; no cover found, no move;
//       "flags0" bit 3 asks the target to check the movement and signal
//       "mov_fail" when it fails (bit 4 the check's mode).
//
// Switches of "flags": bit 0 plays through the target's own mixer (an
// NPC's locomotion layer), bit 1 plays backwards, bit 2 makes the speed
// absolute instead of a factor of the motion's own.
//
// A target holds the block's end callback ("action:on_end") until its
// motion ends. unlink (the graph unloads, a link changes) takes it back
// from every target, the game's frame callbacks and the timer queue first,
// so no motion ending later reaches a block that is gone.
//
// Level data after the block's position: "dbg_model", "dbg_skel"
// (dropped), "animation", "bone_part", "blend" (fp32, 0..10 s), "speed"
// (fp32, 0..500), "force_looped" (u8, low 2 bits), "flags" (bool8, low 3
// bits); the ex block then "dbg_object_model" (dropped), "object_attp_id",
// "flags0" (bool8, low 6 bits), "p2p_offset" (fp32), "stick_to_ai_map"
// (bool). NaN blend or speed read as 0. Damaged data keeps the defaults
// with one "!G" line.
//
// Threads: inputs arrive on the thread that runs the graph; each target is
// asked under its owner lock (its animation updates on worker threads).
// The end callback runs on the thread of the target's animation update.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/vs/object_actions.h"
#include "objects/vs/vs_action.h"

namespace ucover {
class cover;
}

namespace vs {

class action_play_motion : public action, public iaction_play_motion {
public:
    static constexpr float max_blend = 10.0f;
    static constexpr float max_speed = 500.0f;
    // Bit 19 of `options` holds switch bit 0 (bits 20, 21: 1 and 2).
    static constexpr u32 switches_shift = 19;

    action_play_motion();

    const block* action_block() const override { return this; }

    // Not deferred (the base action would queue it).
    void do_activate() override { on_activate(); }
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    // Takes the pending end callbacks back.
    void unlink() override;

    void set_blend(float seconds);
    void set_speed(float value);
    void set_looped(u8 looped);
    void set_switches(u8 switches);
    u8 switches() const { return u8((options >> switches_shift) & 7); }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    void unlink_target(const gtl::weak_ptr<uobject>& object);
};

class action_play_motion_ex : public action_play_motion {
public:
    // Bits of "flags0".
    static constexpr u8 check_bit = 1u << 3;
    static constexpr u8 check_mode_bit = 1u << 4;
    static constexpr u8 flags0_mask = 0x3F;
    // The search radius around the target of a linked cover evaluator.
    static constexpr float min_evaluator_radius = 1.0f;
    static constexpr float max_evaluator_radius = 10.0f;

    pin_output object;
    pin_output mov_fail;
    float p2p_offset = 0;
    str_shared object_attp_id;
    u8 flags0 = check_mode_bit;
    bool stick = false;

    // "object", "target", "finish", "mov_fail".
    void enumerate_output_pins(output_enumerator each) override;

    void move_ideal(uskeleton::variant& target, str_shared& name, u32 (&flags)[4], float& offset) const override;
    bool check_movement(fastdelegate::FastDelegate0<void>& check, s32& flags) const override;
    u8 stick_to_ai_map() const override { return stick ? 1 : 0; }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // The evaluator's distance value as the radius of its search: 1 m
    // above 10 m, else within 1..10 m.
    static float evaluator_radius(float distance);

private:
    void on_mov_fail() { mov_fail.signal(); }
    // The cover the evaluator linked first to "object" rates best near the
    // first target, against the level's player; empty without either.
    gtl::weak_ptr<ucover::cover> evaluated_cover() const;
};

} // namespace vs
