// The distance-grid computation of transition points: the grid's minima
// found by steepest descent and merged within the blend time, the points
// kept below 40 and sorted, the limits (a single cell, grids too large,
// bones without weight), the clouds per frame in single precision, the
// breadth-first bone list, sampling held at the last frame, and a whole
// transition filled from the demo walk.

#include <gtest/gtest.h>

#include <cmath>

#include "animation/graph/transitions/as_dg.h"
#include "models/anim_graph_writer.h"
#include "graph_fixtures.h"
#include "graph_doubles.h"
#include "pose_fixtures.h"

namespace {

// A rows x cols grid of `fill` with the given cells set.
dg::distance_grid grid_of(u32 rows, u32 cols, float fill, std::initializer_list<std::pair<dg::trans, float>> cells)
{
    dg::distance_grid grid;
    EXPECT_TRUE(grid.init(rows, cols));
    for (float& value : grid.values)
        value = fill;
    for (const auto& [at, value] : cells)
        grid.values[at.row * cols + at.col] = value;
    // The total is kept apart from the values, so a grid filled by hand must add it up here. The
    // tests below expect no minimum from a cell that merely equals the mean, which depends on this
    // sum.
    for (const float value : grid.values)
        grid.total += value;
    return grid;
}

// Turns the minima into plain pairs that EXPECT_EQ can compare, in the order the search pushed
// them. At 30 frames a second the default blend time of 0.1 s spans three frames.
std::vector<std::pair<u32, u32>> minima_of(const dg::distance_grid& grid, float blend_time = 0.1f)
{
    dg::trans_list minima;
    dg::process_distance2d(minima, grid, blend_time);
    std::vector<std::pair<u32, u32>> out;
    for (const dg::trans& each : minima)
        out.push_back({each.row, each.col});
    return out;
}

TEST(as_dg_grid, minima_closer_than_the_blend_time_in_both_frames_merge_into_the_lower)
{
    using cells = std::vector<std::pair<u32, u32>>;
    // Two frames are 0.067 s, below 0.1 s in row and column alike, so the pair merges and the cell
    // of 0.01 outlives the one of 0.02.
    EXPECT_EQ(minima_of(grid_of(10, 10, 1.0f, {{{2, 2}, 0.02f}, {{4, 4}, 0.01f}})), (cells{{4, 4}}))
        << "two frames apart in both";
    // Here the columns are equal but the rows lie three frames apart, exactly 0.1 s. One distance
    // at the limit is enough to keep both points.
    EXPECT_EQ(minima_of(grid_of(10, 10, 1.0f, {{{2, 2}, 0.02f}, {{5, 2}, 0.01f}})), (cells{{2, 2}, {5, 2}}))
        << "three frames are not below 0.1 s";
    EXPECT_EQ(minima_of(grid_of(10, 10, 1.0f, {{{2, 2}, 0.02f}, {{2, 5}, 0.01f}})), (cells{{2, 2}, {2, 5}}));
    EXPECT_EQ(minima_of(grid_of(1, 1, 0.0f, {})), cells{}) << "a single cell equals the mean";
    EXPECT_EQ(minima_of(grid_of(4, 6, 0.5f, {})), cells{}) << "a flat grid";
}

TEST(as_dg_grid, the_descent_follows_the_steepest_neighbour_to_its_stop)
{
    // A valley falling toward (3, 0): every cell descends there.
    dg::distance_grid grid;
    ASSERT_TRUE(grid.init(4, 5));
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 5; ++c) {
            // A step down a row lowers the value by 1 and a step left by 0.5: (0, 4) holds 5, (0,
            // 0) holds 3 and (3, 0) holds 0. With a single lowest cell, any other stop of the
            // descent would show up as an extra pair.
            grid.values[r * 5 + c] = float(3 - r) + float(c) * 0.5f;
            grid.total += grid.values[r * 5 + c];
        }
    EXPECT_EQ(minima_of(grid), (std::vector<std::pair<u32, u32>>{{3, 0}}));
}

