// Firearms and ammunition boxes made by class id in the running demo level,
// whose configuration carries two records (static-data ids 1 and 2) of each
// of the seven firearm classes and of "WEAPON_AK_74" (a magazine weapon)
// besides the demo's own: one record per key,
// its file read once, a second key a second record in key order, one
// holder of a record's view model at a time, every cache cleared when the
// level is left and the next request reading the file again; the
// level's box of 30 taken by a player who carries 90 of a box size of 100;
// and the magazine weapon's keys and steps: reload presses short and held
// through the timer queue, aiming, the forced settle, the fire mode, the
// input reset and leaving its owner.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/fs/compression.h"
#include "objects/base/parent_context.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"

#include "core/strings/u_identifier.h"
#include "game/weapons/firearms.h"
#include "game/weapons/weapon_ammo.h"
#include "game/weapons/weapon_item.h"
#include "game/weapons/weapon_item_laser.h"
#include "level_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "package_writer.h"
#include "static_data_writer.h"
#include "support/demo_engine.h"
#include "support/demo_weapon.h"
#include "support/engine_frames.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/level/igame_level.h"
#include "weapon_data_writer.h"

namespace firearm_registry_test {

bool write_content(const std::string& root)
{
    const std::string tree = root + "tree";
    if (!vfx::write_demo_content(tree))
        return false;
    vfx::chunk_file records;
    std::vector<std::string> classes = vfx::firearm_classes();
    classes.push_back("WEAPON_AK_74");
    for (const std::string& name : classes) {
        const u32 id = class_id_of(name.c_str());
        for (u32 static_id : {1u, 2u}) {
            vfx::weapon_record_fields weapon = vfx::demo_weapon_record();
            weapon.caption = name + "_" + std::to_string(static_id);
            records.chunk(vfx::static_data_chunk_id(id, id, static_id),
                          vfx::firearm_static_record(name, weapon, {.mag_size = 10 * static_id}));
        }
    }
    // The attachments: a scope (static-data id 1) and a laser sight (1).
    vfx::attachment_record_fields scope;
    scope.caption = "scope";
    scope.attach_hud_loc = "loc_scope";
    scope.kinds = {0};
    records.chunk(vfx::static_data_chunk_id(CLSID_WEAPON_ITEM, CLSID_WEAPON_ITEM, 1),
                  vfx::attachment_static_record(scope));
    vfx::attachment_record_fields laser = scope;
    laser.caption = "laser";
    laser.attach_hud_loc = "loc_laser";
    laser.kinds = {2};
    vfx::laser_world_fields world;
    world.light_range = 6;
    vfx::laser_hud_fields view;
    view.light_pos = {{7, {0, 0, 0.5f}, {0, 0, 0}}};
    records.chunk(vfx::static_data_chunk_id(CLSID_WEAPON_ITEM_LASER, CLSID_WEAPON_ITEM_LASER, 1),
                  vfx::laser_static_record(laser, world, view));
    // config.bin is a run of chunks: the records join its end.
    std::ofstream config(tree + "/content/config.bin", std::ios::binary | std::ios::app);
    config.write(reinterpret_cast<const char*>(records.get().data()), std::streamsize(records.get().size()));
    config.close();
    vfx::package_writer writer(root);
    return config.good() && writer.write_folder(tree);
}

// Made outside the entity registry: factory_destroy ends it.
uobject* made(u32 class_id, u32 static_id)
{
    return static_cast<uobject*>(factory_create(&class_id, &static_id));
}

template <class T, class H>
typename object_manager_hud<T, H, 0>::records& cache_of(u32 class_id)
{
    return static_cast<object_manager_hud<T, H, 0>*>(obj_factory().find(class_id))->cache();
}

template <class T, class H>
bool cached(u32 class_id, u32 static_id)
{
    auto& cache = cache_of<T, H>(class_id);
    for (u32 i = 0; i < cache.cached(); ++i)
        if (cache.cached_key(i).static_id == static_id)
            return true;
    return false;
}

class firearm_registry : public support::demo_engine<&write_content> {
protected:
    void SetUp() override { ASSERT_NE(support::demo_level_weapon(), nullptr) << "the demo level runs"; }

