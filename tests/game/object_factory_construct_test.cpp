// End to end: after engine creation every class id of the registration list
// makes its object through the engine's create hook, over static data that
// the static-data writer put into "content\config.bin"; shut-down frees the
// managers.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "formats/content_writers.h"
#include "core/fs/streaming.h"
#include "core/threading/thread.h"
#include "formats/static_data_writer.h"
#include "game_data/weapon_data_writer.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "vEdiroz/engine/engine_fixture.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/services/stable.h"

namespace {

using namespace engine_test;
using package_test::content_root;

// These ids are taken out of the per-class checks of world objects: the registry walk makes them
// without a static id and expects objects that are not a uobject.
const u32 singletons[] = {class_id_of("HUD_MNGR"), class_id_of("CAM_TRACK")};
// Each id here must give objects that answer dcast_chud_item_container, since the HUD item test
// makes two of every one of them with static id 1.
const u32 hand_held[] = {CLSID_WEAPON_AK74, CLSID_WEAPON_AK_74, CLSID_WEAPON, CLSID_WEAPON_DYNAMITE,
                         CLSID_WEAPON_CLAYMORE, CLSID_NIGHTVISION, CLSID_PLAYER_MAP};
// Registry lookup must give null for each of these ids, so a class that gains a registration has
// to leave this list, and the pinned registry count changes with it.
const u32 without_manager[] = {CLSID_BREAKABLE_OBJECT, CLSID_WEAPON_MAG, CLSID_WEAPON_HELLBREATH_SHOCK,
                               CLSID_WEAPON_LAUNCHER, CLSID_WEAPON_SHOTGUN, CLSID_FAKE_WEAPON, CLSID_DUMMY,
                               CLSID_WEAPON_KNIVES, CLSID_WEAPON_DSHK, CLSID_WEAPON_FLAME,
                               CLSID_WEAPON_NOOB_LAUNCHER, CLSID_WEAPON_NOOB_SHOTGUN, CLSID_WEAPON_DUPLET_2B,
                               CLSID_WEAPON_DUPLET_3B, CLSID_WEAPON_DUPLET_4B};

bool is_singleton(u32 id)
{
    return std::find(std::begin(singletons), std::end(singletons), id) != std::end(singletons);
}

// The plain weapon and the firearms: the seven classes of their own, the
// uboynicheg also under "WEAPON_BIGUN", and the magazine weapon standing in
// for the classes not built yet.
constexpr u32 landed_weapons[] = {
    CLSID_WEAPON,         CLSID_WEAPON_HELLBREATH, CLSID_WEAPON_ABZAC,        CLSID_WEAPON_REVOLVER,
    CLSID_WEAPON_DUPLET,  CLSID_WEAPON_UBOYNICHEG, CLSID_WEAPON_BIGUN,        CLSID_WEAPON_FLAMETHROWER,
    CLSID_WEAPON_MEDVED,  CLSID_WEAPON_AK74,       CLSID_WEAPON_AK74_DEPRICATED, CLSID_WEAPON_AK_74,
    CLSID_WEAPON_AKSU,    CLSID_WEAPON_RPK,        CLSID_WEAPON_ASHOT,        CLSID_WEAPON_VSV,
    CLSID_WEAPON_VENTIL,  CLSID_WEAPON_PADONAG,    CLSID_WEAPON_PREVED,       CLSID_WEAPON_VYHLOP,
    CLSID_WEAPON_SAIGA,   CLSID_WEAPON_TUMAK,      CLSID_WEAPON_2012,         CLSID_WEAPON_GATLING,
    CLSID_WEAPON_TIHAR,   CLSID_WEAPON_HELSING,    CLSID_WEAPON_UBLUDOK};

// The hand grenades: weapons that are thrown missiles, not firearms.
constexpr u32 landed_grenades[] = {CLSID_WEAPON_DYNAMITE, CLSID_WEAPON_STICKY_DYNAMITE, CLSID_WEAPON_FLAME_DYNAMITE,
                                    CLSID_WEAPON_C4_DYNAMITE, CLSID_WEAPON_LAUNCHER_TIME};

// True for CLSID_WEAPON as well, although the plain weapon is no magazine weapon; a caller that
// means magazine weapons has to exclude that id itself.
bool landed_firearm(u32 id)
{
    return std::find(std::begin(landed_weapons), std::end(landed_weapons), id) != std::end(landed_weapons);
}

bool landed_grenade(u32 id)
{
    return std::find(std::begin(landed_grenades), std::end(landed_grenades), id) != std::end(landed_grenades);
}

// The blades: weapons that strike, neither firearms nor thrown.
constexpr u32 landed_blades[] = {CLSID_WEAPON_MACHETA};

bool landed_blade(u32 id)
{
    return std::find(std::begin(landed_blades), std::end(landed_blades), id) != std::end(landed_blades);
}

// The throwing knives: weapons that are thrown missiles and stab.
constexpr u32 landed_knives[] = {CLSID_WEAPON_DAGGER};

bool landed_knife(u32 id)
{
    return std::find(std::begin(landed_knives), std::end(landed_knives), id) != std::end(landed_knives);
}

// The registry walk compares this with dcast_weapon in both directions, so a new weapon class must
// enter one of the four tables, and the table chosen also decides which narrower casts are
// expected of it.
bool landed_weapon(u32 id) { return landed_firearm(id) || landed_grenade(id) || landed_blade(id) || landed_knife(id); }

// Every test starts with a created engine whose streamer has drained, over content written afresh
// by SetUp. Tests own the objects they make and hand them back through engine.factory_destroy.
class constructed_engine : public engine_fixture_t<content_root> {
protected:
    void SetUp() override
    {
        engine_fixture_t<content_root>::SetUp();
        vfx::chunk_file config;
        config.chunk(vfx::config_chunk_id("content\\scripts\\language_type.bin"), vfx::language_table({{"en", 1, true}}));
        // Only four classes get a record, all under static id 1: these two, the AK_74 and the
        // STATICPROP below. Other classes run on default parameters, and the registry walk relies
        // on that when it expects missing records in the log.
        for (u32 id : {CLSID_ENTITY, CLSID_GATEWAY})
            config.chunk(vfx::static_data_chunk_id(id, id, 1), vfx::static_data_record(record_of(id)));
        config.chunk(vfx::static_data_chunk_id(CLSID_WEAPON_AK_74, CLSID_WEAPON_AK_74, 1),
                     vfx::firearm_static_record("WEAPON_AK_74", {.caption = "ak"}, {.mag_size = 45}));
        config.chunk(vfx::static_data_chunk_id(class_id_of("STATICPROP"), class_id_of("STATICPROP"), 1),
                     vfx::static_data_record({.caption = "prop", .collideable = true}));
        const vfx::content_file files[] = {
            {"content\\config.bin", config.get(), false},
            {"content\\localization\\stable_en.lng", vfx::lng_file({{"$hello", "Hello"}}), false},
        };
        // The archive has to exist before reload and engine creation can read from it. A failed
        // write leaves SetUp at this point, and gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(writer.write_base({{"content0", {}, {std::begin(files), std::end(files)}}})) << writer.error();
        reload();
        localization::stable::initialize();
        engine.create();
        engine.wait_for_stable();
        // Goes on until a commit returns 0 and the streamer is also empty. The order matters:
        // emptiness is asked only after a commit with nothing to do, and the yield gives other
        // threads time to deliver what is still pending.
        while (g_streamer->commit(1 << 20) != 0 || !g_streamer->empty())
            threading::yield(0);
    }
    void TearDown() override
    {
        // The managers go while the engine still exists, then the engine, then the string table
        // that was set up before it. After the shut-down test this is the second call, so
        // destroying the factory twice has to work.
        obj_factory_destroy();
        engine.destroy();
        localization::stable::destroy();
        engine_fixture_t<content_root>::TearDown();
    }