TEST(as_dg_grid, points_below_forty_are_kept_in_frame_then_distance_order)
{
    const dg::distance_grid grid =
        grid_of(10, 10, 1.0f, {{{7, 1}, 0.03f}, {{2, 8}, 0.05f}, {{2, 2}, 0.01f}, {{7, 6}, 0.002f}});
    dg::trans_list minima;
    // The points go in out of order, so the order of the result must come from the sort. Distances
    // are scaled by 1000: 0.01 becomes 10, 0.002 becomes 2 and 0.03 becomes 30. The two points
    // from frame 7 then sort by distance, 2 before 30.
    for (const dg::trans each : {dg::trans{7, 1}, dg::trans{2, 8}, dg::trans{2, 2}, dg::trans{7, 6}})
        ASSERT_TRUE(minima.push_back(each));
    as::dg_transition::source_transes out;
    dg::points_of_minima(out, minima, grid);
    ASSERT_EQ(out.transes.size(), 3u) << "0.05 scales to 50 and is dropped";
    EXPECT_EQ(out.transes[0].from_frame, 2u);
    EXPECT_FLOAT_EQ(out.transes[0].distance, 10.0f);
    EXPECT_EQ(out.transes[1].from_frame, 7u);
    EXPECT_EQ(out.transes[1].to_frame, 6u);
    EXPECT_FLOAT_EQ(out.transes[1].distance, 2.0f);
    EXPECT_EQ(out.transes[2].to_frame, 1u);
    EXPECT_FLOAT_EQ(out.transes[2].distance, 30.0f);
}

TEST(as_dg_grid, grids_past_the_limit_and_bones_without_weight_give_nothing)
{
    dg::distance_grid grid;
    EXPECT_TRUE(grid.init(300, 300)) << "two ten-second motions fit";
    // 65535 x 65535 is 4294836225, which still fits in 32 bits, so the refusal cannot rest on the
    // cell count wrapping round. The refused call must also leave none of the 90000 cells of the
    // call before.
    EXPECT_FALSE(grid.init(65535, 65535));
    EXPECT_EQ(grid.values.size(), 0u);

    dg::cloud_list clouds;
    ASSERT_TRUE(clouds.resize(2));
    for (dg::point_cloud& cloud : clouds) {
        // One point per cloud with a weight of 0.00000001: too little to divide by, so create_dg
        // answers false.
        ASSERT_TRUE(cloud.points.push_back({0, 1, 0, 0}));
        ASSERT_TRUE(cloud.weights.push_back(0.00000001f));
    }
    EXPECT_FALSE(dg::create_dg(grid, clouds, clouds));
    // The second cloud's point moves from 1 to 3, a squared difference of 4. The same list serves
    // both sides, so (0, 1) and (1, 0) each hold 1 and the diagonal 0, which makes the total 2.
    clouds[1].points[0] = {0, 3, 0, 0};
    for (dg::point_cloud& cloud : clouds)
        cloud.weights[0] = 0.5f;
    ASSERT_TRUE(dg::create_dg(grid, clouds, clouds));
    EXPECT_FLOAT_EQ(grid.at(0, 1), 1.0f) << "(0.5 x 4 / 0.5) x 0.25";
    EXPECT_FLOAT_EQ(grid.at(1, 1), 0.0f);
    EXPECT_DOUBLE_EQ(grid.total, 2.0);
}

class as_dg_motions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The demo body's partition "dg", weighed anew.
        const u16 index = pose.skeleton->partition_id(str_shared("dg"));
        ASSERT_LT(index, pose.skeleton->partitions.size());
        uskeleton::part_def& partition = pose.skeleton->partitions[index];
        ASSERT_TRUE(partition.infl.resize(pose.skeleton->bones.size()));
        // The weights are bytes where 255 stands for 1: odd bones get 1.0 and even ones 51 / 255 =
        // 0.2. The breadth-first test reads these two values back.
        for (u32 b = 0; b < partition.infl.size(); ++b)
            partition.infl[b] = u8(b % 2 ? 255 : 51);
        // The tests of this fixture rely on a filled list. A fatal failure in SetUp keeps the test
        // body from running, so none of them meets an empty one.
        ASSERT_GT(dg::prepare_bones_list(*pose.skeleton, dg::part(*pose.skeleton), bones), 0u);
    }

    pose_test::posed_skeleton pose;
    dg::bone_list bones;
};

