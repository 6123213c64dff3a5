// The level's share of saved games in the real engine: the patch base, the
// object tests that decide how an object is saved, the parallel save of the
// entity table into per-job chunks (held against the chunk writer of the
// tools), the rebuilding of objects from both parts, damaged parts, and the
// demo level saved and rebuilt byte for byte.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/fs/compression.h"
#include "level/entity_list_writer.h"
#include "game/level/clevel.h"
#include "game/level/level_patcher.h"
#include "vEdiroz/game/igame.h"
#include "level/level_state_writers.h"
#include "level/level_writer.h"
#include "formats/package_writer.h"
#include "game_data/save_chunk_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_server.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/engine_environment.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/vs_register.h"

namespace {

using support::log_capture;
using vfx::bytes;

// Passed to the engine environment below as its content writer. The demo level's static data goes
// into config.bin and its entities into level.bin, so the last test can set the map up by name
// from real files on disk.
bool write_content(const std::string& root)
{
    const std::string folder = std::string("content\\maps\\") + vfx::demo_level_name + "\\";
    vfx::chunk_file config;
    vfx::add_demo_level_static_data(config);
    const std::vector<vfx::content_file> files = {
        {"content\\config.bin", config.get(), true},
        {folder + "level", vfx::level_description(1u), false},
        {folder + "level.bin", vfx::level_file(vfx::level_bin_data(vfx::level_startup(), vfx::demo_level_entities())),
         false},
    };
    vfx::package_writer writer(root);
    return writer.write_base({{"content0", {vfx::demo_level_name}, files}});
}

// Registered during static initialization, before the tests run. Googletest takes ownership of the
// environment and deletes it, so nothing here may free it.
const auto* const s_engine = ::testing::AddGlobalTestEnvironment(new support::engine_environment(write_content));

// A game that reads level files as the real one does.
class level_game final : public igame {
public:
    // These four do nothing, so a menu, next-level or player-save request that reaches the game
    // has no effect on a test.
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}
};

// ---- test kinds -------------------------------------------------------------------

// Objects without active state.
class still_kind : public uobject {
public:
    // For a plain object this answer is enough to make clevel::skip_save true, as id 301 shows in
    // the object tests.
    bool has_active_state() const override { return false; }
};

// Weapon items without active state: saved whole only on the ground.
class weapon_kind : public uobject {
public:
    // Together with having no parent this makes the object a backing store item, which is written
    // whole although skip_save is true for it. Attached to another object, the same kind becomes a
    // skip record.
    bool is_weapon_item() const override { return true; }
    bool has_active_state() const override { return false; }
};

// Active state of one u32; what it last read is kept.
class counter_kind : public uobject {
public:
    // Writer and reader must agree on field name, type and order. The tests also build this same
    // image by hand, so a change here has to be repeated there.
    void save_active(u_archive& out) override { out.w_u32(0, "count", "u32", count); }
    void load_active(u_archive& in, u16 version) override
    {
        (void)version;
        count = in.r_u32(0, "count");
        // Counted apart from the value, so a test can tell a record that was never loaded from one
        // that loaded a count of 0.
        ++loads;
    }
    u32 count = 0;
    int loads = 0;
};

using still = uobject_t<still_kind, 0, 25>;
using weapon = uobject_t<weapon_kind, 0, 25>;
using counter = uobject_t<counter_kind, 0, 25>;

// Each id is used twice, for registering the constructor and in the spawn fields made by
// object_of; the pair is what turns a spawn record into the right test kind.
constexpr u32 still_class = 0x7E572001u;
constexpr u32 weapon_class = 0x7E572002u;
constexpr u32 counter_class = 0x7E572003u;

void install_save_kinds()
{
    support::install_level_kinds();
    // The static runs the registration once per process, although SetUp calls this function for
    // each test. The result is kept too: if one registration is refused, the later ones are not
    // tried and the check below fails again in each following test of the fixture.
    static const bool installed =
        obj_factory().register_constructor(new support::shared_record_manager<still>(still_class)) &&
        obj_factory().register_constructor(new support::shared_record_manager<weapon>(weapon_class)) &&
        obj_factory().register_constructor(new support::shared_record_manager<counter>(counter_class));
    ASSERT_TRUE(installed);
}

// A parent of 0xFFFF means none. The name is derived from the id, so 300 gives "object 300", which
// lets a test see which spawn record an object came from even after it was rebuilt under another
// id.
vfx::entity_fields object_of(u32 class_id, u16 id, u16 parent = 0xFFFF, u8 sflags = 0)
{
    // The hero takes the player writer's fields, which are more than the plain spawn and object
    // parts filled in below; parent and flags are then set on top so that both kinds take the same
    // arguments.
    if (class_id == support::hero_class) {
        constexpr float at[3] = {0, 0, 0};
        vfx::entity_fields player = vfx::player_entity(class_id, id, "object " + std::to_string(id), at);
        player.spawn.parent_id = parent;
        player.object.sflags = sflags;
        return player;
    }
    vfx::entity_fields fields;
    fields.spawn = {.class_id = class_id, .id = id, .parent_id = parent};
    fields.object = {.name = "object " + std::to_string(id), .sflags = sflags};
    return fields;
}

