// The physics layer's particle systems: particles fall and rest on static
// shapes a rest offset above them, bounce and slide by their material
// values, keep to the motion limit, take forces by mode, skip what the
// filter shader suppresses; fluids press crowded particles apart; the
// split over a dispatcher gives the same answer as the stepping thread
// alone.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "physics/px/px_particles.h"

namespace {

using namespace px;

// Steps small particle scenes at 60 Hz and compares the resulting positions and velocities with
// values worked out by hand. The fixture builds a scene over a ground box whose top is at y = 0,
// adds one particle system to it, and seeds particles under indices the test picks; those same
// indices read the results back. A test therefore calls make_scene, then make, then add, and only
// then run. Particles, scene and ground live in fixture pointers that the destructor releases if
// they are still set.
constexpr float step = 1.0f / 60;

u16 keep_all(u32, filter_data, u32, filter_data, u16& flags, const void*, u32)
{
    flags = pair_flag::solve_contact | pair_flag::detect_discrete_contact;
    return filter_flag::keep;
}

// Suppresses pairs whose shape's word 0 is 7.
u16 suppress_seven(u32, filter_data, u32, filter_data shape, u16& flags, const void*, u32)
{
    // Set for both outcomes, so the return value alone tells a suppressed pair from a kept one.
    flags = pair_flag::solve_contact;
    return shape.word0 == 7 ? filter_flag::suppress : filter_flag::keep;
}

// Runs each task on a thread of its own, joined at the end of the test.
class thread_dispatcher final : public cpu_dispatcher {
public:
    // Destroying a std::thread that is still joinable ends the program, so each one is joined
    // before the vector goes.
    ~thread_dispatcher() override
    {
        for (std::thread& t : threads)
            t.join();
    }
    // The task is copied into the thread's lambda, so the caller's reference may end once this
    // returns. The counter and the vector have no lock: calls must come from one thread at a time.
    void submit(const task& work) override
    {
        ++submitted;
        threads.emplace_back([work] { work(); });
    }
    u32 worker_count() const override { return 4; }

    std::vector<std::thread> threads;
    u32 submitted = 0;
};

class px_particles : public ::testing::Test {
protected:
    void make_scene(filter_shader shader = keep_all, cpu_dispatcher* dispatcher = nullptr)
    {
        scene_desc desc;
        desc.shader = shader;
        desc.dispatcher = dispatcher;
        world = sdk.create_scene(desc);
        mtl = sdk.create_material(0.5f, 0.5f, 0);
        // Centred at -0.5 with a half height of 0.5, the box spans y from -1 to 0, so heights in
        // the tests read directly as gaps above the ground.
        ground = sdk.create_rigid_static({{}, {0, -0.5f, 0}});
        ground->create_shape(box_geometry{{20, 0.5f, 20}}, mtl);
        world->add_actor(*ground);
    }
    // Runs while sdk still exists, since members are destroyed after this body. A test that
    // releases one of these itself must set its pointer to null, or it would be released twice
    // here.
    ~px_particles() override
    {
        if (particles)
            particles->release();
        if (world)
            world->release();
        if (ground)
            ground->release();
    }

    // Fills in room for 4096 particles when the test names no limit, because creation refuses
    // zero. Returns null when creation fails, so tests assert on the result before adding
    // particles.
    particle_system* make(particle_parameters p)
    {
        if (p.max_particles == 0)
            p.max_particles = 4096;
        particles = create_particle_system(p);
        if (particles)
            world->add_particle_system(*particles);
        return particles;
    }

    struct seed {
        vec3 position;
        vec3 velocity;
        u32 index;
    };
    u32 add(const std::vector<seed>& seeds)
    {
        // Each pointer addresses a field of the first seed and the stride of one whole seed steps
        // to the next. Taking seeds[0] means the list must not be empty. The result is the number
        // of particles made.
        return particles->create_particles(u32(seeds.size()), &seeds[0].index, &seeds[0].position,
                                           &seeds[0].velocity, sizeof(seed));
    }
    u32 add(u32 index, const vec3& p, const vec3& v = {}) { return add({{p, v, index}}); }

    void run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            world->simulate(step);
    }

    physics sdk;
    scene* world = nullptr;
    material* mtl = nullptr;
    rigid_static* ground = nullptr;
    particle_system* particles = nullptr;
};