    template <class T, class H>
    void made_twice_from_one_record(u32 class_id, const char* name)
    {
        SCOPED_TRACE(name);
        const u32 opened = static_data_opened();
        uobject* first = made(class_id, 1);
        uobject* second = made(class_id, 1);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->params, second->params);
        EXPECT_EQ(static_data_opened(), opened + 1) << "the file is read once";
        EXPECT_EQ(first->params->info.static_id, 1u);
        weapon_magazined* gun = first->dcast_weapon_magazined();
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->magazine_size(), 10u);

        uobject* other = made(class_id, 2);
        EXPECT_NE(other->params, first->params) << "a second key, a second record";
        EXPECT_EQ(static_data_opened(), opened + 2);
        auto& cache = cache_of<T, H>(class_id);
        for (u32 i = 1; i < cache.cached(); ++i)
            EXPECT_LT(cache.cached_key(i - 1).static_id, cache.cached_key(i).static_id) << "in key order";

        chud_item_container* one = first->dcast_chud_item_container();
        chud_item_container* two = second->dcast_chud_item_container();
        chud_item* view = one->create_hud_item(0);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->hud_model && view->hud_model->control()) << "the record's skeletal view model";
        EXPECT_EQ(two->create_hud_item(0), nullptr) << "the first holds the record's view model";
        EXPECT_NE(other->dcast_chud_item_container()->create_hud_item(0), nullptr) << "the other record's own";
        one->destroy_hud_item();
        EXPECT_NE(two->create_hud_item(0), nullptr) << "given back";
        for (uobject* object : {first, second, other}) {
            object->dcast_chud_item_container()->destroy_hud_item();
            factory_destroy(object);
        }
    }
};

TEST_F(firearm_registry, attachments_and_laser_sights_are_made_by_class_id_from_their_records)
{
    uobject* scope = made(CLSID_WEAPON_ITEM, 1);
    uobject* laser = made(CLSID_WEAPON_ITEM_LASER, 1);
    uobject* second = made(CLSID_WEAPON_ITEM_LASER, 1);
    ASSERT_TRUE(scope && laser && second);
    weapon_item* item = scope->dcast_weapon_item();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(scope->dcast_weapon_item_laser(), nullptr);
    EXPECT_EQ(item->single_kind(), 0u);
    EXPECT_EQ(item->item_params().attach_hud_loc, str_shared("loc_scope"));
    weapon_item_laser* sight = laser->dcast_weapon_item_laser();
    ASSERT_NE(sight, nullptr);
    EXPECT_EQ(sight->single_kind(), 2u);
    EXPECT_EQ(sight->laser_record().world.thrd_light_range, 6.0f) << "the world laser part after the attachment's";
    EXPECT_EQ(laser->params, second->params) << "one record per key";
    auto* view = static_cast<weapon_item_laser_hud_item*>(sight->create_hud_item(0));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->params, nullptr);
    EXPECT_EQ(view->params->light_pos.size(), 1u) << "the view-model part last";
    EXPECT_EQ(second->dcast_chud_item_container()->create_hud_item(0), nullptr) << "one holder of the view model";
    for (uobject* object : {scope, laser, second}) {
        object->dcast_chud_item_container()->destroy_hud_item();
        factory_destroy(object);
    }
}

TEST_F(firearm_registry, each_firearm_is_made_twice_from_one_record_with_one_view_model_holder)
{
    made_twice_from_one_record<weapon_hellbreath, weapon_hellbreath_hud_item>(CLSID_WEAPON_HELLBREATH, "hellbreath");
    made_twice_from_one_record<weapon_abzac, weapon_abzac_hud_item>(CLSID_WEAPON_ABZAC, "abzac");
    made_twice_from_one_record<weapon_revolver, weapon_revolver_hud_item>(CLSID_WEAPON_REVOLVER, "revolver");
    made_twice_from_one_record<weapon_duplet, weapon_duplet_hud_item>(CLSID_WEAPON_DUPLET, "duplet");
    made_twice_from_one_record<weapon_uboynicheg, weapon_uboynicheg_hud_item>(CLSID_WEAPON_UBOYNICHEG, "uboynicheg");
    made_twice_from_one_record<weapon_flamethrower, weapon_flamethrower_hud_item>(CLSID_WEAPON_FLAMETHROWER,
                                                                                  "flamethrower");
    made_twice_from_one_record<weapon_medved, weapon_medved_hud_item>(CLSID_WEAPON_MEDVED, "medved");
    made_twice_from_one_record<weapon_magazined, cweapon_magazined_hud_item>(CLSID_WEAPON_AK_74,
                                                                            "ak_74, a magazine weapon");
}