gtl::intrusive_ptr<vfs::ireader> reader_over(const bytes& data)
{
    return support::owning_reader(data.data(), data.size());
}

bytes joined(const std::vector<bytes>& parts)
{
    bytes out;
    for (const bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The input must hold at least one byte, since pop_back on an empty vector is undefined. Taking it
// by value leaves the caller's bytes whole.
bytes without_last(bytes data)
{
    data.pop_back();
    return data;
}

// The images a save stores of an object.
bytes record_image(uobject& object)
{
    // Goes through g_entities, so it works only between SetUp and TearDown. The options are the
    // same ones the expected records are built with, which is what makes a byte comparison
    // meaningful.
    return vfx::archive_bytes(vfx::save_record_options, [&](u_archive& out) { g_entities->e_save(object, out); });
}

bytes active_image(uobject& object)
{
    return vfx::archive_bytes(vfx::save_record_options, [&](u_archive& out) { object.save_active(out); });
}

// Puts a fresh registry and a bare level behind the engine's globals for each test. The level is a
// member and is not made by the registry, so a test that needs it as g_level sets that pointer
// itself, and TearDown takes it back.
class level_save : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_save_kinds();
        // The comma expression calls vs_register and yields true, so the static makes it run once
        // however many tests use the fixture.
        static const bool blocks = (vs_register(), true);
        (void)blocks;
        g_game = &game;
        registry = new entities_server;
        g_entities = registry;
    }
    void TearDown() override
    {
        // The patch base is global and outlives the fixture. Entries left in it would be found by
        // the next test under the same ids.
        patcher.clear();
        // With the pointer dropped first, disconnect cannot reach the member level through
        // g_level. A level that map_setup created stays in g_level for disconnect.
        if (g_level == &level)
            g_level = nullptr;
        registry->disconnect();
        g_entities = nullptr;
        delete registry;
        g_level = nullptr;
        g_game = nullptr;
    }

    // Loads the objects as a level's spawn list (base ids become ids) and
    // attaches the children.
    void spawn(const std::vector<vfx::entity_fields>& objects)
    {
        u_archive_ptr in = create_u_archive_stream(reader_over(vfx::entity_list(objects)));
        level.load_spawns_bin(*in);
        registry->e_perform_deff_actions();
    }
    // The raw pointer keeps no reference, so it must not be used after e_destroy; tests look the
    // object up again after each rebuild. A missing id gives null.
    uobject* find(u16 id) { return registry->e_find_simple(id).get(); }

    // The save's dynamic and active parts, each the jobs' chunks in order.
    struct parts {
        bytes dynamic, active;
        u32 jobs = 0;
    };
    // Runs the real save and joins the chunks in job order. Job k starts at table entry 128 * k,
    // so the joined parts follow the order of the entity table.
    parts save()
    {
        u_vector<task_result> results;
        level.save_spawns_active_bin(nullptr, results);
        parts out;
        out.jobs = results.size();
        for (const task_result& job : results) {
            const bytes dynamic = support::storage_bytes(*job.dynamic), active = support::storage_bytes(*job.active);
            out.dynamic.insert(out.dynamic.end(), dynamic.begin(), dynamic.end());
            out.active.insert(out.active.end(), active.begin(), active.end());
        }
        return out;
    }
    // The order matters. Active records look their object up by id and are passed over when it is
    // missing, so the dynamic part has to create the objects and the deferred actions have to
    // finish first.
    void load(const parts& saved)
    {
        level.load_spawns_bin_dynamic(nullptr, *reader_over(saved.dynamic));
        registry->e_perform_deff_actions();
        level.load_spawns_bin_active(*reader_over(saved.active), entities_core::list_version);
    }
    // Every object: "id base name parent".
    std::vector<std::string> objects()
    {
        std::vector<std::string> found;
        registry->e_walk(0, [&](uobject* object) {
            const uobject* parent = object->parent.get();
            // An object without a parent is printed with 65535, so a free object reads "300 300
            // object 300 65535". Id and base id are separate figures because a skipped object can
            // return under a new id.
            found.push_back(std::to_string(object->id) + " " + std::to_string(object->base_id) + " " +
                            object->name().c_str() + " " + std::to_string(parent ? parent->id : 0xFFFF));
            // True keeps the walk going to the next object.
            return true;
        });
        return found;
    }

    level_game game;
    entities_server* registry = nullptr;
    clevel level;
};

// ---- the patch base -----------------------------------------------------------------

