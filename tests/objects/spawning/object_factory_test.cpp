// The class registry, class ids and the four manager families with their
// static-data cache.

#include <gtest/gtest.h>

#include <string>

#include "core/fs/reader.h"
#include "core/strings/u_identifier.h"
#include "formats/static_data_writer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/placeholder_kind.h"
#include "support/log_capture.h"

namespace {

using plain_kind = placeholder_kind<uobject>;
using entity_manager = object_manager<plain_kind, 1, 25>;

// The bytes go into the caller's vector because the reader is given a pointer into it. The vector
// therefore has to stay alive, and must not be resized or refilled, until the returned archive has
// been read.
u_archive_ptr record_archive(const vfx::static_params_fields& fields, std::vector<u8>& keep)
{
    // Assigning replaces whatever an earlier call left here, so one vector can serve several loads
    // in turn, but not two archives that are read at the same time.
    keep = vfx::static_data_record(fields);
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(keep.data(), s32(keep.size()))));
}

// Counts its managers' deletions.
struct counted_manager final : object_manager_i {
    counted_manager(u32 id, int* deleted) : object_manager_i(id), deleted(deleted) {}
    // The counter belongs to the test and is reached through a pointer, so it must be declared
    // before the registry: a registry that ends with the test still runs this destructor.
    ~counted_manager() override { ++*deleted; }
    iconstructable* object_instance(u32) override { return nullptr; }
    static_params_base* static_data(const create_info&) override { return nullptr; }
    iconstructable* set_static_data(iconstructable* object, static_params_base*) override { return object; }
    void clear_cache() override {}
    int* deleted;
};

// The id depends on every character. The trailing space of "G_LEVEL " gives a different id than
// the same name without it, so names must not be trimmed before hashing.
TEST(class_id, is_the_crc_of_the_exact_name)
{
    EXPECT_EQ(class_id_of("G_LEVEL "), u_identifier("G_LEVEL ").value());
    EXPECT_NE(class_id_of("G_LEVEL "), class_id_of("G_LEVEL"));
    // A null name is accepted and gives the all-ones value, the same number another test uses as
    // an invalid id.
    EXPECT_EQ(class_id_of(nullptr), 0xFFFFFFFFu);
    // These constants hash a string that differs from the constant's own name. The id follows the
    // string, so renaming a constant is harmless while editing its string changes the id.
    EXPECT_EQ(CLSID_HL, u_identifier("o_hlamp").value());
    EXPECT_EQ(CLSID_WEAPON_AK74_DEPRICATED, u_identifier("WEAPON_AK74_TEST").value());
    EXPECT_EQ(CLSID_ACTOR_OLD, u_identifier("s_actor").value());
}

// Ids are registered as 30, 10 and 0xFFFFFFF0 and read back as 10, 30 and 0xFFFFFFF0, so the
// position in the table comes from the id and not from the order of registration.
TEST(object_factory, keeps_managers_sorted_and_the_first_of_an_id)
{
    int deleted = 0;
    // Created outside the registry's scope because it is the manager that will be refused. A
    // refusal leaves ownership with the caller, which is why the test deletes it itself at the
    // end.
    auto* again = new counted_manager(10, &deleted);
    {
        object_factory registry;
        auto* a = new counted_manager(30, &deleted);
        auto* b = new counted_manager(10, &deleted);
        EXPECT_TRUE(registry.register_constructor(a));
        EXPECT_TRUE(registry.register_constructor(b));
        // Read as a signed number this id is -16 and would sort before 10, so its place at the end
        // shows which comparison the table uses.
        EXPECT_TRUE(registry.register_constructor(new counted_manager(0xFFFFFFF0u, &deleted)));
        // Id 10 is taken by b. The call answers false and the lookup below still finds b, so a
        // second registration neither replaces nor adds anything.
        EXPECT_FALSE(registry.register_constructor(again));
        ASSERT_EQ(registry.count(), 3u);
        EXPECT_EQ(registry[0].class_id, 10u);
        EXPECT_EQ(registry[1].class_id, 30u);
        EXPECT_EQ(registry[2].class_id, 0xFFFFFFF0u) << "ids compare unsigned";
        EXPECT_EQ(registry.find(10), b);
        EXPECT_EQ(registry.find(30), a);
        // 11 falls between two stored ids and 0xFFFFFFFF lies past the last one. A search must
        // answer null in both places instead of the nearest entry.
        EXPECT_EQ(registry.find(11), nullptr);
        EXPECT_EQ(registry.find(0xFFFFFFFFu), nullptr);
    }
    EXPECT_EQ(deleted, 3) << "the table's end deletes what it holds, never a manager it refused";
    delete again;
}

