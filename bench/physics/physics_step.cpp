// The physics world's frame against Bullet stepping the same bodies, in the
// same run: 100 frames of 1/60 s over 600 boxes (500 resting on a floor,
// 100 falling onto them) through cnxph_world::frame_step (the simulator
// thread steps, the frame step waits, drains and starts the next), vs
// btDiscreteDynamicsWorld::stepSimulation with the same substeps. The
// counter "vs_bullet" is the world's wall time over Bullet's (aim: 1.2).

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "physics_bench.h"

namespace {

constexpr int resting = 500;
constexpr int falling = 100;
constexpr int frames = 100;
// Half the side of a box. The floor's top is at y = 0, so a resting box centred at this height
// just touches it.
constexpr float half = 0.25f;

using clock_type = std::chrono::steady_clock;

// Gives both worlds the same layout. The first 500 boxes fill a grid of 25 by 20, spaced 0.6 with
// sides of 0.5, so neighbours do not touch. Later ones wrap to the first columns at y = 3 + 1 = 4:
// box 530 has row 5 and column 21 % 20 = 1, straight above box 30.
btVector3 box_position(int i)
{
    const int row = i % 25, column = (i / 25) % 20;
    const float y = i < resting ? half : 3.0f + float(i / resting);
    return {float(row) * 0.6f - 7.5f, y, float(column) * 0.6f - 6.0f};
}

double world_run()
{
    physics_world_create();
    physics_world_load_cur_scene();
    cnxph_world& world = *physics_world();
    std::vector<px::rigid_actor*> actors;
    actors.push_back(physics_bench::world_box(world, NX_ACTOR_DESC::type_static, {0, -0.5f, 0}, {20, 0.5f, 20}, "bench_physics_step"));
    for (int i = 0; i < resting + falling; ++i) {
        const btVector3 p = box_position(i);
        actors.push_back(physics_bench::world_box(world, NX_ACTOR_DESC::type_dynamic, {p.x(), p.y(), p.z()}, {half, half, half},
                                                   "bench_physics_step"));
    }
    const auto start = clock_type::now();
    for (int frame = 0; frame < frames; ++frame)
        world.frame_step(1.0f / 60);
    // A frame step first waits for the step already running, so this call of length zero brings
    // the last frame's work inside the measured time.
    world.frame_step(0);
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    // The actors are released while their world still exists, and after the clock has been read.
    for (px::rigid_actor*& actor : actors)
        world.actor_release(actor);
    physics_world_cleanup(true);
    physics_world_destroy();
    return seconds;
}

double bullet_run()
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity({0, -9.81f, 0});
    btBoxShape floor_shape({20, 0.5f, 20});
    btBoxShape box_shape({half, half, half});
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    // A mass of zero makes a static body in Bullet, so the floor keeps zero inertia and the
    // calculation is skipped.
    auto add = [&](btCollisionShape* shape, float mass, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    };
    add(&floor_shape, 0, {0, -0.5f, 0});
    for (int i = 0; i < resting + falling; ++i)
        add(&box_shape, 0.125f, box_position(i));
    const auto start = clock_type::now();
    // The fixed step equals the frame length, so each call takes one substep; the limit of 2 is
    // not reached.
    for (int frame = 0; frame < frames; ++frame)
        world.stepSimulation(1.0f / 60, 2, 1.0f / 60);
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    // The world holds plain pointers, and the bodies, declared after it, are freed before it. They
    // must be taken out first.
    for (auto& body : bodies)
        world.removeRigidBody(body.get());
    return seconds;
}

void physics_step_vs_bullet(benchmark::State& state)
{
    // Each run builds and tears down its own world and returns only the seconds its frames took,
    // so no state passes between iterations.
    physics_bench::against_bullet(state, world_run, bullet_run);
}

} // namespace

BENCHMARK(physics_step_vs_bullet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
