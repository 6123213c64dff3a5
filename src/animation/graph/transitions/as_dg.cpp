/*
 * Computes the stored points of a pose-matching transition by sampling two motions into clouds of
 * bone positions and searching the grid of their distances for low spots. The member
 * update_transes at the end builds the bone list and the source clouds once, then has the dg
 * function of that name fill one target's points at a time. For a target the order is fixed:
 * sample its clouds, fill the grid, descend to the minima, then scale, filter and sort them. Point
 * k of one cloud is compared with point k of another, so both motions must be sampled with the
 * same bone list. Grid rows are source frames and columns are target frames.
 */
#include "animation/graph/transitions/as_dg.h"

#include <cmath>

#include "animation/graph/as_motion_info.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/motion/motion_data.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/containers/shell_sort.h"
#include "core/math/quat_math.h"

namespace dg {

namespace {

constexpr float frame = as::dg_transition::frame;
// An influence of 1 gives a weight of 1/255, about 0.0039, far above this bound, so what it drops
// is in effect the bones with influence 0.
constexpr float min_weight = 0.0000001f;
constexpr float identity_rotation[4] = {0, 0, 0, 1};
constexpr float zero_vector[4] = {0, 0, 0, 0};

// The motion a block plays, as the computation samples it.
struct played {
    const uskeleton::motion* m = nullptr;
    float length = 0;
    bool looped = false;
    bool inverted = false;
};

// Its frame count when cyclic, else one frame less (at least one), in
// seconds. A motion without frames plays nothing.
bool motion_of(const as::block_data* block, as::update_context& context, played& out)
{
    const as::motion_info* info = block ? block->dcast_motion_info() : nullptr;
    // 0xFFFF stands for no animation.
    if (!info || !context.skeleton_data || info->e_animation() == 0xFFFF)
        return false;
    out.m = resident_motion(*context.skeleton_data, info->e_animation());
    if (!out.m || !out.m->data || out.m->frames == 0)
        return false;
    // The motion's own flag decides here, not the block's looped answer. With 30 frames a cyclic
    // motion lasts 30/30 = 1 second, because its last frame leads back to the first; another lasts
    // 29/30. A single frame that is not cyclic still counts as one, so the length is above zero.
    const u32 cyclic = (out.m->flags & uskeleton::motion::flag_looped) ? out.m->frames : out.m->frames - 1;
    out.length = float(cyclic > 0 ? cyclic : 1) / 30.0f;
    int looped = 0, inverted = 0;
    // The block is asked without a run-time record. An answer counts when the call returns true
    // and the value is not 0; a question left unanswered reads as false.
    out.looped = info->looped(nullptr, context, looped) && looped != 0;
    out.inverted = info->inverted(nullptr, context, inverted) && inverted != 0;
    return true;
}

// The sampling time of `time` seconds of an n-frame motion.
float sampling_time(float time, const uskeleton::motion& m, bool looped, bool inverted)
{
    // n must not be 0, since the code below takes a remainder by n and uses n - 1; calc_motion
    // turns such motions away first.
    const u32 n = m.frames;
    const float whole = float(n) / 30.0f;
    float t = time;
    if (inverted) {
        // Inverted play counts back from the end: with 30 frames, 0.25 s is read at 0.75 s. A time
        // past the end goes negative and is brought back by two lengths: 1.5 s gives -0.5, then
        // -0.5 + 2 = 1.5 s, which the wrapping below handles.
        t = whole - t;
        if (t < 0.0f)
            t = std::fmod(t, 2.0f * whole) + 2.0f * whole;
    }
    // Clamped so that the frame number fits; past its end a motion holds
    // or wraps anyway.
    const float position = t > 0.0f ? (t * 30.0f < 16777216.0f ? t * 30.0f : 16777216.0f) : 0.0f;
    // Negative and NaN times have become 0 by now, so the conversion is defined. Position 12.25
    // splits into frame 12 and fraction 0.25.
    u32 g = u32(position);
    float fraction = position - float(g);
    // Three ways to go past the end. A looping block wraps and keeps the fraction (frame 45 of 30
    // becomes 15); a cyclic motion in a block that does not loop rests exactly on frame 0; any
    // other motion holds its last frame, with no fraction that would reach beyond it.
    if (looped) {
        g %= n;
    } else if (m.flags & uskeleton::motion::flag_looped) {
        if (g >= n)
            g = 0, fraction = 0.0f;
    } else if (g >= n - 1) {
        g = n - 1, fraction = 0.0f;
    }
    return float(g) * frame + fraction * frame;
}

// The local key of a listed bone: its track, else its bind pose.
uskeleton::bone_key local_key(const uskeleton::motion& m, const uskeleton::bone_def& bone, u32 rank, float at)
{
    uskeleton::bone_key key;
    // A bone without a track must leave here, because its rank is that of the next bone that has
    // one and would read that bone's curves. The index test comes first, as the mask covers 128
    // bones.
    if (bone.id >= 128 || !m.track_mask.test(bone.id)) {
        key.q = bone.q;
        key.t = bone.t;
        return key;
    }
    // A track is three curves in a row: rotation, translation, scale. Rank 2 therefore reads
    // curves 6, 7 and 8.
    uskeleton::curve(uskeleton::motion_data::curve_of(m.data, 3 * rank)).evaluate(at, identity_rotation, &key.q.x);
    uskeleton::curve(uskeleton::motion_data::curve_of(m.data, 3 * rank + 1)).evaluate(at, zero_vector, &key.t.x);
    uskeleton::curve(uskeleton::motion_data::curve_of(m.data, 3 * rank + 2)).evaluate(at, zero_vector, &key.s.x);
    return key;
}

_vector add3(const _vector& a, const _vector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, 0};
}

} // namespace