// Two objects of one id load as one (the second is dropped): the demo
// level's writers, added to by many hands, keep every id their own.
TEST(demo_level, every_object_has_an_id_of_its_own)
{
    std::set<u16> seen;
    for (const vfx::entity_fields& entity : vfx::demo_level_entities())
        EXPECT_TRUE(seen.insert(entity.spawn.id).second) << entity.object.name << " repeats id " << entity.spawn.id;
}

TEST(patch_base, keeps_sorted_unique_keys_the_first_entry_and_only_blocks_of_two_bytes_or_more)
{
    level_patcher base;
    const u8 one[] = {1}, two[] = {2, 2}, three[] = {3, 3, 3};
    // Keys arrive unsorted and 10 comes twice. The second insert of 10 is refused although its
    // blocks are longer, so five calls leave four entries. Key 5 offers no dynamic block and one
    // active byte, both too little to keep, yet the entry itself is still added.
    const struct {
        u32 key;
        const u8* dynamic;
        u32 dynamic_size;
        const u8* active;
        u32 active_size;
        bool added;
    } inserts[] = {
        {30, three, 3, two, 2, true}, {10, one, 1, three, 3, true}, {20, two, 2, nullptr, 0, true},
        {10, three, 3, three, 3, false}, {5, nullptr, 0, one, 1, true},
    };
    for (const auto& insert : inserts)
        EXPECT_EQ(base.initialize(insert.key, insert.dynamic, insert.dynamic_size, insert.active, insert.active_size),
                  insert.added)
            << insert.key;
    EXPECT_EQ(base.patched(), 4u) << "entries, not calls";

    // Traced from the inserts: 10 loses its one-byte dynamic block but keeps three active bytes,
    // 20 has no active block, and 5 is left with neither.
    const struct {
        u32 key;
        bytes dynamic, active;
    } kept[] = {
        {5, {}, {}}, {10, {}, {3, 3, 3}}, {20, {2, 2}, {}}, {30, {3, 3, 3}, {2, 2}},
    };
    for (const auto& entry : kept) {
        const level_patcher::entry* found = base.find(entry.key);
        ASSERT_NE(found, nullptr) << entry.key;
        EXPECT_EQ(bytes(found->dynamic, found->dynamic + found->dynamic_size), entry.dynamic) << entry.key;
        EXPECT_EQ(bytes(found->active, found->active + found->active_size), entry.active) << entry.key;
        // An absent block is a null pointer and not merely a size of 0; loading code can test the
        // pointer alone.
        EXPECT_EQ(found->dynamic == nullptr, entry.dynamic.empty()) << entry.key;
    }
    // One key before the first entry, two that fall into gaps (between 5 and 10, and between 20
    // and 30) and one after the last, so a search that stops at a neighbour would be noticed.
    for (u32 missing : {0u, 6u, 25u, 31u})
        EXPECT_EQ(base.find(missing), nullptr) << missing;
    base.clear();
    EXPECT_EQ(base.patched(), 0u);
    EXPECT_EQ(base.find(10), nullptr);
}

// ---- the object tests -----------------------------------------------------------------

TEST_F(level_save, object_tests_follow_active_state_the_save_base_flag_the_explicit_id_and_the_player)
{
    spawn({object_of(support::crate_class, 300), object_of(still_class, 301),
           object_of(support::crate_class, 302, 0xFFFF, vfx::sflag::keep_in_save_base),
           object_of(weapon_class, 303), object_of(weapon_class, 304, 300), object_of(support::hero_class, 305),
           object_of(still_class, 306, 305), object_of(still_class, 307, 306)});
    // The three tests are independent, and the save combines them. 303 and 304 are the same kind,
    // but 304 hangs on 300 and so is no backing store item. 306 and 307 would be skipped on their
    // own, yet the root of both is the player 305; 307 is a grandchild, which is why the test is
    // asked of root() and not of the parent.
    const struct {
        u16 id;
        bool skip, player, backing;
    } cases[] = {
        {300, false, false, false}, {301, true, false, false},  {302, true, false, false},
        {303, true, false, true},   {304, true, false, false},  {305, false, true, false},
        {306, true, true, false},   {307, true, true, false},
    };
    for (const auto& c : cases) {
        uobject* object = find(c.id);
        ASSERT_NE(object, nullptr) << c.id;
        EXPECT_EQ(clevel::skip_save(*object), c.skip) << c.id;
        EXPECT_EQ(clevel::player_in_hierrarhy(*object->root()), c.player) << c.id;
        EXPECT_EQ(clevel::is_backing_store_item(*object), c.backing) << c.id;
    }
    // The flag outweighs keep_in_save_base for an object that has active state. It does not do so
    // for one without: the next test sets it on a still object, which remains a skip record but
    // carries its id.
    find(302)->object_flags |= object_flag::clone;
    EXPECT_FALSE(clevel::skip_save(*find(302))) << "an explicit id is saved whole";
}

