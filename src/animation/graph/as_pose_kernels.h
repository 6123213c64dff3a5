#pragma once
// The numeric work of the pose evaluator (as_cmds.h): sampling a motion
// into keys, and combining key sets made under one bone mask (one key per
// bone of the mask, in bone order) by interpolation, by adding difference
// poses, by scaling a difference, by blending three or four poses, and by
// merging two bone subsets.
//
// A key is a uskeleton::motion_key: rotation, translation T and scale part
// S; T and S are treated alike (interpolated, scaled and added component by
// component). A difference pose is relative to a base; its identity is the
// rotation (0, 0, 0, 1) with T and S zero. Rotations are normalised with the
// reciprocal-square-root estimate and one Newton step; a weight scales a
// difference rotation by the series of quat_wrot (core/math/quat_math.h).
//
// Guards the evaluator relies on: a blend of three or four whose weights
// sum to 0 takes its first input; no kernel writes a key that is not a
// number from inputs that are.
//
// Pure functions of their inputs (apart from the in-place alignment and
// scaling stated below), run inside one evaluation: any thread.

#include "animation/graph/as_cmds.h"

namespace as {

using key = uskeleton::motion_key;

// Samples the motion of the sample operand (ecommand::sample_motion) for
// every bone of `mask` into `out` (as many keys as the mask has bones):
// bones of `motion_bones` from their curves, the others the identity when
// the sample is additive, else their bind-pose key.
void process_cmd_motion(const bone_mask& mask, const bone_mask& motion_bones, const command& sample, key* out,
                        const key* bind_keys);
// The union of two disjoint key sets, in bone order; its count.
u32 process_cmd_merge(const bone_mask& result_mask, key* result, const bone_mask& mask_a, const key* a,
                      const bone_mask& mask_b, const key* b);
// Two-input kernels (add_first, add_second, lerp, add_both,
// lerp_additive) over `count` keys of a and b. scale_additive goes to
// normalize_weights_add1.
void process_cmd_blend(ecommand kind, const command& operand, key* a, key* b, key* result, u32 count);
// blend3 or blend4 over `count` keys; the inputs are in push order and
// their rotations are aligned in place with the heaviest.
void process_cmd_blends(ecommand kind, const command& operand, key* first, key* second, key* third, key* fourth,
                        key* result, u32 count);

// base x plus the difference y at weight w, eight keys at a time.
void additive(const key* x, float unused, const key* y, float w, key* result, u32 count);
// a plus the difference b at weight w, not normalised (add_both).
template <int N>
void normalize_weights_add0(const key* a, float unused, const key* b, float w, key* result, u32 count);
// The difference a scaled by w in place (scale_additive).
void normalize_weights_add1(key* a, float w, u32 count);

} // namespace as
