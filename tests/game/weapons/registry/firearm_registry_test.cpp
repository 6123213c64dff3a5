// Firearms and ammunition boxes made by class id in the running demo level,
// whose configuration carries two records (static-data ids 1 and 2) of each
// of the seven firearm classes, of the suite's own plain magazine weapon
// and of "WEAPON_AK_74" (a 5.45 rifle)
// besides the demo's own: one record per key,
// its file read once, a second key a second record in key order, one
// holder of a record's view model at a time, every cache cleared when the
// level is left and the next request reading the file again; the
// level's box of 30 taken by a player who carries 90 of a box size of 100;
// and the magazine weapon's keys and steps: reload presses short and held
// through the timer queue, aiming, the forced settle, the fire mode, the
// input reset and leaving its owner; the demo firearms' cloned attachments
// (the rifle's scope, the abzac's laser sight with its world laser and its
// first-person lights) and a shown view model's offset and laser flag.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "animation/motion/time_tag.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/fs/compression.h"
#include "core/u_core.h"
#include "core/math/constants.h"
#include "core/math/urandom.h"
#include "game/npc/human/net_human.h"
#include "objects/base/parent_context.h"
#include "vEdiroz/engine/cengine.h"
#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"

#include "core/strings/u_identifier.h"
#include "core/archive/u_archive.h"
#include "game/player/ps_actor_flags.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/weapons/firearms.h"
#include "game/weapons/rifles/rifles.h"
#include "game/weapons/weapon_ammo.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/attachments/weapon_item_laser.h"
#include "level/level_writer.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "formats/package_writer.h"
#include "formats/static_data_writer.h"
#include "support/demo_engine.h"
#include "support/demo_weapon.h"
#include "support/engine_frames.h"
#include "support/level_doubles.h"
#include "support/packed_demo_content.h"
#include "support/log_capture.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "network/net_core.h"
#include "game_data/weapon_data_writer.h"

namespace firearm_registry_test {

// The golden cartridges' box of the 5.45 rifle's records.
constexpr u32 golden_ammo_static_id = 661;

// The suite's plain magazine weapon: every firearm class the game
// registers is a kind of its own, so the suite registers the plain one
// under a class id of its own before the engine starts.
constexpr const char* plain_class = "WEAPON_PLAIN_TEST";
// Worked out once from the name and used on both sides: write_content registers the class and
// writes its records under this id, and held_magazine_weapon makes the gun by it. A different
// spelling on one side would leave the factory without a record.
const u32 plain_class_id = class_id_of(plain_class);

// Writes the content the shared engine starts from. The demo tree comes first, then the suite's
// records are gathered as chunks, and both are packed together with the check configuration. A
// false answer from a step ends it, and nothing later in the suite has a level to run in.
bool write_content(const std::string& root)
{
    // The plain weapon uses the ordinary magazine types under an id of its own. The registration
    // has to stand before the engine starts, since objects of that id are made through the manager
    // found for it.
    register_manager<object_manager_hud<weapon_magazined, cweapon_magazined_hud_item, 0>>(plain_class_id);
    const std::string tree = root + "tree";
    if (!support::write_demo_tree(tree))
        return false;
    vfx::chunk_file records;
    // The plain weapon and the five rifles are added to the writer's own list, so one loop below
    // gives them the same two records as the other firearms.
    std::vector<std::string> classes = vfx::firearm_classes();
    classes.push_back(plain_class);
    for (const char* rifle : {"WEAPON_AK_74", "WEAPON_2012", "WEAPON_PADONAG", "WEAPON_VSV", "WEAPON_SAIGA"})
        classes.push_back(rifle);
    for (const std::string& name : classes) {
        const u32 id = class_id_of(name.c_str());
        // The two records of a class differ in caption and in magazine size, 10 for id 1 and 20
        // for id 2. The size a gun reports thus shows which record it was made from, and the cases
        // that use id 1 count on 10.
        for (u32 static_id : {1u, 2u}) {
            vfx::weapon_record_fields weapon = vfx::demo_weapon_record();
            weapon.caption = name + "_" + std::to_string(static_id);
            // The magazine weapon's shots: a gesture of the view model's
            // motions and a camera track by the shot's conditions.
            const bool shots = name == plain_class;
            if (shots)
                weapon.shot.attack_tracks = {{"aimed_shot", 1, 255, 1, 255},
                                             {"first_shot", 1, 255, 255, 1},
                                             {"later_shot", 1, 255, 255, 255}};
            // The 5.45 rifle: its reload motions (their tags the record's)
            // and the golden ammunition of golden_ammo_static_id.
            const bool rifle = name == "WEAPON_AK_74";
            // Keys as identifiers (names up to version 26): the carried
            // box's static-data id 0 has no name (an empty one is no key).
            weapon.version = 30;
            // The tag and track names given here are the ones the reload cases send through
            // on_event or look for on the view model: shells_in, reload_done, clip_out_tag,
            // reload_track and reload_empty_track. A rename has to be made on both sides. The
            // rifle's reload motions are named for the rifle alone, as its golden switch runs on a
            // real motion.
            records.chunk(vfx::static_data_chunk_id(id, id, static_id),
                          vfx::firearm_static_record(name, weapon,
                                                     {.anim_reload = rifle ? "reload" : "",
                                                      .anim_reload_empty = rifle ? "reload_empty" : "",
                                                      .mag_size = 10 * static_id,
                                                      .shells_reload = "shells_in",
                                                      .finish_reload = "reload_done",
                                                      .clip_out = "clip_out_tag",
                                                      .reload_camera_track = "reload_track",
                                                      .reload_empty_camera_track = "reload_empty_track",
                                                      .aim_idle_comp_camera_track = "aim_comp_track",
                                                      .anim_shoot = shots ? "idle" : "",
                                                      .anim_shoot_aim = shots ? "idle_aim" : "",
                                                      .hturn_name = shots ? "idle" : "",
                                                      .hturn_aim_name = shots ? "idle_aim" : "",
                                                      .rifle = {.gold_ammo_class = golden_ammo_static_id,
                                                                .golden_cartridge = {.k_power = 7},
                                                                .golden_flame_particles = "golden_flame",
                                                                .golden_smoke_particles = "golden_smoke"}}));
        }
    }
    vfx::ammo_record_fields golden = vfx::demo_ammo_record();
    golden.caption = "golden_ammo";
    // The golden cartridges are an ordinary ammunition record under an id of their own. The rifles
    // reach it through gold_ammo_class above, so the two must name the same id.
    records.chunk(vfx::static_data_chunk_id(CLSID_AMMO, CLSID_AMMO, golden_ammo_static_id),
                  vfx::ammo_static_record(golden));
    // The attachments: a scope (static-data id 1) and a laser sight (1).
    vfx::attachment_record_fields scope;
    scope.caption = "scope";
    scope.attach_hud_loc = "loc_scope";
    scope.kinds = {0};
    records.chunk(vfx::static_data_chunk_id(CLSID_WEAPON_ITEM, CLSID_WEAPON_ITEM, 1),
                  vfx::attachment_static_record(scope));
    // Two more plain attachments (ids 2 and 3, kinds 1 and 3) for the
    // choices among several.
    for (u32 static_id : {2u, 3u}) {
        vfx::attachment_record_fields other = scope;
        other.caption = "attachment_" + std::to_string(static_id);
        // Id 2 gets kind 1 and id 3 gets kind 3. With the scope's kind 0 the three kinds differ,
        // which lets three_attachments fit them together under three separate flags.
        other.kinds = {u16(static_id == 2 ? 1 : 3)};
        records.chunk(vfx::static_data_chunk_id(CLSID_WEAPON_ITEM, CLSID_WEAPON_ITEM, static_id),
                      vfx::attachment_static_record(other));
    }
    // The under-barrel shotgun (1): six shells of the carried box's key 0,
    // five pellets a shell.
    vfx::attachment_record_fields noobegun = scope;
    noobegun.version = 30;
    noobegun.caption = "noobegun";
    noobegun.kinds = {13};
    noobegun.magazine_size = 6;
    vfx::shotgun_fields shells;
    shells.ammo_key = 0;
    shells.cartridge.buck_shot = 5;
    records.chunk(vfx::static_data_chunk_id(CLSID_WEAPON_ITEM_NOOBEGUN, CLSID_WEAPON_ITEM_NOOBEGUN, 1),
                  vfx::shotgun_item_static_record(noobegun, shells));
    vfx::attachment_record_fields laser = scope;
    laser.caption = "laser";
    laser.attach_hud_loc = "loc_laser";
    laser.kinds = {2};
    vfx::laser_world_fields world;
    world.light_range = 6;
    vfx::laser_hud_fields view;
    // One light position is written so that the view-model part has something countable. That part
    // comes last in the record, so finding exactly one after loading shows that the parts before
    // it were read to their ends.
    view.light_pos = {{7, {0, 0, 0.5f}, {0, 0, 0}}};
    records.chunk(vfx::static_data_chunk_id(CLSID_WEAPON_ITEM_LASER, CLSID_WEAPON_ITEM_LASER, 1),
                  vfx::laser_static_record(laser, world, view));
    // No case reads pixels: the frames draw the check configuration's.
    return support::pack_demo_tree_with_records(root, records) && support::write_check_config(root);
}

// Made outside the entity registry: factory_destroy ends it.
uobject* made(u32 class_id, u32 static_id)
{
    return static_cast<uobject*>(factory_create(&class_id, &static_id));
}

template <class T, class H>
typename object_manager_hud<T, H, 0>::records& cache_of(u32 class_id)
{
    // The manager found by id is cast without a check, so T and H must be the pair the id was
    // registered with. The wrong pair would read the cache through the wrong type.
    return static_cast<object_manager_hud<T, H, 0>*>(obj_factory().find(class_id))->cache();
}

template <class T, class H>
bool cached(u32 class_id, u32 static_id)
{
    // Walks the cached keys and asks the manager for nothing. A request for the record would load
    // it and so make the answer true by itself.
    auto& cache = cache_of<T, H>(class_id);
    for (u32 i = 0; i < cache.cached(); ++i)
        if (cache.cached_key(i).static_id == static_id)
            return true;
    return false;
}

// The engine starts once and its level is shared by the cases, so a case has to put back what it
// changes in records, globals and level objects. Asking for the demo weapon in SetUp also brings
// the level up again after a case that left it.
class firearm_registry : public support::demo_engine<&write_content> {
protected:
    void SetUp() override { ASSERT_NE(support::demo_level_weapon(), nullptr) << "the demo level runs"; }

    template <class T, class H>
    void made_twice_from_one_record(u32 class_id, const char* name)
    {
        SCOPED_TRACE(name);
        // Counts from here, whatever earlier cases opened: the first gun may add one opening, the
        // second none because its record is cached, and the gun of id 2 one more. The class must
        // not have been asked for before in this level, or the first would add none.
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
        // Neighbours are compared with a strict less-than, so a key held twice fails as well as a
        // wrong order. The records of the level's own objects may be in the cache too, which is
        // why the count is not checked.
        for (u32 i = 1; i < cache.cached(); ++i)
            EXPECT_LT(cache.cached_key(i - 1).static_id, cache.cached_key(i).static_id) << "in key order";

        chud_item_container* one = first->dcast_chud_item_container();
        chud_item_container* two = second->dcast_chud_item_container();
        chud_item* view = one->create_hud_item(0);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->hud_model && view->hud_model->control()) << "the record's skeletal view model";
        // The view model belongs to the record and not to the gun. The second gun shares the first
        // one's record and is refused, while the gun of the other record gets one at the same
        // time.
        EXPECT_EQ(two->create_hud_item(0), nullptr) << "the first holds the record's view model";
        EXPECT_NE(other->dcast_chud_item_container()->create_hud_item(0), nullptr) << "the other record's own";
        one->destroy_hud_item();
        EXPECT_NE(two->create_hud_item(0), nullptr) << "given back";
        // The first gun gave its view model back above and is asked again here, so
        // destroy_hud_item has to do nothing for a holder that holds nothing. The view models go
        // back before the guns are destroyed.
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
    // The cast answers by what the object is, so code that walks attachments can ask each for a
    // laser and skip the null ones.
    EXPECT_EQ(scope->dcast_weapon_item_laser(), nullptr);
    EXPECT_EQ(item->single_kind(), 0u);
    EXPECT_EQ(item->item_params().attach_hud_loc, str_shared("loc_scope"));
    weapon_item_laser* sight = laser->dcast_weapon_item_laser();
    ASSERT_NE(sight, nullptr);
    EXPECT_EQ(sight->single_kind(), 2u);
    EXPECT_EQ(sight->laser_record().world.thrd_light_range, 6.0f) << "the world laser part after the attachment's";
    EXPECT_EQ(laser->params, second->params) << "one record per key";
    // The pointer comes back as the base view model and is cast to the laser's type, which holds
    // because the class id was registered with that view model. The static cast itself checks
    // nothing.
    auto* view = static_cast<weapon_item_laser_hud_item*>(sight->create_hud_item(0));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->params, nullptr);
    EXPECT_EQ(view->params->light_pos.size(), 1u) << "the view-model part last";
    // The laser sights share one record, so the rule for firearms holds for them too: while the
    // first shows its view model, the second gets none.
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
    made_twice_from_one_record<weapon_ak74, weapon_ak74_hud_item>(CLSID_WEAPON_AK_74, "ak_74, a 5.45 rifle");
}

TEST_F(firearm_registry, leaving_the_level_clears_every_cache_and_the_file_is_read_again)
{
    // Made and destroyed at once: the record stays in the cache although no object uses it. That
    // leftover is what leaving the level has to clear.
    factory_destroy(made(CLSID_WEAPON_REVOLVER, 1));
    ASSERT_TRUE((cached<weapon_revolver, weapon_revolver_hud_item>(CLSID_WEAPON_REVOLVER, 1)));
    console()->execute_deferred("disconnect 1");
    // The disconnect is deferred, so frames must run before the level is gone. The entity registry
    // going null is the sign that it is.
    ASSERT_TRUE(support::frames_until([] { return g_entities == nullptr; }, 20000));
    EXPECT_FALSE((cached<weapon_revolver, weapon_revolver_hud_item>(CLSID_WEAPON_REVOLVER, 1))) << "cleared";
    EXPECT_FALSE((cached<weapon_abzac, weapon_abzac_hud_item>(CLSID_WEAPON_ABZAC, 0)));
    ASSERT_NE(support::demo_level_weapon(), nullptr) << "the level runs again";
    EXPECT_TRUE((cached<weapon_abzac, weapon_abzac_hud_item>(CLSID_WEAPON_ABZAC, 0))) << "the level's own, made again";
    // Taken after the level runs again, because loading the level opens files of its own. From
    // here the one extra opening can only be the revolver's.
    const u32 opened = static_data_opened();
    uobject* after = made(CLSID_WEAPON_REVOLVER, 1);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(static_data_opened(), opened + 1);
    factory_destroy(after);
}

// The record's one view model: made without a holder, lent to one
// holder at a time, the same instance again while a counted reference
// outlives its giving back, a fresh one once the last is gone, and free
// again when its holder is destroyed without giving it back.
TEST_F(firearm_registry, a_record_lends_one_view_model_and_makes_a_fresh_one_after_the_last_reference)
{
    using record = object_manager_hud<weapon_ak74, weapon_ak74_hud_item, 0>::object_hud::static_params;
    uobject* first = made(CLSID_WEAPON_AK_74, 1);
    uobject* second = made(CLSID_WEAPON_AK_74, 1);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->params, second->params);
    // The managers change only the record's view-model links.
    record& params = const_cast<record&>(static_cast<const record&>(*first->params));
    chud_item_container* one = first->dcast_chud_item_container();
    chud_item_container* two = second->dcast_chud_item_container();

    // This reference stands outside the lending. It keeps the instance alive when a holder gives
    // it back, so the next holder receives the same object; it is let go further down to see the
    // instance end.
    gtl::intrusive_ptr<chud_item> kept = obj_factory().find(CLSID_WEAPON_AK_74)->check_hud_item(&params);
    ASSERT_NE(kept.get(), nullptr);
    EXPECT_EQ(params.hud_item_weak.get(), kept.get()) << "made";
    EXPECT_EQ(params.hud_item.get(), nullptr) << "and not lent";
    EXPECT_EQ(one->create_hud_item(0), kept.get()) << "the made instance is the one lent";
    EXPECT_EQ(params.hud_item.get(), kept.get());
    EXPECT_EQ(params.owner.get(), first);
    EXPECT_EQ(two->create_hud_item(0), nullptr) << "lent to one holder at a time";

    // Giving back clears the lent view model and the owner in the record. The weak link stays,
    // since a counted reference still holds the instance.
    one->destroy_hud_item();
    EXPECT_EQ(params.hud_item.get(), nullptr);
    EXPECT_EQ(params.owner.get(), nullptr);
    EXPECT_EQ(params.hud_item_weak.get(), kept.get()) << "made again: a counted reference remains";
    EXPECT_EQ(two->create_hud_item(0), kept.get()) << "so the next lending hands out the same instance";
    two->destroy_hud_item();
    // With no holder and no other reference the instance ends, and the weak link, which does not
    // count, reads null. A link left pointing at it would hand a dead object to the next holder.
    kept.reset();
    EXPECT_EQ(params.hud_item_weak.get(), nullptr) << "the last reference gone: none";

    chud_item* fresh = one->create_hud_item(0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(params.hud_item_weak.get(), fresh) << "a fresh instance";
    // Destroyed on purpose without giving the view model back. The gun's own end must clear the
    // lending, or the record would stay lent and the second gun would be refused from then on.
    factory_destroy(first);
    EXPECT_NE(two->create_hud_item(0), nullptr) << "a holder destroyed while holding gives the view model up";
    EXPECT_EQ(params.owner.get(), second);
    two->destroy_hud_item();
    factory_destroy(second);
}

// A player who carries one box.
class carrying_player final : public cplayer {
public:
    // An inventory that answers from plain members, so a case decides what the player carries by
    // assigning them. It owns neither box: whoever made the box destroys it and must clear the
    // member first if the player is still asked.
    class carried_items final : public inventory {
    public:
        inventory_item* get_item_sdata_key(int key, int) const override
        {
            for (weapon_ammo* each : {box, second})
                if (each && each->params->info.static_id == u32(key))
                    return each;
            return nullptr;
        }
        take_info how_much(const inventory_item* item, int, int, u32, const inventory_item*) const override
        {
            // Room is given for the two boxes held here and for nothing else; a null item gets 0.
            // With room left at its 0 a full unload keeps the weapon loaded, so cases that hand
            // cartridges back set it first.
            return {item && (item == box || item == second) ? room : 0, 2};
        }
        // A second box of another kind (the golden cartridges).
        weapon_ammo* second = nullptr;
        // The box stands in each filled slot.
        inventory_item* get_item(u32 slot, int) const override
        {
            // The test for 32 comes before the shift, since shifting a u32 by 32 or more is
            // undefined. A filled slot answers with the box, so a case that marks slots as filled
            // also needs a box or the slot reads as empty.
            return slot < 32 && (filled_slots >> slot) & 1 ? box : nullptr;
        }
        inventory_item* active_item(int, int, int) const override { return active; }
        weapon* active_weapon(int) const override
        {
            // With nothing in the hands the answer is null, and so it is for an active item that
            // is no weapon: dcast_weapon decides, not the slot.
            uobject* object = active ? active->item_object() : nullptr;
            return object ? object->dcast_weapon() : nullptr;
        }
        void on_ammo_changed() override { ++ammo_changes; }
        weapon_ammo* box = nullptr;
        u32 filled_slots = 0;
        // What the box may still take (none, as the base inventory says).
        u32 room = 0;
        inventory_item* active = nullptr;
        u32 ammo_changes = 0;
    };

    ::inventory* player_inventory() const override { return const_cast<carried_items*>(&items); }
    // Adds up what the HUD is told, so several small takes and one large take give the same sum.
    // The case that reads it starts from a new player and therefore from 0.
    void hud_on_ammo_taken(const inventory_item*, u32 count) override { taken += count; }
    void on_empty_weapon_fire() override { ++empty_fires; }
    carried_items items;
    u32 taken = 0;
    u32 empty_fires = 0;
};

TEST_F(firearm_registry, the_level_box_of_30_fills_the_carried_box_of_90_and_keeps_20)
{
    uobject* found = g_entities->e_find(str_shared("demo_ammo")).get();
    weapon_ammo* lying = found ? found->dcast_weapon_ammo() : nullptr;
    ASSERT_NE(lying, nullptr) << "the demo level's box";
    ASSERT_EQ(lying->box_curr(), 30);
    EXPECT_EQ(lying->ammo_params().box_size, 100);
    EXPECT_EQ(g_level->ammo_counters[0], 30 + vfx::demo_pickup_box_count)
        << "the level counts what lies in it: this box and the one beside the pickup firearms";
    uobject* abzac = g_entities->e_find(str_shared("demo_abzac")).get();
    ASSERT_NE(abzac, nullptr);
    EXPECT_NE(abzac->dcast_weapon_magazined(), nullptr);

    uobject* carried = made(CLSID_AMMO, 0);
    ASSERT_NE(carried, nullptr);
    weapon_ammo* box = carried->dcast_weapon_ammo();
    // 90 in a box of 100 leaves room for 10. Of the 30 lying in the level ten move over and 20
    // stay, so the lying box is not used up and remains in the level.
    box->box_curr(90);
    gtl::intrusive_ptr<carrying_player> player(new carrying_player);
    player->items.box = box;
    uobject* level_player = g_level->player_object;
    // The test player is the level's player just for this one call. The pointer is put back before
    // the checks, so that no later frame works with a player that ends with the case.
    g_level->player_object = player.get();
    EXPECT_TRUE(lying->before_item_take(player.get(), false, false, {}, false));
    g_level->player_object = level_player;
    EXPECT_EQ(box->box_curr(), 100);
    EXPECT_EQ(lying->box_curr(), 20);
    EXPECT_EQ(player->taken, 10u);
    factory_destroy(carried);
}

// Scripts hear whether golden cartridges are ready for the 5.45 rifle in the
// hands: ready only while their box is carried, told with the rifle's
// ammunition; taken ammunition is told only when ready, an activated item
// always.
TEST_F(firearm_registry, scripts_hear_golden_ammunition_ready_for_the_5_45_rifle_in_the_hands)
{
    // Keeps the answer and the cartridges' key of each call in order. Comparing the whole list
    // also fails on a call too many, which a flag would miss.
    struct ready_listener final : vs::itrigger_ammo_ready {
        void on_trigger(int ready, u32 id, int) override { heard.emplace_back(ready, id); }
        std::vector<std::pair<int, u32>> heard;
    } listener;
    uobject* made_gun = made(CLSID_WEAPON_AK_74, 1);
    uobject* golden = made(CLSID_AMMO, golden_ammo_static_id);
    weapon_5_45* rifle = made_gun ? made_gun->dcast_weapon_5_45() : nullptr;
    ASSERT_TRUE(rifle && golden);
    golden->dcast_weapon_ammo()->box_curr(5);
    gtl::intrusive_ptr<carrying_player> player(new carrying_player);
    rifle->parent = uobject::object_ref(player.get());
    ASSERT_TRUE(player->script_triggers.ammo_ready.add(&listener));
    const u32 rifle_ammo = rifle->ammo_sdata_key();

    EXPECT_FALSE(player->vs_check_golden_ammo()) << "nothing in the hands";
    player->items.active = rifle;
    EXPECT_FALSE(player->vs_check_golden_ammo()) << "no golden box carried";
    player->on_take_ammo();
    player->on_item_activate();
    player->items.second = golden->dcast_weapon_ammo();
    EXPECT_TRUE(player->vs_check_golden_ammo());
    player->on_take_ammo();
    // Three calls after the rifle is in the hands give two entries. The first on_take_ammo is
    // silent because nothing golden is ready, on_item_activate tells 0 all the same, and the take
    // with the golden box carried tells 1.
    EXPECT_EQ(listener.heard, (std::vector<std::pair<int, u32>>{{0, rifle_ammo}, {1, rifle_ammo}}));

    // The listener is a local object, so it has to leave the player's list before the case ends.
    // The rifle's link to the player is cut next, before the rifle is destroyed.
    player->script_triggers.ammo_ready.remove(&listener);
    rifle->parent = {};
    for (uobject* object : {made_gun, golden})
        factory_destroy(object);
}