// The registry's destructor still runs after the explicit call, on a table that is now empty. That
// is why destroying the managers has to drop the entries as well as delete them.
TEST(object_factory, destroy_managers_deletes_each_once_and_empties_the_table)
{
    int deleted = 0;
    object_factory registry;
    EXPECT_TRUE(registry.register_constructor(new counted_manager(1, &deleted)));
    EXPECT_TRUE(registry.register_constructor(new counted_manager(2, &deleted)));
    registry.destroy_managers();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(registry.count(), 0u);
}

TEST(object_factory, unknown_ids_and_null_objects_are_answered_quietly)
{
    // The factory takes both ids by address, hence the named locals.
    const u32 dummy = CLSID_DUMMY, invalid = 0xFFFFFFFF, any = 1;
    EXPECT_EQ(factory_create(&dummy, &any), nullptr);
    EXPECT_EQ(factory_create(&invalid, &any), nullptr);
    factory_destroy(nullptr);
}

// Each number is padded to eight digits, so 0xBEEF becomes 0000beef and 1 becomes 00000001. Upper
// case or missing zeros would name a different record.
TEST(static_data, record_names_use_lower_case_hex)
{
    char name[1024];
    static_data_name(name, 0xABCDEF01u, 0x0000BEEFu, 1);
    EXPECT_STREQ(name, "content\\scripts\\static_data\\abcdef01_0000beef_00000001.bin");
    // The content writer's helper has to build the same string as the loader's function, or a
    // written record would be looked for under another name.
    EXPECT_EQ(vfx::static_data_chunk_name(0xABCDEF01u, 0x0000BEEFu, 1), name);
}

// The record belongs to the manager's cache and objects merely point at it through params.
// Loading, caching, sharing and clearing are followed here on a single key.
TEST(static_data, a_record_is_read_once_and_shared)
{
    entity_manager manager(CLSID_ENTITY);
    std::vector<u8> bytes;
    const create_info key{CLSID_ENTITY, 7};
    auto* record = manager.load_static_data(
        key, record_archive({.caption = "crate", .visible_for_ai = true, .collideable = true, .usage_distance = 2.5f},
                            bytes));
    EXPECT_STREQ(record->caption.c_str(), "crate");
    EXPECT_EQ(record->visible_for_ai, 1u);
    // This field is not set in the writer's field list, so it shows that an unset flag arrives as
    // 0 while its neighbours arrive as 1.
    EXPECT_EQ(record->block_ai_los, 0u);
    EXPECT_EQ(record->collideable, 1u);
    EXPECT_EQ(record->usage_distance, 2.5f);
    EXPECT_EQ(record->info.static_id, 7u);

    // No archive is passed this time. Getting the same pointer back means the answer came from the
    // cache under the same class and static id.
    EXPECT_EQ(manager.static_data(key), record) << "cached: not read again";
    auto* first = static_cast<uobject*>(manager.object_instance(7));
    auto* second = static_cast<uobject*>(manager.object_instance(7));
    EXPECT_EQ(first->params, record);
    EXPECT_EQ(second->params, record);
    // The object keeps no flags of its own for this: the answer is put together from the shared
    // record's fields, so the two flags set in the record appear and no others.
    EXPECT_EQ(first->query_flags(), query_flag::visible_for_ai | query_flag::collideable);
    EXPECT_EQ(first->usage_distance(nullptr), 2.5f);
    EXPECT_EQ(manager.cached(), 1u);
    // Both objects go before the cache is cleared, since their params point at a record that
    // clearing releases.
    factory_destroy(first);
    factory_destroy(second);

    manager.clear_cache();
    EXPECT_EQ(manager.cached(), 0u);
    // After clearing, the key counts as new and can be loaded again. Refilling the byte vector is
    // fine at this point because the first archive was a temporary and is already gone.
    manager.load_static_data(key, record_archive({.caption = "again"}, bytes));
    EXPECT_EQ(manager.cached(), 1u);
}