TEST_F(as_dg_motions, the_bone_list_is_breadth_first_from_the_root_with_its_partition_weights)
{
    ASSERT_EQ(bones.size(), pose.skeleton->bones.size());
    // The root comes first, and its parent id is no index into the bones.
    EXPECT_GE(bones[0].bone->parent_id, pose.skeleton->bones.size());
    std::vector<bool> seen(128);
    for (const dg::bone_descr& each : bones) {
        // The root's parent id lies past the array and must not index it. For the other bones, the
        // parent has to be marked before the child is reached.
        if (each.bone->parent_id < 128) {
            EXPECT_TRUE(seen[each.bone->parent_id]) << each.name;
        }
        seen[each.bone->id] = true;
        EXPECT_FLOAT_EQ(each.weight, each.bone->id % 2 ? 1.0f : 0.2f);
    }
    dg::bone_list none;
    EXPECT_EQ(dg::prepare_bones_list(*pose.skeleton, nullptr, none), 0u) << "without a partition";
}

TEST_F(as_dg_motions, clouds_are_one_per_frame_in_single_precision)
{
    const uskeleton::motion& walk = pose.motion(pose_test::walk);
    const struct {
        // The count is not simply the end times 30: 10 / 30 s gives 10 clouds, but 1.0 s gives 29.
        // These rows pin the single-precision result, so doing the sums in double may change them.
        // An empty span still gives one cloud.
        float end;
        u32 clouds;
    } cases[] = {{10.0f / 30.0f, 10}, {9.0f / 30.0f, 9}, {1.0f, 29}, {0.0f, 1}};
    for (const auto& c : cases) {
        dg::cloud_list clouds;
        ASSERT_TRUE(dg::prepare_point_clouds(clouds, walk, 0.0f, c.end, true, false, bones, 0.1f, 0.1f));
        EXPECT_EQ(clouds.size(), c.clouds) << c.end;
        EXPECT_EQ(clouds[0].points.size(), 4u * bones.size());
    }
}

TEST_F(as_dg_motions, a_motion_that_does_not_loop_holds_its_last_frame)
{
    const uskeleton::motion& clamped = pose.motion(pose_test::clamped);
    ASSERT_EQ(clamped.flags & uskeleton::motion::flag_looped, 0);
    uskeleton::bone_key last[128], later[128];
    // The last frame of n lies at (n - 1) / 30 s. The second call asks for 5 s, far past it, and
    // must give the same pose instead of wrapping round.
    dg::calc_motion(last, float(clamped.frames - 1) / 30.0f, clamped, false, false, bones);
    dg::calc_motion(later, 5.0f, clamped, false, false, bones);
    for (const dg::bone_descr& each : bones) {
        EXPECT_FLOAT_EQ(last[each.bone->id].t.x, later[each.bone->id].t.x) << each.name;
        EXPECT_FLOAT_EQ(last[each.bone->id].q.z, later[each.bone->id].q.z) << each.name;
    }
}

TEST_F(as_dg_motions, a_walk_into_itself_matches_on_the_diagonal)
{
    graph_test::ensure_registry();
    // The answer holds one list per target name, in the order given, and a target that fails keeps
    // its place with an empty list.
    const auto points = vfx::dg_points(*pose.skeleton, "walk", {"walk", "frameless", "missing"}, {});
    ASSERT_EQ(points.size(), 3u);
    const auto& walk = points[0];
    ASSERT_GT(walk.size(), 0u);
    EXPECT_EQ(walk[0].from_frame, 0u);
    EXPECT_EQ(walk[0].to_frame, 0u);
    EXPECT_FLOAT_EQ(walk[0].distance, 0.0f);
    for (u32 i = 0; i < walk.size(); ++i) {
        EXPECT_LT(walk[i].distance, 40.0f);
        // The guard also keeps the unsigned i - 1 from wrapping at the first point.
        if (i > 0) {
            EXPECT_LE(walk[i - 1].from_frame, walk[i].from_frame);
        }
    }
    EXPECT_EQ(points[1].size(), 0u) << "a motion without frames gives no points";
    EXPECT_EQ(points[2].size(), 0u) << "no such motion";
    // Played backwards, a motion without frames would be sampled at a time
    // raised by twice its length, 0, for ever: it gives no points either.
    const auto backwards = vfx::dg_points(*pose.skeleton, "frameless", {"frameless", "walk"}, {}, 0x05);
    // The source has no frames this time, so both lists stay empty, even the one for the walk,
    // which has frames of its own.
    ASSERT_EQ(backwards.size(), 2u);
    EXPECT_EQ(backwards[0].size(), 0u);
    EXPECT_EQ(backwards[1].size(), 0u) << "nor from a motion without frames";
}

} // namespace
