// The particle step in the real engine on the demo level: an instance of an
// effect without actions, filled through particle_t::init and played, is stepped by
// the engine's own frames on the task pool: its particles age and move by
// vel * 0.033 each tick; one behind the camera keeps its particles while
// its clock runs on; after each frame's drain every instance was taken.

#include <gtest/gtest.h>

#include <vector>

#include "game/level/clevel.h"
#include "objects/entities/entities_server.h"
#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/particle_manager.h"
#include "particles/particle_step.h"
#include "support/engine_environment.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "support/plain_game.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/vs_register.h"

namespace {

using namespace upapi;

const auto* const s_engine =
    ::testing::AddGlobalTestEnvironment(new support::engine_environment(support::write_packed_demo_content));

constexpr u32 capacity = 16;

// The engine's clock moved by the test, read by the frame's own timing
// update: each frame then takes as long as the test says.
class frame_clock final : public timing_host {
public:
    u64 counter() override { return now; }
    u64 frequency() override { return 1000; }
    u64 now = 1;
};

class particle_engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool blocks = (vs_register(), true);
        (void)blocks;
        // The renderer loads the particles at its creation; a headless
        // engine has none, so the test loads them as it would.
        static const bool loaded = (g_particles->load(), true);
        (void)loaded;
        previous_host = &engine.timing().host();
        engine.timing().set_host(&clock);
        engine.timing().initialize();
        g_game = &game;
        g_entities = &registry;
        registry.map_setup(vfx::demo_level_name, nullptr);
        engine.set_state(cengine::state_running);
        engine.run_prepare();
    }
    void TearDown() override
    {
        for (effect_inst* inst : made) {
            threading::scoped_lock<threading::spin_lock> hold(inst->lock);
            // The buffers are the test's, not the renderer's.
            inst->particles[0] = inst->particles[1] = nullptr;
            inst->count = 0;
            g_particles->free_inst(inst);
        }
        engine.run_primary();
        engine.run_unprepare();
        registry.disconnect();
        g_entities = nullptr;
        g_level = nullptr;
        g_game = nullptr;
        engine.timing().set_host(previous_host);
        engine.timing().initialize();
    }

    // An instance of `effect` playing `count` particles at `at` moving by
    // `vel`, over buffers of the test's own.
    effect_inst* play(effect_def* def, pVec at, pVec vel, u32 count)
    {
        effect_inst* inst = g_particles->alloc_inst();
        buffers.emplace_back(2 * capacity);
        std::vector<particle_t>& b = buffers.back();
        threading::scoped_lock<threading::spin_lock> hold(inst->lock);
        inst->particles[0] = b.data();
        inst->particles[1] = b.data() + capacity;
        inst->capacity = capacity;
        inst->def = def;
        for (u32 i = 0; i < count; ++i)
            inst->particles[0][i].init(at + pVec{0, float(i) * 0.1f, 0}, {0, 0, 0}, vel, {0, 0, 0}, {0.2f, 0.2f},
                                       def->particle_max_size, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 60000, u16(i), 1);
        inst->count = count;
        inst->publish();
        inst->simple_mode = true;
        inst->start_time = inst->time = g_particles->time_global();
        inst->playing = true;
        made.push_back(inst);
        return inst;
    }

    frame_clock clock;
    timing_host* previous_host = nullptr;
    support::plain_game game;
    entities_server registry;
    std::vector<std::vector<particle_t>> buffers;
    std::vector<effect_inst*> made;
};

// The frame's view as far as the test needs it: everything behind the
// camera is outside. A headless engine draws nothing, so no renderer builds
// the view from the projection.
void face_the_camera_view()
{
    engine_camera& camera = engine.camera();
    const _vec3<float> dir = {camera.direction.x, camera.direction.y, camera.direction.z};
    frustum view{};
    view._add(_plane{{-dir.x, -dir.y, -dir.z},
                     dir.x * camera.position.x + dir.y * camera.position.y + dir.z * camera.position.z});
    view._finalize();
    camera.view = view;
}

pVec camera_pos() { return {engine.camera().position.x, engine.camera().position.y, engine.camera().position.z}; }
pVec camera_dir() { return {engine.camera().direction.x, engine.camera().direction.y, engine.camera().direction.z}; }

TEST_F(particle_engine, the_frames_step_a_demo_effect_on_the_task_pool)
{
    ASSERT_NE(g_level, nullptr);
    ASSERT_NE(g_particles->find_effect(str_shared("demo\\muzzle_smoke")), nullptr)
        << "the demo's particles file is loaded";
    // The demo's sprite without the demo's actions, so that the particles
    // move by their velocity alone.
    effect_def plain(str_shared("demo\\plain"));
    effect_def* def = &plain;
    for (int i = 0; i < 3; ++i) {
        clock.now += 33;
        engine.run_primary();
    }
    ASSERT_GT(camera_dir().length2(), 0.5f) << "the level's camera looks somewhere";
    face_the_camera_view();
    const pVec vel = {0.5f, 1, -2};
    effect_inst* seen = play(def, camera_pos() + camera_dir() * 6, vel, 4);
    effect_inst* behind = play(def, camera_pos() - camera_dir() * 40, {0, 0, 0}, 3);
    // Enough more for the jobs of several workers to share.
    std::vector<effect_inst*> crowd;
    for (u32 i = 0; i < 48; ++i)
        crowd.push_back(play(def, camera_pos() + camera_dir() * (4 + float(i % 8)), {0, 0, 1}, capacity));
    const pVec start = seen->particles[0][0].pos;
    u32 behind_age = 0;
    const u32 clock_before = g_particles->time_global();
    for (int frame = 0; frame < 12; ++frame) {
        // Frames of a tick's length.
        clock.now += 33;
        face_the_camera_view();
        engine.run_primary();
        // The drain ended the step's jobs: every instance was taken.
        EXPECT_GE(global_context.next.load() + 1, int(global_context.size));
        if (frame == 1)
            behind_age = behind->drawn().particles[0].age;
    }
    ASSERT_GT(g_particles->time_global(), clock_before) << "the game clock runs";
    const effect_inst::shown_buffer shown = seen->drawn();
    ASSERT_EQ(shown.count, 4u);
    const particle_t& p = shown.particles[0];
    EXPECT_GT(p.age, 0);
    EXPECT_EQ(p.age, seen->step);
    const float t = float(p.age) * 0.033f;
    EXPECT_NEAR(p.pos.x, start.x + vel.x * t, 1e-3f);
    EXPECT_NEAR(p.pos.y, start.y + vel.y * t, 1e-3f);
    EXPECT_NEAR(p.pos.z, start.z + vel.z * t, 1e-3f);
    for (const effect_inst* inst : crowd) {
        EXPECT_EQ(inst->drawn().count, capacity);
        EXPECT_EQ(inst->drawn().particles[capacity - 1].age, p.age);
    }
    // Behind the camera: its first tick made its box; since then its
    // particles stay while its clock runs on.
    EXPECT_EQ(behind->drawn().count, 3u);
    EXPECT_LE(behind->drawn().particles[0].age, behind_age);
    EXPECT_EQ(behind->time, seen->time);
}

} // namespace
