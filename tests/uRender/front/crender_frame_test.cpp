// The renderer object on a device that only counts what it is asked
// (scene begins and ends, context captures): start-up and its loader steps,
// the failed start, the frame rate, the commit the game half waits for, the
// deferred reset, the warm-up countdown, and the frame's matrices.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "animation/animation_fixtures.h"
#include "animation/manager/skeleton_manager.h"
#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/particle_manager.h"
#include "particles/particle_render.h"
#include "particles/system_def.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "uRender/backend/buffers/vertex_stream.h"
#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/device/device_double.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/front/crender.h"
#include "uRender/front/frame_math.h"
#include "uRender/front/render_options.h"
#include "uRender/front/render_settings.h"
#include "uRender/gather/gather_context.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/models/model_particles.h"
#include "models/model_writer.h"
#include "uRender/effects/env_effect.h"
#include "uRender/effects/env_lightning.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/coloranim_library.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/window/window.h"

namespace {

// Stands in for the device's vertex stream. Nothing is stored, and a lock gives null, so it suits
// only frames that don't write vertices through it.
class plain_stream final : public urender::_vertex_stream {
public:
    urender::ogl_buffer* buffer() override { return nullptr; }
    void on_frame() override {}
    void update(const void*, u32, u32) override {}
    void* lock(u32, u32) override { return nullptr; }
    void unlock() override {}
};

// Replaces the calls the tests ask about and leaves the rest to the base class. No graphics
// context is needed.
class counting_device final : public urender::cbackend_base {
public:
    counting_device() { m_stream = new plain_stream; }

    bool starts = true;
    int scene_begins = 0;
    int scene_ends = 0;
    std::vector<u32> captures;
    // Starts at a value no test sets as a level, so a device that was never started can't pass for
    // one started at level 0.
    u32 quality_at_start = ~0u;

    u32 initialize() override
    {
        // Read at the moment of the start, which shows whether the options had reached the render
        // settings before the device was initialized.
        quality_at_start = g_render_settings.quality_level;
        // Zero reports a failed start to the renderer; the base class is then not initialized at
        // all.
        return starts ? cbackend_base::initialize() : 0;
    }
    bool scene_begin() override
    {
        // Returning true lets the frame go on to its drawing and to scene_end.
        ++scene_begins;
        return true;
    }
    void scene_end() override { ++scene_ends; }
    void capture_context(u32 reset) override { captures.push_back(reset); }
};

// Compared as a whole list, so a missing, extra or swapped step fails the test.
const char* const start_steps[] = {"init_configuration", "backend-init", "color-anim", "particles-load",
                                   "stable-load",        "fonts-load",   "backend-start"};

class renderer_frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The renderer and the backend are globals, so the counting device goes in before a test
        // calls create and the previous one comes back afterwards.
        m_previous = backend_mt.device();
        backend_mt.set_device(&device);
    }
    void TearDown() override
    {
        // The renderer goes down while the counting device is still in place, because its teardown
        // may reach the device. The level and the flag are cleared so that nothing carries over to
        // the next test, whose stack no longer holds the level.
        rimpl.destroy();
        backend_mt.set_device(m_previous);
        g_level = nullptr;
        r_flags &= ~r_flags_no_sector;
    }

    counting_device device;

private:
    urender::cbackend_base* m_previous = nullptr;
};

TEST_F(renderer_frame, the_device_starts_with_the_options_quality_level_and_a_reset_carries_a_new_one)
{
    // Both the options and the settings outlive the test, so the old level is saved here and
    // carried back by the last init_configuration.
    const u32 saved = g_render_options.quality_level;
    g_render_options.quality_level = 2;
    ASSERT_TRUE(rimpl.create());
    EXPECT_EQ(device.quality_at_start, 2u);
    g_render_options.quality_level = 1;
    // Changing the option alone does nothing to the settings; this call copies it over, and the
    // device isn't started again.
    rimpl.init_configuration();
    EXPECT_EQ(g_render_settings.quality_level, 1u);
    EXPECT_EQ(rimpl.quality_level(), 1);
    g_render_options.quality_level = saved;
    rimpl.init_configuration();
}

TEST_F(renderer_frame, a_device_that_cannot_start_stops_create_after_its_step)
{
    // Must be set before create, which asks the device for its start in its second step.
    device.starts = false;
    support::log_capture log;
    EXPECT_FALSE(rimpl.create());
    // The failing step is logged before it is tried, so it is the last in the list. The lights and
    // targets are made later and stay null.
    EXPECT_EQ(support::loader_steps(log.lines()), (std::vector<std::string>{"init_configuration", "backend-init"}));
    EXPECT_FALSE(rimpl.created());
    EXPECT_EQ(rimpl.lights(), nullptr);
    EXPECT_EQ(rimpl.targets(), nullptr);
}

