// The force fields' step against Bullet doing the same work directly, in
// the same run: 12 active radial-push fields (linear kernel, spherical
// coordinates, a sphere of 3 m each) over 500 dynamic boxes, one substep:
// base_force_field::simulate of each field (gathering through a scene
// overlap, the kernel through its coordinates, the forces), vs a
// btGhostObject per sphere gathering the same bodies through the
// broadphase, a boolean sphere-box test per pair it met (what a field needs
// to know of a pair) and applyCentralForce. The peer's push is the math a
// field must do for each body it pushes, written out over Bullet's bodies:
// into the field's frame by its rotation, the spherical coordinates, the
// general linear kernel (its two matrix terms when not zero, its noise
// step and falloff), back out by the rotation. The counter "vs_bullet" is
// our time over Bullet's (aim: 1.3), each the processor time of the calling
// thread, which does both sides' work.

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

// The field's push as plain code: a rotation, the linear kernel's values
// (the radial field's: a velocity gain along the radius towards a target
// speed; the rest zero, as the field's data gives them) and the noise state.
struct field_push {
    btQuaternion rotation{0, 0, 0, 1};
    btVector3 constant{0, 0, 0};
    btScalar position_gain[9] = {};
    btVector3 position_target{0, 0, 0};
    btScalar velocity_gain[9] = {gain, 0, 0, 0, 0, 0, 0, 0, 0};
    btVector3 velocity_target{speed, 0, 0};
    btVector3 falloff_linear{0, 0, 0}, falloff_quadratic{0, 0, 0};
    btVector3 noise{0, 0, 0};
};

unsigned noise_state = 42;

bool all_zero(const btScalar (&m)[9])
{
    for (btScalar v : m)
        if (v != 0)
            return false;
    return true;
}

// A 3x3 by columns times a vector.
btVector3 times(const btScalar (&m)[9], const btVector3& v)
{
    return {m[0] * v.x() + m[3] * v.y() + m[6] * v.z(), m[1] * v.x() + m[4] * v.y() + m[7] * v.z(),
            m[2] * v.x() + m[5] * v.y() + m[8] * v.z()};
}

btVector3 rotate(const btQuaternion& q, const btVector3& v)
{
    const btVector3 u(q.x(), q.y(), q.z());
    const btVector3 t = u.cross(v) * 2;
    return v + t * q.w() + u.cross(t);
}

btVector3 rotate_back(const btQuaternion& q, const btVector3& v)
{
    return rotate(btQuaternion(-q.x(), -q.y(), -q.z(), q.w()), v);
}

// The kernel's force along the radius for distance r and radial speed w.
btScalar kernel_force(const field_push& k, btScalar r, btScalar w)
{
    const btVector3 d(k.position_target.x() - r, 0, 0);
    btVector3 f = k.constant;
    if (!all_zero(k.velocity_gain))
        f += times(k.velocity_gain, k.velocity_target - btVector3(w, 0, 0));
    if (!all_zero(k.position_gain))
        f += times(k.position_gain, d);
    unsigned state = noise_state = noise_state * 2147001325u + 715136305u;
    for (int i = 0; i < 3; ++i) {
        if (k.noise[i] == 0)
            continue;
        f[i] *= (btScalar(state & 0xFFFF) * 65537.0f / 2147483648.0f - 1) * k.noise[i] + 1;
        state >>= 8;
    }
    const btScalar falloff = k.falloff_linear.length2() + k.falloff_quadratic.length2();
    if (falloff != 0) {
        const btScalar l = k.falloff_linear.x() + k.falloff_linear.y() + k.falloff_linear.z();
        const btScalar q = k.falloff_quadratic.x() + k.falloff_quadratic.y() + k.falloff_quadratic.z();
        const btScalar at = d.length();
        f *= 1 / (1 + l * at + q * at * at);
    }
    return f.x();
}

void push(const field_push& k, const btVector3& centre, btRigidBody& body)
{
    const btVector3 q = rotate_back(k.rotation, body.getCenterOfMassPosition() - centre);
    const btVector3 u = rotate_back(k.rotation, body.getLinearVelocity());
    const btScalar r2 = q.length2();
    const btScalar r = r2 > 1e-8f ? std::sqrt(r2) : 0;
    const btVector3 n = r2 > 1e-8f ? q * (1 / r) : btVector3(0, 0, 0);
    body.applyCentralForce(rotate(k.rotation, n) * kernel_force(k, r, n.dot(u)));
    body.activate();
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
    field_push kernel;
    benchmark::DoNotOptimize(kernel); // its values are data, as a field's are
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
                if ((body->getCenterOfMassPosition() - centre).length2() > radius * radius)
                    continue;
                push(kernel, centre, *body);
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