// ---- saving ---------------------------------------------------------------------------

TEST_F(level_save, jobs_write_whole_records_and_skip_records_in_table_order)
{
    spawn({object_of(counter_class, 300), object_of(still_class, 301), object_of(still_class, 302),
           object_of(weapon_class, 303), object_of(weapon_class, 304, 300), object_of(support::hero_class, 305),
           object_of(still_class, 306, 305), object_of(counter_class, 307, 0xFFFF, vfx::sflag::keep_in_save_base)});
    // Makes 302 a skip record that names its own id as well, in contrast to 301, whose record
    // holds the base id alone.
    find(302)->object_flags |= object_flag::clone;
    // Has to be set before the images below are taken, since those are compared with what the save
    // writes.
    static_cast<counter*>(find(300))->count = 7;

    std::map<u16, bytes> records, states;
    // These are the four objects written whole: 300 has active state, 303 is a loose weapon item,
    // 305 is the player and 306 hangs on the player. The images are taken before the save, so the
    // expected bytes do not depend on it.
    for (u16 id : {300, 303, 305, 306}) {
        records[id] = record_image(*find(id));
        states[id] = active_image(*find(id));
    }
    log_capture log;
    const parts saved = save();
    // Eight table entries fit into the first group of 128.
    EXPECT_EQ(saved.jobs, 1u);
    EXPECT_EQ(saved.dynamic,
              vfx::dynamic_chunk({vfx::full_record(300, records[300]), vfx::skip_record(301),
                                  vfx::skip_record(302, 302), vfx::full_record(303, records[303]),
                                  vfx::skip_record(304), vfx::full_record(305, records[305]),
                                  vfx::full_record(306, records[306]), vfx::skip_record(307)}));
    // Four objects are whole but just two have active records: 303 and 306 are of kinds without
    // active state.
    EXPECT_EQ(saved.active, vfx::active_chunk({vfx::active_record(300, 300, states[300]),
                                               vfx::active_record(305, 305, states[305])}))
        << "only whole objects with active state";
    // Going by the figures, the counter named failed counts whole records (300, 303, 305, 306) and
    // zero counts skip records (301, 302, 304, 307). For the active part failed counts the records
    // written, here 300 and 305.
    EXPECT_EQ(level.save_stats_dynamic.failed, 4);
    EXPECT_EQ(level.save_stats_dynamic.zero, 4);
    EXPECT_EQ(level.save_stats_active.failed, 2);
    EXPECT_EQ(level.save_stats_dynamic.bytes, s32(saved.dynamic.size()) + 8);
    // In the lines with two columns the left figure is the dynamic counter and the right one the
    // active counter, so "4 | 2" repeats the numbers checked above.
    for (const char* line : {"* save-begin (state 0)", "*save-skip*: object 301", "*save-skip*: object 307",
                             "*failed         4   |    2     |", "*zero           4   |    0     |",
                             "*impossible     0   |    0     |"})
        EXPECT_TRUE(log.has(line)) << line;
}

TEST_F(level_save, one_job_covers_each_started_group_of_128_entries)
{
    // The number of jobs is the object count divided by 128, rounded up: 128 objects still fit one
    // job, the 129th starts a second, and an empty table starts none.
    const struct {
        u16 objects;
        u32 jobs;
        std::vector<u32> skipped_per_job;
    } cases[] = {{0, 0, {}}, {128, 1, {128}}, {129, 2, {128, 1}}};
    for (const auto& c : cases) {
        std::vector<vfx::entity_fields> table;
        // Still objects are all skipped, so each dynamic chunk is a plain run of skip records
        // whose ids show which entries the job covered.
        for (u16 i = 0; i < c.objects; ++i)
            table.push_back(object_of(still_class, u16(300 + i)));
        spawn(table);
        u_vector<task_result> results;
        level.save_spawns_active_bin(nullptr, results);
        ASSERT_EQ(results.size(), c.jobs) << c.objects;
        // For 129 objects job 1 holds a single record with the id 300 + 128 * 1 + 0 = 428. A job
        // with nothing active still writes an active chunk, with no records in it.
        for (u32 k = 0; k < c.jobs; ++k) {
            std::vector<bytes> skips;
            for (u32 i = 0; i < c.skipped_per_job[k]; ++i)
                skips.push_back(vfx::skip_record(u16(300 + 128 * k + i)));
            EXPECT_EQ(support::storage_bytes(*results[k].dynamic), vfx::dynamic_chunk(skips)) << c.objects << " " << k;
            EXPECT_EQ(support::storage_bytes(*results[k].active), vfx::active_chunk({})) << c.objects << " " << k;
        }
        // Equals this case's objects alone, so each save starts its counters anew: 129 in the last
        // case and not 257.
        EXPECT_EQ(level.save_stats_dynamic.zero, s32(c.objects));
        EXPECT_EQ(level.save_stats_dynamic.failed + level.save_stats_active.failed, 0);
        // The next case spawns the same ids again, so the table has to be empty by then.
        registry->e_destroy();
    }
}

