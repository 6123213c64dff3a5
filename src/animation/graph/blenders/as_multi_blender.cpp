/*
 * Blends several linked animation blocks by where a point, made from up to three parameters, falls
 * in a plane of blend points. The points are joined into triangles and quadrilaterals; update_data
 * searches these groups for the current point and leaves up to four corners with their weights in
 * the runtime record. The pose, movement, time and event queries then gather the linked active
 * corners and merge their answers by those weights, so a record needs a successful update_data
 * before they mean anything. The nodata movement queries make the weights on the spot instead.
 * Loading reads the space and then places its groups in advance, so most of the geometry is done
 * once.
 */
#include "animation/graph/blenders/as_multi_blender.h"

#include <cmath>
#include <cstdio>

#include "animation/graph/as_blend_pair_local.h"
#include "animation/graph/as_blender_math.h"
#include "animation/graph/as_events.h"
#include "animation/graph/as_key_math_local.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/quat_math.h"

namespace as {

namespace {

// "Not found" for distances.
constexpr float mb_far = 1.7014117e38f;

// Clamped to [0, 1]; a value that is not a number becomes 1.
float mb_clamp01(float x)
{
    // Both comparisons are false for a value that is not a number, which is how it reaches the
    // last branch.
    return x < 0.0f ? 0.0f : (x <= 1.0f ? x : 1.0f);
}

_vector mb_sub(const _vector& a, const _vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

// The squared distance from p to the segment S..E, all three points on the
// plane (no height: the y terms are zeros and left out).
inline float mb_edge_distance(const _vector& p, const _vector& s, const _vector& e)
{
    // For the segment (0, 0) to (4, 0) and the point (1, 3), length is 4 and tau, the distance
    // travelled along the segment, is 1. The closest point is (1, 0) and the result 9.
    const float ax = e.x - s.x, az = e.z - s.z;
    const float length = std::sqrt(ax * ax + az * az);
    // A segment of no length gives 0 / 0 here. The result is then not a number, and mb_min drops
    // it in favour of the other edges.
    const float tau = ((p.x - s.x) * ax + (p.z - s.z) * az) / length;
    float cx = s.x, cz = s.z;
    if (length <= tau) {
        cx = e.x;
        cz = e.z;
    } else if (!(tau <= 0.0f)) {
        // Reached for a tau strictly inside the segment, and also for one that is not a number,
        // because the test above is written as a negation.
        cx = s.x + ax / length * tau;
        cz = s.z + az / length * tau;
    }
    return (p.x - cx) * (p.x - cx) + (p.z - cz) * (p.z - cz);
}

// std::fmin without the library call: the number when the other is not
// one. Distances are never -0, so the order of equal values does not show.
float mb_min(float a, float b)
{
    return (b < a || a != a) ? b : a;
}

// The smallest squared distance from p to the closed outline of n corners. It stays squared since
// mb_search merely compares distances with each other.
inline float mb_ring_distance(const _vector& p, const _vector* corners, u32 n)
{
    // The closing edge, from the last corner back to the first, starts the minimum; the loop adds
    // the n - 1 edges between neighbours.
    float best = mb_edge_distance(p, corners[n - 1], corners[0]);
    for (u32 i = 0; i + 1 < n; ++i)
        best = mb_min(best, mb_edge_distance(p, corners[i], corners[i + 1]));
    return best;
}

// One group's candidate result: its distance and the coordinates its
// weights come from, clamped (when outside) and made weights only for the
// group that wins (mb_weights).
struct mb_candidate {
    // Stays 0 for a point inside, so such a candidate beats each group whose distance is above 0.
    float distance = 0;
    // Besides ending the search early, this tells mb_weights whether the coordinates still need
    // clamping.
    bool inside = false;
    bool quad = false;
    // Quadrilateral: s and t on the unit square; triangle: b1 and b2.
    float s = 0;
    float t = 0;
};

// Bilinear weights over the perspective map of the quadrilateral P0..P3
// onto the unit square (P0 (0, 0), P1 (0, 1), P2 (1, 1), P3 (1, 0)).
mb_candidate mb_quad(const _vector& p, const _vector (&c)[4])
{
    // The two sides leaving P0 serve as axes: u runs along P0 to P1 and v along P0 to P3. The
    // corners have to go round in the direction that makes det positive, as with P1 on +z and P3
    // on +x.
    const _vector a = mb_sub(c[1], c[0]), b = mb_sub(c[3], c[0]);
    const float det = a.z * b.x - a.x * b.z;
    const auto u_of = [&](const _vector& q) {
        const _vector d = mb_sub(q, c[0]);
        // The threshold avoids a division by a vanishing area: below it each coordinate reads as
        // 0.
        return det > 1e-7f ? (b.x * d.z - b.z * d.x) / det : 0.0f;
    };
    const auto v_of = [&](const _vector& q) {
        const _vector d = mb_sub(q, c[0]);
        return det > 1e-7f ? (a.z * d.x - a.x * d.z) / det : 0.0f;
    };
    // P2 in the same axes shows how far the shape is from a parallelogram. With g = h = 1 both A
    // and B are 0, r is 1, and s and t are simply v and u.
    const float g = u_of(c[2]), h = v_of(c[2]);
    const float A = (g - 1.0f) / h, B = (h - 1.0f) / g;
    const float u = u_of(p), v = v_of(p);
    // Worked example in (x, z): P0 (0, 0), P1 (0, 1), P2 (2, 2), P3 (1, 0) give g = h = 2 and A =
    // B = 0.5. For p = (1, 1), r is 0.5 and s = t = 0.75, so the corner weights become 0.0625,
    // 0.1875, 0.5625 and 0.1875.
    const float r = 1.0f / (A * v + B * u + 1.0f);
    mb_candidate out;
    out.quad = true;
    out.s = v * r * (A + 1.0f);
    out.t = u * r * (B + 1.0f);
    // Coordinates that are not numbers fail these tests, so such a group counts as outside and
    // competes by its border distance.
    out.inside = out.s >= 0.0f && out.s <= 1.0f && out.t >= 0.0f && out.t <= 1.0f;
    // The walk over the edges is spent on outside points alone; inside, the distance keeps its 0.
    if (!out.inside)
        out.distance = mb_ring_distance(p, c, 4);
    return out;
}

// e1 . (up x e2) of the triangle c0, c1, c2 with e1 = c1 - c0, e2 = c2 - c0
// and up = (0, 1, 0) (up x e2 is (e2.z, 0, -e2.x)): 0 for collinear corners.
float mb_triangle_det(const _vector (&c)[4])
{
    const _vector e1 = mb_sub(c[1], c[0]), e2 = mb_sub(c[2], c[0]);
    return e1.x * e2.z - e1.z * e2.x;
}

// Barycentric coordinates of p projected along the up axis, for corners
// that are not collinear; T is their mb_triangle_det, made when the group
// is placed.
inline mb_candidate mb_triangle(const _vector& p, const _vector (&c)[4], float T)
{
    // With c0 (0, 0), c1 (4, 0), c2 (0, 2) in (x, z), T is 8. The point (1, 1) gives b1 = 2 / 8 =
    // 0.25 and b2 = 4 / 8 = 0.5, which leaves 0.25 for c0.
    const _vector e1 = mb_sub(c[1], c[0]), e2 = mb_sub(c[2], c[0]), d = mb_sub(p, c[0]);
    mb_candidate out;
    // Dividing by the signed T cancels the direction in which the corners go round, so a triangle
    // works either way, unlike mb_quad.
    const float b1 = (e2.z * d.x - e2.x * d.z) / T;
    const float b2 = (d.z * e1.x - d.x * e1.z) / T;
    // The weight of c0 is 1 - b1 - b2, so the sum test is the one that keeps c0's weight from
    // going negative.
    out.inside = !(0.0f > b1 || b1 > 1.0f || b1 + b2 > 1.0f || 0.0f > b2);
    if (!out.inside)
        out.distance = mb_ring_distance(p, c, 3);
    out.s = b1;
    out.t = b2;
    return out;
}

// The four corner weights of a candidate; an outside one's coordinates
// clamped first: s and t to [0, 1], or b1 to [0, 1] and b2 to [0, 1 - b1].
void mb_weights(mb_candidate c, float (&weight)[4])
{
    // The clamp works on the coordinates and does not project onto the nearest border point; the
    // distance served to choose the group. For a triangle with b1 = 0.8 and b2 = 0.5, b2 is cut to
    // 0.2 and c0 gets 0.
    if (!c.inside) {
        c.s = mb_clamp01(c.s);
        c.t = c.quad ? mb_clamp01(c.t) : (c.t < 0.0f ? 0.0f : (c.t <= 1.0f - c.s ? c.t : 1.0f - c.s));
    }
    if (c.quad) {
        weight[0] = mb_clamp01((1.0f - c.s) * (1.0f - c.t));
        weight[1] = mb_clamp01((1.0f - c.s) * c.t);
        weight[2] = mb_clamp01(c.s * c.t);
        weight[3] = mb_clamp01((1.0f - c.t) * c.s);
        return;
    }
    weight[0] = mb_clamp01(1.0f - c.s - c.t);
    // b1 and b2 need no further clamp: they passed the inside test or were limited just above.
    weight[1] = c.s;
    weight[2] = c.t;
    weight[3] = 0.0f;
}

// ---- combining up to four answers ----

template <class T>
struct mb_record {
    T value;
    float weight = 0;
};

// Heaviest first; equal weights keep their order.
// Up to four records of a query.
template <class T>
using mb_records = mb_record<T>[4];

// Sorts in place by swapping neighbours. The strict comparison is what keeps equal weights in
// corner order, and a pass without a swap ends the work.
template <class T>
void mb_sort(mb_records<T>& r, u32 n)
{
    // A query holds four records at most, so a larger n must not lead past the array.
    n = n < 4 ? n : 4;
    for (u32 pass = 0; pass < n; ++pass) {
        bool swapped = false;
        for (u32 i = 0; i + 1 < n; ++i)
            if (r[i + 1].weight > r[i].weight) {
                const mb_record<T> t = r[i];
                r[i] = r[i + 1];
                r[i + 1] = t;
                swapped = true;
            }
        if (!swapped)
            return;
    }
}

// The running blend of n records in their order: each next one by its
// weight over the weights so far.
template <class T, class Mix>
T mb_running(const mb_record<T>* r, u32 n, Mix mix)
{
    T out = r[0].value;
    float total = r[0].weight;
    for (u32 i = 1; i < n; ++i) {
        // Weights 0.5, 0.3 and 0.2 mix the second at 0.3 / 0.8 = 0.375 and the third at 0.2 / 1.0.
        // With a linear mix the shares come out as 0.5, 0.3 and 0.2 again. The weights need not
        // sum to 1, but the total has to be above 0.
        total += r[i].weight;
        out = mix(out, r[i].value, r[i].weight / total);
    }
    return out;
}

// One record as it is; two blended by the second's weight as it stands;
// three or four heaviest first with running weights. n >= 1.
template <class T, class Mix>
T mb_chain(mb_records<T>& r, u32 n, Mix mix)
{
    if (n == 1)
        return r[0].value;
    // The first weight is not looked at: 0.5 and 0.2, left when a third corner has no linked
    // input, blend at 0.2, so the first record counts for 0.8. With three or more records the
    // running total does the scaling instead.
    if (n == 2)
        return mix(r[0].value, r[1].value, r[1].weight);
    // The order matters because a mix such as the normalised quaternion one depends on the
    // sequence. The caller's own array is reordered.
    mb_sort(r, n);
    return mb_running(r, n, mix);
}

// One step of a key blend at t, where 0 gives a and 1 gives b. The rotation is interpolated and
// normalised, the two vectors go component by component.
motion_key mb_mix_keys(const motion_key& a, const motion_key& b, float t)
{
    return {quat_nlerp(a.rotation, b.rotation, t), key_math::lerp4(a.position, b.position, t),
            key_math::lerp4(a.extra, b.extra, t)};
}

// Merges the keys of one query, with n at least 1. Four records take the route through
// blend_keys4, which blends in the order it is given, so the sorting has to happen here first.
motion_key mb_chain_keys(mb_records<motion_key>& r, u32 n)
{
    if (n == 4) {
        mb_sort(r, n);
        motion_key out;
        blend_keys4(r[0].value, r[0].weight, r[1].value, r[1].weight, r[2].value, r[2].weight, r[3].value,
                    r[3].weight, out);
        return out;
    }
    return mb_chain(r, n, mb_mix_keys);
}

// Wraps the four points so that they travel through mb_chain as a single value under one weight.
struct mb_points {
    _vector p[4] = {};
};

struct mb_event {
    float time = 0;
    str_shared name;
};

// The merge of event records: the heaviest's name (the first of equal
// weights), the time the sum of time x weight (one record: its own).
bool process_events(mb_records<mb_event>& list, u32 n, mb_record<mb_event>& out)
{
    if (n == 0)
        return false;
    // A lone event keeps its time as it stands; scaling it by a weight below 1 would move it
    // earlier.
    if (n == 1) {
        out = list[0];
        return true;
    }
    mb_sort(list, n);
    out = list[0];
    // The copy brought the heaviest record's time along. It is cleared because the loop adds that
    // record again. Times 1.0 and 2.0 with weights 0.6 and 0.4 give 1.4, under the name of the
    // first.
    out.value.time = 0;
    for (u32 i = 0; i < n && i < 4; ++i)
        out.value.time += list[i].value.time * list[i].weight;
    return true;
}

using mb_layout = multi_blender::plane_layout;

// The same conversion has to be applied to the query point and to the blend points, or the two
// would not lie in the same plane; both get it through mb_place.
float mb_convert(const mb_layout& layout, u32 slot, float value)
{
    return layout.degrees[slot] ? multi_blender::conv_deg(value) : multi_blender::conv_sim(value);
}

// Works out by parameter name what each slot means. A slot that is unbound, past the skeleton's
// parameters or without a skeleton is skipped and keeps the layout's defaults.
mb_layout mb_layout_of(const u_svector<u16, 3>& ids, const uskeleton::skeleton_value* skeleton)
{
    mb_layout out;
    const fixed_params& fixed = fixed_param_names();
    for (u32 i = 0; i < ids.size() && i < multi_blender::max_params; ++i) {
        if (ids[i] == block_data::no_param || !skeleton || ids[i] >= skeleton->params.size())
            continue;
        const str_shared& name = skeleton->params[ids[i]].name;
        // Two names ask for the degree conversion, but body_yaw_deg does not make its slot the
        // polar angle: only move_yaw and move_yaw_deg do that below.
        out.degrees[i] = name == fixed.move_yaw_deg || name == fixed.body_yaw_deg;
        // When two slots carry matching names, the later one takes the role.
        if (name == fixed.move_speed)
            out.speed = s32(i);
        else if (name == fixed.move_yaw || name == fixed.move_yaw_deg)
            out.yaw = s32(i);
    }
    return out;
}

// Polar with both speed and yaw (a value missing from the list reads as
// 0); else x and z from the first two values.
_vector mb_place(const mb_layout& layout, const multi_blender::params& values)
{
    const u32 count = values.size();
    if (layout.speed >= 0 && layout.yaw >= 0) {
        const u32 s = u32(layout.speed), y = u32(layout.yaw);
        const float speed = mb_convert(layout, s, s < count ? values[s] : 0.0f);
        const float yaw = mb_convert(layout, y, y < count ? values[y] : 0.0f);
        // The angle is negated for z: speed 2 with a converted yaw of a quarter turn lands at x =
        // 0, z = -2. Height and w stay 0, as the plane geometry expects.
        return {speed * std::cos(yaw), 0.0f, speed * std::sin(-yaw), 0.0f};
    }
    if (count == 0)
        return {0, 0, 0, 0};
    return {mb_convert(layout, 0, values[0]), 0.0f, count >= 2 ? mb_convert(layout, 1, values[1]) : 0.0f, 0.0f};
}

// The blend points on the plane when the placement does not hold, placed
// once per search rather than once per group that shares them (groups name
// the first 256 at most; spaces hold a few dozen), kept as x and z: the
// plane's points have no height.
class mb_plane {
public:
    mb_plane(const mb_layout& layout, const multi_blender::blend_list& blends)
    {
        // Group corners are bytes, so entries past 255 cannot be asked for and need no place.
        const u32 count = blends.size() < 256 ? blends.size() : 256;
        for (u32 i = 0; i < count; ++i) {
            const _vector placed = mb_place(layout, blends[i]);
            m_points[i] = {placed.x, placed.z};
        }
    }

    // Point `index`, one of the placed ones.
    _vector at(u8 index) const { return {m_points[index].x, 0.0f, m_points[index].z, 0.0f}; }

private:
    struct flat {
        float x, z;
    };

    // Entries past the placed count are not filled. mb_place_group checks each index against the
    // number of blend points before it calls `at`.
    flat m_points[256];
};

// Group g's corners by `at` (where a blend point lies): unusable when one
// of c0..c2 is past the `count` blend points, or for a triangle (c3 past
// them) with collinear corners, which has no weights.
template <class At, class Placed>
void mb_place_group(const multi_blender::group& g, u32 count, At at, Placed& out)
{
    // An unusable group leaves its corners and det as they were, so the caller must test `usable`
    // before reading them. With 9 blend points, the corners 0, 1, 4 and 255 make a triangle, since
    // 255 names no point.
    out.usable = g.ind[0] < count && g.ind[1] < count && g.ind[2] < count;
    out.quad = g.ind[3] < count;
    if (!out.usable)
        return;
    // The fourth corner of a triangle names no blend point, so it must not be looked up.
    for (u32 c = 0; c < (out.quad ? 4u : 3u); ++c)
        out.corner[c] = at(g.ind[c]);
    if (!out.quad) {
        out.det = mb_triangle_det(out.corner);
        out.usable = out.det != 0.0f;
    }
}

// The groups in stored order, `placed(j)` giving group j's corners: the
// first holding the point wins, else the nearest (the earlier of equal
// distances); with none, blend point 0 alone. Only the winner's weights
// are made.
template <class Placed>
void mb_search(const multi_blender::group_list& groups, const _vector& point, Placed placed, corner_weights& out)
{
    out = corner_weights();
    float best = mb_far;
    mb_candidate winner;
    // The group count stands for "no winner", as no index can equal it.
    u32 won = groups.size();
    for (u32 j = 0; j < groups.size(); ++j) {
        // `placed` may hand out the same scratch object for each group, so this reference holds
        // until the next call. The candidate is copied by value for that reason.
        const auto& at = *placed(j);
        if (!at.usable)
            continue;
        const mb_candidate candidate = at.quad ? mb_quad(point, at.corner) : mb_triangle(point, at.corner, at.det);
        // The strict comparison keeps the earlier of two equal groups and rejects a distance that
        // is not a number.
        if (candidate.distance < best) {
            best = candidate.distance;
            winner = candidate;
            won = j;
        }
        // Tested after the comparison, so that the group holding the point is recorded before the
        // loop ends.
        if (candidate.inside)
            break;
    }
    if (won == groups.size()) {
        out.index[0] = 0;
        out.weight[0] = 1.0f;
        out.active[0] = true;
        return;
    }
    // A triangle has no fourth input, and -1 marks that.
    for (u32 c = 0; c < 4; ++c)
        out.index[c] = c < 3 || winner.quad ? s32(groups[won].ind[c]) : -1;
    mb_weights(winner, out.weight);
    // Corners below a thousandth are not asked for answers. Their weight remains in the result and
    // the others are not scaled up, so the active weights may sum to slightly less than 1.
    for (u32 k = 0; k < 4; ++k)
        out.active[k] = out.weight[k] >= 0.001f;
}

// ---- the inputs a query asks ----

struct mb_input {
    block_data* block = nullptr;
    // Null for a query without a record, and also when the record has no entry for this input.
    runtime_data* data = nullptr;
    float weight = 0;
};

// At most four, in corner order.
struct mb_inputs {
    mb_input at[4];
    u32 count = 0;

    const mb_input* begin() const { return at; }
    const mb_input* end() const { return at + (count < 4 ? count : 4); }
};

// Corner k's input when it is active and linked.
void mb_add(mb_inputs& out, const multi_blender& block, s32 index, float weight, const multi_runtime_data* list)
{
    // Inactive corners carry a negative index. They and unlinked pins are passed over, so the
    // inputs are packed and their number may be below the number of corners. The weight of a
    // skipped one is not shared out.
    if (index < 0 || u32(index) >= block.sources.size() || !block.sources[u32(index)].block)
        return;
    mb_input& in = out.at[out.count++];
    in.block = block.sources[u32(index)].block;
    in.data = list && u32(index) < list->count ? list->entries[index] : nullptr;
    in.weight = weight;
}

// The inputs as the last update_data left them in the record. Without a record the list is empty,
// which the callers turn into their own "no answer".
mb_inputs mb_active(const multi_blender& block, const runtime_data* rd)
{
    mb_inputs out;
    if (!rd)
        return out;
    const multi_blender_runtime_data& own = multi_blender::record(rd);
    for (u32 k = 0; k < 4; ++k)
        mb_add(out, block, own.active_index[k], own.weight[k], &own.sources);
    return out;
}

// The inputs for corners worked out just now, with no record behind them. Each entry's data is
// null, so callers must use the nodata methods of the blocks.
mb_inputs mb_instant(const multi_blender& block, const corner_weights& corners)
{
    mb_inputs out;
    for (u32 k = 0; k < 4; ++k)
        mb_add(out, block, corners.active_index(k), corners.weight[k], nullptr);
    return out;
}

// Whether `index` is one of the record's active corners.
bool mb_is_active(const multi_blender_runtime_data& own, u32 index)
{
    for (s32 i : own.active_index)
        if (i >= 0 && u32(i) == index)
            return true;
    return false;
}

// The ended flags of the active corners ORed into *ended.
template <u32 N>
void mb_report_end(const multi_blender_runtime_data& own, const blend_pair::ended_table<N>& ends, int* ended)
{
    // The caller may pass null when the end is of no interest. The flag is set and not cleared
    // here, so an end reported by someone else survives, and the end of an inactive input goes
    // unreported.
    if (!ended)
        return;
    for (s32 i : own.active_index)
        if (i >= 0 && ends.of(u32(i)))
            *ended = 1;
}

// The weighted sum of the answers (one answer as it is).
template <class Ask>
bool mb_scalar(const mb_inputs& inputs, float& out, Ask ask)
{
    u32 answered = 0;
    float single = 0, sum = 0;
    for (const mb_input& in : inputs) {
        float value = 0;
        if (!ask(in, value))
            continue;
        // With one answer this is returned unscaled, since its weight alone would shrink it. Two
        // answers of 1.2 and 2.0 at 0.75 and 0.25 give 1.4. With no answer, out is left as it was.
        single = value;
        sum += value * in.weight;
        ++answered;
    }
    if (!answered)
        return false;
    out = answered == 1 ? single : sum;
    return true;
}

// The values of the parameters `ids` in `values` (up to three).
void mb_read_values(const u_svector<u16, 3>& ids, const param_values* values, multi_blender::params& out)
{
    (void)out.resize(ids.size());
    for (u32 i = 0; i < ids.size(); ++i)
        out[i] = blend_pair::param_value(values, ids[i]).fp32();
}

// A single unbound parameter makes the block unable to place its point. An empty parameter list
// counts as bound, and its point is then the origin.
bool mb_bound(const multi_blender& block)
{
    for (u16 id : block.param_ids)
        if (id == block_data::no_param)
            return false;
    return true;
}

} // namespace

template <class Key>
void blend_keys4(const Key& k0, float w0, const Key& k1, float w1, const Key& k2, float w2, const Key& k3, float w3,
                 Key& out)
{
    // Blends in the order given, without sorting. The running total is divided by from the second
    // record on, so w0 + w1 has to be above 0.
    const mb_record<Key> r[4] = {{k0, w0}, {k1, w1}, {k2, w2}, {k3, w3}};
    out = mb_running(r, 4, mb_mix_keys);
}

// The template's body lives in this source file, so other translation units can link just the
// instantiations named here.
template void blend_keys4<motion_key>(const motion_key&, float, const motion_key&, float, const motion_key&, float,
                                      const motion_key&, float, motion_key&);

// A new block starts with two pins and as many blend points; the two lists are sized together,
// here and when loading.
multi_blender::multi_blender()
{
    (void)sources.resize(2);
    (void)m_blends.resize(2);
}

// ---- the parameter space -----------------------------------------------------------

_vector multi_blender::gen_point(const params& values, const u_svector<u16, 3>& ids,
                                 const uskeleton::skeleton_value* skeleton)
{
    return mb_place(mb_layout_of(ids, skeleton), values);
}

// Finds the corners and weights for a point, from the groups placed in advance when they still
// apply and otherwise by placing the blend points for this one call. Both ways use the same
// search.
void multi_blender::process_data(const uskeleton::skeleton_value* skeleton, const _vector& point,
                                 corner_weights& out) const
{
    // The parameters' meaning is looked up on every call: it decides
    // whether the placed corners still hold.
    const mb_layout layout = mb_layout_of(param_ids, skeleton);
    // An empty m_placed means that place has not succeeded. The comparison notices a change in
    // what the parameters mean, but not one in the blend points or groups themselves.
    if (!m_placed.empty() && layout == m_placed_layout) {
        mb_search(m_groups, point, [&](u32 j) { return &m_placed[j]; }, out);
        return;
    }
    // Each blend point placed once, however many groups share it.
    const mb_plane plane(layout, m_blends);
    const u32 count = m_blends.size();
    // One object serves each group in turn, since the search looks at one group at a time.
    placed_group scratch;
    mb_search(
        m_groups, point,
        [&](u32 j) {
            mb_place_group(m_groups[j], count, [&](u8 i) { return plane.at(i); }, scratch);
            return &scratch;
        },
        out);
}

void multi_blender::place(const uskeleton::skeleton_value* skeleton)
{
    // Cleared before the resize, so that when memory runs out process_data finds the list empty
    // and places the points on each call.
    m_placed.clear();
    if (!m_placed.resize(m_groups.size()))
        return;
    // Remembered next to the corners, because they were converted under this layout and are valid
    // for no other.
    m_placed_layout = mb_layout_of(param_ids, skeleton);
    const u32 count = m_blends.size();
    for (u32 j = 0; j < m_groups.size(); ++j)
        mb_place_group(
            m_groups[j], count, [&](u8 i) { return mb_place(m_placed_layout, m_blends[i]); }, m_placed[j]);
}

// Refreshes the corners and weights in the record. A non-zero reuse takes the parameter values
// already stored there instead of reading the context, which load_active needs. False means that a
// parameter is unbound or that the context has none to read.
bool multi_blender::update_data(runtime_data* rd, update_context& context, int reuse) const
{
    if (!rd)
        return true;
    if (!mb_bound(*this))
        return false;
    record_type& own = record(rd);
    if (!reuse) {
        if (!context.params)
            return false;
        // With fix_param the first values read stay for the life of the record's flag; the corners
        // found from them are kept too, so there is nothing to search again.
        if (fix_param && own.param_updated)
            return true;
        mb_read_values(param_ids, context.params, own.param_values);
        own.param_updated = 1;
    }
    corner_weights corners;
    process_data(context.skeleton_data, gen_point(own.param_values, param_ids, context.skeleton_data), corners);
    // From here on update accepts the record.
    own.valid = 1;
    own.active_mask = 0;
    for (u32 k = 0; k < 4; ++k) {
        own.index[k] = corners.index[k];
        own.weight[k] = corners.weight[k];
        own.active[k] = corners.active[k] ? blend_pair::active_mask : 0;
        own.active_index[k] = corners.active_index(k);
        // The mask has 32 bits and larger indices wrap: input 33 sets the bit of input 1. The
        // exact indices are in active_index.
        if (corners.active[k])
            own.active_mask |= 1u << (u32(corners.index[k]) % 32);
    }
    return true;
}

// Computes the weights from the context's present parameters and stores nothing. As no record is
// involved, fix_param has no influence here.
bool multi_blender::process_data_instant(update_context& context, corner_weights& out) const
{
    if (!mb_bound(*this) || !context.params)
        return false;
    params values;
    mb_read_values(param_ids, context.params, values);
    process_data(context.skeleton_data, gen_point(values, param_ids, context.skeleton_data), out);
    return true;
}

// ---- records, start and stop -------------------------------------------------------

void multi_blender::create_runtime_data(runtime_data*& rd, update_context& context) const
{
    (void)runtime_data::create<record_type>(rd, context);
}

void multi_blender::destroy_runtime_data(runtime_data*& rd, update_context& context) const
{
    runtime_data::delete_runtime_data<record_type>(rd, context);
}

// Starts the inputs and makes a first set of weights. The outcome of update_data is dropped, so
// the start succeeds even when a parameter is unbound. With fix_param this reading is the one
// kept, unless the record already holds one.
bool multi_blender::start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const
{
    start_multi(record(rd).sources, time, context, name);
    (void)update_data(rd, context, 0);
    return true;
}

void multi_blender::stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const
{
    stop_multi(record(rd).sources, time, context, flag);
}

// ---- the step ----------------------------------------------------------------------

bool multi_blender::pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                               pre_update_context& context)
{
    runtime_data::put_runtime_data<record_type>(rd, context);
    if (!rd)
        return false;
    // The flags that come back, rather than sync_flags itself, are what the inputs are stepped
    // with.
    const u32 flags = blend_pair::synchronise(*this, rd, synch_type, events, sync_flags, context);
    blend_pair::ended_table<inline_sources> ends(sources.size());
    blend_pair::pre_update_sources(sources, record(rd).sources, from, to, flags, ends, context);
    // The weights are made after the inputs have been stepped and before the ends are reported,
    // because mb_report_end picks the inputs by the active corners of this step.
    if (!update_data(rd, context, 0))
        return false;
    mb_report_end(record(rd), ends, ended);
    return true;
}

bool multi_blender::update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended)
{
    // The step needs weights from an earlier update_data; a record that was loaded without them is
    // refused until the next pre_update.
    if (!rd || !record(rd).valid)
        return false;
    record_type& own = record(rd);
    blend_pair::ended_table<inline_sources> ends(sources.size());
    // The predicate lets update_sources tell the active corners from the other inputs.
    blend_pair::update_sources(sources, own.sources, from, to, context, ends,
                               [&](u32 i) { return mb_is_active(own, i); });
    update_p2p(rd, context);
    mb_report_end(own, ends, ended);
    return true;
}

