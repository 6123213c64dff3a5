// The particle solver's step against Bullet's own ray test of the same
// moves, in the same run: 16,383 particles of a particle system (the
// debris preset's values) over a floor and 20 boxes, one step of 1/60 s
// (forces, the motion limit, the swept move against the shapes with its
// answer to each hit) on the stepping thread alone, vs a btCollisionWorld
// holding the same shapes that casts each particle's move of the step
// (rayTest with the closest-hit callback) and does nothing more. The
// counter "vs_bullet" is our time over Bullet's (aim: 1.0). A second
// benchmark runs the fluid's step (density, pressure and viscosity on the
// hashed grid besides) against the same peer.

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "physics_bench.h"
#include "physics/px/px_particles.h"

namespace {

constexpr u32 particle_count = 16383;
constexpr int box_count = 20;
constexpr float step = 1.0f / 60;

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

px::vec3 box_position(int i)
{
    return {float(i % 5) * 6.0f - 12.0f, 0.5f, float(i / 5) * 6.0f - 9.0f};
}

// The particles' start: a 128 x 128 sheet over the boxes, 1 to 2 m up,
// falling at 3 m/s and drifting.
struct particle_start {
    px::vec3 position;
    px::vec3 velocity;
    u32 index;
};

std::vector<particle_start> starts()
{
    std::vector<particle_start> all;
    for (u32 i = 0; i < particle_count; ++i) {
        const float x = float(i % 128) * 0.25f - 16, z = float(i / 128) * 0.25f - 16;
        all.push_back({{x, 1.0f + float(i % 7) * 0.15f, z}, {0.5f, -3, 0.2f}, i});
    }
    return all;
}

class ours {
public:
    explicit ours(bool fluid)
    {
        px::scene_desc desc;
        m_scene = m_sdk.create_scene(desc);
        m_material = m_sdk.create_material(0.5f, 0.5f, 0);
        add_static({0, -0.5f, 0}, {40, 0.5f, 40});
        for (int i = 0; i < box_count; ++i)
            add_static(box_position(i), {0.5f, 0.5f, 0.5f});
        px::particle_parameters p;
        p.max_particles = particle_count;
        p.fluid = fluid;
        p.max_motion_distance = 1.0f / 12;
        p.rest_offset = p.contact_offset = 0.01f;
        p.restitution = 0.3f;
        p.dynamic_friction = 0.4f;
        p.static_friction = 0.3f;
        p.damping = 0.1f;
        p.rest_particle_distance = 0.25f;
        p.particle_mass = 1000 * 0.25f * 0.25f * 0.25f;
        m_particles = px::create_particle_system(p);
        m_scene->add_particle_system(*m_particles);
    }
    ~ours()
    {
        m_scene->release();
        m_particles->release();
        for (px::rigid_static* a : m_statics)
            a->release();
    }

    double run(const std::vector<particle_start>& all)
    {
        std::vector<u32> indices(all.size());
        for (u32 i = 0; i < all.size(); ++i)
            indices[i] = i;
        m_particles->release_particles(u32(indices.size()), indices.data(), sizeof(u32));
        m_particles->create_particles(u32(all.size()), &all[0].index, &all[0].position, &all[0].velocity,
                                      sizeof(particle_start));
        const clock_type::time_point start = clock_type::now();
        m_scene->simulate(step);
        return seconds_since(start);
    }

private:
    void add_static(const px::vec3& at, const px::vec3& half)
    {
        px::rigid_static* a = m_sdk.create_rigid_static({{}, at});
        a->create_shape(px::box_geometry{half}, m_material);
        m_scene->add_actor(*a);
        m_statics.push_back(a);
    }

    px::physics m_sdk;
    px::scene* m_scene = nullptr;
    px::material* m_material = nullptr;
    std::vector<px::rigid_static*> m_statics;
    px::particle_system* m_particles = nullptr;
};

class peer {
public:
    peer()
    {
        add_box({0, -0.5f, 0}, {40, 0.5f, 40});
        for (int i = 0; i < box_count; ++i)
            add_box(box_position(i), {0.5f, 0.5f, 0.5f});
        m_world.updateAabbs();
    }
    ~peer()
    {
        for (auto& object : m_objects)
            m_world.removeCollisionObject(object.get());
    }

    double run(const std::vector<particle_start>& all)
    {
        const clock_type::time_point start = clock_type::now();
        u32 hits = 0;
        for (const particle_start& p : all) {
            const btVector3 from(p.position.x, p.position.y, p.position.z);
            const btVector3 v(p.velocity.x, p.velocity.y - 9.81f * step, p.velocity.z);
            const btVector3 to = from + v * step;
            btCollisionWorld::ClosestRayResultCallback found(from, to);
            m_world.rayTest(from, to, found);
            hits += found.hasHit();
        }
        benchmark::DoNotOptimize(hits);
        return seconds_since(start);
    }

private:
    void add_box(const px::vec3& at, const px::vec3& half)
    {
        m_shapes.push_back(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)));
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(m_shapes.back().get());
        object->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
        m_world.addCollisionObject(object.get());
        m_objects.push_back(std::move(object));
    }

    btDefaultCollisionConfiguration m_configuration;
    btCollisionDispatcher m_dispatcher{&m_configuration};
    btDbvtBroadphase m_broadphase;
    btCollisionWorld m_world{&m_dispatcher, &m_broadphase, &m_configuration};
    std::vector<std::unique_ptr<btBoxShape>> m_shapes;
    std::vector<std::unique_ptr<btCollisionObject>> m_objects;
};

void particle_step(benchmark::State& state, bool fluid)
{
    const std::vector<particle_start> all = starts();
    ours solver(fluid);
    peer bullet;
    physics_bench::against_bullet(
        state, [&] { return solver.run(all); }, [&] { return bullet.run(all); });
}

void BM_particle_system_step(benchmark::State& state)
{
    particle_step(state, false);
}
BENCHMARK(BM_particle_system_step)->Unit(benchmark::kMillisecond);

void BM_particle_fluid_step(benchmark::State& state)
{
    particle_step(state, true);
}
BENCHMARK(BM_particle_fluid_step)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