// ---- bones and samples ---------------------------------------------------------------

const uskeleton::part_def* part(const uskeleton::skeleton_value& skeleton)
{
    // An index outside the partition table means that the skeleton has no such partition.
    const u16 index = skeleton.partition_id(str_shared("dg"));
    return index < skeleton.partitions.size() ? &skeleton.partitions[index] : nullptr;
}

u32 prepare_bones_list(const uskeleton::skeleton_value& skeleton, const uskeleton::part_def* partition,
                       bone_list& out)
{
    out.clear();
    if (!partition)
        return 0;
    // Motions animate the first 128 bones: the others are left out.
    const auto add = [&](const uskeleton::bone_def& bone) {
        // True here means "go on", not "added"; false is kept for a full list. A bone left out
        // this way is not walked either, so its children are not reached through it.
        if (bone.id >= 128)
            return true;
        // Influence 255 weighs 1, and a bone past the end of the influence table weighs 0. Bones
        // of weight 0 stay in the list because their children need their model-space keys.
        const float weight = bone.id < partition->infl.size() ? float(partition->infl[bone.id]) / 255.0f : 0.0f;
        return out.push_back({bone.name.c_str(), &bone, weight});
    };
    // The first bone whose parent index lies outside the skeleton is taken as the root, and the
    // search stops there, so one tree is walked.
    for (const uskeleton::bone_def& bone : skeleton.bones)
        if (bone.parent_id >= skeleton.bones.size()) {
            (void)add(bone);
            break;
        }
    // Breadth-first; the list's room bounds a damaged child list too.
    for (u32 i = 0; i < out.size(); ++i)
        for (const u8 child : out[i].bone->children)
            if (child < skeleton.bones.size() && !add(skeleton.bones[child]))
                return out.size();
    return out.size();
}

// Fills `keys` from the root down, combining each local key with the parent's finished key. If the
// motion has no data or no frames, `keys` is left untouched.
void calc_motion(uskeleton::bone_key* keys, float time, const uskeleton::motion& m, bool looped, bool inverted,
                 const bone_list& bones)
{
    if (!m.data || m.frames == 0)
        return;
    // Tracks are stored packed, for the bones set in the mask, so a bone's track number is the
    // count of set bits below it. With bits 0, 2 and 5 set, bone 5 has track 2. The count before
    // bone 127 is at most 127, which fits in u8.
    u8 rank[128];
    for (u32 bone = 0, tracks = 0; bone < 128; ++bone) {
        rank[bone] = u8(tracks);
        tracks += m.track_mask.test(bone) ? 1 : 0;
    }
    const float at = sampling_time(time, m, looped, inverted);
    for (const bone_descr& each : bones) {
        const uskeleton::bone_def& bone = *each.bone;
        if (bone.id >= 128)
            continue;
        const uskeleton::bone_key local = local_key(m, bone, rank[bone.id], at);
        uskeleton::bone_key& model = keys[bone.id];
        // The list puts parents first.
        if (bone.parent_id >= 128) {
            model = local;
            continue;
        }
        const uskeleton::bone_key& parent = keys[bone.parent_id];
        // Normalised at each joint, so that rounding does not build up along a long chain of
        // bones.
        model.q = quat_normalised(quat_mul(local.q, parent.q));
        model.t = add3(turned_by(local.t, parent.q), parent.t);
        // Scales add along the chain, so a local scale of 0 passes the parent's on unchanged. The
        // translation above is turned by the parent but not scaled.
        model.s = add3(parent.s, local.s);
    }
}

