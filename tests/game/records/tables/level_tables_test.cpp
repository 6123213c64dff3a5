// The level's tables read from "content\config.bin" by multiplayer mode,
// and the queries over them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fs/package_fixture.h"
#include "game/records/level_tables.h"
#include "level/level_table_writers.h"
#include "level_tables_fixture.h"
#include "network/net_core.h"
#include "support/log_capture.h"

// Small level tables are added to the shared configuration file, and level_tables is tested on
// what it loads from them. The records are mostly written out of id order, so the expected results
// also show the sorting. The level_table_loading fixture packs the file, and its load sets the
// multiplayer mode before it loads the type tables and then the weapon tables, because the mode
// decides which files are read. The queries are then checked for hits, for misses and for indices
// just past the end, with the captured log for those that report a line.
void add_level_table_chunks(vfx::chunk_file& config)
{
    const auto script = [](const char* file) {
        // A chunk is found by an id made from the whole path, so a name given here must match the
        // file name that the loader asks for.
        return vfx::config_chunk_id(std::string("content\\scripts\\") + file + ".bin");
    };
    config.chunk(script("suit_type"),
                 vfx::records_table<vfx::suit_type_record>(
                     "suit_type", {{"heavy", 5, "", "", "", "", "", 0, {}, {}}, {"light", 2, "", "", "", "", "", 0, {}, {}}},
                     vfx::write_suit_type));
    vfx::mp_class_record scout, soldier, online;
    scout.suit = {"scout", 1, "", "", "", "", "", 0, {}, {}};
    // Property i holds 10 + i, so an answer shows which slot was read: the last of the eight,
    // index 7, is 17.
    scout.net_props = {10, 11, 12, 13, 14, 15, 16, 17};
    // Each weapon is ten times its rank and the check bits equal the rank, so an answer taken from
    // the wrong entry or field stands out. The order 3, 1, 2 must be sorted on loading.
    scout.rank_weapons[0] = {{3, 30, 0x3}, {1, 10, 0x1}, {2, 20, 0x2}};
    soldier.suit = {"soldier", 2, "", "", "", "", "", 0, {}, {}};
    online.suit = {"online", 9, "", "", "", "", "", 0, {}, {}};
    for (vfx::mp_class_record* each : {&scout, &soldier, &online})
        each->ammo = {{"pistol", 50}};
    // Both class files hold an array named "mp_class_type"; only the chunk differs. Which classes
    // appear therefore tells which file was opened.
    config.chunk(script("mp_class_type_sgl"),
                 vfx::records_table<vfx::mp_class_record>("mp_class_type", {soldier, scout}, vfx::write_mp_class));
    config.chunk(script("mp_class_type_mp"),
                 vfx::records_table<vfx::mp_class_record>("mp_class_type", {online}, vfx::write_mp_class));
    const char* weapon_tables[] = {"_G.entities.primary_weapons", "_G.entities.secondary_weapons",
                                   "_G.entities.devices", "_G.entities.perks"};
    // The ids carry the table's index: table 2 holds 23 and 21. A table loaded into the wrong
    // subclass would show at once.
    for (u32 sub = 0; sub < 4; ++sub)
        config.chunk(script(weapon_tables[sub]),
                     vfx::records_table<vfx::wpn_data_record>(
                         weapon_tables[sub], {{sub * 10 + 3, 1, true, {}, {}, false, false}, {sub * 10 + 1, 4, true, {}, {}, false, false}},
                         vfx::write_wpn_data));
    // Data id 100 is shared by the records 1, 2 and 4, with groups 0, 1 and 2 and different
    // classes, so the tests can tell a query that stops at the first match from one that looks at
    // all of them.
    config.chunk(script("_G.entities.ui_weapons_data"),
                 vfx::records_table<vfx::weapon_diff_record>(
                     "_G.entities.ui_weapons_data",
                     {{3, 200, 0, {}}, {1, 100, 0, {7}}, {2, 100, 1, {8, 9}}, {4, 100, 2, {6}}},
                     vfx::write_weapon_diff));
}

namespace level_tables_test {

class level_table_loading : public package_test::content_root {
protected:
    void SetUp() override
    {
        const vfx::content_file files[] = {level_tables_config_file()};
        // A fatal failure in SetUp keeps the test body from running, so no test works on a package
        // that was not written.
        ASSERT_TRUE(writer.write_base({{"content0", {}, {std::begin(files), std::end(files)}}})) << writer.error();
        reload();
    }
    void TearDown() override { net_core::mp(0); }
    // The mode has to come first: both loads depend on it, and tables loaded under the old mode
    // would stay until the next load.
    void load(s32 mode)
    {
        net_core::mp(mode);
        tables.load_type_tables(ammo);
        tables.load_weapon_tables();
    }

