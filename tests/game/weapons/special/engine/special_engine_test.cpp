// The overheating rifle in the real engine, on the running demo level, in
// the demo player's hands: made by its class id from a record the case
// writes ("min_heating" 20, "max_heating" 100, "heating_speed" 40,
// "cooling_speed" 10), it heats under the held fire key by the engine time
// it fires, its steam follows the heat, it jams at full heat, refuses the
// reload while jammed, and is idle and cold after its jam motion.
//
// Everything waits on frames, never on time.

#include <gtest/gtest.h>

#include "game/items/inventory.h"
#include "game/weapons/special/weapon_ubludok.h"
#include "game/weapons/weapons_kinds.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_factory.h"
#include "objects/spawning/object_managers.h"
#include "core/archive/u_archive.h"
#include "game_data/weapon_data_writer.h"
#include "support/level_doubles.h"
#include "support/demo_engine.h"
#include "support/demo_player.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace special_engine_cases {

bool write_content(const std::string& root) { return support::write_packed_demo_content(root); }

constexpr u32 press = 1, release = 2, fire = 29;

class special_engine : public support::demo_engine<&write_content> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::demo_player_with_inventory(player, items)) << "the demo level or its player";
    }
    // A weapon of `class_id` made from `bytes` under `static_id`, taken and
    // drawn by the player.
    weapon_magazined* drawn(u32 class_id, u32 static_id, const vfx::bytes& bytes)
    {
        auto* managers = static_cast<object_manager_hud<weapon_ubludok_kind, weapon_ubludok_hud_item_kind, 0>*>(
            obj_factory().find(class_id));
        managers->cache().load_static_data({class_id, static_id},
                                          create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size())));
        uobject* object = static_cast<uobject*>(factory_create(&class_id, &static_id));
        weapon_magazined* gun = object ? object->dcast_weapon_magazined() : nullptr;
        EXPECT_NE(gun, nullptr);
        if (!gun)
            return nullptr;
        items->take_task(gun->dcast_inventory_item());
        support::frames(2);
        EXPECT_EQ(gun->parent.get(), static_cast<uobject*>(player)) << "the player took it";
        items->action_slot(gun->dcast_inventory_item()->item_slot(), 0, 0);
        EXPECT_TRUE(support::frames_until([&] { return gun->current_state() == 0 && gun->has_view_model(); }, 600))
            << "never drawn";
        return gun;
    }

    cplayer* player = nullptr;
    inventory* items = nullptr;
};

// The demo weapon's models; the jam's motion is the demo view model's
// "aim_in", which ends within a fifth of a second.
vfx::bytes ubludok_record()
{
    vfx::weapon_record_fields weapon = vfx::demo_weapon_record();
    weapon.version = 30;
    weapon.caption = "engine_ubludok";
    vfx::firearm_fields firearm = {.cartridge = vfx::demo_ammo_record().cartridge, .mag_size = 1000};
    firearm.ubludok.anim_oblom = "aim_in";
    firearm.ubludok.snd_steam_max_volume = 0.8f;
    return vfx::firearm_static_record("WEAPON_UBLUDOK", weapon, firearm);
}

// A static-data id of the overheating rifle's own range.
constexpr u32 ubludok_static_id = 800;

TEST_F(special_engine, the_overheating_rifle_heats_by_its_firing_time_jams_at_full_heat_and_ends_the_jam_cold)
{
    weapon_magazined* drawn_gun = drawn(CLSID_WEAPON_UBLUDOK, ubludok_static_id, ubludok_record());
    ASSERT_NE(drawn_gun, nullptr);
    auto* gun = static_cast<weapon_ubludok*>(drawn_gun);
    const weapon_ubludok::static_params& r = gun->ubludok_record();
    ASSERT_FLOAT_EQ(r.heating_speed, 40);
    gun->ammo_loaded(1000);
    gun->temperature = gun->temperature_old = 0;

    // Held as a script holds it: automatic fire, every frame's shot asked.
    gun->queue_length = 0;
    gun->script_fire = true;
    EXPECT_TRUE(gun->action(fire, press, 0));
    ASSERT_TRUE(support::frames_until([&] { return gun->is_firing(); }, 600)) << "never fired";
    const u32 started = engine.timing().engine_time();
    // The first firing frame has heated already: at most one frame's heat
    // more than 40 x the firing time.
    ASSERT_TRUE(support::frames_until([&] { return gun->temperature >= 80 || !gun->is_firing(); }, 20000));
    ASSERT_TRUE(gun->is_firing()) << "still firing at 80 (state " << int(gun->current_state()) << ", "
                                   << gun->temperature << ", loaded " << gun->ammo_loaded() << ")";
    const float fired_s = float(engine.timing().engine_time() - started) / 1000.0f;
    EXPECT_NEAR(fired_s, 2.0f, 0.5f) << "80 after two seconds of fire";
    EXPECT_GE(gun->heat(), 0.75f);
    EXPECT_LT(gun->heat(), 0.9f);
    EXPECT_FLOAT_EQ(gun->steam_volume(gun->heat()), 0.8f * gun->heat()) << "the steam follows the heat";
    EXPECT_FALSE(gun->jammed());

    ASSERT_TRUE(support::frames_until([&] { return gun->jammed(); }, 20000)) << "no jam at full heat";
    EXPECT_FLOAT_EQ(gun->temperature, 100);
    ASSERT_TRUE(support::frames_until([&] { return gun->current_state() == ubludok_data::jam_state; }, 600))
        << "never entered the jam (state " << int(gun->current_state()) << ")";
    EXPECT_FALSE(gun->sp_can_fire());
    const u32 loaded = gun->ammo_loaded();
    gun->script_fire = false;
    (void)gun->action(fire, release, 0);
    gun->reload();
    EXPECT_EQ(gun->current_state(), ubludok_data::jam_state) << "the reload refused while jammed";

    ASSERT_TRUE(support::frames_until([&] { return gun->current_state() != ubludok_data::jam_state; }, 3000))
        << "the jam motion never ended";
    EXPECT_EQ(gun->current_state(), 0) << "idle after the jam";
    EXPECT_FALSE(gun->jammed());
    EXPECT_LE(gun->temperature, 1.0f) << "cold (cooling from 0 since the jam's end)";
    EXPECT_EQ(gun->ammo_loaded(), loaded) << "nothing fired while jammed";
}

} // namespace special_engine_cases
