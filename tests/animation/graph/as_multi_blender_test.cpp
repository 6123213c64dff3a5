// The multi blender: parameter values become a plane point (polar for
// speed and yaw), the point a group's corners and weights (bilinear in a
// quadrilateral, barycentric in a triangle, the nearest group outside all),
// every source stepped (held still outside the blend, however many), the
// weighted corners' answers combined heaviest first, its script and save
// records with damaged counts, and a walk space of demo-body motions run by
// the graph runner.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_blender_math.h"
#include "animation/graph/as_cmds.h"
#include "animation/graph/as_events.h"
#include "animation/graph/as_kinds.h"
#include "animation/graph/graph_runner.h"
#include "animation/ik/ik_context.h"
#include "core/math/quat_math.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"
#include "support/log_capture.h"

namespace multi_blender_test {

using graph_doubles::link_pin;
using graph_doubles::probe_record;

// Needed for one expected value, the 90 degrees that a converted yaw gives in radians.
constexpr float pi = 3.14159265f;

// Holds a blender, its timed probe sources, the parameter values and at most one running record. A
// test lays out points with `make`, sets the parameters, starts, and then steps or queries the
// record; `start_with` skips the point search and sets the weights directly.
class as_multi_blender : public ::testing::Test {
protected:
    as_multi_blender()
    {
        graph_test::ensure_registry();
        // The context keeps plain pointers to the skeleton and the value array, both members of
        // the fixture.
        env.context.skeleton_data = posed.skeleton.get();
        env.context.params = &values;
        (void)values.resize(2);
        // Resizing alone gives entries without a chosen number; both parameters are set so that a
        // start can form a point.
        set_param(0, 0.0f);
        set_param(1, 0.0f);
        // The names decide how the plane is laid out. "x" and "z" are taken as plain coordinates;
        // tests rename the parameters to get the polar form.
        posed.skeleton->params[0] = {str_shared("x"), 0, 10, 0};
        posed.skeleton->params[1] = {str_shared("z"), 0, 10, 0};
    }
    ~as_multi_blender() override
    {
        // Runs in the destructor's body, while the probes still exist, because stopping the
        // blender reaches its sources. Tests that never start leave `rd` null.
        if (rd)
            blend.stop(rd, 0, env.context, 0);
    }
    // Sources at `points` over both parameters, covered by `groups`.
    void make(const std::vector<std::vector<float>>& points, const std::vector<std::array<u8, 4>>& groups)
    {
        // Destroys the earlier probes, so a record started on them must be stopped before this is
        // called.
        sources.clear();
        (void)blend.sources.resize(u32(points.size()));
        (void)blend.edit_blends().resize(u32(points.size()));
        // Refilled on each call; otherwise a second layout would append two more parameters to the
        // first.
        blend.param_ids.clear();
        (void)blend.param_ids.push_back(0);
        (void)blend.param_ids.push_back(1);
        for (u32 i = 0; i < points.size(); ++i) {
            (void)blend.edit_blends()[i].assign(points[i].data(), points[i].data() + points[i].size());
            // Held by pointer because the blender is linked to the probe itself: the vector may
            // move its elements as it grows, but the probes stay where they are.
            sources.push_back(std::make_unique<graph_doubles::timed_probe>());
            link_pin(blend, i, *sources.back());
        }
        (void)blend.edit_groups().resize(u32(groups.size()));
        for (u32 j = 0; j < groups.size(); ++j)
            for (u32 c = 0; c < 4; ++c)
                blend.edit_groups()[j].ind[c] = groups[j][c];
        // Has to come last. Changing points or groups drops the placed corners, so placing earlier
        // would be lost.
        blend.place(posed.skeleton.get());
    }
    // The unit square 0..3 (a quadrilateral with det > 0) and a triangle
    // 1, 4, 2 to its right.
    void make_square_and_triangle()
    {
        // Corners: 0 (0,0), 1 (0,1), 2 (1,1), 3 (1,0), 4 (2,1). The second group lists 3, 4, 2 and
        // marks its missing fourth corner with 255. The groups share the edge from 2 to 3.
        make({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 1}}, {{0, 1, 2, 3}, {3, 4, 2, 255}});
    }
    void set_param(u32 index, float value) { values[index] = uskeleton::variant::number(value); }
    void start() { blend.start(rd, 0, env.context, str_shared()); }
    // Steps from 0 to 100 without running the sources' update. A `sync_flags` of 1 says that the
    // parent has already synchronised this block.
    bool pre_update(int* ended = nullptr, u32 sync_flags = 0)
    {
        u8* cursor = nullptr;
        as::pre_update_context context(env.context, nullptr, cursor, nullptr);
        // A variable, not a literal, because the call takes the step's end as something it can
        // change.
        u32 to = 100;
        return blend.pre_update(rd, 0, to, sync_flags, ended, context);
    }
    // Searches the groups for a plane point directly, without a record or parameter values. The y
    // component is unused, as the plane is x and z.
    as::corner_weights weights_at(float x, float z)
    {
        as::corner_weights out;
        blend.process_data(posed.skeleton.get(), {x, 0, z, 0}, out);
        return out;
    }
    // Refers into the running record, so it must not be used before a start or kept past a stop.
    as::multi_blender_runtime_data& record() { return as::multi_blender::record(rd); }
    // The cast holds because `make` links timed probes, which keep probe records.
    probe_record& source_record(u32 i) { return *static_cast<probe_record*>(record().sources.entries[i]); }
    // Starts with corner weights set by hand: `weights` to sources 0.. as
    // the active corners.
    void start_with(const std::vector<float>& weights)
    {
        // Before `make`, which destroys the probes the old record still refers to.
        if (rd)
            blend.stop(rd, 0, env.context, 0);
        // The positions do not matter here: with no groups the start gives source 0 the whole
        // weight, and the loop below overwrites that.
        std::vector<std::vector<float>> points(weights.size(), std::vector<float>{0, 0});
        make(points, {});
        start();
        // All four corner slots are written, used or not, so nothing of the start's own result
        // remains. At most four weights make sense.
        for (u32 k = 0; k < 4; ++k) {
            const bool used = k < weights.size();
            // Both arrays are set alike: `index` names the corner's source, `active_index` the
            // same source if its weight counts, and -1 means none.
            record().index[k] = record().active_index[k] = used ? s32(k) : -1;
            record().weight[k] = used ? weights[k] : 0.0f;
        }
    }

