// The physics world's particle effects in the working world: six effects
// from the presets, none past them or for a preset without spacing; the
// slot table fills at 16,383; a particle added and removed before a step
// never reaches the layer, one removed after it stays valid until the
// next step; particles of a preset fall and rest on the floor; extract_data
// packs the displacement; slot indices past the table or stale count as
// none; cleanup leaves held effects empty; the debug view's switch.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "particles/particle_manager.h"
#include "particles/particle.h"
#include "particles/physx_preset.h"
#include "physics/fluids/nx_fluid.h"
#include "physics/force_fields/force_field.h"
#include "physics/forms/collision_filter.h"
#include "physics/world/nx_world.h"
#include "physics/world_box.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using upapi::particle_t;

// Presets with a liquid of particle size 0 and no warm smoke.
class broken_presets final : public upapi::particle_manager {
public:
    // Each call copies the stock preset afresh and edits the copy, so the defaults stay unchanged.
    // The pointer returned leads into this object's own array and is good only while the object
    // lives.
    const upapi::physx_preset* get_physx_preset(upapi::physx_preset_type kind) override
    {
        if (kind == upapi::pp_warm_smoke)
            return nullptr;
        presets[kind] = upapi::default_physx_preset(kind);
        if (kind == upapi::pp_liquids)
            presets[kind].particle_size = 0;
        return &presets[kind];
    }
    upapi::physx_preset presets[upapi::pp_count];
};

struct fluid_world : ::testing::Test {
    void SetUp() override { start(); }
    // Kept apart from SetUp so that a test can tear the world down and start it again with other
    // presets installed. The ASSERTs return from this helper alone; a null world is what TearDown
    // checks for afterwards.
    void start()
    {
        physics_world_create();
        world = physics_world();
        ASSERT_NE(world, nullptr);
        physics_world_load_cur_scene();
        ASSERT_NE(world->main_scene(), nullptr);
        // Centre at y = -0.5 with a half height of 0.5 puts the top face at y = 0, the height the
        // resting tests measure from.
        floor = physics_test::add_box(*world, NX_ACTOR_DESC::type_static, {0, -0.5f, 0}, {20, 0.5f, 20});
    }
    void TearDown() override
    {
        // One test calls TearDown itself and then start. If that start got no world, the
        // framework's own TearDown finds null here and does nothing.
        if (!world)
            return;
        // The floor goes before the scene that contains it. A test that has already released it
        // sets the pointer to null.
        world->actor_release(floor);
        physics_world_cleanup(true);
        physics_world_destroy();
        world = nullptr;
    }
    // The pointer returned carries no count of its own: held keeps the effect, and the next call
    // puts another effect in its place.
    ph_fluid* effect(u8 kind)
    {
        held = world->add_peffect(kind);
        return static_cast<ph_fluid*>(held.get());
    }
    // Frames of one substep each; then one more that waits for the last
    // simulation and starts none.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The clock moves by the same 17 ms that the step is given, so code that reads the
            // time and code that takes the step length agree.
            clock.advance(17);
            world->frame_step(0.017f);
        }
        world->frame_step(0);
        world->lock_simulation();
        world->unlock_simulation();
    }
    static particle_t at(float x, float y, float z)
    {
        particle_t p;
        p.pos = {x, y, z};
        return p;
    }

    level_test::manual_clock clock;
    cnxph_world* world = nullptr;
    px::rigid_actor* floor = nullptr;
    gtl::intrusive_ptr<uphysics::i_ph_peffect> held;
};

TEST_F(fluid_world, six_effects_come_from_the_presets_and_none_past_them)
{
    for (u8 kind = 0; kind < 6; ++kind)
        EXPECT_TRUE(world->add_peffect(kind)) << int(kind);
    EXPECT_FALSE(world->add_peffect(6));
    const ph_fluid& liquid = *effect(upapi::pp_liquids);
    EXPECT_TRUE(liquid.is_fluid()) << "self-colliding";
    EXPECT_EQ(liquid.parameters().collision_group, uphysics::clg_fluid);
    EXPECT_EQ(liquid.parameters().packet_factor, 32u);
    EXPECT_FLOAT_EQ(liquid.parameters().kernel_factor, 2.49f);
    EXPECT_EQ(liquid.parameters().method, 2u);
    const ph_fluid& gas = *effect(upapi::pp_light_gases);
    EXPECT_FALSE(gas.is_fluid());
    // The shift binds tighter than the or, so word0 is the particle group combined with 6 * 32 =
    // 192.
    EXPECT_EQ(gas.simulation_filter_data(), (px::filter_data{uphysics::clg_particles | 6u << 5, 0, 0xFFFFFFFF, 0}));
    EXPECT_FLOAT_EQ(gas.parameters().motion_limit_factor, 6.0f);
    // A new effect has no simulated object yet; the step below makes it, which is why the
    // physx_object checks come after frames.
    EXPECT_EQ(gas.state(), ph_fluid::state_waiting);
    frames(1);
    EXPECT_EQ(gas.state(), ph_fluid::state_live);
    ASSERT_NE(gas.physx_object(), nullptr);
    EXPECT_FALSE(gas.physx_object()->parameters().gravity) << "the light gas's preset has no gravity";
    // The loop and the two calls of effect ask eight times in all, yet six systems are expected:
    // asking for a preset again adds none.
    EXPECT_EQ(world->main_scene()->particle_system_count(), 6u);
    std::vector<nx_fluid_base*> listed;
    nx_fluid_list(*world->main_scene(), listed);
    EXPECT_EQ(listed.size(), 6u) << "the force fields find them";
}

