// The steps of 256 walking NPC bodies in one frame, each a motion's step
// event (on_step): the ground contact of the movement control, the game
// material of the surface and the pair of shoe and surface, the step sound
// request and the dust request. Beside it, in the same run, a plain loop
// over the same 256 contacts doing the same material-pair lookups (the
// surface's game material in the engine's table, then the library's step
// of the shoe on it) and counting what they give. The counter "ratio" is
// the bodies' time over the loop's, by the thread's processor time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench_level.h"
#include "thread_clock.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "game/npc/simple.h"
#include "game/world/materials/material_effects.h"
#include "objects/spawning/uobject_t.h"
#include "support/npc/step_doubles.h"
#include "support/recording_sound.h"
#include "support/test_clock.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"

namespace {

constexpr u32 body_count = 256;
constexpr u32 frame_ms = 16;

// A skeleton of a root and two feet, each foot in the library's shoe
// collection.
class feet_skeleton final : public uskeleton::skeleton {
public:
    feet_skeleton()
    {
        model = new uskeleton::model_value;
        model->skeleton = new uskeleton::skeleton_value;
        const char* names[3] = {"root", "foot_l", "foot_r"};
        for (u16 id = 0; id < 3; ++id) {
            uskeleton::bone_def bone;
            bone.name = str_shared(names[id]);
            bone.id = id;
            (void)model->skeleton->bones.push_back(bone);
        }
        for (u16 foot = 1; foot < 3; ++foot)
            (void)model->step_collections.global.push_back({foot, support::step_library::shoe});
    }
};

class body_model final : public urender::model {
public:
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return &m_skeleton; }

private:
    str_shared m_name{"bench_walker"};
    feet_skeleton m_skeleton;
};

class walker : public simple {
public:
    mov_control* slow_mov_control() const override { return control.get(); }
    std::unique_ptr<support::ground_control> control = std::make_unique<support::ground_control>();
};
using walker_body = uobject_t<walker, 0, 25>;

// Counts the sound requests; binds every step sound to a definition of its
// own, so that the steps have a sound to ask for.
class counting_sounds final : public support::recording_sound {
public:
    counting_sounds() : m_previous(g_sound) { g_sound = this; }
    ~counting_sounds() override { g_sound = m_previous; }
    counting_sounds(const counting_sounds&) = delete;
    counting_sounds& operator=(const counting_sounds&) = delete;

    void create(usound::sound& sound, const str_shared& name) override
    {
        gtl::intrusive_ptr<usound::handle_def> definition(new usound::handle_def);
        definition->name = name;
        sound = usound::sound();
        sound.definition = definition.get();
        sound.id = 1;
        m_definitions.push_back(definition);
    }
    void play(usound::sound&, const usound::play_params&) override { ++plays; }

    u64 plays = 0;

private:
    usound::manager* m_previous;
    std::vector<gtl::intrusive_ptr<usound::handle_def>> m_definitions;
};

// The level of the run: it counts the dust it is asked for.
class dust_level final : public igame_level {
public:
    dialog_mode& dialog() override { return m_dialog; }
    void play_particles(const matrix_43T&, const _vec3<float>&, const str_shared&, const gtl::weak_ptr<uobject>&,
                        const str_shared&, u32) override
    {
        ++dusts;
    }

    u64 dusts = 0;

private:
    bench::quiet_dialog m_dialog;
};

struct scene {
    scene()
    {
        previous_level = g_level;
        g_level = &level;
        game_material::install(&library);
        library.name_sounds(sounds);
        const str_shared none("");
        surface = engine.materials().map(none, none, str_shared("tiles"), 0xFFFF);
        record.footsteps_min_interval = 0;
        clock.advance(1000);
        for (u32 i = 0; i < body_count; ++i)
            bodies.push_back(make_walker(i));
    }
    ~scene()
    {
        bodies.clear();
        game_material::install(nullptr);
        g_level = previous_level;
    }

    gtl::intrusive_ptr<walker_body> make_walker(u32 i)
    {
        gtl::intrusive_ptr<walker_body> body(new walker_body);
        body->health = 100;
        body->_construct();
        body->params = &record;
        body->model = new body_model;
        body->bone_foot_left = 1;
        body->bone_foot_right = 2;
        // Within the range of steps around the view, a row across it.
        body->xform.c = {float(i % 16) - 8, 0, float(i / 16) - 8, 1};
        body->control->ground = surface;
        body->control->contact = {body->xform.c.x, 0, body->xform.c.z};
        if (base_brain_unit* brain = body->base_brains())
            brain->movement_type = 2;
        return body;
    }

    igame_level* previous_level = nullptr;
    level_test::manual_clock clock;
    dust_level level;
    support::step_library library;
    counting_sounds sounds;
    base_npc::static_params record;
    u16 surface = 0;
    std::vector<gtl::intrusive_ptr<walker_body>> bodies;
};

// The plain loop's pass: the surface's game material and the step of the
// shoe on it, for each contact; the count of sounds and dusts they give.
u32 plain_lookups(const std::vector<u16>& surfaces, const game_material::library& library)
{
    u32 found = 0;
    for (u16 ground : surfaces) {
        const u16 material = engine.materials().game_material(ground);
        const game_material::step_desc* desc =
            material == 0xFFFF ? nullptr : library.step(support::step_library::shoe, material);
        if (!desc)
            continue;
        const game_material::effect_desc& walk = desc->effects[game_material::step_walk];
        found += u32(game_material::sound_set(walk.sound)) + walk.particle_count;
    }
    return found;
}

void BM_steps_vs_material_loop(benchmark::State& state)
{
    scene s;
    const std::vector<u16> surfaces(body_count, s.surface);
    const double clock_cost = bench::thread_clock_cost();
    double steps_time = 0, loop_time = 0;
    u32 side = 0;
    for (auto _ : state) {
        s.clock.advance(frame_ms);
        const u32 type = (side++ & 1) ? base_npc::step_right_foot : base_npc::step_left_foot;
        steps_time += bench::thread_time([&] {
            for (const auto& body : s.bodies)
                body->on_step(type);
        });
        loop_time += bench::thread_time([&] { benchmark::DoNotOptimize(plain_lookups(surfaces, s.library)); });
    }
    const double clocks = clock_cost * double(state.iterations());
    steps_time = std::max(0.0, steps_time - clocks);
    loop_time = std::max(0.0, loop_time - clocks);
    state.counters["ratio"] = loop_time > 0 ? steps_time / loop_time : 0;
    state.counters["sounds_per_frame"] =
        benchmark::Counter(double(s.sounds.plays), benchmark::Counter::kAvgIterations);
    state.counters["dusts_per_frame"] = benchmark::Counter(double(s.level.dusts), benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_steps_vs_material_loop);
BENCHMARK_MAIN();