// ---- pose, movement and locators ---------------------------------------------------

bool multi_blender::calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                              calc_result& result) const
{
    if (!rd || !result.cmds)
        return false;
    float weights[4] = {};
    u32 n = 0;
    for (const mb_input& in : mb_active(*this, rd)) {
        // Marks where this input's rules begin. Just the rules it adds are scaled, so with nested
        // blenders the weights multiply: 0.5 inside 0.4 gives 0.2.
        const u32 before = result.ik_rules ? result.ik_rules->size() : 0;
        if (!in.block->calculate(in.data, mask, context, result))
            continue;
        weights[n++] = in.weight;
        for (u32 i = before; result.ik_rules && i < result.ik_rules->size(); ++i)
            (*result.ik_rules)[i].weight *= in.weight;
    }
    // Indexed by the number of answers. The first two entries are fillers, as the function returns
    // before using them.
    static constexpr ecommand blend_of[5] = {ecommand::lerp, ecommand::lerp, ecommand::lerp, ecommand::blend3,
                                             ecommand::blend4};
    // A single answer stands by itself and needs no blend command.
    if (n <= 1)
        return n == 1;
    return result.cmds->push(blend_of[n], command::of_weights(weights[0], weights[1], weights[2], weights[3]));
}

bool multi_blender::calc_move_info(const runtime_data* rd, const calc_context& context, int& moving,
                                   uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute,
                                   uskeleton::motion_key& second, float& cycle) const
{
    // Keys are taken from each active input, while ideals are collected for some of them, hence
    // the two counters n and m.
    mb_record<motion_key> keys[4], seconds[4];
    mb_record<uskeleton::move_ideal> ideals[4];
    float cycles[4] = {};
    u32 n = 0, m = 0;
    for (const mb_input& in : mb_active(*this, rd)) {
        int in_moving = 0, in_absolute = 0;
        uskeleton::move_ideal& scratch = ideals[m].value;
        // The slot is reused when the previous input did not claim it, so old flags must not
        // linger.
        scratch.flags = 0;
        (void)in.block->calc_move_info(in.data, context, in_moving, keys[n].value, scratch, in_absolute,
                                       seconds[n].value, cycles[n]);
        keys[n].weight = seconds[n].weight = in.weight;
        // Advancing m is what keeps the slot; an ideal without this flag is overwritten by the
        // next input or ignored.
        if (scratch.flags & 0x20)
            ideals[m++].weight = in.weight;
        ++n;
    }
    moving = 0;
    absolute = 0;
    // With no inputs the call still succeeds, reporting no movement and leaving the keys and the
    // ideal untouched.
    if (n == 0)
        return true;
    key = mb_chain_keys(keys, n);
    second = mb_chain_keys(seconds, n);
    cycle = cycles[0];
    if (n > 1) {
        cycle = 0;
        for (u32 i = 0; i < n; ++i)
            cycle += cycles[i] * keys[i].weight;
    }
    moving = 1;
    if (m > 0) {
        // Sorted first so that the test below looks at the heaviest ideal. If it has either of the
        // two low flag bits, it is taken whole and not mixed.
        mb_sort(ideals, m);
        if (m == 1 || (ideals[0].value.flags & 0x03))
            ideal = ideals[0].value;
        else
            ideal = mb_chain(ideals, m, [](const uskeleton::move_ideal& a, const uskeleton::move_ideal& b, float t) {
                uskeleton::move_ideal out;
                mid_lerp(out, a, b, t);
                return out;
            });
    }
    (void)defaults::calc_move_info(rd, ideal);
    return true;
}

