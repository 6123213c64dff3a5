#pragma once
// dg: the authoring-time computation of a pose-matching transition's points
// (as_transition_dg.h). Both motions are sampled into point clouds, one per
// frame: the model-space positions of the bones the skeleton's partition
// "dg" weighs, at four moments over the plan blend time. Every source cloud
// is compared with every target cloud in a distance grid (weighted mean
// squared distance); steepest descent from every cell finds the grid's
// local minima below its mean; minima closer than the actual blend time in
// both frames merge into the lower; those below 0.04 become the points
// (distance x 1000, source frame, target frame), sorted by source frame,
// then by distance.
//
// Limits: 128 bones, 512 points a cloud, 65,535 clouds a motion (frames
// are stored in 16 bits) and 16,777,216 cells a grid (64 MB); past them a
// motion or a pair yields no points. A motion without frames and a
// partition that weighs no bone yield none either.
//
// Threads: any; everything lives for one call. Nothing at run time calls it.

#include "animation/graph/transitions/as_transition_dg.h"
#include "animation/motion/motion.h"
#include "core/containers/u_svector.h"

namespace uskeleton {
class skeleton_value;
}

namespace dg {

struct bone_descr {
    const char* name = nullptr;
    const uskeleton::bone_def* bone = nullptr;
    float weight = 0;
};
using bone_list = u_svector<bone_descr, 128>;

struct point_cloud {
    u_svector<_vector, 512> points;
    u_svector<float, 512> weights;
};
using cloud_list = u_vector<point_cloud>;

struct point_cloud2 {
    u_vector16<_vector> points;
    u_vector16<float> weights;
};

struct distance_grid {
    static constexpr u64 max_cells = u64(1) << 24;

    double total = 0;
    u_vector32<float> values;
    u32 rows = 0;
    u32 cols = 0;

    // False (the grid empty) past max_cells.
    bool init(u32 row_count, u32 col_count);
    float at(u32 row, u32 col) const { return values[row * cols + col]; }
};

struct trans {
    u32 row = 0;
    u32 col = 0;
};
using trans_list = u_vector<trans>;

// The skeleton's partition "dg", or null.
const uskeleton::part_def* part(const uskeleton::skeleton_value& skeleton);
// The root bone, then breadth-first every child in its bone's order (bones
// past the 128 that motions animate left out), each
// with its weight in the partition; the list's length (0 without one).
u32 prepare_bones_list(const uskeleton::skeleton_value& skeleton, const uskeleton::part_def* partition,
                       bone_list& out);
// Model-space keys of the listed bones at `time` seconds, by bone index
// (`keys` holds 128); `looped` is the playing block's answer.
void calc_motion(uskeleton::bone_key* keys, float time, const uskeleton::motion& m, bool looped, bool inverted,
                 const bone_list& bones);
// One cloud per frame from `start` to `end` seconds; false when the clouds
// cannot be held.
bool prepare_point_clouds(cloud_list& out, const uskeleton::motion& m, float start, float end, bool looped,
                          bool inverted, const bone_list& bones, float plan_blend_time, float actual_blend_time);
// Clouds of a blend from motion a toward motion b over `blend_time`; the
// number of clouds (0 when they cannot be held).
u32 prepare_point_clouds2(u_vector<point_cloud2>& out, const uskeleton::motion& a, float start_a, bool looped_a,
                          bool inverted_a, const uskeleton::motion& b, float start_b, bool looped_b, bool inverted_b,
                          const bone_list& bones, float blend_time);
// The grid of `rows` against `cols`; false when it cannot be held.
bool create_dg(distance_grid& grid, const cloud_list& rows, const cloud_list& cols);
void process_distance2d(trans_list& out, const distance_grid& grid, float actual_blend_time);
void add_local_minimum(trans_list& list, const distance_grid& grid, u32 row, u32 col, float actual_blend_time);
// The points of one target from its minima: below 40 after scaling, sorted.
void points_of_minima(as::dg_transition::source_transes& out, const trans_list& minima, const distance_grid& grid);
// One target's points against the source's clouds.
void update_transes(as::dg_transition::source_transes& out, const as::block_data* target,
                    const cloud_list& source_clouds, float plan_blend_time, float actual_blend_time,
                    as::update_context& context, const bone_list& bones);

} // namespace dg
