// The flares: the manager's descriptions, their file and queue, the fading of an
// instance (distance modes, behind the camera, the swapped fade times),
// the elements' quads (corners, scale, atlas cell, colour, opacity factors) and the
// renderer's frame (new instances taken over, abandoned ones swept, one
// draw per instance with the "normal" technique).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/archive/u_archive.h"
#include "level/environment_writers.h"
#include "graphics/texture_writers.h"
#include "support/log_capture.h"
#include "uRender/backend/device/device_double.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/effects/flares_renderer.h"
#include "uRender/front/crender.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/game/igame.h"

namespace {

using flares::effect_vertex;

// The caller owns the result: the tests hold it in a unique_ptr or hand it to add_def. Fade times
// of 1 make a fade step equal to the time passed, until a test sets its own.
flares::def* make_def(const char* name, u32 elements = 1)
{
    auto* d = new flares::def;
    d->name = str_shared(name);
    d->fade_in_time = 1;
    d->fade_out_time = 1;
    for (u32 i = 0; i < elements; ++i)
        EXPECT_TRUE(d->elements.push_back({}));
    return d;
}

// The bytes must outlive the archive.
u_archive_ptr reader_of(const vfx::bytes& data)
{
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data.data(), s32(data.size())));
    return create_u_archive_stream(reader);
}

// Shaders named after their effect and texture.
class flare_shader_server final : public urender::server {
public:
    // Effect and textures are joined with a bar into the shader's name, from which a test can read
    // back what was asked for. The other arguments are ignored.
    urender::shader_ptr create_shader(const char* effect, const char* textures, const char*, u32, const char*) override
    {
        return urender::shader_ptr(new rshader(str_shared((std::string(effect) + "|" + textures).c_str())));
    }
};

// Installs the server for the scope.
struct render_scope {
    // The former server comes back when the scope ends, also when a failed ASSERT leaves the test
    // early.
    explicit render_scope(urender::server& server) : previous(g_render) { g_render = &server; }
    ~render_scope() { g_render = previous; }
    urender::server* const previous;
};

TEST(flares_file, descriptions_keep_their_drawn_elements_the_cone_cosine_and_a_shader_of_both_names)
{
    flare_shader_server server;
    const render_scope scope(server);
    // An angle of 60 degrees, whose cosine is 0.5; load is expected to keep the cosine.
    vfx::flare_record lamp = {.name = "lamp", .fade_to_camera = 3.14159265f / 3};
    vfx::flare_element_record shown, hidden;
    shown.size = {0.3f, 0.2f};
    // Bit 0 decides whether an element is kept: 0x11 has it, 0x10 does not.
    shown.flags0 = 0x11;
    hidden.flags0 = 0x10;
    // The kept element stands between two dropped ones, so its size and flags below prove that the
    // right one survived.
    lamp.elements = {hidden, shown, hidden};
    const vfx::flare_record bare = {.name = "bare", .shader_name = ""};
    const vfx::flare_record dark = {.name = "dark", .elements = {hidden}};
    // The same descriptions must come out whether or not the file carries debug information.
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        flares::manager manager;
        const vfx::bytes file = vfx::flares_file({lamp, bare, dark}, options);
        u_archive_ptr in = reader_of(file);
        ASSERT_TRUE(in);
        manager.load(*in);
        const flares::def* read = manager.find_def(str_shared("lamp"));
        ASSERT_NE(read, nullptr) << int(options);
        ASSERT_EQ(read->elements.size(), 1u) << "disabled elements are dropped";
        EXPECT_FLOAT_EQ(read->elements[0].size.x, 0.3f);
        EXPECT_EQ(read->elements[0].flags0, 0x11);
        EXPECT_NEAR(read->fade_to_camera, 0.5f, 1e-6f) << "the cosine of the angle";
        ASSERT_NE(read->shader, nullptr);
        str_shared effect, textures;
        static_cast<rshader*>(read->shader.get())->get_creation_params(effect, textures);
        EXPECT_STREQ(effect.c_str(), "effects\\flare|t_base=demo\\sun");
        EXPECT_EQ(manager.find_def(str_shared("bare"))->shader, nullptr) << "no shader name, no shader";
        EXPECT_EQ(manager.find_def(str_shared("dark"))->elements.size(), 0u);
        EXPECT_EQ(manager.create(str_shared("missing")), nullptr);

        // Saved, the disabled elements are gone and the comments empty.
        support::log_capture log;
        const vfx::bytes again = vfx::archive_bytes(0, [&manager](u_archive& out) { manager.save(out); });
        EXPECT_TRUE(log.has("Flares successfully saved."));
        vfx::flare_record lamp_saved = lamp;
        lamp_saved.elements = {shown};
        flares::manager reread;
        reread.load(*reader_of(again));
        ASSERT_NE(reread.find_def(str_shared("lamp")), nullptr);
        EXPECT_EQ(reread.find_def(str_shared("lamp"))->elements.size(), 1u);
        // Saving has to turn the cosine back into an angle. Were 0.5 written as it is, loading
        // would take its cosine again and give about 0.88.
        EXPECT_NEAR(reread.find_def(str_shared("lamp"))->fade_to_camera, 0.5f, 1e-6f);
        // The first save is compared with a second one and not with the source file, which still
        // holds the dropped elements.
        const vfx::bytes twice = vfx::archive_bytes(0, [&reread](u_archive& out) { reread.save(out); });
        EXPECT_EQ(twice, again) << "what save writes loads again the same";
    }
}