bool prepare_point_clouds(cloud_list& out, const uskeleton::motion& m, float start, float end, bool looped,
                          bool inverted, const bone_list& bones, float plan_blend_time, float)
{
    out.clear();
    const float span = (end - start) / frame;
    // Written as a negated test so that a NaN span fails too. What passes gives at most 65535
    // clouds, so a frame number fits the u16 it is stored in.
    if (!(span < 65536.0f))
        return false;
    // The part of a frame left over is dropped: a span of 29.6 gives 29 clouds. A span below 1,
    // negative ones included, still gives one.
    const u32 count = span >= 1.0f ? u32(span) : 1;
    if (!out.resize(count))
        return false;
    uskeleton::bone_key keys[128];
    for (u32 f = 0; f < count; ++f) {
        point_cloud& cloud = out[f];
        for (u32 l = 0; l < 4; ++l) {
            // A plan blend time of 0.2 s samples at 0, 0.05, 0.10 and 0.15 s after the frame. The
            // four poses follow one another in the cloud, so with 128 bones they fill its 512
            // points exactly.
            calc_motion(keys, start + float(f) * frame + float(l) * (plan_blend_time / 4.0f), m, looped, inverted,
                        bones);
            for (const bone_descr& bone : bones)
                if (!cloud.points.push_back(keys[bone.bone->id].t) || !cloud.weights.push_back(bone.weight))
                    return false;
        }
    }
    return true;
}

u32 prepare_point_clouds2(u_vector<point_cloud2>& out, const uskeleton::motion& a, float start_a, bool looped_a,
                          bool inverted_a, const uskeleton::motion& b, float start_b, bool looped_b, bool inverted_b,
                          const bone_list& bones, float blend_time)
{
    out.clear();
    const float span = blend_time / frame;
    if (!(span < 65536.0f))
        return 0;
    // At least two clouds, so even an empty blend has two moments.
    const u32 count = span >= 2.0f ? u32(span) : 2;
    // The step is held at 1 ms or more; a blend time of 0 gives two clouds 1 ms apart.
    const float step = blend_time / float(count) > 0.001f ? blend_time / float(count) : 0.001f;
    if (!out.resize(count))
        return 0;
    uskeleton::bone_key keys_a[128], keys_b[128];
    for (u32 i = 0; i < count; ++i) {
        calc_motion(keys_a, start_a + float(i) * step, a, looped_a, inverted_a, bones);
        calc_motion(keys_b, start_b + float(i) * step, b, looped_b, inverted_b, bones);
        // Runs from 0 up to just short of 1: with 10 clouds the shares are 0, 0.1 and so on to
        // 0.9, so the last cloud is not yet wholly motion b.
        const float share = float(i) / float(count);
        for (const bone_descr& bone : bones) {
            const _vector& pa = keys_a[bone.bone->id].t;
            const _vector& pb = keys_b[bone.bone->id].t;
            const _vector p = {pa.x + (pb.x - pa.x) * share, pa.y + (pb.y - pa.y) * share,
                               pa.z + (pb.z - pa.z) * share, 0};
            if (!out[i].points.push_back(p) || !out[i].weights.push_back(bone.weight)) {
                out.clear();
                return 0;
            }
        }
    }
    return count;
}

// ---- the grid and its minima ---------------------------------------------------------