// ---- the magazine weapon's state machine ----

// The due times of the weapon's pending entries of a call target, latest
// first (the target found by its registered name).
std::vector<u32> pending(weapon_magazined* gun, const char* target)
{
    callback_registry& registry = serializable_calltarget_registry_instance();
    // Call targets are found by the crc32 of their registered name, so a name changed on one side
    // gives null here. The expectation says which name is missing instead of reporting an empty
    // queue.
    const auto function = registry.function(compression::crc32(target, std::strlen(target)));
    EXPECT_NE(function, nullptr) << target << " is registered";
    u_vector<u32> due;
    // The entries are matched by object and function together. Those of the level's own firearms
    // for the same target do not show up, and a count of one means one for this gun.
    engine.timing().queue().gettime(
        serializable_callback(static_cast<uobject*>(gun), serializable_callback::mark_object, function), due);
    return std::vector<u32>(due.begin(), due.end());
}

constexpr const char* special = "weapon_magazined:on_special_action";
constexpr u32 press = 1, release = 2;

// The engine runs once for the binary, so the weapon's cases share the
// registry's fixture: each makes the suite's plain magazine weapon (the
// 5.45 rifles take the held reload key for their ammunition switch) held by a player who
// carries a box of its cartridges, resting in e_idle.
struct held_magazine_weapon {
    // Stops early when the gun or the box cannot be made and leaves the player null. A case must
    // assert ready() before it uses the members, since the player, the parent link and the level's
    // player are set only past that point.
    held_magazine_weapon()
    {
        made_gun = made(plain_class_id, 1);
        gun = made_gun ? made_gun->dcast_weapon_magazined() : nullptr;
        box = made(CLSID_AMMO, 0);
        if (!gun || !box)
            return;
        box->dcast_weapon_ammo()->box_curr(90);
        player = new carrying_player;
        player->items.box = box->dcast_weapon_ammo();
        gun->parent = uobject::object_ref(player.get());
        // The level's player: a weapon of any other human never runs dry.
        level_player = g_level->player_object;
        g_level->player_object = player.get();
        // The current state, the input and the target are separate values. The first is set by
        // hand without entering the state; the next two lines bring the wish to rest as well. An
        // old target left here would move the gun at its first update_fsm.
        gun->do_hack_state(0);
        gun->input_state(0, false);
        gun->update_target_state();
    }
    // Undoes the links before the objects go: the level's player first, then the gun's parent,
    // then the gun and the box. The player is a counted member and is let go after this body, when
    // the gun no longer names it.
    ~held_magazine_weapon()
    {
        // Without a player the constructor never touched the level's pointer and level_player is
        // still null. Writing it back then would take the level's player away.
        if (player)
            g_level->player_object = level_player;
        if (gun)
            gun->parent = {};
        if (made_gun)
            factory_destroy(made_gun);
        if (box)
            factory_destroy(box);
    }
    // The key of 0 is part of the premise: it is the carried box's id, so the reload cases take
    // their cartridges from that box. A weapon of another key would find nothing carried.
    bool ready() const { return gun && box && gun->ammo_sdata_key() == 0; }
    uobject* made_gun = nullptr;
    uobject* box = nullptr;
    weapon_magazined* gun = nullptr;
    gtl::intrusive_ptr<carrying_player> player;
    uobject* level_player = nullptr;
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
        // The reload starts at once from rest.
        u8 state_after;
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
        // The state, the input and the target are set together for each row. With the wish left
        // from the row before, the gun could start the earlier reload by itself.
        gun->do_hack_state(c.state);
        gun->input_state(c.state, false);
        gun->update_target_state();
        gun->ammo_loaded(c.loaded);
        held.player->items.box = c.carried ? held.box->dcast_weapon_ammo() : nullptr;
        const u32 now = engine.timing().engine_time();
        // From rest a press arms the special timer and starts nothing yet; the release takes the
        // timer back and asks for the reload. Hidden, hiding or reloading, the press is still
        // taken as the weapon's, but arms no timer.
        EXPECT_TRUE(gun->action(weapon_magazined::reload_action, press, 0)) << "the key is the weapon's";
        const std::vector<u32> due = pending(gun, special);
        if (c.timer_on_press) {
            ASSERT_EQ(due.size(), 1u);
            // The exact time can be asked because no frame runs between reading the clock and the
            // press.
            EXPECT_EQ(due[0], now + gun->firearm_record().reload_special_interval);
        } else {
            EXPECT_TRUE(due.empty());
        }
        EXPECT_TRUE(gun->action(weapon_magazined::reload_action, release, 0));
        EXPECT_TRUE(pending(gun, special).empty()) << "the release takes the timer back";
        // The loaded count picks the reload: 0 gives the empty one (49), 5 of 10 the ordinary one
        // (9), 10 of 10 none. With nothing carried the gun stays at rest even when it is empty.
        EXPECT_EQ(gun->current_state(), c.state_after);
        EXPECT_EQ(gun->target_state(), c.state == 0 ? 0 : c.state) << "the reload's target is the rest";
    }
}

TEST_F(firearm_registry, magazine_weapon_a_held_reload_key_rearms_its_timer_and_reloads_on_release)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    ASSERT_GT(gun->firearm_record().reload_special_interval, 0u);
    // In frames of 33 ms: the held key's timer runs on game time.
    const support::fixed_frame_time steps(33);
    gun->ammo_loaded(3);
    ASSERT_TRUE(gun->action(weapon_magazined::reload_action, press, 0));
    // The first due time is kept so that a later one proves the callback ran and queued itself
    // again. The wait also asks for exactly one entry, which rules out that each run adds another.
    const u32 first = pending(gun, special).at(0);
    ASSERT_TRUE(support::frames_until(
        [&] {
            const std::vector<u32> due = pending(gun, special);
            return due.size() == 1 && due[0] > first;
        },
        5000))
        << "weapon_magazined:on_special_action ran and queued itself again";
    // Three of ten are loaded and a box is carried, so a reload would be possible all the while.
    // The target still reads rest, because the choice between the short and the held press falls
    // at the release.
    EXPECT_EQ(gun->target_state(), 0) << "a held key reloads only on release";
    ASSERT_TRUE(gun->action(weapon_magazined::reload_action, release, 0));
    EXPECT_EQ(gun->current_state(), 9);
    EXPECT_TRUE(pending(gun, special).empty());

    gun->do_hack_state(0);
    gun->input_state(0, false);
    gun->update_target_state();
    // The pickup key goes the way of the reload key when nothing can be picked up. Putting the gun
    // away has to drop its timer too, or the entry would ask a holstered gun for its special
    // action.
    ASSERT_TRUE(gun->action(weapon_magazined::pickup_action, press, 0)) << "without a pickup, the reload key";
    EXPECT_EQ(pending(gun, special).size(), 1u);
    gun->deactivate();
    EXPECT_TRUE(pending(gun, special).empty()) << "holstering forgets the held key";
    gun->do_hack_state(0);
    ASSERT_TRUE(gun->action(weapon_magazined::reload_action, press, 0));
    ASSERT_EQ(pending(gun, special).size(), 1u);
    // Unloading is the last chance to take back entries that name this gun. One left in the queue
    // would call an object that may be gone.
    gun->unload_dynamic();
    EXPECT_TRUE(pending(gun, special).empty()) << "unloading leaves no entry behind";
    EXPECT_FALSE(gun->action(weapon_magazined::hud_action, press, 0));
}

TEST_F(firearm_registry, magazine_weapon_aiming_and_a_reload_asked_while_aimed_aim_out_first)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    ASSERT_TRUE(gun->action(30, press, 0)) << "aim";
    EXPECT_EQ(gun->current_state(), 2) << "aiming in";
    // The gun is put straight into the aimed state (3) and the reload asked through the input. The
    // state machine goes by way of aiming out (4) and keeps 9 as its target, so the reload follows
    // when that motion ends.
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
    // The pairs are from and to. A passing state settles into the resting one it belongs to: the
    // aimed shots 7 and 8 into 3, firing and the reloads (5, 9, 49) into 0, the add-on's 33 and 34
    // into 31. The aim's 2, 3 and 4 count as stable and stay.
    const std::pair<u8, u8> cases[] = {{2, 2},   {3, 3},   {4, 4},   {7, 3},   {8, 3},   {28, 26},
                                       {33, 31}, {34, 31}, {36, 35}, {37, 37}, {38, 37}, {40, 39},
                                       {46, 2},  {47, 4},  {53, 51}, {5, 0},   {9, 0},   {49, 0}};
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(int(from));
        gun->do_hack_state(from);
        ASSERT_EQ(gun->current_state(), from);
        // no_state is not entered as a state; it asks the gun to settle. The call that sets the
        // starting state and this one are the same method with two meanings.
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
    // The mode lives in queue_length: 0 is unlimited fire and 1 single shots. Aimed, the switch is
    // refused and the length stays 0; at rest each switch turns one into the other.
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
    // An input equal to the current state is used up and falls back to that state's rest: 34 to
    // 31, 54 to 51, 3 to 0. An input that differs, 5 while in 3, is a new request and is kept.
    const reset_case resets[] = {{34, 34, 31}, {54, 54, 51}, {3, 3, 0}, {0, 0, 0}, {3, 5, 5}};
    for (const reset_case& c : resets) {
        SCOPED_TRACE(int(c.state));
        gun->do_hack_state(c.state);
        gun->input_state(c.input, true);
        gun->reset_input();
        // The comparison takes the low seven bits, which hold the state's number. The top bit of
        // the input is left out, as this case sets the input with its flag on.
        EXPECT_EQ(gun->input_state() & 0x7F, c.after);
    }
}

TEST_F(firearm_registry, magazine_weapon_leaving_its_owner_resets_the_burst_and_pause_bounds)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    // Bounds and length start away from the values expected afterwards, so a gun that keeps them
    // is noticed. Leaving the owner brings the burst to 1 and the pause to 0, and the next holder
    // does not inherit them.
    gun->queue_size(3, 5);
    gun->queue_interval(100, 200);
    gun->queue_length = 4;
    gun->on_before_independent(gun->parent, parent_context{});
    EXPECT_EQ(gun->burst_min, 1u);
    EXPECT_EQ(gun->burst_max, 1u);
    EXPECT_EQ(gun->queue_length, 1u);
    EXPECT_EQ(gun->pause_min, 0u);
    EXPECT_EQ(gun->pause_max, 0u);

    // Bounds of 0 mean that nobody set any, and a length of 0 is unlimited fire. Resetting such a
    // gun to 1 would turn an automatic weapon into a single-shot one, so the call must leave it
    // alone.
    gun->burst_min = gun->burst_max = 0;
    gun->pause_min = gun->pause_max = 0;
    gun->queue_length = 0;
    gun->on_before_independent(gun->parent, parent_context{});
    EXPECT_EQ(gun->queue_length, 0u) << "no bounds, no change";
}

TEST_F(firearm_registry, magazine_weapon_in_tube_mode_stopping_aim_or_fire_asks_for_the_tube_rest)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    const u64 kept_flags = gun->attach_flags();
    // The same request is made twice, first without the launcher's flag. It shows that the flag
    // decides and not the target alone: 31 without an add-on leaves the gun out of tube mode.
    gun->input_state(31, false);
    gun->update_target_state();
    gun->update_fsm();
    ASSERT_FALSE(gun->in_tube_mode()) << "without an add-on fitted there is nothing to tube";
    gun->set_attaches(kept_flags | weapon_magazined::noobtube_flag);
    gun->input_state(31, false);
    gun->update_target_state();
    gun->update_fsm();
    ASSERT_TRUE(gun->in_tube_mode()) << "target 31 from idle starts tubing";
    for (const bool aim : {true, false}) {
        SCOPED_TRACE(aim ? "aim" : "fire");
        gun->input_state(0, false);
        gun->update_target_state();
        aim ? gun->stop_aiming() : gun->stop_firing();
        // Ending the aim or the fire asks for 31, the add-on's rest. A plain 0 would take the gun
        // out of its add-on whenever the trigger is let go.
        EXPECT_EQ(gun->target_state(), 31);
    }
    gun->do_hack_state(2);
    gun->do_state_switch(2, 1);
    EXPECT_FALSE(gun->in_tube_mode()) << "aiming in leaves tube mode";
    gun->do_hack_state(0);
    gun->stop_aiming();
    EXPECT_EQ(gun->target_state(), 0) << "outside tube mode the weapon's stop";
    // The flags are put back on a gun that ends with the case. The visible add-on also changes
    // what other methods answer, so the gun should not be destroyed while it claims one that is
    // not installed.
    gun->set_attaches(kept_flags);
}

TEST_F(firearm_registry, magazine_weapon_only_the_host_of_a_network_game_schedules_the_soft_destroy)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    gun->soft_destroy(true);
    EXPECT_TRUE(pending(gun, "weapon_magazined:soft_destroy_on").empty()) << "single play has no host";
}

TEST_F(firearm_registry, magazine_weapon_a_reload_without_ammunition_tells_the_player_and_nothing_else)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    struct release_case {
        const char* name;
        u32 loaded;
        bool carried;
        u32 told;
    } cases[] = {{"empty, nothing carried", 0, false, 1}, {"empty, a box carried", 0, true, 0},
                 {"full, nothing carried", 10, false, 1}, {"full, a box carried", 10, true, 0}};
    // What counts is the box, not the magazine: a full gun without a box tells the player once, an
    // empty gun with one tells nothing. The counter is set to 0 per row, so each row sees its own
    // press and release.
    for (const release_case& c : cases) {
        SCOPED_TRACE(c.name);
        held.player->empty_fires = 0;
        gun->do_hack_state(0);
        gun->ammo_loaded(c.loaded);
        held.player->items.box = c.carried ? held.box->dcast_weapon_ammo() : nullptr;
        ASSERT_TRUE(gun->action(weapon_magazined::reload_action, press, 0));
        ASSERT_TRUE(gun->action(weapon_magazined::reload_action, release, 0));
        EXPECT_EQ(held.player->empty_fires, c.told);
    }
}

TEST_F(firearm_registry, magazine_weapon_a_reload_plays_its_track_and_returns_to_rest_at_the_motion_end)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    struct reload_case {
        const char* name;
        u8 state;
        bool clip_out;
        const char* track;
    } cases[] = {{"reload", 9, false, "reload_track"},
                 {"empty reload", 49, false, "reload_empty_track"},
                 {"empty reload with the clip out: no track", 49, true, nullptr}};
    for (const reload_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record's view model may come with an earlier holder's tracks.
        (void)gun->create_hud_item(0);
        // The view model belongs to the record, so tracks an earlier holder started may still run
        // on it. Putting it through on_deactivate first makes the tracks found below the ones of
        // this reload.
        if (weapon_hud_item* earlier = gun->view_model())
            earlier->dcast_magazined_hud_item()->on_deactivate();
        gun->clip_out = c.clip_out;
        gun->do_hack_state(0);
        // do_hack_state sets the rest quietly, and this call enters the reload with all that goes
        // with entering it. The view model and its camera track appear here because of that.
        gun->do_state_switch(c.state, 1);
        weapon_hud_item* view = gun->view_model();
        ASSERT_NE(view, nullptr) << "the reload makes the view model";
        cweapon_magazined_hud_item* firearm_view = view->dcast_magazined_hud_item();
        ASSERT_NE(firearm_view, nullptr);
        EXPECT_EQ(gun->current_state(), c.state);
        EXPECT_TRUE(firearm_view->reload_track);
        // Both tracks are asked in each row, so the wrong one playing fails as well as the right
        // one missing. With the clip already out the expected name is null and neither may play.
        for (const char* track : {"reload_track", "reload_empty_track"})
            EXPECT_EQ(playing_camera_track(*view, str_shared(track)), c.track && std::strcmp(track, c.track) == 0)
                << track;
        gun->on_animation_end(str_shared(), c.state);
        EXPECT_EQ(gun->current_state(), 0) << "back to rest";
        firearm_view->on_deactivate();
    }
    gun->clip_out = false;
    gun->destroy_hud_item();
}

// A shot adds the state's shot motion as a gesture over the state's own
// (channel 17, at the record's shot weight; aimed at the aimed weight) and
// plays the first attack track whose conditions hold; aiming in plays
// neither, and a burst's gestures do not pile up.
TEST_F(firearm_registry, magazine_weapon_a_shot_adds_its_gesture_and_plays_the_track_of_its_conditions)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    (void)gun->create_hud_item(0);
    weapon_hud_item* view = gun->view_model();
    ASSERT_NE(view, nullptr);
    uskeleton::skeleton* skeleton = view->hud_model ? view->hud_model->control() : nullptr;
    ASSERT_NE(skeleton, nullptr);
    // The bones' own lookup gives the expected motion's index by name. Comparing it with the blend
    // shows that the right motion plays, not merely that something does.
    const uskeleton::skeleton_value* bones = skeleton->model->skeleton.get();
    struct shot_case {
        const char* name;
        u8 state;
        u32 shot;
        const char* gesture;
        float weight;
        const char* track;
    } cases[] = {
        {"the burst's first shot", 5, 1, "idle", gun->select_shot_weight(), "first_shot_0"},
        {"a later shot", 5, 2, "idle", gun->select_shot_weight(), "later_shot_0"},
        {"past the dispersed shots", 5, 4, "idle", gun->select_shot_weight(), "later_shot_0"},
        {"aimed", 3, 2, "idle_aim", gun->select_aim_shot_weight(), "aimed_shot_0"},
        {"aiming in: nothing", 2, 1, nullptr, 0, nullptr},
    };
    for (const shot_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the gesture and the tracks of the row before at once. A blend still fading
        // out would be found below and make the row that expects nothing fail.
        gun->hud_anim_remove_gestures(weapon_magazined::shot_channel, uskeleton::fade_at_once);
        stop_camera_tracks(*view, 0x3, 1000);
        gun->do_hack_state(c.state);
        gun->shot_num = c.shot;
        gun->play_anim_shoot();
        animated_control* player = skeleton->is_animated();
        // The index 0xFFFF asks for whatever runs on the shot channel. The motion is compared
        // afterwards, so a wrong gesture is told apart from none.
        const uskeleton::blend* gesture = player ? player->find_motion(weapon_magazined::shot_channel, 0xFFFF) : nullptr;
        EXPECT_EQ(gesture != nullptr, c.gesture != nullptr);
        if (gesture && c.gesture) {
            EXPECT_EQ(gesture->motion, bones->find_motion(str_shared(c.gesture)));
            EXPECT_FLOAT_EQ(gesture->weight, c.weight);
        }
        for (const char* track : {"aimed_shot_0", "first_shot_0", "later_shot_0"})
            EXPECT_EQ(playing_camera_track(*view, str_shared(track)), c.track && std::strcmp(track, c.track) == 0)
                << track;
    }
    gun->do_hack_state(5);
    // Forty shots without a frame between them give no blend time to end. If each one took a new
    // place, the player would run out of room and refuse motions; that it can still play shows
    // that the gestures replace one another.
    for (int i = 0; i < 40; ++i)
        gun->play_anim_shoot();
    EXPECT_TRUE(skeleton->is_animated()->can_play_motion()) << "a gesture replaces the one before on its channel";
    stop_camera_tracks(*view, 0x3, 1000);
    gun->shot_num = 0;
    gun->do_hack_state(0);
    gun->destroy_hud_item();
}

// The hud turn channel follows the aim: the aim's turn while aiming, the
// hip's after; the left hand's steps turn only while a left-hand item is
// there (none here), and a name the view model lacks opens no channel.
TEST_F(firearm_registry, magazine_weapon_turns_its_view_model_by_the_aim_and_the_left_hand)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    (void)gun->create_hud_item(0);
    weapon_hud_item* view = gun->view_model();
    ASSERT_NE(view, nullptr);
    uskeleton::skeleton* skeleton = view->hud_model ? view->hud_model->control() : nullptr;
    ASSERT_NE(skeleton, nullptr);
    const uskeleton::skeleton_value* bones = skeleton->model->skeleton.get();
    // Looks up the turn anew at each call, since opening another turn replaces the blend. A
    // pointer kept across on_aim_end could name one that has ended.
    auto turn = [&]() -> const uskeleton::blend* {
        animated_control* player = skeleton->is_animated();
        return player ? player->find_motion(chud_item_container::hturn_channel, 0xFFFF) : nullptr;
    };
    // The aim's start and end are called directly here, without the state machine, so what changes
    // is the turn alone. The record names idle_aim for the aim and idle for the hip.
    gun->on_aim_start();
    ASSERT_NE(turn(), nullptr) << "aiming in turns to the aim's channel";
    EXPECT_EQ(turn()->motion, bones->find_motion(str_shared("idle_aim")));
    EXPECT_EQ(view->hturn, str_shared("idle_aim"));
    gun->on_aim_end();
    ASSERT_NE(turn(), nullptr);
    EXPECT_EQ(turn()->motion, bones->find_motion(str_shared("idle"))) << "aiming out: the hip's";
    EXPECT_TRUE(skeleton->is_animated()->can_play_motion());

    gun->on_aim_start();
    gun->process_hturn_out();
    // State 56 belongs to the left hand. Its end would change the turn if a left-hand item were
    // there; with none the aim's turn from above must survive.
    gun->do_hack_state(56);
    gun->on_animation_end(str_shared(), 56);
    EXPECT_EQ(view->hturn, str_shared("idle_aim")) << "no left-hand item: the left hand's steps leave the turn";

    // An unknown name is not ignored: the turn in force is taken off first and nothing takes its
    // place. The empty name on the view model records that no turn is open.
    gun->add_hturn_channels(str_shared("no_such_motion"));
    EXPECT_EQ(turn(), nullptr) << "an unknown name removes the open turn and opens none";
    EXPECT_EQ(view->hturn, str_shared());
    gun->remove_hturn_channels();
    gun->do_hack_state(0);
    gun->destroy_hud_item();
}