TEST(flares_file, a_damaged_file_keeps_the_descriptions_read_whole)
{
    // Records in place, as saves lie: a cut falls inside one record.
    const vfx::bytes whole = vfx::flares_file({{.name = "first"}, {.name = "second"}}, archive_def::inline_sections);
    // Its size marks about where the second record of the longer file begins, so 20 bytes more end
    // inside that record.
    const vfx::bytes one = vfx::flares_file({{.name = "first"}}, archive_def::inline_sections);
    // The flag first tells whether the first description is expected to survive; the second must
    // be missing in each case. 70000 elements exceed the 65535 that 16 bits can count.
    struct {
        const char* what;
        vfx::bytes data;
        bool first;
    } cases[] = {
        {"cut in the second", vfx::truncated(whole, one.size() + 20), true},
        {"cut in the first", vfx::truncated(whole, 30), false},
        {"more elements than 16 bits count",
         vfx::flares_file({{.name = "first"}, {.name = "second", .elements = std::vector<vfx::flare_element_record>(70000)}},
                          archive_def::inline_sections),
         true},
    };
    for (auto& c : cases) {
        support::log_capture log;
        flares::manager manager;
        // A file may be too damaged to give an archive at all. The checks below then still hold:
        // no description and an error in the log.
        if (u_archive_ptr in = reader_of(c.data))
            manager.load(*in);
        EXPECT_EQ(manager.find_def(str_shared("first")) != nullptr, c.first) << c.what;
        EXPECT_EQ(manager.find_def(str_shared("second")), nullptr) << c.what;
        EXPECT_TRUE(log.has_error()) << c.what;
    }
}

// Eye at the origin, looking along z with x to the right. A tan_half_fov of 1 puts the edge of the
// view at 45 degrees, where x equals z.
flares::view straight_view()
{
    flares::view v;
    v.eye = {0, 0, 0, 1};
    v.forward = {0, 0, 1, 0};
    v.right = {1, 0, 0, 0};
    v.tan_half_fov = 1;
    return v;
}