bool multi_blender::calculate_locator(const runtime_data* rd, const calc_context& context, const bone_mask& mask,
                                      const locator_list& locators, locator_keys& first, locator_keys& second) const
{
    u32 answered = 0;
    // Both results are handed on from input to input, so after each answer all their lists are
    // walked again, with that input's record and weight.
    for (const mb_input& in : mb_active(*this, rd)) {
        if (!in.block->calculate_locator(in.data, context, mask, locators, first, second))
            continue;
        ++answered;
        for (u32 i = 0; i < first.locators.size(); ++i) {
            locator_key_list& a = first.locators[i];
            (void)blend_pair::adopt_keys(a, a.size(), in.data, rd, in.weight);
            // The second result may hold fewer lists than the first.
            if (i < second.locators.size()) {
                locator_key_list& b = second.locators[i];
                (void)blend_pair::adopt_keys(b, b.size(), in.data, rd, in.weight);
            }
        }
    }
    return answered > 0;
}

// Each active input counts with the key it left, whether or not it reports success; false means
// that there was no input at all.
bool multi_blender::movement(const runtime_data* rd, update_context& context, uskeleton::motion_key& key,
                             float time) const
{
    mb_record<motion_key> keys[4];
    u32 n = 0;
    for (const mb_input& in : mb_active(*this, rd)) {
        (void)in.block->movement(in.data, context, keys[n].value, time);
        keys[n++].weight = in.weight;
    }
    if (n == 0)
        return false;
    key = mb_chain_keys(keys, n);
    return true;
}