TEST_F(px_particles, particles_fall_and_rest_a_rest_offset_above_the_ground)
{
    make_scene();
    particle_parameters p;
    p.rest_offset = 0.02f;
    ASSERT_TRUE(make(p));
    ASSERT_EQ(add({{{0, 2, 0}, {}, 0}, {{3, 1, -2}, {}, 7}}), 2u);
    // Free fall from 2 m takes about 0.64 s, or 39 steps, so 90 steps leave time to settle.
    run(90);
    for (u32 i : {0u, 7u}) {
        EXPECT_NEAR(particles->positions()[i].y, 0.02f, 0.003f) << i;
        EXPECT_LT(std::fabs(particles->velocities()[i].y), 1e-4f) << i;
    }
    EXPECT_EQ(particles->particle_count(), 2u);
    // The range is the highest index in use plus one, so indices 0 and 7 give 8 although two
    // particles exist.
    EXPECT_EQ(particles->valid_range(), 8u);
    const bounds3 b = particles->world_bounds(1);
    EXPECT_NEAR(b.min.x, 0, 1e-4f);
    EXPECT_NEAR(b.max.x, 3, 1e-4f);
}

TEST_F(px_particles, particles_rest_on_a_triangle_mesh_and_past_it_on_a_plane)
{
    make_scene();
    const vec3 corners[] = {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}};
    // Both triangles are wound so that their normals point up, towards the falling particle.
    const u32 faces[] = {0, 2, 1, 0, 3, 2};
    triangle_mesh* mesh = sdk.create_triangle_mesh(corners, 4, faces, 2);
    ASSERT_NE(mesh, nullptr);
    rigid_static* level = sdk.create_rigid_static({});
    triangle_mesh_geometry g;
    g.mesh = mesh;
    level->create_shape(g, mtl);
    // The plane's normal (its local +x) turned up, 3 m down.
    rigid_static* bottom = sdk.create_rigid_static({{0, 0, 0.70710678f, 0.70710678f}, {0, -3, 0}});
    bottom->create_shape(plane_geometry{}, mtl);
    world->add_actor(*level);
    world->add_actor(*bottom);
    // Without this, particle 1 would stop at y = 0 and not reach the plane. At x = 3 it starts
    // outside the mesh, which ends at x = 1.
    world->remove_actor(*ground);
    particle_parameters p;
    p.rest_offset = 0.02f;
    ASSERT_TRUE(make(p));
    add(0, {0.5f, 2, 0.5f});
    add(1, {3, 2, 0});
    run(300);
    EXPECT_NEAR(particles->positions()[0].y, 1.02f, 0.003f) << "on the mesh";
    EXPECT_NEAR(particles->positions()[1].y, -2.98f, 0.003f) << "on the plane";
    // The shape refers to the mesh by pointer, so the actors leave the scene and are released
    // before the mesh is.
    world->remove_actor(*level);
    world->remove_actor(*bottom);
    level->release();
    bottom->release();
    mesh->release();
}

TEST_F(px_particles, a_fast_particle_bounces_by_its_restitution)
{
    make_scene();
    particle_parameters p;
    p.restitution = 0.5f;
    // Well above the 6 / 60 = 0.1 m moved per step, so the limit does not alter the speed being
    // tested.
    p.max_motion_distance = 1;
    p.gravity = false;
    ASSERT_TRUE(make(p));
    add(0, {0, 0.5f, 0}, {0, -6, 0});
    run(10);
    EXPECT_NEAR(particles->velocities()[0].y, 3, 1e-3f) << "half the approach, upward";
    EXPECT_GT(particles->positions()[0].y, 0.1f);
}

TEST_F(px_particles, friction_stops_a_slide_on_the_ground)
{
    make_scene();
    particle_parameters p;
    p.dynamic_friction = 0.5f;
    ASSERT_TRUE(make(p));
    add(0, {0, 0.011f, 0}, {1, 0, 0});
    run(60);
    EXPECT_EQ(particles->velocities()[0], (vec3{}));
    // Each step gravity presses it with 9.81 / 60 m/s, of which friction
    // takes half off the slide: about 12 steps.
    EXPECT_GT(particles->positions()[0].x, 0.1f);
    // Slowing evenly from 1 m/s to rest over about 0.2 s covers roughly 0.1 m; friction half as
    // strong would go about twice as far and fail here.
    EXPECT_LT(particles->positions()[0].x, 0.15f);
}

