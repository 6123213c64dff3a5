// The sound and colour-animation actions in the real engine on the demo
// level "000", with a recording sound manager (support::speech_sounds) in
// place of the engine's. A probe graph's sound on the demo effect object
// hands the object its record and "finish" fires when the sound manager
// hands the end callback back; a second sound of equal importance that
// waits is queued and plays once the first has ended, and a less important
// one gives way. The demo graph's level-start animation ends with its echo,
// and the probe's 1,000 ms animation on the demo lamp's holder (no lamp kind
// can be placed in a level yet) ends "finish" 966 ms after it started, and
// its queued end travels in a save and fires again after the load. A
// camera effect on the demo player, once it is the level's control entity,
// plays its track on the game's camera manager and "finish" follows the
// track's end. Particles with the default flags start the demo effect
// object's own effect, a system that a stand-in particle manager defines
// and the renderer makes, and "deactivate" stops it and keeps its model.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "core/u_core.h"
#include "level/entity_list_writer.h"
#include "level/level_writer.h"
#include "objects/base/uobject.h"
#include "objects/effects/uobject_effect.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/vs_core.h"
#include "particles/particle_effect.h"
#include "particles/particle_manager.h"
#include "particles/system_def.h"
#include "level/script_writer.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "support/speech_sounds.h"
#include "uRender/models/model.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/actions/vs_action_play_sound.h"
#include "vs_blocks/actions/vs_coloranim_action.h"
#include "vs_blocks/actions/vs_feedback_actions.h"
#include "vs_blocks/actions/vs_particle_actions.h"

