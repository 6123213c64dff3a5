// The game's environment: the preset library and its files, the mixer's
// requests, blend and saved record, the colour cube, the game frame's step
// (lightning, sun sprite, view distance) and the renderer's state filled by
// the serial step.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "level/environment_writers.h"
#include "game/world/environment/environment.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/textures/texture_content.h"
#include "uRender/effects/env_effect.h"
#include "uRender/effects/env_lightning.h"
#include "uRender/front/crender.h"
#include "uRender/front/flares.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// A renderer whose shaders are named after their effect and texture, that
// hands out the real effects and records the colour cubes it is told of.
class environment_server final : public urender::server {
public:
    // The effect and the texture list are joined with a bar into one shader name, so a test can
    // read back what was asked for through get_creation_params. The two arguments left unnamed do
    // not reach the name.
    urender::shader_ptr create_shader(const char* effect, const char* textures, const char*, u32, const char*) override
    {
        return urender::shader_ptr(new rshader(str_shared((std::string(effect) + "|" + textures).c_str())));
    }
    // The count goes up before the real renderer makes the effect. Tests compare the count to see
    // whether effects were made again, and read a real sun effect's sprite.
    env_effect_base* create_env_effect(u32 kind) override
    {
        ++effects_made;
        return rimpl.create_env_effect(kind);
    }
    // Each call is kept in order as name/milliseconds, so set_color_cube("grade", 2000) is
    // recorded as grade/2000.
    void set_color_cube(const str_shared& name, u32 ms) override
    {
        cubes.push_back(std::string(name.c_str()) + "/" + std::to_string(ms));
    }
    gtl::intrusive_ptr<flares::instance> create_flares(const str_shared& name) override
    {
        return flares ? flares->create(name) : nullptr;
    }
    std::vector<std::string> cubes;
    // Not owned. While it is null create_flares hands out nothing, so mixers run without a flare.
    // A test that points it at its own manager has to set it back to null before that manager
    // goes.
    flares::manager* flares = nullptr;
    u32 effects_made = 0;
};

// The values are picked so that each rule shows in a number. The flare direction differs from the
// sun's, so the link is visible, and the sun's alpha of 0.5 turns red 1 into 0.5 once
// premultiplied.
vfx::environment_preset evening()
{
    vfx::environment_preset p;
    p.sky_texture = "sky\\a";
    p.sky_rotation = 6.1f;
    p.sun_dir = {-30, 60};
    p.flares_dir = {10, 10};
    p.flares_link_to_sun = true;
    p.sun_texture = "demo\\sun";
    p.sun_color = {1, 0.5f, 0, 0.5f};
    p.fog_distance = 400;
    p.fog_nearplane = 0.5f;
    p.clouds_texture = "sky\\clouds_a";
    p.flares2 = "sun_flare";
    return p;
}

// The other end of the blends. It has no sun texture and names no second flare, so both must
// vanish when its textures take over. Fog falls from 400 to 100, which makes the blend factor easy
// to read from the distance.
vfx::environment_preset dark()
{
    vfx::environment_preset p;
    p.sky_texture = "sky\\b";
    p.sky_rotation = 0.2f;
    p.sun_dir = {-50, 200};
    p.sun_texture = "";
    p.sun_color = {0, 0, 1, 1};
    p.fog_distance = 100;
    p.clouds_texture = "sky\\clouds_b";
    return p;
}

