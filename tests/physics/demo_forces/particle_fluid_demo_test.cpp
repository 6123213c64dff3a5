// Particle effects in the real engine: particles handed to the physics
// effect of a preset in the running demo level fall onto the level's
// floor and come to rest on it, a contact distance above it; removed, they
// leave the effect at the next step.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "particles/particle.h"
#include "particles/physx_preset.h"
#include "physics/demo/physics_demo.h"
#include "physics/fluids/nx_fluid.h"
#include "physics/world/physics_world.h"
#include "support/engine_frames.h"
#include "vEdiroz/level/igame_level.h"

namespace particle_fluid_demo {

using upapi::particle_t;

// Clear of the demo's props, zone and vortex.
constexpr float site[2] = {8, -8};

bool resting(const std::vector<particle_t>& particles)
{
    for (const particle_t& p : particles)
        if (p.pos.y > 0.05f || std::fabs(p.vel.x) + std::fabs(p.vel.y) + std::fabs(p.vel.z) > 1e-3f)
            return false;
    return true;
}

TEST_F(physics_demo, particles_of_a_preset_fall_and_rest_on_the_floor)
{
    ASSERT_TRUE(support::start_demo_level(3)) << "the demo level did not start";
    // The fall and the rest take a second of game time.
    const support::fixed_frame_time steps(physics_test::frame_step_ms);
    gtl::intrusive_ptr<uphysics::i_ph_peffect> effect = g_physics_world->add_peffect(upapi::pp_rigid_bodies);
    ASSERT_TRUE(effect);
    ph_fluid& debris = static_cast<ph_fluid&>(*effect);
    std::vector<particle_t> particles(20);
    for (size_t i = 0; i < particles.size(); ++i) {
        particles[i].pos = {site[0] + float(i % 5) * 0.3f, 2 + float(i / 5) * 0.3f, site[1]};
        effect->add_particle(particles[i]);
    }
    ASSERT_TRUE(support::frames_until(
        [&] {
            effect->extract_data(particles.data(), u32(particles.size()), 0);
            return resting(particles);
        },
        20000))
        << "the particles never came to rest";
    const float rest = upapi::default_physx_preset(upapi::pp_rigid_bodies).rbody_coll_distance;
    for (const particle_t& p : particles) {
        EXPECT_NEAR(p.pos.y, rest, 0.005f) << "on the floor";
        EXPECT_NEAR(p.pos.z, site[1], 0.01f) << "fell straight down";
    }
    EXPECT_EQ(debris.valid_particles_count(), 20u);

    for (particle_t& p : particles)
        effect->rem_particle(p);
    // The simulator thread takes them out: asked under the effect's lock.
    ASSERT_TRUE(support::frames_until([&] {
        debris.read_lock();
        const bool valid = debris.particle_is_valid(0);
        debris.read_unlock();
        return !valid;
    }, 20000));
    EXPECT_EQ(debris.valid_particles_count(), 0u);
}

} // namespace particle_fluid_demo