bool multi_blender::movement_nodata(update_context& context, uskeleton::motion_key& key, float time) const
{
    corner_weights corners;
    if (!process_data_instant(context, corners))
        return false;
    mb_record<motion_key> keys[4];
    u32 n = 0;
    for (const mb_input& in : mb_instant(*this, corners)) {
        (void)in.block->movement_nodata(context, keys[n].value, time);
        keys[n++].weight = in.weight;
    }
    if (n == 0)
        return false;
    key = mb_chain_keys(keys, n);
    return true;
}

namespace {

// Shared by the two point queries; nodata selects which method of the blocks is called. out must
// have room for four points and is not written when there are no inputs.
bool mb_blend_points(const mb_inputs& inputs, _vector* out, bool nodata, update_context& context)
{
    mb_record<mb_points> records[4];
    u32 n = 0;
    for (const mb_input& in : inputs) {
        if (nodata)
            (void)in.block->movement_points_nodata(context, records[n].value.p);
        else
            (void)in.block->movement_points(in.data, context, records[n].value.p);
        records[n++].weight = in.weight;
    }
    if (n == 0)
        return false;
    const mb_points blended = mb_chain(records, n, [](const mb_points& a, const mb_points& b, float t) {
        mb_points mixed;
        for (u32 i = 0; i < 4; ++i)
            mixed.p[i] = key_math::lerp4(a.p[i], b.p[i], t);
        return mixed;
    });
    for (u32 i = 0; i < 4; ++i)
        out[i] = blended.p[i];
    return true;
}

} // namespace

