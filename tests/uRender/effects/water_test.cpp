// The water surfaces: the mirror and reflection view of a patch, what add
// keeps and drops, the reflection gather's flags, the water jobs' count
// (a job that adds nothing, a call from outside a job), the constants a
// patch sends, and the passes recording nothing without a patch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/math/constants.h"
#include "uRender/backend/device/device_double.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/effects/r_water.h"
#include "uRender/front/frame_math.h"
#include "uRender/front/renderable.h"
#include "uRender/gather/gather_context.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using urender::r_water;
using urender::water_config;
using urender::water_view;

// A camera at (0, 5, -10) looking along +z, tilted down a little.
water_view camera()
{
    water_view view;
    view.eye = {0, 5, -10, 1};
    // Tilting by 0.3 rad brings the middle of the view onto the default pool: from 5 m up it meets
    // y = -1 at z = -10 + 6 / tan 0.3, about 9.4, close to the pool's centre at z = 10. Moving the
    // eye or the tilt can take the pool out of view, and the tests that expect it to be kept would
    // fail.
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    // Rows of the view: the camera's right, up and forward axes as columns.
    const _vector right = {1, 0, 0, 0}, up = {0, c, s, 0}, forward = {0, -s, c, 0};
    // The translation part of the view: minus the eye's share along each axis, so that the eye
    // itself maps to the origin. Along forward that is 5 sin 0.3 + 10 cos 0.3, about 11.03.
    auto d = [&](const _vector& a) { return -(a.x * view.eye.x + a.y * view.eye.y + a.z * view.eye.z); };
    view.view = {{right.x, up.x, forward.x, 0}, {right.y, up.y, forward.y, 0}, {right.z, up.z, forward.z, 0},
                 {d(right), d(up), d(forward), 1}};
    view.projection = urender::perspective(70, 16.0f / 9.0f, 0.1f, 200);
    // Points are row vectors here, as in apply below, so the view stands on the left and acts
    // first.
    view.view_projection = urender::mul(view.view, view.projection);
    return view;
}

// A 20 m square of water at height `y` in front of the camera.
struct quad {
    _vec3<float> p[4];
};
// The corners go round the square in order, not in rows. `z` is the centre: the default of 10
// spans z = 0 to 20.
quad pool_at(float y, float z = 10) { return {{{-10, y, z - 10}, {10, y, z - 10}, {10, y, z + 10}, {-10, y, z + 10}}}; }

// Rows i, j and k are the axes and c is the translation. The point's w is taken as 1 and the
// matrix's last column is ignored, so this suits the mirror matrix but not a projection.
_vector apply(const _matrix& m, const _vector& p)
{
    return {p.x * m.i.x + p.y * m.j.x + p.z * m.k.x + m.c.x, p.x * m.i.y + p.y * m.j.y + p.z * m.k.y + m.c.y,
            p.x * m.i.z + p.y * m.j.z + p.z * m.k.z + m.c.z, 1};
}

// The planes face outwards: a positive distance to one of them puts the point outside. A point
// exactly on a plane counts as inside, and a frustum without planes holds every point.
bool inside(const frustum& f, const _vec3<float>& p)
{
    for (u32 i = 0; i < f.count; ++i)
        if (frustum_base::distance(f.planes[i].plane, p) > 0)
            return false;
    return true;
}

TEST(water_mirror, a_level_pool_mirrors_in_its_plane_and_looks_at_what_stands_above_it)
{
    const quad q = pool_at(-1);
    urender::water_mirror m;
    ASSERT_TRUE(urender::water_reflection(camera(), q.p, 50, m));
    // The normal may point up or down, depending on which way round the corners are taken, so only
    // its size along y is checked.
    EXPECT_NEAR(std::fabs(m.plane.n.y), 1, 1e-5f);
    EXPECT_NEAR(m.plane.n.y * -1 + m.plane.d, 0, 1e-5f) << "the corners lie on the plane";
    // A point 3 m above the water goes 3 m below it.
    const _vector mirrored = apply(m.reflection, {2, 2, 7, 1});
    EXPECT_NEAR(mirrored.x, 2, 1e-5f);
    // Mirroring in y = -1 gives 2 * -1 - 2 = -4. By the same rule the eye at y = 5 goes to -7.
    EXPECT_NEAR(mirrored.y, -4, 1e-5f);
    EXPECT_NEAR(mirrored.z, 7, 1e-5f);
    EXPECT_LT(m.eye.y, -1) << "the reflection's eye is under the water";
    EXPECT_LE(m.view.count, frustum_base::max_planes);
    // The reflection's view has one plane for each corner of the clipped pool, plus two more.
    EXPECT_EQ(m.view.count, m.clipped.size() + 2);
    // What the mirror shows stands above the water ahead; nothing below it
    // or behind the camera is in the reflection's view.
    EXPECT_TRUE(inside(m.view, {0, 1, 15}));
    EXPECT_FALSE(inside(m.view, {0, -3, 15}));
    EXPECT_FALSE(inside(m.view, {0, 1, -30}));
}