TEST(static_data, a_damaged_record_leaves_defaults)
{
    entity_manager manager(CLSID_ENTITY);
    std::vector<u8> bytes = vfx::static_data_record({.caption = "crate", .collideable = true, .usage_distance = 9});
    // Cutting three bytes reaches into the four-byte usage_distance. The part that remains is not
    // used as a value: the field reads as 0, which differs from the 9 that was written.
    bytes.resize(bytes.size() - 3);
    auto* record = manager.load_static_data(
        {CLSID_ENTITY, 1},
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())))));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->usage_distance, 0.0f) << "the cut float reads as zero";
    // A null archive still yields a usable record. Its info is taken from the key, so static_id is
    // 2 although nothing was read, and the other fields keep their defaults.
    auto* without = manager.load_static_data({CLSID_ENTITY, 2}, nullptr);
    EXPECT_EQ(without->caption, str_shared::empty);
    EXPECT_EQ(without->info.static_id, 2u);
}

// The cache holds at most 65,535 records (filled in key order, so each
// lands at the end); the next one is refused by the cache but kept aside
// and answered, so the object made from it points into a live record, and
// clearing the cache releases it (LeakSanitizer sees the rest).
TEST(static_data, a_record_the_full_cache_refuses_is_kept_aside_until_the_cache_is_cleared)
{
    entity_manager manager(CLSID_ENTITY);
    // Null archives make filling cheap. Ids 0 to 65534 are exactly 65,535 records, so the next new
    // key is the first one the cache has no room for.
    for (u32 id = 0; id < 65535; ++id)
        ASSERT_NE(manager.load_static_data({CLSID_ENTITY, id}, nullptr), nullptr) << id;
    // The capture starts after the filling, so the line found in it comes from the refused record.
    support::log_capture log;
    auto* refused = manager.load_static_data({CLSID_ENTITY, 70000}, nullptr);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->info.static_id, 70000u);
    EXPECT_TRUE(log.has("!G static data")) << "said once, with the record's name";
    EXPECT_EQ(manager.cached(), 65535u);
    EXPECT_EQ(manager.kept_aside(), 1u);
    // The object asks for id 70001, which is not cached either. Its record is refused and kept
    // aside too, raising that count from 1 to 2.
    auto* object = static_cast<uobject*>(manager.object_instance(70001));
    ASSERT_NE(object, nullptr) << "made from the record kept aside";
    EXPECT_EQ(object->params->info.static_id, 70001u);
    EXPECT_EQ(manager.kept_aside(), 2u);
    // The object must be destroyed before clear_cache, which also releases the kept-aside record
    // its params point to.
    factory_destroy(object);
    EXPECT_EQ(manager.static_data({CLSID_ENTITY, 3})->info.static_id, 3u) << "the kept records stand";
    manager.clear_cache();
    EXPECT_EQ(manager.cached(), 0u);
    EXPECT_EQ(manager.kept_aside(), 0u);
}