bool multi_blender::movement_points(const runtime_data* rd, update_context& context, _vector* points) const
{
    return mb_blend_points(mb_active(*this, rd), points, false, context);
}

bool multi_blender::movement_points_nodata(update_context& context, _vector* points) const
{
    corner_weights corners;
    return process_data_instant(context, corners) && mb_blend_points(mb_instant(*this, corners), points, true, context);
}

bool multi_blender::jump_land_frames(const runtime_data* rd, update_context& context, float& jump, float& land) const
{
    struct window {
        float jump = 0, land = 1.0f;
    };
    mb_record<window> records[4];
    u32 n = 0;
    for (const mb_input& in : mb_active(*this, rd)) {
        // A failed call may have changed one of the two values, so the whole window goes back to 0
        // and 1.
        if (!in.block->jump_land_frames(in.data, context, records[n].value.jump, records[n].value.land))
            records[n].value = window();
        records[n++].weight = in.weight;
    }
    if (n == 0)
        return false;
    // The window of the heaviest input is taken as a pair. Averaging could give a span that
    // belongs to none of the animations.
    mb_sort(records, n);
    jump = records[0].value.jump;
    land = records[0].value.land;
    return true;
}

// ---- times and progress ------------------------------------------------------------

bool multi_blender::total_time_f(const runtime_data* rd, const calc_context& context, float& out) const
{
    // Inputs that decline are left out of the sum, and false is returned when none answers. The
    // length and current time below work alike.
    return mb_scalar(mb_active(*this, rd), out,
                     [&](const mb_input& in, float& value) { return in.block->total_time_f(in.data, context, value); });
}