TEST(water_mirror, a_pool_clipped_by_the_camera_keeps_at_most_twelve_planes)
{
    // Wider than the view on every side and under the eye: clipped by many
    // camera planes.
    const quad q = {{{-500, -1, -500}, {500, -1, -500}, {500, -1, 500}, {-500, -1, 500}}};
    urender::water_mirror m;
    ASSERT_TRUE(urender::water_reflection(camera(), q.p, 50, m));
    // Cutting a convex polygon with a plane adds at most one corner, so the four corners can take
    // six cuts before they reach ten. With the two extra planes that makes the twelve checked
    // next.
    EXPECT_LE(m.clipped.size(), 10u);
    EXPECT_LE(m.view.count, 12u);
}

// The test framework builds a new fixture for each test, so patches and changed config values do
// not carry over from one to another.
struct water : ::testing::Test {
    r_water surfaces;
    water_config config;
    quad q = pool_at(-1);

    // Returns the number of patches now held, not whether this one was taken: a refused patch
    // shows as an unchanged count.
    u32 add(const quad& where, const water_view& view = camera())
    {
        surfaces.add(nullptr, where.p, config, view);
        return surfaces.count();
    }
};

TEST_F(water, a_pool_behind_the_camera_is_not_registered)
{
    // This pool spans z = -50 to -30, while the camera stands at z = -10 and looks towards +z.
    EXPECT_EQ(add(pool_at(-1, -40)), 0u);
    EXPECT_EQ(add(q), 1u);
}

TEST_F(water, the_sixteenth_patch_of_a_frame_is_kept_and_the_seventeenth_dropped_until_the_next_frame)
{
    for (u32 i = 0; i < 17; ++i)
        add(q);
    EXPECT_EQ(surfaces.count(), 16u);
    surfaces.clear_patches();
    EXPECT_EQ(surfaces.count(), 0u);
    EXPECT_EQ(add(q), 1u);
}

TEST_F(water, a_patch_keeps_its_own_copy_of_the_corners_and_the_values)
{
    config.params.tile_x = 3;
    add(q);
    // Both changes come after the add, so a patch that only pointed at the caller's config or
    // corners would show 5 and 99 below.
    config.params.tile_x = 5;
    q.p[0].x = 99;
    const r_water::patch& kept = surfaces.patch_at(0);
    EXPECT_EQ(kept.params.tile_x, 3);
    ASSERT_EQ(kept.corners.size(), 4u);
    EXPECT_EQ(kept.corners[0].x, -10);
    EXPECT_EQ(kept.count_hint, 128);
    r_water::patch copy = kept;
    EXPECT_EQ(copy.corners.size(), 4u);
    // Copying a patch must also copy its corner storage: equal sizes alone would not tell a real
    // copy from two patches sharing one array.
    EXPECT_NE(copy.corners.data(), kept.corners.data());
}