TEST(flares, distance_modes_fade_out_or_in_over_their_range)
{
    struct row {
        u8 mode;
        float x, expected;
    };
    // Over the range 10 to 20, mode 1 falls: at 15 it gives (20 − 15) / 10 = 0.5, and 0 beyond 20.
    // Mode 2 rises to 1 instead. Mode 0 ignores the distance, and mode 3 is tried below the range,
    // where it gives 0.
    const row rows[] = {{0, 25, 1}, {1, 15, 0.5f}, {1, 25, 0}, {1, 5, 1}, {2, 25, 1}, {2, 15, 0.5f}, {3, 5, 0}};
    for (const row& r : rows)
        EXPECT_NEAR(flares::fade_by_mode(r.mode, 10, 20, r.x), r.expected, 1e-6f) << int(r.mode) << " " << r.x;
    EXPECT_NEAR(flares::fade_by_mode(1, 20, 10, 15), 0.5f, 1e-6f) << "start and end either way round";
    // Start and end are equal, so a plain division by the width would divide by zero; the value
    // has to jump from 1 to 0 instead.
    EXPECT_EQ(flares::fade_by_mode(1, 10, 10, 9), 1.0f) << "a range of no width is a step";
    EXPECT_EQ(flares::fade_by_mode(1, 10, 10, 11), 0.0f);
}

TEST(flares, fading_moves_by_at_most_a_step_and_snaps_within_one)
{
    EXPECT_FLOAT_EQ(flares::fade_towards(0, 1, 0.25f), 0.25f);
    EXPECT_FLOAT_EQ(flares::fade_towards(1, 0, 0.25f), 0.75f);
    // 0.9 + 0.25 would overshoot to 1.15, so the result stops at the target.
    EXPECT_FLOAT_EQ(flares::fade_towards(0.9f, 1, 0.25f), 1);
}

TEST(flares, an_instance_fades_towards_its_visible_target_and_drops_at_once_behind_the_camera)
{
    // The instance below holds a bare pointer to the description. Declared first, the description
    // is destroyed last.
    std::unique_ptr<flares::def> d(make_def("lamp"));
    d->fade_in_time = 0.5f;   // used going down
    d->fade_out_time = 0.25f; // used going up
    flares::instance flare;
    flare.desc = d.get();
    flare.position = {0, 0, 10, 1};
    const flares::view v = straight_view();
    // The last two arguments are the visible fraction and the time passed. The step is the time
    // over the fade time: 0.1 / 0.25 = 0.4, from a fade of 0.
    EXPECT_TRUE(flares::fade_instance(flare, v, 1, 0.1f));
    EXPECT_NEAR(flare.fade, 0.4f, 1e-6f) << "rising with fade_out_time";
    // Half visible gives a target of 0.5 × 0.5 = 0.25. The step down is 0.1 / 0.5 = 0.2, and as
    // 0.4 − 0.2 would pass the target, the fade stops on it.
    EXPECT_TRUE(flares::fade_instance(flare, v, 0.5f, 0.1f));
    EXPECT_NEAR(flare.visibility, 0.25f, 1e-6f) << "the squared fraction";
    EXPECT_NEAR(flare.fade, 0.25f, 1e-6f) << "falling to 0.25 by steps of 0.2";
    flare.position = {0, 0, -10, 1};
    // An ordinary step would leave 0.25 − 0.2 = 0.05, so a fade of exactly 0 shows that the step
    // was skipped.
    flares::fade_instance(flare, v, 1, 0.1f);
    EXPECT_EQ(flare.fade, 0.0f) << "behind the camera: at once";
    flare.position = {0, 0, 10, 1};
    flare.fade = 0.0005f;
    flare.enabled = false;
    EXPECT_FALSE(flares::fade_instance(flare, v, 1, 0.1f)) << "disabled and below 0.001: not listed";
    flare.enabled = true;
    flare.fade = 1;
    // The light is 10 away and so beyond the limit. Its target becomes 0, yet it stays listed
    // while its fade goes from 1 to 0.8.
    d->cull_distance = 5;
    EXPECT_TRUE(flares::fade_instance(flare, v, 1, 0.1f)) << "culled but still fading out";
    EXPECT_NEAR(flare.fade, 0.8f, 1e-6f);
}

