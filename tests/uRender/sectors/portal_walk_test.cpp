// The portal walk on the two-room level: the sector behind the door seen
// through the door's frustum, not seen when the view turns away, entered
// with the whole frustum through an open door, never entering the start
// sector again, fading and discarding small doors; and the portal frustum.

#include "two_rooms.h"

#include "uRender/backend/device/device_double.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/effects/ssa.h"
#include "uRender/front/frame_math.h"
#include "uRender/gather/gather_context.h"
#include "uRender/sectors/portal_walk.h"

namespace {

using namespace sectors_test;

// A camera at `eye` looking along +x (toward the door from room 0) or -x.
_matrix view_projection(const _vector& eye, bool toward_plus_x)
{
    // The rows of `world` are the camera's right, up and forward axes and its position. The sign
    // `s` turns right and forward together, so the determinant stays +1 and the view is turned
    // round, not mirrored.
    const float s = toward_plus_x ? 1.0f : -1.0f;
    const _matrix world = {{0, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, 0, 0}, eye};
    return urender::mul(urender::inverse(world), urender::perspective(90.0f, 1.0f, 0.1f, 100.0f));
}

struct thresholds {
    float discard = 0, fade_start = 0, fade_end = 0;
};

class portal_walk_test : public two_rooms {
protected:
    portal_walk_test() { load_door(); }
    // The thresholds are globals that outlive a test, so they are put back for whatever runs next
    // in the process.
    ~portal_walk_test() override
    {
        rt_ssa_discard = m_saved.discard;
        rt_ssa_pfade_start = m_saved.fade_start;
        rt_ssa_pfade_end = m_saved.fade_end;
    }

    // Walks from the camera's sector (updated first) with the thresholds.
    std::unique_ptr<gather_context> walk(const _vector& eye, bool toward_plus_x, thresholds t = {},
                                         u32 flags = gather_context::flag_sectors)
    {
        // The update has to come before the context is built: it finds the current sector, where
        // the walk starts, and the first one after a load also links the door to the sectors on
        // its two sides.
        sectors().update(eye, 0.1f);
        rt_ssa_discard = t.discard;
        rt_ssa_pfade_start = t.fade_start;
        rt_ssa_pfade_end = t.fade_end;
        auto context = std::make_unique<gather_context>(m_hint, gather_context::kind_main, sectors().current(),
                                                        view_projection(eye, toward_plus_x), eye, flags, 0,
                                                        gather_context::completion_hook{});
        context->fetch();
        return context;
    }

    // The slots through which the sector was entered.
    static std::vector<u32> entries(const gather_context& c, u16 sector)
    {
        // Sectors share 16 buckets by their low four bits, so sectors 1 and 17 would both be in
        // bucket 1. Each entry's sector is therefore compared before its frustum slot is taken.
        std::vector<u32> slots;
        const u32 bucket = sector & 15;
        for (u32 i = 0; i < c.bucket_size_of(bucket); ++i)
            if (c.bucket_at(bucket, i).sector == sector)
                slots.push_back(c.bucket_at(bucket, i).frustum);
        return slots;
    }