// A player's "WEAPON_AK_74" carrying a normal and a golden box: the held
// reload key's timer asks for the golden switch, the empty reload's motion
// plays on the view model's real skeleton (its clip, shells and finish
// tags), the normal cartridges go back and golden ones are loaded; shots
// take the golden cartridge, shot sound and flame; once the golden box is
// empty the next reload falls back to normal cartridges.
TEST_F(firearm_registry, a_5_45_rifle_switches_to_golden_on_a_held_reload_key_and_falls_back_when_they_run_out)
{
    uobject* made_gun = made(CLSID_WEAPON_AK_74, 1);
    weapon_5_45* rifle = made_gun ? made_gun->dcast_weapon_5_45() : nullptr;
    uobject* normal = made(CLSID_AMMO, 0);
    uobject* golden = made(CLSID_AMMO, golden_ammo_static_id);
    ASSERT_TRUE(rifle && normal && golden);
    weapon_ammo* normal_box = normal->dcast_weapon_ammo();
    weapon_ammo* golden_box = golden->dcast_weapon_ammo();
    ASSERT_EQ(rifle->golden_ammo_sdata_key(), golden_ammo_static_id);
    // The numbers to follow: 5 loaded normal cartridges go back to 50 and make 55, then a magazine
    // of 10 is filled from 20 golden ones and leaves 10.
    normal_box->box_curr(50);
    golden_box->box_curr(20);
    gtl::intrusive_ptr<carrying_player> player(new carrying_player);
    player->items.box = normal_box;
    player->items.second = golden_box;
    // The inventory's room is 0 by default, which would let nothing back into the boxes. The
    // switch needs room for the normal cartridges it takes out.
    player->items.room = 100;
    rifle->parent = uobject::object_ref(player.get());
    uobject* level_player = g_level->player_object;
    uobject* controlled = g_level->controlled;
    g_level->player_object = player.get();
    // The view model plays for the player whose eyes the engine follows.
    g_level->controlled = player.get();
    // Put back however the case ends.
    struct restore {
        std::function<void()> undo;
        ~restore() { undo(); }
    } undo{[&] {
        // The order matters: the view model goes back while the rifle still has its holder, then
        // the links are cut, then two frames let the HUD move on to the level's own player. The
        // objects are destroyed last, when nothing drawn names them.
        rifle->destroy_hud_item();
        rifle->parent = {};
        g_level->player_object = level_player;
        g_level->controlled = controlled;
        // The HUD drew this player meanwhile: the level's own first.
        support::frames(2);
        for (uobject* object : {made_gun, normal, golden})
            factory_destroy(object);
    }};
    rifle->do_hack_state(0);
    rifle->input_state(0, false);
    rifle->update_target_state();
    rifle->ammo_loaded(5);
    ASSERT_NE(rifle->create_hud_item(0), nullptr);
    // Each frame: the weapon's state step and its view model's motions.
    auto step = [&] {
        // Both calls are needed for progress. update_fsm moves the state, and update_hud advances
        // the view model's motion, whose tags take out the clip and load the cartridges.
        rifle->update_fsm();
        rifle->update_hud(0, player.get());
    };

    // In frames of 33 ms: the held key's timer and the reload motions run
    // on game time.
    const support::fixed_frame_time steps(33);
    // The key is pressed and held on purpose: its timer, not its release, asks for the golden
    // switch. The release comes after the switch is complete and must not start a reload of its
    // own.
    EXPECT_TRUE(rifle->action(weapon_magazined::reload_action, press, 0));
    // A long frame may pass the whole motion at once: the pending switch
    // (1) or its end (3), whichever the frames show.
    ASSERT_TRUE(support::frames_until(
        [&] {
            step();
            return rifle->golden_ammo != weapon_5_45::ga_normal;
        },
        4000))
        << "the held key's timer asked for the golden switch: state " << int(rifle->current_state()) << ", kind "
        << int(rifle->golden_ammo) << ", golden carried " << rifle->golden_ammo_available() << ", pending "
        << pending(rifle, special).size();
    // The kind alone is not enough to wait for, as it changes at a tag inside the motion. Waiting
    // for state 49 to end as well means the counts below are read after the last tag.
    ASSERT_TRUE(support::frames_until(
        [&] {
            step();
            return rifle->golden_ammo == weapon_5_45::ga_golden && rifle->current_state() != 49;
        },
        4000))
        << "the reload motion's tags never completed the switch";
    (void)rifle->action(weapon_magazined::reload_action, release, 0);
    EXPECT_EQ(normal_box->box_curr(), 55) << "the normal cartridges went back at the clip tag";
    EXPECT_EQ(rifle->ammo_sdata_key(), golden_ammo_static_id);
    EXPECT_EQ(rifle->ammo_loaded(), 10u) << "filled from the golden box";
    EXPECT_EQ(golden_box->box_curr(), 10);
    // The power of 7 is the golden cartridge's in the record written for this rifle. The normal
    // cartridge stays in current_cartridge, which the end of the case compares with.
    EXPECT_FLOAT_EQ(rifle->cartridge().k_power, 7.0f) << "shots take the golden cartridge";
    EXPECT_EQ(rifle->get_shot_sound(), 2u) << "and the golden shot sound";
    EXPECT_EQ(rifle->flame_particles(), str_shared("golden_flame"));
    EXPECT_EQ(rifle->smoke_particles(), str_shared("golden_smoke"));
    EXPECT_TRUE(rifle->net_add()) << "a remote player sees golden cartridges";
    // The bullets are cleared before and after the shot, so the one fired here does not fly on
    // through the level in the frames that follow.
    g_level->bullets->clear();
    rifle->fire_trace({0, 1, 0, 1}, {0, 0, 1, 0}, {1, 0, 0, 0}, 0);
    EXPECT_EQ(rifle->ammo_loaded(), 9u) << "a golden cartridge fired";
    g_level->bullets->clear();

    golden_box->box_curr(0);
    // An empty rifle and an empty golden box leave one way to go. target_reload must first turn
    // the kind back and then reload, as a golden reload would find nothing to load.
    rifle->ammo_loaded(0);
    rifle->do_hack_state(0);
    rifle->target_reload(false);
    EXPECT_EQ(rifle->golden_ammo, weapon_5_45::ga_to_normal) << "no golden left: back to normal";
    ASSERT_TRUE(support::frames_until(
        [&] {
            step();
            return rifle->golden_ammo == weapon_5_45::ga_normal && rifle->current_state() != 49;
        },
        4000));
    EXPECT_EQ(rifle->ammo_sdata_key(), 0u);
    EXPECT_GT(rifle->ammo_loaded(), 0u) << "filled from the normal box";
    // Back on normal cartridges, cartridge() answers the rifle's current one again. Together with
    // the key of 0 and shot sound 1 this shows that nothing golden was left behind.
    EXPECT_FLOAT_EQ(rifle->cartridge().k_power, rifle->current_cartridge.k_power);
    EXPECT_EQ(rifle->get_shot_sound(), 1u);
}

// The rifles answer the script's fire trigger by their kind's bit, the
// silencer's with "ad_silencer" among the default attachments; the ak74
// leans and comes back only from a lean; without "ad_autofire" the
// padonag's fire key asks for single shots.
TEST_F(firearm_registry, the_5_45_variants_answer_their_trigger_bits_lean_and_fire_single_shots)
{
    using namespace rifle_data;
    struct trigger_row {
        u32 plain, silenced;
        u64 defaults;
        u32 answers;
    } rows[] = {{t_2012, t_2012_silencer, 0, t_2012},          {t_2012, t_2012_silencer, silencer_flag, t_2012_silencer},
                {t_ak74, t_ak74_silencer, silencer_flag, t_ak74_silencer}, {t_padonag, t_padonag_silencer, 0, t_padonag},
                {t_vsv, no_silencer, silencer_flag, t_vsv},        {t_saiga, no_silencer, 0, t_saiga}};
    // The bits are tried one at a time, so a kind has to answer its own bit and refuse the others.
    // The silencer changes the bit for the kinds that have a silenced one; the vsv has none and
    // keeps its plain bit.
    for (const trigger_row& r : rows)
        for (u32 bit = 0; bit < token_count; ++bit)
            EXPECT_EQ(triggered(int(1u << bit), r.defaults, r.plain, r.silenced), bit == r.answers)
                << "kind " << r.plain << " bit " << bit;
    // The records' default attachments hold the scope and the silencer.
    const struct {
        u32 class_id, bit;
    } made_rows[] = {{CLSID_WEAPON_AK_74, t_ak74_silencer}, {CLSID_WEAPON_2012, t_2012_silencer},
                     {CLSID_WEAPON_PADONAG, t_padonag_silencer}, {CLSID_WEAPON_VSV, t_vsv},
                     {CLSID_WEAPON_SAIGA, t_saiga}};
    for (const auto& [class_id, bit] : made_rows) {
        uobject* object = made(class_id, 1);
        const weapon* gun = object ? object->dcast_weapon() : nullptr;
        ASSERT_NE(gun, nullptr);
        // Premise of the rows: with the silencer in the record's default set the rifles that have
        // a silenced bit must answer that one. A record without it would make the loop test the
        // plain bits again.
        ASSERT_EQ(gun->weapon_record().attach_flags & (scope_flag | silencer_flag), scope_flag | silencer_flag);
        EXPECT_NE(object->dcast_weapon_5_45(), nullptr) << "a 5.45 rifle";
        EXPECT_TRUE(gun->is_triggered(int(1u << bit), 0)) << class_id;
        EXPECT_FALSE(gun->is_triggered(int(1u << t_revolver), 0));
        factory_destroy(object);
    }

    uobject* made_ak = made(CLSID_WEAPON_AK_74, 1);
    weapon_ak74* ak = made_ak ? static_cast<weapon_ak74*>(made_ak->dcast_weapon_5_45()) : nullptr;
    ASSERT_NE(ak, nullptr);
    ak->do_hack_state(0);
    // Called at rest first, where it must change nothing. Only after the lean state is set does
    // the same call bring the rifle back, with state and target both at rest.
    ak->to_idle_from_lean();
    EXPECT_EQ(ak->current_state(), 0) << "not leaning: nothing";
    ak->to_lean_right_attack();
    EXPECT_EQ(ak->lean_side, 2);
    EXPECT_EQ(ak->target_state(), weapon_ak74::lean_attack_state);
    ak->do_hack_state(weapon_ak74::lean_attack_state);
    ak->to_idle_from_lean();
    EXPECT_EQ(ak->current_state(), 0) << "from the lean: rest at once";
    EXPECT_EQ(ak->target_state(), 0);
    factory_destroy(made_ak);

    uobject* made_padonag = made(CLSID_WEAPON_PADONAG, 1);
    weapon_padonag* padonag = made_padonag ? static_cast<weapon_padonag*>(made_padonag->dcast_weapon_5_45()) : nullptr;
    ASSERT_NE(padonag, nullptr);
    for (const bool fitted : {false, true}) {
        SCOPED_TRACE(fitted);
        padonag->attachments = fitted ? autofire_flag : 0;
        padonag->do_hack_state(0);
        padonag->input_state(0, false);
        padonag->action_fire_start(false);
        if (!fitted) {
            // Without the autofire attachment the fire key asks for 6, one shot, instead of
            // continuous fire. The release then has to bring the input back to 0, or the request
            // would remain.
            EXPECT_EQ(padonag->input_state() & 0x7F, 6) << "one shot from the hip";
            padonag->action_fire_end(false, false);
            EXPECT_EQ(padonag->input_state() & 0x7F, 0) << "the release rests";
        }
        padonag->input_state(0, false);
        padonag->do_hack_state(0);
    }
    factory_destroy(made_padonag);
}

// The saved kind: a byte above 3 from a damaged save reads as normal
// cartridges with one line; the texture copy is queued once however many
// frames pass before the game's callbacks run.
TEST_F(firearm_registry, a_5_45_rifle_reads_a_saved_kind_past_golden_as_normal_and_queues_one_texture_copy)
{
    uobject* made_gun = made(CLSID_WEAPON_AK_74, 1);
    weapon_5_45* rifle = made_gun ? made_gun->dcast_weapon_5_45() : nullptr;
    ASSERT_NE(rifle, nullptr);
    struct row {
        u8 saved;
        u8 read;
        bool told;
    } rows[] = {{0, 0, false}, {1, 1, false}, {2, 2, false}, {3, 3, false}, {4, 0, true}, {255, 0, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.saved));
        // The rifle writes the byte itself, even one that is no kind. Setting 1 before loading
        // shows that the value found afterwards was read: 0 to 3 come back as they are, 4 and 255
        // become 0.
        rifle->golden_ammo = r.saved;
        rifle->is_noob_special_reload = true;
        const vfx::bytes data = vfx::archive_bytes(0x10, [&](u_archive& out) { rifle->save_active(out); });
        rifle->golden_ammo = 1;
        support::log_capture log;
        u_archive_ptr in = create_u_archive_stream(support::owning_reader(data.data(), data.size()));
        rifle->load_active(*in, 30);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(rifle->golden_ammo, r.read);
        EXPECT_TRUE(rifle->is_noob_special_reload);
        EXPECT_EQ(log.count("is no kind"), r.told ? 1 : 0);
    }

    gtl::intrusive_ptr<carrying_player> player(new carrying_player);
    rifle->parent = uobject::object_ref(player.get());
    ASSERT_NE(rifle->create_hud_item(0), nullptr);
    const serializable_callback copy(static_cast<uobject*>(rifle), serializable_callback::mark_object,
                                     serializable_calltarget_registry_instance().function(compression::crc32(
                                         weapon_5_45::textures_call_target, std::strlen(weapon_5_45::textures_call_target))));
    // A copy may already be queued, for instance since the view model was made. It is taken out
    // before the count is read, so the one more that follows belongs to the five updates.
    g_game->frame_callbacks.remove(copy);
    const u32 before = g_game->frame_callbacks.pending();
    // No frame runs in this loop, so the queued callback has no chance to run and clear itself.
    // Five updates must notice the copy that waits and add no other.
    for (int i = 0; i < 5; ++i)
        rifle->update_state(16);
    EXPECT_TRUE(g_game->frame_callbacks.exist(copy));
    EXPECT_EQ(g_game->frame_callbacks.pending(), before + 1) << "one copy queued for five frames";
    rifle->destroy_hud_item();
    rifle->parent = {};
    // The callback names the rifle by its object. If the rifle left it queued, the next frame
    // would call into a destroyed object.
    factory_destroy(made_gun);
    EXPECT_FALSE(g_game->frame_callbacks.exist(copy)) << "the destroyed rifle left nothing queued";
}

TEST_F(firearm_registry, magazine_weapon_aiming_marks_its_view_model_until_aimed_out_or_put_away)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    gun->do_state_switch(2, 1);
    ASSERT_NE(gun->view_model(), nullptr);
    cweapon_magazined_hud_item* view = gun->view_model()->dcast_magazined_hud_item();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->aiming()) << "aiming in";
    gun->do_state_switch(4, 1);
    // The aim's mark goes at the end of the aiming-out motion and not at its start: state 4 is
    // entered first, then its end is reported.
    gun->on_animation_end(str_shared(), 4);
    EXPECT_FALSE(view->aiming()) << "aimed out";

    gun->do_hack_state(3);
    gun->deactivate();
    // From aimed the gun passes through rest on its way to hiding, all in the one call. The
    // companion track started by the aim is not cut but left to play out.
    EXPECT_EQ(gun->current_state(), 13) << "put away while aimed: through rest to hiding";
    EXPECT_TRUE(playing_camera_track(*view, str_shared("aim_comp_track"))) << "the aim's companion track plays out";
    // The view model goes back to a record that other guns share. The track is stopped first, so
    // the next holder does not find it still running.
    stop_camera_track(*view, str_shared("aim_comp_track"));
    gun->destroy_hud_item();
}

// ---- the magazine weapon's firing ----

TEST_F(firearm_registry, magazine_weapon_burst_bounds_draw_lengths_below_their_maximum)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    struct bounds_case {
        const char* name;
        u32 min, max;
        u32 stored_min, stored_max, shortest, longest;
    } cases[] = {{"equal", 3, 3, 3, 3, 3, 3},
                 {"one to four", 1, 4, 1, 4, 1, 3},
                 {"max below min", 5, 2, 5, 5, 5, 5},
                 {"zero", 0, 0, 1, 1, 1, 1}};
    for (const bounds_case& c : cases) {
        SCOPED_TRACE(c.name);
        // 77 stands for bounds somebody set. queue_size treats bounds of 0 as loaded and unset,
        // and a request of (0, 0) would then change nothing instead of being raised to 1.
        gun->burst_min = gun->burst_max = 77;
        gun->queue_size(c.min, c.max);
        EXPECT_EQ(gun->burst_min, c.stored_min);
        EXPECT_EQ(gun->burst_max, c.stored_max);
        u32 shortest = 0xFFFFFFFF, longest = 0;
        // The maximum is left out of the draw: 1 to 4 gives 1, 2 or 3, and equal bounds give their
        // one value. Two hundred draws make it practically certain that both ends of three lengths
        // come up.
        for (int i = 0; i < 200; ++i) {
            gun->gen_queue_size();
            shortest = std::min(shortest, gun->queue_length);
            longest = std::max(longest, gun->queue_length);
        }
        EXPECT_EQ(shortest, c.shortest);
        EXPECT_EQ(longest, c.longest);
    }
    gun->burst_min = gun->burst_max = 0;
    gun->queue_length = 0;
    // The same request as the last row, now from unset bounds, leaves everything at 0. That keeps
    // automatic fire going for a brain that asks for no bursts.
    gun->queue_size(0, 0);
    EXPECT_EQ(gun->burst_max, 0u) << "bounds as loaded: nothing changes";
    EXPECT_EQ(gun->queue_length, 0u) << "automatic fire goes on";
    // A maximum below the minimum is raised to it, for pauses as for bursts, so the draw never
    // gets an upside-down range.
    gun->queue_interval(200, 100);
    EXPECT_EQ(gun->pause_min, 200u);
    EXPECT_EQ(gun->pause_max, 200u);
}

TEST_F(firearm_registry, magazine_weapon_a_fire_start_enters_the_fire_state_of_its_state)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    gun->ammo_loaded(5);
    struct start_case {
        u8 state, target, fire;
    } cases[] = {{0, 5, 5},   {0, 6, 6},   {3, 0, 7},   {3, 8, 8},   {2, 0, 7},   {0, 48, 48}, {31, 0, 33},
                 {51, 0, 53}, {35, 0, 36}, {26, 0, 28}, {37, 0, 38}, {39, 0, 40}, {4, 0, 47},  {60, 0, 63},
                 {1, 5, 1}};
    for (const start_case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.state) << " aiming at " << int(c.target));
        gun->do_hack_state(c.state);
        // Some rows end in the add-on's states, and the tube flag alone sends a shot to the
        // add-on, as the check after the loop shows. It is cleared per row so that the state
        // decides.
        gun->tube_flag = false;
        gun->target_state(c.target);
        gun->fire_start();
        EXPECT_EQ(gun->current_state(), c.fire);
    }
    gun->do_hack_state(0);
    gun->tube_flag = true;
    gun->target_state(0);
    gun->fire_start();
    EXPECT_EQ(gun->current_state(), 33) << "the tube flag fires the add-on";
    gun->tube_flag = false;
    gun->destroy_hud_item();
}

// The record's shooting part, changed for one case and put back after.
struct shooting_record_change {
    // The record is shared by the guns of its key, so a change would leak into later cases. The
    // copy is taken in the constructor and written back in the destructor, which also runs when an
    // assertion leaves the case early.
    explicit shooting_record_change(weapon_magazined& gun)
        : data(const_cast<shooting_weapon_data&>(gun.weapon_data())), kept(data)
    {
    }
    ~shooting_record_change() { data = kept; }
    shooting_weapon_data& data;
    // Declared after data, because members are initialised in the order of their declaration and
    // this copy is made from data. The other way round it would read a reference not yet bound.
    shooting_weapon_data kept;
};

TEST_F(firearm_registry, magazine_weapon_the_fire_step_takes_one_shot_a_request_and_ends_its_burst)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    shooting_record_change record(*gun);
    // The value is used as the time between two shots in seconds: after one shot the timer reads 0
    // + 0.05.
    record.data.rpm = 0.05f;
    gun->do_hack_state(5);
    gun->ammo_loaded(10);
    gun->shot_timer = 0;
    gun->shot_num = 0;
    // Equal bounds take the chance out of the burst and the pause: two shots, then 300 ms. The
    // length is set by hand too, since bounds alone do not draw a new one.
    gun->burst_min = gun->burst_max = 2;
    gun->pause_min = gun->pause_max = 300;
    gun->queue_length = 2;

    weapon_ammo* box = held.player->items.box;
    gun->ammo_item = uobject::object_ref(box);
    held.player->statistics.clear();
    // One request gives one shot and is used up, though the step of 0.1 s would have time for two
    // at 0.05. Continuous fire therefore needs a new request for each shot.
    gun->shot_request = true;
    gun->state_fire(0.1f);
    EXPECT_EQ(gun->ammo_loaded(), 9u) << "one shot";
    EXPECT_FALSE(gun->shot_request) << "used up";
    ASSERT_EQ(held.player->statistics.size(), 1u) << "the shot's statistic";
    EXPECT_EQ(held.player->statistics[0].kind, u8(box->ammo_type() | 0x80));
    EXPECT_EQ(held.player->statistics[0].category, 4);
    EXPECT_EQ(held.player->statistics[0].amount, 1u);
    EXPECT_FLOAT_EQ(gun->shot_timer, 0.05f);
    // The timer is due again, yet without a request nothing is fired. This separates the two
    // conditions, which the first step met together.
    gun->shot_timer = 0;
    gun->state_fire(0.1f);
    EXPECT_EQ(gun->ammo_loaded(), 9u) << "no request, no shot";

    gun->shot_request = true;
    const u32 now = engine.timing().engine_time();
    gun->state_fire(0.1f);
    EXPECT_EQ(gun->ammo_loaded(), 8u);
    EXPECT_EQ(gun->shot_num, 0u) << "the burst of two is over";
    // Two shots were the whole burst, so the counter goes back to 0 and the next burst may start
    // 300 ms on. The clock may have moved since now was read, hence at least.
    EXPECT_GE(gun->next_burst_time, now + 300) << "the pause follows";
    EXPECT_EQ(gun->queue_length, 2u);

    gun->script_fire = true;
    gun->queue_length = 0;
    // Script fire needs no request and repeats while the timer is not above 0: from -0.06 one shot
    // brings it to -0.01 and a second to 0.04. Two of the 8 cartridges are gone.
    gun->shot_timer = -0.06f;
    gun->state_fire(0.1f);
    EXPECT_EQ(gun->ammo_loaded(), 6u) << "script fire shoots while the timer is due";
    // With an interval of 0 a shot does not move the timer, so repeating until it is no longer due
    // would never end. One shot a step is the rule for that case.
    record.data.rpm = 0;
    gun->shot_timer = 0;
    gun->state_fire(0.1f);
    EXPECT_EQ(gun->ammo_loaded(), 5u) << "no interval: one shot a step, not an endless loop";
    gun->script_fire = false;

    gun->current_cartridge.flags |= weapon_magazined::no_spend_flag;
    gun->shot_request = true;
    gun->state_fire(0.1f);
    EXPECT_EQ(gun->ammo_loaded(), 5u) << "a cartridge that spends nothing";
    // The flags are a u16, and the complement is worked out as int. The cast brings it back to 16
    // bits before the and.
    gun->current_cartridge.flags &= u16(~weapon_magazined::no_spend_flag);

    uobject* level_player = g_level->player_object;
    g_level->player_object = held.player.get();
    gun->ammo_loaded(0);
    gun->shot_request = true;
    gun->state_fire(0.1f);
    // The request stays set, which shows that the step stopped before the shot. A shot taken with
    // nothing loaded would have used it up.
    EXPECT_TRUE(gun->shot_request) << "the player's empty weapon does not shoot";
    g_level->player_object = level_player;
    gun->destroy_hud_item();
}