    pose_test::posed_skeleton posed;
    graph_doubles::graph_context env;
    scripted_control::params values;
    as::multi_blender blend;
    std::vector<std::unique_ptr<graph_doubles::timed_probe>> sources;
    as::runtime_data* rd = nullptr;
};

// With no groups defined there is nothing to search, and the block must still have one valid
// corner to play.
TEST_F(as_multi_blender, a_fresh_block_gives_its_first_source_the_whole_weight)
{
    as::multi_blender fresh;
    EXPECT_EQ(fresh.sources.size(), 2u);
    EXPECT_EQ(fresh.blends().size(), 2u);
    graph_doubles::timed_probe a, b;
    link_pin(fresh, 0, a);
    link_pin(fresh, 1, b);
    // A record of its own, because the fixture's belongs to the fixture's blender; it is stopped
    // by hand at the end.
    as::runtime_data* own = nullptr;
    fresh.start(own, 0, env.context, str_shared());
    const auto& r = as::multi_blender::record(own);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.active_index[0], 0);
    EXPECT_FLOAT_EQ(r.weight[0], 1.0f);
    for (u32 k = 1; k < 4; ++k)
        EXPECT_EQ(r.active_index[k], -1) << k;
    fresh.stop(own, 0, env.context, 0);
}

TEST_F(as_multi_blender, points_map_to_the_plane_polar_for_speed_and_yaw)
{
    const u_svector<u16, 3> both = [] {
        u_svector<u16, 3> ids;
        (void)ids.push_back(0);
        (void)ids.push_back(1);
        return ids;
    }();
    as::multi_blender::params v;
    (void)v.push_back(2.0f);
    (void)v.push_back(90.0f);
    struct row {
        const char* first;
        const char* second;
        float x, z;
    };
    // In the polar form x is speed * cos(yaw) and z is -speed * sin(yaw), so speed 2 at 90 degrees
    // gives (0, -2). The second row treats the same 90 as radians. The other rows keep both values
    // as coordinates; a "_deg" name there still turns 90 into pi / 2.
    const row rows[] = {
        {"move_speed", "move_yaw_deg", 0.0f, -2.0f},       // degrees, polar
        {"move_speed", "move_yaw", 2.0f * std::cos(90.0f), -2.0f * std::sin(90.0f)},
        {"move_speed", "body_yaw", 2.0f, 90.0f},           // Cartesian
        {"move_speed", "body_yaw_deg", 2.0f, pi / 2},      // only the converter
        {"x", "z", 2.0f, 90.0f},
    };
    for (const row& r : rows) {
        posed.skeleton->params[0].name = str_shared(r.first);
        posed.skeleton->params[1].name = str_shared(r.second);
        // The names are looked up in the skeleton on each call, so renaming the parameters between
        // rows is enough.
        const _vector p = as::multi_blender::gen_point(v, both, posed.skeleton.get());
        EXPECT_NEAR(p.x, r.x, 1e-4) << r.second;
        EXPECT_NEAR(p.z, r.z, 1e-4) << r.second;
        EXPECT_EQ(p.y, 0.0f);
    }
    // A point with fewer coordinates than parameters reads the rest as 0.
    as::multi_blender::params one;
    (void)one.push_back(3.0f);
    posed.skeleton->params[0].name = str_shared("move_speed");
    posed.skeleton->params[1].name = str_shared("move_yaw");
    // A missing yaw of 0 puts the point straight along x at the distance of the speed.
    const _vector p = as::multi_blender::gen_point(one, both, posed.skeleton.get());
    EXPECT_NEAR(p.x, 3.0f, 1e-6);
    EXPECT_NEAR(p.z, 0.0f, 1e-6);
}

TEST_F(as_multi_blender, a_point_gets_the_weights_of_the_group_holding_it_or_the_nearest)
{
    make_square_and_triangle();
    struct row {
        float x, z;
        s32 index[4];
        float weight[4];
    };
    // Bilinear weights multiply the two side fractions: at (0.25, 0) corner 0 gets 0.75 * 1 and
    // corner 3 gets 0.25 * 1. The barycentric row can be checked backwards: 0.25 * (1,0) + 0.5 *
    // (2,1) + 0.25 * (1,1) = (1.5, 0.75). Outside, (-1, 0.5) is clamped to (0, 0.5), halfway
    // between corners 0 and 1.
    const row rows[] = {
        // Bilinear in the square: corners 0 (0,0), 1 (0,1), 2 (1,1), 3 (1,0).
        {0.5f, 0.5f, {0, 1, 2, 3}, {0.25f, 0.25f, 0.25f, 0.25f}},
        {0.25f, 0.0f, {0, 1, 2, 3}, {0.75f, 0.0f, 0.0f, 0.25f}},
        // On the shared edge: the earlier group wins.
        {1.0f, 0.5f, {0, 1, 2, 3}, {0.0f, 0.0f, 0.5f, 0.5f}},
        // Barycentric in the triangle 3 (1,0), 4 (2,1), 2 (1,1).
        {1.5f, 0.75f, {3, 4, 2, -1}, {0.25f, 0.5f, 0.25f, 0.0f}},
        // Outside both, nearest the square: clamped coordinates.
        {-1.0f, 0.5f, {0, 1, 2, 3}, {0.5f, 0.5f, 0.0f, 0.0f}},
        // Outside both, nearest the triangle's long edge.
        {3.0f, 1.0f, {3, 4, 2, -1}, {0.0f, 1.0f, 0.0f, 0.0f}},
    };
    for (const row& r : rows) {
        const as::corner_weights w = weights_at(r.x, r.z);
        for (u32 k = 0; k < 4; ++k) {
            EXPECT_EQ(w.index[k], r.index[k]) << r.x << "," << r.z << " corner " << k;
            EXPECT_NEAR(w.weight[k], r.weight[k], 1e-5) << r.x << "," << r.z << " corner " << k;
            // A corner stays listed with its weight even when that is below 0.001; it is just not
            // active.
            EXPECT_EQ(w.active[k], w.weight[k] >= 0.001f) << k;
        }
    }
}

