// The force fields' step against Bullet doing the same work directly, in
// the same run: 12 active radial-push fields (linear kernel, spherical
// coordinates, a sphere of 3 m each) over 500 dynamic boxes, one substep:
// base_force_field::simulate of each field (gathering through a scene
// overlap, the kernel through its coordinates, the forces), vs a
// btGhostObject per sphere gathering the same bodies through the
// broadphase, a boolean sphere-box test per pair it met (what a field needs
// to know of a pair) and applyCentralForce with the same force. The counter
// "vs_bullet" is our time over Bullet's (aim: 1.3), each the processor
// time of the calling thread, which does both sides' work.

#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "physics_bench.h"
#include "thread_clock.h"
#include "physics/force_fields/force_field.h"

namespace {

constexpr int bodies = 500;
constexpr int fields = 12;
constexpr int steps = 200;
constexpr float half = 0.25f;
constexpr float radius = 3;
constexpr float gain = 2, speed = 5;

btVector3 body_position(int i) { return {float(i % 25) - 12.0f, 1.0f, float(i / 25) - 10.0f}; }
btVector3 field_position(int i) { return {float(i % 4) * 6.0f - 9.0f, 1.0f, float(i / 4) * 6.0f - 6.0f}; }

// The sphere meets the body's box: the centre, in the box's frame, lies
// within the radius of the box's nearest point.
bool sphere_meets_box(const btVector3& centre, const btRigidBody& body)
{
    const btVector3 local = body.getWorldTransform().invXform(centre);
    btVector3 outside(std::fabs(local.x()) - half, std::fabs(local.y()) - half, std::fabs(local.z()) - half);
    outside.setMax(btVector3(0, 0, 0));
    return outside.length2() <= radius * radius;
}

double fields_run()
{
    physics_world_create();
    physics_world_load_cur_scene();
    cnxph_world& world = *physics_world();
    std::vector<px::rigid_actor*> actors;
    for (int i = 0; i < bodies; ++i)
        actors.push_back(physics_bench::world_box(world, NX_ACTOR_DESC::type_dynamic,
                                                  {body_position(i).x(), 1.0f, body_position(i).z()},
                                                  {half, half, half}, "bench_force_field"));
    std::vector<gtl::intrusive_ptr<base_force_field>> made;
    for (int i = 0; i < fields; ++i) {
        force_field_data data;
        force_field_data::shape_def* sphere = data.shapes.emplace_back();
        sphere->radius = radius;
        data.type_word = u16(force_field_data::type_radial | force_field_data::flag_rigid | force_field_data::flag_active);
        data.params[0] = gain;
        data.params[1] = speed;
        made.emplace_back(new base_force_field(data));
        made.back()->create();
        _matrix at = m4f_identity;
        const btVector3 p = field_position(i);
        at.c = {p.x(), p.y(), p.z(), 1};
        made.back()->update_xform(at);
    }
    const double start = bench::thread_seconds();
    for (int step = 0; step < steps; ++step)
        for (const auto& field : made)
            field->simulate(1.0f / 60);
    const double seconds = bench::thread_seconds() - start;
    for (const auto& field : made)
        field->destroy();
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
    btGhostPairCallback ghost_pairs;
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    btBoxShape box_shape({half, half, half});
    btSphereShape sphere_shape(radius);
    std::vector<std::unique_ptr<btRigidBody>> boxes;
    for (int i = 0; i < bodies; ++i) {
        btVector3 inertia;
        box_shape.calculateLocalInertia(0.125f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(0.125f, nullptr, &box_shape, inertia);
        info.m_startWorldTransform.setOrigin(body_position(i));
        boxes.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(boxes.back().get());
    }
    std::vector<std::unique_ptr<btGhostObject>> ghosts;
    for (int i = 0; i < fields; ++i) {
        ghosts.push_back(std::make_unique<btGhostObject>());
        ghosts.back()->setCollisionShape(&sphere_shape);
        btTransform at;
        at.setIdentity();
        at.setOrigin(field_position(i));
        ghosts.back()->setWorldTransform(at);
        ghosts.back()->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world.addCollisionObject(ghosts.back().get());
    }
    const double start = bench::thread_seconds();
    for (int step = 0; step < steps; ++step) {
        world.updateAabbs();
        world.getBroadphase()->calculateOverlappingPairs(world.getDispatcher());
        for (const auto& ghost : ghosts) {
            const btVector3 centre = ghost->getWorldTransform().getOrigin();
            for (int k = 0; k < ghost->getNumOverlappingObjects(); ++k) {
                btRigidBody* body = btRigidBody::upcast(ghost->getOverlappingObject(k));
                if (!body || !sphere_meets_box(centre, *body))
                    continue;
                const btVector3 d = body->getCenterOfMassPosition() - centre;
                const float r = d.length();
                if (r > radius || r < 1e-4f)
                    continue;
                const btVector3 n = d / r;
                body->applyCentralForce(n * (gain * (speed - n.dot(body->getLinearVelocity()))));
                body->activate();
            }
        }
    }
    const double seconds = bench::thread_seconds() - start;
    for (auto& ghost : ghosts)
        world.removeCollisionObject(ghost.get());
    for (auto& body : boxes)
        world.removeRigidBody(body.get());
    return seconds;
}

void force_field_simulate_vs_bullet(benchmark::State& state)
{
    physics_bench::against_bullet(state, fields_run, bullet_run);
}

} // namespace

BENCHMARK(force_field_simulate_vs_bullet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