TEST_F(fluid_world, particles_of_a_preset_fall_and_rest_on_the_floor)
{
    ph_fluid& debris = *effect(upapi::pp_rigid_bodies);
    std::vector<particle_t> particles;
    for (int i = 0; i < 10; ++i)
        particles.push_back(at(float(i) * 0.3f, 2, 0));
    // By reference, because add_particle writes the slot into the particle and extract_data later
    // finds the particle's data through that slot. A loop over copies would lose it.
    for (particle_t& p : particles)
        debris.add_particle(p);
    // 150 frames of 17 ms are 2.55 s for a fall of 2 m. The particles in the vector still hold y =
    // 2 until extract_data writes the simulated values back.
    frames(150);
    debris.extract_data(particles.data(), u32(particles.size()), 0);
    EXPECT_EQ(debris.valid_particles_count(), 10u);
    // The floor's top is y = 0, so a particle at rest should sit at the preset's collision
    // distance above it.
    const float rest = upapi::default_physx_preset(upapi::pp_rigid_bodies).rbody_coll_distance;
    for (const particle_t& p : particles) {
        EXPECT_TRUE(debris.particle_is_valid(p.slot()));
        EXPECT_NEAR(p.pos.y, rest, 0.003f);
        EXPECT_NEAR(p.vel.y, 0, 1e-3f);
        EXPECT_NEAR(p.vel0.y, 0, 1e-3f) << "the base velocity takes what the physics changed";
    }
}

TEST_F(fluid_world, a_liquid_settles_into_a_puddle_on_the_floor)
{
    ph_fluid& liquid = *effect(upapi::pp_liquids);
    std::vector<particle_t> particles;
    // A cube of 7 x 7 x 7 = 343 points at 0.04 m spacing, 6 * 0.04 = 0.24 m along an edge. Index
    // 100, for instance, gives 100 % 7 = 2, 14 % 7 = 0 and 100 / 49 = 2, the point (0.08, 0.5,
    // 0.08).
    for (int i = 0; i < 343; ++i)
        particles.push_back(at(float(i % 7) * 0.04f, 0.5f + float(i / 7 % 7) * 0.04f, float(i / 49) * 0.04f));
    for (particle_t& p : particles)
        liquid.add_particle(p);
    frames(240);
    liquid.extract_data(particles.data(), u32(particles.size()), 0);
    px::bounds3 puddle;
    for (const particle_t& p : particles) {
        // Checked before the bounds take the point, since comparisons with NaN are false and a NaN
        // could slip through the box unnoticed.
        ASSERT_TRUE(std::isfinite(p.pos.x) && std::isfinite(p.pos.y) && std::isfinite(p.pos.z));
        puddle.include({p.pos.x, p.pos.y, p.pos.z});
    }
    EXPECT_GE(puddle.min.y, 0.0f) << "none passed the floor";
    EXPECT_LT(puddle.max.y, 0.3f) << "fell from 0.5 m and stayed down";
    EXPECT_GT(puddle.max.x - puddle.min.x, 0.3f) << "spread wider than the 0.24 m block";
}