TEST_F(renderer_frame, create_logs_its_seven_steps_in_order_and_destroy_takes_the_servers_down)
{
    support::log_capture log;
    ASSERT_TRUE(rimpl.create());
    EXPECT_EQ(support::loader_steps(log.lines()), std::vector<std::string>(std::begin(start_steps), std::end(start_steps)));
    EXPECT_TRUE(log.has("* [render] create & configure..."));
    EXPECT_NE(rimpl.lights(), nullptr);
    EXPECT_NE(rimpl.targets(), nullptr);
    EXPECT_EQ(rimpl.phase(), 0u);
    // TearDown calls destroy a second time, so destroy has to accept a renderer that is already
    // down.
    rimpl.destroy();
    EXPECT_TRUE(log.has("* [render] destroy..."));
    EXPECT_EQ(rimpl.lights(), nullptr);
    EXPECT_FALSE(rimpl.created());
}

// The libraries the renderer starts and ends with it.
struct counting_coloranims final : coloranim_library {
    // Overriding load keeps the real colour animation files out of the test and leaves just the
    // count.
    int loads = 0;
    void load() override { ++loads; }
};

// The start and the end are counted apart, so a library ended too early or twice would show.
struct counting_skeletons final : skeleton_manager {
    int starts = 0;
    int ends = 0;
    void _initialize(uskeleton::configuration*) override { ++starts; }
    void _destroy() override { ++ends; }
};

TEST_F(renderer_frame, create_loads_the_colour_animations_and_starts_the_skeleton_library_which_destroy_ends)
{
    counting_coloranims coloranims;
    counting_skeletons skeletons;
    // The doubles go in before create, which reaches the libraries through these global pointers.
    coloranim_library* previous_coloranims = std::exchange(canim_lib, &coloranims);
    skeleton_manager* previous_skeletons = std::exchange(g_skeleton, &skeletons);
    ASSERT_TRUE(rimpl.create());
    EXPECT_EQ(coloranims.loads, 1);
    EXPECT_EQ(skeletons.starts, 1);
    EXPECT_EQ(skeletons.ends, 0);
    // Destroyed here and not left to TearDown, since the end must reach the double while
    // g_skeleton still points to it.
    rimpl.destroy();
    EXPECT_EQ(skeletons.ends, 1);
    EXPECT_EQ(coloranims.loads, 1) << "the engine unloads them, not the renderer";
    canim_lib = previous_coloranims;
    g_skeleton = previous_skeletons;
}

TEST_F(renderer_frame, a_failed_start_loads_no_library)
{
    counting_coloranims coloranims;
    counting_skeletons skeletons;
    coloranim_library* previous_coloranims = std::exchange(canim_lib, &coloranims);
    skeleton_manager* previous_skeletons = std::exchange(g_skeleton, &skeletons);
    // The libraries belong to steps after the device's start, so a failed start must leave both
    // counts at zero.
    device.starts = false;
    EXPECT_FALSE(rimpl.create());
    EXPECT_EQ(coloranims.loads, 0);
    EXPECT_EQ(skeletons.starts, 0);
    canim_lib = previous_coloranims;
    g_skeleton = previous_skeletons;
}

TEST(renderer_objects, environment_effects_of_kinds_0_and_1_are_made_constructed_and_typed)
{
    // The caller owns the effect, hence the unique_ptr. The renderer isn't created here, so the
    // factory has to work without a running device.
    std::unique_ptr<env_effect_base> sun(rimpl.create_env_effect(0));
    std::unique_ptr<env_effect_base> lightning(rimpl.create_env_effect(1));
    ASSERT_NE(sun, nullptr);
    ASSERT_NE(lightning, nullptr);
    // Each effect answers its own cast with itself and the other cast with null. This is how a
    // holder of the base pointer finds the kind.
    EXPECT_EQ(sun->dcast_eff_sun(), sun.get());
    EXPECT_EQ(sun->dcast_eff_lightning(), nullptr);
    EXPECT_EQ(lightning->dcast_eff_lightning(), lightning.get());
    EXPECT_EQ(lightning->dcast_eff_sun(), nullptr);
    EXPECT_EQ(sun->dcast_eff_sun()->sprite().shader, nullptr) << "no sun texture yet";
    // An unknown kind gives null rather than a default effect: the first value past the known
    // kinds, one further on, and the largest.
    for (u32 kind : {2u, 12u, 0xFFFFFFFFu})
        EXPECT_EQ(rimpl.create_env_effect(kind), nullptr) << kind;
}

// "smoke" has the physics variant "smoke_px"; every look-up is counted.
class particle_systems final : public upapi::particle_manager {
public:
    // Only "smoke" names a variant; "spark" leaves the name empty, which is the other case of the
    // physics look-up.
    particle_systems() { smoke.physics_variant_name = str_shared("smoke_px"); }
    upapi::system_def* find_system(const str_shared& name) override
    {
        // Counted before the names are compared, so a look-up that finds nothing counts as well.
        ++lookups;
        if (name == str_shared("smoke"))
            return &smoke;
        if (name == str_shared("smoke_px"))
            return &smoke_px;
        if (name == str_shared("spark"))
            return &spark;
        return nullptr;
    }
    upapi::effect_def* find_effect(const str_shared& name) override
    {
        return name == str_shared("flash") ? &flash : nullptr;
    }
    upapi::effect_inst* alloc_inst() override { return new upapi::effect_inst; }
    void free_inst(upapi::effect_inst*& inst) override
    {
        // The instance holds bare pointers to its particle buffers, so they go back to the
        // particle renderer before the instance is deleted. The caller's pointer is then cleared
        // through the reference.
        for (upapi::particle_t* buffer : inst->particles)
            g_particles_render->free_shared_memory(buffer);
        delete inst;
        inst = nullptr;
    }
    upapi::system_def smoke;
    upapi::system_def smoke_px;
    upapi::system_def spark;
    upapi::effect_def flash{str_shared("flash")};
    int lookups = 0;
};