bool distance_grid::init(u32 row_count, u32 col_count)
{
    // Reset before the size is checked, so that a refused size leaves an empty grid and not the
    // former one.
    total = 0;
    values.clear();
    rows = cols = 0;
    // Multiplied in 64 bits, so a huge product cannot wrap round and pass the limit.
    const u64 cells = u64(row_count) * col_count;
    if (cells > max_cells || !values.resize(u32(cells)))
        return false;
    rows = row_count;
    cols = col_count;
    return true;
}

namespace {

// A source cloud's points that carry weight (at least min_weight), in
// order, with the running sums of their weights: the part of a cell's sums
// that every target of the row shares.
struct weighed_points {
    u_svector<u16, 512> index;
    // Entry n - 1 is the weight of the first n kept points, the divisor for a sum that stopped
    // after n. Weights 0.5, 0 and 1 give index {0, 2} and sums {0.5, 1.5}.
    u_svector<double, 512> weights_to;

    explicit weighed_points(const point_cloud& p)
    {
        double weights = 0;
        for (u32 k = 0; k < p.points.size() && k < p.weights.size(); ++k)
            if (p.weights[k] >= min_weight) {
                weights += double(p.weights[k]);
                (void)index.push_back(u16(k));
                (void)weights_to.push_back(weights);
            }
    }
};

// Sum of w * |p - q|^2 over the weighed points below `limit`, in order, in
// double precision (each product in single precision); `used` counts them.
double weighed_distance(const point_cloud& p, const weighed_points& kept, const point_cloud& q, u32 limit, u32& used)
{
    // The kept indexes ascend, so the loop can stop at the first one past the limit, and `used`
    // then leads the caller to the matching weight sum.
    double sum = 0;
    u32 n = 0;
    for (; n < kept.index.size() && kept.index[n] < limit; ++n) {
        const u32 k = kept.index[n];
        const float dx = p.points[k].x - q.points[k].x, dy = p.points[k].y - q.points[k].y,
                    dz = p.points[k].z - q.points[k].z;
        sum += double(p.weights[k] * (dx * dx + dy * dy + dz * dz));
    }
    used = n;
    return sum;
}

} // namespace

// With no clouds on one side the grid is empty and the result is still true; process_distance2d
// then finds nothing.
bool create_dg(distance_grid& grid, const cloud_list& sources, const cloud_list& targets)
{
    if (!grid.init(sources.size(), targets.size()))
        return false;
    for (u32 i = 0; i < grid.rows; ++i) {
        const point_cloud& p = sources[i];
        const weighed_points kept(p);
        for (u32 j = 0; j < grid.cols; ++j) {
            const point_cloud& q = targets[j];
            // Clouds of unequal size are compared over the points they share. The weights come
            // from the source cloud alone.
            const u32 limit = p.points.size() < q.points.size() ? p.points.size() : q.points.size();
            u32 used = 0;
            const double sum = weighed_distance(p, kept, q, limit, used);
            // No weighed bone: nothing to compare, so no points at all.
            if (used == 0) {
                (void)grid.init(0, 0);
                return false;
            }
            // A sum of 0.3 over a weight of 1.5 gives 0.2, stored as 0.05. The running total
            // beside it serves process_distance2d for the mean.
            const float value = float(sum / kept.weights_to[used - 1]) * 0.25f;
            grid.total += double(value);
            grid.values[i * grid.cols + j] = value;
        }
    }
    return true;
}

void add_local_minimum(trans_list& list, const distance_grid& grid, u32 row, u32 col, float actual_blend_time)
{
    // The larger index comes first in the subtraction because the indexes are unsigned.
    const auto close = [actual_blend_time](u32 a, u32 b) {
        return float(a > b ? a - b : b - a) * frame < actual_blend_time;
    };
    for (trans& each : list)
        if (close(row, each.row) && close(col, each.col)) {
            // The lower cell takes the place of the first close entry; on a tie the earlier one
            // stays. Either way the search ends, so one call adds or replaces at most one entry.
            if (grid.at(each.row, each.col) > grid.at(row, col))
                each = {row, col};
            return;
        }
    (void)list.push_back({row, col});
}

