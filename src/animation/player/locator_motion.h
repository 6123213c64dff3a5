#pragma once
// Locator motion: the keys that playing motions give one locator. A motion
// that animates the locator (its locator table names it with bit 15 set)
// gives its sampled key relative to the parent its parent curve names at
// the time, two keys (one per parent) when the parent changes between the
// sample's two frames; any other motion gives the locator's rest offset on
// its own parent (an additive motion gives nothing). Keys of an additive
// motion whose parent is the one it has at time 0 go to the additive list,
// the rest to the base list; the graph runner's locator accumulation
// (scripted_control::accumulate_locator) merges both into the locator.
//
// Form 1 serves the direct player and skips what the blend's partition
// does not influence; form 0 serves the graph's motion blocks. Parent ids
// past the skeleton's bones and locators are dropped with one "!" line.
//
// Plain functions over immutable motions: any thread.

#include "animation/graph/as_locator_keys.h"
#include "animation/motion/motion.h"
#include "animation/skeleton/skeleton_value.h"

namespace uskeleton {

// One motion's contribution to `locator` at play time `time` (seconds) and
// `weight`; `partition` null for the whole skeleton; `points` the
// skeleton's bone and locator count. 1 when the motion gave keys (form 0:
// when it animates the locator, whether or not keys were gathered).
template <int Form>
int blend_locator(float time, int looped, int reversed, float weight, const motion& m, const locator_def& locator,
                  as::locator_key_list& base, as::locator_key_list& additive, const part_def* partition,
                  const as::runtime_data* owner, u32 points);

// The sampling of the motion's locator track `track` for `locator`; 0 when
// form 1 finds a parent outside the partition or a parent id is damaged.
template <int Form>
int process_locator_motion(float time, int looped, int reversed, float weight, const motion& m, u32 track,
                           const locator_def& locator, as::locator_key_list& base, as::locator_key_list& additive,
                           const part_def* partition, const as::runtime_data* owner, u32 points);

// The locator's key from track `track` of the motion at `time`, relative
// to its parent; false when the motion has no such track.
bool locator_motion_blend_local(_quat& q, _vector& t, float time, int looped, int reversed, const motion& m,
                                u32 track);

} // namespace uskeleton