TEST(particle_models, a_system_without_a_definition_makes_no_model)
{
    particle_systems systems;
    upapi::particle_manager* previous = std::exchange(g_particles, &systems);
    support::log_capture log;
    // Null comes back without a log line, so the caller must check the result itself.
    EXPECT_EQ(rimpl.model_create_particles(str_shared("missing")), nullptr);
    EXPECT_TRUE(log.lines().empty()) << "no message";
    g_particles = previous;
}

TEST(particle_models, named_systems_and_effects_make_models_of_kinds_12_and_11_compiled_from_their_definitions)
{
    particle_systems systems;
    upapi::particle_manager* previous = std::exchange(g_particles, &systems);
    {
        // The inner block makes the model pointers let go before destroy_all_dying is called
        // below; a model still referenced couldn't be destroyed there.
        const gtl::intrusive_ptr<urender::model> system = rimpl.model_create_particles(str_shared("spark"));
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->dcast_model_base()->kind(), urender::model_kind::particle_system);
        EXPECT_STREQ(system->name().c_str(), "spark") << "a running effect is told by the name it was made for";
        ASSERT_NE(system->p_control(), nullptr);
        auto& system_state = *static_cast<urender::model_particle_system*>(system->dcast_model_base());
        EXPECT_EQ(system_state.system_definition(), &systems.spark);
        EXPECT_FALSE(system_state.playing());
        // The model is made idle, so play has to be called before it counts as playing.
        system->p_control()->play(m43f_identity, {0, 0, 0}, 0, 0);
        EXPECT_TRUE(system_state.playing()) << "the gatherer walks a playing system";
        system->p_control()->stop(0);
        EXPECT_TRUE(system_state.playing()) << "a stop waits for the next frame's update";
        // The update is given the number of the next frame, since the stop is carried out by an
        // update and not by the call itself.
        system_state.update_in_frame(engine.frame() + 1);
        EXPECT_FALSE(system_state.playing());

        const urender::model_ptr effect = rimpl.meshes().create_model_pe(str_shared("flash"));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->dcast_model_base()->kind(), urender::model_kind::particle_effect);
        EXPECT_STREQ(effect->name().c_str(), "flash");
        EXPECT_EQ(static_cast<urender::model_particle_effect*>(effect->dcast_model_base())->inst_def(), &systems.flash);
        // Unlike a missing system, a missing effect still gives a model, just one with no
        // definition. Callers can't take a non-null result as proof that the effect exists.
        const urender::model_ptr missing = rimpl.meshes().create_model_pe(str_shared("missing"));
        ASSERT_NE(missing, nullptr) << "a model compiled without a definition";
        EXPECT_EQ(static_cast<urender::model_particle_effect*>(missing->dcast_model_base())->inst_def(), nullptr);
        // Playing the empty model must be harmless and leave it idle.
        missing->p_control()->play(m43f_identity, {0, 0, 0}, 0, 0);
        EXPECT_FALSE(missing->p_control()->playing()) << "it stays idle";
    }
    // The effects give their instances back to the manager that made them.
    rimpl.meshes().destroy_all_dying();
    g_particles = previous;
}

TEST(particle_models, the_physics_variant_is_looked_up_once_and_kept_in_the_definition)
{
    particle_systems systems;
    upapi::particle_manager* previous = std::exchange(g_particles, &systems);
    // The first call finds "smoke_px" by name and the second returns the kept pointer, so the
    // counter stays at 1.
    EXPECT_EQ(upapi::physics_variant(systems.smoke), &systems.smoke_px);
    EXPECT_EQ(upapi::physics_variant(systems.smoke), &systems.smoke_px);
    EXPECT_EQ(systems.lookups, 1);
    // Having no variant is also an answer worth keeping: two calls for "spark" return null and add
    // nothing to the one look-up made for "smoke".
    EXPECT_EQ(upapi::physics_variant(systems.spark), nullptr) << "no variant name";
    EXPECT_EQ(upapi::physics_variant(systems.spark), nullptr);
    EXPECT_EQ(systems.lookups, 1) << "an empty name is not looked up, and the answer is kept";
    g_particles = previous;
}

// The renderer on the counting device over a content package of its own.
class renderer_models : public animation_test::packed_content {
protected:
    // The device is set in the constructor, ahead of any create in the test body.
    renderer_models() : m_previous(backend_mt.device()) { backend_mt.set_device(&device); }
    // This destructor runs before that of the base class, so the renderer is gone before the
    // packed content it loaded from. The device member is still alive in the body too.
    ~renderer_models() override
    {
        rimpl.destroy();
        backend_mt.set_device(m_previous);
    }

    counting_device device;

private:
    urender::cbackend_base* m_previous;
};

