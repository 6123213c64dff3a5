// Grenade launchers in the real engine, on the running demo level, with the
// demo player's own inventory and the single-play core: the demo's medved
// loads by its reload cycle and fires; an abzac with an
// under-barrel launcher loads a grenade from the player's carried kind and
// fires it; the throw is applied at the next serial step and the grenade
// flies stamped WEAPON_NOOB_LAUNCHER. The medved holstered after its
// player's view passed to another still ends hidden. A medved of two
// grenade kinds, switched with two loaded, gives both back to the old
// kind's item. The two under-barrel classes made by class id with one
// static-data id hold two records of their own kinds.
//
// The records of the test's launchers are put into the class registry's
// own managers under static-data ids the demo content does not use; the
// grenades are the demo's kinds. Everything waits on frames, never on time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/memory/intrusive_ptr.h"
#include "demo/throwables/demo_grenade.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game/throwables/grenades/dynamite.h"
#include "game/weapons/attachments/weapon_item_launcher.h"
#include "game/weapons/firearms.h"
#include "game/weapons/magazined/weapon_shotgun.h"
#include "game_data/weapon_data_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_factory.h"
#include "objects/spawning/object_managers.h"
#include "support/demo_engine.h"
#include "support/demo_player.h"
#include "support/engine_frames.h"
#include "support/level_doubles.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/level/igame_level.h"

namespace launcher_engine_cases {

using tube_manager = object_manager_hud<weapon_item_launcher, weapon_item_launcher_hud_item, 0>;
using gun_manager = object_manager_hud<weapon_item_shotgun, weapon_item_shotgun_hud_item, 0>;
using medved_manager = object_manager_hud<weapon_medved, weapon_medved_hud_item, 0>;

// Static-data ids of the test's records: none of the demo content's. The
// inventory finds a kind by its static-data id alone, so the second kind
// is the touch grenade's (the demo's abzac, which the player carries, has
// the plain grenade's id 0).
constexpr u32 test_static_id = 0x7E1;
constexpr u32 kind_a = vfx::demo_launcher_grenade_static_id, kind_b = vfx::demo_touch_grenade_static_id;

bool write_content(const std::string& root) { return support::write_packed_demo_content(root); }

u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

template <class Manager>
Manager& manager_of(u32 class_id)
{
    // The registration rows of these classes make exactly these managers.
    return *static_cast<Manager*>(obj_factory().find(class_id));
}

vfx::attachment_record_fields tube_fields()
{
    vfx::attachment_record_fields fields;
    fields.version = 30;
    fields.caption = "engine_tube";
    fields.kinds = {12};
    fields.magazine_size = 3;
    return fields;
}

vfx::launcher_fields launcher_block(std::vector<u32> keys)
{
    vfx::launcher_fields block;
    block.throw_speed = 25;
    block.explosion_delay = 2500;
    block.grenade_keys = std::move(keys);
    return block;
}

uobject* made(u32 class_id, u32 static_id)
{
    return static_cast<uobject*>(factory_create(&class_id, &static_id));
}

dynamite* made_grenade(u32 kind, u32 units)
{
    uobject* object = made(CLSID_WEAPON_DYNAMITE, kind);
    inventory_item* item = object ? object->dcast_inventory_item() : nullptr;
    dynamite* grenade = item ? item->dcast_dynamite() : nullptr;
    if (grenade)
        grenade->units(units);
    return grenade;
}

class launcher_engine : public support::demo_engine<&write_content> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::demo_player_with_inventory(player, items)) << "the demo level or its player";
    }
    // A grenade carried by the player in `slot`: a child of its body, its
    // units its own (no other grenade of the slot to pour them into: the
    // demo player carries its own hand grenades in the grenade slot).
    dynamite* carried_grenade(u32 kind, u32 units, u32 slot = eslot::launcher_time)
    {
        dynamite* grenade = made_grenade(kind, units);
        if (!grenade)
            return nullptr;
        grenade->dcast_inventory_item()->item_slot(slot);
        // The test keeps what it made: the player's hands are its only
        // other holder, and a throw or a reload that uses the stack up lets
        // go of it while a case still reads it.
        kept.emplace_back(static_cast<uobject*>(grenade));
        items->take_task(grenade->dcast_inventory_item());
        support::frames(2);
        EXPECT_EQ(grenade->parent.get(), static_cast<uobject*>(player)) << "taken";
        EXPECT_EQ(grenade->units(), units) << "the taken grenade kept its own";
        return grenade;
    }

    cplayer* player = nullptr;
    inventory* items = nullptr;
    std::vector<gtl::intrusive_ptr<uobject>> kept;
};

