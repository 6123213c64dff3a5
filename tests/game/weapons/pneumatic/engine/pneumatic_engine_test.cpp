// The pneumatic weapons in the real engine, on the running demo level, in
// the demo player's hands: the demo's air rifle, emptied, is pumped through
// its state machine (the pump's motions end each stroke, the timer queue
// ends the pump's pause) to "pressure_normal" and past it, leaks back to
// "pressure_normal" lying over-pumped in the hands, and its shots hand the
// level's bullet server k x the cartridge's power (the boost over-pumped,
// the weak factor below "pressure_low"). The demo's flamethrower spins its
// drive up under the fire key, lights its pilot flame and asks for shots
// while it turns, and spins down when the key is let go. A rotary gun
// made by its class id from a record the case writes spins up, fires on the
// tag of the gesture its trigger plays (with a view model only tags fire
// it) and spins down.
//
// Everything waits on frames, never on time.

#include <gtest/gtest.h>

#include <string>

#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game/level/clevel.h"
#include "game/weapons/firearms.h"
#include "game/weapons/weapons_kinds.h"
#include "game/weapons/pneumatic/weapon_flamethrower.h"
#include "game/weapons/pneumatic/weapon_pneumo.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_factory.h"
#include "objects/spawning/object_managers.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "game/weapons/pneumatic/weapon_gatling.h"
#include "core/archive/u_archive.h"
#include "game_data/weapon_data_writer.h"
#include "support/level_doubles.h"
#include "support/demo_engine.h"
#include "support/demo_player.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/level/igame_level.h"

namespace pneumatic_engine_cases {

bool write_content(const std::string& root) { return support::write_packed_demo_content(root); }

constexpr u32 press = 1, release = 2, fire = 29;

class pneumatic_engine : public support::demo_engine<&write_content> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::demo_player_with_inventory(player, items)) << "the demo level or its player";
    }
    // The demo level's weapon `name`, taken into the player's hands and
    // drawn.
    weapon_magazined* drawn(const char* name)
    {
        uobject* found = g_entities->e_find(str_shared(name)).get();
        weapon_magazined* gun = found ? found->dcast_weapon_magazined() : nullptr;
        EXPECT_NE(gun, nullptr) << name;
        if (!gun)
            return nullptr;
        if (gun->parent.get() != static_cast<uobject*>(player)) {
            items->take_task(gun->dcast_inventory_item());
            support::frames(2);
        }
        EXPECT_EQ(gun->parent.get(), static_cast<uobject*>(player)) << "the player took " << name;
        if (items->active_item(0, 0, 0) != gun->dcast_inventory_item())
            items->action_slot(gun->dcast_inventory_item()->item_slot(), 0, 0);
        EXPECT_TRUE(support::frames_until(
            [&] { return items->active_item(0, 0, 0) == gun->dcast_inventory_item() && gun->current_state() == 0; },
            600))
            << name << " never drawn";
        return gun;
    }

    cplayer* player = nullptr;
    inventory* items = nullptr;
};