// A hierarchy of one box with the preset "red" and the modificators "wet"
// and "old".
vfx::bytes preset_box()
{
    // The outer model is of kind 1 and carries the box as its only child.
    vfx::render_model_file file = vfx::box_model(1.0f);
    file.kind = 1;
    file.children = {vfx::render_model_bytes(vfx::box_model(1.0f))};
    // The fourth field tells the two sorts apart: 0 for the preset "red", 1 for the modificators
    // "wet" and "old". "dry" is in neither, which the test below relies on.
    file.presets = std::vector<vfx::render_preset>{{"red", "", "", 0, {}}, {"wet", "", "", 1, {}}, {"old", "", "", 1, {}}};
    return vfx::render_model_bytes(file);
}

TEST_F(renderer_models, a_modifier_the_cached_presets_lack_is_dropped_and_a_file_load_makes_every_variant)
{
    pack({{"content\\meshes\\hbox.model", preset_box()}});
    ASSERT_TRUE(rimpl.create());
    urender::mesh_server& meshes = rimpl.meshes();
    // The whole message, because it is counted by its text.
    const char* const dropped = "!!Can't find model preset modificator [dry] in model [hbox]";
    support::log_capture log;
    // Create may have cached models of its own, so the later counts are taken relative to this
    // one.
    const u32 at_start = meshes.cached_model_count();

    // The presets are known only once the file has been read, so the first request can't be
    // checked and is made under the name as given. Reading the file then also makes one model for
    // each modificator: 1 + 2 = 3 new entries.
    EXPECT_TRUE(rimpl.model_create(str_shared("hbox@red,dry"), nullptr, 1)) << "presets not cached: as named";
    EXPECT_EQ(log.count(dropped), 0);
    EXPECT_EQ(meshes.cached_model_count(), at_start + 3) << "hbox@red,dry and its variants wet and old";

    // The same request now meets cached presets. "dry" is dropped with a message, the name becomes
    // "hbox@red", and that isn't cached yet, so the count goes from 3 to 4.
    EXPECT_TRUE(rimpl.model_create(str_shared("hbox@red,dry"), nullptr, 1));
    EXPECT_EQ(log.count(dropped), 1);
    EXPECT_EQ(meshes.cached_model_count(), at_start + 4) << "made again as hbox@red; the variants were cached";

    // Both names were cached by the first load, so asking for them must not add an entry or read
    // the file again.
    for (const char* variant : {"hbox@red,wet", "hbox@red,old"})
        EXPECT_TRUE(rimpl.model_create(str_shared(variant), nullptr, 1)) << variant;
    EXPECT_EQ(meshes.cached_model_count(), at_start + 4) << "the variants come from the cache";
    EXPECT_EQ(log.count("!G Missing model"), 0);
}

TEST_F(renderer_frame, frame_rate_is_30_while_every_sample_is_zero_and_an_empty_measurement_is_1000)
{
    // Enough updates to fill the samples with zeros. An average over them has no time to divide
    // by, so the rate falls back to 30.
    for (int i = 0; i < 16; ++i)
        rimpl.update();
    EXPECT_FLOAT_EQ(rimpl.fps_current(), 30.0f);
    EXPECT_FLOAT_EQ(rimpl.fps_measure(nullptr), 1000.0f);
    // Starts at a value that is no quality level, so the check fails if the measurement leaves it
    // unwritten. The call above shows that the pointer may also be null.
    int quality = -1;
    EXPECT_FLOAT_EQ(rimpl.fps_measure(&quality), 1000.0f);
    EXPECT_EQ(quality, rimpl.quality_level());
}

TEST_F(renderer_frame, the_game_half_passes_update_sync_once_the_commit_is_done)
{
    // The update has to come first: it does the commit that update_sync waits for on the other
    // thread.
    rimpl.update();
    std::atomic<bool> passed{false};
    std::thread game([&] {
        rimpl.update_sync();
        passed = true;
    });
    // The wait has no time limit, so a commit that is never signalled would hang the test here
    // instead of failing an expectation.
    game.join();
    EXPECT_TRUE(passed);
}

TEST_F(renderer_frame, a_captured_context_resets_on_the_next_frame_with_a_level_only)
{
    ASSERT_TRUE(rimpl.create());
    // Only asks for the reset. The device sees nothing until a frame carries it out.
    rimpl.capture_context();
    rimpl.render(0);
    EXPECT_TRUE(device.captures.empty()) << "no level: the reset waits";
    EXPECT_EQ(device.scene_ends, 1);

    support::frame_level level;
    g_level = &level;
    // Without this flag a level frame with no sector draws nothing, and the deferred reset would
    // go on waiting.
    r_flags |= r_flags_no_sector;
    rimpl.render(0);
    // The device receives exactly one capture, with 1 for the reset. The request is used up by it,
    // so the third frame adds none.
    EXPECT_EQ(device.captures, std::vector<u32>{1});
    rimpl.render(0);
    EXPECT_EQ(device.captures.size(), 1u) << "once";
    // All three frames ended a scene, the first without a level included.
    EXPECT_EQ(device.scene_ends, 3);
}

