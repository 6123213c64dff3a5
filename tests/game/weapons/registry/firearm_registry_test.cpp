// Firearms and ammunition boxes made by class id in the running demo level,
// whose configuration carries two records (static-data ids 1 and 2) of each
// of the seven firearm classes and of "WEAPON_AK_74" (a magazine weapon)
// besides the demo's own: one record per key,
// its file read once, a second key a second record in key order, one
// holder of a record's view model at a time, every cache cleared when the
// level is left and the next request reading the file again; and the
// level's box of 30 taken by a player who carries 90 of a box size of 100.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/strings/u_identifier.h"
#include "game/weapons/firearms.h"
#include "game/weapons/weapon_ammo.h"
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

} // namespace firearm_registry_test
