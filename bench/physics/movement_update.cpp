// Movement controls against Bullet, in the same run, in two cases. Each
// frame every control is moved by move_to_pos, then finished by the
// world's parallel update on the task pool (on_after_simulation under each
// control's writer lock) and the controllers' state commit, which writes
// the kinematic targets. One benchmark iteration is 300 frames of both
// sides; each counter "vs_bullet" is the least wall time of ours over the
// least of Bullet's.
// - movement_update_vs_bullet: 256 non-player controls, whose driven
//   capsules move without collision (mode_free), against a loop writing
//   the same positions into as many Bullet kinematic bodies (aim 2).
// - walking_moves_vs_bullet: 64 walking bodies (player-kind controls,
//   physical mode, so every move is a colliding sweep: up, side, down) on a
//   floor, each circling past a wall that it slides along, against as many
//   Bullet kinematic character controllers making the same moves over the
//   same boxes (aim 1.5).

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bullet_characters.h"
#include "physics/world/nx_world.h"
#include "physics_bench.h"
#include "thread_clock.h"
#include "objects/base/uobject.h"
#include "physics/controllers/controller.h"
#include "physics/world/hit_info.h"
#include "u_character/mov_control_nx.h"

namespace {

constexpr u32 control_count = 256;
constexpr int frame_count = 300;
constexpr float dt = 1.0f / 60;

constexpr u32 walker_count = 64;
constexpr float circle_radius = 1;
// The capsule of a control's stand box (half size 0.35 x 0.9 x 0.35):
// radius 0.35, segment 1.1, its centre 0.9 above the feet.
constexpr float capsule_radius = 0.35f;
constexpr float capsule_segment = 1.1f;
constexpr float centre_height = 0.9f;
// The walls: one per walker, across the outer side of its circle, so that
// each lap slides along it for a while.
const px::vec3 wall_half{0.1f, 1, 1};
constexpr float wall_offset = circle_radius + capsule_radius - 0.15f;
const px::vec3 floor_half{30, 0.5f, 30};

// Control i walks a circle of its own about (3 (i % 16), 0, 3 (i / 16)).
_vec3<float> target_of(u32 i, int frame)
{
    const float a = float(frame) * 0.05f + float(i);
    return {float(i % 16) * 3 + circle_radius * std::cos(a), 0, float(i / 16) * 3 + circle_radius * std::sin(a)};
}

px::vec3 wall_centre(u32 i)
{
    const float x = float(i % 16) * 3, z = float(i / 16) * 3;
    return {x + wall_offset + wall_half.x, wall_half.y, z};
}

struct our_side {
    mov_control::static_params params;
    std::vector<gtl::intrusive_ptr<uobject>> owners;
    std::vector<gtl::intrusive_ptr<mov_control_nx>> controls;
    std::vector<nx_character*> listed;
    std::vector<px::rigid_actor*> boxes;
    mc_updater updater;

    // Walkers stand on a floor beside their walls; the others need none.
    our_side(u32 count, mov_control::mc_type type)
    {
        physics_world_create();
        physics_world_load_cur_scene();
        cnxph_world& world = *physics_world();
        if (type == mov_control::type_player) {
            boxes.push_back(physics_bench::world_box(world, NX_ACTOR_DESC::type_static, {20, -floor_half.y, 20},
                                                     floor_half, "bench_walking_moves"));
            for (u32 i = 0; i < count; ++i)
                boxes.push_back(physics_bench::world_box(world, NX_ACTOR_DESC::type_static, wall_centre(i),
                                                         wall_half, "bench_walking_moves"));
        }
        params.box_size[0] = {capsule_radius, centre_height, capsule_radius};
        params.box_center[0] = {0, centre_height, 0};
        params.mass = 80;
        for (u32 i = 0; i < count; ++i) {
            owners.emplace_back(new uobject);
            const _vec3<float> at = target_of(i, 0);
            owners.back()->xform.c = {at.x, at.y, at.z, 1};
            gtl::intrusive_ptr<mov_control_nx> control(static_cast<mov_control_nx*>(
                mov_control::create(type, gtl::weak_ptr<uobject>(owners.back().get()))));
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
        for (px::rigid_actor*& box : boxes)
            world->actor_release(box);
        physics_world_cleanup(true);
        physics_world_destroy();
    }

    void frame(int index)
    {
        bool reached = false;
        float distance = 0;
        hit_info hit;
        for (u32 i = 0; i < controls.size(); ++i)
            controls[i]->move_to_pos(target_of(i, index), dt, reached, distance, hit);
        updater.update(listed, g_scheduler.worker_count());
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

// Bullet's side of the walk: a collision world with the same boxes and one
// ghost object and kinematic character controller per walker (step 0.5 as
// ours), each frame walking to its target.
// The world is the last member: it lets go of the objects before their
// shapes go.
struct bullet_walkers {
    btBoxShape floor_shape{{floor_half.x, floor_half.y, floor_half.z}};
    btBoxShape wall_shape{{wall_half.x, wall_half.y, wall_half.z}};
    btCapsuleShape capsule{capsule_radius, capsule_segment};
    physics_bench::bullet_characters bullet;

    bullet_walkers()
    {
        bullet.add_static(floor_shape, {20, -floor_half.y, 20});
        for (u32 i = 0; i < walker_count; ++i) {
            const px::vec3 wall = wall_centre(i);
            bullet.add_static(wall_shape, {wall.x, wall.y, wall.z});
        }
        for (u32 i = 0; i < walker_count; ++i) {
            const _vec3<float> at = target_of(i, 0);
            bullet.add_character(capsule, {at.x, at.y + centre_height, at.z}, 0.5f);
        }
    }

    void frame(int index)
    {
        bullet.find_pairs();
        for (u32 i = 0; i < walker_count; ++i) {
            const btVector3 at = bullet.ghosts[i]->getWorldTransform().getOrigin();
            const _vec3<float> target = target_of(i, index);
            bullet.controllers[i]->setWalkDirection({target.x - at.x(), 0, target.z - at.z()});
            bullet.controllers[i]->updateAction(&bullet.world, dt);
        }
    }
};

// Runs 300 frames of each side per iteration and reports the ratio of the
// least wall times.
template <class Ours, class Theirs>
void paired_frames(benchmark::State& state, Ours& ours, Theirs& theirs)
{
    bench::paired_times times;
    int frame = 1;
    for (auto _ : state)
        bench::paired_frames(times, ours, theirs, frame, frame_count);
    state.counters["vs_bullet"] = times.ratio();
}

void movement_update_vs_bullet(benchmark::State& state)
{
    our_side ours(control_count, mov_control::type_human);
    bullet_side theirs;
    paired_frames(state, ours, theirs);
}

// The walkers' lowest feet are reported too: a walker that fell
// through the floor would make the sweeps cheap.
void walking_moves_vs_bullet(benchmark::State& state)
{
    our_side ours(walker_count, mov_control::type_player);
    bullet_walkers theirs;
    paired_frames(state, ours, theirs);
    float lowest = 1e9f;
    for (const auto& control : ours.controls)
        lowest = std::min(lowest, control->pos().y);
    state.counters["lowest_y"] = lowest;
}

} // namespace

BENCHMARK(movement_update_vs_bullet)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(walking_moves_vs_bullet)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
