// Force fields in the real engine: the demo level's vortex ("FORCE_FIELD")
// is switched on by its script at level start and swirls five crates set
// around its axis; after a while its script's force-field action retunes
// it; an explosion field made in the running world acts at once and is
// dropped when it expires.

#include <gtest/gtest.h>

#include <cmath>

#include "level/level_writer.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/force_field.h"
#include "physics/demo/physics_demo.h"
#include "physics/world/nx_world.h"
#include "physics/world_box.h"
#include "support/engine_frames.h"
#include "vEdiroz/level/igame_level.h"

namespace force_field_demo {

using physics_test::between_steps;

// The angle of a body around the vortex's axis.
float angle_of(cnxph_world& world, px::rigid_actor* body)
{
    const px::vec3 p = between_steps(world, [&] { return body->global_pose().p; });
    return std::atan2(p.z - vfx::demo_vortex_position[2], p.x - vfx::demo_vortex_position[0]);
}

TEST_F(physics_demo, the_demo_vortex_swirls_crates_and_is_retuned_by_its_script)
{
    ASSERT_TRUE(support::start_demo_level(3)) << "the demo level did not start";
    cnxph_world* world = physics_world();
    ASSERT_NE(world, nullptr);
    force_field* vortex = nullptr;
    ASSERT_TRUE(support::frames_until(
        [&] {
            uobject* object = g_entities->e_find(vfx::demo_vortex_id).get();
            iforce_field* part = object ? object->dcast_iforce_field() : nullptr;
            vortex = part ? static_cast<force_field*>(part) : nullptr;
            return vortex && vortex->counted_field() && vortex->counted_field()->is_active();
        },
        2000))
        << "the level start switched the vortex on";

    // The swirl and the blast's lifetime take some game time.
    const support::fixed_frame_time steps(physics_test::frame_step_ms);
    std::vector<px::rigid_actor*> crates;
    for (int i = 0; i < 5; ++i) {
        const float a = 6.2831853f * float(i) / 5;
        const px::vec3 at{vfx::demo_vortex_position[0] + 2 * std::cos(a), 0.6f,
                          vfx::demo_vortex_position[2] + 2 * std::sin(a)};
        crates.push_back(between_steps(*world, [&] {
            return physics_test::add_box(*world, NX_ACTOR_DESC::type_dynamic, at, {0.25f, 0.25f, 0.25f});
        }));
        ASSERT_NE(crates.back(), nullptr);
    }
    std::vector<float> start;
    for (px::rigid_actor* crate : crates)
        start.push_back(angle_of(*world, crate));
    // Each crate turns around the axis (wait on the turn, not on time).
    auto turned = [&](size_t i) {
        float d = angle_of(*world, crates[i]) - start[i];
        d = std::remainder(d, 6.2831853f);
        return std::fabs(d) > 0.3f;
    };
    EXPECT_TRUE(support::frames_until(
        [&] {
            for (size_t i = 0; i < crates.size(); ++i)
                if (!turned(i))
                    return false;
            return true;
        },
        20000))
        << "every crate swirls";

    // The script's action copies its record into the vortex.
    EXPECT_TRUE(support::frames_until([&] { return vortex->ff_data.params[3] == vfx::demo_vortex_speed[1]; }, 20000))
        << "the force-field action retuned the vortex";
    EXPECT_TRUE(vortex->counted_field()->is_active());

    // An explosion field lives its lifetime and is dropped.
    const u32 before = world->force_field_count();
    gtl::intrusive_ptr<uphysics::i_ph_force_field> blast(world->invoke_explosion_field(
        {vfx::demo_vortex_position[0], 1, vfx::demo_vortex_position[2]}, 3, 10, 5, 200));
    ASSERT_TRUE(blast);
    EXPECT_TRUE(blast->is_active());
    // The simulator thread destroys it: its state is read under its lock.
    EXPECT_TRUE(support::frames_until([&] {
        const ph_read_lock hold(*blast->is_base_force_field());
        return !blast->is_contructed();
    }, 20000)) << "the blast expires";
    EXPECT_TRUE(support::frames_until([&] { return world->force_field_count() == before; }, 2000));

    for (px::rigid_actor* crate : crates)
        between_steps(*world, [&] {
            world->actor_release(crate);
            return 0;
        });
}

} // namespace force_field_demo