// ---- the patch base of a level and loading ----------------------------------------------

TEST_F(level_save, the_patch_base_holds_the_skipped_objects_and_brings_them_back)
{
    // 301 has no active state, 302 carries the save base flag and 303 is a still object attached
    // to 300. These three go into the patch base; 300 has active state and no flag, so it does
    // not.
    spawn({object_of(counter_class, 300), object_of(still_class, 301),
           object_of(counter_class, 302, 0xFFFF, vfx::sflag::keep_in_save_base), object_of(still_class, 303, 300)});
    // Set before the patch base is built, so its active block for 302 holds 5. The check for 0
    // after loading then shows that this block was not used.
    static_cast<counter*>(find(302))->count = 5;
    const bytes still_record = record_image(*find(301));
    log_capture log;
    level.create_patch_base();
    EXPECT_EQ(level.patched(), 3u) << "every skipped object, attached or not";
    EXPECT_TRUE(log.has("* patcher-begin (state 2)"));
    EXPECT_TRUE(log.has("--- 3 objects"));
    // Building the patch base runs under another serialization state, which the log names as 2; it
    // has to be back at 0 for later archives.
    EXPECT_EQ(engine.serialization, 0);
    const level_patcher::entry* entry = patcher.find(301);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(bytes(entry->dynamic, entry->dynamic + entry->dynamic_size), still_record);
    EXPECT_EQ(entry->active, nullptr) << "no active state";
    EXPECT_NE(patcher.find(302)->active, nullptr);

    // Changed after the patch base was built, so 9 can come from nowhere but the save's own active
    // part.
    static_cast<counter*>(find(300))->count = 9;
    const std::vector<std::string> before = objects();
    const parts saved = save();
    // Removes the objects and leaves the patch base, which loading needs: the skip records for
    // 301, 302 and 303 hold no data to rebuild from.
    registry->e_destroy();
    ASSERT_TRUE(objects().empty());
    load(saved);
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(static_cast<counter*>(find(300))->count, 9u);
    EXPECT_EQ(static_cast<counter*>(find(302))->count, 0u)
        << "a skipped object comes back from its spawn record alone: saves write no active data for it";
    EXPECT_TRUE(log.has("- load save bin"));

    level.unload();
    EXPECT_EQ(level.patched(), 0u) << "the level's unload empties it";
}

TEST_F(level_save, damaged_or_odd_parts_rebuild_what_fits_and_stop_at_the_first_record_that_does_not)
{
    // Object 300 exists in the patch base alone and can come back through a skip record. Object
    // 310 is spawned after the patch base was built, so it can come back through a whole record
    // alone. Each expected list therefore tells which path worked.
    spawn({object_of(counter_class, 300, 0xFFFF, vfx::sflag::keep_in_save_base)});
    static_cast<counter*>(find(300))->count = 3;
    level.create_patch_base();
    registry->e_destroy();
    spawn({object_of(counter_class, 310)});
    const bytes other_record = record_image(*find(310));
    registry->e_destroy();

    const bytes whole = vfx::full_record(310, other_record);
    // A null log text means that no level save error may be logged. The expected lists are in id
    // order, also where 310 is loaded first. A skip record under id 320 takes the spawn data of
    // 300, so the name stays "object 300". An unknown base id is passed over and reading goes on,
    // while a record that overruns its chunk ends the load and keeps what came before. A chunk
    // missing its last byte is refused as a whole, so even its intact first record is lost.
    const struct {
        const char* what;
        bytes dynamic;
        std::vector<std::string> objects;
        const char* logged;
    } cases[] = {
        {"whole and skipped", vfx::dynamic_chunk({whole, vfx::skip_record(300)}),
         {"300 300 object 300 65535", "310 310 object 310 65535"}, nullptr},
        {"skipped under its id", vfx::dynamic_chunk({vfx::skip_record(300, 320)}), {"320 300 object 300 65535"},
         nullptr},
        {"a base id the patch base lacks", vfx::dynamic_chunk({vfx::skip_record(99), whole}),
         {"310 310 object 310 65535"}, nullptr},
        {"two chunks", joined({vfx::dynamic_chunk({whole}), vfx::dynamic_chunk({vfx::skip_record(300)})}),
         {"300 300 object 300 65535", "310 310 object 310 65535"}, nullptr},
        {"a length beyond the chunk",
         vfx::dynamic_chunk({vfx::skip_record(300), vfx::full_record(310, other_record, 0x7FFFFFFF)}),
         {"300 300 object 300 65535"}, "runs 2147483647 bytes past its chunk"},
        {"a cut record head", vfx::dynamic_chunk({vfx::skip_record(300), bytes{1, 2, 3}}),
         {"300 300 object 300 65535"}, "past its chunk"},
        {"a cut id", vfx::dynamic_chunk({bytes{0x2C, 0x01, 0, 0, 0, 0xC0, 7}}), {}, "past its chunk"},
        {"another chunk", joined({vfx::dynamic_chunk({whole}), vfx::raw_chunk(0x1234, {})}),
         {"310 310 object 310 65535"}, "holds no \"sub_chunk_dynamic\" chunk"},
        {"a cut chunk", without_last(vfx::dynamic_chunk({whole})), {},
         "holds no \"sub_chunk_dynamic\" chunk"},
        {"no parameters", vfx::raw_chunk(vfx::sub_chunk_dynamic_id(), {}), {}, "no entity parameters"},
        {"empty", {}, {}, nullptr},
    };
    for (const auto& c : cases) {
        log_capture log;
        level.load_spawns_bin_dynamic(nullptr, *reader_over(c.dynamic));
        // Needed in the damaged cases too: objects rebuilt before the stop still have their
        // deferred actions waiting.
        registry->e_perform_deff_actions();
        EXPECT_EQ(objects(), c.objects) << c.what;
        if (c.logged)
            EXPECT_TRUE(log.has(c.logged)) << c.what;
        else
            EXPECT_FALSE(log.has("!G level save")) << c.what;
        EXPECT_TRUE(log.has("- load save bin")) << c.what;
        registry->e_destroy();
    }
}

