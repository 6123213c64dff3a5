// Contacts in the real engine, on the running demo level: a crate dropped
// onto the floor hears one hit for its landing and none while it rests
// within 400 ms; a body dropped beyond the level's edge falls onto the
// bottom plane under the level and is taken out of its shell, without a
// hit. The engine's own frames step the world and deliver the hits.

#include <gtest/gtest.h>

#include <vector>

#include "physics/demo/physics_demo.h"
#include "physics/nx_element.h"
#include "physics/nx_world.h"
#include "support/engine_frames.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/objects/hit_info.h"
#include "vEdiroz/objects/uobject.h"

namespace {

// Counts the hits the entity registry hands it. Written on the thread that
// runs the registry's physics pass, read here between frames.
class struck final : public uobject {
public:
    bool hit(hit_info& h) override
    {
        types.push_back(h.type);
        return true;
    }
    bool should_send_contacts() const override { return true; }
    cphysics_shell* slow_physics_shell() const override { return shell; }
    cphysics_shell* shell = nullptr;
    std::vector<ehit_type> types;
};

TEST_F(physics_demo, a_dropped_crate_hears_its_landing_once_and_a_body_under_the_level_leaves_its_shell)
{
    ASSERT_TRUE(support::end_start_up_profile_load()) << "the start-up profile never loaded";
    if (!support::level_running()) {
        console()->execute_deferred("map 000");
        ASSERT_TRUE(support::frames_until([] { return support::level_running() && g_level->frames > 3; }, 20000))
            << "the demo level did not start";
    }
    cnxph_world& world = *physics_world();
    ASSERT_NE(world.bottom_plane(), nullptr) << "the level's static collision hangs a plane under it";

    // 2.5 m onto the floor: about 7 m/s at the touch.
    gtl::intrusive_ptr<struck> crate = physics_demo_bodies::box_body<struck>(-12, 2.5f, 14, 1);
    ASSERT_NE(crate->shell, nullptr);
    ASSERT_TRUE(support::frames_until([&] { return !crate->types.empty(); }, 20000)) << "no hit for the landing";
    EXPECT_EQ(crate->types[0], hit_info::type_collision);
    const cnxph_element& box = *crate->shell->elements[0];
    ASSERT_TRUE(support::frames_until([&] { return !box.is_u_awake(); }, 20000)) << "the crate never slept";
    EXPECT_EQ(crate->types.size(), 1u) << "settling within 400 ms is no second hit";

    // Beyond the level's edge it falls until the plane catches it.
    gtl::intrusive_ptr<struck> lost = physics_demo_bodies::box_body<struck>(400, 2, 400, 1);
    ASSERT_NE(lost->shell, nullptr);
    ASSERT_TRUE(support::frames_until(
        [&] { return physics_test::between_steps(world, [&] { return lost->shell->elements.empty(); }); }, 20000))
        << "the body under the level kept its element";
    EXPECT_TRUE(lost->types.empty()) << "the plane's touch is no hit";

    cphysics_shell::destroy(crate->shell, 0);
    cphysics_shell::destroy(lost->shell, 0);
    support::frames(2);
}

} // namespace