    u16 m_hint = 64;
    // Initialised before the constructor's body runs, so it holds the values from before the test.
    const thresholds m_saved{rt_ssa_discard, rt_ssa_pfade_start, rt_ssa_pfade_end};
};

// Six metres in front of the door and level with its centre at y = 1.25, so the view axis passes
// through the middle of the opening.
const _vector facing_door = {-6, 1.25f, 0, 1};

TEST_F(portal_walk_test, the_room_behind_the_door_is_entered_through_the_doors_frustum)
{
    const auto c = walk(facing_door, true);
    // The start sector is entered through slot 0, the view frustum itself; the first frustum cut
    // by a portal takes slot 1.
    ASSERT_EQ(entries(*c, 0), std::vector<u32>{0});
    ASSERT_EQ(entries(*c, 1), std::vector<u32>{1});
    EXPECT_TRUE(c->portal_visited(0));
    EXPECT_TRUE(c->sector_visible(1));
    const frustum& door = c->portal_frustum(1);
    EXPECT_EQ(door.count, 5u) << "four edges and the far plane";
    EXPECT_TRUE(door.overlap_sphere({{5, 1.25f, 0}, 0.1f})) << "straight through the door";
    // The line from the eye to this point covers 11 m in x and 4 m in z, so it crosses the door's
    // plane at z = 4 x 6 / 11 = 2.18, outside the half width of 1. The 90 degree view reaches 11 m
    // sideways at that distance, so the view frustum still holds the point.
    EXPECT_FALSE(door.overlap_sphere({{5, 1.25f, 4}, 0.1f})) << "room 1 beside the door is not seen";
    EXPECT_TRUE(c->view_frustum().overlap_sphere({{5, 1.25f, 4}, 0.1f})) << "though the view frustum holds it";
}

TEST_F(portal_walk_test, facing_away_the_other_room_is_not_entered)
{
    const auto c = walk(facing_door, false);
    EXPECT_EQ(entries(*c, 0).size(), 1u);
    EXPECT_TRUE(entries(*c, 1).empty());
    EXPECT_FALSE(c->sector_visible(1));
}

TEST_F(portal_walk_test, an_open_door_behind_the_camera_lets_the_whole_frustum_through)
{
    // The eye is 5 cm in front of the door's plane and looks away from it. Clipping the door
    // against this view leaves no polygon, so room 1 can be reached only because the update marked
    // the door open.
    const _vector in_door = {-0.05f, 1.25f, 0, 1};
    const auto c = walk(in_door, false);
    const std::vector<u32> slots = entries(*c, 1);
    ASSERT_EQ(slots.size(), 1u) << "the door behind the camera clips to nothing";
    // The plane count is compared instead of the slot number, so the test holds whether the walk
    // reuses slot 0 or copies the view frustum into another slot.
    EXPECT_EQ(c->portal_frustum(slots[0]).count, c->view_frustum().count);
    EXPECT_FALSE(sectors().portal(0).is_open()) << "the walk closed it";
}

TEST_F(portal_walk_test, from_room_1_the_start_sector_is_not_entered_again)
{
    // The door joins both rooms, so from room 0 the walk could come back to room 1 through it. One
    // entry for room 1 shows that it does not.
    const auto c = walk({5, 1.25f, 0, 1}, false);
    EXPECT_EQ(entries(*c, 1).size(), 1u);
    EXPECT_EQ(entries(*c, 0).size(), 1u);
}

TEST_F(portal_walk_test, small_doors_fade_then_are_not_walked_and_discarded_ones_are_not_listed)
{
    // From 6 m the door measures 2.5625 / 36.
    const float measure = (1.25f * 1.25f + 1) / 36.0f;
    // The measure is the squared radius of the door's sphere over the squared distance, 2.5625 /
    // 36 = 0.0712. The cases move the thresholds around this value and leave the camera where it
    // is.
    const u32 fades = gather_context::flag_sectors | gather_context::flag_portal_fades;
    struct case_t {
        const char* name;
        thresholds t;
        u32 flags;
        bool listed, entered;
    };
    // With the fade between 0.1 and 0.05 the measure lies inside the range, so the door is listed
    // and walked. With an end of 0.08 it is already below, so it is listed but not walked. Without
    // the fade flag the same thresholds have no effect, and a discard limit of 0.08 drops the door
    // before it is listed.
    const case_t cases[] = {
        {"fading", {0, 0.1f, 0.05f}, fades, true, true},
        {"below the fade end", {0, 0.1f, 0.08f}, fades, true, false},
        {"fading off in a secondary view", {0, 0.1f, 0.08f}, gather_context::flag_sectors, false, true},
        {"discarded", {0.08f, 0.1f, 0.05f}, fades, false, false},
    };
    for (const case_t& k : cases) {
        const auto c = walk(facing_door, true, k.t, k.flags);
        ASSERT_EQ(c->fade_count(), k.listed ? 1u : 0u) << k.name;
        if (k.listed) {
            EXPECT_EQ(c->fade(0).portal, 0) << k.name;
            // The list stores the measure scaled to 16 bits: 0.0712 becomes about 4665. The
            // tolerance of 2 leaves room for rounding.
            EXPECT_NEAR(c->fade(0).value, measure * 65535.0f, 2.0f) << k.name;
        }
        EXPECT_EQ(entries(*c, 1).size(), k.entered ? 1u : 0u) << k.name;
    }
}

TEST_F(portal_walk_test, the_faded_doors_are_drawn_in_one_draw_and_the_list_emptied)
{
    const auto c = walk(facing_door, true, {0, 0.1f, 0.05f},
                        gather_context::flag_sectors | gather_context::flag_portal_fades);
    ASSERT_EQ(c->fade_count(), 1u);
    // The recorder has to exist before the kickoff, because the draws are looked for in its
    // device's calls only afterwards.
    test_backend::recorder_on_double recorder;
    sectors().fade_render(*c);
    backend_mt.kickoff(false);
    std::vector<std::string> draws;
    // State changes may be recorded along with the draws, so only lines that begin with the draw
    // call's name are kept.
    for (const std::string& line : recorder.device.calls)
        if (line.rfind("draw_nonindexed", 0) == 0)
            draws.push_back(line);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].substr(0, 17), "draw_nonindexed 4") << draws[0];
    EXPECT_EQ(draws[0].substr(draws[0].size() - 2), " 2") << "the door's two fan triangles: " << draws[0];
    EXPECT_EQ(c->fade_count(), 0u);
    // Cleared so that the second pass is judged alone: `fade_render` emptied the list, and an
    // empty list must not record even a state change.
    recorder.device.calls.clear();
    sectors().fade_render(*c);
    backend_mt.kickoff(false);
    EXPECT_TRUE(recorder.device.calls.empty()) << "nothing to fade, nothing recorded";
}