class environment_test : public testing::Test {
protected:
    environment_test()
    {
        // m_previous and m_previous_level have already taken the old globals at this point,
        // because member initialisers run before the constructor's body.
        g_render = &m_server;
        m_content.mount_once("environment", [this] {
            vfx::chunk_file config;
            config.chunk(vfx::config_chunk_id("content\\scripts\\environment_lightning.bin"),
                         vfx::environment_lightning_file(vfx::lightning_parameters{}));
            m_content.add("content\\config.bin", config.get());
            m_content.add("content\\environments\\evening.bin", vfx::environment_preset_file(evening()));
            // Stored one folder down, and written with the debug_info flag where evening is
            // written without it, so a load goes through both forms of a preset file.
            m_content.add("content\\environments\\night\\dark.bin",
                          vfx::environment_preset_file(dark(), archive_def::debug_info));
        });
    }
    // Both globals may point at members of this fixture. They are put back here, in the body,
    // which runs before those members are destroyed.
    ~environment_test() override
    {
        g_render = m_previous;
        g_level = m_previous_level;
    }

    static u32 now() { return engine.timing().engine_time(); }
    static const str_shared& name(const char* text)
    {
        static std::vector<str_shared> names;
        names.push_back(str_shared(text));
        return names.back();
    }
    // A frame of the game half with a level, then the serial step.
    void frame(cenvironment& environment)
    {
        // The level must be set first, since on_frame without one leaves the mixer alone. The
        // order of the two calls matters as well: on_serial copies what on_frame has just mixed
        // into the scene.
        g_level = &m_level;
        environment.on_frame();
        environment.on_serial();
    }
    // The saved record, as the level writes it.
    static vfx::bytes saved(const cenvironment& environment)
    {
        return vfx::archive_bytes(0, [&environment](u_archive& out) { environment.save_dynamic(out); });
    }
    // A failed ASSERT_TRUE returns from this helper alone and the calling test carries on, so the
    // checks after the call still run against an environment that loaded nothing.
    static void load_saved(cenvironment& environment, const vfx::bytes& data)
    {
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data.data(), s32(data.size())));
        u_archive_ptr in = create_u_archive_stream(reader);
        ASSERT_TRUE(in);
        environment.load_dynamic(*in);
    }

    texture_test::texture_content m_content;
    environment_server m_server;
    support::frame_level m_level;
    urender::server* const m_previous = g_render;
    igame_level* const m_previous_level = g_level;
};

// A preset's name is its path below the environments folder without the extension, so night\dark
// is found and a bare dark is not.
TEST_F(environment_test, the_library_names_presets_by_their_path_and_links_the_flare_to_the_sun)
{
    cenvironment environment;
    environment.load();
    env_handle_manager& library = environment.library();
    const env_handle_def::ptr& night = library.find(str_shared("night\\dark"));
    ASSERT_TRUE(night) << "a sub-folder's preset, read in its tagged form";
    EXPECT_EQ(night->sky_texture, str_shared("sky\\b"));
    EXPECT_EQ(night->sun_shader, nullptr) << "no sun texture, no sun shader";
    const env_handle_def::ptr& eve = library.find(str_shared("evening"));
    ASSERT_TRUE(eve);
    ASSERT_NE(eve->sun_shader, nullptr);
    str_shared effect, textures;
    // The cast holds because the test server's create_shader makes nothing but rshader objects.
    // The expected name is the effect, the server's bar, and the preset's texture behind t_base=.
    static_cast<rshader*>(eve->sun_shader.get())->get_creation_params(effect, textures);
    EXPECT_STREQ(effect.c_str(), "effects\\sun|t_base=demo\\sun");
    EXPECT_FLOAT_EQ(eve->flares_dir.x, -30) << "linked: the sun's direction, not the file's";
    EXPECT_FLOAT_EQ(eve->flares_dir.y, 60);
    EXPECT_TRUE(environment.desc_exist(str_shared("evening")));
    EXPECT_FALSE(environment.desc_exist(str_shared("dark")));
    EXPECT_FALSE(library.find(str_shared("missing")));

    // Saving writes the flare direction as held: the sun's.
    vfx::environment_preset written = evening();
    // The file held {10, 10}, but the link replaced it on load with {-30, 60}. Saving does not
    // bring the old pair back, so the expected bytes are built from a preset with the sun's
    // direction in both places.
    written.flares_dir = written.sun_dir;
    EXPECT_EQ(vfx::archive_bytes(0, [&eve](u_archive& out) { eve->save(out); }),
              vfx::environment_preset_file(written));

    // The first preset in bucket order is shown at once.
    EXPECT_EQ(environment.mixer().source_name, library.first()->name);
    EXPECT_EQ(environment.mixer().target_name, library.first()->name);
    environment.unload();
    EXPECT_FALSE(library.loaded());
    EXPECT_FALSE(library.find(str_shared("evening")));
    EXPECT_EQ(environment.mixer().source_name.size(), 0u);
}