TEST_F(as_multi_blender, groups_that_cannot_weight_leave_the_first_source_alone)
{
    // No groups; a group naming a missing point; collinear corners.
    make({{0, 0}, {1, 0}, {2, 0}}, {{0, 1, 9, 255}, {0, 1, 2, 255}});
    // The first group names point 9 of three, the second has its corners on one line. Neither can
    // hold a point, so the search ends without a group.
    const as::corner_weights w = weights_at(0.5f, 0.5f);
    EXPECT_EQ(w.index[0], 0);
    EXPECT_FLOAT_EQ(w.weight[0], 1.0f);
    EXPECT_TRUE(w.active[0]);
    for (u32 k = 1; k < 4; ++k) {
        EXPECT_EQ(w.index[k], -1);
        // A triangle without area would divide by zero; this catches such a result left in an
        // unused slot.
        EXPECT_FALSE(std::isnan(w.weight[k]));
        EXPECT_FALSE(w.active[k]);
    }
}

TEST_F(as_multi_blender, a_tiny_weight_is_inactive_and_the_rest_keep_their_values)
{
    make_square_and_triangle();
    // In the square this gives corner 3 a weight of 0.0005, half of what makes a corner active.
    const as::corner_weights w = weights_at(0.0005f, 0.0f);
    // The accessor answers -1 for an inactive corner, while the stored weight is kept as the next
    // line shows.
    EXPECT_EQ(w.active_index(3), -1);
    EXPECT_NEAR(w.weight[3], 0.0005f, 1e-6);
    EXPECT_NEAR(w.weight[0], 0.9995f, 1e-6) << "not renormalised";
}

TEST_F(as_multi_blender, an_eight_direction_walk_space_weights_by_speed_and_degrees)
{
    posed.skeleton->params[0].name = str_shared("move_speed");
    posed.skeleton->params[1].name = str_shared("move_yaw_deg");
    // Idle at the centre, eight walks at speed 1 every 45 degrees; eight
    // triangles fan around the centre.
    std::vector<std::vector<float>> points = {{0, 0}};
    // Walk i has the angle -180 + 45 * i and is source 1 + i, so straight ahead (i = 4) is source
    // 5 and 45 degrees is source 6. The remainder of 8 closes the fan from the last walk back to
    // the first.
    std::vector<std::array<u8, 4>> groups;
    for (u32 i = 0; i < 8; ++i) {
        points.push_back({1.0f, -180.0f + 45.0f * float(i)});
        groups.push_back({0, u8(1 + i), u8(1 + (i + 1) % 8), 255});
    }
    make(points, groups);
    set_param(0, 0.5f);
    set_param(1, 0.0f);
    // The weights are checked right after this, without a step: starting already reads the
    // parameters.
    start();
    // Straight ahead at half speed: half idle, half the 0-degree walk.
    EXPECT_EQ(record().active_index[0], 0);
    EXPECT_NEAR(record().weight[0], 0.5f, 1e-5);
    // The point lies on the edge between two triangles, so source 5 is looked up by number and not
    // by corner; which slot it has depends on the group that wins.
    float walk = 0;
    for (u32 k = 1; k < 4; ++k)
        if (record().active_index[k] == 5)
            walk = record().weight[k];
    EXPECT_NEAR(walk, 0.5f, 1e-5);
    // Full speed between 0 and 45 degrees: the two walks share it.
    set_param(0, 1.0f);
    // Speed 1 at 22.5 degrees lies slightly outside the fan, as the straight edge between the two
    // walks is just cos(22.5) = 0.92 from the centre. The nearest edge then supplies the weights.
    set_param(1, 22.5f);
    ASSERT_TRUE(pre_update());
    float sum = 0;
    for (u32 k = 0; k < 4; ++k)
        if (record().active_index[k] == 5 || record().active_index[k] == 6)
            sum += record().weight[k];
    EXPECT_NEAR(sum, 1.0f, 0.05f);
    // Bits of the mask stand for corners, not sources; idle is the first corner of each group,
    // hence bit 0.
    EXPECT_EQ(record().active_mask & 1u, 0u) << "idle has (almost) no weight";
}

TEST_F(as_multi_blender, fixed_parameters_are_read_once_per_start)
{
    make_square_and_triangle();
    blend.fix_param = 1;
    // The centre of the square, where each corner weighs 0.25.
    set_param(0, 0.5f);
    set_param(1, 0.5f);
    start();
    set_param(0, 0.0f);
    set_param(1, 0.0f);
    // The parameters now point at corner 0. Reading them again here would raise its weight to 1.
    ASSERT_TRUE(pre_update());
    EXPECT_NEAR(record().weight[0], 0.25f, 1e-5);
    // A new start has to drop the fixed values; with the parameters at (0, 0) corner 0 takes the
    // whole weight.
    blend.stop(rd, 0, env.context, 0);
    start();
    EXPECT_NEAR(record().weight[0], 1.0f, 1e-5);
}

TEST_F(as_multi_blender, an_unbound_parameter_leaves_the_block_without_weights)
{
    make_square_and_triangle();
    // One of the two coordinates has no source, so no plane point can be formed.
    blend.param_ids[1] = as::block_data::no_param;
    start();
    // The record exists all the same. Callers may therefore step, query and stop the block, and
    // get false instead of a crash on null.
    EXPECT_NE(rd, nullptr);
    EXPECT_FALSE(pre_update());
    EXPECT_FALSE(blend.update(rd, 0, 33, env.context, nullptr));
    float out = 0;
    EXPECT_FALSE(blend.total_time_f(rd, as::calc_of(env.context), out));
    // The second way to have no point: both parameters are bound again, but there is no array to
    // read them from.
    env.context.params = nullptr;
    blend.param_ids[1] = 1;
    EXPECT_FALSE(pre_update()) << "no parameter values";
}