TEST_F(firearm_registry, magazine_weapon_a_shot_spreads_its_pellets_and_the_dry_click_sounds_once)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    shooting_record_change record(*gun);
    struct pellet_case {
        const char* name;
        s32 buck_shot;
        float scatter;
        u32 draws;
    } cases[] = {// The frame's first shot also draws the muzzle flash's four.
                 {"eight pellets scattered: two draws for each but the first", 8, 0.1f, 14 + 4},
                 {"eight pellets without scatter", 8, 0, 0},
                 {"no pellets", 0, 0.1f, 0}};
    for (const pellet_case& c : cases) {
        SCOPED_TRACE(c.name);
        gun->current_cartridge.buck_shot = c.buck_shot;
        record.data.bullet_start_disp = c.scatter;
        gun->ammo_loaded(4);
        // The seed is stepped ahead in a copy as often as the shot should draw. Comparing seeds
        // checks the exact number of draws; one more or less would shift every later number of the
        // game's generator.
        u32 expected = urandom::game.seed;
        for (u32 i = 0; i < c.draws; ++i)
            expected = urandom::simple::step(expected);
        gun->fire_trace({0, 1, 0, 1}, {0, 0, 1, 0}, {1, 0, 0, 0}, 0);
        EXPECT_EQ(urandom::game.seed, expected);
        EXPECT_EQ(gun->ammo_loaded(), 3u) << "a cartridge spent";
    }
    // The cartridge belongs to the gun and is set back from the record, so the empty clicks below
    // work with an ordinary one.
    gun->current_cartridge = gun->firearm_record().cartridge;

    held.player->items.box = nullptr;
    // Two clicks after one arming tell the player once, and arming again allows one more. The box
    // is taken away first, since a player who still carries cartridges is not told.
    held.player->empty_fires = 0;
    gun->ammo_loaded(0);
    gun->first_empty_click(0);
    gun->on_empty_click();
    gun->on_empty_click();
    EXPECT_EQ(held.player->empty_fires, 1u) << "once per trigger pull";
    gun->first_empty_click(0);
    gun->on_empty_click();
    EXPECT_EQ(held.player->empty_fires, 2u);

    gun->do_hack_state(0);
    // At rest update_state takes the time off the timer: 0.5 - 0.1 leaves 0.4. A whole second
    // would take it below zero, and it stops at exactly 0 so that waiting earns no extra shots.
    gun->shot_timer = 0.5f;
    gun->update_state(100);
    EXPECT_NEAR(gun->shot_timer, 0.4f, 1e-6f) << "the timer runs down at rest";
    gun->update_state(1000);
    EXPECT_EQ(gun->shot_timer, 0.0f);
    gun->destroy_hud_item();
}

// The ammunition-spend and low-ammunition triggers as told.
struct spend_trigger final : vs::itrigger_ammo_spend {
    void trigger(u32 cartridges_left) override { told.push_back(cartridges_left); }
    std::vector<u32> told;
};
struct low_ammo_trigger final : vs::itrigger_low_ammo {
    // Whether a trigger is heard once or again is answered by the trigger itself. One of each sits
    // in the same list, so a row sees both rules from the same shot.
    explicit low_ammo_trigger(bool once) : m_once(once) {}
    void trigger() override { ++told; }
    bool once() const override { return m_once; }
    u32 told = 0;
    bool m_once;
};

// After each shot the holder hears of it: its ammunition-spend triggers
// with the cartridges left; the player's low-ammunition triggers and the
// HUD's ammunition pop-up once the magazine is down to "min_ammo_show"
// (the once trigger only on the shot that reaches it); the HUD's money
// notice for a shot of money cartridges.
TEST_F(firearm_registry, magazine_weapon_a_shot_tells_the_holder_of_spent_low_and_money_cartridges)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    ASSERT_NE(hud, nullptr);
    weapon_magazined* gun = held.gun;
    shooting_record_change record(*gun);
    record.data.rpm = 0.05f;
    weapon_ammo* box = held.player->items.box;
    // The link to the box is what the shot's money flag is read through: the case changes the
    // box's cartridge and leaves the gun's own alone.
    gun->ammo_item = uobject::object_ref(box);
    held.player->items.active = gun->dcast_inventory_item();
    auto& cartridge = const_cast<ccartridge&>(box->cartridge());
    const u32 kept = cartridge.flags;
    spend_trigger spend;
    low_ammo_trigger every(false), once(true);
    ASSERT_TRUE(held.player->ammo_spend_triggers.add(&spend));
    ASSERT_TRUE(held.player->script_triggers.low_ammo.add(&every));
    ASSERT_TRUE(held.player->script_triggers.low_ammo.add(&once));
    struct row {
        const char* what;
        u32 least;
        u32 loaded;
        bool money;
        u32 every_told, once_told;
        bool popup, money_notice;
    };
    const row rows[] = {
        {"above the threshold", 3, 10, false, 0, 0, false, false},
        {"down to the threshold", 9, 10, false, 1, 1, true, false},
        {"below the threshold", 9, 5, false, 1, 0, true, false},
        {"money cartridges above the threshold", 3, 10, true, 0, 0, false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        record.data.min_ammo_show = r.least;
        // The cartridge is part of the box's shared record, reached through a const_cast. The flag
        // is set or cleared explicitly for each row and the kept value written back at the end.
        cartridge.flags = r.money ? kept | ccartridge::money_flag : kept & ~ccartridge::money_flag;
        *hud->weapon().active_item_time(cui_weapon::active_ammo) = cui_weapon::never;
        // The pop-up's time and the notice are reset per row. The check reads a time other than
        // never as shown, so a time left from the row before would count as a pop-up.
        hud->weapon().ammunition().hide_action(0);
        spend.told.clear();
        every.told = once.told = 0;
        gun->do_hack_state(5);
        gun->ammo_loaded(r.loaded);
        gun->shot_timer = 0;
        gun->shot_num = 0;
        // Length 0 is unlimited fire, so the single shot ends no burst and starts no pause for the
        // next row to trip over.
        gun->queue_length = 0;
        gun->shot_request = true;
        gun->state_fire(0.1f);
        // The spend triggers hear the count after the shot, at any level: 10 loaded reports 9. The
        // low-ammunition ones depend on the threshold as well.
        EXPECT_EQ(spend.told, std::vector<u32>{r.loaded - 1}) << "the spend triggers hear the count left";
        EXPECT_EQ(every.told, r.every_told);
        EXPECT_EQ(once.told, r.once_told);
        EXPECT_EQ(*hud->weapon().active_item_time(cui_weapon::active_ammo) != cui_weapon::never, r.popup)
            << "the ammunition pop-up";
        EXPECT_EQ((hud->weapon().ammunition().notice_bits() & cui_weapon::show_special_ammo) != 0, r.money_notice)
            << "the money notice";
    }
    // The shared flags, the active item and the link are all put back before the gun ends. The
    // box's record would otherwise keep its money cartridges for the cases after this one.
    cartridge.flags = kept;
    held.player->items.active = nullptr;
    gun->ammo_item.reset();
    gun->destroy_hud_item();
}

// The HUD's military-grade notice shows with the ammunition while the
// magazine weapon in the player's hands is linked to money cartridges.
TEST_F(firearm_registry, the_hud_shows_the_military_grade_notice_while_money_cartridges_are_linked)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    ASSERT_NE(hud, nullptr);
    weapon_ammo* box = held.player->items.box;
    held.gun->ammo_item = uobject::object_ref(box);
    // The notice is asked of the weapon in the hands, so the gun has to be the active item besides
    // being linked to the box.
    held.player->items.active = held.gun->dcast_inventory_item();
    auto& cartridge = const_cast<ccartridge&>(box->cartridge());
    const u32 kept = cartridge.flags;
    const auto notice = [&] { return (hud->weapon().ammunition().notice_bits() & cui_weapon::show_special_ammo) != 0; };
    cartridge.flags = kept | ccartridge::money_flag;
    // The notice is worked out when the ammunition is shown. A changed flag has no effect until
    // show_ammo is called again, which is why each change is followed by one.
    hud->show_ammo();
    EXPECT_TRUE(notice()) << "money cartridges";
    cartridge.flags = kept & ~ccartridge::money_flag;
    hud->show_ammo();
    EXPECT_FALSE(notice()) << "plain cartridges";
    cartridge.flags = kept;
    held.player->items.active = nullptr;
    held.gun->ammo_item.reset();
}

TEST_F(firearm_registry, magazine_weapon_an_empty_click_reloads_automatically_only_when_the_record_says_so)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    // The record is shared and normally const. The one field is changed in place, its old value
    // kept, and put back at the end of the case.
    auto& record = const_cast<weapon_magazined::static_params&>(gun->firearm_record());
    const bool kept = record.auto_reload;
    struct auto_case {
        const char* name;
        bool auto_reload;
        u32 loaded;
        bool carried;
        u8 state_after;
    } cases[] = {{"empty with ammunition: the empty reload", true, 0, true, 49},
                 {"empty, nothing carried", true, 0, false, 0},
                 {"not empty", true, 3, true, 0},
                 {"the record does not reload", false, 0, true, 0}};
    for (const auto_case& c : cases) {
        SCOPED_TRACE(c.name);
        record.auto_reload = c.auto_reload;
        gun->do_hack_state(0);
        gun->input_state(0, false);
        gun->update_target_state();
        gun->ammo_loaded(c.loaded);
        held.player->items.box = c.carried ? held.box->dcast_weapon_ammo() : nullptr;
        // Three things must hold together for the automatic reload: an empty gun, a carried box
        // and the record's switch. The rows take away one at a time and expect the gun to stay at
        // rest.
        gun->weapon2_reload();
        EXPECT_EQ(gun->current_state(), c.state_after);
    }
    {
        SCOPED_TRACE("a menu over the game");
        chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(gun->create_hud_item(0), nullptr);
        const u32 mode = hud->current_ui_mode();
        // Everything else is ready for a reload here, so the state of 0 can only come from the
        // menu. The HUD's mode is put back at once, as the level's later frames use it.
        hud->ui_mode(chudmanager::ui_menu);
        record.auto_reload = true;
        gun->do_hack_state(0);
        gun->ammo_loaded(0);
        held.player->items.box = held.box->dcast_weapon_ammo();
        gun->weapon2_reload();
        EXPECT_EQ(gun->current_state(), 0) << "the player's weapon waits for the game";
        hud->ui_mode(mode);
    }
    record.auto_reload = true;
    held.player->items.box = held.box->dcast_weapon_ammo();
    gun->ammo_loaded(0);
    // The same gun, empty and with its box carried, is refused when its holder is not the level's
    // player. The pointer is set back before the positive check.
    g_level->player_object = nullptr;
    EXPECT_FALSE(gun->can_auto_reload()) << "not the level's player";
    g_level->player_object = held.player.get();
    EXPECT_TRUE(gun->can_auto_reload());
    record.auto_reload = kept;
    gun->destroy_hud_item();
}

TEST_F(firearm_registry, magazine_weapon_the_magazine_check_cuts_an_overfull_magazine)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    ASSERT_EQ(gun->magazine_size(), 10u);
    callback_registry& registry = serializable_calltarget_registry_instance();
    const char* target = "weapon_magazined:on_magazine_check";
    const auto check = registry.function(compression::crc32(target, std::strlen(target)));
    ASSERT_NE(check, nullptr) << target << " is registered";
    struct check_case {
        u32 magazine, after;
    } cases[] = {{25, 10}, {10, 10}, {4, 4}};
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.magazine);
        // Chamber and magazine are separate counts. The check works on the magazine alone, so 25
        // becomes 10 with the one in the chamber still there.
        gun->barrel = 1;
        gun->magazine = c.magazine;
        // The target is called directly with the object, the way the callback list would. No frame
        // has to run for it.
        check(static_cast<uobject*>(gun));
        EXPECT_EQ(gun->magazine, c.after);
        EXPECT_EQ(gun->barrel, 1u) << "the chamber is not the magazine";
    }
    gun->force_reload();
    // A forced reload ends at 10 for chamber and magazine together, not at 10 in the magazine and
    // one more in front.
    EXPECT_EQ(gun->ammo_loaded(), 10u);
}

uskeleton::time_tag tag_named(const char* name)
{
    // The name is all a reload looks at in these cases; the tag's other members stay at their
    // defaults.
    uskeleton::time_tag tag;
    tag.name = str_shared(name);
    return tag;
}

TEST_F(firearm_registry, magazine_weapon_a_reload_loads_from_the_carried_box_at_its_finishing_tag)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    weapon_ammo* box = held.box->dcast_weapon_ammo();
    ASSERT_EQ(gun->magazine_size(), 10u);
    ASSERT_EQ(gun->max_bullets_in_burrel(), 1u);
    struct load_case {
        const char* name;
        u32 barrel, magazine;
        s32 box;
        u32 loaded_barrel, loaded_magazine;
        s32 box_left;
        u32 answer;
    } cases[] = {{"empty: the chamber first, then the magazine", 0, 0, 100, 1, 9, 90, 10},
                 {"chamber full: the magazine's room only", 1, 4, 100, 1, 10, 94, 10},
                 {"a short box gives what it holds", 0, 0, 5, 1, 4, 0, 5},
                 {"an overfull magazine loads anew", 1, 25, 100, 1, 10, 90, 10},
                 {"full: nothing taken", 1, 10, 100, 1, 10, 100, 10},
                 {"an empty box: the chamber is filled from the magazine", 0, 3, 0, 1, 2, 0, 3}};
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.name);
        gun->barrel = c.barrel;
        gun->magazine = c.magazine;
        box->box_curr(c.box);
        // The large number asks for as many as fit, and the last argument makes it a dry run. The
        // answer leaves out a cartridge that was in the chamber before: filling 4 to 10 behind a
        // full chamber answers 10, an empty gun 1 + 9 = 10.
        EXPECT_EQ(gun->reload_magazine(0x7FFFFFFF, 1, 1), c.answer) << "the dry run's count";
        // shells_in is the tag for showing the cartridges and reload_done the one for loading
        // them. Between the two neither the gun nor the box may change, so a reload broken off in
        // the middle costs nothing.
        gun->on_event(tag_named("shells_in"), 0, 0);
        EXPECT_EQ(gun->barrel, c.barrel) << "showing loads nothing";
        EXPECT_EQ(gun->magazine, c.magazine);
        EXPECT_EQ(box->box_curr(), c.box);
        gun->on_event(tag_named("reload_done"), 0, 0);
        EXPECT_EQ(gun->barrel, c.loaded_barrel);
        EXPECT_EQ(gun->magazine, c.loaded_magazine);
        EXPECT_EQ(box->box_curr(), c.box_left);
    }
    EXPECT_NE(gun->hud_item(), nullptr) << "a player's weapon loads through its view model";

    gun->magazine = 0;
    box->box_curr(40);
    held.player->items.box = nullptr;
    EXPECT_EQ(gun->reload_magazine(0x7FFFFFFF, 1, 0), 0u) << "no box carried: nothing";
    EXPECT_EQ(gun->magazine, 0u);

    held.player->items.box = box;
    // The clip is marked as out before the instant reload. The gun has one in the chamber and none
    // behind it, so it takes 10 of the 40 and holds 11; the state must end at rest without any
    // motion.
    gun->clip_out = true;
    gun->do_hack_state(9);
    gun->action_reload();
    EXPECT_EQ(gun->current_state(), 0) << "the instant reload ends in e_idle";
    EXPECT_EQ(gun->ammo_loaded(), 11u);
    EXPECT_EQ(box->box_curr(), 30);
    gun->finish_reload();
    EXPECT_FALSE(gun->clip_out) << "finishing always puts the clip back";

    gun->destroy_hud_item();
    gun->parent = {};
    gun->ammo_loaded(0);
    // Without a holder nothing can be counted against a box, and the gun is filled by force. The
    // answer is 9 although the gun then holds 10, so it must not be read as the loaded count.
    EXPECT_EQ(gun->reload_magazine(0x7FFFFFFF, 1, 1), 9u) << "a dry run of the forced load";
    EXPECT_EQ(gun->ammo_loaded(), 0u);
    EXPECT_EQ(gun->reload_magazine(0x7FFFFFFF, 1, 0), 9u) << "no holder, no view model: filled";
    EXPECT_EQ(gun->ammo_loaded(), 10u);
    EXPECT_EQ(box->box_curr(), 30) << "without touching any box";
}

TEST_F(firearm_registry, magazine_weapon_installs_its_attachments_as_they_arrive_and_leave)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    uobject* scope = made(CLSID_WEAPON_ITEM, 1);
    uobject* laser = made(CLSID_WEAPON_ITEM_LASER, 1);
    ASSERT_TRUE(scope && laser);
    const char* target = "weapon_magazined:on_magazine_check";
    const serializable_callback check(static_cast<uobject*>(gun), serializable_callback::mark_object,
                                      serializable_calltarget_registry_instance().function(
                                          compression::crc32(target, std::strlen(target))));
    // The attachment check below asks whether this callback is queued. It is taken out first, so
    // that a yes belongs to the attach just made.
    g_game->frame_callbacks.remove(check);
    const u64 scope_and_laser = weapon::get_attach_flag(0) | weapon::get_attach_flag(2);
    gun->set_attaches(scope_and_laser);

    scope->attach(gun, 0, m43f_identity, 0, 0, 0);
    ASSERT_EQ(gun->installed_count(), 1u);
    EXPECT_EQ(gun->installed_item(0), scope->dcast_weapon_item());
    EXPECT_TRUE(scope->dcast_weapon_item()->activated());
    EXPECT_EQ(scope->dcast_weapon_item()->attacher.get(), static_cast<uobject*>(gun));
    EXPECT_TRUE(gun->items_are_processed());
    EXPECT_FALSE(g_game->frame_callbacks.exist(check)) << "at its point without the first switch: no check";

    // The laser goes the same way as the scope with the first switch on, and the magazine check is
    // queued because an attachment may bring another magazine size.
    laser->attach(gun, 0, m43f_identity, 1, 0, 0);
    ASSERT_EQ(gun->installed_count(), 2u);
    EXPECT_TRUE(g_game->frame_callbacks.exist(check)) << "the first switch queues the magazine check";
    g_game->frame_callbacks.remove(check);
    EXPECT_EQ(gun->get_laser(), laser);
    EXPECT_EQ(gun->noobe(false), nullptr) << "a scope and a laser are passive";
    // The laser is still installed; the flag alone is taken away. get_laser asks both, so a sight
    // the firearm does not claim is not reported.
    gun->set_attaches(weapon::get_attach_flag(0));
    EXPECT_EQ(gun->get_laser(), nullptr) << "without \"ad_laser\" no laser is asked";
    gun->set_attaches(scope_and_laser);

    // The list closes up when an earlier entry leaves, so indexes into it are good only until the
    // next detach. The attachment is switched off and forgets its attacher too.
    gun->detach(uobject::object_ref(scope), 0);
    ASSERT_EQ(gun->installed_count(), 1u);
    EXPECT_EQ(gun->installed_item(0), laser->dcast_weapon_item()) << "the later one moves up";
    EXPECT_FALSE(scope->dcast_weapon_item()->activated());
    EXPECT_EQ(scope->dcast_weapon_item()->attacher.get(), nullptr);

    g_game->frame_callbacks.remove(check);
    gun->set_attaches(weapon::get_attach_flag(2));
    scope->attach(gun, 0, m43f_identity, 1, 0, 0);
    // The count of two with one refused shows that installed and activated are different things.
    // Code that uses an attachment's values has to ask activated() as well.
    ASSERT_EQ(gun->installed_count(), 2u) << "listed before its activation is tried";
    EXPECT_FALSE(scope->dcast_weapon_item()->activated()) << "a firearm without \"ad_scope\" refuses it";
    EXPECT_FALSE(g_game->frame_callbacks.exist(check)) << "a refused attachment queues nothing";

    gun->detach(uobject::object_ref(scope), 0);
    gun->set_attaches(scope_and_laser);
    gun->ui_render = true;
    // Without a bone the gun has to find the attachment's place on its own model, which this one
    // lacks. The scope becomes its child and waits, and the UI must not draw the gun meanwhile.
    scope->attach(gun, uobject::no_bone, m43f_identity, 0, 0, 0);
    EXPECT_FALSE(gun->items_are_processed()) << "a firearm without a model cannot take it to \"loc_scope\"";
    EXPECT_FALSE(gun->valid_for_ui_render()) << "the UI waits while it is pending";
    EXPECT_EQ(scope->parent.get(), static_cast<uobject*>(gun));
    EXPECT_TRUE(g_game->frame_callbacks.exist(check)) << "the pending one queues the check";
    gun->unload_dynamic();
    EXPECT_FALSE(g_game->frame_callbacks.exist(check)) << "unloading leaves no frame callback";

    // Both come off before they are destroyed, the pending scope too, since the gun's list would
    // otherwise keep pointers to objects that are gone.
    for (uobject* item : {scope, laser})
        gun->detach(uobject::object_ref(item), 0);
    EXPECT_EQ(gun->installed_count(), 0u);
    for (uobject* item : {scope, laser}) {
        item->dcast_chud_item_container()->destroy_hud_item();
        factory_destroy(item);
    }
}

TEST_F(firearm_registry, a_firearms_dispersion_takes_the_survival_factor_of_its_base_in_survival_mode)
{
    uobject* object = made(CLSID_WEAPON_AK_74, 1);
    ASSERT_NE(object, nullptr);
    const weapon* gun = object->dcast_weapon();
    const shooting_weapon_data& data = gun->weapon_data();
    // A factor of 1 would make the two expectations equal, and the case would pass without
    // survival mode doing anything.
    ASSERT_NE(data.dispersion_base_surv, 1.0f) << "the test's premise";
    // The same limits are applied as the firearm's: the base is cut to the maximum, then raised to
    // the minimum. The factor goes in before the limits, so a large one may end at the maximum.
    auto expected = [&](float base) { return std::max(std::min(base, data.dispersion_max), data.dispersion_min); };
    EXPECT_FLOAT_EQ(gun->fire_dispersion(1.0f), expected(data.dispersion_base));
    // The mode is a global switch for the whole engine. It is turned off right after the one
    // check, before anything else can read it.
    net_core::net_survival_mode(true);
    EXPECT_FLOAT_EQ(gun->fire_dispersion(1.0f), expected(data.dispersion_base * data.dispersion_base_surv));
    net_core::net_survival_mode(false);
    factory_destroy(object);
}

TEST_F(firearm_registry, magazine_weapon_its_muzzle_light_and_sizes_come_from_the_first_attachment_setting_them)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready()) << "a magazine weapon taking the carried box's key";
    weapon_magazined* gun = held.gun;
    uobject* scope = made(CLSID_WEAPON_ITEM, 1);
    uobject* laser = made(CLSID_WEAPON_ITEM_LASER, 1);
    ASSERT_TRUE(scope && laser);
    // The records are shared: each is changed here and put back at the end.
    auto& own = const_cast<shooting_light_data&>(gun->cshooting_object::light_data());
    auto& scope_light = const_cast<shooting_light_data&>(scope->dcast_weapon_item()->light_data());
    auto& laser_light = const_cast<shooting_light_data&>(laser->dcast_weapon_item()->light_data());
    const shooting_light_data kept_own = own, kept_scope = scope_light, kept_laser = laser_light;
    own = {1, 0.5f, str_shared("own_proj"), {1, 1, 1, 1}, 3, 0.1f, 0.2f, 0.05f, str_shared("own_anim")};
    // A type of 0xFFFF, a negative number and an empty name mean that the attachment sets nothing.
    // The scope sets the range and the animation; the laser behind it fills what the scope left,
    // and the gun the rest.
    scope_light = {0xFFFF, -1, str_shared(), {-1, 0, 0, 1}, 8, -1, -1, -1, str_shared("scope_anim")};
    laser_light = {4, 0.9f, str_shared("laser_proj"), {1, 0, 0, 1}, 9, 0.3f, -1, -1, str_shared()};

    gun->set_attaches(weapon::get_attach_flag(0) | weapon::get_attach_flag(2));
    scope->attach(gun, 0, m43f_identity, 0, 0, 0);
    laser->attach(gun, 0, m43f_identity, 0, 0, 0);
    ASSERT_EQ(gun->installed_count(), 2u);
    const shooting_light_data& light = gun->light_data();
    EXPECT_EQ(light.light_type, 4) << "the scope leaves the type unset";
    EXPECT_EQ(light.light_cone, 0.9f);
    EXPECT_EQ(light.light_proj, str_shared("laser_proj"));
    // The colour is taken as a whole: one negative component in the scope's skips all four,
    // instead of mixing two colours.
    EXPECT_EQ(light.light_color.x, 1.0f) << "a negative component leaves the colour to the next";
    EXPECT_EQ(light.light_color.y, 0.0f);
    EXPECT_EQ(light.light_range, 8.0f) << "the first attachment setting it";
    EXPECT_EQ(light.light_var_color, 0.3f);
    EXPECT_EQ(light.light_var_range, 0.2f) << "none sets it: the firearm's";
    EXPECT_EQ(light.light_time, 0.05f);
    EXPECT_EQ(light.light_coloranim, str_shared("scope_anim"));
    // The shot's flash reads the combined record: its range is drawn about
    // the scope's 8 within the firearm's variation of 0.2.
    gun->light_start();
    EXPECT_GE(gun->light_range, 7.8f - 1e-5f) << "the flash takes the attachment's range";
    EXPECT_LE(gun->light_range, 8.2f + 1e-5f);

    // Sizes follow the same rule: the first attachment that has its own.
    auto& scope_record = const_cast<weapon_item_static_params&>(scope->dcast_weapon_item()->attachment_params());
    auto& laser_record = const_cast<weapon_item_static_params&>(laser->dcast_weapon_item()->attachment_params());
    const u32 kept_size = laser_record.magazine_size;
    const u8 kept_chamber = scope_record.max_bullets_in_burrel;
    EXPECT_EQ(gun->magazine_size(), 10u) << "no attachment has a magazine of its own";
    laser_record.magazine_size = 45;
    // A chamber of 0 is a value of its own and means no chamber, not unset. The gun then answers 0
    // although its record says 1.
    scope_record.max_bullets_in_burrel = 0;
    EXPECT_EQ(gun->magazine_size(), 45u);
    EXPECT_EQ(gun->max_bullets_in_burrel(), 0u);

    // Switched off but still installed, the laser must stop counting at once. Type, projection and
    // magazine size go back to the gun's own values.
    laser->dcast_weapon_item()->deactivate();
    EXPECT_EQ(gun->light_data().light_type, 1) << "an inactive attachment counts for nothing";
    EXPECT_EQ(gun->light_data().light_proj, str_shared("own_proj"));
    EXPECT_EQ(gun->magazine_size(), 10u);
    laser_record.magazine_size = kept_size;
    scope_record.max_bullets_in_burrel = kept_chamber;
    EXPECT_EQ(gun->max_bullets_in_burrel(), 1u);

    // The light records are put back while the attachments still exist, since the references point
    // into the records they use.
    own = kept_own;
    scope_light = kept_scope;
    laser_light = kept_laser;
    for (uobject* item : {scope, laser}) {
        gun->detach(uobject::object_ref(item), 0);
        item->dcast_chud_item_container()->destroy_hud_item();
        factory_destroy(item);
    }
}