    // The caption ends in the decimal class id, so the records of two classes can be told apart by
    // content as well as by address.
    static vfx::static_params_fields record_of(u32 id)
    {
        return {.caption = "caption " + std::to_string(id), .visible_for_ai = true, .usage_distance = 1.5f};
    }

    // The cast is unchecked, so this is only for ids whose object is a uobject; the game, the
    // level and the singletons go through engine.factory_create directly. A null from the factory
    // stays null for the caller to assert on.
    static uobject* make(u32 class_id, u32 static_id)
    {
        return static_cast<uobject*>(engine.factory_create(&class_id, &static_id));
    }
};

TEST_F(constructed_engine, every_registered_class_id_makes_its_kind)
{
    const object_factory& registry = obj_factory();
    ASSERT_EQ(registry.count(), 139u);
    // Strictly less for each neighbouring pair proves both the order and the absence of
    // duplicates: two equal ids side by side would fail just as a swapped pair would.
    for (u32 i = 1; i < registry.count(); ++i)
        EXPECT_LT(registry[i - 1].class_id, registry[i].class_id) << "sorted, unsigned, no id twice";
    for (u32 id : without_manager)
        EXPECT_EQ(registry.find(id), nullptr);

    // Drops what set-up logged, so the error expected after the loop can only come from objects
    // made in it.
    log.clear();
    for (const object_factory::entry& entry : registry) {
        if (entry.class_id == class_id_of("G_PERSIS")) {
            const u32 static_id = 1;
            iconstructable* game = engine.factory_create(&entry.class_id, &static_id);
            ASSERT_NE(game, nullptr) << "the game object";
            EXPECT_EQ(game->dcast_uobject(), nullptr);
            engine.factory_destroy(game);
            continue;
        }
        if (entry.class_id == class_id_of("G_LEVEL ")) {
            const u32 no_static = 0xFFFFFFFF;
            iconstructable* level = engine.factory_create(&entry.class_id, &no_static);
            ASSERT_NE(level, nullptr) << "the level object";
            EXPECT_NE(level->dcast_igame_level(), nullptr);
            EXPECT_EQ(level->dcast_uobject(), nullptr);
            engine.factory_destroy(level);
            continue;
        }
        if (is_singleton(entry.class_id)) {
            const u32 no_static = 0xFFFFFFFF;
            iconstructable* made = engine.factory_create(&entry.class_id, &no_static);
            ASSERT_NE(made, nullptr) << std::hex << entry.class_id;
            EXPECT_EQ(made->dcast_uobject(), nullptr) << "the HUD manager and the game track are no world objects";
            const bool hud = entry.class_id == class_id_of("HUD_MNGR");
            // Both casts are checked for both singletons: the HUD manager must not answer as a
            // camera track, nor the track as a HUD.
            EXPECT_EQ(made->dcast_igame_hud() != nullptr, hud);
            EXPECT_EQ(made->dcast_icamera_track() != nullptr, !hud);
            engine.factory_destroy(made);
            continue;
        }
        uobject* object = make(entry.class_id, 1);
        ASSERT_NE(object, nullptr) << std::hex << entry.class_id;
        EXPECT_NE(object->params, nullptr) << "never without static parameters";
        EXPECT_EQ(object->dcast_uobject(), object);
        // Not every class is an entity, so null is accepted here. When the cast succeeds,
        // converting back to the base must give the same address, which shows that the cast
        // returned this very object.
        if (centity* entity = object->dcast_centity()) {
            EXPECT_EQ(static_cast<uobject*>(entity), object) << "gameplay kinds stand on the entity";
        }
        EXPECT_EQ(object->dcast_weapon() != nullptr, landed_weapon(entry.class_id))
            << "only the landed weapon classes are weapons: " << std::hex << entry.class_id;
        // The plain weapon is in the firearm table but must answer null here.
        EXPECT_EQ(object->dcast_weapon_magazined() != nullptr,
                  landed_firearm(entry.class_id) && entry.class_id != CLSID_WEAPON)
            << "the firearms are magazine weapons: " << std::hex << entry.class_id;
        EXPECT_EQ(object->dcast_dynamite() != nullptr, landed_grenade(entry.class_id))
            << "the grenade classes make grenades: " << std::hex << entry.class_id;
        EXPECT_EQ(object->dcast_weapon_ammo() != nullptr, entry.class_id == CLSID_AMMO) << std::hex << entry.class_id;
        EXPECT_EQ(object->dcast_dagger() != nullptr, landed_knife(entry.class_id))
            << "the knife class makes knives: " << std::hex << entry.class_id;
        // Holds for classes without a record too: default parameters still carry the class id they
        // were made for.
        EXPECT_EQ(object->params->info.class_id, entry.class_id);
        engine.factory_destroy(object);
    }
    EXPECT_TRUE(log.has_error("static_data")) << "missing records are reported";
}

TEST_F(constructed_engine, the_entity_classes_make_gameplay_entities_and_zones_do_not)
{
    for (u32 class_id : {CLSID_ENTITY, CLSID_GATEWAY, CLSID_PHYSICS_OBJECT_DEPRECATED, CLSID_LIAN, CLSID_WEAPON_AK_74}) {
        uobject* object = make(class_id, 1);
        ASSERT_NE(object, nullptr);
        EXPECT_NE(object->dcast_centity(), nullptr) << std::hex << class_id;
        engine.factory_destroy(object);
    }
    uobject* zone = make(CLSID_WATER_ZONE, 1);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->dcast_centity(), nullptr);
    engine.factory_destroy(zone);
    for (u32 class_id : {CLSID_CLAYMORE_ZONE, CLSID_LADDER}) {
        uobject* restrictor = make(class_id, 1);
        ASSERT_NE(restrictor, nullptr);
        EXPECT_NE(restrictor->dcast_uobject_restrictor(), nullptr) << std::hex << class_id;
        engine.factory_destroy(restrictor);
    }
}