namespace {

constexpr u16 probe_id = 60;
constexpr s16 probe_glow = 0, probe_first_sound = 3, probe_waiting_sound = 6, probe_lesser_sound = 9;
constexpr s16 probe_camera_effect = 12, probe_particles = 16;
constexpr const char* probe_smoke = "probe_smoke";
constexpr const char* probe_done = "probe: colour done";
// The demo's level-start look: three seconds, relative to the view.
constexpr const char* probe_track = "levels_tracks\\000_start";

// Made before the engine starts, so that the engine's threads never see
// g_sound change; it stays for the life of the process.
support::speech_sounds* g_sounds = nullptr;

// Defines the one system "probe_smoke", for the renderer to make a particle
// model of, and gives particle clocks that move, as the particle library's
// do (a system's stop completes at an update whose clock moved): the
// steady clock's milliseconds. Any thread reads it; nothing changes after
// the start.
class probe_particles_manager final : public upapi::particle_manager {
public:
    upapi::system_def* find_system(const str_shared& name) override
    {
        return std::strcmp(name.c_str(), probe_smoke) == 0 ? &m_smoke : nullptr;
    }
    u32 time_global() const override { return steady_ms(); }
    u32 time_async() const override { return steady_ms(); }

private:
    static u32 steady_ms()
    {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return u32(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }

    upapi::system_def m_smoke;
};

// A sound block of the importance on the demo effect object; its "finish"
// echoes `done`.
void add_probe_sound(vfx::script_graph& graph, const char* name, u8 importance, u8 flags, const char* done)
{
    vfx::play_sound_settings settings;
    settings.sound = name;
    settings.flags0 = 0x01;  // neither looped nor speech
    const s16 sound = graph.add(vfx::play_sound_ex_block(settings, importance, 0, flags, 0));
    const s16 effect = graph.add(vfx::entity_ref_block(vfx::demo_effect_id));
    const s16 echo = graph.add(vfx::console_action_block("actions/console echo", done));
    graph.link(sound, 0, effect, 0);  // "target"
    graph.link(sound, 2, echo, 0);    // "finish"
}

// A camera effect of the demo's start track on the demo player, at half
// strength and free to repeat; its "start" and "finish" echo.
void add_probe_camera_effect(vfx::script_graph& graph)
{
    const float values[9] = {0.5f, 0.2f, -1, 1, 1, -1, 1, 10, 0};
    const s16 camera = graph.add(vfx::cameraeffect_block(probe_track, values, 0, 0xFFFF));
    const s16 player = graph.add(vfx::entity_ref_block(vfx::demo_player_id));
    const s16 started = graph.add(vfx::console_action_block("actions/console echo", "probe: camera effect started"));
    const s16 done = graph.add(vfx::console_action_block("actions/console echo", "probe: camera effect done"));
    graph.link(camera, 0, player, 0);   // "target"
    graph.link(camera, 1, started, 0);  // "start"
    graph.link(camera, 2, done, 0);     // "finish"
}

// The demo effect object's own particles, with the default flags (8: the
// model is kept when they stop); "finish" echoes.
void add_probe_particles(vfx::script_graph& graph)
{
    const s16 particles = graph.add(vfx::play_particles_block(probe_smoke, 8));
    const s16 effect = graph.add(vfx::entity_ref_block(vfx::demo_effect_id));
    const s16 done = graph.add(vfx::console_action_block("actions/console echo", "probe: particles done"));
    graph.link(particles, 0, effect, 0);  // "target"
    graph.link(particles, 1, done, 0);    // "finish"
}

// A graph that nothing triggers: the test activates its colour block.
vfx::script_graph probe_graph()
{
    vfx::script_graph graph;
    const s16 glow = graph.add(vfx::play_coloranim_block("demo_glow", false));
    const s16 light = graph.add(vfx::entity_ref_block(vfx::demo_lamp_id));
    const s16 done = graph.add(vfx::console_action_block("actions/console echo", probe_done));
    graph.link(glow, 0, light, 0);  // "target"
    graph.link(glow, 1, done, 0);   // "finish"
    add_probe_sound(graph, "probe_first", 5, 0, "probe: first sound done");
    add_probe_sound(graph, "probe_waiting", 5, vs::iaction_play_sound::add_params::wait, "probe: waiting sound done");
    add_probe_sound(graph, "probe_lesser", 2, 0, "probe: lesser sound done");
    add_probe_camera_effect(graph);
    add_probe_particles(graph);
    return graph;
}

bool write_content(const std::string& root)
{
    static support::speech_sounds sounds;
    g_sounds = &sounds;
    static probe_particles_manager particles;
    g_particles = &particles;
    // No case reads pixels: the frames draw the check configuration's.
    return support::write_packed_demo_content_with(
               root, {vfx::with_graph(vfx::script_holder_entity(probe_id, "colour_probe", {0, 0, 6}), probe_graph)}) &&
           support::write_check_config(root);
}

// Log lines holding the text.
int logged(const char* text)
{
    int count = 0;
    log_lock();
    for (const str_shared& line : log_file())
        count += std::strstr(line.c_str(), text) != nullptr;
    log_unlock();
    return count;
}

template <class T>
T* probe_block(s16 index)
{
    uobject* object = g_entities ? g_entities->e_find(probe_id).get() : nullptr;
    vs::core* graph = object ? object->vs_vs() : nullptr;
    return graph ? static_cast<T*>(graph->blocks()[u32(index)]) : nullptr;
}

vs::action_play_coloranim* probe_block()
{
    return probe_block<vs::action_play_coloranim>(probe_glow);
}

// The due times of the probe's queued colour ends.
std::vector<u32> due_times()
{
    u_vector<u32> found;
    if (vs::action_play_coloranim* block = probe_block())
        engine.timing().queue().gettime(block->deactivation_callback(), found);
    return std::vector<u32>(found.begin(), found.end());
}

uobject_effect* demo_effect()
{
    uobject* object = g_entities ? g_entities->e_find(vfx::demo_effect_id).get() : nullptr;
    return object ? object->dcast_uobject_effect() : nullptr;
}

// The play state of the effect object's own particle model, or null.
rparticles::effect* effect_particles()
{
    uobject_effect* effect = demo_effect();
    return effect && effect->particles_model ? effect->particles_model->p_control() : nullptr;
}

// The feedback of the effect object's sound played for the block, or null.
usound::play_feedback* feedback_of(const vs::iaction_play_sound* block)
{
    if (uobject_effect* effect = demo_effect())
        for (const uobject_effect::vs_sound& record : effect->vs_sounds)
            if (record.action == block && record.sound && record.sound->feedback)
                return record.sound->feedback.get();
    return nullptr;
}

// What the sound system does when a sound ends: it marks the instance
// finished and calls the end callback it takes from it.
void end_sound(usound::play_feedback& feedback)
{
    feedback.finish();
    const serializable_callback ended = feedback.take_end_callback();
    if (!ended.empty())
        ended();
}

u32 now()
{
    return engine.timing().engine_time();
}

class actions_engine : public support::demo_engine<&write_content> {
protected:
    static void SetUpTestSuite()
    {
        demo_engine::SetUpTestSuite();
        ASSERT_TRUE(support::end_start_up_profile_load()) << "the start-up profile never loaded";
        ASSERT_TRUE(support::start_demo_level(8)) << "the demo level did not start";
    }