// ---- what the attachments choose ----

// Three plain attachments (kinds 0, 1 and 3) installed and activated on a
// held magazine weapon, each with one per-firearm record for the weapon's
// key that a test fills; every record is put back as it was.
struct three_attachments {
    // Sets the flags before attaching, because a firearm refuses an attachment whose flag it
    // lacks. If one cannot be made the constructor stops, the installed count stays below 3 and
    // ready() says so; a case has to ask it first.
    explicit three_attachments(weapon_magazined& on) : gun(on)
    {
        gun.set_attaches(weapon::get_attach_flag(0) | weapon::get_attach_flag(1) | weapon::get_attach_flag(3));
        for (u32 i = 0; i < 3; ++i) {
            items[i] = made(CLSID_WEAPON_ITEM, i + 1);
            if (!items[i])
                return;
            // Points into the shared record, so what a case writes through records or mine() is
            // what the gun reads. The whole record is copied just below and put back by the
            // destructor.
            records[i] = &const_cast<weapon_item_static_params&>(item(i).attachment_params());
            kept[i] = *records[i];
            weapons_array mine;
            // The entry is looked up by the firearm's key, so it applies to this gun's record
            // alone. The attachments answer their defaults for other firearms.
            mine.lookup_id = gun.static_data_key();
            mine.need_echo = true;
            records[i]->modifiers.clear();
            (void)records[i]->modifiers.push_back(mine);
            // The lookup goes through an index of the entries. It has to be rebuilt after the list
            // changes, or the new entry would not be found.
            records[i]->index_modifiers();
            items[i]->attach(&gun, 0, m43f_identity, 0, 0, 0);
        }
    }
    ~three_attachments()
    {
        for (u32 i = 0; i < 3; ++i) {
            if (!items[i])
                continue;
            // Off the gun first, then the record put back, then the object destroyed. The gun must
            // still be alive here, so the owner of this object has to end it before the gun.
            gun.detach(uobject::object_ref(items[i]), 0);
            *records[i] = kept[i];
            items[i]->dcast_chud_item_container()->destroy_hud_item();
            factory_destroy(items[i]);
        }
    }
    bool ready() const { return gun.installed_count() == 3 && item(0).activated() && item(2).activated(); }
    weapon_item& item(u32 i) const { return *items[i]->dcast_weapon_item(); }
    // The constructor clears the list and adds one entry, so the gun's own is the first. The
    // reference stays good while a case adds no further entries.
    weapons_array& mine(u32 i) { return records[i]->modifiers[0]; }
    // A sound bound to a definition of that name, for a slot of a record.
    usound::sound named_sound(const char* name)
    {
        gtl::intrusive_ptr<usound::handle_def> definition(new usound::handle_def);
        definition->name = str_shared(name);
        // Keeps a counted reference beside the one in the sound, so the definition lives until the
        // end of the case even when a record slot is overwritten.
        definitions.push_back(definition);
        usound::sound sound;
        sound.definition = definition;
        return sound;
    }

    weapon_magazined& gun;
    uobject* items[3] = {};
    weapon_item_static_params* records[3] = {};
    weapon_item_static_params kept[3];
    std::vector<gtl::intrusive_ptr<usound::handle_def>> definitions;
};

// The motion variants of one attachment for the reload state: (kind,
// name) pairs, kind 0xFFFF the plain one.
using variants = std::vector<std::pair<u32, const char*>>;

void reload_motions(weapons_array& record, const str_shared& state, const variants& list)
{
    // Replaces the list instead of adding to it, as one record is used for row after row. An empty
    // list leaves no entry at all, which means that the attachment has no motion for the state.
    record.weapon_motions.clear();
    if (list.empty())
        return;
    weapon_item_anims entry;
    entry.weapon_state = state;
    for (const auto& [kind, name] : list) {
        weapon_item_data variant;
        variant.animation.name = str_shared(name);
        variant.animation.count = 1;
        // The camera track is named after its motion, so the track that comes back tells which
        // variant was chosen, and a motion paired with another's track is caught.
        variant.track = str_shared((std::string(name) + "_track").c_str());
        variant.id = kind;
        (void)entry.anim.push_back(variant);
    }
    (void)record.weapon_motions.push_back(entry);
}

// The long and friend idles and the left hand's motions come from the
// first activated attachment whose per-firearm record has them, else the
// firearm's own.
TEST_F(firearm_registry, magazine_weapon_idles_and_the_left_hand_come_from_the_first_attachment_giving_them)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    three_attachments on(*held.gun);
    ASSERT_TRUE(on.ready());
    weapon_magazined& gun = *held.gun;
    using motions_t = chud_item_container::motions_t;
    // Holds the set and the selector as member pointers, so the three idles go through one and the
    // same walk of checks.
    struct idle_row {
        const char* what;
        motions_t weapons_array::*set;
        const motions_t& (weapon_magazined::*select)() const;
        const motions_t* own;
    } rows[] = {
        {"long idle", &weapons_array::long_idle, &weapon_magazined::select_long_idle,
         &gun.weapon_record().anim_idle_long_prefix},
        {"friend idle", &weapons_array::friend_idle, &weapon_magazined::select_friend_idle,
         &gun.weapon_record().anim_idle_friend},
        {"friend idle running", &weapons_array::friend_idle_run, &weapon_magazined::select_idle_friend_run,
         &gun.weapon_record().anim_idle_friend_run},
    };
    for (const idle_row& r : rows) {
        SCOPED_TRACE(r.what);
        // Compares addresses and not names: without an attachment's motions the answer has to be
        // the firearm's own record, not an equal copy.
        EXPECT_EQ(&(gun.*r.select)(), r.own) << "none has one: the firearm's";
        (on.mine(1).*r.set).name = str_shared("second");
        (on.mine(2).*r.set).name = str_shared("third");
        EXPECT_EQ((gun.*r.select)().name, str_shared("second"));
        // The second attachment is still installed and still has its name. Switched off it is
        // passed over and the third answers; try_activate brings it back for the next row.
        on.item(1).deactivate();
        EXPECT_EQ((gun.*r.select)().name, str_shared("third")) << "an inactive one counts for nothing";
        EXPECT_TRUE(on.item(1).try_activate(false));
        (on.mine(1).*r.set).name = str_shared();
        (on.mine(2).*r.set).name = str_shared();
    }

    // The slot chooses among the left-hand records by id. Slot 7 has none at first, gets one on
    // the third attachment, and slot 8 shows that a record is not used for another slot.
    gun.left_hand_slot = 7;
    EXPECT_EQ(gun.select_left_hand(), nullptr) << "no record for the slot";
    weapon_items::left_hand_record lighter;
    lighter.id = 7;
    lighter.motions.name = str_shared("lighter_in");
    (void)on.mine(2).left_hand_stuff.push_back(lighter);
    ASSERT_NE(gun.select_left_hand(), nullptr);
    EXPECT_EQ(gun.select_left_hand()->motions.name, str_shared("lighter_in"));
    gun.left_hand_slot = 8;
    EXPECT_EQ(gun.select_left_hand(), nullptr) << "another slot";
    gun.left_hand_slot = weapon::slot_none;
}

// The gas mask's wipe is asked as the target state: 36 while firing, 35
// otherwise.
TEST_F(firearm_registry, magazine_weapon_a_gas_mask_wipe_is_asked_by_state)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    for (const auto& [state, wipe] : {std::pair<u8, u8>{5, 36}, {0, 35}, {3, 35}}) {
        SCOPED_TRACE(int(state));
        gun->do_hack_state(state);
        gun->target_state(state);
        // The wish changes the target and leaves the current state alone: the wipe itself starts
        // at a later step of the state machine.
        gun->wish_gasmask_clear();
        EXPECT_EQ(gun->target_state() & 0x7F, wipe);
    }
    gun->do_hack_state(0);
    gun->target_state(0);
}

TEST_F(firearm_registry, magazine_weapon_the_attachments_motion_for_a_state_follows_priority_variants_and_order)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    three_attachments on(*held.gun);
    ASSERT_TRUE(on.ready()) << "three attachments installed in the order 0, 1, 2";
    const str_shared reload = held.gun->state_name(9);
    // The kind beside a name says with which other attachment the variant is meant; 0xFFFF marks
    // the motion used alone. The attachments have kinds 0, 1 and 3, so the pair (1, "a_with_b") is
    // the first one's motion beside the second.
    constexpr u32 alone = 0xFFFF;
    struct row {
        const char* what;
        u8 priority[3];
        variants motions[3];
        const char* expected;  // null: none answers
        bool second_inactive = false;
    };
    // Attachments are asked in the order of installation. A tie is settled where it is reached and
    // a priority of 255 answers there too, so in {1, 1, 255} b comes out before the third is
    // looked at. Otherwise the best priority wins at the end, and one without a motion is passed.
    const row rows[] = {
        {"a tie asks the later one first", {1, 1, 1}, {{{alone, "a"}}, {{alone, "b"}}, {}}, "b"},
        {"the best priority answers at the end", {1, 2, 1}, {{{alone, "a"}}, {{alone, "b"}}, {{alone, "c"}}}, "b"},
        {"priority 255 answers as it is reached", {1, 255, 3}, {{{alone, "a"}}, {{alone, "b"}}, {{alone, "c"}}}, "b"},
        {"a 255 without a motion is passed", {1, 255, 0}, {{{alone, "a"}}, {}, {}}, "a"},
        {"an earlier tie answers before a later 255", {1, 1, 255}, {{{alone, "a"}}, {{alone, "b"}}, {{alone, "c"}}},
         "b"},
        {"the best's variant for the other's kind", {1, 1, 0}, {{{alone, "a"}, {1, "a_with_b"}}, {{alone, "b"}}, {}},
         "a_with_b"},
        {"the later one's variant for the best's kind",
         {1, 1, 0},
         {{{alone, "a"}}, {{alone, "b"}, {0, "b_with_a"}}, {}},
         "b_with_a"},
        {"an inactive attachment counts for nothing", {1, 255, 0}, {{{alone, "a"}}, {{alone, "b"}}, {}}, "a", true},
        {"none has one", {1, 2, 3}, {{}, {}, {}}, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        for (u32 i = 0; i < 3; ++i) {
            // Priority sits on the attachment's record and the motions on its entry for this
            // firearm, so both are set anew for each row.
            on.records[i]->kinds.priority = r.priority[i];
            reload_motions(on.mine(i), reload, r.motions[i]);
        }
        if (r.second_inactive)
            on.item(1).deactivate();
        const chud_item_container::motions_t* chosen = held.gun->attached_state2_anim(9);
        if (!r.expected) {
            EXPECT_EQ(chosen, nullptr);
            // When no attachment answers, state2_anim falls back to the gun's own reload motion.
            // The attachments' track comes back empty and not as the record's, so a caller can
            // tell the two apart.
            EXPECT_EQ(held.gun->state2_anim(9), &held.gun->firearm_record().anim_reload) << "the firearm's own";
            EXPECT_EQ(held.gun->attached_state2_track(9), str_shared());
        } else {
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen->name, str_shared(r.expected));
            EXPECT_EQ(held.gun->state2_anim(9), chosen);
            EXPECT_EQ(held.gun->attached_state2_track(9), str_shared((std::string(r.expected) + "_track").c_str()));
        }
        if (r.second_inactive) {
            EXPECT_TRUE(on.item(1).try_activate(false));
        }
    }
}

TEST_F(firearm_registry, magazine_weapon_sounds_particles_and_tuning_come_from_the_first_attachment_giving_them)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    three_attachments on(*gun);
    ASSERT_TRUE(on.ready());
    using weapon_items::item_sound;
    // Taken through the base class before anything is changed, these are the gun's own sounds. The
    // checks for falling back compare with the same addresses.
    const usound::sound* own_shot = gun->weapon::select_sound(1);
    const usound::sound* own_echo = gun->weapon::select_sound(3);

    // A silencer (the second) replaces the shot and wants no echo; the
    // first gives an echo of its own.
    on.mine(1).sounds[u32(item_sound::shot)] = on.named_sound("silenced_shot");
    // The wish for no echo on one attachment is stronger than an echo given by another: a silenced
    // gun must not sound loud in the distance. That is why the answer is null and not the first
    // one's loud_echo.
    on.mine(1).need_echo = false;
    on.mine(0).need_echo = true;
    on.mine(0).sounds[u32(item_sound::echo)] = on.named_sound("loud_echo");
    ASSERT_NE(gun->select_sound(1), nullptr);
    EXPECT_EQ(gun->select_sound(1)->name(), str_shared("silenced_shot"));
    EXPECT_EQ(gun->select_sound(3), nullptr) << "no echo at all, whoever gives one";
    EXPECT_EQ(gun->select_sound(4), gun->weapon::select_sound(4)) << "the shell slot is never replaced";
    // Two passive ones giving a shot: the first.
    on.mine(0).sounds[u32(item_sound::shot)] = on.named_sound("first_shot");
    EXPECT_EQ(gun->select_sound(1)->name(), str_shared("first_shot"));
    on.mine(1).need_echo = true;
    ASSERT_NE(gun->select_sound(3), nullptr);
    EXPECT_EQ(gun->select_sound(3)->name(), str_shared("loud_echo"));
    on.item(0).deactivate();
    EXPECT_EQ(gun->select_sound(1)->name(), str_shared("silenced_shot"));
    // With the first one off, the second gives a shot but no echo sound. Since it no longer
    // forbids one, the gun's own echo is heard.
    EXPECT_EQ(gun->select_sound(3), own_echo) << "the firearm's own echo";
    EXPECT_TRUE(on.item(0).try_activate(false));
    // The third entry was never touched, so copying it over the others takes back the sounds and
    // switches in one go. The gun's own shot sound shows that nothing is left.
    on.mine(0) = on.mine(2);
    on.mine(1) = on.mine(2);
    EXPECT_EQ(gun->select_sound(1), own_shot);

    // The shot's sound type: the last attachment giving one wins.
    struct type_row {
        u32 types[3];
        u32 expected;
    };
    const u32 own_type = gun->firearm_record().snd_shoot_ai_type, none = 0xFFFFFFFF;
    // Here the last attachment that gives a type wins, unlike the sounds, where the first does:
    // {5, 9, none} gives 9. With none given the record's own type is used.
    for (const type_row& r : {type_row{{5, 9, none}, 9}, type_row{{5, none, none}, 5},
                              type_row{{none, none, none}, own_type}}) {
        for (u32 i = 0; i < 3; ++i)
            on.mine(i).snd_shoot_ai_type = r.types[i];
        EXPECT_EQ(gun->select_shoot_snd_type(), r.expected);
    }

    // Particles: the first passive attachment's set of the kind; the hud
    // flame falls back to the world flame.
    on.records[1]->particles.flame_particles = str_shared("b_flame");
    on.records[2]->particles.flame_particles = str_shared("c_flame");
    on.records[2]->particles.smoke_particles_hud = str_shared("c_hud_smoke");
    EXPECT_EQ(gun->select_particles(1), str_shared("b_flame"));
    EXPECT_EQ(gun->select_particles(7), str_shared()) << "no such kind";
    EXPECT_EQ(gun->flame_particles(), str_shared("b_flame"));
    if (!gun->particles_data().flame_particles_hud.size()) {
        EXPECT_EQ(gun->flame_particles_hud(), str_shared("b_flame")) << "no hud flame: the world one";
    }
    EXPECT_EQ(gun->smoke_particles_hud(), str_shared("c_hud_smoke"));
    EXPECT_EQ(gun->smoke_particles(), gun->weapon::smoke_particles()) << "none gives a world smoke";

    // Tuning: the first value of 0 or more, else -1.
    on.mine(0).heating_speed = -1;
    on.mine(1).heating_speed = 0;
    on.mine(2).heating_speed = 4;
    EXPECT_EQ(gun->select_heating_speed(), 0.0f);
    on.mine(1).heating_speed = -1;
    EXPECT_EQ(gun->select_heating_speed(), 4.0f);
    EXPECT_EQ(gun->select_speed_turn(), 0.0f) << "a record's value of 0 counts";
    on.item(2).deactivate();
    EXPECT_EQ(gun->select_heating_speed(), -1.0f);
    on.mine(0).steam_particles = str_shared("steam");
    EXPECT_EQ(gun->select_steam_particles(), str_shared("steam"));
    EXPECT_TRUE(on.item(2).try_activate(false));

    // Shot weights: factors that are not negative, survival ones only in
    // survival mode.
    auto& record = const_cast<weapon_magazined::static_params&>(gun->firearm_record());
    const float kept_weight = record.shot_weight, kept_surv = record.shot_weight_surv;
    // Unlike the other choices the weights multiply. Outside survival: 0.5 * 2 * 1.5 = 1.5, the -1
    // being skipped. In survival the 3 and the 10 come in as well and give 45.
    record.shot_weight = 0.5f;
    record.shot_weight_surv = 3;
    on.records[0]->shot_weight = 2;
    on.records[1]->shot_weight = -1;
    on.records[2]->shot_weight = 1.5f;
    on.records[0]->shot_weight_surv = 10;
    on.records[1]->shot_weight_surv = -1;
    on.records[2]->shot_weight_surv = -1;
    EXPECT_FLOAT_EQ(gun->select_shot_weight(), 0.5f * 2 * 1.5f);
    net_core::net_survival_mode(true);
    EXPECT_FLOAT_EQ(gun->select_shot_weight(), 0.5f * 3 * 2 * 1.5f * 10);
    net_core::net_survival_mode(false);
    record.shot_weight = kept_weight;
    record.shot_weight_surv = kept_surv;
}

TEST_F(firearm_registry, magazine_weapon_automatic_fire_with_a_pause_bound_keeps_firing)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    shooting_record_change record(*gun);
    record.data.rpm = 0.05f;
    gun->do_hack_state(5);
    gun->ammo_loaded(10);
    // An NPC's brain asks for bursts of (0, 0), which leaves automatic
    // fire, and for pauses of 500 ms between bursts.
    gun->queue_size(0, 0);
    gun->queue_interval(500, 500);
    ASSERT_EQ(gun->queue_length, 0u);
    for (u32 shot = 1; shot <= 3; ++shot) {
        gun->shot_timer = 0;
        // Called before each shot, as entering the fire state does, to ask for it. With a pause in
        // force it would leave the request unset and the count would stop at 9.
        gun->switch2_fire();
        EXPECT_TRUE(gun->shot_request) << "shot " << shot << ": automatic fire has no pause";
        gun->state_fire(0.1f);
        EXPECT_EQ(gun->ammo_loaded(), 10u - shot);
    }
    // With bursts of two the same pause applies. After two shots the burst is over and the next
    // request is held back, which shows that the loop above did not pass because pauses were lost.
    gun->queue_size(2, 2);
    gun->shot_timer = 0;
    gun->shot_num = 0;
    for (int i = 0; i < 2; ++i) {
        gun->shot_timer = 0;
        gun->shot_request = true;
        gun->state_fire(0.1f);
    }
    gun->switch2_fire();
    EXPECT_FALSE(gun->shot_request) << "a burst's end still pauses";
    gun->destroy_hud_item();
}

TEST_F(firearm_registry, magazine_weapon_the_ends_of_the_add_on_and_draw_motions_settle_into_their_next_states)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    gun->ammo_loaded(0);
    struct row {
        u8 state, next, target, input;
    };
    // 0xFF is no state a row expects, so it marks a value the row leaves unchecked.
    constexpr u8 any = 0xFF;
    const row rows[] = {
        {30, 31, 34, any},  // into the add-on: it rests, and reloads when it can
        {32, 0, any, any},  // out of it
        {50, 51, any, any}, // the add-on's aim in
        {52, 31, any, any}, // and out
        {54, 31, any, 51},  // the aimed add-on reload
    };
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.state));
        gun->do_hack_state(r.state);
        gun->on_animation_end(str_shared("end"), -1);
        // The current state moves to the next one at the motion's end, while the target and the
        // input show what is wanted after that. The aimed add-on reload is the example: it rests
        // in 31 and asks for its aim (51) through the input.
        EXPECT_EQ(gun->current_state(), r.next);
        if (r.target != any) {
            EXPECT_EQ(gun->target_state(), r.target);
        }
        if (r.input != any) {
            EXPECT_EQ(gun->input_state() & 0x7F, r.input);
        }
    }
    const char* target = "weapon_magazined:do_update_textures";
    const serializable_callback textures(static_cast<uobject*>(gun), serializable_callback::mark_object,
                                         serializable_calltarget_registry_instance().function(
                                             compression::crc32(target, std::strlen(target))));
    // Taken out first so that the entry found after the draw is the one the draw queued, and once
    // more after the check so that it does not run on a gun about to end.
    g_game->frame_callbacks.remove(textures);
    gun->do_hack_state(12);
    gun->on_animation_end(str_shared("draw"), -1);
    EXPECT_TRUE(g_game->frame_callbacks.exist(textures)) << "the draw's end queues the texture swap";
    g_game->frame_callbacks.remove(textures);
    EXPECT_TRUE(gun->get_2dmode()) << "held by the level's player";
    gun->do_hack_state(0);
    gun->destroy_hud_item();
}