TEST_F(environment_test, the_effects_are_made_once_and_again_after_an_unload)
{
    cenvironment environment;
    // No effect exists before the first load, so this call has to cope without one.
    environment.render_sun();
    environment.load();
    environment.load();
    // Two loads in a row still give one lightning and one sun effect. The unload below drops them,
    // so the next load makes two more and the count reaches 4.
    EXPECT_EQ(m_server.effects_made, 2u);
    ASSERT_NE(environment.lightning_effect(), nullptr);
    ASSERT_NE(environment.sun_effect(), nullptr);
    environment.unload();
    EXPECT_EQ(environment.lightning_effect(), nullptr);
    environment.load();
    EXPECT_EQ(m_server.effects_made, 4u);
}

TEST_F(environment_test, an_empty_library_says_so_once_and_leaves_the_renderer_without_a_scene)
{
    // Mounted in place of the fixture's presets and declared before the environment, so it
    // outlives it.
    texture_test::texture_content empty;
    empty.mount();
    support::log_capture log;
    cenvironment environment;
    environment.load();
    EXPECT_EQ(log.count("! environment: no presets"), 1);
    frame(environment);
    EXPECT_FALSE(environment.scene().valid);
}

TEST_F(environment_test, the_sky_turns_by_the_shorter_arc_and_directions_come_from_pitch_and_heading)
{
    // From 6.1 the way to 0.2 through 2 pi is 0.2 + 6.283 - 6.1 = 0.383. The result is not wrapped
    // back into one turn: at factor 1 it is about 6.483, which is why 6.1 can simply be
    // subtracted.
    EXPECT_NEAR(env_blend_angle(6.1f, 0.2f, 1) - 6.1f, 0.383f, 1e-3f) << "through 2 pi, not back through pi";
    EXPECT_NEAR(env_blend_angle(0.2f, 6.1f, 0.5f), 0.2f - 0.383f / 2, 1e-3f);
    // The pair is pitch and heading in degrees. y is sin(-8) = -0.139, x is -cos(-8) * sin(195) =
    // 0.256 and z is cos(-8) * cos(195) = -0.957.
    const _vector reset = env_direction({-8, 195});
    EXPECT_NEAR(reset.x, 0.2563005f, 1e-6f);
    EXPECT_NEAR(reset.y, -0.1391731f, 1e-6f);
    EXPECT_NEAR(reset.z, -0.9565254f, 1e-6f);

    // The times are unsigned, so 99 - 100 would wrap to a huge number; a time before the start
    // must give 0 without that subtraction. A window of no length gives 0 before its start and 1
    // from the start on, with no division by zero.
    const struct {
        u32 now, start, end;
        float f;
    } windows[] = {{150, 100, 200, 0.5f}, {100, 100, 100, 1}, {50, 100, 100, 0}, {300, 100, 200, 1},
                   {99, 100, 200, 0}};
    for (const auto& w : windows)
        EXPECT_FLOAT_EQ(cenv_mixer::factor(w.now, w.start, w.end), w.f) << w.now << " " << w.start << " " << w.end;
}