TEST_F(firearm_registry, leaving_the_level_clears_every_cache_and_the_file_is_read_again)
{
    factory_destroy(made(CLSID_WEAPON_REVOLVER, 1));
    ASSERT_TRUE((cached<weapon_revolver, weapon_revolver_hud_item>(CLSID_WEAPON_REVOLVER, 1)));
    console()->execute_deferred("disconnect 1");
    ASSERT_TRUE(support::frames_until([] { return g_entities == nullptr; }, 20000));
    EXPECT_FALSE((cached<weapon_revolver, weapon_revolver_hud_item>(CLSID_WEAPON_REVOLVER, 1))) << "cleared";
    EXPECT_FALSE((cached<weapon_abzac, weapon_abzac_hud_item>(CLSID_WEAPON_ABZAC, 0)));
    ASSERT_NE(support::demo_level_weapon(), nullptr) << "the level runs again";
    EXPECT_TRUE((cached<weapon_abzac, weapon_abzac_hud_item>(CLSID_WEAPON_ABZAC, 0))) << "the level's own, made again";
    const u32 opened = static_data_opened();
    uobject* after = made(CLSID_WEAPON_REVOLVER, 1);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(static_data_opened(), opened + 1);
    factory_destroy(after);
}

// A player who carries one box.
class carrying_player final : public cplayer {
public:
    class carried_items final : public inventory {
    public:
        inventory_item* get_item_sdata_key(int key, int) const override
        {
            return box && box->params->info.static_id == u32(key) ? box : nullptr;
        }
        weapon_ammo* box = nullptr;
    };
    ::inventory* player_inventory() const override { return const_cast<carried_items*>(&items); }
    void hud_on_ammo_taken(const inventory_item*, u32 count) override { taken += count; }
    carried_items items;
    u32 taken = 0;
};

TEST_F(firearm_registry, the_level_box_of_30_fills_the_carried_box_of_90_and_keeps_20)
{
    uobject* found = g_entities->e_find(str_shared("demo_ammo")).get();
    weapon_ammo* lying = found ? found->dcast_weapon_ammo() : nullptr;
    ASSERT_NE(lying, nullptr) << "the demo level's box";
    ASSERT_EQ(lying->box_curr(), 30);
    EXPECT_EQ(lying->ammo_params().box_size, 100);
    EXPECT_EQ(g_level->ammo_counters[0], 30) << "the level counts what lies in it";
    uobject* abzac = g_entities->e_find(str_shared("demo_abzac")).get();
    ASSERT_NE(abzac, nullptr);
    EXPECT_NE(abzac->dcast_weapon_magazined(), nullptr);

    uobject* carried = made(CLSID_AMMO, 0);
    ASSERT_NE(carried, nullptr);
    weapon_ammo* box = carried->dcast_weapon_ammo();
    box->box_curr(90);
    gtl::intrusive_ptr<carrying_player> player(new carrying_player);
    player->items.box = box;
    uobject* level_player = g_level->player_object;
    g_level->player_object = player.get();
    EXPECT_TRUE(lying->before_item_take(player.get(), false, false, {}, false));
    g_level->player_object = level_player;
    EXPECT_EQ(box->box_curr(), 100);
    EXPECT_EQ(lying->box_curr(), 20);
    EXPECT_EQ(player->taken, 10u);
    factory_destroy(carried);
}

// ---- the magazine weapon's state machine ----

// The due times of the weapon's pending entries of a call target, latest
// first (the target found by its registered name).
std::vector<u32> pending(weapon_magazined* gun, const char* target)
{
    callback_registry& registry = serializable_calltarget_registry_instance();
    const auto function = registry.function(compression::crc32(target, std::strlen(target)));
    EXPECT_NE(function, nullptr) << target << " is registered";
    u_vector<u32> due;
    engine.timing().queue().gettime(
        serializable_callback(static_cast<uobject*>(gun), serializable_callback::mark_object, function), due);
    return std::vector<u32>(due.begin(), due.end());
}

constexpr const char* special = "weapon_magazined:on_special_action";
constexpr u32 press = 1, release = 2;