TEST_F(firearm_registry, a_launcher_puts_every_grenade_back_into_the_box_of_its_kind_when_the_clip_comes_out)
{
    uobject* made_gun = made(CLSID_WEAPON_MEDVED, 1);
    uobject* box_object = made(CLSID_AMMO, 0);
    weapon_magazined* gun = made_gun ? made_gun->dcast_weapon_magazined() : nullptr;
    weapon_launcher* launcher = made_gun ? made_gun->dcast_weapon_launcher() : nullptr;
    ASSERT_TRUE(gun && launcher && box_object);
    weapon_ammo* box = box_object->dcast_weapon_ammo();
    gtl::intrusive_ptr<carrying_player> player(new carrying_player);
    player->items.box = box;
    gun->parent = uobject::object_ref(player.get());
    // The grenade kinds 7 and 0 (the carried box's key); put back at the end.
    auto& kinds = const_cast<launcher_base::static_params*>(launcher->launcher_base::current_params())->noobe_ammo_sdata_arr;
    const auto kept_kinds = kinds;
    kinds.clear();
    // Kind 0 of the list is key 7, for which the player has no box, and kind 1 is key 0, the
    // carried box's. The rows choose between the two by index; 9 is past the end and must find
    // nothing.
    for (u32 key : {7u, 0u})
        ASSERT_TRUE(kinds.push_back(u_identifier_typed<4>(key)));
    ASSERT_EQ(launcher->current_key(), 7u) << "the first kind of the record";
    struct row {
        const char* what;
        u8 kind;
        int full;
        s32 box_before;
        u32 loaded_after;
        s32 box_after;
    };
    const row rows[] = {
        {"every grenade back, unscaled", 1, 0, 5, 0, 8},
        {"a full unload keeps them", 1, 1, 5, 3, 5},
        {"no box of the kind in use", 0, 0, 5, 3, 5},
        {"a kind past the list", 9, 0, 5, 3, 5},
        {"what the box count cannot hold stays", 1, 0, 0x7FFFFFFE, 2, 0x7FFFFFFF},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        launcher->launcher_base::ammo_type = r.kind;
        box->box_curr(r.box_before);
        gun->ammo_loaded(3);
        // The launcher weapon's rule (the dynamite launcher unloads by its
        // own, into the player's box within its room).
        launcher->weapon_launcher::unload_magazine(r.full, 0);
        EXPECT_EQ(gun->ammo_loaded(), r.loaded_after);
        EXPECT_EQ(box->box_curr(), r.box_after);
    }
    kinds = kept_kinds;
    gun->parent = {};
    factory_destroy(made_gun);
    factory_destroy(box_object);
}

TEST_F(firearm_registry, action_27_takes_the_weapon_into_and_out_of_its_under_barrel_add_on)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    gun->do_hack_state(0);
    EXPECT_EQ(gun->activate_addon(), 0) << "no add-on fitted";
    uobject* made_shotgun = made(CLSID_WEAPON_ITEM_NOOBEGUN, 1);
    ASSERT_NE(made_shotgun, nullptr);
    // The flag comes before the attach, as a firearm without it would refuse the shotgun and
    // action 27 would still find no add-on.
    gun->set_attaches(weapon::get_attach_flag(13));
    made_shotgun->attach(gun, 0, m43f_identity, 0, 0, 0);

    ASSERT_TRUE(gun->action(weapon_magazined::addon_action, press, 0)) << "from idle: into the add-on's rest";
    EXPECT_EQ(gun->target_state(), 31);
    // The key sets the target to the add-on's rest. The state machine goes there by way of 30, and
    // its motion's end brings tube mode.
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 30);
    gun->on_animation_end(str_shared("tube_in"), -1);
    ASSERT_TRUE(gun->in_tube_mode());

    ASSERT_EQ(gun->target_state(), 34) << "resting in it asks for a shell";
    // The answer is false, so the key is not taken while the gun wants to load a shell. The target
    // must stay at 34 and not turn to leaving.
    EXPECT_FALSE(gun->action(weapon_magazined::addon_action, press, 0)) << "a reload asked waits";
    EXPECT_EQ(gun->target_state(), 34);

    // Drops the wish to reload by asking for the add-on's rest. Now the same key is accepted and
    // asks for 0.
    gun->input_state(31, false);
    gun->update_target_state();
    ASSERT_TRUE(gun->action(weapon_magazined::addon_action, press, 0)) << "in tube mode: out of it";
    EXPECT_EQ(gun->target_state(), 0);
}

TEST_F(firearm_registry, the_under_barrel_shotgun_loads_one_shell_in_tube_mode_and_fires_its_pellets)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    uobject* made_shotgun = made(CLSID_WEAPON_ITEM_NOOBEGUN, 1);
    ASSERT_NE(made_shotgun, nullptr);
    weapon_item* item = made_shotgun->dcast_weapon_item();
    ASSERT_NE(item, nullptr) << "the class id makes the under-barrel shotgun";
    EXPECT_EQ(item->ammo_sdata_key(), 0u);
    // Not passive means that it is a gun of its own: its magazine and shots stand beside the
    // firearm's, instead of only changing the firearm's values.
    EXPECT_FALSE(item->passive());
    gun->set_attaches(weapon::get_attach_flag(13));
    made_shotgun->attach(gun, 0, m43f_identity, 0, 0, 0);
    ASSERT_TRUE(item->activated()) << "a firearm with \"ad_noobgun\" takes it";
    ASSERT_TRUE(gun->noobegun_visible());
    weapon_ammo* box = held.player->items.box;
    // Asked for the add-on's rest from idle: the gun starts working and
    // the weapon goes in, then rests in it.
    gun->do_hack_state(0);
    gun->input_state(31, false);
    gun->update_target_state();
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 30);
    EXPECT_TRUE(item->working()) << "the gun that shows works";
    gun->on_animation_end(str_shared("tube_in"), -1);
    EXPECT_EQ(gun->current_state(), 31);
    ASSERT_TRUE(gun->in_tube_mode());
    // The same method answers 10 out of tube mode. Code that asks the size therefore has to know
    // which of the two guns is in use.
    EXPECT_EQ(gun->magazine_size(), 6u) << "the add-on's magazine in tube mode";
    EXPECT_TRUE(item->ammo_available());

    struct row {
        const char* what;
        bool tube;
        u32 asked;
        int check_only;
        u32 loaded_before;
        s32 box_before;
        u32 loaded_after;
        s32 box_after;
    };
    const row rows[] = {
        {"tube mode loads one shell whatever is asked", true, 5, 0, 0, 90, 1, 89},
        {"a dry run changes nothing", true, 5, 1, 2, 90, 2, 90},
        {"a full magazine is refused", true, 1, 0, 6, 90, 6, 90},
        {"an empty box moves nothing", true, 1, 0, 2, 0, 2, 0},
        {"a full request stops at the room left", false, 0xFFFFFFFF, 0, 4, 90, 10, 84},
        {"the instant reload stops there too", false, 0x7FFFFFFF, 0, 9, 90, 10, 89},
        {"at most what the box holds", false, 8, 0, 0, 3, 3, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        gun->do_hack_state(r.tube ? 31 : 0);
        gun->tube_flag = r.tube;
        item->ammo_loaded(r.loaded_before);
        box->box_curr(r.box_before);
        // The answer is the count loaded afterwards, not the number moved. A dry run therefore
        // answers the old count of 2, as does an empty box.
        EXPECT_EQ(item->reload_magazine(r.asked, 0, r.check_only), r.loaded_after);
        EXPECT_EQ(item->ammo_loaded(), r.loaded_after);
        EXPECT_EQ(box->box_curr(), r.box_after);
    }

    gun->do_hack_state(31);
    gun->tube_flag = true;
    item->ammo_loaded(2);
    g_level->bullets->clear();
    item->fire_trace({0, 1, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, 0);
    // Bullets are counted in the set prepared for drawing, which is filled by this commit. Without
    // it the five pellets would be queued and not yet counted.
    g_level->bullets->commit_render_set();
    EXPECT_EQ(g_level->bullets->render_set_size(), 5u) << "five pellets queued";
    EXPECT_EQ(item->ammo_loaded(), 1u) << "one shell spent";
    g_level->bullets->clear();

    box->box_curr(90);
    // The argument asks to keep the shells. With 0 they are dropped, and the box stays at 90:
    // unlike the firearm's magazine they are not handed back.
    item->unload_magazine(1);
    EXPECT_EQ(item->ammo_loaded(), 1u) << "a kept unload changes nothing";
    item->unload_magazine(0);
    EXPECT_EQ(item->ammo_loaded(), 0u) << "the shells are dropped";
    EXPECT_EQ(box->box_curr(), 90) << "not handed back";

    gun->do_hack_state(31);
    // Leaving stops the gun and clears the tube flag together. The flag left on would send the
    // firearm's next shot to the add-on.
    gun->stop_tubing();
    EXPECT_FALSE(item->working()) << "out of the add-on it stops";
    EXPECT_FALSE(gun->tube_flag);
    gun->do_hack_state(0);
    gun->detach(uobject::object_ref(made_shotgun), 0);
    made_shotgun->dcast_chud_item_container()->destroy_hud_item();
    factory_destroy(made_shotgun);
    box->box_curr(90);
}

// ---- the magazine weapon's saved records and unloading ----

u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

TEST_F(firearm_registry, magazine_weapon_level_data_loads_its_attachments_and_a_chamber_cut_to_its_capacity)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    constexpr u64 tube = u64(1) << 15, gun_flag = u64(1) << 16, scope = 1, laser = u64(1) << 8;
    struct level_case {
        const char* name;
        u64 attaches;
        u8 chamber;
        u64 loaded_attaches;
        u32 loaded_chamber;
    } cases[] = {{"both under-barrel add-ons: the launcher wins", tube | gun_flag | scope, 1, tube | scope, 1},
                 {"the gun alone stays", gun_flag | laser, 0, gun_flag | laser, 0},
                 {"a chamber of 200 is cut to its capacity", 0, 200, 0, 1}};
    for (u8 options : {u8(0x10)}) {
        for (const level_case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (options & 1 ? " (tagged)" : ""));
            // The bursts and the script switch are set to something first, so that finding them at
            // their start values shows that loading reset them.
            gun->queue_size(3, 5);
            gun->vs_ignore_ammo(true);
            const vfx::bytes data = vfx::archive_bytes(options, [&](u_archive& out) {
                // The base part is written by the gun and the magazine part by the writer. That
                // lets a row carry values the gun would not save itself, such as a chamber of 200.
                gun->weapon::save_dynamic(out);
                vfx::write_magazined_level_part(out, {.attaches = c.attaches, .bullets_in_burrel = c.chamber});
            });
            gun->load_dynamic(*reader_of(data), 30);
            // The comparison takes the 17 lowest flags. Higher ones are left out, as the rows say
            // nothing about them.
            EXPECT_EQ(gun->attachments & ((u64(1) << 17) - 1), c.loaded_attaches);
            EXPECT_EQ(gun->barrel, c.loaded_chamber);
            EXPECT_EQ(gun->burst_min, 0u) << "loading resets the bursts";
            EXPECT_EQ(gun->queue_length, 0u);
            EXPECT_FALSE(gun->ignore_ammo) << "and the script flags";
            const vfx::bytes saved =
                vfx::archive_bytes(options, [&](u_archive& out) { gun->save_dynamic(out); });
            // Flags and chamber are cleared before the second load, so the values found can only
            // come from what the gun saved.
            gun->set_attaches(0);
            gun->barrel = 0;
            gun->load_dynamic(*reader_of(saved), 30);
            EXPECT_EQ(gun->attachments & ((u64(1) << 17) - 1), c.loaded_attaches) << "saved back the same";
            EXPECT_EQ(gun->barrel, c.loaded_chamber);
        }
    }
    support::log_capture log;
    gun->set_attaches(tube | laser);
    // The data end after the weapon's part. Loading must not keep the flags set just before but
    // fall back to the record's, with an empty chamber and a line in the log.
    const vfx::bytes cut = vfx::archive_bytes(0x10, [&](u_archive& out) { gun->weapon::save_dynamic(out); });
    gun->load_dynamic(*reader_of(cut), 30);
    EXPECT_EQ(gun->barrel, 0u) << "a record cut after the weapon's part: an empty chamber";
    EXPECT_EQ(gun->attachments, gun->firearm_record().attach_flags & ~(u64(1) << 14)) << "and the record's set";
    EXPECT_TRUE(log.has("level data cut short"));
    gun->unload_dynamic();
}

TEST_F(firearm_registry, magazine_weapon_saved_state_splits_its_loaded_count_and_links_only_an_ammunition_box)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    uobject* lying = g_entities->e_find(str_shared("demo_ammo")).get();
    uobject* abzac = g_entities->e_find(str_shared("demo_abzac")).get();
    ASSERT_TRUE(lying && abzac);
    struct active_case {
        const char* name;
        u16 ammo;
        u8 chamber;
        u32 loaded;
        uobject* linked;
        u32 barrel, magazine, sum;
    } cases[] = {{"25 loaded: chamber 1, magazine 24, whatever the chamber said", 0xFFFF, 0, 25, nullptr, 1, 24, 25},
                 {"the level's box is linked", lying->id, 1, 3, lying, 1, 2, 3},
                 {"an id of a firearm leaves the link empty", abzac->id, 1, 0, nullptr, 0, 0, 0},
                 {"a loaded count of 0xFFFFFFFF never wraps", 0xFFFF, 0, 0xFFFFFFFFu, nullptr, 1, 0xFFFFFFFEu,
                  0xFFFFFFFFu}};
    for (u8 options : {u8(0x10), u8(0x11)}) {
        for (const active_case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (options & 1 ? " (tagged)" : ""));
            const vfx::bytes data = vfx::magazined_active_data({.flags0 = 0xA9,
                                                                .ammo = c.ammo,
                                                                .bullets_in_burrel = c.chamber,
                                                                .start_pos = {1, 2, 3},
                                                                .ammo_loaded = c.loaded,
                                                                .buff_ammo_total = 7,
                                                                .queue_size = 4,
                                                                .shot_num = 2,
                                                                .unlim_ammo_real = 12},
                                                               options);
            gun->load_active(*reader_of(data), 30);
            EXPECT_EQ(gun->ammo_item.get(), c.linked);
            EXPECT_EQ(gun->barrel, c.barrel);
            EXPECT_EQ(gun->magazine, c.magazine);
            EXPECT_EQ(gun->ammo_loaded(), c.sum);
            // The flags travel as one byte: 0xA9 has four bits set, and the next two lines expect
            // four switches on and three others off.
            EXPECT_EQ(gun->active_flags(), 0xA9) << "shot request, script unlimited, clip out, ignore";
            EXPECT_TRUE(gun->shot_request && gun->script_unlimited && gun->clip_out && gun->ignore_ammo);
            EXPECT_FALSE(gun->script_fire || gun->tube_flag || gun->clip_out_second);
            EXPECT_EQ(gun->start_pos.y, 2.0f);
            EXPECT_EQ(gun->queue_length, 4u);
            EXPECT_EQ(gun->shot_num, 2u);
            EXPECT_EQ(gun->unlim_ammo_real, 12u);
            const vfx::bytes saved = vfx::archive_bytes(options, [&](u_archive& out) { gun->save_active(out); });
            // Flags and count are cleared between saving and loading, so what comes back was read
            // and not left over.
            gun->active_flags(0);
            gun->ammo_loaded(0);
            gun->load_active(*reader_of(saved), 30);
            EXPECT_EQ(gun->ammo_loaded(), c.sum) << "saved back the same";
            EXPECT_EQ(gun->ammo_item.get(), c.linked);
            EXPECT_EQ(gun->active_flags(), 0xA9);
        }
    }
    support::log_capture log;
    // Count, link and remembered count are set to values that differ from those in the record. A
    // partly applied load would show in at least one of them.
    gun->ammo_loaded(9);
    gun->ammo_item = {};
    gun->unlim_ammo_real = 0xFFFFFFFF;
    vfx::bytes cut = vfx::magazined_active_data({.ammo = lying->id, .ammo_loaded = 0, .unlim_ammo_real = 0});
    // The last six bytes are missing, while the count and the id before them are whole. The load
    // must still take nothing from the record, so a gun never ends up with half of it.
    cut.resize(cut.size() - 6);
    gun->load_active(*reader_of(cut), 30);
    EXPECT_TRUE(log.has("saved state cut short"));
    EXPECT_EQ(gun->ammo_loaded(), 9u) << "a record cut short keeps the level data's counts";
    EXPECT_EQ(gun->ammo_item.get(), nullptr) << "links nothing";
    EXPECT_EQ(gun->unlim_ammo_real, 0xFFFFFFFFu) << "and remembers nothing";
    gun->script_unlimited = true;
    gun->unload_dynamic();
    EXPECT_FALSE(gun->script_unlimited) << "unloading ends script unlimited ammunition";
}

TEST_F(firearm_registry, magazine_weapon_unlimited_and_money_ammunition_follow_their_switches)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    EXPECT_FALSE(gun->unlimited_ammo()) << "a player's weapon runs dry";
    gun->ammo_loaded(6);
    // Switching on remembers the count of 6, and switching off writes it back, whatever was fired
    // between. 0xFFFFFFFF means that nothing is remembered, which is why a second switching off
    // changes nothing.
    gun->vs_unlimited_ammo(true);
    EXPECT_TRUE(gun->unlimited_ammo());
    gun->ammo_loaded(2);
    gun->vs_unlimited_ammo(false);
    EXPECT_EQ(gun->ammo_loaded(), 6u) << "switching off gives back the count it had";
    EXPECT_EQ(gun->unlim_ammo_real, 0xFFFFFFFFu);
    gun->vs_unlimited_ammo(false);
    EXPECT_EQ(gun->ammo_loaded(), 6u) << "off twice changes nothing";
    const u32 flags = ps_actor_flags;
    // The switch is a global of the game. It is read into flags first and put back right after the
    // check, before another case sees unlimited ammunition.
    ps_actor_flags |= ps_actor::unlimited_ammo;
    EXPECT_TRUE(gun->unlimited_ammo()) << "the actor switch";
    ps_actor_flags = flags;

    // This flag makes the cartridge unlimited just while the box holds some. With the box at 0 the
    // gun runs dry again.
    gun->current_cartridge.flags |= weapon_magazined::unlimited_while_reserve_flag;
    EXPECT_TRUE(gun->unlimited_ammo()) << "unlimited while the box holds some";
    held.box->dcast_weapon_ammo()->box_curr(0);
    EXPECT_FALSE(gun->unlimited_ammo());
    gun->current_cartridge.flags &= u16(~weapon_magazined::unlimited_while_reserve_flag);

    s32 amount = 4;
    // The amount is changed in place to what is still owed. With 6 money cartridges a price of 4
    // is paid and leaves 2; a price of 10 then takes those 2 and comes back as 8.
    gun->money_spend(amount);
    EXPECT_EQ(amount, 4) << "no money ammunition: nothing paid";
    EXPECT_EQ(gun->money_count(), 0u);
    gun->current_cartridge.flags |= ccartridge::money_flag;
    EXPECT_EQ(gun->money_count(), 6u);
    gun->money_spend(amount);
    EXPECT_EQ(amount, 0);
    EXPECT_EQ(gun->ammo_loaded(), 2u);
    amount = 10;
    gun->money_spend(amount);
    EXPECT_EQ(amount, 8) << "what the load cannot pay is left";
    EXPECT_EQ(gun->ammo_loaded(), 0u);
    gun->current_cartridge = gun->firearm_record().cartridge;
}

TEST_F(firearm_registry, magazine_weapon_unloading_hands_its_cartridges_back_to_the_box)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    weapon_ammo* box = held.box->dcast_weapon_ammo();
    const s32 room = box->ammo_params().box_size;
    struct unload_case {
        const char* name;
        int full;
        u16 loot;
        u32 barrel, magazine;
        s32 box;
        u32 left_barrel, left_magazine;
        s32 box_after;
    } cases[] = {{"the clip out: the magazine to the box, the chamber kept", 0, 128, 1, 6, 10, 1, 0, 16},
                 {"a full unload at loot 0.5: 7 give 4", 1, 64, 1, 6, 10, 0, 0, 14},
                 {"a full box takes what fits: the clip's rest goes", 0, 128, 1, 6, room - 2, 1, 0, room}};
    // Room is made plentiful and the player alive, since a lack of either changes how much goes
    // back. What limits the rows is then the box alone.
    held.player->items.room = 1000;
    held.player->health = 1;
    for (const unload_case& c : cases) {
        SCOPED_TRACE(c.name);
        held.player->loot = c.loot;
        gun->barrel = c.barrel;
        gun->magazine = c.magazine;
        box->box_curr(c.box);
        gun->unload_magazine(c.full, 0);
        EXPECT_EQ(gun->barrel, c.left_barrel);
        EXPECT_EQ(gun->magazine, c.left_magazine);
        EXPECT_EQ(box->box_curr(), c.box_after);
    }
    held.player->loot = 128;

    gun->barrel = 1;
    gun->magazine = 6;
    box->box_curr(10);
    // Cartridges from the script's unlimited supply were never taken from the box. The clip is
    // emptied all the same, but the box must stay at 10 or each reload would add to it.
    gun->vs_unlimited_ammo(true);
    gun->unload_magazine(0, 0);
    EXPECT_EQ(gun->magazine, 0u) << "script unlimited ammunition is not handed back";
    EXPECT_EQ(box->box_curr(), 10);
    gun->vs_unlimited_ammo(false);

    gun->barrel = 1;
    gun->magazine = 6;
    box->box_curr(10);
    // The clip-out tag hands 6 back and makes 16. The finishing tag then takes 10 for the
    // magazine, leaving 6 in the box and, with the chamber, 11 in the gun.
    gun->on_event(tag_named("clip_out_tag"), 0, 0);
    EXPECT_TRUE(gun->clip_out) << "the record's clip-out tag";
    EXPECT_EQ(gun->magazine, 0u);
    EXPECT_EQ(box->box_curr(), 16);
    gun->on_event(tag_named("reload_done"), 0, 0);
    EXPECT_FALSE(gun->clip_out);
    EXPECT_EQ(gun->ammo_loaded(), 11u) << "the reload then fills the magazine from the box";
    EXPECT_EQ(box->box_curr(), 6);
}

// What the player's inventory has room for limits a hand-back: a full
// unload with no room keeps the weapon loaded, one with room empties it
// and what the box cannot take is given to the player (lost without an
// item to take it). A player who is not alive gets it all given; a player
// without a box gets the clip given, and the hands hear of a hand-back
// that was cut.
TEST_F(firearm_registry, magazine_weapon_unloading_is_bounded_by_the_inventorys_room)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    weapon_ammo* box = held.box->dcast_weapon_ammo();
    const s32 size = box->ammo_params().box_size;
    struct room_case {
        const char* name;
        int full;
        u32 room;
        s32 box;
        bool alive;
        u32 left_loaded;
        s32 box_after;
        u32 returned;
        u32 ammo_changes;
    } cases[] = {
        {"full, no room: the weapon keeps all", 1, 0, 10, true, 7, 10, 0, 1},
        {"full, room for 3: emptied, 3 to the box", 1, 3, 10, true, 0, 13, 3, 1},
        {"full, room for all: all 7 to the box", 1, 100, 10, true, 0, 17, 7, 0},
        {"clip out, room for 2: the chamber stays", 0, 2, 10, true, 1, 12, 2, 1},
        {"full into a box with room for 2: the rest is given and lost", 1, 100, size - 2, true, 0, size, 7, 0},
        {"not alive: all given to its box, the weapon keeps them", 1, 0, 10, false, 7, 17, 7, 0},
    };
    held.player->loot = 128;
    held.player->health = 1;
    // The hands are told of a cut hand-back, so the gun has to be the active item for the counter
    // to move.
    held.player->items.active = gun;
    for (const room_case& c : cases) {
        SCOPED_TRACE(c.name);
        held.player->health = c.alive ? 1.0f : 0.0f;
        held.player->items.room = c.room;
        held.player->items.ammo_changes = 0;
        gun->barrel = 1;
        gun->magazine = 6;
        box->box_curr(c.box);
        // Answers how many were handed back, not how many left the gun: with room for 3 of 7 it is
        // 3, although the gun is empty afterwards.
        EXPECT_EQ(gun->process_unload_ammo(held.player.get(), gun->ammo_sdata_key(), c.full != 0, false),
                  c.returned);
        EXPECT_EQ(gun->ammo_loaded(), c.left_loaded);
        EXPECT_EQ(box->box_curr(), c.box_after);
        EXPECT_EQ(held.player->items.ammo_changes, c.ammo_changes);
    }
    held.player->items.active = nullptr;

    held.player->items.box = nullptr;
    gun->barrel = 1;
    gun->magazine = 6;
    // Six are given and answered although no carried box takes them. The list of pending
    // ammunition must be empty at once, so that nothing waits for a box that will not come.
    EXPECT_EQ(gun->process_unload_ammo(held.player.get(), gun->ammo_sdata_key(), false, false), 6u)
        << "without a box the clip is given to the player";
    EXPECT_EQ(gun->ammo_loaded(), 1u);
    EXPECT_TRUE(held.player->pending_ammo.empty()) << "and nothing carried takes it";
}