TEST_F(environment_test, a_blend_crosses_over_the_textures_at_half_way_and_a_second_request_starts_from_there)
{
    cenvironment environment;
    environment.load();
    environment.set_desc(str_shared("evening"), 0, true, serializable_callback());
    frame(environment);
    const u32 t0 = now();
    environment.set_desc(str_shared("night\\dark"), 1, false, serializable_callback());
    // A copy, with the pending request in it. The test can then step it with times of its own
    // while the environment's mixer stays as it was.
    cenv_mixer mixer = environment.mixer();
    EXPECT_EQ(mixer.target_name, str_shared("evening")) << "pending until the next update";
    mixer.update(t0, {0, 0, 0, 1}, 100);
    EXPECT_EQ(mixer.target_name, str_shared("night\\dark"));
    // One second is 1000 ms plus 1, counted from the update that took up the request and not from
    // set_desc. The extra millisecond keeps a blend of no time from having an empty window.
    EXPECT_EQ(mixer.end, t0 + 1001);
    mixer.update(t0 + 400, {0, 0, 0, 1}, 100);
    EXPECT_EQ(mixer.current.sky_texture, str_shared("sky\\a")) << "before half way";
    // The factor is 400 / 1001 = 0.3996, so the fog stands at 400 - 300 * 0.3996 = 280.1.
    EXPECT_NEAR(mixer.current.fog_distance, 400 - 300 * 0.4f / 1.001f, 1e-2f);
    // Premultiplied colours, opaque.
    EXPECT_NEAR(mixer.current.sun_color.x, 0.5f * (1 - 0.4f / 1.001f), 1e-4f);
    EXPECT_FLOAT_EQ(mixer.current.sun_color.w, 1);
    // 600 / 1001 = 0.599 is past one half, so the textures switch while the numbers go on
    // blending; the fog is then about 220.2.
    mixer.update(t0 + 600, {0, 0, 0, 1}, 100);
    EXPECT_EQ(mixer.current.sky_texture, str_shared("sky\\b")) << "past half way";
    EXPECT_EQ(mixer.current.sun_shader, nullptr) << "the sun sprite's shader goes with the textures";
    const float half_fog = mixer.current.fog_distance;

    // A second request mid-blend starts from the half-blended values.
    mixer.append(environment.library().find(str_shared("evening")), 1, false, serializable_callback(), t0 + 600);
    // The time has not moved since the request, so the new blend is at factor 0 and the current
    // values must equal the source. Any difference would show as a jump in the picture.
    mixer.update(t0 + 600, {0, 0, 0, 1}, 100);
    EXPECT_EQ(mixer.source_name, str_shared("night\\dark"));
    EXPECT_FLOAT_EQ(mixer.source.fog_distance, half_fog);
    EXPECT_EQ(mixer.current.sky_texture, str_shared("sky\\b")) << "the textures of the side reached";
    EXPECT_NEAR(mixer.current.fog_distance, half_fog, 1e-3f);
    // The derived values.
    EXPECT_NEAR(mixer.fog_far, 0.99f * mixer.current.fog_distance, 1e-3f);
}

// Counts its calls; the timer queue calls it.
struct call_counter {
    void called() { ++calls; }
    int calls = 0;
};