TEST_F(constructed_engine, records_are_shared_per_class_and_static_data_id)
{
    uobject* entity = make(CLSID_ENTITY, 1);
    uobject* entity_again = make(CLSID_ENTITY, 1);
    uobject* gateway = make(CLSID_GATEWAY, 1);
    ASSERT_TRUE(entity && entity_again && gateway);
    EXPECT_EQ(entity->params, entity_again->params);
    // Both objects use static id 1, so the class id has to be part of the key under which records
    // are shared.
    EXPECT_NE(entity->params, gateway->params) << "two class ids, two records";
    EXPECT_EQ(entity->params->caption, str_shared(("caption " + std::to_string(CLSID_ENTITY)).c_str()));
    EXPECT_EQ(entity->params->usage_distance, 1.5f);
    // Equality, not a bit test: visible_for_ai is the only flag the record sets, so any further
    // flag fails. The prop below is tested for its one bit only.
    EXPECT_EQ(entity->query_flags(), query_flag::visible_for_ai);
    EXPECT_EQ(entity->update_type_initial(), 0x2000u);

    uobject* prop = make(class_id_of("STATICPROP"), 1);
    EXPECT_STREQ(prop->params->caption.c_str(), "prop");
    EXPECT_TRUE(prop->query_flags() & query_flag::collideable);

    // No record was written for this class, so the object stands on defaults, and its initial
    // update type is 0 where the entity's is 0x2000.
    uobject* monster = make(CLSID_WATCHMAN, 1);
    EXPECT_EQ(monster->update_type_initial(), 0u);

    for (uobject* object : {entity, entity_again, gateway, prop, monster})
        engine.factory_destroy(object);
}