TEST(flares, elements_take_their_atlas_cell_colour_and_opacity)
{
    std::unique_ptr<flares::def> d(make_def("lamp"));
    flares::element& e = d->elements[0];
    e.tf_columns = 4;
    e.tf_rows = 2;
    // Cells count from 0 along the rows: 5 = 1 × 4 + 1. A cell is 1/4 wide and 1/2 high, so u runs
    // from 0.25 to 0.5 and v from 0.5 to 1.
    e.tf_num = 5;
    e.color = {1, 0.5f, 0, 1};
    // The assignment replaces the default flags, so drawn has to be named again. The second flag
    // lets the instance's colour multiply the element's.
    e.flags0 = flares::element_flags::drawn | flares::element_flags::instance_colour;
    flares::instance flare;
    flare.desc = d.get();
    flare.position = {0, 0, 10, 1};
    flare.color = {0.5f, 1, 1, 0.5f};
    // fade_instance is not called here, so the fade, a factor of the alpha, is set by hand.
    flare.fade = 1;
    flares::view v = straight_view();
    v.opacity = 0.5f;  // stereo
    effect_vertex q[4];
    float priority = 0;
    ASSERT_EQ(flares::flare_quads(flare, v, q, priority), 1u);
    // Cell 5 of 4 × 2: column 1, row 1.
    const float uv[4][2] = {{0.5f, 1}, {0.25f, 1}, {0.5f, 0.5f}, {0.25f, 0.5f}};
    // Colours are packed as alpha, red, green, blue and rounded: 0.25 × 255 = 63.75 becomes 0x40,
    // 0.5 × 255 = 127.5 becomes 0x80.
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q[i].u, uv[i][0]);
        EXPECT_FLOAT_EQ(q[i].v, uv[i][1]);
        // alpha 0.5 × 0.5 × 1 = 0.25; red 0.5, green 0.5, blue 0.
        EXPECT_EQ(q[i].color, 0x40808000u);
    }
    // At the light: the corners lie at its distance + 1 from the eye.
    for (const effect_vertex& c : q)
        EXPECT_NEAR(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z), 11, 1e-4f);
    EXPECT_NEAR(priority, 0.2f, 1e-6f) << "2 × the larger half-size";
    v.opacity = 0;
    EXPECT_EQ(flares::flare_quads(flare, v, q, priority), 0u) << "r_flares 0: every element skips";
}

TEST(flares, an_elements_corners_lie_on_the_rays_through_its_square_at_its_depth)
{
    std::unique_ptr<flares::def> d(make_def("lamp"));
    flares::instance flare;
    flare.desc = d.get();
    flares::view v = straight_view();
    // An eye away from the origin shows whether its position is added to the corners.
    v.eye = {1, 2, 3, 1};
    // Straight ahead, 10 m away: the square of half-size 0.1 one metre in
    // front of the eye, a = right, b = forward × right = up, each corner
    // then pushed out to 10 + 1 m.
    flare.position = {1, 2, 13, 1};
    flare.fade = 1;
    effect_vertex q[4];
    float priority = 0;
    ASSERT_EQ(flares::flare_quads(flare, v, q, priority), 1u);
    const float square[4][2] = {{0.1f, -0.1f}, {-0.1f, -0.1f}, {0.1f, 0.1f}, {-0.1f, 0.1f}};
    // Each ray runs through (±0.1, ±0.1, 1), of length √1.02 ≈ 1.01, so k ≈ 10.89 stretches it to
    // 11. The first corner then lies near (2.09, 0.91, 13.89).
    const float k = 11 / std::sqrt(0.1f * 0.1f * 2 + 1);
    for (u32 i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(q[i].x, 1 + square[i][0] * k, 1e-5f);
        EXPECT_NEAR(q[i].y, 2 + square[i][1] * k, 1e-5f);
        EXPECT_NEAR(q[i].z, 3 + k, 1e-5f);
    }
}

TEST(flares, an_element_shrinking_with_its_source_distance_may_reach_zero_size)
{
    std::unique_ptr<flares::def> d(make_def("lamp"));
    flares::element& e = d->elements[0];
    e.position = 0.4f;
    // The 0.6 worked out below is taken off the size and exceeds the default half-size of 0.1. The
    // size has to stop at 0, as a negative one would mirror the quad.
    e.size_to_src = -1;
    flares::instance flare;
    flare.desc = d.get();
    // Screen axis length 1 (45° off to the right): r = 1 × |0.4 − 1| = 0.6.
    flare.position = {10, 0, 10, 1};
    flare.fade = 1;
    effect_vertex q[4];
    float priority = 0;
    // An element of no size still counts as a quad.
    ASSERT_EQ(flares::flare_quads(flare, straight_view(), q, priority), 1u);
    EXPECT_FLOAT_EQ(q[0].x, q[1].x) << "zero width";
    EXPECT_FLOAT_EQ(q[0].y, q[2].y) << "zero height";
    EXPECT_EQ(priority, 0.0f);
}