// Ammunition given to the player goes through the substitution table into
// the carried box of the substitute, up to the box's size.
TEST_F(firearm_registry, ammunition_given_to_the_player_fills_the_box_of_its_substitute)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_ammo* box = held.box->dcast_weapon_ammo();
    const u32 key = held.gun->ammo_sdata_key();
    box->box_curr(10);
    held.player->ammo_spawn(key, 5);
    EXPECT_EQ(box->box_curr(), 15);
    // The table turns key 77 into the carried box's. A key that is not in it stands for itself,
    // and 78 then finds no box.
    held.player->ammo_subst.get(77) = key;
    EXPECT_EQ(held.player->ammo_subj(77), key);
    EXPECT_EQ(held.player->ammo_subj(78), 78u) << "a key not listed is its own subject";
    // The largest count must not wrap when it is added to a box that already holds 15: the box
    // ends exactly at its size.
    held.player->ammo_spawn(77, 0xFFFFFFFF);
    EXPECT_EQ(box->box_curr(), box->ammo_params().box_size) << "a huge count fills the box and no more";
    held.player->ammo_spawn(78, 5);
    EXPECT_TRUE(held.player->pending_ammo.empty());
    EXPECT_FALSE(held.player->pending_ammo_running);
}

// The engine's network mode for one case (no frame runs meanwhile).
struct network_game_for_case {
    // Keeps the mode it finds and writes it back when the scope ends, also after a failed
    // assertion. Written back by hand, an early return would leave the engine in a network game.
    explicit network_game_for_case(s32 mode) : kept(engine.network_mode) { engine.network_mode = mode; }
    ~network_game_for_case() { engine.network_mode = kept; }
    s32 kept;
};

TEST_F(firearm_registry, magazine_weapon_the_editor_values_and_the_balance_set_its_loaded_count)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    inventory_item* item = gun->dcast_inventory_item();
    // Index and value are tied, 8, 9 and 10, so two parameters swapped inside the gun are noticed
    // by the checks on the members below.
    for (u32 index : {1u, 2u, 3u}) {
        item->param_u32(index, 7 + index);
        EXPECT_EQ(item->param_u32(index), 7 + index) << "parameter " << index;
    }
    EXPECT_EQ(gun->magazine, 8u) << "the first is the magazine count";
    EXPECT_EQ(gun->ammo_balance, 9u);
    EXPECT_EQ(gun->carried_ammunition, 10u);
    item->param_u32(4, 2);
    EXPECT_EQ(item->param_u32(4), 2u) << "noobegun";
    // The value is compared with a table of names, and 7 is not in it. The old choice of 2 stays
    // instead of being reset.
    item->param_u32(4, 7);
    EXPECT_EQ(item->param_u32(4), 2u) << "a value outside the token table is refused";
    EXPECT_EQ(item->param_u32(9), 0u);
    gun->noobe_subj = 0;

    const u32 size = gun->magazine_size();
    ASSERT_EQ(size, 10u);
    // An unset balance and one above the magazine both become the magazine size, 10. A smaller one
    // is kept, so a balance may leave a gun partly loaded but not overfull.
    for (const auto& [balance, checked] : {std::pair{weapon_magazined::balance_unset, size}, {40u, size}, {7u, 7u}}) {
        gun->ammo_balance = balance;
        gun->check_ammo_balanced();
        EXPECT_EQ(gun->ammo_balance, checked) << "balance " << balance;
    }

    constexpr float none = std::numeric_limits<float>::quiet_NaN();
    struct balance_case {
        const char* name;
        u32 barrel, magazine, balance;
        float factor;
        s32 network;
        u32 left_barrel, left_magazine;
    } cases[] = {
        {"half of 9 gives 5, the chamber refilled", 1, 8, 6, 0.5f, 0, 1, 4},
        {"a factor of 0 leaves one", 1, 8, 6, 0.0f, 0, 1, 0},
        {"an empty chamber stays empty", 0, 8, 6, 0.5f, 0, 0, 4},
        {"no factor: the balance", 1, 8, 6, none, 0, 1, 5},
        {"a negative factor is none", 1, 8, 6, -2.0f, 0, 1, 5},
        {"no factor and no balance: unchanged", 1, 8, weapon_magazined::balance_unset, none, 0, 1, 8},
        {"an empty weapon stays empty", 0, 0, 6, 0.5f, 0, 0, 0},
        {"a huge factor saturates below unset", 1, 8, 6, 1e30f, 0, 1, 0xFFFFFFFDu},
        {"a network game keeps its count", 1, 8, 6, 0.5f, 1, 1, 8},
    };
    for (const balance_case& c : cases) {
        SCOPED_TRACE(c.name);
        network_game_for_case mode(c.network);
        gun->barrel = c.barrel;
        gun->magazine = c.magazine;
        gun->ammo_balance = c.balance;
        float factor = c.factor;
        gun->update_balance(factor);
        EXPECT_EQ(gun->barrel, c.left_barrel);
        EXPECT_EQ(gun->magazine, c.left_magazine);
    }
}

TEST_F(firearm_registry, magazine_weapon_taken_by_a_player_hands_its_ammunition_to_the_reserve_as_far_as_there_is_room)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    weapon_ammo* box = held.box->dcast_weapon_ammo();
    struct take_case {
        const char* name;
        s32 network;
        u32 room, loaded, carried;
        s32 box;
        s32 box_after;
        u32 loaded_after;
    } cases[] = {
        {"alone the carried ammunition is cleared first", 0, 100, 10, 50, 20, 20, 10},
        {"in a network game it goes to the box", 1, 100, 10, 50, 20, 70, 10},
        {"no more than the room beyond what is loaded", 1, 30, 10, 50, 20, 40, 10},
        {"less room than loaded lowers the box", 1, 5, 10, 50, 20, 15, 10},
        {"and what the box cannot give is unloaded", 1, 5, 10, 50, 3, 0, 8},
        {"a huge carried count never wraps the box", 1, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0x7FFFFFF0, 0x7FFFFFFF, 0},
    };
    for (const take_case& c : cases) {
        SCOPED_TRACE(c.name);
        network_game_for_case mode(c.network);
        held.player->items.room = c.room;
        gun->ammo_loaded(c.loaded);
        gun->carried_ammunition = c.carried;
        box->box_curr(c.box);
        gun->force_item_take(held.player.get(), false);
        EXPECT_EQ(box->box_curr(), c.box_after);
        EXPECT_EQ(gun->ammo_loaded(), c.loaded_after);
        // The carried ammunition is used up in each row, also when most of it found no room. A
        // rest kept on the gun would be handed over again at the next take.
        EXPECT_EQ(gun->carried_ammunition, 0u);
    }
    gun->carried_ammunition = 5;
    box->box_curr(20);
    // Without a taker there is no room to ask about, so the carried count has to survive for the
    // next one who takes the gun.
    gun->force_item_take(nullptr, false);
    EXPECT_EQ(gun->carried_ammunition, 5u) << "no taker's inventory: nothing moves";
    EXPECT_EQ(box->box_curr(), 20);

    // The add-on's own ammunition goes to the box of its key.
    const u64 kept_flags = gun->attach_flags();
    // The add-on's count is kept for whichever add-on shows, so the launcher's flag is needed
    // before it can be set. With the flags put back at the end the same question answers 0.
    gun->set_attaches(kept_flags | weapon_magazined::noobtube_flag);
    struct addon_case {
        const char* name;
        u32 room, extra;
        s32 box, box_after;
    } addon_cases[] = {{"all of it fits", 10, 4, 5, 9}, {"the room limits it", 1, 4, 5, 6}, {"no room", 0, 4, 5, 5}};
    for (const addon_case& c : addon_cases) {
        SCOPED_TRACE(c.name);
        held.player->items.room = c.room;
        box->box_curr(c.box);
        gun->upgrades_ammunition(c.extra);
        EXPECT_EQ(gun->addon_ammunition[0], c.extra) << "the visible add-on's is the launcher's";
        // The call hands over the add-on's cartridges and returns the amount it was given, 3, in
        // each row. The gain shows in the box: 5 + 4 = 9, cut to 6 with room for one.
        EXPECT_EQ(gun->apply_ammunition(held.player.get(), gun->ammo_sdata_key(), 3), 3u);
        EXPECT_EQ(box->box_curr(), c.box_after);
        EXPECT_EQ(gun->upgrades_ammunition(), 0u) << "handed over once";
    }
    gun->upgrades_ammunition(4);
    // No box has the key 99, so nothing is handed over, and the 4 stay with the add-on instead of
    // being lost.
    EXPECT_EQ(gun->apply_ammunition(held.player.get(), 99, 3), 3u) << "no box of the key";
    EXPECT_EQ(gun->upgrades_ammunition(), 4u);
    gun->set_attaches(kept_flags);
    EXPECT_EQ(gun->upgrades_ammunition(), 0u) << "no add-on shows";
}

TEST_F(firearm_registry, magazine_weapon_dropped_in_a_network_game_is_removed_later_unless_taken_again)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    ASSERT_NE(unet, nullptr);
    ASSERT_GE(g_level->load_state(), 5) << "the demo level runs";
    const char* target = "weapon_magazined:soft_destroy_on";
    // Cleared by hand, so the mark found after the drop in a network game was set by that drop.
    gun->set_object_flag(object_flag::net_relevant, false);
    gun->on_item_drop();
    EXPECT_TRUE(pending(gun, target).empty()) << "a weapon dropped alone is never removed";
    EXPECT_EQ(gun->object_flags & object_flag::net_relevant, 0u) << "nor marked dropped";
    {
        // The same call is made in and out of a network game. The scope ends the mode before the
        // next case, and the gun is taken again inside it, so no removal is left queued for it.
        network_game_for_case mode(1);
        gun->on_item_drop();
        EXPECT_EQ(pending(gun, target).size(), 1u) << "the host removes it later";
        EXPECT_NE(gun->object_flags & object_flag::net_relevant, 0u) << "marked dropped";
        // A second drop while the first removal is pending must not add another entry. Taking the
        // gun would otherwise have to cancel several, or it would vanish in the player's hands.
        gun->on_item_drop();
        EXPECT_EQ(pending(gun, target).size(), 1u) << "once";
        gun->on_item_take(0);
        EXPECT_TRUE(pending(gun, target).empty()) << "taken again it stays";
    }
}

TEST_F(firearm_registry, magazine_weapon_the_use_prompt_offers_the_ammunition_where_the_difficulty_allows_it)
{
    // Before the player, which keeps it as its record.
    cplayer::static_params record;
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    struct prompt_case {
        const char* name;
        bool has_balance, from_weapon;
        u32 room;
        const char* caption;
        const char* caption_after;
    } cases[] = {
        {"no balance record: the hint cleared", false, true, 5, "hint", ""},
        {"the difficulty takes none from weapons: the hint cleared", true, false, 5, "hint", ""},
        {"a box with room fills the prompt", true, true, 5, "", "default"},
        {"a full box leaves it", true, true, 0, "", ""},
    };
    for (const prompt_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row without a balance comes first because the record, once given, stays with the
        // player for the rows after it.
        if (c.has_balance) {
            // Six equal sets are filled in, so the answer does not depend on which difficulty is
            // in force when the case runs.
            record.balance_sets.assign(6, {});
            for (auto& set : record.balance_sets)
                set.ammo_from_weapon = c.from_weapon;
            held.player->current_params(record);
        }
        held.player->items.room = c.room;
        // Both strings are in and out: the caption comes in as the row sets it and is cleared,
        // filled or left. The check reads what the gun made of it.
        str_shared action, caption(c.caption);
        gun->use_action(held.player.get(), action, caption);
        EXPECT_STREQ(caption.c_str(), c.caption_after);
    }
    str_shared action, caption("hint");
    gun->use_action(nullptr, action, caption);
    EXPECT_STREQ(caption.c_str(), "hint") << "no player, no prompt";
}

// The player's statistics log: a full unload records the carried box's
// count (category 2), a take the weapon's loaded count (category 5), each
// under the ammunition type | 0x80; a second record of one kind at one
// time is not kept, and nothing is recorded without a carried box.
TEST_F(firearm_registry, magazine_weapon_unload_and_take_are_recorded_in_the_players_statistics)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    cplayer& player = *held.player;
    weapon_ammo* box = held.player->items.box;
    const u8 kind = u8(box->ammo_type() | 0x80);
    player.statistics.clear();
    // The checkpoint counter goes into the record beside the time. Set to 3, it shows that the
    // value is copied from the player and is not a default.
    player.checkpoint_counter = 3;
    gun->ammo_loaded(12);
    box->box_curr(40);
    // A full unload with a carried box records 40, which is the box before anything was handed
    // back. The entry has to be written ahead of the unload, as the count changes with it.
    gun->unload_magazine(1, 0);
    ASSERT_EQ(player.statistics.size(), 1u);
    EXPECT_EQ(player.statistics[0].kind, kind);
    EXPECT_EQ(player.statistics[0].category, 2);
    EXPECT_EQ(player.statistics[0].amount, 40u) << "the box's count before the unload";
    EXPECT_EQ(player.statistics[0].time, engine.timing().engine_time());
    EXPECT_EQ(player.statistics[0].checkpoint, 3);
    gun->unload_magazine(0, 0);
    EXPECT_EQ(player.statistics.size(), 1u) << "a partial unload records nothing";

    player.statistics.clear();
    gun->ammo_loaded(7);
    EXPECT_FALSE(gun->before_item_take(&player, false, true, take_info{}, false)) << "the weapon itself is taken";
    ASSERT_EQ(player.statistics.size(), 1u);
    EXPECT_EQ(player.statistics[0].category, 5);
    EXPECT_EQ(player.statistics[0].amount, 7u);
    // The amount and category differ from the entry already there, yet nothing is added: kind and
    // time alone make an entry a repeat. One millisecond later it counts as a new one.
    player.update_statistic(kind, player.statistics[0].time, 9, 1);
    EXPECT_EQ(player.statistics.size(), 1u) << "the same kind at the same time is kept once";
    player.update_statistic(kind, player.statistics[0].time + 1, 9, 1);
    EXPECT_EQ(player.statistics.size(), 2u);

    player.statistics.clear();
    // The type in an entry is read from the carried box. Without a box there is no type to record,
    // and both calls must skip the log rather than look for one.
    held.player->items.box = nullptr;
    (void)gun->before_item_take(&player, false, true, take_info{}, false);
    gun->unload_magazine(1, 0);
    EXPECT_TRUE(player.statistics.empty()) << "no box carried, nothing recorded";
    held.player->items.box = box;
}

// Without a multiplayer class nothing limits the ammunition: the loaded
// count stays; without a player owner there is nothing to clamp.
TEST_F(firearm_registry, magazine_weapon_clamps_its_loaded_count_only_for_a_player_owner)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    gun->ammo_loaded(25);
    // 25 is more than the magazine holds and still stays. The clamp follows the class's limit on
    // ammunition, not the magazine size, which on_magazine_check looks after.
    EXPECT_EQ(gun->clamp_ammo_loaded(), 25u);
    EXPECT_EQ(gun->ammo_loaded(), 25u);
    gun->parent = {};
    EXPECT_EQ(gun->clamp_ammo_loaded(), 0xFFFFFFFFu);
    gun->parent = uobject::object_ref(held.player.get());
}

TEST_F(firearm_registry, magazine_weapon_the_use_prompt_takes_into_a_free_weapon_slot_or_replaces)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    constexpr u32 one = 1u << 1, two = 1u << 2, sixteen = 1u << 16;
    struct slot_case {
        const char* name;
        u32 weapon_slot, filled;
        s32 network;
        const char* action;
        const char* action_after;
    } cases[] = {
        {"slot 1 empty", 2, two | sixteen, 0, "", "weapon_take"},
        {"slot 2 empty", 1, one | sixteen, 0, "", "weapon_take"},
        {"only slot 16 empty, no class", 2, one | two, 0, "", "weapon_take"},
        {"all three filled", 16, one | two | sixteen, 0, "", "weapon_replace"},
        {"a weapon of another slot always replaces", 4, 0, 0, "", "weapon_replace"},
        {"a network game never has a free slot", 2, 0, 1, "", "weapon_replace"},
        {"a prompt already set stays", 2, 0, 0, "other", "other"},
    };
    for (const slot_case& c : cases) {
        SCOPED_TRACE(c.name);
        network_game_for_case network(c.network);
        gun->slot = c.weapon_slot;
        // The bits are turned into a carried item by the test inventory, which answers with the
        // box for each filled slot.
        held.player->items.filled_slots = c.filled;
        str_shared action(c.action), caption;
        gun->use_action(held.player.get(), action, caption);
        EXPECT_STREQ(action.c_str(), c.action_after);
    }
}

TEST_F(firearm_registry, magazine_weapon_the_level_templates_answer_which_attachments_can_be_fitted)
{
    uobject* found = g_entities->e_find(str_shared("demo_ak74")).get();
    weapon_magazined* rifle = found ? found->dcast_weapon_magazined() : nullptr;
    ASSERT_NE(rifle, nullptr);
    uobject* prototype = weapon_magazined::level_template(vfx::demo_scope_static_id);
    const weapon_item* scope = prototype ? prototype->dcast_weapon_item() : nullptr;
    ASSERT_NE(scope, nullptr);
    // Whether the scope is sold decides both answers: fitted by default when it is not for sale,
    // offered when it is. The expectation is taken from the record, so the case holds for either
    // setting.
    const bool sold = !scope->attachment_params().not_for_sale;
    EXPECT_TRUE(rifle->attach_available(0, 0)) << "the rifle's spawner list names the scope's template";
    EXPECT_EQ(rifle->attach_available(0, 1), sold);
    EXPECT_EQ(rifle->is_default_attach(0), !sold);
    EXPECT_FALSE(rifle->attach_available(12, 0)) << "no launcher's template";

    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    EXPECT_FALSE(held.gun->attach_available(0, 0)) << "a firearm whose record spawns nothing counts no template";
    constexpr u64 tube = weapon_magazined::noobtube_flag, gun_flag = weapon_magazined::noobgun_flag;
    struct choice_case {
        u32 choice;
        // The choice thins out flags and adds none: with both add-ons set, 1 keeps the launcher,
        // and with no flag set each choice gives 0.
        u64 flags, chosen;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, tube | gun_flag, tube}, {2, gun_flag, gun_flag}};
    for (const choice_case& c : cases) {
        held.gun->noobe_subj = c.choice;
        EXPECT_EQ(held.gun->with_addon_choice(c.flags), c.chosen) << "choice " << c.choice << " flags " << c.flags;
    }
    held.gun->noobe_subj = 0;
}

TEST_F(firearm_registry, magazine_weapon_a_shot_fires_at_most_256_bullets_and_says_so_once)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    support::log_capture log;
    // The line is logged once per record, and an earlier case may have caused it in the same
    // engine. The expected count is therefore read from the record first, 0 or 1.
    const bool told_already = gun->firearm_record().pellets_capped_told;
    struct cap_case {
        s32 buck_shot;
        u32 bullets;
    } cases[] = {{-3, 0}, {0, 0}, {8, 8}, {256, 256}, {257, 256}, {0x7FFFFFFF, 256}};
    for (const cap_case& c : cases) {
        SCOPED_TRACE(c.buck_shot);
        gun->current_cartridge.buck_shot = c.buck_shot;
        // A negative or zero count gives no bullet, and from 257 on the answer stays 256. This
        // keeps damaged data from queueing millions of bullets in one shot.
        EXPECT_EQ(gun->shot_pellets(gun->current_cartridge), c.bullets);
    }
    EXPECT_TRUE(gun->firearm_record().pellets_capped_told);
    EXPECT_EQ(log.count("bullets (\"buck_shot\""), told_already ? 0 : 1) << "one line for the record, however often";
    gun->current_cartridge = gun->firearm_record().cartridge;
}


// The callback of one of the magazine weapon's call targets, by its name.
serializable_callback magazined_target(weapon_magazined* gun, const char* target)
{
    // A name that is not registered gives a callback without a function. Callers test function()
    // first, as an empty answer from a queue would look the same as nothing pending.
    return serializable_callback(static_cast<uobject*>(gun), serializable_callback::mark_object,
                                 serializable_calltarget_registry_instance().function(
                                     compression::crc32(target, std::strlen(target))));
}

TEST_F(firearm_registry, magazine_weapon_a_flag_change_rearms_one_attachment_check_64_ms_after_the_last)
{
    held_magazine_weapon held;
    ASSERT_TRUE(held.ready());
    weapon_magazined* gun = held.gun;
    timer_queue& timers = engine.timing().queue();
    const serializable_callback check = magazined_target(gun, "weapon_magazined:e_check_weapon_items");
    ASSERT_TRUE(check.function()) << "the check is a registered call target";
    for (const char* target : {"weapon_magazined:update_weapon_items", "weapon_magazined:e_destroy_weapon_items",
                               "weapon_magazined:on_attacher_spawner"})
        EXPECT_TRUE(magazined_target(gun, target).function()) << target;

    gun->set_attaches(weapon::get_attach_flag(0));
    const u32 second = engine.timing().engine_time();
    gun->set_attaches(weapon::get_attach_flag(0) | weapon::get_attach_flag(2));
    u_vector<u32> due;
    timers.gettime(check, due);
    ASSERT_EQ(due.size(), 1u) << "the second change drops the first check";
    // The due time is bracketed and not compared exactly: it lies between the time read before the
    // change and the time now, each plus the delay.
    EXPECT_GE(due[0], second + weapon_magazined::check_items_delay);
    EXPECT_LE(due[0], engine.timing().engine_time() + weapon_magazined::check_items_delay);
    gun->update_trade_sets();
    // Emptied before the next query, so the size counts the new answers alone.
    due.release();
    timers.gettime(check, due);
    EXPECT_EQ(due.size(), 1u) << "re-arming alone";
    gun->unload_dynamic();
    due.release();
    timers.gettime(check, due);
    EXPECT_TRUE(due.empty()) << "unloading leaves no check";

    // Called twice on purpose. One remove then has to be enough to find nothing queued, which
    // shows that the second call added no entry.
    gun->e_destroy_weapon_items();
    EXPECT_TRUE(g_game->frame_callbacks.exist(check)) << "destroying them all queues the check";
    gun->e_destroy_weapon_items();
    g_game->frame_callbacks.remove(check);
    EXPECT_FALSE(g_game->frame_callbacks.exist(check)) << "queued once";
    gun->call_attacher_spawner();
    const serializable_callback spawner = magazined_target(gun, "weapon_magazined:on_attacher_spawner");
    EXPECT_TRUE(g_game->frame_callbacks.exist(spawner));
    // The spawner callback names a gun that ends with the case, so it is taken out and not left
    // for the next frame.
    g_game->frame_callbacks.remove(spawner);
}

