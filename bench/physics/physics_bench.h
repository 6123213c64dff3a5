#pragma once
// What the physics benchmarks share: a box body made through the world as
// game code makes one, and the driver that times our run against a peer's
// in the same iteration and reports the ratio as the counter "vs_bullet".

#include <benchmark/benchmark.h>

#include "physics/forms/collision_filter.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"

namespace physics_bench {

// A box of density 1 in the main scene: dynamic (awake, in the body
// group) or static.
inline px::rigid_actor* world_box(cnxph_world& world, u32 type, const px::vec3& at, const px::vec3& extents,
                                  const char* name)
{
    NX_BOX_SHAPE_DESC box;
    box.geom.half_extents = extents;
    box.material = world.mtrl_preset2mtrl(1);
    box.simulation_filter.word0 = type == NX_ACTOR_DESC::type_dynamic ? uphysics::clg_body : uphysics::clg_static;
    NX_ACTOR_DESC desc;
    desc.type = type;
    desc.global_pose.p = at;
    desc.density = 1;
    desc.wake_up_counter = type == NX_ACTOR_DESC::type_dynamic ? 0.4f : 0;
    if (!desc.shapes.push_back(&box))
        return nullptr;
    return world.actor_create(world.main_scene(), &desc, name, 0, 0);
}

// Each iteration runs ours (timed) and the peer (timing paused); both
// answer their own seconds.
template <class Ours, class Peer>
void against_bullet(benchmark::State& state, Ours ours, Peer peer)
{
    double ours_total = 0, peer_total = 0;
    for (auto _ : state) {
        ours_total += ours();
        state.PauseTiming();
        peer_total += peer();
        state.ResumeTiming();
    }
    state.counters["vs_bullet"] = ours_total / peer_total;
}

} // namespace physics_bench
