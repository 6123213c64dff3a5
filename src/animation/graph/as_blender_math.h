#pragma once
// Blender math: the one way the graph's two-input blocks (transitions,
// blenders, the bone filter, gesture motions) combine their inputs.
//
// Every input is described by a weight, a presence flag (the input gave
// output this frame) and an additive flag (it is a difference layer to add
// onto a base rather than a pose). Four cases follow: plain (neither
// additive), both additive, first additive (a layer over the second) and
// second additive (a layer over the first). The second input takes the
// share w2 of a plain blend.
//
//   pose         blender::blend and normalize_weights_add append to the
//                command list the one command that combines the two poses
//                the inputs pushed (as_cmds.h); they compute nothing
//   root motion  blender::movement, movement_add, blend_movement,
//                movement_points and norm_pnts_add combine root-movement
//                keys and movement points directly; mid_blend and mid_lerp
//                combine ideal-move records; movement_blend turns a
//                motion's root movement up to a time into one key,
//                unrolling whole cycles; bone_motion_blend_movement samples
//                a motion's root (plain, or cyclic across the seam) and
//                movement_points reads its movement points
//
// A result of true: the output describes the combination; false: nothing
// to combine (or no room left in the command list) and the output is left
// as it was. Weights within 0.001 of 0 or 1 take the identity or copy
// shortcuts; an additive weight below 1e-7 counts as no layer.
//
// Pure functions of their arguments, no allocation, no trigonometry: any
// thread.

#include "animation/graph/as_cmds.h"
#include "core/containers/u_svector.h"
#include "core/math/vector.h"

namespace as {

using motion_key = uskeleton::motion_key;
// Up to four root positions at the frames a motion marks.
using movement_pnts = u_svector<_vector, 4>;

namespace blender {

// Appends the command that combines the two inputs' poses: lerp (plain),
// add_first, add_second, or normalize_weights_add<1> when both are
// additive. Nothing is appended unless both are present. The mask is not
// read.
bool blend(const bone_mask& mask, float w1, int present1, int additive1, float w2, int present2, int additive2,
           cmds_t& list);
bool movement_points(const movement_pnts& p1, float w1, int present1, int additive1, const movement_pnts& p2,
                     float w2, int present2, int additive2, movement_pnts& out);
bool movement(const motion_key& k1, float w1, int present1, int additive1, const motion_key& k2, float w2,
              int present2, int additive2, motion_key& out);
// As movement, but two present additive keys are added (k1 then k2
// weighted by w2) rather than blended.
bool movement_add(const motion_key& k1, float w1, int present1, int additive1, const motion_key& k2, float w2,
                  int present2, int additive2, motion_key& out);

} // namespace blender

// Two additive layers: N = 0 appends add_both, N = 1 lerp_additive when
// both are present; one present appends scale_weight with its weight;
// neither gives false.
template <int N>
bool normalize_weights_add(float w1, int present1, float w2, int present2, cmds_t& list);
// Two sets of movement points blended by w2, or the present one scaled.
template <int N>
bool norm_pnts_add(const movement_pnts& p1, float w1, int present1, const movement_pnts& p2, float w2, int present2,
                   movement_pnts& out);
// movement, and the ideal-move records: blended (plain), the base's
// (one additive), or not written (both additive).
bool blend_movement(const motion_key& k1, const uskeleton::move_ideal& ideal1, float w1, int present1, int additive1,
                    const motion_key& k2, const uskeleton::move_ideal& ideal2, float w2, int present2, int additive2,
                    motion_key& out, uskeleton::move_ideal& ideal_out);
// The valid record of the two, the nearer one taken whole when it is, else
// mid_lerp.
void mid_blend(uskeleton::move_ideal& out, const uskeleton::move_ideal& a, const uskeleton::move_ideal& b, float t);
// Flags, start time and key 0 of a; keys 1 to 5, progress and the jump
// window interpolated; the targets are not written.
void mid_lerp(uskeleton::move_ideal& out, const uskeleton::move_ideal& a, const uskeleton::move_ideal& b, float t);
// The root movement of the motion from 0 to t seconds (t >= 0), whole
// cycles chained.
void movement_blend(motion_key& key, float t, const uskeleton::motion& m, int reverse);

// The motion's root movement at t seconds: wrapped over its frames when
// looped, else held at the last frame; with `reverse`, at (length - t).
// Writes rotation and translation only; the identity for a motion without
// root movement or frames.
void bone_motion_blend_movement(_quat& rotation, _vector& translation, float t, const uskeleton::motion& m,
                                bool looped, bool reverse);
// The cyclic form: the root curves of a cyclic motion run on past its
// last frame into the next cycle, so a sample across the seam is taken
// between the last frame and the first of the next cycle (F frames on; one
// more for a motion that is not cyclic), and `wrap` moves a sample within
// one cycle into the next. 1 when the sample spans the seam. The identity
// (and 0) for a motion without frames or root movement.
int bone_motion_blend_movement(_quat& rotation, _vector& translation, float t, int wrap, const uskeleton::motion& m);

// The root positions at the motion's four movement-point frames, in
// order; from `first_frame` on, those below it or repeating the frame
// before are left out. False (and `out` empty) for a motion that is
// missing or has no root movement (flag 0x0100).
bool movement_points(movement_pnts& out, const uskeleton::motion* m);
bool movement_points(movement_pnts& out, const uskeleton::motion* m, u16 first_frame);

} // namespace as