// The program plays alone through its own network core, the offline
// session that hosts its clones: nothing here stands in for it.
TEST_F(firearm_registry, magazine_weapon_the_demo_rifle_clones_its_scope_from_the_level_template_and_follows_its_flags)
{
    ASSERT_NE(unet, nullptr) << "the program's single-play core";
    uobject* found = g_entities->e_find(str_shared("demo_ak74")).get();
    ASSERT_NE(found, nullptr);
    weapon_magazined* gun = found->dcast_weapon_magazined();
    ASSERT_NE(gun, nullptr);
    uobject* prototype = weapon_magazined::level_template(vfx::demo_scope_static_id);
    ASSERT_NE(prototype, nullptr) << "the level lists the scope's template";
    ASSERT_NE(gun->attach_flags() & weapon::get_attach_flag(0), 0u) << "the record's flags take a scope";
    // Runs frames until the count fits and nothing is pending, for at most twenty seconds of real
    // time. Both are needed: right after a flag change the count may still be the old one while a
    // copy is on its way.
    auto installed_within = [&](u32 count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        auto settled = [&] { return gun->installed_count() == count && gun->items_are_processed(); };
        while (std::chrono::steady_clock::now() < end && !settled())
            support::frame();
        return settled();
    };

    ASSERT_TRUE(installed_within(1)) << "the check the level's flags armed clones the scope in the serial step";
    weapon_item* scope = gun->installed_item(0);
    ASSERT_NE(scope, nullptr);
    // The prototype is the level's and serves each firearm that lists it. A gun that took it for
    // itself would leave nothing to copy for the next one.
    EXPECT_NE(static_cast<uobject*>(scope), prototype) << "a copy, the template stays the level's";
    EXPECT_EQ(scope->parent.get(), static_cast<uobject*>(gun));
    EXPECT_TRUE(scope->activated());
    EXPECT_EQ(scope->attacher.get(), static_cast<uobject*>(gun));
    EXPECT_EQ(weapon_magazined::level_template(vfx::demo_scope_static_id), prototype);

    // The copy answers the rifle's own per-firearm record by the rifle's
    // key, and the defaults for another firearm's (the abzac's).
    const weapon_item_static_params& overrides = scope->attachment_params();
    const u32 rifle = gun->static_data_key();
    EXPECT_EQ(rifle, u_identifier(vfx::demo_ak74_key).value());
    // The scope's record carries entries by firearm. The rifle's key finds one with an offset and
    // a turning speed; the abzac's finds none and gets the defaults, a zero offset and -1 for
    // unset.
    ASSERT_NE(overrides.current_modifier(rifle), nullptr) << "the scope's record for the rifle";
    EXPECT_TRUE(overrides.need_offset(rifle));
    const _matrix& offset = overrides.offset(rifle);
    EXPECT_EQ(offset.c.x, vfx::demo_scope_rifle_offset[0]);
    EXPECT_EQ(offset.c.y, vfx::demo_scope_rifle_offset[1]);
    EXPECT_EQ(offset.c.z, vfx::demo_scope_rifle_offset[2]);
    EXPECT_EQ(overrides.speed_turn(rifle), vfx::demo_scope_rifle_speed_turn);
    uobject* abzac = g_entities->e_find(str_shared("demo_abzac")).get();
    ASSERT_TRUE(abzac && abzac->dcast_weapon_magazined());
    const u32 other = abzac->dcast_weapon_magazined()->static_data_key();
    EXPECT_EQ(overrides.current_modifier(other), nullptr);
    EXPECT_FALSE(overrides.need_offset(other));
    EXPECT_EQ(overrides.offset(other).c.x, 0.0f) << "the zero matrix";
    EXPECT_EQ(overrides.speed_turn(other), -1.0f);

    gun->reclone_weapon_items();
    // The key is already installed, so asking again must not queue a copy. Otherwise each check
    // would add another scope.
    EXPECT_EQ(unet->clones_queued(), 0u) << "an installed key is not cloned again";
    EXPECT_TRUE(gun->items_are_processed());

    const u64 kept = gun->attach_flags();
    gun->set_attaches(kept & ~weapon::get_attach_flag(0));
    ASSERT_TRUE(installed_within(0)) << "the check destroys a scope the firearm no longer takes";
    EXPECT_EQ(unet->clones_queued(), 0u) << "nor is one cloned for it";

    // The item step asks for exactly one copy, which the UI waits for
    // until the serial step applies it.
    gun->set_attaches(kept);
    // The step the check would run is called directly, so the queue can be looked at before a
    // frame empties it. One copy is asked for, and until it arrives the gun is not ready for the
    // UI.
    gun->e_on_apply_items();
    EXPECT_EQ(unet->clones_queued(), 1u) << "one copy asked for the record's spawner key";
    EXPECT_FALSE(gun->valid_for_ui_render()) << "the UI waits for it";
    unet->update_queues();
    ASSERT_TRUE(installed_within(1)) << "the flags back, the copy arrives";
    ASSERT_NE(gun->installed_item(0), nullptr);
    EXPECT_TRUE(gun->installed_item(0)->activated());
    // Setting the flags armed a check that runs after its delay. The case waits past that moment,
    // since the check is what might ask for a second copy.
    const u32 checked = engine.timing().engine_time() + weapon_magazined::check_items_delay;
    ASSERT_TRUE(support::frames_until([&] { return engine.timing().engine_time() > checked; }, 20000));
    EXPECT_EQ(gun->installed_count(), 1u) << "the check that follows keeps the copy";
    EXPECT_EQ(unet->clones_queued(), 0u) << "and asks for no second one";
}

// Shown, a firearm's view model sits where its first attachment with an
// offset for it says (the rifle's scope), or at its own pose; its laser
// flag tells whether a laser sight is fitted (the abzac's). Given back, the
// record's view model returns to its own pose for the next holder.
TEST_F(firearm_registry, magazine_weapon_a_shown_view_model_takes_its_attachments_offset_and_laser_flag)
{
    auto level_firearm = [](const char* name) {
        uobject* found = g_entities->e_find(str_shared(name)).get();
        return found ? found->dcast_weapon_magazined() : nullptr;
    };
    weapon_magazined* rifle = level_firearm("demo_ak74");
    weapon_magazined* abzac = level_firearm("demo_abzac");
    ASSERT_TRUE(rifle && abzac);
    // One installed attachment and nothing pending, for both guns: a view model shown earlier
    // could be built before its offset is known.
    auto settled = [](weapon_magazined* gun) { return gun->installed_count() == 1 && gun->items_are_processed(); };
    ASSERT_TRUE(support::frames_until([&] { return settled(rifle) && settled(abzac); }, 20000))
        << "both clone their attachment";

    struct shown_case {
        const char* name;
        weapon_magazined* gun;
        _vec3<float> position;
        bool laser;
    } cases[] = {{"the rifle: its scope's offset for it",
                  rifle,
                  {vfx::demo_scope_rifle_offset[0], vfx::demo_scope_rifle_offset[1], vfx::demo_scope_rifle_offset[2]},
                  false},
                 {"the abzac: no offset, a laser", abzac, {0, 0, 0}, true}};
    for (const shown_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The offset is asked of the gun first and then found again on the view model, so a wrong
        // value shows whether the choice or the showing is at fault.
        EXPECT_EQ(c.gun->select_offset().c.x, c.position.x);
        auto* view = static_cast<cweapon_magazined_hud_item*>(c.gun->create_hud_item(1));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->hud_offset.c.x, c.position.x);
        EXPECT_EQ(view->hud_offset.c.y, c.position.y);
        EXPECT_EQ(view->hud_offset.c.z, c.position.z);
        EXPECT_EQ(view->hud_offset.i.x, 1.0f) << "the record's axes";
        EXPECT_EQ(view->laser, c.laser);
        // A counted reference keeps the view model readable after the gun has given it back.
        // Without it the checks on the returned pose would read an object that may be gone.
        const gtl::intrusive_ptr<chud_item> kept = view;
        c.gun->destroy_hud_item();
        ASSERT_TRUE(support::frames_until([&] { return c.gun->hud_item() == nullptr; }, 200)) << "given back";
        EXPECT_EQ(view->hud_offset.c.x, 0.0f) << "back at its own pose";
        EXPECT_EQ(view->hud_offset.c.z, 0.0f);
    }
}

// A human whose brain state the laser case sets ("alert" is not 0).
class brained_human : public net_human {
public:
    // The brain's state is a plain member here, so a row can put the human at rest (0) or in alert
    // (2) without a brain running.
    u32 brain_anim_state() const override { return state; }
    u32 state = 0;
};

// The demo abzac's level data take a laser sight: the abzac clones it from
// the level's template at the serial step and adopts it. Held by a human
// other than the level's controlled object, the world laser is on while
// the human is not at rest, and off for the controlled object unless
// scripts force it. Shown in first person, the sight's two lights sit at
// its view model's "loc_laser", moved by the abzac's own "light_pos"
// record, and by its aim offset while the abzac aims; the light server
// takes them at its next commit.
TEST_F(firearm_registry, the_demo_abzac_clones_its_laser_whose_lights_follow_the_holder_and_the_aim)
{
    uobject* found = g_entities->e_find(str_shared("demo_abzac")).get();
    ASSERT_TRUE(found && found->dcast_weapon_magazined());
    weapon_magazined* gun = found->dcast_weapon_magazined();
    ASSERT_NE(weapon_magazined::level_template(vfx::demo_laser_static_id), nullptr)
        << "the level lists the laser's template";
    ASSERT_TRUE(support::frames_until([&] { return gun->installed_count() == 1 && gun->items_are_processed(); },
                                      20000))
        << "the level's flags take a laser: the check clones it";
    weapon_item* item = gun->installed_item(0);
    ASSERT_NE(item, nullptr);
    weapon_item_laser* sight = item->dcast_weapon_item_laser();
    ASSERT_NE(sight, nullptr);
    EXPECT_EQ(gun->get_laser(), static_cast<uobject*>(sight));
    EXPECT_EQ(sight->attacher.get(), static_cast<uobject*>(gun));
    EXPECT_TRUE(sight->activated());

    // The world laser, with the abzac drawn in a test human's hands.
    const u8 state = gun->current_state();
    gtl::intrusive_ptr<uobject_t<brained_human, 0, 25>> holder = new uobject_t<brained_human, 0, 25>;
    holder->health = 1;
    const uobject::object_ref lying_parent = gun->parent;
    gun->parent = uobject::object_ref(holder.get());
    gun->do_hack_state(0);
    struct holder_case {
        const char* name;
        u32 brain;
        bool controlled;
        s8 forced; // -1 none, else forced on (1) or off (0)
        bool on;
    } cases[] = {{"a human at rest", 0, false, -1, false},
                 {"a human in alert", 2, false, -1, true},
                 {"forced off in alert", 2, false, 0, false},
                 {"the controlled object in alert", 2, true, -1, false},
                 {"the controlled object, forced on", 2, true, 1, true}};
    uobject* const controlled = g_level->controlled;
    for (const holder_case& c : cases) {
        SCOPED_TRACE(c.name);
        holder->state = c.brain;
        g_level->controlled = c.controlled ? static_cast<uobject*>(holder.get()) : controlled;
        // Force is a third setting beside the holder's state: -1 leaves it alone, 0 and 1 override
        // it. It is released at the end of the row, or it would decide the next one too.
        if (c.forced >= 0)
            sight->force(c.forced == 1);
        EXPECT_EQ(sight->laser_active(), c.on);
        // laser_active answers what should be, the update switches the lights. Checking both
        // catches a light that stays on after the answer has changed.
        sight->update_state(1);
        EXPECT_EQ(sight->lights_on(), c.on) << "the world lights follow";
        sight->release_force();
    }
    g_level->controlled = controlled;
    holder->state = 0;
    sight->update_state(1);
    EXPECT_FALSE(sight->lights_on()) << "at rest again";

    // The first-person sight: shown, it takes the world laser's place.
    holder->state = 2;
    auto* view = static_cast<weapon_item_laser_hud_item*>(sight->create_hud_item(1));
    ASSERT_NE(view, nullptr) << "the record's view model, \"" << vfx::demo_laser_view_model << "\"";
    EXPECT_FALSE(sight->laser_active()) << "no world laser while the sight is shown";
    str_shared at;
    EXPECT_TRUE(view->need_attach(at)) << "attached to the abzac's view model";
    EXPECT_EQ(at, str_shared("pt_laser"));
    EXPECT_EQ(view->weapon_key, gun->static_data_key()) << "the abzac's key";
    ASSERT_TRUE(view->light_near && view->light_far) << "two lights from the renderer";
    // With the view model at the origin the expected light position is simply the locator plus the
    // record's offset.
    view->transform = m4f_identity;
    uskeleton::skeleton* skeleton = view->hud_model ? view->hud_model->control() : nullptr;
    ASSERT_NE(skeleton, nullptr) << "a skeletal view model";
    EXPECT_NE(skeleton->model->skeleton->attp_id(str_shared("loc_laser")), 0xFFFF);
    // The bones have to be brought up to date before the locator is read, since its place follows
    // from the skeleton's pose. The lines after check that it is off the root, or an offset from
    // the wrong point would go unnoticed.
    skeleton->serial_update("laser case");
    const _matrix locator = laser_locator_world(view->hud_model.get(), m4f_identity);
    EXPECT_NE(locator.c.z, 0.0f) << "\"loc_laser\" lies off the root";
    auto lights_at = [&](const float (&offset)[3]) {
        // Both lights are checked against the same point, as the near and the far one share the
        // sight's place.
        for (urender::light_proxy* light : {view->light_near.get(), view->light_far.get()}) {
            EXPECT_NEAR(light->data.position.x, locator.c.x + offset[0], 1e-5f);
            EXPECT_NEAR(light->data.position.y, locator.c.y + offset[1], 1e-5f);
            EXPECT_NEAR(light->data.position.z, locator.c.z + offset[2], 1e-5f);
        }
    };
    view->update_light();
    lights_at(vfx::demo_laser_abzac_offset);
    // The aim is told to the firearm, not to the laser. It reaches the sight because the firearm
    // passes it on to its attachments, and the light moves at the next update_light.
    gun->hud_on_aiming(true); // what entering e_aiming does
    EXPECT_TRUE(view->aiming()) << "the abzac's aim reaches its attachments";
    view->update_light();
    lights_at(vfx::demo_laser_abzac_aim_offset);
    // The lights set here are proxies. The light server takes their data over in a frame, so the
    // render lights exist only after some have run.
    ASSERT_TRUE(support::frames_until([&] { return view->light_near->render_light && view->light_far->render_light; },
                                      200))
        << "the light server takes both lights at its commit";
    EXPECT_NEAR(view->light_near->render_light->data.position.y, locator.c.y + vfx::demo_laser_abzac_aim_offset[1],
                1e-5f);
    gun->hud_on_aiming(false);
    EXPECT_FALSE(view->aiming());

    // The view model goes first, while the gun still has its holder. The parent is set back last,
    // before the test human ends with the case.
    sight->destroy_hud_item();
    gun->do_hack_state(state);
    gun->parent = lying_parent;
}

// A saved game keeps the cloned scope as the rifle's child: the loaded
// rifle adopts it again, and its own check, armed by the loaded flags,
// finds it installed and asks for no second copy.
TEST_F(firearm_registry, magazine_weapon_the_cloned_scope_comes_back_with_a_loaded_game)
{
    auto demo_rifle = [] {
        // The entity registry is null while one level is left and the other loads, and the waiting
        // below runs through that time. The lookup has to give null then instead of failing.
        uobject* found = g_entities ? g_entities->e_find(str_shared("demo_ak74")).get() : nullptr;
        return found ? found->dcast_weapon_magazined() : nullptr;
    };
    auto carries_one_scope = [&] {
        // All four conditions are asked together: a gun, one attachment, nothing pending, and that
        // one being the scope. During the load each may hold for a moment without the others.
        const weapon_magazined* gun = demo_rifle();
        return gun && gun->installed_count() == 1 && gun->items_are_processed() &&
               gun->has_installed(vfx::demo_scope_static_id);
    };
    // In frames of 33 ms: the save's file comes 5 s of game time after
    // its packing.
    const support::fixed_frame_time steps(33);
    ASSERT_TRUE(support::frames_until(carries_one_scope, 20000)) << "the level's rifle clones its scope";
    ASSERT_TRUE(support::frames_until(support::save_ready, 20000));

    console()->execute("gamesave rifle_scope");
    // The save request is served in a later frame, so the case waits until the game no longer
    // shows it as requested. The file is written after that and waited for separately.
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_rifle_scope";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    console()->execute("gameload rifle_scope");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";

    // The loaded flags armed a check of their own. Only after its delay has passed does a count of
    // one mean that it found the saved scope and did not add a copy.
    const u32 checked = engine.timing().engine_time() + weapon_magazined::check_items_delay;
    ASSERT_TRUE(support::frames_until([&] { return engine.timing().engine_time() > checked; }, 20000));
    weapon_magazined* gun = demo_rifle();
    ASSERT_NE(gun, nullptr) << "the loaded level has its rifle";
    ASSERT_EQ(gun->installed_count(), 1u) << "one scope: the saved one, not a second copy";
    EXPECT_TRUE(gun->items_are_processed());
    weapon_item* scope = gun->installed_item(0);
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->parent.get(), static_cast<uobject*>(gun));
    EXPECT_EQ(scope->attacher.get(), static_cast<uobject*>(gun));
    EXPECT_TRUE(scope->activated());
    EXPECT_EQ(unet->clones_queued(), 0u);
}

TEST_F(firearm_registry, magazine_weapon_without_a_hosting_network_core_no_copy_is_pending)
{
    uobject* found = g_entities->e_find(str_shared("demo_ak74")).get();
    ASSERT_NE(found, nullptr);
    weapon_magazined* gun = found->dcast_weapon_magazined();
    net_core* before = unet;
    // The global core is taken away for this check, and no frame runs until it is put back. The
    // level's objects would otherwise meet a null core.
    unet = nullptr;
    if (!gun->has_installed(vfx::demo_scope_static_id)) {
        gun->reclone_weapon_items();
        // A gun that waited for a copy nobody can make would stay unready for the UI for good. So
        // nothing may be counted as pending without a core that hosts.
        EXPECT_TRUE(gun->items_are_processed()) << "nothing can bring the copy: nothing waits for it";
    }
    unet = before;
}

TEST_F(firearm_registry, the_under_barrel_shotgun_keeps_its_shells_in_level_data_cut_to_its_magazine)
{
    uobject* made_shotgun = made(CLSID_WEAPON_ITEM_NOOBEGUN, 1);
    ASSERT_NE(made_shotgun, nullptr);
    weapon_item* item = made_shotgun->dcast_weapon_item();
    ASSERT_NE(item, nullptr);
    struct row {
        u32 saved, loaded;
        bool told;
    };
    // The magazine holds 6: 4 and 6 come back as saved, 7 and the largest count are cut to 6 and
    // told in the log. Exactly 6 must not be told.
    for (const row& r : {row{4, 4, false}, row{6, 6, false}, row{7, 6, true}, row{0xFFFFFFFF, 6, true}}) {
        SCOPED_TRACE(r.saved);
        // Setting the count directly takes any number, so the shotgun itself writes the data that
        // is too large.
        item->ammo_loaded(r.saved);
        const vfx::bytes saved = vfx::archive_bytes(0x10, [&](u_archive& out) { made_shotgun->save_dynamic(out); });
        item->ammo_loaded(0);
        support::log_capture log;
        made_shotgun->load_dynamic(*reader_of(saved), 30);
        EXPECT_EQ(item->ammo_loaded(), r.loaded);
        EXPECT_EQ(log.has("\"noobe_ammo_loaded\""), r.told);
    }
    made_shotgun->unload_dynamic();
    factory_destroy(made_shotgun);
}

// A silenced duplet's double shot: slots 19 and 20 and the double shot's
// particles come from the attachments' records for this firearm before
// the duplet's own; the last activated attachment may ask for no echo. A
// single shot keeps the base's choice.
TEST_F(firearm_registry, a_silenced_duplets_double_shot_takes_the_attachments_sound_echo_and_particles)
{
    uobject* made_gun = made(CLSID_WEAPON_DUPLET, 1);
    weapon_magazined* magazined = made_gun ? made_gun->dcast_weapon_magazined() : nullptr;
    ASSERT_NE(magazined, nullptr);
    auto* gun = static_cast<weapon_duplet*>(magazined);
    {
        // Lives in a block of its own: its destructor takes the attachments off the gun and puts
        // their records back, and the gun must still exist for that. It is destroyed after the
        // block.
        three_attachments on(*gun);
        ASSERT_TRUE(on.ready());
        ASSERT_TRUE(on.item(1).activated());
        using weapon_items::item_sound;
        using namespace duplet_data;
        // The fire state is set by hand, since it alone decides whether the double shot's sounds
        // and particles are chosen.
        gun->fire_state = fire_double;
        const auto& own = gun->duplet_record();
        // The addresses of the record's own slots are compared, so the fallback is the duplet's
        // sound itself.
        EXPECT_EQ(gun->select_sound(doubletap_sound), &own.sounds[doubletap_sound]) << "no attachment gives one";
        EXPECT_EQ(gun->select_sound(dbl_echo_sound), &own.sounds[dbl_echo_sound]);
        EXPECT_EQ(&gun->particles_data(), &own.doubletap_particles);

        // The silencer (the second) gives the double shot and its echo.
        on.mine(1).sounds[u32(item_sound::doubletap)] = on.named_sound("silenced_dbl");
        on.mine(1).sounds[u32(item_sound::dbl_echo)] = on.named_sound("silenced_dbl_echo");
        on.mine(1).need_doubletap_particles = true;
        on.mine(1).doubletap_particles.smoke_particles = str_shared("silenced_smoke");
        on.mine(1).doubletap_particles.flame_particles_hud = str_shared("silenced_flame");
        ASSERT_NE(gun->select_sound(doubletap_sound), nullptr);
        EXPECT_EQ(gun->select_sound(doubletap_sound)->name(), str_shared("silenced_dbl"));
        ASSERT_NE(gun->select_sound(dbl_echo_sound), nullptr);
        EXPECT_EQ(gun->select_sound(dbl_echo_sound)->name(), str_shared("silenced_dbl_echo"));
        // The whole set is taken from the attachment once it says that it has one. Smoke and flame
        // are then read by kind number, and a kind the set does not have gives an empty name.
        EXPECT_EQ(&gun->particles_data(), &on.mine(1).doubletap_particles);
        EXPECT_EQ(gun->select_particles(3), str_shared("silenced_smoke"));
        EXPECT_EQ(gun->select_particles(2), str_shared("silenced_flame"));
        EXPECT_EQ(gun->select_particles(5), str_shared()) << "no such kind";

        // The last activated attachment wants no echo: none at all.
        on.mine(2).need_echo = false;
        // The last activated attachment decides about the echo, here the third, although the
        // second gives an echo sound. The shot's own sound does not depend on that wish.
        EXPECT_EQ(gun->select_sound(dbl_echo_sound), nullptr);
        EXPECT_NE(gun->select_sound(doubletap_sound), nullptr) << "the shot itself stays";
        on.mine(2).need_echo = true;
        // An inactive silencer counts for nothing.
        on.item(1).deactivate();
        EXPECT_EQ(gun->select_sound(doubletap_sound), &own.sounds[doubletap_sound]);
        EXPECT_EQ(&gun->particles_data(), &own.doubletap_particles);
        EXPECT_TRUE(on.item(1).try_activate(false));

        // A single shot: the base's particles, untouched by the records.
        gun->fire_state = fire_left;
        EXPECT_NE(&gun->particles_data(), &on.mine(1).doubletap_particles);
    }
    factory_destroy(made_gun);
}

} // namespace firearm_registry_test