bool multi_blender::length(const runtime_data* rd, const calc_context& context, float& out) const
{
    return mb_scalar(mb_active(*this, rd), out,
                     [&](const mb_input& in, float& value) { return in.block->length(in.data, context, value); });
}

bool multi_blender::current_time_f(const runtime_data* rd, const calc_context& context, float& out) const
{
    return mb_scalar(mb_active(*this, rd), out, [&](const mb_input& in, float& value) {
        return in.block->current_time_f(in.data, context, value);
    });
}

bool multi_blender::progress(const runtime_data* rd, const calc_context& context, float& out) const
{
    float value = 0;
    if (!mb_scalar(mb_active(*this, rd), value,
                   [&](const mb_input& in, float& v) { return in.block->progress(in.data, context, v); }))
        return false;
    out = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return true;
}

// On entry out is the latest moment of interest, on return the blended moment, which is written
// even when the result is false. Without inputs it is left alone.
bool multi_blender::check_progress(const runtime_data* rd, float progress, u32 time, const calc_context& context,
                                   u32& out) const
{
    const mb_inputs inputs = mb_active(*this, rd);
    if (inputs.count == 0)
        return false;
    float sum = 0;
    for (const mb_input& in : inputs) {
        // An input that does not set its moment counts as reaching the limit. Moments are expected
        // not to lie before time, as the difference below is unsigned.
        u32 moment = out;
        (void)in.block->check_progress(in.data, progress, time, context, moment);
        // With time 1000 and moments 1200 and 1400 at equal weights of 0.5, the sum is 0.1 + 0.2 =
        // 0.3 seconds, so the blended moment lies about 300 ms after time.
        sum += float(moment - time) / 1000.0f * in.weight;
    }
    const u32 limit = out;
    u32 result = blend_pair::moment_after(time, sum * 1000.0f);
    // One is added unless the moment is exactly the limit, so that a moment equal to the limit
    // still passes the test below.
    if (result != limit)
        ++result;
    out = result;
    return result <= limit;
}