TEST_F(water, only_a_reflecting_patch_gathers_and_the_player_shows_only_when_asked)
{
    struct row {
        bool reflectgeom, reflectplayer;
        bool gathers;
        u32 flags;
    };
    // Asking for the player sets one more bit, 0x0C | 0x10 = 0x1C, and has no effect on its own:
    // without reflectgeom there is no gather to carry it.
    const row rows[] = {{false, false, false, 0}, {false, true, false, 0}, {true, false, true, 0x0C}, {true, true, true, 0x1C}};
    for (const row& r : rows) {
        // Each row starts from an empty list, so its patch is at index 0.
        surfaces.clear_patches();
        config.params.reflectgeom = r.reflectgeom;
        config.params.reflectplayer = r.reflectplayer;
        ASSERT_EQ(add(q), 1u);
        const gather_context* gather = surfaces.patch_at(0).reflection;
        ASSERT_EQ(gather != nullptr, r.gathers);
        if (!gather)
            continue;
        EXPECT_EQ(gather->kind(), gather_context::kind_reflect);
        EXPECT_EQ(gather->flags(), r.flags);
        EXPECT_EQ(gather->entity_mask(), 1u);
    }
    // The last row leaves a patch whose gather no pass has drawn; it is dropped before the fixture
    // goes.
    surfaces.clear_patches();
}

// A reflection's job reads the objects' render states, which the next
// frame's commit replaces before that frame draws: a patch added between
// frames is kept, but gathers nothing until the next frame opens.
TEST_F(water, a_patch_added_after_the_frames_drawing_gathers_no_reflection)
{
    config.params.reflectgeom = true;
    ASSERT_EQ(add(q), 1u);
    EXPECT_NE(surfaces.patch_at(0).reflection, nullptr) << "during the drawing";
    surfaces.end_frame();
    // end_frame leaves the earlier patch in the list, so the new one is the second, at index 1.
    ASSERT_EQ(add(q), 2u);
    EXPECT_EQ(surfaces.patch_at(1).reflection, nullptr) << "between frames";
    // Clearing the patches is what opens the next frame and lets adds gather again.
    surfaces.clear_patches();
    ASSERT_EQ(add(q), 1u);
    EXPECT_NE(surfaces.patch_at(0).reflection, nullptr) << "the next frame gathers again";
    surfaces.clear_patches();
}

// A water zone's render job: adds its patch, or nothing this frame.
struct zone final : renderable {
    r_water* surfaces = nullptr;
    water_config config;
    quad where = pool_at(-1);
    bool draws = true;
    // A plain counter is enough: each zone is queued once, and the test reads it only after
    // wait_jobs has returned.
    u32 runs = 0;
    void job()
    {
        ++runs;
        if (draws)
            surfaces->add(nullptr, where.p, config, camera());
    }
};

TEST_F(water, every_queued_job_is_waited_for_whether_or_not_it_adds_a_patch)
{
    zone zones[3];
    for (zone& z : zones) {
        z.surfaces = &surfaces;
        // The job holds the zone's address, so the zone must stay in place until wait_jobs
        // returns. The binding has to be made before the zone is queued.
        z.render_job = renderable::job::bind<&zone::job>(&z);
    }
    zones[1].draws = false;
    for (zone& z : zones)
        surfaces.queue_job(z);
    surfaces.wait_jobs();
    EXPECT_EQ(surfaces.pending_jobs(), 0);
    for (const zone& z : zones)
        EXPECT_EQ(z.runs, 1u);
    EXPECT_EQ(surfaces.count(), 2u);
    // An add from outside a job changes no count: the next wait returns.
    surfaces.add(nullptr, q.p, config, camera());
    // If every add lowered the count, it would stand at -1 here.
    EXPECT_EQ(surfaces.pending_jobs(), 0);
    surfaces.wait_jobs();
    EXPECT_EQ(surfaces.count(), 3u);
}

struct water_recording : water {
    test_backend::recorder_on_double recorder;

    // Returns the device calls that start with `prefix`, in order; an empty prefix matches all of
    // them. Every call empties the whole list, including lines that did not match, so a pass can
    // be asked about only once.
    std::vector<std::string> recorded(const char* prefix)
    {
        // Hands over what the passes have recorded, so that it is in the device's list before the
        // list is read.
        backend_mt.kickoff(false);
        std::vector<std::string> out;
        for (const std::string& line : recorder.device.calls)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        recorder.device.clear();
        return out;
    }
};

TEST_F(water_recording, a_frame_without_a_patch_records_nothing_in_any_water_pass)
{
    // Throws away what the set-up recorded, so that the next call sees the water passes alone.
    recorded("");
    surfaces.render_deffer();
    surfaces.render_forward();
    surfaces.render_distort();
    EXPECT_TRUE(recorded("").empty());
}