TEST_F(environment_test, a_request_for_the_target_fires_its_callback_at_once_and_a_newer_request_drops_the_old_one)
{
    cenvironment environment;
    environment.load();
    environment.set_desc(str_shared("evening"), 0, true, serializable_callback());
    timer_queue& timers = engine.timing().queue();
    // The queue belongs to the engine and may already hold other timers, so the checks count from
    // this size and not from zero.
    const u32 queued = timers.size();
    call_counter counter;
    // The callback refers to a local object. Each one queued below is either run or dropped before
    // the test ends, so none is left to call a counter that is gone.
    const serializable_callback done = serializable_callback::bind<&call_counter::called>(&counter, 0);
    // The 30 seconds do not delay anything here: with evening already the target there is nothing
    // to blend, and the callback is queued for now.
    environment.set_desc(str_shared("evening"), 30, false, done);
    EXPECT_FALSE(environment.mixer().pending) << "already the target";
    EXPECT_EQ(timers.size(), queued + 1);
    timers.execute(now() + 1);
    EXPECT_EQ(counter.calls, 1) << "due at once";

    environment.set_desc(str_shared("night\\dark"), 30, false, done);
    EXPECT_EQ(timers.size(), queued + 1);
    EXPECT_EQ(environment.mixer().pending_ms, 30000);
    // This one carries no callback, so the queue falls back to its first size once the replaced
    // request's entry is taken out.
    environment.set_desc(str_shared("night\\dark"), 0, true, serializable_callback());
    EXPECT_EQ(timers.size(), queued) << "the earlier request's callback left the queue";
    // Zero seconds without the immediate flag still goes through a pending request, which the next
    // frame turns into a blend of 0 + 1 ms.
    environment.set_desc(str_shared("evening"), 0, false, done);
    EXPECT_EQ(environment.mixer().pending_ms, 0);
    timers.execute(now() + 1);
    EXPECT_EQ(counter.calls, 2) << "a blend of no time: the callback is due at once";
    frame(environment);
    EXPECT_EQ(environment.mixer().end, environment.mixer().start + 1) << "and the blend lasts 1 ms";
}

TEST_F(environment_test, the_saved_record_gives_back_both_presets_the_factor_and_the_time_left)
{
    cenvironment environment;
    environment.load();
    environment.set_desc(str_shared("evening"), 0, true, serializable_callback());
    frame(environment);
    environment.set_desc(str_shared("night\\dark"), 60, false, serializable_callback());
    frame(environment);
    environment.set_color_cube(str_shared("cube_a"), 0);
    environment.set_color_cube(str_shared("cube_b"), 5000);
    const vfx::bytes record = saved(environment);

    cenvironment loaded;
    // The saved record refers to presets by name, so the library has to be loaded before the
    // record is read.
    loaded.load();
    load_saved(loaded, record);
    const cenv_mixer& m = loaded.mixer();
    EXPECT_EQ(m.source_name, str_shared("evening"));
    EXPECT_EQ(m.target_name, str_shared("night\\dark"));
    EXPECT_EQ(m.end - now(), environment.mixer().end - now()) << "the time left";
    EXPECT_FLOAT_EQ(m.weight, environment.mixer().weight);
    str_shared first, second;
    u32 end = 0;
    ASSERT_TRUE(loaded.color_cube_blend(first, second, end));
    EXPECT_EQ(first, str_shared("cube_a"));
    EXPECT_EQ(second, str_shared("cube_b"));
    // Comparing whole records also covers fields not checked above. The record holds the time
    // left, so the two can match only if the engine time is the same at both saves.
    EXPECT_EQ(saved(loaded), record) << "saved again, the same record";
}