// Goes to each linked input that has a record, active or not, so an input that becomes active
// later has the same total time. One acceptance is enough for success.
bool multi_blender::set_total_time_f(runtime_data* rd, const calc_context& context, float value) const
{
    if (!rd)
        return false;
    const multi_runtime_data& list = record(rd).sources;
    u32 accepted = 0;
    for (u32 i = 0; i < sources.size() && i < list.count; ++i)
        if (sources[i] && list.entries[i] && sources[i]->set_total_time_f(list.entries[i], context, value))
            ++accepted;
    return accepted > 0;
}

// Unlike the total time, this reaches the active corners alone.
bool multi_blender::set_current_time_f(runtime_data* rd, update_context& context, float time) const
{
    u32 accepted = 0;
    for (const mb_input& in : mb_active(*this, rd))
        if (in.block->set_current_time_f(in.data, context, time))
            ++accepted;
    return accepted > 0;
}

// The inputs' flags are ORed without regard to weight, and out becomes 0 when none answers.
bool multi_blender::looped(const runtime_data* rd, const calc_context& context, int& out) const
{
    u32 answered = 0;
    int flags = 0;
    for (const mb_input& in : mb_active(*this, rd)) {
        int value = 0;
        if (in.block->looped(in.data, context, value)) {
            flags |= value;
            ++answered;
        }
    }
    out = flags;
    return answered > 0;
}

bool multi_blender::additive(const runtime_data*, const calc_context&, int& out) const
{
    out = 0;
    return true;
}

// ---- events ------------------------------------------------------------------------

bool multi_blender::cur_event(const runtime_data* rd, const event_names& names, const calc_context& context,
                              float& before_time, str_shared& before, float& after_time, str_shared& after) const
{
    // The events before and after are gathered separately, because an input may know just one of
    // them and an empty name must not take part in the merge.
    mb_record<mb_event> list1[4], list2[4];
    u32 n1 = 0, n2 = 0;
    for (const mb_input& in : mb_active(*this, rd)) {
        mb_event one, two;
        if (!in.block->cur_event(in.data, names, context, one.time, one.name, two.time, two.name))
            continue;
        if (one.name.size())
            list1[n1++] = {one, in.weight};
        if (two.name.size())
            list2[n2++] = {two, in.weight};
    }
    mb_record<mb_event> merged1, merged2;
    const bool has1 = process_events(list1, n1, merged1);
    const bool has2 = process_events(list2, n2, merged2);
    if (!has1 && !has2)
        return false;
    // An empty list gives the empty name and keeps the caller's time.
    before = merged1.value.name;
    after = merged2.value.name;
    if (has1)
        before_time = merged1.value.time;
    if (has2)
        after_time = merged2.value.time;
    return true;
}

bool multi_blender::next_event(const runtime_data* rd, const event_names& names, update_context& context, float& time,
                               str_shared& name) const
{
    mb_record<mb_event> list[4];
    u32 n = 0;
    for (const mb_input& in : mb_active(*this, rd)) {
        mb_event answer;
        if (in.block->next_event(in.data, names, context, answer.time, answer.name))
            list[n++] = {answer, in.weight};
    }
    mb_record<mb_event> merged;
    if (!process_events(list, n, merged))
        return false;
    time = merged.value.time;
    name = merged.value.name;
    return true;
}

// The counterpart of the query above, told apart by the non-const record: it passes the events on
// to each linked input with a record, including the inactive ones.
bool multi_blender::cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                              float after_time, const str_shared& after) const
{
    if (!rd)
        return false;
    const multi_runtime_data& list = record(rd).sources;
    u32 accepted = 0;
    for (u32 i = 0; i < sources.size() && i < list.count; ++i)
        if (sources[i] && list.entries[i] &&
            sources[i]->cur_event(list.entries[i], context, before_time, before, after_time, after))
            ++accepted;
    return accepted > 0;
}

bool multi_blender::next_event(runtime_data* rd, update_context& context, float time, const str_shared& name) const
{
    if (!rd)
        return false;
    const multi_runtime_data& list = record(rd).sources;
    u32 accepted = 0;
    for (u32 i = 0; i < sources.size() && i < list.count; ++i)
        if (sources[i] && list.entries[i] && sources[i]->next_event(list.entries[i], context, time, name))
            ++accepted;
    return accepted > 0;
}

// ---- the script and saves ----------------------------------------------------------

namespace {

// Pins and blend points sized together; new pins unlinked, new points
// without coordinates.
bool mb_resize_inputs(multi_blender& block, u32 n)
{
    // If the pins cannot be resized the blend points are not touched, and the caller gives up.
    return block.sources.resize(n) && block.edit_blends().resize(n);
}

// A count that fits a 16-bit list and, `bytes_each` bytes per entry, the
// data left.
bool mb_read_count(u_archive& in, const char* key, u64 bytes_each, u32& n)
{
    n = in.r_u32(0, key);
    if (in.failed())
        return false;
    // The product is made in 64 bits so that it cannot wrap. Three parameters mean 12 bytes per
    // blend point, so 100 points need 1200 unread bytes. A bytes_each of 0 leaves just the 16-bit
    // limit.
    if (n > 0xFFFF || u64(n) * bytes_each > u64(in.unread())) {
        in.fail("animation multi blender: %s %u", key, n);
        return false;
    }
    return true;
}

} // namespace

void multi_blender::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    blender_block_base_data::load_dynamic(owner, in, context);
    load_space(in, context);
    // Has to follow load_space, as the placed corners are derived from the points and groups read
    // there.
    place(context.skeleton_data.get());
}