// The console pass sets the pixel-to-clip matrix ("m_screen", 13) before it
// draws, so a frame that records it has the console drawn.
TEST(renderer_frames, a_frame_without_a_level_draws_the_console)
{
    // Records the backend's calls and keeps the device's side of them as text lines, which the
    // counting device doesn't do.
    test_backend::recorder_on_double recorder;
    ASSERT_TRUE(rimpl.create());
    // Drops what the start-up sent, so a matrix set during create can't be taken for the
    // console's.
    recorder.device.clear();
    rimpl.render(0);
    // Plays the recorded stream on the device; the calls are looked at only after this.
    backend_mt.kickoff(false);
    const std::vector<std::string>& calls = recorder.device.calls;
    // The space after 13 is part of the prefix, so a constant such as 130 doesn't match.
    const auto screen = std::find_if(calls.begin(), calls.end(),
                                     [](const std::string& line) { return line.rfind("cvar_set_matrix 13 ", 0) == 0; });
    EXPECT_NE(screen, calls.end()) << "the console pass";
    rimpl.destroy();
}

TEST_F(renderer_frame, level_frames_count_the_warm_up_down_and_without_a_sector_draw_nothing)
{
    ASSERT_TRUE(rimpl.create());
    support::frame_level level;
    g_level = &level;
    rimpl.capture_context();
    // Three frames against a count of two: 2, 1, 0, and then 0 again. The counter is unsigned, so
    // it must stop at zero and not wrap round to a huge value.
    engine.warmup[0] = 2;
    for (int i = 0; i < 3; ++i)
        rimpl.render(0);
    EXPECT_EQ(engine.warmup[0], 0u);
    // The frames were rendered and counted, yet no scene was begun, because the level has no
    // sector and the flag isn't set.
    EXPECT_EQ(device.scene_begins, 0);
    EXPECT_TRUE(device.captures.empty()) << "deferred work waits for a drawn frame";
    r_flags |= r_flags_no_sector;
    engine.warmup[0] = 2;
    // The flag makes this frame draw. The reset asked for before the loop is carried out at last,
    // and the warm-up goes from 2 to 1.
    rimpl.render(0);
    EXPECT_EQ(device.captures.size(), 1u);
    EXPECT_EQ(engine.warmup[0], 1u) << "a drawn frame counts too";
}

TEST_F(renderer_frame, the_loader_frame_draws_on_the_device_whatever_the_level)
{
    ASSERT_TRUE(rimpl.create());
    // The renderer is a global whose count may carry over from earlier tests, so only the
    // difference is checked.
    const u32 before = rimpl.frames_drawn();
    // The special frame value picks the loader's path, which draws although no level is set.
    rimpl.render(urender::server::loading_frame);
    EXPECT_EQ(device.scene_begins, 1);
    EXPECT_EQ(device.scene_ends, 1);
    EXPECT_EQ(rimpl.frames_drawn(), before + 1);
}

// Notes the sound updates and the particle calls the frames make.
class noted_sound final : public support::recording_sound {
public:
    void update_begin(const _vec3<float>& position, const _vec3<float>& direction, const _vec3<float>& up,
                      bool) override
    {
        // The three vectors become one line of text, so a single comparison covers the values and
        // their order among the other calls.
        char line[160];
        std::snprintf(line, sizeof line, "begin %g %g %g / %g %g %g / %g %g %g", position.x, position.y, position.z,
                      direction.x, direction.y, direction.z, up.x, up.y, up.z);
        calls.push_back(line);
    }
    void update_end_sync(u_vector<usound::event>*, u_vector<serializable_callback>*) override
    {
        calls.push_back("end_sync");
    }
    std::vector<std::string> calls;
};

class timed_particles final : public upapi::particle_manager {
public:
    void update_clear() override { ++clears; }
    // The two clocks return different numbers, so a frame that mixed them up would fail below.
    u32 time_global() const override { return 1234; }
    u32 time_async() const override { return 5678; }
    int clears = 0;
};

TEST_F(renderer_frame, the_frame_keeps_the_sound_running_while_loading_and_hands_the_particles_clocks_and_buffers_on)
{
    ASSERT_TRUE(rimpl.create());
    noted_sound sound;
    timed_particles particles;
    // Both doubles go in after create and come out after destroy, so the renderer never holds them
    // past their lifetime.
    usound::manager* previous_sound = std::exchange(g_sound, &sound);
    upapi::particle_manager* previous_particles = std::exchange(g_particles, &particles);

    rimpl.render(urender::server::loading_frame);
    // The order matters: the last update is ended before a new one begins. With no camera yet, the
    // listener stands at the origin, looks along z and has y up.
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"end_sync", "begin 0 0 0 / 0 0 1 / 0 1 0"}))
        << "the loader frame closes the last sound update and opens one heard from the origin";

    // Fills the shared draw context from the particle manager's clocks and the mesh server's
    // buffers, for the particle drawing to read.
    rimpl.update();
    EXPECT_EQ(urender::draw_context.particle_time_global, 1234u);
    EXPECT_EQ(urender::draw_context.particle_time_async, 5678u);
    EXPECT_EQ(urender::draw_context.shared_vertices.get(), rimpl.meshes().vertex_buffer());
    EXPECT_EQ(urender::draw_context.shared_indices.get(), rimpl.meshes().index_buffer());
    EXPECT_NE(urender::draw_context.shared_vertices, nullptr);

    // The reader is given length 0, so the level has no chunks at all; the array has one element
    // only because C++ allows no empty one.
    const u8 no_chunks[1] = {};
    rimpl.level_load(support::owning_reader(no_chunks, 0));
    rimpl.level_unload();
    EXPECT_EQ(particles.clears, 1) << "the level's particle state is cleared with it";
    // The second unload finds no level and must leave the particle state alone.
    rimpl.level_unload();
    EXPECT_EQ(particles.clears, 1) << "no level, nothing to clear";

    // The draw context holds references to the shared buffers and has to let go of them here, or
    // it would keep them alive past the mesh server.
    rimpl.destroy();
    EXPECT_EQ(urender::draw_context.shared_vertices, nullptr) << "released before the buffers go";
    g_particles = previous_particles;
    g_sound = previous_sound;
}