TEST_F(pneumatic_engine, the_air_rifle_pumps_from_empty_over_pumps_leaks_back_and_fires_by_its_pressure)
{
    weapon_magazined* gun = drawn("demo_tihar");
    ASSERT_NE(gun, nullptr);
    weapon_pneumo* air = gun->dcast_weapon_pneumo();
    ASSERT_NE(air, nullptr);
    ASSERT_TRUE(air->has_view_model()) << "in the player's hands";
    const weapon_pneumo::static_params& r = air->pneumo_record();
    air->pressure = 0;

    EXPECT_TRUE(air->action(weapon_pneumo::pumping_action, press, 0));
    ASSERT_TRUE(support::frames_until([&] { return air->current_state() == pneumo_data::pump_idle_state; }, 400))
        << "the pump never came up (state " << int(air->current_state()) << ")";
    // Strokes until over-pumped: each needs a fresh fire press and ends with
    // its motion.
    int strokes = 0;
    bool reached_normal = false;
    while (air->pressure <= r.pressure_normal + 0.3f && strokes < 20 &&
           air->current_state() == pneumo_data::pump_idle_state) {
        EXPECT_TRUE(air->action(fire, press, 0));
        ASSERT_TRUE(support::frames_until([&] { return air->current_state() != pneumo_data::pump_idle_state; }, 100))
            << "stroke " << strokes << " never began";
        (void)air->action(fire, release, 0);
        ASSERT_TRUE(support::frames_until(
            [&] { return air->current_state() != pneumo_data::pumping_state; }, 400))
            << "stroke " << strokes << " never ended";
        ++strokes;
        reached_normal = reached_normal || air->pressure >= r.pressure_normal;
    }
    EXPECT_TRUE(reached_normal) << strokes << " strokes";
    EXPECT_GT(air->pressure, r.pressure_normal) << "over-pumped";
    EXPECT_GE(strokes, 2);

    // The pump key again puts the pump away; its pause ends on the timer
    // queue ("weapon_pneumo:on_delay_pump").
    float over = 0;
    {
        // Game time at a tenth meanwhile: the over-pressure leaks by game
        // time, and each step waited on here costs up to a whole frame,
        // which a loaded machine stretches to the frame clamp.
        const support::slowed_time slow(0.1f);
        EXPECT_TRUE(air->action(weapon_pneumo::pumping_action, press, 0));
        ASSERT_TRUE(
            support::frames_until([&] { return air->current_state() == pneumo_data::pump_delay_state; }, 4000))
            << "the pump never went away (state " << int(air->current_state()) << ")";
        ASSERT_TRUE(support::frames_until([&] { return air->current_state() == 0; }, 10000))
            << "the pause never ended (state " << int(air->current_state()) << ")";
        over = air->pressure;
    }
    ASSERT_GT(over, r.pressure_normal);
    ASSERT_TRUE(support::frames_until([&] { return air->pressure < over; }, 200)) << "no leak";
    ASSERT_TRUE(support::frames_until([&] { return air->pressure <= r.pressure_normal; }, 20000))
        << "never leaked back to normal (at " << air->pressure << ")";
    EXPECT_FLOAT_EQ(air->pressure, r.pressure_normal) << "the leak stops at normal";

    // Shots hand the bullet server k x the cartridge's power.
    bullet_server& bullets = *g_level->bullets;
    const auto shot_power = [&](float pressure) {
        air->pressure = pressure;
        air->ammo_loaded(5);
        weapon_params expected;
        air->on_get_shot_params(expected);
        bullets.clear_pending();
        air->fire_trace(player->xform.c, {0, 0, 1, 0}, {1, 0, 0, 0}, 0);
        float power = -1;
        EXPECT_TRUE(bullets.pending_power(0, power)) << "no bullet at pressure " << pressure;
        EXPECT_FLOAT_EQ(power, expected.power) << "at pressure " << pressure;
        return power;
    };
    const float at_normal = shot_power(r.pressure_normal);
    const float boosted = shot_power(r.pressure_normal + 0.5f);
    const float weak = shot_power(r.pressure_low * 0.5f);
    ASSERT_GT(at_normal, 0);
    EXPECT_FLOAT_EQ(boosted / at_normal, r.pressure_overpump_boost) << "the boost above normal";
    EXPECT_FLOAT_EQ(weak / at_normal, pneumo_math::shot_factor(r.pressure_low * 0.5f, r)) << "the weak zone";
    EXPECT_LT(weak, at_normal);
    bullets.clear_pending();
}

TEST_F(pneumatic_engine, the_flamethrowers_drive_spins_up_lights_its_pilot_flame_fires_and_spins_down)
{
    weapon_magazined* gun = drawn("demo_flamethrower");
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->params->info.class_id, CLSID_WEAPON_FLAMETHROWER);
    auto* flame = static_cast<weapon_flamethrower*>(gun);
    auto* view = static_cast<weapon_flamethrower_hud_item*>(flame->hud_item());
    ASSERT_NE(view, nullptr);
    flame->pressure = flame->pneumo_record().pressure_normal;
    flame->ammo_loaded(100);

    EXPECT_TRUE(flame->action(fire, press, 0));
    ASSERT_TRUE(support::frames_until([&] { return flame->current_state() == gatling_data::accelerating_state; }, 100))
        << "never began to spin up";
    ASSERT_TRUE(support::frames_until([&] { return flame->barrel_speed > 0; }, 100));
    EXPECT_TRUE(weapon_flamethrower_hud_item::light_on(view->burner_light)) << "the pilot flame lit";
    ASSERT_TRUE(support::frames_until([&] { return flame->ammo_loaded() < 100; }, 3000))
        << "never fired (state " << int(flame->current_state()) << ", drive " << flame->barrel_speed << ")";
    EXPECT_GT(flame->barrel_speed, 0);
    EXPECT_TRUE(weapon_flamethrower_hud_item::light_on(view->flame_light)) << "the shots light the flame";

    EXPECT_TRUE(flame->action(fire, release, 0));
    EXPECT_FALSE(weapon_flamethrower_hud_item::light_on(view->flame_light)) << "the release stops burning";
    ASSERT_TRUE(support::frames_until([&] { return flame->barrel_speed == 0; }, 3000)) << "never spun down";
    EXPECT_FALSE(weapon_flamethrower_hud_item::light_on(view->burner_light)) << "the pilot flame out at rest";
    const u32 left = flame->ammo_loaded();
    support::frames(10);
    EXPECT_EQ(flame->ammo_loaded(), left) << "no shot at rest";
}

// The rotary gun's record: the demo weapon's models; the gesture a trigger
// plays, "anim_turn", is the demo view model's "reload_grenade", whose
// halfway tag fires; the barrels spin up within a frame.
vfx::bytes gatling_record()
{
    vfx::weapon_record_fields weapon = vfx::demo_weapon_record();
    weapon.version = 30;
    weapon.caption = "engine_gatling";
    vfx::firearm_fields firearm = {.cartridge = vfx::demo_ammo_record().cartridge, .mag_size = 100};
    firearm.pneumo.anim_pump_in = firearm.pneumo.anim_pump_out = "aim_in";
    firearm.pneumo.anim_pumping = firearm.pneumo.anim_pump_idle = "idle_aim";
    firearm.gatling.event_fire = vfx::demo_medved_load_tag;
    firearm.gatling.anim_turn = "reload_grenade";
    firearm.gatling.acceleration = 100;
    // Each shot moves the belt: the view model's "idle" stands for it.
    firearm.gatling.anim_lenta_attack = "idle";
    // Its reload also plays the reload's set on the belt.
    firearm.anim_reload = "reload";
    return vfx::firearm_static_record("WEAPON_GATLING", weapon, firearm);
}

