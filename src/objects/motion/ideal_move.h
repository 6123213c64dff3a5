#pragma once
// Ideal moves: bending a root motion so that it ends at a required position
// and heading.
//
// process_ideal_move_to moves a matrix one step toward the target that a
// motion's keys and the target key give; ideal_move::process_ideal runs
// one update of an ideal move over the time window of the motion (see
// root_mover.h for who calls it). Plain functions on caller-owned values.

#include "animation/motion/motion.h"
#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"

class scripted_control;
class uobject;

// Moves m toward the ideal placement: `k2` to `k3` is the motion's movement
// from its start to its end, `k1` the movement so far relative to the
// start, `s` the progress in position and `t` in heading (0 to 1), `k4` the
// record's key 0 and `k5` the target key. m loses its scale.
void process_ideal_move_to(_matrix& m, const uskeleton::motion_key& k1, const uskeleton::motion_key& k2,
                           const uskeleton::motion_key& k3, float s, float t, const uskeleton::motion_key& k4,
                           const uskeleton::motion_key& k5);

namespace ideal_move {

// One update of the ideal move that `ideal` describes: m (the placement the
// motion gives this update) is bent toward the target while the record's
// time lies in its window. Keys the record does not carry are asked from
// `scripted` (may be null: then such a key ends the step with m unchanged).
// `object` gives the world placement that local moves start from.
void process_ideal(_matrix& m, const uskeleton::move_ideal& ideal, int local, const gtl::weak_ptr<uobject>& object,
                   const scripted_control* scripted);

} // namespace ideal_move
