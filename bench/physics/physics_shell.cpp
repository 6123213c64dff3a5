// Physics shells against plain loops and Bullet, in the same run:
// - the transform coupling: interpolate_transform and one bone callback per
//   element of 100 shells of 20 elements, vs a plain loop of the same
//   matrix products on arrays (counter "vs_raw", aim 1.5);
// - buoyancy: _update_in_water of 200 floating one-element shells (nine
//   samples each), vs Bullet's applyForce at the same nine points of 200
//   bodies with the same damping changes (counter "vs_bullet", aim 1.25),
//   each side the calling thread's processor time.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "animation/skeleton/skeleton_value.h"
#include "core/math/urandom.h"
#include "objects/base/uobject.h"
#include "physics/shells/nx_element.h"
#include "physics/shells/shell_math.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"
#include "thread_clock.h"
#include "uRender/models/model.h"

namespace {

using clock_type = std::chrono::steady_clock;
using object_math::product;
using object_math::unit_axes_of;

constexpr int shell_count = 100;
constexpr int element_count = 20;
constexpr int floating = 200;
constexpr int rounds = 200;

class box_model final : public urender::model {
public:
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return nullptr; }

private:
    str_shared m_name{"bench_box"};
};

// Makes a weightless dynamic cube with sides of 0.5. At density 1 its mass is 0.5 * 0.5 * 0.5 =
// 0.125, the figure the Bullet bodies are given. The result is null when the shape list refuses
// the box.
px::rigid_actor* body(cnxph_world& world, const px::vec3& at, u16 bone)
{
    NX_BOX_SHAPE_DESC box;
    box.geom.half_extents = {0.25f, 0.25f, 0.25f};
    box.material = world.mtrl_preset2mtrl(1);
    // The pointer field carries the bone number itself, not an address, so it must never be
    // dereferenced.
    box.user_data = reinterpret_cast<void*>(uintptr_t(bone));
    NX_ACTOR_DESC desc;
    desc.type = NX_ACTOR_DESC::type_dynamic;
    desc.global_pose.p = at;
    desc.density = 1;
    desc.actor_flags = u16(desc.actor_flags | px::actor_flag::disable_gravity);
    desc.wake_up_counter = 1000;
    if (!desc.shapes.push_back(&box))
        return nullptr;
    return world.actor_create(world.main_scene(), &desc, "bench_physics_shell", 0, 0);
}

// Owns the physics world, the owner objects and their shells for one benchmark. The destructor
// body destroys the shells first, then the world they were built in. The owners are a member, so
// their references drop only after that body has run, and each shell's owner is still there while
// the shell is destroyed.
struct shells_in_world {
    explicit shells_in_world(int count, int elements)
    {
        physics_world_create();
        physics_world_load_cur_scene();
        world = physics_world();
        for (int s = 0; s < count; ++s) {
            owners.push_back(new uobject);
            owners.back()->model = new box_model;
            // Shells stand in rows of twenty, 2 apart: shell 45 gets x = 5 * 2 = 10 and z = 2 * 2
            // = 4. The elements below use the same x and z, so each stack starts at its owner's
            // position.
            owners.back()->xform.c = {float(s % 20) * 2, 3, float(s / 20) * 2, 1};
            cphysics_shell* shell = new cphysics_shell;
            shell->owner_set(owners.back().get());
            for (int e = 0; e < elements; ++e) {
                // Elements stack upward 0.6 apart while the boxes are 0.5 high, which leaves a gap
                // of 0.1 between neighbours.
                const px::vec3 at{float(s % 20) * 2, 3 + float(e) * 0.6f, float(s / 20) * 2};
                // The shell's write lock is taken anew for each element and covers both making the
                // body and adding it to the shell.
                ph_write_lock hold(*shell);
                shell->_create_element(body(*world, at, u16(e)), u16(e), m43f_identity, 0);
            }
            shells.push_back(shell);
        }
    }
    ~shells_in_world()
    {
        for (cphysics_shell*& shell : shells)
            cphysics_shell::destroy(shell, 0);
        physics_world_cleanup(true);
        physics_world_destroy();
    }