    // One name and the terminator, to match the single limit that each class is written with.
    const u_token ammo[2] = {{"pistol", 0}, {nullptr, 0}};
    level_tables tables;
    support::log_capture log;
};

// Stops at the first null name, as a reader of the list does, and gives an empty text for a null
// list.
std::string tokens_of(const u_token* tokens)
{
    std::string text;
    for (; tokens && tokens->name; ++tokens)
        text += std::string(tokens->name) + "=" + std::to_string(tokens->value) + " ";
    return text;
}

// Dereferences the table without a check; the caller has to rule out null first, as get_wpn_array
// gives null for an unknown subclass.
std::vector<u32> ids_of(const u_vector<wpn_data>* table)
{
    std::vector<u32> ids;
    for (const wpn_data& record : *table)
        ids.push_back(record.id);
    return ids;
}

TEST_F(level_table_loading, the_mode_chooses_the_class_file_and_the_weapon_tables)
{
    const struct {
        s32 mode;
        const char* classes;
        bool weapon_tables;
    } cases[] = {
        {0, "none=255 scout=1 soldier=2 ", false},
        {1, "none=255 online=9 ", true},
        {3, "none=255 online=9 ", false},
    };
    for (const auto& c : cases) {
        // All rows load into the same object. Mode 3 comes after mode 1, so its empty weapon
        // tables also show that a load drops what the previous one left.
        load(c.mode);
        EXPECT_EQ(tokens_of(tables.mp_class_type_tokens()), c.classes) << c.mode;
        EXPECT_EQ(tokens_of(tables.suit_type_tokens()), "light=2 heavy=5 ") << c.mode;
        for (u32 sub = 0; sub < 4; ++sub) {
            const auto* table = tables.get_wpn_array(level_tables::wpn_subclass(sub));
            ASSERT_NE(table, nullptr);
            const std::vector<u32> expected =
                c.weapon_tables ? std::vector<u32>{sub * 10 + 1, sub * 10 + 3} : std::vector<u32>{};
            EXPECT_EQ(ids_of(table), expected) << c.mode;
        }
        u8 group = 0;
        EXPECT_EQ(tables.get_weapon_code(200, group), 3u) << "the interface table is always read";
    }
    // There are four subclasses, 0 to 3; the index just past them gives null and not an empty
    // table.
    EXPECT_EQ(tables.get_wpn_array(level_tables::wpn_subclass(4)), nullptr);
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("!G"), std::string::npos) << line;
}

TEST_F(level_table_loading, weapon_data_fills_the_outputs_given)
{
    load(0);
    EXPECT_FALSE(tables.get_weapon_data(level_tables::primary, 1, nullptr, nullptr, nullptr)) << "single play";
    load(2);
    u32 count = 0;
    storage_ptr simple, complex;
    EXPECT_TRUE(tables.get_weapon_data(level_tables::devices, 21, &simple, &complex, &count));
    EXPECT_EQ(count, 4u);
    EXPECT_FALSE(simple);
    // Each output may be null, in which case the return value alone tells whether the record
    // exists.
    EXPECT_TRUE(tables.get_weapon_data(level_tables::devices, 23, nullptr, nullptr, nullptr));
    EXPECT_FALSE(tables.get_weapon_data(level_tables::devices, 2, nullptr, nullptr, &count));
    EXPECT_FALSE(tables.get_weapon_data(level_tables::wpn_subclass(4), 1, nullptr, nullptr, nullptr));
}

