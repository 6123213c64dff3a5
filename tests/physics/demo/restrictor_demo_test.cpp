// Restrictor forms in the real engine, on the running demo level: the demo
// zone's form is an active trigger; a body dropped into it makes the zone
// hear it enter, and taken away, leave; switched to an obstacle, the zone
// holds up a body of a group it is paired with; a saved game's load keeps
// the obstacle mode. The engine's frames step the world and deliver the
// trigger reports through the world's queue and the zone's ph_on_trigger.

#include <gtest/gtest.h>

#include <string>

#include "core/u_core.h"
#include "level/level_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/uobject_zone.h"
#include "physics/demo/physics_demo.h"
#include "physics/forms/cform_restrictor.h"
#include "physics/level_doubles.h"
#include "physics/shells/nx_element.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/nx_world.h"
#include "support/engine_frames.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace restrictor_demo {

using dropped_body = physics_demo_bodies::sleeper;

// A 1 m box body of the collision group whose lowest point starts at `y`
// over the zone's middle.
gtl::intrusive_ptr<dropped_body> drop(float y, u16 group)
{
    return physics_demo_bodies::box_body<dropped_body>(4, y, 0, group);
}

float height(cnxph_element& element)
{
    cnxph_world& world = *physics_world();
    world.lock_simulation();
    const float y = element.actor->global_pose().p.y;
    world.unlock_simulation();
    return y;
}

uobject_zone* demo_zone()
{
    uobject* zone = g_entities ? g_entities->e_find(vfx::demo_zone_id).get() : nullptr;
    return zone ? zone->dcast_uobject_zone() : nullptr;
}

cform_restrictor* form_of(uobject_zone& zone)
{
    icform_shape* form = zone.cform ? zone.cform->is_cform_restrictor() : nullptr;
    return form ? static_cast<cform_restrictor*>(form) : nullptr;
}

bool inside(const uobject_zone& zone, const uobject* object)
{
    for (const uobject_zone::touching_entry& entry : zone.touching)
        if (entry.object.get() == object)
            return true;
    return false;
}

TEST_F(physics_demo, the_demo_zone_hears_bodies_and_holds_them_up_as_an_obstacle)
{
    ASSERT_TRUE(physics_test::run_demo_level());
    uobject_zone* zone = demo_zone();
    ASSERT_NE(zone, nullptr);
    cform_restrictor* form = form_of(*zone);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->valid());
    EXPECT_TRUE(form->is_active());
    EXPECT_FALSE(form->is_obstacle());
    EXPECT_FALSE(form->is_dynamic());

    // Through the trigger to the floor inside it: the zone hears it enter;
    // lifted far away, leave.
    gtl::intrusive_ptr<dropped_body> body = drop(4, 1);
    ASSERT_NE(body->shell, nullptr);
    {
        // The fall takes most of a second of game time.
        const support::fixed_frame_time steps(physics_test::frame_step_ms);
        ASSERT_TRUE(support::frames_until([&] { return inside(*zone, body.get()); }, 20000)) << "never entered";
        body->shell->element_set_nx_pos(0xFFFF, {-15, 40, 10});
        ASSERT_TRUE(support::frames_until([&] { return !inside(*zone, body.get()); }, 20000)) << "never left";
    }
    cphysics_shell::destroy(body->shell, 0);

    // An obstacle: a body of group 6 comes to rest on the zone's top (1 m).
    zone->restrictor_flags |= uobject_restrictor::obstacle_bit;
    zone->set_obstacle(true);
    EXPECT_TRUE(form->is_obstacle());
    gtl::intrusive_ptr<dropped_body> held = drop(3, 6);
    ASSERT_NE(held->shell, nullptr);
    cnxph_element& box = *held->shell->elements[0];
    {
        // The fall and the rest take some seconds of game time.
        const support::fixed_frame_time steps(physics_test::frame_step_ms);
        ASSERT_TRUE(support::frames_until([&] { return held->asleep; }, 20000)) << "never came to rest";
    }
    EXPECT_NEAR(height(box), 1.0f, 0.05f);
    EXPECT_FALSE(inside(*zone, held.get())) << "an obstacle reports nothing";
    cphysics_shell::destroy(held->shell, 0);

    // A saved game's load keeps the obstacle mode.
    ASSERT_TRUE(support::save_ready());
    console()->execute("gamesave zones");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_zones";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    console()->execute("gameload zones");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    zone = demo_zone();
    ASSERT_NE(zone, nullptr);
    form = form_of(*zone);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->valid());
    EXPECT_TRUE(form->is_obstacle());
    EXPECT_TRUE(form->is_active());

    console()->execute("disconnect");
    support::frames(3);
}

} // namespace restrictor_demo
