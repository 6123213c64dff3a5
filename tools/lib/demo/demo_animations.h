#pragma once
// The demo level's sequence players at work: the animated entity
// ("demo_anim_entity", level_writer.h) stands in "idle" and is sent to
// "wave", which its plan reaches through "walk" by the demo body's
// transition edges (idle > walk > wave); the animated object
// ("demo_anim_object") plays "idle" as its current sequence and two marked
// channels, "walk" (looped, mark demo_walk_mark) and "wave" (once, fading
// out by itself, mark demo_wave_mark).
//
// Tools code: the game thread of a running engine whose level has loaded.

#include "core/types.h"

class animated_channeled;
class animated_planned;

namespace vfx {

inline constexpr u32 demo_walk_mark = 1, demo_wave_mark = 2;

// The sequence mixins of the level's animated entity and object, bound to
// their players; null when missing, of another kind or without a player.
animated_planned* demo_anim_entity_plan();
animated_channeled* demo_anim_object_channels();

// Starts both; false (and a line on stdout) when either is missing or its
// player refused a sequence.
bool start_demo_animations();

} // namespace vfx