TEST_F(launcher_engine, an_abzacs_under_barrel_launcher_fires_a_grenade_that_flies_stamped_by_the_launcher)
{
    tube_manager& tubes = manager_of<tube_manager>(CLSID_WEAPON_ITEM_NOOBETUBE);
    tubes.cache().load_static_data({CLSID_WEAPON_ITEM_NOOBETUBE, test_static_id},
                                   reader_of(vfx::launcher_item_static_record(tube_fields(), launcher_block({kind_a}))));
    uobject* found = g_entities->e_find(str_shared("demo_abzac")).get();
    weapon_magazined* host = found ? found->dcast_weapon_magazined() : nullptr;
    ASSERT_NE(host, nullptr) << "the demo level's abzac";
    dynamite* grenade = carried_grenade(kind_a, 3);
    ASSERT_NE(grenade, nullptr);
    items->take_task(host->dcast_inventory_item());
    support::frames(2);
    ASSERT_EQ(host->parent.get(), static_cast<uobject*>(player)) << "the player took the abzac";
    uobject* tube_object = made(CLSID_WEAPON_ITEM_NOOBETUBE, test_static_id);
    weapon_item_launcher* tube = tube_object ? tube_object->dcast_weapon_item_launcher() : nullptr;
    ASSERT_NE(tube, nullptr) << "the class id makes the under-barrel launcher";
    tube->attacher = gtl::weak_ptr<uobject>(found);
    tube->operable_item::do_state_switch(weapon_item::state_active, 1);
    tube->working(true);
    host->add_attaches(tube);
    ASSERT_EQ(tube->get_weapon_magazined(), host);

    host->do_hack_state(31);  // the under-barrel rest: tube mode
    EXPECT_EQ(tube->reload_magazine(1, 0, 0), 1u) << "one grenade from the carried kind";
    EXPECT_EQ(grenade->units(), 2u);
    const u32 before = dynamite::now_ms();
    host->fire_trace(player->xform.c, {0, 0, 1, 0}, {1, 0, 0, 0}, 0);
    EXPECT_EQ(tube->ammo_loaded(), 0u) << "the shot went to the add-on";
    EXPECT_EQ(grenade->missile_weapon::weapon_clsid, CLSID_WEAPON_NOOB_LAUNCHER);
    EXPECT_GE(grenade->launch_time, before);
    EXPECT_NE(grenade->current_state(), dynamite::e_attack_0) << "the throw waits for the serial step";
    ASSERT_TRUE(support::frames_until([&] { return grenade->current_state() == dynamite::e_attack_0; }, 200))
        << "the single-play core never applied the throw";
    EXPECT_NE(grenade->explode_time(), dynamite::no_time) << "it flies armed";

    host->remove_attaches(tube);
    factory_destroy(tube_object);
    host->do_hack_state(0);
    support::frames(2);
}