TEST_F(level_save, active_records_reach_their_objects_and_pass_over_the_missing_ones)
{
    // Leaves an active block with count 3 in the patch base, the value expected when a record
    // carries no data of its own.
    spawn({object_of(counter_class, 300, 0xFFFF, vfx::sflag::keep_in_save_base)});
    static_cast<counter*>(find(300))->count = 3;
    level.create_patch_base();
    registry->e_destroy();
    const bytes four = vfx::archive_bytes(vfx::save_record_options, [](u_archive& out) { out.w_u32(0, "count", "u32", 4); });
    // A record without data (nullopt) sends the object to the patch base entry of its base id:
    // base 300 gives 3, and the unknown 77 loads nothing. The record for the missing object 555
    // must be skipped by its full length, or the one for 300 behind it would be misread. The
    // claimed length of 99 exceeds the chunk, so that record is not loaded at all.
    const struct {
        const char* what;
        bytes active;
        u32 count;
        int loads;
        const char* logged;
    } cases[] = {
        {"its own", vfx::active_chunk({vfx::active_record(300, 300, four)}), 4, 1, nullptr},
        {"from the patch base", vfx::active_chunk({vfx::active_record(300, 300, std::nullopt)}), 3, 1, nullptr},
        {"a base id the patch base lacks", vfx::active_chunk({vfx::active_record(300, 77, std::nullopt)}), 0, 0,
         nullptr},
        {"no such object, then its own",
         vfx::active_chunk({vfx::active_record(555, 555, four), vfx::active_record(300, 300, four)}), 4, 1, nullptr},
        {"a length beyond the chunk", vfx::active_chunk({vfx::active_record(300, 300, four, 99)}), 0, 0,
         "runs 99 bytes past its chunk"},
        {"another chunk", vfx::dynamic_chunk({}), 0, 0, "holds no \"sub_chunk_active\" chunk"},
    };
    for (const auto& c : cases) {
        // A new object in each case, so count and loads both start from 0.
        spawn({object_of(counter_class, 300)});
        counter* object = static_cast<counter*>(find(300));
        log_capture log;
        level.load_spawns_bin_active(*reader_over(c.active), entities_core::list_version);
        EXPECT_EQ(object->count, c.count) << c.what;
        EXPECT_EQ(object->loads, c.loads) << c.what;
        if (c.logged)
            EXPECT_TRUE(log.has(c.logged)) << c.what;
        else
            EXPECT_FALSE(log.has("!G level save")) << c.what;
        registry->e_destroy();
    }
}

// ---- the level's active chunk ----------------------------------------------------------

// Keeps one u32 with the level's active data.
class remembering_sound final : public support::recording_sound {
public:
    // The level save calls this within its own archive, so load must read exactly what is written
    // here; anything else would shift whatever follows.
    void level_save_active(u_archive& out) override { out.w_u32(0, "sound", "u32", kept); }
    void level_load_active(u_archive& in) override { kept = in.r_u32(0, "sound"); }
    u32 kept = 0;
};