TEST_F(environment_test, saved_records_of_unknown_presets_bad_times_or_short_data_keep_the_environment_going)
{
    const vfx::environment_state_record base = {.desc_0 = "evening", .desc_1 = "night\\dark", .desc_time_1 = 1000};
    // An empty logged text means that no message is checked. The huge times are the smallest and
    // largest 32-bit values, whose difference does not fit in 32 bits, and next_time = -5 must not
    // become a negative wait.
    const struct {
        const char* what;
        vfx::environment_state_record record;
        const char* logged;
        const char* source;
        const char* target;
    } cases[] = {
        {"unknown names", {.desc_0 = "gone", .desc_1 = "lost", .next_desc = "never", .next_time = 5},
         "!G environment 'gone' not found.", "evening", "evening"},
        {"one unknown side", {.desc_0 = "evening", .desc_1 = "lost"}, "!G environment 'lost' not found.", "evening",
         "evening"},
        {"equal times", {.desc_0 = "evening", .desc_1 = "night\\dark", .desc_time_0 = 7, .desc_time_1 = 7}, "",
         "evening", "night\\dark"},
        {"huge times", {.desc_0 = "evening", .desc_1 = "night\\dark", .desc_time_0 = -2147483647 - 1,
                        .desc_time_1 = 2147483647, .next_time = -5},
         "", "evening", "night\\dark"},
        {"a plain record", base, "", "evening", "night\\dark"},
    };
    for (const auto& c : cases) {
        cenvironment environment;
        environment.load();
        // Sets a known state to fall back on, since load shows whichever preset comes first. The
        // log is captured after this, so it holds the messages of reading the record and not those
        // of loading.
        environment.set_desc(str_shared("evening"), 0, true, serializable_callback());
        support::log_capture log;
        load_saved(environment,
                   vfx::archive_bytes(0, [&c](u_archive& out) { vfx::write_environment_state(out, c.record); }));
        if (*c.logged) {
            EXPECT_TRUE(log.has(c.logged)) << c.what;
        }
        EXPECT_STREQ(environment.mixer().source_name.c_str(), c.source) << c.what;
        EXPECT_STREQ(environment.mixer().target_name.c_str(), c.target) << c.what;
        EXPECT_GE(environment.mixer().pending_ms, 0) << c.what;
        frame(environment);
        EXPECT_TRUE(environment.scene().valid) << c.what << ": the environment still runs";
        // Equal times leave a blend window of no length; dividing by it would show up here as a
        // colour that is not finite.
        EXPECT_TRUE(std::isfinite(environment.scene().sun_color[0])) << c.what;
    }
    // A record cut short changes nothing.
    cenvironment environment;
    environment.load();
    environment.set_desc(str_shared("evening"), 0, true, serializable_callback());
    vfx::bytes cut = vfx::archive_bytes(0, [&base](u_archive& out) { vfx::write_environment_state(out, base); });
    // Ten bytes end inside the record, so reading fails part way. The target must still be evening
    // although the record names night\dark, so nothing read before the failure may be applied.
    cut.resize(10);
    support::log_capture log;
    load_saved(environment, cut);
    EXPECT_TRUE(log.has_error());
    EXPECT_EQ(environment.mixer().target_name, str_shared("evening"));
}

TEST_F(environment_test, the_first_cube_is_told_twice_and_the_factor_runs_over_its_window)
{
    cenvironment environment;
    environment.load();
    environment.set_color_cube(str_shared("grade"), 2000);
    // With no cube set there is nothing to blend from, so the same name is sent for both sides.
    // Later requests send just the new one.
    EXPECT_EQ(m_server.cubes, (std::vector<std::string>{"grade/2000", "grade/2000"}));
    str_shared first, second;
    u32 end = 0;
    ASSERT_TRUE(environment.color_cube_blend(first, second, end));
    EXPECT_EQ(first, str_shared("grade"));
    environment.set_color_cube(str_shared("dusk"), 0);
    EXPECT_EQ(m_server.cubes.size(), 3u) << "told once with a cube set";
    ASSERT_TRUE(environment.color_cube_blend(first, second, end));
    // The previous target has moved to the first side and the new cube has taken the second.
    EXPECT_EQ(first, str_shared("grade"));
    EXPECT_EQ(second, str_shared("dusk"));
    frame(environment);
    EXPECT_FLOAT_EQ(environment.color_cube_factor(), 1) << "a window of no length";
    EXPECT_FLOAT_EQ(environment.scene().colorgrade_blend, 1);
    environment.clear_color_cube();
    EXPECT_FALSE(environment.color_cube_blend(first, second, end));
}