// A level whose forward drawing of the world and of the HUD each records a
// marker constant (60 and 61) into the stream.
class forward_level final : public igame_level {
public:
    const str_shared& name() const override { return m_name; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }
    // The two markers have no meaning for the drawing. Their places in the stream show when each
    // part of the level was called and what was set around it.
    void on_render_forward(gather_context&) override { backend_mt.cvar_set_vector(60, {1, 0, 0, 0}); }
    void on_render_hud_forward(gather_context&) override { backend_mt.cvar_set_vector(61, {1, 0, 0, 0}); }

private:
    str_shared m_name{"l01"};
    support::quiet_dialog m_dialog;
};

TEST(renderer_forward, the_forward_pass_sets_the_player_light_and_draws_the_levels_world_then_its_hud_in_front)
{
    // This test is outside the fixture, so it has to clear g_level and destroy the renderer itself
    // at its end.
    test_backend::recorder_on_double recorder;
    ASSERT_TRUE(rimpl.create());
    forward_level level;
    g_level = &level;
    gtl::intrusive_ptr<urender::light_proxy> proxy(new urender::light_proxy);
    proxy->render_light = new urender::rlight;
    urender::light_data& data = proxy->render_light->data;
    // Plain numbers that are easy to trace: the position is turned into view space and the range
    // into a falloff below.
    data.position = {1, 2, 3};
    data.range = 10;
    data.texture = str_shared("lights\\torch");
    rimpl.set_player_light(proxy);
    u16 hint = 0;
    frustum view;
    gather_context context(hint, gather_context::kind_main, nullptr, &view, urender::identity(), {0, 0, 0, 1}, 0, 0,
                           {});
    // Runs one forward pass on an empty record and returns only the calls of interest. Each line
    // is cut at the first space after its prefix: "cvar_set_vector 33 ..." becomes
    // "cvar_set_vector 33", and "set_viewport 0 0 ..." becomes "set_viewport". The whole lines
    // stay in the recorder for the checks on values.
    auto forward_calls = [&] {
        recorder.device.clear();
        rimpl.rpass_forward(context);
        backend_mt.kickoff(false);
        std::vector<std::string> kept;
        for (const std::string& line : recorder.device.calls)
            for (const char* prefix : {"cvar_set_vector 3", "cvar_set_vector 6", "cvar_set_matrix 37", "set_viewport"})
                if (line.rfind(prefix, 0) == 0)
                    kept.push_back(line.substr(0, line.find(' ', std::strlen(prefix))));
        return kept;
    };

    // The light starts without relying on the default flags; the same light is switched off
    // further down.
    data.flags |= urender::light_flags::enabled;
    const std::vector<std::string> lit = forward_calls();
    // The viewport is as large as the window, whose size isn't fixed by the test.
    const std::string w = std::to_string(engine.window().width()), h = std::to_string(engine.window().height());
    // The light constants come before the world's drawing, which reads them. The HUD then stands
    // between two viewport calls, one for its depth range and one to restore the old range.
    EXPECT_EQ(lit, (std::vector<std::string>{"cvar_set_vector 33", "cvar_set_vector 34", "cvar_set_matrix 37",
                                              "cvar_set_vector 60", "set_viewport", "cvar_set_vector 61",
                                              "set_viewport"}));
    // Joined into one text with line ends, so a search can also require that two calls follow each
    // other directly.
    const std::string all = [&] {
        std::string joined;
        for (const std::string& line : recorder.device.calls)
            joined += line + "\n";
        return joined;
    }();
    // The expected position goes through the camera's own view matrix, so the test holds for any
    // camera the renderer has at this point.
    const _vector at = transform_point(_vector{1, 2, 3, 1}, rimpl.frame_camera().view_matrix);
    char position[96];
    // The range of 10 times 0.96 is 9.6, and its squared inverse is about 0.01085. The text uses
    // the recorder's number format, since the lines are compared as strings.
    std::snprintf(position, sizeof position, "cvar_set_vector 33 %g %g %g %g\n", at.x, at.y, at.z,
                  1 / (9.6f * 9.6f));
    EXPECT_NE(all.find(position), std::string::npos) << "view-space position, 1 / (range x r_latt_factor)^2\n" << all;
    // With no other call between the viewport and marker 61, the HUD is certain to be drawn in the
    // narrow depth range, in front of the world.
    EXPECT_NE(all.find("set_viewport 0 0 " + w + " " + h + " 0 0.04\ncvar_set_vector 61"), std::string::npos)
        << "the HUD's forward drawing in the depth range 0 to 0.04";
    EXPECT_NE(all.find("cvar_set_vector 61 1 0 0 0\nset_viewport 0 0 " + w + " " + h + " 0 1\n"), std::string::npos)
        << "and the whole range again after it";
    EXPECT_EQ(all.find("cvar_set_vector 34 0 0 0 0\n"), std::string::npos) << "an enabled light has its colour";
    EXPECT_EQ(gres_texture()->create_texture("$pl_light")->frame_count(), 1u)
        << "\"$pl_light\" shows the light's projected texture";

    // A disabled light still sets its constants, now with a zero colour. Leaving them out would
    // let the last colour stay in force.
    data.flags &= ~urender::light_flags::enabled;
    forward_calls();
    bool dark = false;
    for (const std::string& line : recorder.device.calls)
        dark = dark || line == "cvar_set_vector 34 0 0 0 0";
    EXPECT_TRUE(dark) << "a disabled player light adds no colour";

    // With no light at all, constants 33, 34 and 37 are gone from the stream, while the world and
    // the HUD are drawn as before.
    rimpl.set_player_light(nullptr);
    EXPECT_EQ(forward_calls(), (std::vector<std::string>{"cvar_set_vector 60", "set_viewport", "cvar_set_vector 61",
                                                         "set_viewport"}))
        << "no player light, no light constants";
    // The level is a local object, so the global pointer is cleared before it goes out of scope.
    g_level = nullptr;
    rimpl.destroy();
}