// A renderer whose frames are recorded on the logging device.
class flares_frame : public testing::Test {
protected:
    // Gives the shader a name in the device's log, so that the calls can be compared as text.
    flares_frame() { recorder.device.names.push_back({shader.get(), "flare"}); }

    std::vector<std::string> draws()
    {
        recorder.device.calls.clear();
        manager.render(0);
        // render() records the frame and the kickoff carries it to the device, so the calls can be
        // read only after it.
        backend_mt.kickoff(false);
        std::vector<std::string> out;
        for (const std::string& call : recorder.device.calls)
            if (call.rfind("set_effect", 0) == 0 || call.rfind("draw_indexed", 0) == 0)
                out.push_back(call);
        return out;
    }

    test_backend::recorder_on_double recorder;
    const urender::shader_ptr shader{new rshader(str_shared("flare"))};
    // Declared last, so it is destroyed before the shader and the device it draws with.
    flares::renderer manager;
};

TEST_F(flares_frame, new_instances_are_drawn_once_per_instance_and_swept_after_their_last_holder)
{
    flares::def* d = make_def("lamp", 3);
    d->shader = shader;
    // A rising fade uses fade_out_time, as the fading test shows; with 0 the first frame already
    // draws at full strength.
    d->fade_out_time = 0;  // full at once
    ASSERT_TRUE(manager.add_def(d));
    EXPECT_EQ(manager.create(str_shared("missing")), nullptr);
    const engine_camera& camera = rimpl.frame_camera();
    flares::instance_ptr held = manager.create(str_shared("lamp"));
    ASSERT_NE(held, nullptr);
    // Ten metres ahead of the camera, since a flare behind it would have a fade of 0 and not be
    // drawn.
    held->position = {camera.position.x + camera.direction.x * 10, camera.position.y + camera.direction.y * 10,
                      camera.position.z + camera.direction.z * 10, 1};
    flares::instance_ptr dropped = manager.create(str_shared("lamp"));
    // Disabled, it is still taken over and counted as live but adds no draw, so two instances give
    // one set_effect and one draw_indexed.
    dropped->enabled = false;
    EXPECT_EQ(manager.live_count(), 0u) << "queued until the frame";
    const std::vector<std::string> calls = draws();
    EXPECT_EQ(manager.live_count(), 2u);
    ASSERT_EQ(calls.size(), 2u) << testing::PrintToString(calls);
    EXPECT_EQ(calls[0], "set_effect flare 0");
    EXPECT_EQ(calls[1].rfind("draw_indexed 4 ", 0), 0u);
    // The end of the call is compared by itself because the numbers in the middle depend on where
    // the vertices were placed in the buffers.
    EXPECT_EQ(calls[1].substr(calls[1].size() - 7), " 12 0 6") << "3 elements: 12 vertices, 6 triangles";
    // The manager's list is now the last holder; the instance goes with the next frame, not at
    // once.
    dropped = nullptr;
    draws();
    EXPECT_EQ(manager.live_count(), 1u) << "the sweep let the abandoned one go";
    // Unloading empties the list even though the test still holds one instance.
    manager.unload();
    EXPECT_EQ(manager.live_count(), 0u);
}

TEST(flares, the_renderer_makes_the_drawing_manager_and_without_a_game_no_instance)
{
    flares::manager* made = rimpl.create_flares_manager();
    ASSERT_NE(made, nullptr);
    // The caller owns the manager and deletes it through the base type.
    delete made;
    EXPECT_EQ(rimpl.create_flares(str_shared("lamp")), nullptr);
}

} // namespace
