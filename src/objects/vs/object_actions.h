#pragma once
// Script actions that act on world objects through their vs_ operations.
// The motion action (uobject::vs_play_motion, vs_play_motion_detach) gives
// the motion and bone part, its blend time and speed packed into one word,
// its looping mode and options in another, and the ideal-move parameters.

#include "animation/skeleton/variant.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "objects/vs/eforce_looped.h"
#include "objects/vs/vs_action.h"

namespace vs {

class block;

class iaction_play_motion {
public:
    // Bits of `options`.
    static constexpr u32 looped_shift = 16;
    static constexpr u32 option_backward = 1u << 20;
    static constexpr u32 option_absolute_speed = 1u << 21;

    virtual ~iaction_play_motion() = default;
    // The block that holds the action (its saved reference), or null.
    virtual const block* action_block() const { return nullptr; }

    // The ideal-move target, its name, four switches and an offset.
    virtual void move_ideal(uskeleton::variant& target, str_shared& name, u32 (&flags)[4], float& offset) const
    {
        target = uskeleton::variant();
        name = str_shared();
        flags[0] = flags[1] = flags[2] = flags[3] = 0;
        offset = 0;
    }
    // True when the motion checks the movement with `check`; `flags` go
    // with it.
    virtual bool check_movement(fastdelegate::FastDelegate0<void>& check, s32& flags) const
    {
        check = {};
        flags = 0;
        return false;
    }
    virtual u8 stick_to_ai_map() const { return 0; }

    // Seconds of blending in: bits 0-6 of `timing`, 10 s in 127 steps.
    float blend_time() const { return float(timing & 0x7F) * 10.0f / 127.0f; }
    // Bits 7-26 of `timing`, 500 in 1,048,575 steps; 0: the motion's own.
    float speed() const { return float((timing >> 7) & 0xFFFFF) * 500.0f / 1048575.0f; }
    eforce_looped looped() const { return eforce_looped((options >> looped_shift) & 3); }

    str_shared animation;
    str_shared bone_part;
    u32 timing = 0;
    u32 options = 0;
    // Bit 0: play on a channel of the target's mixer (kinds that have one).
    u8 flags = 0;
};

// The script action that switches an object's scheduling.
class iaction_scheduler_register {
public:
    virtual ~iaction_scheduler_register() = default;
    // The block that holds the action (its saved reference), or null.
    virtual const block* action_block() const { return nullptr; }
    // Register (true) or not.
    virtual bool reg() const = 0;
};

// The script action that destroys objects ("actions/destroy"). It acts at
// once: each target is appended to the game's deferred destroy list (under
// its lock; igame::vs_destroy_process drains it), then the action ends.
// The object lives on until the list is drained.
// Appends the object to the game's deferred destroy list, under its lock;
// false when there is no game, and with one "!" line naming the block's
// script when the list cannot grow.
bool queue_destroy(const gtl::weak_ptr<uobject>& object, const block& by);

class action_destroy : public action {
public:
    void do_activate() override { on_activate(); }
    void execute(const gtl::weak_ptr<uobject>& object) override;
};

// The request of the script action that switches lights: what the lamps
// it reaches do (uobject::vs_turn_light).
class iaction_turn_light : public action {
public:
    enum : u8 { turn_off = 0, turn_on = 1, flip = 2, not_set = 3 };
    // turn_off, turn_on or flip; not_set only while level data is read.
    u8 onoff = not_set;
};

} // namespace vs
