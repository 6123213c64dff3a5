#pragma once
// The demo level's sequence players at work: the animated entity
// ("demo_anim_entity", level_writer.h) stands in "idle" and is sent to
// "wave", which its plan reaches through "walk" by the demo body's
// transition edges (idle > walk > wave); the animated object
// ("demo_anim_object") plays "idle" as its current sequence and two marked
// channels, "walk" (looped, mark demo_walk_mark) and "wave" (once, fading
// out by itself, mark demo_wave_mark); then it plays the demo body's direct
// motion demo_direct_motion ("walk_root", motion flag 0x10) through its
// direct player on the bone part demo_direct_part ("upper"), which is not
// the current sequence's ("default"), so "idle" plays on beside it.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include "core/types.h"

class animated_channeled;
class animated_planned;
namespace uskeleton {
struct blend;
}

namespace vfx {

inline constexpr u32 demo_walk_mark = 1, demo_wave_mark = 2;
inline constexpr const char* demo_direct_motion = "walk_root";
inline constexpr const char* demo_direct_part = "upper";

// The sequence mixins of the level's animated entity and object, bound to
// their players; null when missing, of another kind or without a player.
animated_planned* demo_anim_entity_plan();
animated_channeled* demo_anim_object_channels();
// The object's direct motion playing on demo_direct_part; null when none.
const uskeleton::blend* demo_anim_object_direct_motion();

// Starts both; false (and a line on stdout) when either is missing, its
// player refused a sequence or the direct motion did not start.
bool start_demo_animations();

} // namespace vfx