TEST_F(level_save, the_level_active_data_carries_the_sound_system_part_after_the_level_own)
{
    remembering_sound sound;
    // The local sound object takes the place of the global one and dies with this test, so the old
    // pointer is put back before the checks.
    usound::manager* const previous = g_sound;
    g_sound = &sound;
    sound.kept = 0x50D;
    const bytes saved = vfx::archive_bytes(0x30, [&](u_archive& out) {
        level.save_level_active(out);
        // A marker behind the level's data. It reads back correctly only if the level and the
        // sound part together consumed exactly what they had written.
        out.w_u32(0, "after", "u32", 0xC0FFEE);
    });
    // Cleared so that the value checked later has to come from the archive.
    sound.kept = 0;
    u_archive_ptr in = create_u_archive_stream(reader_over(saved));
    int state = -1;
    u_vector<int> bindings;
    level.load_level_active(*in, entities_core::list_version, state, bindings);
    g_sound = previous;
    EXPECT_EQ(sound.kept, 0x50Du);
    EXPECT_EQ(in->r_u32(0, "after"), 0xC0FFEEu) << "every part read to its end";
    EXPECT_FALSE(in->failed());
}

// Counts the level-begin steps that reach it.
struct alignas(8) begin_probe {
    void on_begin() { ++begins; }
    int begins = 0;
};

TEST_F(level_save, a_level_hook_pending_in_a_saved_game_comes_back_with_it)
{
    // The level's callbacks are saved with the level as their target. TearDown takes the pointer
    // out again, since this level is a member of the fixture.
    g_level = &level;
    begin_probe probe;
    // Leaves a callback waiting in the game's frame callbacks instead of beginning the level at
    // once; that waiting callback is what the save has to carry.
    level.process_on_level_begin();
    const bytes saved = vfx::archive_bytes(0x30, [&](u_archive& out) { level.save_level_active(out); });
    // Emptied after saving, so the one callback pending after the load was restored and not left
    // over.
    game.frame_callbacks.clear();

    u_archive_ptr in = create_u_archive_stream(reader_over(saved));
    int state = -1;
    u_vector<int> bindings;
    level.load_level_active(*in, entities_core::list_version, state, bindings);
    EXPECT_FALSE(in->failed());
    ASSERT_EQ(game.frame_callbacks.pending(), 1u) << "the pending level begin was restored";
    // Added after the load, so the probe is not part of the saved data. Processing the frame
    // callbacks runs the restored hook, which then calls the level-begin callbacks, and the probe
    // counts one call.
    game.level_begin_callbacks.add(serializable_callback::bind<&begin_probe::on_begin>(&probe, 0));
    game.frame_callbacks.process();
    EXPECT_EQ(probe.begins, 1) << "the restored hook began the level";
}

// A saved callback: the level's entity id or an object's, with a code.
bytes saved_callback(u16 entity, const char* name)
{
    // Written by hand so that target and method can be paired in ways a real save would not
    // produce. The fields follow the order the callback manager reads: first the number of
    // callbacks, then each one's type, validity, name, entity and code.
    return vfx::archive_bytes(vfx::save_record_options, [&](u_archive& out) {
        out.w_u32(0, "cb", "u32", 1);
        out.w_u8(0, "type", "u8", serializable_callback::kind_object);
        out.w_u8(0, "valid", "u8", 1);
        out.w_str(0, "name", "stringz", str_shared("target"));
        out.w_u16(0, "entity", "u16", entity);
        // The code is the crc32 of the "class:method" text without its terminating zero, so it
        // must match the registered spelling exactly.
        out.w_u32(0, "code", "u32", compression::crc32(name, std::strlen(name)));
    });
}