TEST_F(level_table_loading, records_out_of_range_are_null_with_a_line)
{
    load(0);
    ASSERT_EQ(tables.suit_type_count(), 2u);
    // The file has 5 before 2, so index 0 is the record with the lowest id, not the first one
    // written.
    EXPECT_EQ(tables.suit_type(0)->id, 2u);
    EXPECT_EQ(tables.suit_type(1)->id, 5u);
    EXPECT_EQ(tables.suit_type(2), nullptr);
    EXPECT_TRUE(log.has("!P suit_type: index 2"));
    EXPECT_EQ(tables.mp_class_type(1)->name, str_shared("soldier"));
    EXPECT_EQ(tables.mp_class_type(2), nullptr);
    EXPECT_TRUE(log.has("!P mp_class_type: index 2"));
    // By name: the class, else the first class.
    EXPECT_EQ(tables.mp_class_type(str_shared("soldier")), tables.mp_class_type(1));
    EXPECT_EQ(tables.mp_class_type(str_shared("nobody")), tables.mp_class_type(0));
    EXPECT_EQ(tables.mp_class_type(0)->ammo.size(), 1u) << "one limit per ammunition type";

    tables.unload();
    // With no classes left there is no first class to fall back on, so even a name that was known
    // gives null.
    EXPECT_EQ(tables.mp_class_type(str_shared("soldier")), nullptr);
}

TEST_F(level_table_loading, class_queries_answer_not_found_outside_the_table)
{
    load(0);
    const u32 nf = level_tables::not_found;
    EXPECT_EQ(tables.mp_class_prop_id(0, level_tables::prop_unlock_store), 17u);
    EXPECT_EQ(tables.mp_class_prop_id(0, level_tables::prop_type(8)), nf);
    EXPECT_EQ(tables.mp_class_prop_id(2, level_tables::prop_primary_wpn), nf);

    // Scout's primary weapons, by rank: 1 -> 10, 2 -> 20, 3 -> 30.
    EXPECT_EQ(tables.get_available_weapons(0, level_tables::primary), 3u);
    // Weapon 20 belongs to rank 2, but the answer is 1: its place in the sorted list, counted from
    // 0.
    EXPECT_EQ(tables.get_rank_weapon_type(0, level_tables::primary, 20), 1u);
    EXPECT_EQ(tables.get_rank_weapon_type(0, level_tables::primary, 99), nf);
    EXPECT_EQ(tables.get_weapon_check_bits(0, level_tables::primary, 30), 0x3u);
    // An unknown weapon gives 0 here and not nf, so the result cannot be told from a weapon
    // without check bits.
    EXPECT_EQ(tables.get_weapon_check_bits(0, level_tables::primary, 99), 0u);
    const struct {
        u32 rank;
        u32 weapon;
        u32 found;
    } ranks[] = {
        {3, 30, 1},   // the entry count: searched
        {4, 30, 7},   // beyond it: the last entry, found untouched
        {0, nf, 1},   // searched, no entry of rank 0
    };
    for (const auto& r : ranks) {
        // Starts at 7, a value that no searched row produces, so a 7 afterwards means the output
        // was not written. With three entries, rank 4 gets the last weapon and leaves 7, while
        // rank 0 is searched and sets 1 although nothing matches: found reports the search, not a
        // hit.
        u32 found = 7;
        EXPECT_EQ(tables.get_rank_weapon(0, level_tables::primary, r.rank, found), r.weapon) << r.rank;
        EXPECT_EQ(found, r.found) << r.rank;
    }
    u32 found = 7;
    EXPECT_EQ(tables.get_rank_weapon(1, level_tables::primary, 1, found), nf) << "an empty list";
    EXPECT_EQ(tables.get_rank_weapon(5, level_tables::primary, 1, found), nf);
    EXPECT_EQ(tables.get_available_weapons(0, level_tables::wpn_subclass(4)), 0u);
    EXPECT_TRUE(log.has("!P rank weapons: class 5"));
}

TEST_F(level_table_loading, interface_weapons_answer_the_first_match)
{
    load(0);
    u8 group = 9;
    EXPECT_EQ(tables.get_weapon_code(100, group), 1u);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(tables.get_weapon_data_uid(555, group), level_tables::not_found);
    EXPECT_EQ(group, 0) << "unchanged";
    EXPECT_EQ(tables.get_weapon_data_id(2, 1), 100u);
    // Record 2 exists but has group 1; the number and the group must both match.
    EXPECT_EQ(tables.get_weapon_data_id(2, 0), level_tables::not_found);
    // The classes come from all three records of data id 100: 7 from the first, 8 and 9 from the
    // second and 6 from the last.
    for (u32 class_id : {6u, 7u, 8u, 9u})
        EXPECT_TRUE(tables.check_weapon_class(100, class_id)) << class_id;
    EXPECT_FALSE(tables.check_weapon_class(100, 10));
    // Data id 200 lists no classes, so an unused slot must not pass as class 0.
    EXPECT_FALSE(tables.check_weapon_class(200, 0));
}

} // namespace level_tables_test