TEST_F(renderer_frame, the_player_light_holds_the_new_light_before_it_drops_the_old)
{
    gtl::intrusive_ptr<urender::light_proxy> light(new urender::light_proxy);
    rimpl.set_player_light(light);
    // One reference belongs to the local pointer and one to the renderer.
    EXPECT_EQ(light->ref_count(), 2);
    // The new light gains a reference before the old one loses its own: 2, 3, 2. The other order
    // could free a light whose only owner is the renderer.
    rimpl.set_player_light(light);
    EXPECT_EQ(light->ref_count(), 2) << "replaced by itself, still alive";
    // Besides checking the release, this leaves no light in the global renderer for the tests that
    // follow.
    rimpl.set_player_light(nullptr);
    EXPECT_EQ(light->ref_count(), 1);
}

TEST(renderer_memory, shared_memory_is_aligned_and_a_null_free_does_nothing)
{
    // The size of 100 is no multiple of 64, so the alignment has to hold for the address whatever
    // the size.
    void* block = g_render->alloc_shared_memory(100, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    g_render->free_shared_memory(block);
    g_render->free_shared_memory(nullptr);
}

// ---- the frame's matrices ----

_vector transform(const _vector& p, const _matrix& m)
{
    // The point is a row on the left of the matrix: i, j and k are the images of the axes and c is
    // the translation. With w = 1 the point is moved, with w = 0 only turned. Written out here so
    // that the expected values don't rest on the renderer's own transform.
    return {p.x * m.i.x + p.y * m.j.x + p.z * m.k.x + p.w * m.c.x,
            p.x * m.i.y + p.y * m.j.y + p.z * m.k.y + p.w * m.c.y,
            p.x * m.i.z + p.y * m.j.z + p.z * m.k.z + p.w * m.c.z,
            p.x * m.i.w + p.y * m.j.w + p.z * m.k.w + p.w * m.c.w};
}

TEST(frame_math, the_perspective_maps_near_to_depth_0_and_far_to_1)
{
    // A field of view of 90 degrees, twice as wide as high, with depths from 0.5 to 100.
    const _matrix p = urender::perspective(90.0f, 2.0f, 0.5f, 100.0f);
    for (const auto& [z, depth] : {std::pair{0.5f, 0.0f}, std::pair{100.0f, 1.0f}}) {
        const _vector clip = transform({0, 0, z, 1}, p);
        // Depth is z / w after the projection, and must be 0 at z = 0.5 and 1 at z = 100.
        EXPECT_NEAR(clip.z / clip.w, depth, 1e-5f) << z;
    }
    // At a distance of 1 the half height is tan 45 = 1 and the half width twice that, so (2, 1) is
    // the corner of the view and lands on (1, 1).
    const _vector edge = transform({2, 1, 1, 1}, p);
    EXPECT_NEAR(edge.x / edge.w, 1.0f, 1e-5f) << "tan 45 times the aspect";
    EXPECT_NEAR(edge.y / edge.w, 1.0f, 1e-5f);
}

TEST(frame_math, pixels_map_to_clip_space_with_y_down)
{
    // Pixel x runs from 0 to 640 and maps to -1 to 1. Pixel y grows downwards while clip space
    // grows upwards, so 0 maps to 1 and 480 to -1.
    const _matrix m = urender::pixel_to_clip(640, 480);
    const _vector top_left = transform({0, 0, 0, 1}, m);
    const _vector bottom_right = transform({640, 480, 0, 1}, m);
    EXPECT_FLOAT_EQ(top_left.x, -1.0f);
    EXPECT_FLOAT_EQ(top_left.y, 1.0f);
    EXPECT_FLOAT_EQ(bottom_right.x, 1.0f);
    EXPECT_FLOAT_EQ(bottom_right.y, -1.0f);
}

TEST(frame_math, a_model_fits_its_rectangle_by_the_tighter_axis_and_a_flat_axis_keeps_scale_1)
{
    const _matrix identity = urender::identity();
    // The scale is the smaller of the two ratios: 1 / 2 and 1 / 4 give 0.25, so the higher axis
    // decides. An axis of size 0 would divide by zero, so it takes no part, and with both flat the
    // scale is 1.
    struct {
        _aabb3 bounds;
        float scale;
    } const cases[] = {
        {{{-1, -2, 0, 1}, {1, 2, 0, 1}}, 0.25f},   // 2 wide, 4 high into 1 x 1
        {{{0, -1, 0, 1}, {0, 1, 0, 1}}, 0.5f},     // flat in x: only y fits
        {{{-1, 3, 0, 1}, {1, 3, 0, 1}}, 0.5f},     // flat in y: only x fits
        {{{2, 2, 0, 1}, {2, 2, 0, 1}}, 1.0f},      // a point: scale 1
    };
    for (const auto& c : cases) {
        const urender::ui_fit fit = urender::fit_into_rectangle(identity, c.bounds, {0, 0, 1, 1});
        EXPECT_FLOAT_EQ(fit.scale, c.scale);
        // A flat box must not let a division by zero reach the centre either.
        EXPECT_TRUE(std::isfinite(fit.centre.x) && std::isfinite(fit.centre.y));
    }
}

TEST(frame_math, ui_lod_takes_the_level_the_model_has_or_the_model_itself)
{
    // The index is the setting minus one, and -1 stands for the model itself. Setting 2 takes
    // level 1 even when the model has three. With one level it goes back to the model and doesn't
    // try level 0. Setting 0 always means the model.
    struct {
        s32 setting;
        u32 lods;
        int index;
    } const cases[] = {
        {2, 2, 1}, {2, 3, 1}, {2, 1, -1}, {2, 0, -1}, {1, 1, 0}, {1, 2, 0}, {1, 0, -1}, {0, 2, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urender::ui_lod_index(c.setting, c.lods), c.index) << c.setting << " " << c.lods;
}

TEST(frame_math, the_ui_model_frame_stands_one_unit_ahead_and_turns_its_depth_unless_facing)
{
    // The camera looks along x, so its right axis is -z. The three directions differ, and a
    // mixed-up axis changes the results.
    const _vector position = {1, 2, 3, 1}, right = {0, 0, -1, 0}, up = {0, 1, 0, 0}, direction = {1, 0, 0, 0};
    for (bool facing : {true, false}) {
        const _matrix frame = urender::ui_model_frame(position, right, up, direction, 2, facing);
        // The model's origin is the camera position plus one unit of the view direction: (1, 2, 3)
        // + (1, 0, 0) = (2, 2, 3). The scale of 2 doesn't stretch that distance.
        const _vector origin = transform({0, 0, 0, 1}, frame);
        EXPECT_EQ(origin.x, 2.0f);
        EXPECT_EQ(origin.y, 2.0f);
        EXPECT_EQ(origin.z, 3.0f);
        const _vector ahead = transform({0, 0, 1, 1}, frame);
        // One step in depth is 2 long after scaling. Facing, it goes along the view to 2 + 2 = 4,
        // otherwise back towards the camera to 2 - 2 = 0.
        EXPECT_EQ(ahead.x, facing ? 4.0f : 0.0f) << "the depth axis, scaled by 2, along the view or against it";
        const _vector side = transform({1, 0, 0, 1}, frame);
        // The side axis doesn't turn with the depth: 3 - 2 = 1 in both cases.
        EXPECT_EQ(side.z, 1.0f) << "the camera's right axis, scaled by 2";
    }
}

TEST(frame_math, the_fitted_centre_lands_on_the_rectangle_position_with_y_negated)
{
    const _matrix identity = urender::identity();
    // The box is 2 wide and 4 high and its centre is (2, 3), away from the origin, so a fit that
    // forgot to move the centre would fail.
    const _aabb3 bounds = {{1, 1, 0, 1}, {3, 5, 0, 1}};
    const _vec4<float> rectangle = {0.25f, 0.5f, 1, 1};
    const urender::ui_fit fit = urender::fit_into_rectangle(identity, bounds, rectangle);
    // No extra offset and a last factor of 1, which leaves just the fit and the rectangle to act
    // on the result.
    const _matrix m = urender::ui_projection(identity, fit, rectangle, {0, 0}, 1.0f);
    // The centre moves to the rectangle's position (0.25, 0.5), and y changes its sign because the
    // rectangle counts downwards and clip space upwards.
    const _vector centre = transform({2, 3, 0, 1}, m);
    EXPECT_NEAR(centre.x, 0.25f, 1e-6f);
    EXPECT_NEAR(centre.y, -0.5f, 1e-6f);
}

} // namespace