// The first request decides the record. Later requests get it whatever ids they ask for, so {3, 4}
// answers the record stamped {1, 2}, and so does an object made with id 9.
TEST(static_data, every_particle_object_shares_the_first_record)
{
    object_manager_dynamic<plain_kind> particles(class_id_of("PARTICLES"));
    static_params_base* first = particles.static_data({1, 2});
    static_params_base* second = particles.static_data({3, 4});
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->info.class_id, 1u);
    EXPECT_EQ(first->info.static_id, 2u);
    auto* object = static_cast<uobject*>(particles.object_instance(9));
    EXPECT_EQ(object->params, first);
    EXPECT_EQ(object->update_type_initial(), 0x2000u);
    factory_destroy(object);
}

// With no instance behind it the manager has nothing to hand out, and each call answers null
// instead of failing. Callers therefore have to check the result.
TEST(static_data, an_unbuilt_singleton_answers_null)
{
    object_manager_simple<unbuilt_singleton> level(class_id_of("G_LEVEL "));
    EXPECT_EQ(level.object_instance(0xFFFFFFFF), nullptr);
    EXPECT_EQ(level.static_data({1, 1}), nullptr);
    EXPECT_EQ(level.set_static_data(nullptr, nullptr), nullptr);
}

TEST(hud_item, one_owner_at_a_time_per_record)
{
    using hud_manager = object_manager_hud<placeholder_item<uobject>, placeholder_hud_item, 0>;
    hud_manager weapons(CLSID_WEAPON_AK_74);
    std::vector<u8> bytes;
    // Loaded through the inner cache beforehand, so that object_instance(5) finds this record
    // instead of looking for one in the content.
    weapons.cache().load_static_data({CLSID_WEAPON_AK_74, 5}, record_archive({.caption = "ak"}, bytes));

    auto* first = static_cast<uobject*>(weapons.object_instance(5));
    auto* second = static_cast<uobject*>(weapons.object_instance(5));
    // The whole test rests on this: the item is owned per record, so two objects compete for it
    // only when they share one.
    ASSERT_EQ(first->params, second->params);
    chud_item_container* one = first->dcast_chud_item_container();
    chud_item_container* two = second->dcast_chud_item_container();
    ASSERT_NE(one, nullptr);

    chud_item* item = one->do_create_hud_item();
    ASSERT_NE(item, nullptr);
    // Refusal is a null result and leaves the first owner untouched. The second object succeeds
    // only after the first has given the item up.
    EXPECT_EQ(two->do_create_hud_item(), nullptr) << "the first object owns the record's item";
    // Asking by record finds the current item without creating one or changing its owner.
    EXPECT_EQ(weapons.check_hud_item(weapons.static_data({CLSID_WEAPON_AK_74, 5})), item);
    one->do_destroy_hud_item();
    EXPECT_NE(two->do_create_hud_item(), nullptr);
    two->do_destroy_hud_item();
    EXPECT_EQ(one->debug_name(), first->name());
    EXPECT_FALSE(first->hud_model());
    factory_destroy(first);
    factory_destroy(second);
}

TEST(hud_item, an_owner_gone_without_giving_up_its_item_leaves_it_to_the_next)
{
    using hud_manager = object_manager_hud<placeholder_item<uobject>, placeholder_hud_item, 0>;
    hud_manager weapons(CLSID_WEAPON_AK_74);
    std::vector<u8> bytes;
    weapons.cache().load_static_data({CLSID_WEAPON_AK_74, 5}, record_archive({.caption = "ak"}, bytes));

    auto* first = static_cast<uobject*>(weapons.object_instance(5));
    chud_item* item = first->dcast_chud_item_container()->do_create_hud_item();
    ASSERT_NE(item, nullptr);
    // The object is destroyed while it still owns the item. The claim must lapse with it, or no
    // later object of this record could ever get an item.
    factory_destroy(first);
    auto* second = static_cast<uobject*>(weapons.object_instance(5));
    // The same pointer comes back: the item stayed with the record and the new object takes it
    // over, rather than a second one being made.
    EXPECT_EQ(second->dcast_chud_item_container()->do_create_hud_item(), item);
    second->dcast_chud_item_container()->do_destroy_hud_item();
    factory_destroy(second);
}

} // namespace