// The corners placed once (place) must weight bit for bit as corners placed
// on every search, and must not outlive a change of the points or of what
// the parameters mean.
TEST_F(as_multi_blender, placed_corners_weight_exactly_as_corners_placed_on_the_way)
{
    // A 3 by 3 grid, point i at (i % 3, i / 3): two quadrilaterals, two
    // triangles, one quadrilateral listed backwards, collinear corners and
    // a group past the points.
    std::vector<std::vector<float>> points;
    // Row by row, so point 4 is the middle of the grid at (1, 1).
    for (u32 i = 0; i < 9; ++i)
        points.push_back({float(i % 3), float(i / 3)});
    const std::vector<std::array<u8, 4>> groups = {{6, 7, 8, 255}, {4, 5, 20, 255}, {0, 3, 4, 1}, {1, 4, 5, 2},
                                                   {3, 6, 7, 255}, {3, 7, 4, 255}, {5, 8, 7, 4}};
    make(points, groups);
    // Never placed, so it works out its corners within each search and serves as the reference. It
    // has no linked sources, which the search does not need.
    as::multi_blender twin;
    (void)twin.param_ids.push_back(0);
    (void)twin.param_ids.push_back(1);
    (void)twin.edit_blends().resize(u32(points.size()));
    for (u32 i = 0; i < points.size(); ++i)
        (void)twin.edit_blends()[i].assign(points[i].data(), points[i].data() + 2);
    (void)twin.edit_groups().resize(u32(groups.size()));
    for (u32 j = 0; j < groups.size(); ++j)
        for (u32 c = 0; c < 4; ++c)
            twin.edit_groups()[j].ind[c] = groups[j][c];
    // Compares the two blenders on a 17 by 17 raster reaching one unit beyond the grid on each
    // side. That covers points inside, on shared edges and outside. The step 0.25 is exact in
    // binary, so the loops do hit the edges and the end value 3.
    const auto expect_same = [&](const char* when) {
        for (float x = -1.0f; x <= 3.0f; x += 0.25f)
            for (float z = -1.0f; z <= 3.0f; z += 0.25f) {
                const as::corner_weights a = weights_at(x, z);
                as::corner_weights b;
                twin.process_data(posed.skeleton.get(), {x, 0, z, 0}, b);
                for (u32 k = 0; k < 4; ++k) {
                    ASSERT_EQ(a.index[k], b.index[k]) << when << " " << x << "," << z << " corner " << k;
                    // Compared as bits, since a float comparison takes 0 and -0 as equal and would
                    // hide a different path of calculation.
                    ASSERT_EQ(std::bit_cast<u32>(a.weight[k]), std::bit_cast<u32>(b.weight[k]))
                        << when << " " << x << "," << z << " corner " << k;
                    ASSERT_EQ(a.active[k], b.active[k]) << when << " " << x << "," << z << " corner " << k;
                }
            }
    };
    expect_same("placed");
    const char* layouts[][2] = {{"move_speed", "move_yaw_deg"}, {"move_speed", "move_yaw"}, {"x", "z"}};
    // Each layout is compared before and after placing again. The first comparison matters most:
    // the corners were placed under the old names, and the new names give the same points another
    // position in the plane.
    for (const auto& names : layouts) {
        posed.skeleton->params[0].name = str_shared(names[0]);
        posed.skeleton->params[1].name = str_shared(names[1]);
        expect_same(names[1]);
        blend.place(posed.skeleton.get());
        expect_same(names[1]);
    }
    // Moving a point drops the placement until it is placed again.
    blend.edit_blends()[4][0] = 1.5f;
    // The twin receives the same change, so it remains the reference for the new layout.
    twin.edit_blends()[4][0] = 1.5f;
    expect_same("moved");
    blend.place(posed.skeleton.get());
    expect_same("moved, placed");
    // Turns a quadrilateral into a triangle, which needs the other kind of weighting; corners
    // placed as a quadrilateral would give wrong numbers.
    blend.edit_groups()[2].ind[3] = 255;
    twin.edit_groups()[2].ind[3] = 255;
    expect_same("regrouped");
}

TEST_F(as_multi_blender, forty_sources_step_and_only_the_active_corners_run_and_end)
{
    std::vector<std::vector<float>> points;
    for (u32 i = 0; i < 40; ++i)
        points.push_back({float(i), 0.0f});
    // The only group: sources 34, 35 and 2 (2 aliases 34 in a 32-bit mask).
    make(points, {});
    // Point 2 leaves the row so that 34, 35 and 2 form a proper triangle: (34,0), (35,0), (34,1).
    points[2] = {34.0f, 1.0f};
    (void)blend.edit_blends()[2].assign(points[2].data(), points[2].data() + 2);
    (void)blend.edit_groups().resize(1);
    blend.edit_groups()[0].ind[0] = 34;
    blend.edit_groups()[0].ind[1] = 35;
    blend.edit_groups()[0].ind[2] = 2;
    blend.edit_groups()[0].ind[3] = 255;
    // Halfway between sources 34 and 35, on the edge opposite source 2, whose weight is therefore
    // 0.
    set_param(0, 34.5f);
    set_param(1, 0.0f);
    start();
    ASSERT_TRUE(pre_update());
    as::anim_event_set events;
    env.context.events = &events;
    // The time the active sources must receive as their step; the inactive ones are expected to
    // see 0.
    env.context.delta_time = 33;
    // Makes source 35 report its end at the first update.
    sources[35]->ends_after = 1;
    int ended = 0;
    ASSERT_TRUE(blend.update(rd, 0, 33, env.context, &ended));
    for (u32 i = 0; i < 40; ++i) {
        EXPECT_EQ(sources[i]->pre_updates, 1u) << i;
        EXPECT_EQ(source_record(i).updates, 1u) << i;
        // Source 2 is the telling one: it is a corner of the group but weighs nothing, and would
        // count as active if sources were tracked by their number modulo 32.
        const bool active = i == 34 || i == 35;
        // The inactive sources are updated too, with no time passing, so their records stay
        // current without moving on.
        EXPECT_EQ(sources[i]->last_delta, active ? 33u : 0u) << i;
        EXPECT_EQ(sources[i]->heard_events, active) << i;
    }
    EXPECT_EQ(ended, 1) << "an active corner past 32 ends the block";
    sources[35]->ends_after = 0;
    sources[3]->ends_after = 1;
    // Cleared, since the earlier update left it at 1 and this one is expected not to write an end.
    ended = 0;
    ASSERT_TRUE(blend.update(rd, 33, 66, env.context, &ended));
    EXPECT_EQ(ended, 0) << "an end outside the blend is not the block's";
}