// A static-data id of the pneumatic weapons' own range, none of the demo's.
constexpr u32 gatling_static_id = 720;

TEST_F(pneumatic_engine, a_rotary_gun_spins_up_fires_on_the_tag_of_its_turn_gesture_and_spins_down)
{
    using manager = object_manager_hud<weapon_gatling_kind, weapon_gatling_hud_item_kind, 0>;
    auto& guns = *static_cast<manager*>(obj_factory().find(CLSID_WEAPON_GATLING));
    const vfx::bytes bytes = gatling_record();
    guns.cache().load_static_data({CLSID_WEAPON_GATLING, gatling_static_id},
                                  create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size())));
    u32 class_id = CLSID_WEAPON_GATLING, static_id = gatling_static_id;
    uobject* object = static_cast<uobject*>(factory_create(&class_id, &static_id));
    ASSERT_NE(object, nullptr);
    auto* gun = static_cast<weapon_gatling*>(object->dcast_weapon_magazined());
    ASSERT_NE(gun, nullptr);
    items->take_task(gun->dcast_inventory_item());
    // After the cases before it the weapon slots are full: the flamethrower
    // in the hands is put away and let go first, step by step, and the gun
    // taken into its slot comes into the hands.
    ASSERT_TRUE(support::frames_until([&] { return gun->parent.get() == static_cast<uobject*>(player); }, 600))
        << "the player took the rotary gun";
    items->action_slot(gun->dcast_inventory_item()->item_slot(), 0, 0);
    ASSERT_TRUE(support::frames_until([&] { return gun->current_state() == 0 && gun->has_view_model(); }, 600))
        << "never drawn";
    gun->pressure = gun->pneumo_record().pressure_normal;
    gun->ammo_loaded(100);

    EXPECT_TRUE(gun->action(fire, press, 0));
    ASSERT_TRUE(support::frames_until([&] { return gun->current_state() == gatling_data::turning_state; }, 3000))
        << "never spun up (state " << int(gun->current_state()) << ", speed " << gun->barrel_speed << ")";
    EXPECT_NEAR(gun->barrel_speed, gun->rpm_fire_calc(gun->pressure_fraction()), 1.0f);
    // The gesture's one tag fires in the frame that reaches it, however long:
    // with long frames (a loaded or instrumented run) that can be before
    // the barrels turned (spinning up, 73, fires nothing). Pressed again
    // while turning, the trigger plays the gesture anew, whose tag then
    // finds them turning.
    if (gun->ammo_loaded() == 100) {
        EXPECT_TRUE(gun->action(fire, release, 0));
        EXPECT_TRUE(gun->action(fire, press, 0));
    }
    ASSERT_TRUE(support::frames_until([&] { return gun->ammo_loaded() < 100; }, 3000))
        << "no shot at the barrel motion's tag";
    // The shot moved the belt on the view model's clip part.
    weapon_gatling_hud_item* view = gun->gatling_view();
    ASSERT_NE(view, nullptr);
    uskeleton::skeleton* skeleton = view->hud_model ? view->hud_model->control() : nullptr;
    animated_control* motions = skeleton ? skeleton->is_animated() : nullptr;
    ASSERT_NE(motions, nullptr);
    const uskeleton::blend* belt =
        motions->find_motion(gatling_data::belt_channel, gun->firearm_record().bone_part_clip);
    ASSERT_NE(belt, nullptr) << "no belt motion after the shot";
    EXPECT_EQ(belt->motion, view->gatling_params().anim_lenta_attack);
    EXPECT_NE(belt->motion, 0xFFFF);
    EXPECT_TRUE(gun->action(fire, release, 0));
    ASSERT_TRUE(support::frames_until([&] { return gun->barrel_speed == 0; }, 3000)) << "never spun down";
    EXPECT_EQ(gun->current_state(), 0);

    // A reload plays the state's set on the belt too, at the view model's
    // animation speed.
    gun->do_hack_state(9);
    gun->play_anim_reload();
    const uskeleton::blend* reload_belt =
        motions->find_motion(gatling_data::belt_channel, gun->firearm_record().bone_part_clip);
    ASSERT_NE(reload_belt, nullptr) << "no belt motion in the reload";
    const chud_item_container::motions_t* reload_set = gun->select_anim(9);
    ASSERT_NE(reload_set, nullptr);
    ASSERT_GT(reload_set->motion_count, 0u);
    EXPECT_EQ(reload_belt->motion, reload_set->motions[0]);
    EXPECT_FLOAT_EQ(reload_belt->speed, view->force_anim_speed());
    gun->do_hack_state(0);
}

} // namespace pneumatic_engine_cases