namespace {

// The cell where the steepest descent from (h, l) stays.
trans descend(const distance_grid& grid, u32 h, u32 l)
{
    for (;;) {
        // At an edge the neighbour is the cell itself, which is not lower than itself, so the walk
        // does not leave the grid.
        const trans around[4] = {{h + 1 < grid.rows ? h + 1 : h, l},
                                 {h > 0 ? h - 1 : h, l},
                                 {h, l + 1 < grid.cols ? l + 1 : l},
                                 {h, l > 0 ? l - 1 : l}};
        trans best = {h, l};
        float best_value = grid.at(h, l);
        // A move needs a strictly lower value, so the walk cannot circle and must end; on level
        // ground it stays where it is. Equal neighbours are settled by their order above, next row
        // first.
        for (const trans& next : around)
            if (grid.at(next.row, next.col) < best_value) {
                best = next;
                best_value = grid.at(next.row, next.col);
            }
        if (best.row == h && best.col == l)
            return best;
        h = best.row;
        l = best.col;
    }
}

} // namespace

void process_distance2d(trans_list& out, const distance_grid& grid, float actual_blend_time)
{
    out.clear();
    // Also keeps the mean below from dividing by zero.
    if (grid.values.size() == 0)
        return;
    const double mean = grid.total / double(u64(grid.rows) * grid.cols);
    for (u32 h = 0; h < grid.rows; ++h)
        for (u32 l = 0; l < grid.cols; ++l) {
            const trans stop = descend(grid, h, l);
            // Many starting cells run down to the same stop, and add_local_minimum folds such
            // repeats into one entry as long as the blend time is above zero.
            if (mean > double(grid.at(stop.row, stop.col)))
                add_local_minimum(out, grid, stop.row, stop.col, actual_blend_time);
        }
}

void points_of_minima(as::dg_transition::source_transes& out, const trans_list& minima, const distance_grid& grid)
{
    out.transes.clear();
    for (const trans& each : minima) {
        // A grid value of 0.025 becomes 25 and is kept; 0.05 becomes 50 and is dropped. When no
        // more points can be held, those gathered so far are still sorted and kept.
        const float distance = grid.at(each.row, each.col) * 1000.0f;
        if (distance < 40.0f && !out.transes.push_back({distance, u16(each.row), u16(each.col)}))
            break;
    }
    _shell_sort(out.transes.data(), out.transes.size(),
                [](const as::dg_transition::trans& a, const as::dg_transition::trans& b) {
                    return a.from_frame < b.from_frame || (a.from_frame == b.from_frame && a.distance < b.distance);
                });
}

// The old points are cleared first, so a target without a usable motion, or a grid that cannot be
// held, ends with no points.
void update_transes(as::dg_transition::source_transes& out, const as::block_data* target,
                    const cloud_list& source_clouds, float plan_blend_time, float actual_blend_time,
                    as::update_context& context, const bone_list& bones)
{
    out.transes.clear();
    played motion;
    if (!motion_of(target, context, motion))
        return;
    cloud_list clouds;
    distance_grid grid;
    if (!prepare_point_clouds(clouds, *motion.m, 0.0f, motion.length, motion.looped, motion.inverted, bones,
                              plan_blend_time, actual_blend_time) ||
        !create_dg(grid, source_clouds, clouds))
        return;
    trans_list minima;
    process_distance2d(minima, grid, actual_blend_time);
    points_of_minima(out, minima, grid);
}

} // namespace dg

namespace as {

void dg_transition::update_transes(update_context& context)
{
    if (transes.size() == 0 || !context.skeleton_data)
        return;
    dg::bone_list bones;
    if (dg::prepare_bones_list(*context.skeleton_data, dg::part(*context.skeleton_data), bones) == 0)
        return;
    dg::played source;
    dg::cloud_list clouds;
    if (!dg::motion_of(from_pin.block, context, source) ||
        !dg::prepare_point_clouds(clouds, *source.m, 0.0f, source.length, source.looped, source.inverted, bones,
                                  plan_blend_time, actual_blend_time))
        return;
    // transes[i] belongs to sources[i]. An entry with no source gets a null block, which empties
    // its points.
    for (u32 i = 0; i < transes.size(); ++i)
        dg::update_transes(transes[i], i < m_choice.sources.size() ? m_choice.sources[i].block : nullptr, clouds,
                           plan_blend_time, actual_blend_time, context, bones);
}

} // namespace as