TEST_F(constructed_engine, a_missing_record_is_reported_once_and_defaults_stand)
{
    log.clear();
    // SetUp writes nothing under static id 42, so the first object causes the report and the
    // second must find the default record already in place, with no new lookup logged.
    uobject* first = make(CLSID_LIAN, 42);
    uobject* second = make(CLSID_LIAN, 42);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->params, second->params);
    EXPECT_EQ(first->params->caption, str_shared::empty);
    EXPECT_EQ(first->params->usage_distance, 0.0f);
    // Counts lines holding both the error mark and the file name, where 42 appears as eight hex
    // digits: 0x2a gives 0000002a.
    const auto reports = std::count_if(log.lines().begin(), log.lines().end(), [](const std::string& line) {
        return line.find("!G") != std::string::npos && line.find("0000002a.bin") != std::string::npos;
    });
    EXPECT_EQ(reports, 1);
    engine.factory_destroy(first);
    engine.factory_destroy(second);
}

TEST_F(constructed_engine, hand_held_kinds_share_one_hud_item_per_record)
{
    for (u32 id : hand_held) {
        uobject* first = make(id, 1);
        uobject* second = make(id, 1);
        ASSERT_TRUE(first && second);
        chud_item_container* one = first->dcast_chud_item_container();
        chud_item_container* two = second->dcast_chud_item_container();
        ASSERT_TRUE(one && two);
        // The first call makes the item and returns it; the second, through another object on the
        // same record, returns null because the item already exists. The order of these two lines
        // is therefore part of the test.
        EXPECT_NE(one->do_create_hud_item(), nullptr);
        EXPECT_EQ(two->do_create_hud_item(), nullptr);
        // One destroy is enough for the pair, as only one item was made, and it comes while both
        // objects are still alive.
        one->do_destroy_hud_item();
        engine.factory_destroy(first);
        engine.factory_destroy(second);
    }
    uobject* ak = make(CLSID_WEAPON_AK_74, 1);
    EXPECT_EQ(ak->params->caption, str_shared("ak")) << "the hud kind reads its record";
    ASSERT_NE(ak->dcast_weapon_magazined(), nullptr);
    // The 45 is the mag_size written by SetUp, so this follows one value from the config file
    // through the record into the weapon.
    EXPECT_EQ(ak->dcast_weapon_magazined()->magazine_size(), 45u) << "a magazine weapon's record";
    engine.factory_destroy(ak);
}

TEST_F(constructed_engine, shut_down_frees_every_manager)
{
    // Called while the engine is still running, so the create hook can be tried afterwards with no
    // managers behind it.
    obj_factory_destroy();
    EXPECT_EQ(obj_factory().count(), 0u);
    const u32 entity = CLSID_ENTITY, any = 1;
    // This pair has a record in the config and works in the other tests, so the null comes from
    // the missing manager and not from missing data.
    EXPECT_EQ(engine.factory_create(&entity, &any), nullptr);
}

} // namespace