TEST_F(as_multi_blender, synchronisation_hands_the_total_time_to_every_source_unless_the_parent_did)
{
    make_square_and_triangle();
    blend.synch_type = as::esynch_type::total_time;
    // The centre of the square, so source 4 is outside the blend and shows that synchronisation
    // reaches inactive sources as well.
    set_param(0, 0.5f);
    set_param(1, 0.5f);
    start();
    for (auto& s : sources)
        s->total = 2.0f;
    // With the flag set nothing is handed down, and the probe keeps the -1 that stands for no
    // total received.
    ASSERT_TRUE(pre_update(nullptr, 1));
    EXPECT_EQ(sources[4]->total_set, -1.0f) << "the parent already synchronised";
    // Equal totals of 2 blend to 2 whatever the weights, so the expected value does not depend on
    // them.
    ASSERT_TRUE(pre_update());
    for (u32 i = 0; i < sources.size(); ++i)
        EXPECT_FLOAT_EQ(sources[i]->total_set, 2.0f) << i;
}

TEST_F(as_multi_blender, the_pose_appends_one_blend_of_the_answering_corners)
{
    start_with({0.5f, 0.3f, 0.2f});
    // The middle corner adds no rule, so the rules' weights must follow the corner each came from
    // and not the rule's position in the list.
    sources[0]->adds_ik_rule = sources[2]->adds_ik_rule = true;
    as::cmds_t list;
    as::ik_rule_list rules;
    as::calc_result result{&list, &rules, nullptr};
    ASSERT_TRUE(blend.calculate(rd, as::bone_mask(), as::calc_of(env.context), result));
    // One entry for each of the three inputs, then the blend that combines them.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.opcodes[3], u8(as::ecommand::blend3));
    EXPECT_FLOAT_EQ(list.operands[3].weight(2), 0.2f);
    ASSERT_EQ(rules.size(), 2u);
    // A rule enters the list scaled by its corner's weight.
    EXPECT_FLOAT_EQ(rules[0].weight, 0.5f);
    EXPECT_FLOAT_EQ(rules[1].weight, 0.2f);

    // A silent middle input is left out: lerp of the other two, unnormalised.
    class silent : public graph_doubles::timed_probe {
        // Overrides the probe's pose with a refusal: no commands are added and false is returned.
        bool calculate(const as::runtime_data*, const as::bone_mask&, const as::calc_context&,
                       as::calc_result&) const override
        {
            return false;
        }
    };
    // Held by the fixture, whose end stops the blender and with it this input.
    graph_doubles::timed_probe& quiet = *sources.emplace_back(std::make_unique<silent>());
    // Takes over pin 1 of the running blender. The probe linked there before stays alive in the
    // list, and the weight of 0.3 still belongs to the corner.
    link_pin(blend, 1, quiet);
    list.clear();
    ASSERT_TRUE(blend.calculate(rd, as::bone_mask(), as::calc_of(env.context), result));
    // Two inputs and one lerp: the refusing corner leaves no empty place behind.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.opcodes[2], u8(as::ecommand::lerp));
    // The weights remain 0.5 and 0.2 although they no longer sum to 1; spreading the lost 0.3 is
    // not done here.
    EXPECT_FLOAT_EQ(list.operands[2].weight(0), 0.5f);
    EXPECT_FLOAT_EQ(list.operands[2].weight(1), 0.2f);
}

TEST_F(as_multi_blender, scalar_queries_are_weighted_sums)
{
    start_with({0.3f, 0.7f});
    const as::calc_context calc = as::calc_of(env.context);
    // The other source gives no total yet. Its corner is then left out entirely, so the answer is
    // 2.0 and not 0.3 * 2.0.
    sources[0]->total = 2.0f;
    float out = 0;
    ASSERT_TRUE(blend.total_time_f(rd, calc, out));
    EXPECT_FLOAT_EQ(out, 2.0f) << "one answer stands alone";
    sources[1]->total = 1.0f;
    ASSERT_TRUE(blend.total_time_f(rd, calc, out));
    // Both answer now: 0.3 * 2 + 0.7 * 1 = 1.3.
    EXPECT_FLOAT_EQ(out, 1.3f);
    // Slightly past the end, as accumulated rounding can leave it; the blended progress must come
    // back as no more than 1.
    source_record(0).progress = 1.0004f;
    source_record(1).progress = 1.0004f;
    ASSERT_TRUE(blend.progress(rd, calc, out));
    EXPECT_FLOAT_EQ(out, 1.0f);
    // Starts at 1 so that the 0 below has to be written by the call.
    int additive = 1;
    EXPECT_TRUE(blend.additive(rd, calc, additive));
    EXPECT_EQ(additive, 0);
    int looped = 5;
    EXPECT_FALSE(blend.looped(rd, calc, looped));
    EXPECT_EQ(looped, 0) << "always written";
    // One looping corner is enough for the whole block to count as looping.
    sources[1]->loops = 1;
    EXPECT_TRUE(blend.looped(rd, calc, looped));
    EXPECT_EQ(looped, 1);
}