    // Activates the probe's colour block and waits until its end is queued.
    static bool start_probe()
    {
        vs::action_play_coloranim* block = probe_block();
        if (!block)
            return false;
        block->activate();
        return support::frames_until([] { return !due_times().empty(); }, 600);
    }
};

TEST_F(actions_engine, a_sound_finishes_when_the_manager_hands_its_end_back_and_arbitration_decides_the_others)
{
    auto* first = probe_block<vs::action_play_sound_ex>(probe_first_sound);
    auto* waiting = probe_block<vs::action_play_sound_ex>(probe_waiting_sound);
    auto* lesser = probe_block<vs::action_play_sound_ex>(probe_lesser_sound);
    ASSERT_TRUE(first && waiting && lesser && demo_effect());
    const int plays = g_sounds->plays;

    first->activate();
    ASSERT_TRUE(support::frames_until([&] { return feedback_of(first) != nullptr; }, 600))
        << "the effect object never played the first sound";
    EXPECT_EQ(std::string(g_sounds->last.owner ? g_sounds->last.owner->name().c_str() : ""), "demo_effect");
    EXPECT_EQ(g_sounds->plays, plays + 1);

    lesser->activate();
    waiting->activate();
    support::frames(5);
    EXPECT_EQ(g_sounds->plays, plays + 1) << "the lesser sound gives way and the equal one waits";
    EXPECT_EQ(demo_effect()->queued_vs_sounds.size(), 1u);
    EXPECT_EQ(logged("probe: first sound done"), 0) << "no finish before the sound ends";

    end_sound(*feedback_of(first));
    EXPECT_TRUE(support::frames_until([] { return logged("probe: first sound done") == 1; }, 600));
    ASSERT_TRUE(support::frames_until([&] { return feedback_of(waiting) != nullptr; }, 2000))
        << "the waiting sound never played after the first ended";
    EXPECT_EQ(g_sounds->plays, plays + 2);
    end_sound(*feedback_of(waiting));
    EXPECT_TRUE(support::frames_until([] { return logged("probe: waiting sound done") == 1; }, 600));
    EXPECT_EQ(logged("probe: lesser sound done"), 0) << "the sound that gave way never played";
}

TEST_F(actions_engine, the_demo_graph_echoes_the_end_of_its_level_start_animation)
{
    // In frames of 33 ms: the animation ends by game time.
    const support::fixed_frame_time steps(33);
    EXPECT_TRUE(support::frames_until([] { return logged("demo: colour done") > 0; }, 20000))
        << "the level-start animation never finished";
}

TEST_F(actions_engine, a_1000_ms_animation_finishes_966_ms_after_it_started)
{
    // In frames of 33 ms: the animations end by game time; the finish's
    // 500 ms bound after its due time spans many frames.
    const support::fixed_frame_time steps(33);
    ASSERT_TRUE(support::frames_until([] { return logged("demo: colour done") > 0; }, 20000));
    const int before = logged(probe_done);
    const u32 asked = now();
    ASSERT_TRUE(start_probe()) << "the block never queued its end";
    const u32 seen = now();
    const std::vector<u32> due = due_times();
    ASSERT_EQ(due.size(), 1u) << "one end for one target";
    EXPECT_GE(due[0], asked + 966) << "34 ms before the animation's length";
    EXPECT_LE(due[0], seen + 966);

    ASSERT_TRUE(support::frames_until([&] { return logged(probe_done) > before; }, 20000)) << "no finish";
    const u32 ended = now();
    EXPECT_GT(ended, due[0]) << "an entry due at the time waits for the next";
    EXPECT_LT(ended, due[0] + 500) << "the finish came long after its time";
    EXPECT_EQ(logged(probe_done), before + 1) << "one finish for one target";
    EXPECT_TRUE(due_times().empty());
}

TEST_F(actions_engine, the_queued_end_travels_in_a_save_and_finishes_after_the_load)
{
    // In frames of 33 ms: the animations and the save's 5 s between its
    // packing and its file are game time.
    const support::fixed_frame_time steps(33);
    ASSERT_TRUE(support::frames_until([] { return logged("demo: colour done") > 0; }, 20000));
    ASSERT_TRUE(support::frames_until(support::save_ready, 20000));
    const int before = logged(probe_done);
    ASSERT_TRUE(start_probe());
    console()->execute("gamesave colour");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_colour";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    ASSERT_TRUE(support::frames_until([&] { return logged(probe_done) > before; }, 20000))
        << "the running game finished the animation";

    console()->execute("gameload colour");
    ASSERT_TRUE(support::frames_until(
        [] { return support::level_running() && g_level->loaded_from_save && g_level->frames_since_load > 8; }, 20000))
        << "the load did not finish";
    EXPECT_TRUE(support::frames_until([&] { return logged(probe_done) > before + 1; }, 20000))
        << "the saved end finished the block after the load";
    EXPECT_EQ(logged(probe_done), before + 2);
}

TEST_F(actions_engine, a_camera_effect_on_the_player_plays_its_track_and_finishes_at_its_end)
{
    const str_shared track(probe_track);
    auto playing = [&] { return g_game && g_game->cameras && g_game->cameras->find_track(track) != nullptr; };
    // In frames of 33 ms: the start look's three seconds are game time.
    const support::fixed_frame_time steps(33);
    ASSERT_TRUE(support::frames_until([&] { return !playing(); }, 20000)) << "the level's own start look never ended";
    auto* camera = probe_block<vs::action_play_cameraeffect>(probe_camera_effect);
    ASSERT_TRUE(camera);
    // The demo's puppet keeps the control; camera effects play on the
    // player the level controls.
    uobject* puppet = g_level->controlled_entity();
    uobject* player = g_entities->e_find(vfx::demo_player_id).get();
    ASSERT_TRUE(player && player->dcast_cplayer());
    g_level->control_entity(player);
    struct give_back {
        uobject* puppet;
        ~give_back() { g_level->control_entity(puppet); }
    } restore{puppet};
    const int started = logged("probe: camera effect started");
    const int done = logged("probe: camera effect done");

    camera->activate();
    ASSERT_TRUE(support::frames_until([&] { return logged("probe: camera effect started") > started; }, 600));
    EXPECT_TRUE(playing()) << "the player plays the effect's track";
    EXPECT_EQ(logged("probe: camera effect done"), done) << "no finish while the track plays";
    EXPECT_EQ(logged("probe: camera effect started"), started + 1) << "one start for one target";

    ASSERT_TRUE(support::frames_until([&] { return logged("probe: camera effect done") > done; }, 20000))
        << "the track's end never finished the block";
    EXPECT_FALSE(playing());
    support::frames(5);
    EXPECT_EQ(logged("probe: camera effect done"), done + 1) << "one finish for the track's one end";
}

TEST_F(actions_engine, particles_start_the_effect_objects_own_effect_and_deactivate_stops_it)
{
    auto* particles = probe_block<vs::action_play_particles>(probe_particles);
    ASSERT_TRUE(particles && demo_effect());
    EXPECT_EQ(effect_particles(), nullptr) << "the demo effect object starts without particles";
    const int done = logged("probe: particles done");

    particles->activate();
    ASSERT_TRUE(support::frames_until([] { return effect_particles() && effect_particles()->playing(); }, 600))
        << "the effect object never played its particles";
    EXPECT_STREQ(demo_effect()->particles_model->name().c_str(), probe_smoke);
    EXPECT_STREQ(demo_effect()->particles.c_str(), probe_smoke) << "the action's system becomes the object's effect";
    EXPECT_TRUE(support::frames_until([&] { return logged("probe: particles done") > done; }, 600));

    // Held here, so that its play state can be read after the object lets
    // it go.
    const gtl::intrusive_ptr<urender::model> played = demo_effect()->particles_model;
    particles->activate();
    ASSERT_TRUE(support::frames_until([&] { return logged("probe: particles done") > done + 1; }, 600));
    EXPECT_EQ(demo_effect()->particles_model, played) << "a playing effect goes on in its model, not restarted";

    particles->deactivate();
    ASSERT_TRUE(support::frames_until([&] { return !played->p_control()->playing(); }, 600))
        << "deactivate never stopped the particles";
    EXPECT_TRUE(support::frames_until([] { return effect_particles() == nullptr; }, 600))
        << "the object lets the stopped model go at its next update";
    support::frames(5);
    EXPECT_EQ(logged("probe: particles done"), done + 2)
        << "one finish for each activation; the deactivation after it adds none";
}

} // namespace