TEST_F(environment_test, without_a_level_the_frame_changes_nothing_and_with_one_the_view_distance_moves)
{
    level_test::manual_clock clock;
    cenvironment environment;
    environment.load();
    // The view distance is a global shared with other tests, so it is kept here and put back at
    // the end, with the target set to the same value so that no drift remains.
    const float distance = r_view_distance;
    r_view_distance = 100;
    r_view_distance_target = 200;
    r_view_distance_speed = 1000;
    clock.advance(16);
    g_level = nullptr;
    const u32 start = environment.mixer().start;
    environment.on_frame();
    EXPECT_EQ(r_view_distance, 100) << "no level";
    EXPECT_FALSE(environment.mixer().updated);
    frame(environment);
    // 1000 per second over 0.016 s is 16, and 100 + 16 = 116. The frame without a level did not
    // use up this step.
    EXPECT_FLOAT_EQ(r_view_distance, 116) << "1000 per second for 16 ms";
    EXPECT_EQ(environment.mixer().start, start);
    EXPECT_TRUE(environment.mixer().updated);
    // A step of 1e9 * 0.016 is far beyond the 84 still to go, so the distance has to stop at the
    // target.
    r_view_distance_speed = 1e9f;
    clock.advance(16);
    frame(environment);
    EXPECT_EQ(r_view_distance, 200) << "a step past the target lands on it";
    EXPECT_EQ(r_view_distance_speed, 0) << "and the drift ends";
    r_view_distance = distance;
    r_view_distance_target = distance;
}

TEST_F(environment_test, the_renderer_reads_the_serial_steps_copy_towards_the_light)
{
    cenvironment environment;
    environment.load();
    environment.set_desc(str_shared("evening"), 0, true, serializable_callback());
    g_level = &m_level;
    // Called apart from on_serial, unlike in frame(), to look at the scene between the two halves
    // of the step.
    environment.on_frame();
    EXPECT_FALSE(environment.scene().valid) << "until the serial step";
    environment.on_serial();
    const urender::environment_state& s = environment.scene();
    EXPECT_TRUE(s.valid);
    // env_direction gives the way the light travels, here (-0.75, -0.5, 0.433). The renderer wants
    // the way towards the light, so each sign is turned and y becomes +0.5.
    const _vector travel = env_direction({-30, 60});
    EXPECT_NEAR(s.sun_dir[0], -travel.x, 1e-5f);
    EXPECT_NEAR(s.sun_dir[1], -travel.y, 1e-5f) << "above the horizon: towards the light points up";
    EXPECT_GT(s.sun_dir[1], 0);
    EXPECT_NEAR(s.sun_color[0], 0.5f, 1e-6f) << "premultiplied";
    // Set at once, evening is both source and target, so both sky slots hold the same texture.
    EXPECT_EQ(s.sky_texture[0], str_shared("sky\\a"));
    EXPECT_EQ(s.sky_texture[1], str_shared("sky\\a"));
    EXPECT_EQ(s.clouds_texture, str_shared("sky\\clouds_a"));
    // The fog ends at 0.99 * 400 = 396. The fade starts at the preset's near-plane share of 0.85
    // times the distance: 0.5 * 0.85 * 400 = 170.
    EXPECT_FLOAT_EQ(s.fog_end, 0.99f * 400);
    EXPECT_FLOAT_EQ(s.fade_start, 0.5f * 0.85f * 400);
    EXPECT_EQ(urender::scene_environment(), &s);

    // A free stroke lights the scene in place of the sun.
    gtl::intrusive_ptr<urender::model> model = g_render->model_create(str_shared("none"), nullptr, 1);
    // The last row is the position, (30, 20, 0). With the camera at the origin the distance is
    // sqrt(900 + 400) = 36.06, so the x part of the direction is 30 / 36.06 = 0.832.
    const _matrix xform = {{1, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 1, 0}, {30, 20, 0, 1}};
    ASSERT_TRUE(environment.stroke_lightning(model, nullptr, xform, 5));
    engine.camera().position = {0, 0, 0, 1};
    // s is a reference to the environment's own state, so this frame refills it and the checks
    // below read the new values.
    frame(environment);
    EXPECT_TRUE(s.lightning);
    EXPECT_TRUE(s.override_active);
    EXPECT_NEAR(s.lightning_dir[0], 30 / std::sqrt(900.0f + 400), 1e-4f) << "towards the stroke's centre";
    EXPECT_FLOAT_EQ(s.override_sun[3], 1);
}

