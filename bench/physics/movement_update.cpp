// Non-player movement against a plain loop, in the same run: 256
// non-player movement controls in the working world, each frame moved by
// move_to_pos (a driven capsule, no collision) and finished by the world's
// parallel update on the task pool (on_after_simulation under each
// control's writer lock) and the controllers' state commit, which writes
// the kinematic targets; against a loop writing the same positions into
// as many Bullet kinematic bodies. One benchmark iteration is 300 frames
// of both; the counter "vs_bullet" is the least wall time of ours over the
// least of Bullet's (aim 2).

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "physics/world/nx_world.h"
#include "thread_clock.h"
#include "objects/base/uobject.h"
#include "physics/controllers/controller.h"
#include "physics/world/hit_info.h"
#include "u_character/mov_control_nx.h"

namespace {

constexpr u32 control_count = 256;
constexpr int frame_count = 300;
constexpr float dt = 1.0f / 60;

// Control i walks a circle of its own.
_vec3<float> target_of(u32 i, int frame)
{
    const float a = float(frame) * 0.05f + float(i);
    return {float(i % 16) * 3 + std::cos(a), 0, float(i / 16) * 3 + std::sin(a)};
}

struct our_side {
    mov_control::static_params params;
    std::vector<gtl::intrusive_ptr<uobject>> owners;
    std::vector<gtl::intrusive_ptr<mov_control_nx>> controls;
    std::vector<nx_character*> listed;
    mc_updater updater;

    our_side()
    {
        physics_world_create();
        physics_world_load_cur_scene();
        params.box_size[0] = {0.35f, 0.9f, 0.35f};
        params.box_center[0] = {0, 0.9f, 0};
        params.mass = 80;
        for (u32 i = 0; i < control_count; ++i) {
            owners.emplace_back(new uobject);
            const _vec3<float> at = target_of(i, 0);
            owners.back()->xform.c = {at.x, at.y, at.z, 1};
            gtl::intrusive_ptr<mov_control_nx> control(static_cast<mov_control_nx*>(
                mov_control::create(mov_control::type_human, gtl::weak_ptr<uobject>(owners.back().get()))));
            control->params = &params;
            control->on_load_static_data();
            control->setup();
            controls.push_back(control);
            listed.push_back(control.get());
        }
        physics_world()->update_queues();
        physics_world()->controller_manager()->commitControllersCreationUnsafe();
        updater.record(listed);
    }
    ~our_side()
    {
        for (auto& control : controls)
            control->destroy();
        cnxph_world* world = physics_world();
        world->update_queues();
        world->controller_manager()->commitControllersCreationUnsafe();
        world->update_queues();
        controls.clear();
        physics_world_cleanup(true);
        physics_world_destroy();
    }

    void frame(int index)
    {
        bool reached = false;
        float distance = 0;
        hit_info hit;
        for (u32 i = 0; i < control_count; ++i)
            controls[i]->move_to_pos(target_of(i, index), dt, reached, distance, hit);
        updater.update(listed, g_scheduler.worker_count());
        updater.record(listed);
        physics_world()->controller_manager()->commitControllersStateUnsafe();
    }
};

struct bullet_side {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btCapsuleShape capsule{0.35f, 1.1f};
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    bullet_side()
    {
        for (u32 i = 0; i < control_count; ++i) {
            const _vec3<float> at = target_of(i, 0);
            states.push_back(std::make_unique<btDefaultMotionState>(
                btTransform(btQuaternion::getIdentity(), {at.x, at.y + 0.9f, at.z})));
            btRigidBody::btRigidBodyConstructionInfo info(0, states.back().get(), &capsule);
            bodies.push_back(std::make_unique<btRigidBody>(info));
            bodies.back()->setCollisionFlags(bodies.back()->getCollisionFlags() |
                                             btCollisionObject::CF_KINEMATIC_OBJECT);
            bodies.back()->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(bodies.back().get());
        }
    }
    ~bullet_side()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }

    void frame(int index)
    {
        for (u32 i = 0; i < control_count; ++i) {
            const _vec3<float> at = target_of(i, index);
            states[i]->setWorldTransform(btTransform(btQuaternion::getIdentity(), {at.x, at.y + 0.9f, at.z}));
        }
    }
};

void movement_update_vs_bullet(benchmark::State& state)
{
    our_side ours;
    bullet_side theirs;
    bench::paired_times times;
    int frame = 1;
    for (auto _ : state) {
        const int first = frame;
        const double our_time = bench::wall_time([&] {
            for (int f = first; f < first + frame_count; ++f)
                ours.frame(f);
        });
        const double their_time = bench::wall_time([&] {
            for (int f = first; f < first + frame_count; ++f)
                theirs.frame(f);
        });
        times.add(our_time, their_time);
        frame += frame_count;
    }
    state.counters["vs_bullet"] = times.ratio();
}

} // namespace

BENCHMARK(movement_update_vs_bullet)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