TEST_F(px_particles, a_move_keeps_to_the_motion_limit_and_never_tunnels)
{
    make_scene();
    particle_parameters p;
    // Over a step of 1/60 s this caps the speed at 0.05 * 60 = 3 m/s, which the velocity must show
    // as well as the position.
    p.max_motion_distance = 0.05f;
    p.gravity = false;
    ASSERT_TRUE(make(p));
    add(0, {0, 5, 0}, {100, 0, 0});
    add(1, {0, 0.5f, 0}, {0, -1000, 0});
    run(1);
    EXPECT_NEAR(particles->positions()[0].x, 0.05f, 1e-5f);
    EXPECT_NEAR(particles->velocities()[0].x, 3, 1e-3f);
    // At 0.05 m a step the fast particle needs about ten steps to reach the ground; the rest would
    // carry it well below if it were not stopped.
    run(30);
    EXPECT_GT(particles->positions()[1].y, 0) << "stopped on the ground";
}

TEST_F(px_particles, indices_in_use_past_the_end_or_not_finite_make_nothing)
{
    make_scene();
    particle_parameters p;
    p.max_particles = 8;
    ASSERT_TRUE(make(p));
    // Only the first seed counts: the second repeats index 3, index 8 is past the last slot, 7,
    // and the fourth has a NaN position.
    EXPECT_EQ(add({{{0, 1, 0}, {}, 3}, {{0, 1, 0}, {}, 3}, {{0, 1, 0}, {}, 8}, {{NAN, 1, 0}, {}, 4}}), 1u);
    EXPECT_TRUE(particles->is_valid(3));
    EXPECT_FALSE(particles->is_valid(4));
    EXPECT_EQ(particles->valid_range(), 4u);
    // Index 5 was never made. Releasing it must change nothing, so the count ends at 0 rather than
    // wrapping below it.
    const u32 gone[] = {3, 5};
    particles->release_particles(2, gone, sizeof(u32));
    EXPECT_EQ(particles->particle_count(), 0u);
    EXPECT_EQ(particles->valid_range(), 0u);
    EXPECT_TRUE(particles->world_bounds().empty());
    EXPECT_EQ(create_particle_system({}), nullptr) << "no particles";
    particle_parameters fluid;
    fluid.max_particles = 4;
    fluid.fluid = true;
    fluid.rest_particle_distance = 0;
    EXPECT_EQ(create_particle_system(fluid), nullptr) << "a fluid without spacing";
}

TEST_F(px_particles, parameters_that_are_not_finite_or_negative_take_safe_values)
{
    make_scene();
    particle_parameters p;
    p.max_motion_distance = NAN;
    p.rest_offset = -1;
    p.restitution = INFINITY;
    p.dynamic_friction = NAN;
    p.damping = -3;
    p.external_acceleration = {NAN, 0, 0};
    ASSERT_TRUE(make(p));
    // A NaN limit falls back to the default, while the infinite restitution becomes 0.
    EXPECT_EQ(particles->parameters().max_motion_distance, particle_parameters{}.max_motion_distance);
    EXPECT_EQ(particles->parameters().restitution, 0.0f);
    add(0, {0, 1, 0}, {0, -2, 0});
    run(90);
    EXPECT_NEAR(particles->positions()[0].y, 0.001f, 1e-4f) << "the least gap above the ground";
    // NaN equals nothing, not even itself, so this also fails if the bad friction or acceleration
    // leaks into the velocity.
    EXPECT_EQ(particles->velocities()[0], (vec3{}));
}

TEST_F(px_particles, forces_act_by_mode_at_the_next_step)
{
    make_scene();
    particle_parameters p;
    p.gravity = false;
    // A mass other than 1 separates the modes. A push of 1 gives 1 / 0.5 / 60 = 0.033 m/s as a
    // force and 1 / 0.5 = 2 m/s as an impulse, while the acceleration and velocity change modes
    // ignore mass and give 1/60 and 1 m/s.
    p.particle_mass = 0.5f;
    p.max_motion_distance = 10;
    ASSERT_TRUE(make(p));
    for (u32 i = 0; i < 4; ++i)
        add(i, {float(i) * 2, 5, 0});
    struct push {
        u32 index;
        vec3 force;
    };
    const force_mode modes[] = {force_mode::force, force_mode::acceleration, force_mode::impulse,
                                force_mode::velocity_change};
    for (u32 i = 0; i < 4; ++i) {
        const push one{i, {0, 1, 0}};
        particles->add_forces(1, &one.index, &one.force, sizeof(push), modes[i]);
    }
    run(1);
    EXPECT_NEAR(particles->velocities()[0].y, 2 * step, 1e-5f) << "force / mass over the step";
    EXPECT_NEAR(particles->velocities()[1].y, step, 1e-5f);
    EXPECT_NEAR(particles->velocities()[2].y, 2, 1e-5f) << "impulse / mass";
    EXPECT_NEAR(particles->velocities()[3].y, 1, 1e-5f);
    run(1);
    // A force kept for a second step would double this to 0.067 m/s.
    EXPECT_NEAR(particles->velocities()[0].y, 2 * step, 1e-5f) << "taken once";
}