TEST_F(fluid_world, the_table_fills_at_16383_slots)
{
    ph_fluid& debris = *effect(upapi::pp_rigid_bodies);
    // One particle more than the table has slots, so that the last add meets a full table.
    std::vector<particle_t> particles(16384, at(0, 1, 0));
    for (particle_t& p : particles)
        debris.add_particle(p);
    EXPECT_EQ(debris.valid_particles_count(), 16383u);
    EXPECT_EQ(particles[16382].slot(), 16382u);
    EXPECT_EQ(particles[16383].slot(), particle_t::slot_none) << "the last add changes nothing";
    EXPECT_EQ(debris.pending_creations(), 16383u);
    // With slots 0 to 16382 taken, the hint stands one past the last of them.
    EXPECT_EQ(debris.free_hint(), 16383u);
    frames(1);
    EXPECT_EQ(debris.pending_creations(), 0u) << "all of them made in one step";
    EXPECT_EQ(debris.physx_object()->particle_count(), 16383u);
}

TEST_F(fluid_world, a_particle_added_and_removed_before_a_step_never_reaches_the_layer)
{
    ph_fluid& debris = *effect(upapi::pp_rigid_bodies);
    particle_t first = at(0, 1, 0), second = at(1, 1, 0);
    debris.add_particle(first);
    debris.add_particle(second);
    debris.rem_particle(first);
    EXPECT_EQ(first.slot(), particle_t::slot_none);
    // Removing a particle whose creation is still pending cancels the creation; there is nothing
    // in the layer to release, hence no pending release either.
    EXPECT_EQ(debris.pending_creations(), 1u);
    EXPECT_EQ(debris.pending_releases(), 0u);
    EXPECT_EQ(debris.free_hint(), 0u) << "its slot is free at once";
    particle_t third = at(2, 1, 0);
    debris.add_particle(third);
    EXPECT_EQ(third.slot(), 0u);
    frames(1);
    // The second and third particles; the first was never created.
    EXPECT_EQ(debris.physx_object()->particle_count(), 2u);
}

TEST_F(fluid_world, a_particle_removed_after_creation_stays_valid_until_the_next_step)
{
    ph_fluid& debris = *effect(upapi::pp_rigid_bodies);
    particle_t p = at(0, 1, 0);
    debris.add_particle(p);
    frames(2);
    // Read before the removal, because rem_particle sets the particle's own slot to none.
    const u32 slot = p.slot();
    ASSERT_TRUE(debris.particle_is_valid(slot));
    debris.rem_particle(p);
    EXPECT_TRUE(debris.particle_is_valid(slot));
    EXPECT_EQ(debris.pending_releases(), 1u);
    // The count drops at once while the slot stays valid until the step has carried out the
    // release, so the two disagree in between.
    EXPECT_EQ(debris.valid_particles_count(), 0u);
    frames(1);
    EXPECT_FALSE(debris.particle_is_valid(slot));
    EXPECT_EQ(debris.physx_object()->particle_count(), 0u);
    EXPECT_EQ(debris.free_hint(), slot);
}

TEST_F(fluid_world, extract_data_packs_the_move_clamped_to_16_m)
{
    ph_fluid& debris = *effect(upapi::pp_rigid_bodies);
    particle_t p = at(0, 1, 0);
    debris.add_particle(p);
    // Nothing has been stepped, so the slot still holds (0, 1, 0) with zero velocity, and the
    // edits here count as the move to be packed.
    p.pos.x += 20;
    p.pos.z -= 4;
    p.vel = {1, 0, 0};
    debris.extract_data(&p, 1, 0);
    // Each axis is packed as 32767 * (1 + move / 16), cut to an integer. A move of 20 is clamped
    // to 16 and gives 65534, no move gives 32767, and -4 gives 24575.25, stored as 24575.
    EXPECT_EQ(p.motion[0], 65534);
    EXPECT_EQ(p.motion[1], 32767);
    EXPECT_EQ(p.motion[2], 24575);
    EXPECT_EQ(p.pos.x, 0.0f) << "back at its slot";
    EXPECT_EQ(p.vel.x, 0.0f);
    // The base velocity takes the change from the particle's 1 to the slot's 0, that is 0 + (0 -
    // 1) = -1.
    EXPECT_EQ(p.vel0.x, -1.0f);
}

TEST_F(fluid_world, slot_indices_past_the_table_or_stale_count_as_none)
{
    ph_fluid& debris = *effect(upapi::pp_rigid_bodies);
    particle_t kept = at(0, 1, 0);
    debris.add_particle(kept);
    particle_t stray = at(5, 5, 5);
    // The two top bits belong to the particle side and the bits below them say no slot. With them
    // set, the id as a whole differs from slot_none, so the slot must be masked out first.
    stray.id = 0xC000 | particle_t::slot_none;
    debris.extract_data(&stray, 1, 0);
    EXPECT_EQ(stray.pos.x, 5.0f);
    particle_t stale = at(0, 0, 0);
    stale.set_slot(7);
    debris.rem_particle(stale);
    EXPECT_EQ(debris.valid_particles_count(), 1u) << "a slot never used is not freed";
    // Copied before the removal, so the copy still names the slot that the next line frees.
    // Removing it a second time must not lower the count again.
    particle_t twice = kept;
    debris.rem_particle(kept);
    debris.rem_particle(twice);
    EXPECT_EQ(debris.valid_particles_count(), 0u);
    EXPECT_EQ(twice.id & 0xC000, 0) << "the particle side's bits are kept";
}