// The points lie in the plane of constant x, evenly spaced from angle 0, which is the +y
// direction.
frustum_base::polygon circle(u32 points, float radius, float x)
{
    frustum_base::polygon poly;
    for (u32 i = 0; i < points; ++i) {
        const float a = 6.2831853f * float(i) / float(points);
        (void)poly.push_back({x, radius * std::cos(a), radius * std::sin(a), 1});
    }
    return poly;
}

TEST(portal_frustum, seven_points_become_their_rectangle_six_keep_every_edge)
{
    const _matrix vp = view_projection({-5, 0, 0, 1}, true);
    // Up to six points each edge gives one plane, and the far plane is added: 6 + 1 = 7. Seven
    // points are first reduced to a rectangle, which gives 4 + 1 = 5.
    for (u32 points : {6u, 7u}) {
        frustum_base::polygon poly = circle(points, 1, 0);
        frustum f;
        ASSERT_TRUE(create_from_portal(f, poly, {-5, 0, 0, 1}, vp)) << points;
        EXPECT_EQ(f.count, (points == 7 ? 4u : 6u) + 1) << points;
        EXPECT_TRUE(f.overlap_sphere({{5, 0, 0}, 0.01f})) << points;
        // The eye is 5 m before the polygon and the point 5 m behind it, so the line of sight
        // crosses the polygon's plane at y = 1.5, beyond the radius of 1.
        EXPECT_FALSE(f.overlap_sphere({{5, 3, 0}, 0.01f})) << points;
        EXPECT_FALSE(f.overlap_sphere({{-6, 0, 0}, 0.01f})) << "behind the eye: " << points;
    }
}

TEST(portal_frustum, a_degenerate_polygon_builds_none)
{
    // Three points on one line span no plane, so no frustum can be built, and the return value has
    // to say so.
    frustum_base::polygon line;
    for (float y : {0.0f, 1.0f, 2.0f})
        (void)line.push_back({0, y, 0, 1});
    frustum f;
    EXPECT_FALSE(create_from_portal(f, line, {-5, 0, 0, 1}, view_projection({-5, 0, 0, 1}, true)));
}

TEST(portal_frustum, the_rectangle_of_a_polygon_spans_its_extent_in_its_plane)
{
    // Eight points put one exactly at angle 0 and one at 180 degrees, so y reaches the full -2 and
    // 2. The plane passed below, normal +x and d = -3, is the one that holds x = 3.
    frustum_base::polygon poly = circle(8, 2, 3);
    simplify_poly_aabb(poly, {{1, 0, 0}, -3});
    ASSERT_EQ(poly.size(), 4u);
    float lo_y = 1e9f, hi_y = -1e9f;
    for (const _vector& p : poly) {
        EXPECT_NEAR(p.x, 3, 1e-5f);
        lo_y = std::min(lo_y, p.y), hi_y = std::max(hi_y, p.y);
    }
    EXPECT_NEAR(lo_y, -2, 1e-5f);
    EXPECT_NEAR(hi_y, 2, 1e-5f);
}

} // namespace