// Reads the fields in the order in which save_dynamic writes them. It returns at the first count
// that does not hold, leaving what has been read so far.
void multi_blender::load_space(u_archive& in, const ls_context& context)
{
    u32 n = 0, m = 0, g = 0;
    // A parameter reference takes at least one byte.
    if (!mb_read_count(in, "param_cnt_pre", 1, n))
        return;
    char key[48];
    param_ids.clear();
    // All n references are read even though three are kept; stopping early would leave the archive
    // in the middle of the list.
    for (u32 i = 0; i < n; ++i) {
        std::snprintf(key, sizeof key, "%s%u", "param", i);
        const u16 id = r_param_id(in, context, key, nullptr);
        if (i < max_params)
            (void)param_ids.push_back(id);
    }
    if (n > max_params)
        rlog("! animation multi blender: %u parameters, the first %u kept", n, max_params);
    if (!mb_read_count(in, "blend_cnt_pre", 4ull * n, m) || !mb_resize_inputs(*this, m))
        return;
    for (u32 j = 0; j < m; ++j) {
        (void)m_blends[j].resize(n < max_params ? n : max_params);
        // Here too the surplus coordinates are read and dropped, to stay in step with the data.
        for (u32 k = 0; k < n; ++k) {
            std::snprintf(key, sizeof key, "%s_%u_%u", "param_key", j, k);
            const float value = in.r_fp32(0, key);
            if (k < max_params)
                m_blends[j][k] = value;
        }
    }
    if (!mb_read_count(in, "group_cnt_pre", 4, g) || !m_groups.resize(g))
        return;
    for (u32 j = 0; j < g; ++j)
        for (u32 c = 0; c < 4; ++c) {
            std::snprintf(key, sizeof key, "%s_%u_%u", "group_ind", j, c);
            // Stored unchecked against the number of blend points, because an index past them in
            // the fourth place is how a triangle is written.
            m_groups[j].ind[c] = in.r_u8(0, key);
        }
    // The counts again: they size the lists once more (a fourth parameter
    // and beyond are never kept).
    const u32 n2 = in.r_u32(0, "param_cnt");
    if (!in.failed() && n2 <= max_params) {
        const u32 had = param_ids.size();
        (void)param_ids.resize(n2);
        // Slots added by the second count are unbound, so mb_bound holds the block back until they
        // get a parameter.
        for (u32 i = had; i < n2; ++i)
            param_ids[i] = no_param;
    }
    // No entries follow this count, so there is no amount of data to compare it with.
    if (!mb_read_count(in, "blend_cnt", 0, m) || !mb_resize_inputs(*this, m))
        return;
    if (!mb_read_count(in, "group_cnt", 0, g) || !m_groups.resize(g))
        return;
    fix_param = in.r_bool(0, "fix_param") ? 1 : 0;
}

void multi_blender::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    blender_block_base_data::save_dynamic(owner, out, context);
    // The number of blend points written is the number of pins, which keeps the two lists equal
    // when they are read back.
    const u32 n = param_ids.size(), m = sources.size(), g = m_groups.size();
    char key[48];
    out.w_u32(0, "param_cnt_pre", "u32", n);
    for (u32 i = 0; i < n; ++i) {
        std::snprintf(key, sizeof key, "%s%u", "param", i);
        w_param_id(out, context, key, "Blender\\Params\\Param", param_ids[i]);
    }
    out.w_u32(0, "blend_cnt_pre", "u32", m);
    for (u32 j = 0; j < m; ++j)
        for (u32 k = 0; k < n; ++k) {
            std::snprintf(key, sizeof key, "%s_%u_%u", "param_key", j, k);
            // Each point is written with n coordinates whatever it holds, a missing one as 0,
            // since load_space expects exactly m times n values.
            out.w_fp32(0, key, "fp32", j < m_blends.size() && k < m_blends[j].size() ? m_blends[j][k] : 0.0f);
        }
    out.w_u32(0, "group_cnt_pre", "u32", g);
    for (u32 j = 0; j < g; ++j)
        for (u32 c = 0; c < 4; ++c) {
            std::snprintf(key, sizeof key, "%s_%u_%u", "group_ind", j, c);
            out.w_u8(0, key, "u8", m_groups[j].ind[c]);
        }
    // The counts are written a second time because load_space reads them again after the lists.
    out.w_u32(0, "param_cnt", "u32", n);
    out.w_u32(0, "blend_cnt", "u32", m);
    out.w_u32(0, "group_cnt", "u32", g);
    out.w_bool(0, "fix_param", "bool", fix_param != 0);
}

namespace {

constexpr const char* mb_value_keys[multi_blender::max_params] = {"param_value0", "param_value1", "param_value2"};

} // namespace

void multi_blender::save_active(const runtime_data* rd, const state* owner, u_archive& out,
                                const ls_context& context) const
{
    defaults::save_p2p(rd, out);
    // Without a record the same fields are written from an empty source list and zeros, so
    // load_active can read either kind of save with one sequence.
    const multi_runtime_data none;
    const record_type* own = rd ? &record(rd) : nullptr;
    multi_source_t::save_active(owner, own ? own->sources : none, out, context);
    // The weights themselves are not saved; this flag tells load_active to make them again from
    // the parameter values below.
    out.w_bool(0, "valid", "bool", own && own->valid);
    const u32 c = own ? own->param_values.size() : 0;
    out.w_u32(0, "params_count", "u32", c);
    for (u32 i = 0; i < c; ++i)
        out.w_fp32(0, mb_value_keys[i], "fp32", own->param_values[i]);
    out.w_bool(0, "param_updated", "bool", own && own->param_updated);
}

// Restores the record in the order of save_active, creating it first when there is none.
void multi_blender::load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context)
{
    if (!rd)
        create_runtime_data(rd, context);
    if (!rd) {
        in.fail("animation multi blender: no memory for its record");
        return;
    }
    defaults::load_p2p(rd, in);
    if (!multi_source_t::load_active(owner, record(rd).sources, in, version, context))
        return;
    record_type& own = record(rd);
    const bool valid = in.r_bool(0, "valid");
    u32 c = 0;
    if (!mb_read_count(in, "params_count", 4, c))
        return;
    if (c > max_params)
        rlog("! animation multi blender: %u saved parameter values, the first %u kept", c, max_params);
    (void)own.param_values.resize(c < max_params ? c : max_params);
    for (u32 i = 0; i < c; ++i) {
        // Values past the third are read under a common key and dropped, so that param_updated is
        // found where it was written.
        const float value = in.r_fp32(0, i < max_params ? mb_value_keys[i] : "param_value");
        if (i < max_params)
            own.param_values[i] = value;
    }
    own.param_updated = in.r_bool(0, "param_updated") ? 1 : 0;
    // Stays 0 unless update_data succeeds below, so old weights cannot pass for restored ones.
    own.valid = 0;
    // The weights come from the saved values, not from the context's present ones. This matters
    // with fix_param: once param_updated is restored, an ordinary update_data returns early and
    // would not make them.
    if (valid && !in.failed())
        (void)update_data(rd, context, 1);
}

} // namespace as