TEST_F(as_multi_blender, movement_blends_heaviest_first_with_running_weights)
{
    start_with({0.2f, 0.5f, 0.3f});
    // Different turns, because blending rotations pair by pair depends on the order while the
    // positions do not; a wrong order shows in the rotation.
    const float turns[3] = {0.2f, 0.6f, 1.0f};
    for (u32 i = 0; i < 3; ++i) {
        sources[i]->moves = true;
        sources[i]->whole_move = {float(i + 1), 0, 0, 0};
        sources[i]->whole_turn = turns[i];
    }
    uskeleton::motion_key key;
    ASSERT_TRUE(blend.movement(rd, env.context, key, 1.0f));
    // Order 0.5 (source 1), 0.3 (source 2), 0.2 (source 0).
    const auto mix = [](const uskeleton::motion_key& a, const uskeleton::motion_key& b, float t) {
        return uskeleton::motion_key{quat_nlerp(a.rotation, b.rotation, t),
                                     {a.position.x + (b.position.x - a.position.x) * t, 0, 0, 0},
                                     {}};
    };
    // Each step weighs the new key against the sum so far. The first t is 0.3 / 0.8 = 0.375,
    // giving x = 2 + 0.375 = 2.375; the second is 0.2, giving 2.375 - 1.375 * 0.2 = 2.1.
    const uskeleton::motion_key a = mix(sources[1]->movement_at(1), sources[2]->movement_at(1), 0.3f / 0.8f);
    const uskeleton::motion_key expect = mix(a, sources[0]->movement_at(1), 0.2f / 1.0f);
    EXPECT_NEAR(key.position.x, expect.position.x, 1e-5);
    EXPECT_NEAR(key.rotation.z, expect.rotation.z, 1e-5);
    EXPECT_NEAR(key.rotation.w, expect.rotation.w, 1e-5);

    uskeleton::motion_key four;
    // The same result straight from the key function, whose arguments are given heaviest first.
    as::blend_keys4(sources[1]->movement_at(1), 0.5f, sources[2]->movement_at(1), 0.3f, sources[0]->movement_at(1),
                    0.2f, uskeleton::motion_key(), 0.0f, four);
    EXPECT_NEAR(four.position.x, expect.position.x, 1e-5) << "a fourth key of weight 0 changes nothing";
}

TEST_F(as_multi_blender, root_movement_with_and_without_corners)
{
    as::multi_blender idle;
    as::runtime_data* none = nullptr;
    // Creates the record without starting, which leaves it with no corners.
    idle.create_runtime_data(none, env.context);
    // Values the call would not produce, so it can be seen which results are written: the two
    // switches are, the key and the ideal move are not.
    int moving = 7, absolute = 7;
    uskeleton::motion_key key, second;
    key.position.x = 9;
    uskeleton::move_ideal ideal;
    ideal.flags = 0x55;
    float cycle = 0;
    EXPECT_TRUE(idle.calc_move_info(none, as::calc_of(env.context), moving, key, ideal, absolute, second, cycle));
    EXPECT_EQ(moving, 0);
    EXPECT_EQ(absolute, 0);
    EXPECT_EQ(key.position.x, 9.0f);
    EXPECT_EQ(ideal.flags, 0x55u);
    // Pairs with the bare creation above; nothing was started, so there is nothing to stop.
    idle.destroy_runtime_data(none, env.context);

    start_with({0.6f, 0.4f});
    EXPECT_TRUE(blend.calc_move_info(rd, as::calc_of(env.context), moving, key, ideal, absolute, second, cycle));
    EXPECT_EQ(moving, 1);
}

TEST_F(as_multi_blender, jump_windows_events_and_progress_follow_the_heaviest)
{
    start_with({0.4f, 0.6f});
    sources[0]->jump_frame = 0.1f;
    sources[0]->land_frame = 0.9f;
    sources[1]->jump_frame = 0.2f;
    sources[1]->land_frame = 0.8f;
    float jump = 0, land = 0;
    // Take-off and landing are taken together from the corner of weight 0.6. Mixing them by weight
    // could give a window that fits neither motion.
    ASSERT_TRUE(blend.jump_land_frames(rd, env.context, jump, land));
    EXPECT_FLOAT_EQ(jump, 0.2f);
    EXPECT_FLOAT_EQ(land, 0.8f);

    // Now both corners weigh 0.4, a tie that has to be settled by corner order.
    record().weight[1] = 0.4f;
    sources[0]->event = str_shared("step_l");
    sources[1]->event = str_shared("step_r");
    sources[0]->event_time = 1.0f;
    sources[1]->event_time = 2.0f;
    as::event_names names;
    (void)names.push_back(str_shared("step_l"));
    (void)names.push_back(str_shared("step_r"));
    float time = 0;
    str_shared name;
    ASSERT_TRUE(blend.next_event(rd, names, env.context, time, name));
    EXPECT_EQ(name, str_shared("step_l")) << "equal weights: the first in corner order";
    // The name comes from one corner, but the time is the weighted sum: 0.4 * 1 + 0.4 * 2 = 1.2.
    EXPECT_FLOAT_EQ(time, 1.2f);

    // One input of weight 1 that leaves the moment where it was.
    start_with({1.0f});
    sources[0]->moment_after = 234;
    // Equal to 1000 + 234, so the source's answer leaves the number unchanged. The call must still
    // report success, and a caller cannot detect an answer by comparing the value.
    u32 out = 1234;
    EXPECT_TRUE(blend.check_progress(rd, 0.5f, 1000, as::calc_of(env.context), out));
    EXPECT_EQ(out, 1234u);
    // A moment further off than a signed 32-bit step, the caller's "never"
    // left in place: the offset is kept modulo 2^32.
    sources[0]->moment_after = 0xF0000000u;
    out = 0xFFFFFFFFu;
    EXPECT_TRUE(blend.check_progress(rd, 0.5f, 1000, as::calc_of(env.context), out));
    // The tolerance leaves room for float rounding: near 4e9 neighbouring floats are 256 apart.
    EXPECT_NEAR(double(out), 1000.0 + 0xF0000000u, 1024.0);
}