// The demo's medved, taken by the player, loads from the player's carried
// grenades by its reload cycle (the motion's "grenade_in" tag) and fires:
// the throw is applied at the next serial step, the grenade armed and
// stamped.
TEST_F(launcher_engine, the_demo_medved_loads_by_its_reload_cycle_and_fires_at_the_serial_step)
{
    uobject* found = g_entities->e_find(str_shared("demo_medved")).get();
    weapon_launcher* medved = found ? found->dcast_weapon_launcher() : nullptr;
    ASSERT_NE(medved, nullptr) << "the demo level's medved";
    dynamite* grenade = carried_grenade(kind_a, 3);
    ASSERT_NE(grenade, nullptr);
    items->take_task(medved->dcast_inventory_item());
    support::frames(2);
    ASSERT_EQ(medved->parent.get(), static_cast<uobject*>(player));
    if (items->active_item(0, 0, 0) != medved->dcast_inventory_item())
        (void)items->action_slot(medved->dcast_inventory_item()->item_slot(), 0, 0);
    ASSERT_TRUE(support::frames_until([&] { return medved->current_state() == 0; }, 400)) << "never drawn";
    medved->ammo_loaded(0);
    (void)medved->action(weapon_magazined::reload_action, 1, 0);
    (void)medved->action(weapon_magazined::reload_action, 2, 0);
    ASSERT_TRUE(support::frames_until([&] { return medved->ammo_loaded() > 0 && medved->current_state() == 0; }, 400))
        << "the reload cycle loaded nothing";
    EXPECT_EQ(grenade->units() + medved->ammo_loaded(), 3u) << "loaded from the carried grenades";
    const u32 loaded = medved->ammo_loaded();
    (void)medved->action(29, 1, 0);
    ASSERT_TRUE(support::frames_until([&] { return medved->ammo_loaded() < loaded; }, 200)) << "never fired";
    (void)medved->action(29, 2, 0);
    // Fired from the player's view model, a launcher stamps its grenade as
    // the under-barrel launcher's (without one, by the firing class).
    EXPECT_EQ(grenade->missile_weapon::weapon_clsid, CLSID_WEAPON_NOOB_LAUNCHER);
    ASSERT_TRUE(support::frames_until([&] { return grenade->current_state() == dynamite::e_attack_0; }, 200))
        << "the single-play core never applied the throw";
    EXPECT_NE(grenade->explode_time(), dynamite::no_time) << "it flies armed";
}

// A second player whose view the level now shows, as a cut scene's or
// another player's would take it.
class onlooker final : public cplayer {};

// Holstered after the view passed from its player to another: the drawn
// medved's view model, shown while its player saw through the hud, is given
// back, and its holster, played through the HUD's sequences, still ends.
TEST_F(launcher_engine, a_medved_holstered_after_its_player_stopped_seeing_the_hud_ends_hidden)
{
    uobject* found = g_entities->e_find(str_shared("demo_medved")).get();
    weapon_launcher* medved = found ? found->dcast_weapon_launcher() : nullptr;
    ASSERT_NE(medved, nullptr) << "the demo level's medved";
    items->take_task(medved->dcast_inventory_item());
    support::frames(2);
    ASSERT_EQ(medved->parent.get(), static_cast<uobject*>(player));
    if (items->active_item(0, 0, 0) != medved->dcast_inventory_item())
        (void)items->action_slot(medved->dcast_inventory_item()->item_slot(), 0, 0);
    ASSERT_TRUE(support::frames_until([&] { return medved->current_state() == 0 && medved->has_view_model(); }, 400))
        << "never drawn";
    ASSERT_NE(medved->hud_item(), nullptr) << "its view model held";
    gtl::intrusive_ptr<onlooker> other(new onlooker);
    uobject* level_player = g_level->player_object;
    g_level->player_object = other.get();
    medved->deactivate();
    // Frames of 20 ms: the demo holster's 167 ms, whatever the machine.
    const support::fixed_frame_time steps(20);
    const bool hidden = support::frames_until([&] { return medved->current_state() == 14; }, 30);
    g_level->player_object = level_player;
    EXPECT_TRUE(hidden) << "still in state " << int(medved->current_state());
    EXPECT_EQ(medved->hud_item(), nullptr) << "its view model given back";
}

