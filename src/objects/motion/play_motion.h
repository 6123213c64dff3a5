#pragma once
// What a caller hands to uobject::play_motion: the motion and how it plays
// (play_motion_data), and what follows from it (play_motion_params): the
// end callback and the ideal-move target that bends a root motion toward a
// required place.
//
// The base object reads the motion, part, blend, start frame, looping, the
// callback, the target, its name and the four switches; the kinds that
// override play_motion (entities, NPC bodies, the player) read the rest.

#include "animation/skeleton/variant.h"
#include "core/archive/serializable_callback.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "objects/vs/eforce_looped.h"

struct play_motion_data {
    str_shared animation = {};
    // The bone partition; empty or unknown: partition 0.
    str_shared bone_part = {};
    // Seconds of blending in.
    float blend = 0;
    // At 30 frames per second.
    u16 start_frame = 0;
    vs::eforce_looped force_looped = vs::looped_as_motion;
    u8 stick_to_ai_map = 0;
};

struct play_motion_params {
    // Called by the motion player when the motion ends.
    serializable_callback callback;
    const fastdelegate::FastDelegate0<void>* on_check_failed = nullptr;
    // The ideal-move target; empty: none.
    uskeleton::variant ideal_target;
    str_shared target_attp;
    // Switches 0 to 3 of the move-ideal value; a non-zero switch 2 also
    // keeps the target from being handed over a second time.
    u32 ideal_flags[4] = {0, 0, 0, 0};
    u32 p2p = 0;
    float p2p_offset = 0;
    s32 check_flags = 0;
};