TEST_F(water_recording, opacities_reach_the_shader_clamped_and_the_transparency_depth_inverted)
{
    config.params.opacity_near = -0.5f;
    config.params.opacity_far = 1.5f;
    config.params.cubemap_opacity = 0.25f;
    config.params.transparency_depth = 4;
    config.params.fresnel = 0.3f;
    config.params.density = 0.7f;
    config.params.angle = 0.5f;
    config.params.tile_x = 2;
    config.params.tile_y = 3;
    config.params.speed = 4;
    config.params.bump_intensity = 5;
    config.params.distort_intensity = 6;
    config.params.distort_distant_fade = 7;
    add(q);
    recorded("");
    surfaces.render_distort();
    const std::vector<std::string> constants = recorded("cvar_set_vector 4");
    // Vector 42 holds the clamped opacities and the inverted depth: -0.5 becomes 0, 1.5 becomes 1,
    // 0.25 stays, and a depth of 4 is sent as 1 / 4 = 0.25. Vector 41 comes from values this test
    // leaves at their defaults.
    const std::vector<std::string> expected = {"cvar_set_vector 41 0.1 0.2 0.25 1", "cvar_set_vector 42 0 1 0.25 0.25",
                                               "cvar_set_vector 43 0.3 0.7 1 0.5", "cvar_set_vector 44 2 3 4 5",
                                               "cvar_set_vector 45 1 1 6 7"};
    EXPECT_EQ(constants, expected);
}

TEST_F(water_recording, each_pass_draws_two_triangles_per_patch)
{
    // Two patches in the same place are both kept and both drawn.
    add(q);
    add(q);
    recorded("");
    auto draws = [this] {
        std::vector<std::string> lines = recorded("draw_nonindexed");
        // The last word of the line is the triangle count. The space is part of the comparison, so
        // a count of 12 does not pass for 2.
        for (const std::string& line : lines)
            EXPECT_EQ(line.substr(line.rfind(' ')), " 2") << line;
        return lines.size();
    };
    surfaces.render_forward();
    // Counted straight after its pass, since reading empties the list; otherwise the counts of
    // several passes would run together.
    EXPECT_EQ(draws(), 2u);
    surfaces.render_distort();
    EXPECT_EQ(draws(), 2u);
    surfaces.render_deffer();
    EXPECT_EQ(draws(), 6u) << "the mask, the depth and the unmask of both";
}

TEST_F(water_recording, the_forward_surface_is_lit_white_unless_the_patch_is_lit_by_the_environment)
{
    config.params.envlit = true;
    add(q);
    // The first patch has its own copy of the config, so this change reaches only the second.
    config.params.envlit = false;
    add(q);
    recorded("");
    surfaces.render_forward();
    EXPECT_EQ(recorded("cvar_set_vector 9 1 1 1").size(), 1u) << "one patch in white ambient";
}

TEST_F(water_recording, a_reflection_clips_at_the_water_and_leaves_no_plane_behind)
{
    config.params.reflectgeom = true;
    add(q);
    recorded("");
    surfaces.render_deffer();
    std::vector<std::string> clips = recorded("set_clipplane");
    ASSERT_EQ(clips.size(), 2u);
    // Fifteen characters cover the call's name and the 1 that turns the plane on; the plane's own
    // numbers are not compared. The second call has to turn it off again, or later draws would be
    // clipped too.
    EXPECT_EQ(clips[0].substr(0, 15), "set_clipplane 1");
    EXPECT_EQ(clips[1], "set_clipplane 0 0");
    EXPECT_EQ(surfaces.patch_at(0).reflection, nullptr) << "the gather ends with its step";
    // The first call has used up the gather, so drawing again in the same frame finds no
    // reflection and sets no clip plane.
    surfaces.render_deffer();
    EXPECT_TRUE(recorded("set_clipplane").empty()) << "one reflection a frame";
}

TEST(renderable_reflection, a_new_renderable_shows_in_reflections)
{
    renderable object;
    // Only this bit is tested; a new object may have others set as well.
    EXPECT_TRUE(object.render_word0 & renderable::reflection_bit);
}

} // namespace