TEST_F(environment_test, the_sun_flare_stands_towards_the_sun_goes_with_the_textures_and_before_its_description)
{
    level_test::manual_clock clock;
    // Declared before the inner scope that holds the environment, so the descriptions last longer
    // than the flares made from them.
    flares::manager manager;
    auto* description = new flares::def;
    description->name = str_shared("sun_flare");
    ASSERT_TRUE(manager.add_def(description));
    // This must come before the environment is loaded, as the server gives out no flare without a
    // manager.
    m_server.flares = &manager;
    {
        cenvironment environment;
        environment.load();
        environment.set_desc(str_shared("evening"), 0, true, serializable_callback());
        // The test's own handle, which keeps this flare alive after the mixer lets go of it. It is
        // there without a frame, because an immediate request takes effect inside set_desc.
        const flares::instance_ptr flare = environment.mixer().flare;
        ASSERT_NE(flare, nullptr) << "made from the preset's \"flares2\"";
        EXPECT_EQ(flare->desc, description);
        engine.camera().position = {1, 2, 3, 1};
        frame(environment);
        frame(environment);
        const _vector travel = env_direction({-30, 60});
        EXPECT_NEAR(flare->direction.y, -travel.y, 1e-5f) << "towards the sun";
        // The camera's height of 2 plus 0.5 * 0.95 of the view distance, since the sun's pitch of
        // -30 gives a travel.y of -0.5.
        EXPECT_NEAR(flare->position.y, 2 - travel.y * 0.95f * r_view_distance, 1e-3f)
            << "just inside the far end of the view";
        EXPECT_FLOAT_EQ(flare->color.w, 1);

        // The night has no flare: past half way the evening's goes.
        environment.set_desc(str_shared("night\\dark"), 0, false, serializable_callback());
        frame(environment);
        // The first frame starts the 1 ms blend at factor 0, where the evening's textures still
        // show. Time has to pass before the second frame can be beyond half way and drop the
        // flare.
        clock.advance(16);
        frame(environment);
        EXPECT_EQ(environment.mixer().flare, nullptr);
        environment.set_desc(str_shared("evening"), 0, true, serializable_callback());
        frame(environment);
        // The serial step gives the renderer's copy a handle of its own, so unload has to clear
        // that one as well as the mixer's.
        ASSERT_NE(environment.render_copy().flare, nullptr);
        environment.unload();
        EXPECT_EQ(environment.mixer().flare, nullptr);
        EXPECT_EQ(environment.render_copy().flare, nullptr) << "no flare of the environment outlives the descriptions";
        EXPECT_EQ(flare->ref_count(), 2) << "this test's handle and the manager's queue";
    }
    // Done after the inner scope has closed, when the environment and the test's handle are gone.
    // The server's pointer is cleared next, because the manager is a local of this test and the
    // server belongs to the fixture.
    manager.unload();
    m_server.flares = nullptr;
}

TEST_F(environment_test, the_sun_sprite_takes_the_presets_shader_colour_and_the_flares_way)
{
    cenvironment environment;
    environment.load();
    environment.set_desc(str_shared("evening"), 0, true, serializable_callback());
    frame(environment);
    // Read after a full frame, so the sprite holds the mixed values of evening.
    const sun_sprite sprite = environment.sun_effect()->sprite();
    EXPECT_NE(sprite.shader, nullptr);
    const _vector travel = env_direction({-30, 60});
    EXPECT_NEAR(sprite.direction.x, -travel.x, 1e-5f);
    // With the link to the sun this is +0.5. The file's own flare direction {10, 10} would give
    // about -0.17, so the check also shows that the linked direction is used.
    EXPECT_NEAR(sprite.direction.y, -travel.y, 1e-5f);
}

} // namespace