// The engine runs once for the binary, so the weapon's cases share the
// registry's fixture: each makes an "WEAPON_AK_74" held by a player who
// carries a box of its cartridges, resting in e_idle.
struct held_magazine_weapon {
    held_magazine_weapon()
    {
        made_gun = made(CLSID_WEAPON_AK_74, 1);
        gun = made_gun ? made_gun->dcast_weapon_magazined() : nullptr;
        box = made(CLSID_AMMO, 0);
        if (!gun || !box)
            return;
        box->dcast_weapon_ammo()->box_curr(90);
        player = new carrying_player;
        player->items.box = box->dcast_weapon_ammo();
        gun->parent = uobject::object_ref(player.get());
        gun->do_hack_state(0);
        gun->input_state(0, false);
        gun->update_target_state();
    }
    ~held_magazine_weapon()
    {
        if (gun)
            gun->parent = {};
        if (made_gun)
            factory_destroy(made_gun);
        if (box)
            factory_destroy(box);
    }
    bool ready() const { return gun && box && gun->ammo_sdata_key() == 0; }
    uobject* made_gun = nullptr;
    uobject* box = nullptr;
    weapon_magazined* gun = nullptr;
    gtl::intrusive_ptr<carrying_player> player;
};

TEST_F(firearm_registry, magazine_weapon_a_short_reload_press_requests_the_reload_the_magazine_wants)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    struct press_case {
        const char* name;
        u8 state;
        u32 loaded;
        bool carried;
        bool timer_on_press;
        u8 target_after;
    };
    const press_case cases[] = {
        {"empty: the empty reload", 0, 0, true, true, 49},
        {"half full: the reload", 0, 5, true, true, 9},
        {"full: nothing to load", 0, 10, true, true, 0},
        {"nothing carried", 0, 0, false, true, 0},
        {"hidden: swallowed", 14, 0, true, false, 14},
        {"hiding: swallowed", 13, 0, true, false, 13},
        {"reloading: swallowed", 9, 0, true, false, 9},
    };
    for (const press_case& c : cases) {
        SCOPED_TRACE(c.name);
        gun->do_hack_state(c.state);
        gun->input_state(c.state, false);
        gun->update_target_state();
        gun->ammo_loaded(c.loaded);
        held.player->items.box = c.carried ? held.box->dcast_weapon_ammo() : nullptr;
        const u32 now = engine.timing().engine_time();
        EXPECT_TRUE(gun->action(weapon_magazined::reload_action, press, 0)) << "the key is the weapon's";
        const std::vector<u32> due = pending(gun, special);
        if (c.timer_on_press) {
            ASSERT_EQ(due.size(), 1u);
            EXPECT_EQ(due[0], now + gun->firearm_record().reload_special_interval);
        } else {
            EXPECT_TRUE(due.empty());
        }
        EXPECT_TRUE(gun->action(weapon_magazined::reload_action, release, 0));
        EXPECT_TRUE(pending(gun, special).empty()) << "the release takes the timer back";
        EXPECT_EQ(gun->target_state(), c.target_after);
    }
}

TEST_F(firearm_registry, magazine_weapon_a_held_reload_key_rearms_its_timer_and_reloads_on_release)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    ASSERT_GT(gun->firearm_record().reload_special_interval, 0u);
    gun->ammo_loaded(3);
    ASSERT_TRUE(gun->action(weapon_magazined::reload_action, press, 0));
    const u32 first = pending(gun, special).at(0);
    ASSERT_TRUE(support::frames_until(
        [&] {
            const std::vector<u32> due = pending(gun, special);
            return due.size() == 1 && due[0] > first;
        },
        5000))
        << "weapon_magazined:on_special_action ran and queued itself again";
    EXPECT_EQ(gun->target_state(), 0) << "a held key reloads only on release";
    ASSERT_TRUE(gun->action(weapon_magazined::reload_action, release, 0));
    EXPECT_EQ(gun->target_state(), 9);
    EXPECT_TRUE(pending(gun, special).empty());

    gun->input_state(0, false);
    gun->update_target_state();
    ASSERT_TRUE(gun->action(weapon_magazined::pickup_action, press, 0)) << "without a pickup, the reload key";
    EXPECT_EQ(pending(gun, special).size(), 1u);
    gun->deactivate();
    EXPECT_TRUE(pending(gun, special).empty()) << "holstering forgets the held key";
    EXPECT_FALSE(gun->action(weapon_magazined::hud_action, press, 0));
}

