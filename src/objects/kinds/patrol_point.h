#pragma once
// patrol_point ("PATROL_POINT"): an AI point of a patrol path that tells
// the NPC passing it how long to wait there and what state to take on
// (patrol_state: body and animation state, movement type, weapon state,
// action, look target, flags, approach speed and acceleration). The path
// movement reads a passed point's waits, flags and approach values; the
// brain applies a reached point's state; the play-patrol-path block can
// take the walk's state from its start point.
//
// Level data after the AI point's: "min_wait_time", "max_wait_time" (u32,
// ms), then the state's fields. Saving writes both waits as held, then
// raises max_wait_time to min_wait_time in memory when it is smaller.
//
// Threads: read by the NPCs' threads while the level runs; written only
// while the level loads or saves.

#include "core/strings/str_shared.h"
#include "objects/kinds/uobject_aipoint.h"

class u_archive;

// The NPC state of a patrol point or a patrol block.
struct patrol_state {
    static constexpr u32 flag_precise_hit = 1;
    static constexpr u32 flag_exact_rotation = 2;
    static constexpr u32 flag_force_sprint = 4;
    static constexpr u32 flag_disable_strafing = 8;
    // The answer of the maps for a name they do not know (and for none).
    static constexpr u8 none = 255;

    str_shared body_state;
    str_shared anim_state;
    str_shared movement_type;
    str_shared weapon_state;
    str_shared action;
    u_link target{u16(0xFFFF)};
    u32 flags = 0;
    float anim_state_approach_speed = 2.0f;
    float approaching_accel = -1.0f;

    // "stand" 0, "crouch" 1.
    u8 bodystate() const;
    // "free" 0, "alert" 1, "danger" 2.
    u8 animstate() const;
    // "walk_slowly" 1, "walk" 2, "run_slowly" 3, "run" 4, "sprint" 5.
    u8 movementtype() const;

    // "body_state" ... "approaching_accel"; false (the record unchanged)
    // when the data is short.
    bool load(u_archive& in);
    void save(u_archive& out) const;
};

class patrol_point : public uobject_aipoint {
public:
    iconstructable* _construct() override { return this; }
    patrol_point* dcast_patrol_point() override { return this; }
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;

    // A point that makes the NPC wait.
    bool waits() const { return min_wait_time != 0 || max_wait_time != 0; }

    u32 min_wait_time = 0;
    u32 max_wait_time = 0;
    patrol_state state;
};