TEST_F(as_multi_blender, locator_keys_are_scaled_by_the_corner_and_owned_by_the_blender)
{
    start_with({0.1f, 0.9f});
    // Source 0 has a corner weight of 0.1, so its keys shrink to 0.0005 and 0.05. The first is too
    // small to be kept, which leaves one key.
    sources[0]->locator_weights = {0.005f, 0.5f};
    as::locator_keys first, second;
    (void)first.locators.resize(1);
    (void)second.locators.resize(1);
    ASSERT_TRUE(blend.calculate_locator(rd, as::calc_of(env.context), as::bone_mask(), {}, first, second));
    const as::locator_key_list& keys = first.locators[0];
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_FLOAT_EQ(keys[0].weight, 0.05f);
    // The blender's record and not the probe's, so that whoever follows the key finds the block
    // that scaled it.
    EXPECT_EQ(keys[0].owner, rd);
}

TEST_F(as_multi_blender, a_saved_record_keeps_the_weights_of_its_own_values)
{
    make_square_and_triangle();
    set_param(0, 0.5f);
    set_param(1, 0.5f);
    start();
    // Saved while the parameters still stand at the square's centre.
    const vfx::bytes saved = vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) {
        blend.save_active(rd, nullptr, out, {});
    });
    // Live values that would give corner 0 the weight 1. A loaded weight of 0.25 can then come
    // just from the values in the record.
    set_param(0, 0.0f);
    set_param(1, 0.0f);
    as::runtime_data* loaded = nullptr;
    auto in = create_u_archive_stream(graph_test::reader_of(saved));
    ASSERT_NE(in, nullptr);
    blend.load_active(loaded, nullptr, *in, 0, env.context);
    ASSERT_FALSE(in->failed());
    const auto& r = as::multi_blender::record(loaded);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.param_values.size(), 2u);
    EXPECT_NEAR(r.weight[0], 0.25f, 1e-5);
    // A second record beside the fixture's own, which the destructor does not know of.
    blend.stop(loaded, 0, env.context, 0);
}

// ---- the script record ----

class as_multi_blender_script : public ::testing::Test {
protected:
    as_multi_blender_script()
    {
        graph_test::ensure_registry();
        posed.skeleton->params[0].name = str_shared("move_speed");
        posed.skeleton->params[1].name = str_shared("move_yaw_deg");
    }
    // Writes a script whose root holds the given block alone, and loads it. The answer is null
    // when the script is refused, which the damage tests rely on.
    std::unique_ptr<as::state> load_one(const vfx::script_block& block, u8 options = graph_test::in_place)
    {
        vfx::anim_state script;
        // The graph's index of the new block becomes the root's link, so the root starts with it.
        script.parent_link = u32(script.graph.add(block));
        return graph_test::load_root(vfx::anim_script(script, options), context);
    }
    // The root's only block, which the script made a multi blender.
    static const as::multi_blender* only(const std::unique_ptr<as::state>& root)
    {
        // An unchecked cast: valid for scripts that put a multi blender at index 0, as the ones
        // here do.
        return static_cast<const as::multi_blender*>(as::block_data::block_by_idx(root.get(), 0));
    }

    pose_test::posed_skeleton posed;
    // Shares the skeleton set up above it, so the parameter names given in the constructor are the
    // ones scripts are resolved against. It has to be declared after `posed`.
    as::ls_context context{posed.skeleton, {}};
    support::log_capture log;
};

TEST_F(as_multi_blender_script, loads_points_parameter_minor_and_saves_again_byte_for_byte)
{
    vfx::multi_blender_settings s;
    s.params = {"move_speed", "move_yaw_deg"};
    // Speed and yaw for each point, in the order of `params`; the archive holds each number under
    // a key naming its point and coordinate.
    s.points = {{0, 0}, {1, -90}, {1, 90}};
    s.groups = {{0, 1, 2, 255}};
    s.fix_param = true;
    for (u8 options : {graph_test::in_place, graph_test::chunked_sections}) {
        auto root = load_one(vfx::multi_blender_block(s), options);
        ASSERT_NE(root, nullptr);
        const as::multi_blender* b = only(root);
        ASSERT_EQ(b->param_ids.size(), 2u);
        EXPECT_EQ(b->param_ids[1], 1u);
        ASSERT_EQ(b->blends().size(), 3u);
        EXPECT_FLOAT_EQ(b->blends()[1][1], -90.0f) << "param_key_1_1";
        EXPECT_FLOAT_EQ(b->blends()[2][0], 1.0f) << "param_key_2_0";
        EXPECT_EQ(b->groups()[0].ind[3], 255u);
        EXPECT_EQ(b->fix_param, 1u);
        // Compared after a load and a second save, so the block must keep what the script gave it,
        // including what it does not use itself.
        const vfx::bytes saved = graph_test::save_root(*root, options, context);
        auto again = graph_test::load_root(saved, context);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(graph_test::save_root(*again, options, context), saved);
    }
    // Damage is reported in lines starting with an exclamation mark; a sound script must cause
    // none.
    EXPECT_FALSE(log.has("!"));
}

TEST_F(as_multi_blender_script, damaged_counts_stay_in_step_or_fail)
{
    vfx::multi_blender_settings four;
    // One parameter more than the three the block keeps. The points have four coordinates each, to
    // match.
    four.params = {"move_speed", "move_yaw_deg", "x", "y"};
    four.points = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    auto root = load_one(vfx::multi_blender_block(four));
    ASSERT_NE(root, nullptr) << "a fourth parameter is read and dropped";
    EXPECT_TRUE(log.has("! animation multi blender: 4 parameters"));
    const as::multi_blender* b = only(root);
    EXPECT_EQ(b->param_ids.size(), 3u);
    // The third coordinate of the second point. It is 7 just if the first point's dropped fourth
    // value was still read past; otherwise what follows would shift by one.
    EXPECT_FLOAT_EQ(b->blends()[1][2], 7.0f);

    vfx::multi_blender_settings none;
    EXPECT_NE(load_one(vfx::multi_blender_block(none)), nullptr) << "no parameters: points without coordinates";

    vfx::multi_blender_settings huge;
    huge.params = {"move_speed"};
    // Overrides the stored count without adding points. The loader has to hold the count against
    // the bytes that remain before it makes room for a million entries.
    huge.blend_count = 1000000;
    EXPECT_EQ(load_one(vfx::multi_blender_block(huge)), nullptr) << "more points than bytes";
}