TEST_F(launcher_engine, a_medved_switched_with_two_loaded_gives_them_back_to_the_old_kind)
{
    medved_manager& medveds = manager_of<medved_manager>(CLSID_WEAPON_MEDVED);
    vfx::weapon_record_fields weapon;
    weapon.version = 30;
    weapon.hud_fire_bone = weapon.hud_shell_bone = "";
    vfx::firearm_fields firearm;
    firearm.mag_size = 4;
    firearm.shells_reload = "grenade_in";
    firearm.grenade_keys = {kind_a, kind_b};
    medveds.cache().load_static_data({CLSID_WEAPON_MEDVED, test_static_id},
                                     reader_of(vfx::firearm_static_record("WEAPON_MEDVED", weapon, firearm)));
    uobject* object = made(CLSID_WEAPON_MEDVED, test_static_id);
    weapon_launcher* medved = object ? object->dcast_weapon_launcher() : nullptr;
    ASSERT_NE(medved, nullptr);
    dynamite* old_kind = carried_grenade(kind_a, 1, eslot::grenade_sticky);
    dynamite* new_kind = carried_grenade(kind_b, 5, eslot::grenade_flame);
    ASSERT_TRUE(old_kind && new_kind);
    ASSERT_EQ(items->get_item_sdata_key(int(kind_a), 0), old_kind->dcast_inventory_item());
    medved->parent = gtl::weak_ptr<uobject>(player);
    medved->do_hack_state(0);
    medved->launcher_base::ammo_type = 0;
    medved->ammo_loaded(2);
    EXPECT_TRUE(medved->action(weapon_magazined::special_action, 1, 0)) << "the kind switch";
    EXPECT_EQ(medved->launcher_base::ammo_type, 1);
    EXPECT_EQ(medved->ammo_loaded(), 0u);
    EXPECT_EQ(old_kind->units(), 3u) << "both loaded grenades back to the old kind's item";
    EXPECT_EQ(new_kind->units(), 5u);
    EXPECT_EQ(medved->target_state(), weapon_launcher::reload_state);
    medved->parent = {};
    medved->dcast_chud_item_container()->destroy_hud_item();
    factory_destroy(object);
    support::frames(2);
}

TEST_F(launcher_engine, both_under_barrel_classes_of_one_static_data_id_hold_records_of_their_own)
{
    manager_of<tube_manager>(CLSID_WEAPON_ITEM_NOOBETUBE)
        .cache()
        .load_static_data({CLSID_WEAPON_ITEM_NOOBETUBE, test_static_id + 1},
                          reader_of(vfx::launcher_item_static_record(tube_fields(), launcher_block({kind_a, kind_b}))));
    vfx::attachment_record_fields gun_fields = tube_fields();
    gun_fields.caption = "engine_gun";
    gun_fields.magazine_size = 5;
    vfx::shotgun_fields shells;
    shells.ammo_key = 0x55;
    manager_of<gun_manager>(CLSID_WEAPON_ITEM_NOOBEGUN)
        .cache()
        .load_static_data({CLSID_WEAPON_ITEM_NOOBEGUN, test_static_id + 1},
                          reader_of(vfx::shotgun_item_static_record(gun_fields, shells)));
    uobject* tube_object = made(CLSID_WEAPON_ITEM_NOOBETUBE, test_static_id + 1);
    uobject* gun_object = made(CLSID_WEAPON_ITEM_NOOBEGUN, test_static_id + 1);
    ASSERT_TRUE(tube_object && gun_object);
    weapon_item_launcher* tube = tube_object->dcast_weapon_item_launcher();
    weapon_item* item = gun_object->dcast_weapon_item();
    // The noobegun row makes the under-barrel shotgun (no cast of its own).
    weapon_item_shotgun* gun = item ? static_cast<weapon_item_shotgun*>(item) : nullptr;
    ASSERT_TRUE(tube && gun);
    EXPECT_NE(tube_object->params, gun_object->params) << "one record a class";
    EXPECT_EQ(tube_object->params->info.class_id, CLSID_WEAPON_ITEM_NOOBETUBE);
    EXPECT_EQ(gun_object->params->info.class_id, CLSID_WEAPON_ITEM_NOOBEGUN);
    EXPECT_EQ(tube_object->params->info.static_id, gun_object->params->info.static_id);
    const launcher_base::static_params* block = static_cast<const launcher_base*>(tube)->current_params();
    ASSERT_TRUE(block && gun->shotgun_params());
    EXPECT_EQ(block->noobe_ammo_sdata_arr.size(), 2u) << "the tube's launcher block";
    EXPECT_EQ(gun->shotgun_params()->noobe_ammo_sdata, 0x55u) << "the gun's shotgun block";
    factory_destroy(tube_object);
    factory_destroy(gun_object);
}

} // namespace launcher_engine_cases