TEST_F(fluid_world, cleanup_leaves_held_effects_empty)
{
    ph_fluid& debris = *effect(upapi::pp_rigid_bodies);
    particle_t p = at(0, 1, 0);
    debris.add_particle(p);
    frames(1);
    world->actor_release(floor);
    // The floor is released already; null keeps TearDown from releasing it twice.
    floor = nullptr;
    physics_world_cleanup(true);
    EXPECT_EQ(debris.state(), ph_fluid::state_destroyed);
    EXPECT_EQ(debris.valid_particles_count(), 0u);
    EXPECT_EQ(debris.physx_object(), nullptr);
    particle_t later = at(0, 1, 0);
    debris.add_particle(later);
    EXPECT_EQ(later.slot(), particle_t::slot_none);
    EXPECT_FALSE(world->add_peffect(1)) << "no scene, no effects";
    physics_world_load_cur_scene();
    EXPECT_TRUE(world->add_peffect(1)) << "the next scene has its own";
}

TEST_F(fluid_world, a_preset_without_spacing_or_missing_makes_no_effect)
{
    // SetUp has already built a world from the installed presets, so it has to go before one can
    // start with the broken ones.
    TearDown();
    broken_presets presets;
    upapi::particle_manager* installed = std::exchange(g_particles, &presets);
    support::log_capture log;
    start();
    // The presets are read while the world starts, so the global can go back at once. The refusals
    // below show that the broken data was already taken in.
    g_particles = installed;
    EXPECT_FALSE(world->add_peffect(upapi::pp_liquids));
    EXPECT_FALSE(world->add_peffect(upapi::pp_warm_smoke));
    EXPECT_TRUE(world->add_peffect(upapi::pp_viscous_liquids));
    EXPECT_EQ(log.count("!G physics: the particle preset \"Liquids\" has a particle size of 0"), 1);
    EXPECT_EQ(log.count("!G physics: the particle data has no preset \"Warm Smoke\""), 1);
    frames(1);
    // Six presets less the two refused.
    EXPECT_EQ(world->main_scene()->particle_system_count(), 4u);
}

TEST_F(fluid_world, an_explosion_field_pushes_a_live_effects_particles_away)
{
    ph_fluid& smoke = *effect(upapi::pp_light_gases);
    particle_t p = at(1, 3, 0);
    smoke.add_particle(p);
    // The particle has to exist in the layer before the field can push it, so one step runs before
    // the blast is made.
    frames(1);
    ASSERT_TRUE(smoke.particle_is_valid(p.slot()));
    // The particle is 1 m from the centre along +x, well inside the radius of 4, so the push can
    // only show in x.
    gtl::intrusive_ptr<uphysics::i_ph_force_field> blast(world->invoke_explosion_field({0, 3, 0}, 4, 10, 5, 10000));
    ASSERT_TRUE(blast);
    frames(2);
    smoke.extract_data(&p, 1, 0);
    EXPECT_GT(p.vel.x, 0.1f) << "out from the centre";
    EXPECT_GT(p.vel0.x, 0.1f);
}

TEST_F(fluid_world, the_debug_view_culls_to_a_box_about_the_camera)
{
    engine.camera().position = {10, 2, -3, 1};
    world->enable_nxdbgr(1);
    const px::scene& scene = *world->main_scene();
    EXPECT_EQ(scene.visualization_parameter(px::visualization_parameter::scale), 0.0f);
    EXPECT_EQ(scene.visualization_parameter(px::visualization_parameter::cull_box), 1.0f);
    // The box reaches 500 m from the camera in x and z and 100 m in y: 10 - 500 = -490, 2 - 100 =
    // -98, -3 - 500 = -503.
    EXPECT_EQ(scene.visualization_culling_box().min, (px::vec3{-490, -98, -503}));
    EXPECT_EQ(scene.visualization_culling_box().max, (px::vec3{510, 102, 497}));
    // The engine outlives the test, so the camera goes back to the origin for the tests that
    // follow.
    engine.camera().position = {0, 0, 0, 1};
}

} // namespace