TEST_F(firearm_registry, magazine_weapon_aiming_and_a_reload_asked_while_aimed_aim_out_first)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    ASSERT_TRUE(gun->action(30, press, 0)) << "aim";
    EXPECT_EQ(gun->current_state(), 2) << "aiming in";
    gun->do_hack_state(3);
    gun->ammo_loaded(3);
    gun->input_state(9, false);
    gun->update_target_state();
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 4) << "the first step only aims out";
    EXPECT_EQ(gun->target_state(), 9) << "the reload stays asked";
}

TEST_F(firearm_registry, magazine_weapon_the_forced_settle_lands_in_the_stable_state_without_entry)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    const std::pair<u8, u8> cases[] = {{2, 2},   {3, 3},   {4, 4},   {7, 3},   {8, 3},   {28, 26},
                                       {33, 31}, {34, 31}, {36, 35}, {37, 37}, {38, 37}, {40, 39},
                                       {46, 2},  {47, 4},  {53, 51}, {5, 0},   {9, 0},   {49, 0}};
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(int(from));
        gun->do_hack_state(from);
        ASSERT_EQ(gun->current_state(), from);
        gun->do_hack_state(weapon::no_state);
        EXPECT_EQ(gun->current_state(), to);
    }
}

TEST_F(firearm_registry, magazine_weapon_the_fire_mode_switches_in_idle_only_and_the_input_falls_back)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    gun->do_hack_state(3);
    gun->switch_mode();
    EXPECT_EQ(gun->queue_length, 0u) << "outside idle nothing";
    gun->do_hack_state(0);
    gun->switch_mode();
    EXPECT_EQ(gun->queue_length, 1u);
    gun->switch_mode();
    EXPECT_EQ(gun->queue_length, 0u) << "unlimited again";

    struct reset_case {
        u8 state, input, after;
    };
    const reset_case resets[] = {{34, 34, 31}, {54, 54, 51}, {3, 3, 0}, {0, 0, 0}, {3, 5, 5}};
    for (const reset_case& c : resets) {
        SCOPED_TRACE(int(c.state));
        gun->do_hack_state(c.state);
        gun->input_state(c.input, true);
        gun->reset_input();
        EXPECT_EQ(gun->input_state() & 0x7F, c.after);
    }
}

TEST_F(firearm_registry, magazine_weapon_leaving_its_owner_resets_the_burst_and_pause_bounds)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    gun->queue_size(3, 5);
    gun->queue_interval(100, 200);
    gun->queue_length = 4;
    gun->on_before_independent(gun->parent, parent_context{});
    EXPECT_EQ(gun->burst_min, 1u);
    EXPECT_EQ(gun->burst_max, 1u);
    EXPECT_EQ(gun->queue_length, 1u);
    EXPECT_EQ(gun->pause_min, 0u);
    EXPECT_EQ(gun->pause_max, 0u);

    gun->queue_size(0, 0);
    gun->queue_length = 0;
    gun->on_before_independent(gun->parent, parent_context{});
    EXPECT_EQ(gun->queue_length, 0u) << "no bounds, no change";
}

TEST_F(firearm_registry, magazine_weapon_in_tube_mode_stopping_aim_or_fire_asks_for_the_tube_rest)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    gun->input_state(31, false);
    gun->update_target_state();
    gun->update_fsm();
    ASSERT_TRUE(gun->in_tube_mode()) << "target 31 from idle starts tubing";
    for (const bool aim : {true, false}) {
        SCOPED_TRACE(aim ? "aim" : "fire");
        gun->input_state(0, false);
        gun->update_target_state();
        aim ? gun->stop_aiming() : gun->stop_firing();
        EXPECT_EQ(gun->target_state(), 31);
    }
    gun->do_hack_state(2);
    gun->do_state_switch(2, 1);
    EXPECT_FALSE(gun->in_tube_mode()) << "aiming in leaves tube mode";
    gun->do_hack_state(0);
    gun->stop_aiming();
    EXPECT_EQ(gun->target_state(), 0) << "outside tube mode the weapon's stop";
}

TEST_F(firearm_registry, magazine_weapon_only_the_host_of_a_network_game_schedules_the_soft_destroy)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    gun->soft_destroy(true);
    EXPECT_TRUE(pending(gun, "weapon_magazined:soft_destroy_on").empty()) << "single play has no host";
}

} // namespace firearm_registry_test