    cnxph_world* world = nullptr;
    std::vector<gtl::intrusive_ptr<uobject>> owners;
    std::vector<cphysics_shell*> shells;
};

// ---- the transform coupling ----

double shell_coupling(shells_in_world& setup, std::vector<uskeleton::bone_def>& bones)
{
    // The shells were built by the caller, so the clock sees only the coupling: 200 rounds over
    // 100 shells of 20 callbacks, 400,000 callbacks in one call.
    const auto start = clock_type::now();
    for (int round = 0; round < rounds; ++round)
        for (cphysics_shell* shell : setup.shells) {
            // Each pass starts from a fresh copy of the owner's transform, so what the calls below
            // do to m does not carry over to the next shell or round.
            _matrix m = shell->owner_get()->owner_xform();
            shell->interpolate_transform(m, 0.016f);
            for (int e = 0; e < element_count; ++e)
                shell->callback(m, &bones[e], u32(e));
            benchmark::DoNotOptimize(m);
        }
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// The three matrices one element needs, side by side, so the plain loop walks contiguous memory
// with no shell, lock or callback in between.
struct raw_element {
    _matrix world, shift, bone;
};

double raw_coupling(std::vector<std::vector<raw_element>>& shells, const _matrix& owner)
{
    const auto start = clock_type::now();
    for (int round = 0; round < rounds; ++round)
        for (std::vector<raw_element>& elements : shells) {
            // Worked out again for each shell in each round, not once outside the loops, so the
            // plain side does this work per shell too.
            const _matrix owner_unit = unit_axes_of(owner);
            _matrix m = product(inverse_xform(elements[0].bone), product(elements[0].shift, elements[0].world));
            for (raw_element& e : elements) {
                const _matrix physics = product(e.shift, e.world);
                // The bone matrix is rebuilt only when the element's physics pose and the pose its
                // stored bone gives differ by more than the tolerance. The new value is kept in
                // the array, so later rounds compare against it, and a pose that has not moved can
                // then cost the comparison alone.
                if (!same_pose(physics, product(e.bone, owner_unit), 0.001f))
                    e.bone = unit_axes_of(product(physics, inverse_xform(owner_unit)));
            }
            for (raw_element& e : elements)
                m = e.bone;
            benchmark::DoNotOptimize(m);
        }
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

void coupling_vs_raw(benchmark::State& state)
{
    shells_in_world setup(shell_count, element_count);
    std::vector<uskeleton::bone_def> bones(element_count);
    for (int e = 0; e < element_count; ++e)
        bones[e].id = u16(e);
    std::vector<std::vector<raw_element>> raw(shell_count);
    // The matrices are copied out of the live shells before the first timed round, so both sides
    // start from the same values. The plain loop then changes only its own copies.
    for (int s = 0; s < shell_count; ++s)
        for (cnxph_element* e : setup.shells[s]->elements)
            raw[s].push_back({e->world_xform, e->bone_shift, e->bone_matrix});
    // Both times are summed over the iterations, so the counter is a ratio of totals rather than
    // of single rounds.
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += shell_coupling(setup, bones);
        state.PauseTiming();
        theirs += raw_coupling(raw, setup.owners[0]->xform);
        state.ResumeTiming();
    }
    state.counters["vs_raw"] = ours / theirs;
}

// ---- buoyancy ----

double shell_buoyancy(shells_in_world& setup)
{
    const double start = bench::thread_seconds();
    for (int round = 0; round < rounds; ++round)
        for (cphysics_shell* shell : setup.shells) {
            ph_write_lock hold(*shell);
            // The water height of 10 is the one the Bullet loop subtracts from each point's y. The
            // boxes sit near y = 3, so all of them are submerged. The lock is taken once per shell
            // per round and is part of the measured time.
            shell->_update_in_water(10.0f);
        }
    return bench::thread_seconds() - start;
}

// Does the buoyancy arithmetic on bodies that are never added to a world. Nothing steps them, so
// position and velocity stay as set, and each of the 200 rounds does the same work. Building the
// bodies falls outside the measured time.
double bullet_buoyancy()
{
    btBoxShape shape({0.25f, 0.25f, 0.25f});
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < floating; ++i) {
        btVector3 inertia;
        shape.calculateLocalInertia(0.125f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(0.125f, nullptr, &shape, inertia);
        info.m_startWorldTransform.setOrigin({float(i % 20) * 2, 3, float(i / 20) * 2});
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setLinearVelocity({1, 0, 0});
    }
    const double start = bench::thread_seconds();
    for (int round = 0; round < rounds; ++round)
        for (auto& b : bodies) {
            const btVector3 v = b->getLinearVelocity();
            // A squared speed below 0.04 means slower than 0.2, and such a body is skipped. These
            // bodies keep their starting speed of 1, so none is.
            if (v.length2() < 0.04f)
                continue;
            btVector3 lo, hi;
            b->getAabb(lo, hi);
            const btVector3 com = b->getCenterOfMassPosition();
            // The centre of mass comes first because the force below gives index 0 full weight and
            // each of the eight corners only 0.0005.
            const btVector3 points[9] = {com,
                                         {lo.x(), lo.y(), lo.z()},
                                         {lo.x(), lo.y(), hi.z()},
                                         {hi.x(), lo.y(), hi.z()},
                                         {hi.x(), lo.y(), lo.z()},
                                         {lo.x(), hi.y(), lo.z()},
                                         {lo.x(), hi.y(), hi.z()},
                                         {hi.x(), hi.y(), hi.z()},
                                         {hi.x(), hi.y(), lo.z()}};
            for (int p = 0; p < 9; ++p) {
                const float d = points[p].y() - 10.0f;
                if (d >= 0)
                    continue;
                const float r = urandom::game.unit() * 0.2f - 0.1f;
                // For the centre at y = 3, d is -7. With r = 0 the force is 0.125 * 1 * 0.5 * (7 +
                // 4) = 0.6875 upward; r varies the depth part only, not the added 4.
                const float f = (1 / b->getInvMass()) * (p == 0 ? 1.0f : 0.0005f) * 0.5f * (-d * (1 + r) + 4);
                // Deeper points damp more. At d = -7 the angular value is 1 - exp(-3.7), about
                // 0.975. The added 0.2 keeps both values above zero even at the surface. Each
                // submerged point overwrites the one before it, so the last one's damping stays.
                b->setDamping(1 - std::exp(-(std::fabs(4 * d) + 0.2f)), 1 - std::exp(-(std::fabs(0.5f * d) + 0.2f)));
                // Bullet takes the point as an offset from the centre of mass, not as a world
                // position. The centre itself gives a zero offset and so no torque.
                b->applyForce({0, f, 0}, points[p] - com);
            }
        }
    const double seconds = bench::thread_seconds() - start;
    for (auto& b : bodies)
        b->clearForces();
    return seconds;
}

void buoyancy_vs_bullet(benchmark::State& state)
{
    shells_in_world setup(floating, 1);
    for (cphysics_shell* shell : setup.shells) {
        // Each shell here was built with exactly one element, so index 0 is the whole shell.
        cnxph_element& e = *shell->elements[0];
        e.raise_flag(cphysics_base::phf_in_water);
        // The same starting velocity as the Bullet bodies get.
        e.dynamic()->set_linear_velocity({1, 0, 0});
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += shell_buoyancy(setup);
        state.PauseTiming();
        theirs += bullet_buoyancy();
        state.ResumeTiming();
    }
    state.counters["vs_bullet"] = ours / theirs;
}

} // namespace

BENCHMARK(coupling_vs_raw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(buoyancy_vs_bullet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