// ---- end to end: a walk space in the runner ----

// A blend space of idle at the centre and eight strides at speed 1 every
// 45 degrees, over "move_speed" and "move_yaw_deg", loaded from its script
// against the demo body with its motions and run by the graph runner.
TEST(as_multi_blender_runner, half_speed_ahead_weights_idle_and_the_forward_stride_and_halves_its_movement)
{
    graph_test::ensure_registry();
    pose_test::posed_skeleton pose;
    pose.skeleton->params[0].name = str_shared("move_speed");
    pose.skeleton->params[1].name = str_shared("move_yaw_deg");
    vfx::multi_blender_settings walk;
    walk.params = {"move_speed", "move_yaw_deg"};
    walk.points = {{0, 0}};
    // The same fan as in the walk-space test above: source 5 is the stride at 0 degrees.
    for (u32 i = 0; i < 8; ++i) {
        walk.points.push_back({1.0f, -180.0f + 45.0f * float(i)});
        walk.groups.push_back({0, u8(1 + i), u8(1 + (i + 1) % 8), 255});
    }
    vfx::anim_state script;
    const s16 space = script.graph.add(vfx::multi_blender_block(walk));
    script.graph.link(space, 0, script.graph.add(vfx::static_motion_block({"idle", 0, -1, 0, 0, 1.0f, 0x04})), 0);
    // The same motion on each of the eight pins: the point's angle picks the weights, so the
    // expected movement is the same whichever stride is chosen.
    for (u32 i = 0; i < 8; ++i)
        script.graph.link(space, s16(1 + i), script.graph.add(vfx::static_motion_block({"stride", 0, -1, 0, 0, 1.0f, 0x10})),
                          0);
    script.parent_link = u32(space);
    auto root = graph_test::load_root(vfx::anim_script(script), as::ls_context{pose.skeleton, nullptr});
    ASSERT_NE(root, nullptr);

    // The stride alone in a graph of its own, as the measure for the blended movement.
    vfx::anim_state alone;
    alone.parent_link = u32(alone.graph.add(vfx::static_motion_block({"stride", 0, -1, 0, 0, 1.0f, 0x10})));
    auto stride_root = graph_test::load_root(vfx::anim_script(alone), as::ls_context{pose.skeleton, nullptr});
    ASSERT_NE(stride_root, nullptr);

    scripted_control::params values;
    ASSERT_TRUE(values.resize(2));
    // Half way from idle at the centre to the stride straight ahead, so each should weigh 0.5.
    values[0] = uskeleton::variant::number(0.5f);
    values[1] = uskeleton::variant::number(0.0f);
    graph_runner runner(root->start_block(), pose.skeleton, nullptr);
    // Before the start, because starting the blender already reads its parameters.
    runner.init_params(&values);
    graph_test::start_now(runner);
    ASSERT_TRUE(runner.step(100));
    // The root's start block is the multi blender, so the runner's root record is of its type.
    const auto& own = as::multi_blender::record(runner.root_data());
    ASSERT_TRUE(own.valid);
    float idle = 0, ahead = 0;
    // The point lies on an edge shared by two triangles, so the sources are found by number in
    // whichever slot they have.
    for (u32 k = 0; k < 4; ++k) {
        if (own.active_index[k] == 0)
            idle = own.weight[k];
        if (own.active_index[k] == 5)
            ahead = own.weight[k];
    }
    EXPECT_NEAR(idle, 0.5f, 1e-5);
    EXPECT_NEAR(ahead, 0.5f, 1e-5);

    // The root movement over the whole motion: the forward stride's halved
    // (idle moves nothing).
    graph_runner stride(stride_root->start_block(), pose.skeleton, nullptr);
    stride.start();
    ASSERT_TRUE(stride.step(100));
    // The movement is asked of the blocks directly, outside the runners, and needs a context with
    // the same skeleton and parameter values.
    graph_doubles::graph_context env;
    env.context.skeleton_data = pose.skeleton.get();
    env.context.params = &values;
    uskeleton::motion_key blended, whole;
    ASSERT_TRUE(root->start_block()->movement(runner.root_data(), env.context, blended, 1.0f));
    ASSERT_TRUE(stride_root->start_block()->movement(stride.root_data(), env.context, whole, 1.0f));
    // Without this a stride that stands still would pass the comparisons below as 0 against 0.
    ASSERT_GT(std::fabs(whole.position.x) + std::fabs(whole.position.z), 1e-4f) << "the stride moves";
    EXPECT_NEAR(blended.position.x, 0.5f * whole.position.x, 1e-5);
    EXPECT_NEAR(blended.position.z, 0.5f * whole.position.z, 1e-5);
    uskeleton::motion_key instant;
    // Works out the corners from the parameters on the spot; it must agree with the record, which
    // was filled by the step.
    ASSERT_TRUE(root->start_block()->movement_nodata(env.context, instant, 1.0f));
    EXPECT_NEAR(instant.position.z, blended.position.z, 1e-5) << "the same corners without a record";

    uskeleton::motion_key keys[128];
    u32 count = 0;
    as::bone_mask mask;
    EXPECT_TRUE(runner.evaluate(keys, count, mask));
    // One key for each bone of the skeleton, which the array of 128 has to have room for.
    EXPECT_EQ(count, pose.skeleton->bones.size());
}

} // namespace multi_blender_test