TEST_F(level_save, a_saved_callback_is_restored_only_onto_a_target_of_its_kind)
{
    g_level = &level;
    spawn({object_of(counter_class, 300)});
    ASSERT_NE(find(300), nullptr);
    // The first row pairs the level with one of its own methods. The other two cross the kinds, a
    // level method on object 300 and an object method on the level, and both must load as an empty
    // callback.
    const struct {
        const char* what;
        u16 entity;
        const char* code;
        bool restored;
    } cases[] = {
        {"a level method on the level", icallback_targets::level_entity, "igame_level:do_process_on_level_begin", true},
        {"a level method on a world object", 300, "igame_level:do_process_on_level_begin", false},
        {"an object method on the level", icallback_targets::level_entity, "uobject_effect:on_life_time", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        u_archive_ptr in = create_u_archive_stream(reader_over(saved_callback(c.entity, c.code)));
        game_callback_manager loaded;
        loaded.load_active(*in, 30);
        // A refused callback is still read to its end, so the archive stays usable for the data
        // behind it.
        EXPECT_FALSE(in->failed());
        // What loaded saves again: a restored callback with its target, one
        // that loaded empty as type 0.
        const bytes again = vfx::archive_bytes(vfx::save_record_options,
                                               [&](u_archive& out) { loaded.save_active(out); });
        u_archive_ptr check = create_u_archive_stream(reader_over(again));
        // The refused callback keeps its place in the list: the count stays 1 and only the type
        // turns to 0.
        EXPECT_EQ(check->r_u32(0, "cb"), 1u);
        EXPECT_EQ(check->r_u8(0, "type"), c.restored ? serializable_callback::kind_object : 0u);
    }
}

// ---- the demo level ---------------------------------------------------------------------

// The ids of the registry's objects with their spawn record and active data.
std::map<u16, std::pair<bytes, bytes>> images_of_every_object()
{
    // The walk just collects pointers; the images are made after it, so no saving code runs while
    // the registry is being walked.
    std::vector<uobject*> objects;
    g_entities->e_walk(0, [&](uobject* object) {
        objects.push_back(object);
        return true;
    });
    std::map<u16, std::pair<bytes, bytes>> images;
    for (uobject* object : objects)
        images[object->id] = {record_image(*object), active_image(*object)};
    return images;
}

// The save file of the level's objects: packed, written and read back.
bytes save_file_of(u_vector<task_result>& results)
{
    // Assembles what the game holds before packing: the header, the job results and the summed
    // sizes of both parts. The sizes must cover all jobs before compress_save is called.
    save_data raw;
    raw.state = save_data::state_raw;
    raw.header = new vfs::istorage;
    raw.header->w_stringz("demo");
    raw.header_size = u32(raw.header->size());
    for (const task_result& job : results) {
        raw.dynamic_size += u32(job.dynamic->size());
        raw.active_size += u32(job.active->size());
        // The checks in this function are EXPECT and not ASSERT because googletest allows fatal
        // assertions only in functions that return void.
        EXPECT_TRUE(raw.task_results.push_back(job));
    }
    EXPECT_TRUE(raw.compress_save());
    gtl::intrusive_ptr<vfs::istorage> file(new vfs::istorage);
    EXPECT_EQ(igame::save_save_bin(raw, *file), 1);
    return support::storage_bytes(*file);
}

bytes part_bytes(const gtl::intrusive_ptr<vfs::istorage>& part, u32 size)
{
    // A part that was never stored is a null pointer and counts as empty. Otherwise size must not
    // exceed what the storage holds.
    return part ? bytes(part->begin(), part->begin() + size) : bytes();
}

TEST_F(level_save, the_demo_level_saved_to_a_file_and_rebuilt_gives_every_object_back_byte_for_byte)
{
    // Cleared so that a level found after map_setup is known to come from it. The map is the one
    // written by write_content, and the fixture's own level plays no part in this test.
    g_level = nullptr;
    registry->map_setup(vfx::demo_level_name, nullptr);
    clevel* demo = static_cast<clevel*>(g_level);
    ASSERT_NE(demo, nullptr);
    ASSERT_GT(demo->patched(), 0u) << "the set-up builds the patch base; the demo has skipped objects";
    const std::map<u16, std::pair<bytes, bytes>> before = images_of_every_object();

    u_vector<task_result> results;
    demo->save_spawns_active_bin(nullptr, results);
    // Loose weapon items (the level's attachment templates) are written
    // whole, never as a skipped record.
    s32 loose_items = 0;
    g_entities->e_walk(0, [&](uobject* object) {
        loose_items += clevel::is_backing_store_item(*object) ? 1 : 0;
        return true;
    });
    // The patch base also holds the loose weapon items, since skip_save is true for them, but they
    // are saved whole. With 10 entries and 2 loose items, 8 skip records are expected.
    EXPECT_EQ(demo->save_stats_dynamic.zero, s32(demo->patched()) - loose_items);
    const bytes file = save_file_of(results);
    // The patch base must survive this, as the skipped objects are rebuilt from it.
    registry->e_destroy();
    ASSERT_EQ(registry->size(), 0u);

    // Reading takes two steps: packed receives the file as stored, and loaded receives the
    // unpacked parts.
    save_data packed, loaded;
    ASSERT_EQ(igame::load_save_bin(packed, *reader_over(file), 0), 1);
    ASSERT_TRUE(loaded.decompress(packed));
    const bytes dynamic = part_bytes(loaded.dynamic, loaded.dynamic_size);
    const bytes active = part_bytes(loaded.active, loaded.active_size);
    // The same order as in load(), which cannot be used here because it works on the fixture's
    // level and not on the demo's.
    demo->load_spawns_bin_dynamic(nullptr, *reader_over(dynamic));
    registry->e_perform_deff_actions();
    demo->load_spawns_bin_active(*reader_over(active), entities_core::list_version);

    const std::map<u16, std::pair<bytes, bytes>> after = images_of_every_object();
    ASSERT_EQ(after.size(), before.size());
    // Equal sizes and each earlier id found again mean that no object was lost and none was added.
    for (const auto& [id, images] : before) {
        ASSERT_EQ(after.count(id), 1u) << id;
        EXPECT_EQ(after.at(id).first, images.first) << "spawn record of " << id;
        EXPECT_EQ(after.at(id).second, images.second) << "active data of " << id;
    }
}

} // namespace
