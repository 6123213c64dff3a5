// The level's particle requests, which every bullet impact, splash and
// footstep makes from any thread: a short-lived effect out of view (turned
// away before any lock), and one in view, stored in its ring under the
// buffer lock with the ring retiring above 25 records and its start job
// queued. The jobs run without an entity registry, so they make no object:
// the figure is the request's own cost plus the job's copy and checks.

#include <benchmark/benchmark.h>

#include "core/memory/u_memory.h"
#include "core/strings/str_shared.h"
#include "game/level/level_particles.h"
#include "particles/particle_manager.h"
#include "particles/system_def.h"
#include "vEdiroz/engine/cengine.h"

namespace {

class every_system final : public upapi::particle_manager {
public:
    upapi::system_def* find_system(const str_shared&) override { return &system; }
    upapi::system_def system;
};

constexpr matrix_43T at_origin = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
constexpr matrix_43T far_away = {{{1, 0, 0, 500}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

void play(benchmark::State& state, const matrix_43T& pose)
{
    memory();
    every_system systems;
    upapi::particle_manager* previous = g_particles;
    g_particles = &systems;
    engine.camera().view = frustum();
    engine.camera().view._add(_plane{{1, 0, 0}, -100});
    engine.camera().view._finalize();
    const str_shared name("impact_dust");
    {
        level_particles rings;
        for (auto _ : state) {
            rings.play_particles(pose, {0, 0, 0}, name, {}, str_shared(), 0xFFFFFFFF);
            while (engine.pool().execute_nrm()) {
            }
        }
    }
    engine.camera().view = frustum();
    g_particles = previous;
}

void out_of_view(benchmark::State& state)
{
    play(state, far_away);
}

void in_view(benchmark::State& state)
{
    play(state, at_origin);
}

} // namespace

BENCHMARK(out_of_view);
BENCHMARK(in_view);
BENCHMARK_MAIN();