TEST_F(px_particles, gravity_switched_off_leaves_the_external_acceleration_and_damping)
{
    make_scene();
    particle_parameters p;
    p.gravity = false;
    p.external_acceleration = {0, 1, 0};
    p.damping = 6;
    ASSERT_TRUE(make(p));
    add(0, {0, 1, 0});
    run(1);
    // Damping takes 6 / 60 = 0.1 of the speed after the acceleration is added: 1/60 * 0.9 = 0.015
    // m/s. Damping first would leave the full 1/60.
    EXPECT_NEAR(particles->velocities()[0].y, step * 0.9f, 1e-5f);
}

TEST_F(px_particles, shapes_the_filter_shader_suppresses_let_particles_through)
{
    make_scene(suppress_seven);
    shape* ground_shape = nullptr;
    ground->shapes(&ground_shape, 1);
    ground_shape->set_simulation_filter_data({7, 0, 0, 0});
    ASSERT_TRUE(make({}));
    add(0, {0, 0.5f, 0});
    run(60);
    // The ground box ends at y = -1, so the particle has gone right through it, not merely sunk
    // in.
    EXPECT_LT(particles->positions()[0].y, -1);
}

// A block of particles packed at half the rest spacing.
std::vector<vec3> crowded_block()
{
    std::vector<vec3> at;
    // Six particles a side make 216 in all, with five gaps of 0.05 m, so the block is 0.25 m wide.
    // The lowest layer starts at y = 0.05, clear of the ground.
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y)
            for (int z = 0; z < 6; ++z)
                at.push_back({x * 0.05f, 0.05f + y * 0.05f, z * 0.05f});
    return at;
}

TEST_F(px_particles, a_fluid_presses_crowded_particles_apart_and_rests_on_the_ground)
{
    make_scene();
    particle_parameters p;
    p.fluid = true;
    p.rest_particle_distance = 0.1f;
    p.particle_mass = 1;
    p.stiffness = 20;
    ASSERT_TRUE(make(p));
    const std::vector<vec3> at = crowded_block();
    for (u32 i = 0; i < at.size(); ++i)
        add(i, at[i]);
    run(240);
    const bounds3 b = particles->world_bounds(1);
    // Five gaps at the rest spacing of 0.1 m would make 0.5 m, so the fluid must spread beyond its
    // rest width.
    EXPECT_GT(b.max.x - b.min.x, 0.5f) << "spread wider than it was packed (0.25 m)";
    EXPECT_GE(b.min.y, 0.0f) << "none passed the ground";
}

TEST_F(px_particles, a_split_over_a_dispatcher_gives_the_stepping_threads_answer)
{
    std::vector<vec3> serial;
    // The pass without a dispatcher must come first, as it fills the list that the second pass
    // compares against.
    for (bool split : {false, true}) {
        thread_dispatcher dispatcher;
        make_scene(keep_all, split ? &dispatcher : nullptr);
        particle_parameters p;
        p.fluid = true;
        p.rest_particle_distance = 0.1f;
        p.particle_mass = 1;
        make(p);
        const std::vector<vec3> at = crowded_block();
        std::vector<seed> seeds;
        // Steps of 18 leave unused indices between the particles. The last is 215 * 18 = 3870,
        // still under the 4096 that make provides.
        for (u32 i = 0; i < at.size(); ++i)
            seeds.push_back({at[i], {}, i * 18});
        add(seeds);
        run(20);
        // The comparison has no tolerance. Float sums depend on the order of adding, so a split
        // that gathers contributions in another order can fail here.
        for (u32 i = 0; i < at.size(); ++i)
            if (!split)
                serial.push_back(particles->positions()[i * 18]);
            else
                ASSERT_EQ(particles->positions()[i * 18], serial[i]) << i;
        if (split) {
            // Shows that work really went through the dispatcher; otherwise the second pass could
            // match by running on the stepping thread.
            EXPECT_GT(dispatcher.submitted, 0u);
        }
        // Released inside the loop because the next make_scene overwrites these pointers, and
        // because the scene was given a pointer to the dispatcher, which ends with this pass. The
        // nulls keep the destructor from releasing them again.
        particles->release();
        particles = nullptr;
        world->release();
        world = nullptr;
        ground->release();
        ground = nullptr;
    }
}

} // namespace
