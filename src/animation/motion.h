#pragma once
// Motions of a skeleton and the keys of root movement.
//
// A motion is one animation clip of a skeleton's motion set, loaded on demand
// by the skeleton manager and read-only afterwards. Its flag word, read from
// the motion file, tells how it plays and whether it moves its owner: a motion
// with root movement places the object it plays on (the object's root mover
// reads the movement every update).
//
// Plain values: no state beyond the fields, safe on any thread that holds
// the skeleton.

#include "core/math/quat.h"
#include "core/math/vector.h"
#include "core/types.h"

namespace uskeleton {

class motion {
public:
    static constexpr u16 flag_looped = 0x0002;
    // The motion moves its owner's root.
    static constexpr u16 flag_root_movement = 0x0010;
    // A root mover started with the motion keeps the keys in the owner's
    // local space (its base is the identity).
    static constexpr u16 flag_local_movement = 0x0020;
    static constexpr u16 flag_additive = 0x0040;
    // The motion moves the root of owners that accept transform motions.
    static constexpr u16 flag_xform = 0x0100;

    // Motions run at this many frames per second.
    static constexpr float frames_per_second = 30.0f;

    u16 flags = 0;
    u16 frames = 0;
    float speed = 1.0f;
};

// A key of root movement: rotation, position and a third vector that ideal
// moves carry along additively.
struct motion_key {
    _quat rotation = {0, 0, 0, 1};
    _vector position = {0, 0, 0, 0};
    _vector extra = {0, 0, 0, 0};
};

// The ideal-move record: what an animation player knows of a move that must
// end at a required position and heading, and the keys of its motion. Keys
// the flags do not mark as given are asked from the scripted motion.
struct move_ideal {
    static constexpr u32 target_position_given = 0x01;
    static constexpr u32 target_rotation_given = 0x02;
    static constexpr u32 toward_end = 0x04;
    static constexpr u32 correct_by_key = 0x08;
    // The target position and rotation are those of the correction key.
    static constexpr u32 target_from_correction = 0x10;
    static constexpr u32 correction_key_given = 0x100;
    static constexpr u32 start_key_given = 0x200;
    static constexpr u32 current_key_given = 0x400;
    static constexpr u32 end_key_given = 0x800;
    // Progress is measured by distance and heading rather than time.
    static constexpr u32 progress_by_distance = 0x1000;

    motion_key key0;
    motion_key key1;
    motion_key start;
    motion_key current;
    motion_key end;
    motion_key correction;
    _vector target_position = {0, 0, 0, 0};
    _quat target_rotation = {0, 0, 0, 1};
    u32 reserved = 0;
    float time = 0;
    float window_start = 0;
    float window_end = 0;
    u32 flags = 0;
};

} // namespace uskeleton
