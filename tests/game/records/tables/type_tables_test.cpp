// Type tables and the game data's presets, written by the table writers
// into a packed "content\config.bin" and read through the engine's
// configuration.
//
// The engine keeps "content\config.bin" open from its first use until the
// process ends, so every test here writes the same content; the binary is a
// folder of its own for that reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fs/package_fixture.h"
#include "game/records/achievement_type_rec.h"
#include "game/records/behaviour_type_rec.h"
#include "game/records/net_prop_rec.h"
#include "game/records/sound_type_rec.h"
#include "vEdiroz/game/control_presets.h"
#include "vEdiroz/types/types_load.h"
#include "level_tables_fixture.h"
#include "support/log_capture.h"
#include "formats/table_writers.h"
#include "formats/type_record_writers.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// One configuration file is put together from whole, empty and damaged tables and read back
// through types_load, which also fills a token list, and types_load_notok, which does not. The
// config_tables fixture packs that file anew for each test, and level_tables_config_file hands the
// same content to the level table tests in this binary. The tests compare ids, names and tokens
// with the expected order, and the captured log with the lines a damaged or absent table must
// produce. The last test opens the game data archive directly and loads the control presets from
// one of its sections.
constexpr u32 big_table_records = 65540;

// The count is five more than the 65,535 records a load keeps. Ids fall from 65,540 to 1 in file
// order, so the five records cut from the end are those with ids 5 to 1, and the rest must be
// turned round by the sort.
vfx::bytes big_table()
{
    return vfx::type_table("big_type", big_table_records, [](u_archive& out, u32 i) {
        vfx::write_user_data(out, {"", big_table_records - i});
    });
}

// A table of two records with its last byte gone: the second record is cut.
vfx::bytes cut_table()
{
    // The second record has the lower id. If the loader kept its remains, it would sort in front
    // of "first" and show up in the names.
    vfx::bytes whole = vfx::user_data_table("cut_type", {{"first", 2}, {"second", 1}},
                                            archive_def::debug_info | archive_def::inline_sections);
    whole.pop_back();
    return whole;
}

vfx::content_file config_file()
{
    const auto script = [](const char* file) { return vfx::config_chunk_id(std::string("content\\scripts\\") + file + ".bin"); };
    vfx::chunk_file config;
    config.chunk(script("language_type"), vfx::language_table({{"de", 7, true}, {"en", 2, false}}));
    // "top" and "half" lie on either side of the signed limit. Ids have to be compared as
    // unsigned: taken as signed, 0xFFFFFFFF would be -1 and come before 3.
    config.chunk(script("zone_type"), vfx::user_data_table("zone_type", {{"seven", 7},
                                                                         {"three", 3},
                                                                         {"top", 0xFFFFFFFFu},
                                                                         {"half", 0x7FFFFFFFu}}));
    // The names differ only in case in pairs, and their order by name differs from their order by
    // id, so the test can tell which sort produced a list.
    config.chunk(script("achievement_types"),
                 vfx::user_data_table("achievement_types", {{"beta", 1}, {"alpha", 2}, {"Alpha", 3}, {"Beta", 4}},
                                      archive_def::debug_info));
    // All ids are equal, so only a sort that keeps the order of equal records returns them as a to
    // e.
    config.chunk(script("ammo_type"),
                 vfx::user_data_table("ammo_type", {{"a", 5}, {"b", 5}, {"c", 5}, {"d", 5}, {"e", 5}}));
    config.chunk(script("interest_type"), vfx::user_data_table("interest_type", {{"seen", 1}, {"", 2}, {"heard", 3}}));
    // Two files hold an array of the same name, for loads that give a file name apart from the
    // table name.
    config.chunk(script("diary_one"), vfx::user_data_table("levels", {{"one", 1}}));
    config.chunk(script("diary_two"), vfx::user_data_table("levels", {{"two", 2}, {"three", 3}}));
    // An array that is there but has no records is valid and loads without a log line, unlike the
    // chunk without any bytes that follows it.
    config.chunk(script("empty_type"), vfx::user_data_table("empty_type", {}));
    config.chunk(script("hollow_type"), {});
    // An archive with nothing after its options byte.
    config.chunk(script("bare_type"), vfx::archive_bytes(0, [](u_archive&) {}));
    config.chunk(script("big_type"), big_table());
    config.chunk(script("cut_type"), cut_table());
    config.chunk(script("gamedata"), vfx::demo_gamedata_table());
    // The array has its usual name but lies under a file name of its own, so this small unsorted
    // table does not take the place of the demo table.
    config.chunk(script("damage_order"),
                 vfx::records_table<vfx::damage_handle_record>(
                     "damage_handle_presets",
                     {{"second", 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                      {"first", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                     vfx::write_damage_handle));
    // The ids rise in file order while the names do not, so records sorted by id and tokens sorted
    // by name come out differently.
    config.chunk(script("net_order"), vfx::records_table<vfx::net_prop_record>(
                                          "net_props",
                                          {{"zeta", 1, 0, 0, 0, 0, 0, {}, 0, {}},
                                           {"Alpha", 2, 0, 0, 0, 0, 0, {}, 0, {}},
                                           {"beta", 3, 0, 0, 0, 0, 0, {}, 0, {}}},
                                          vfx::write_net_prop));
    config.chunk(script("player_order"),
                 vfx::records_table<vfx::player_prop_record>("player_props", {{"c", {}}, {"a", {}}, {"b", {}}},
                                                             vfx::write_player_prop));
    // After the tables above: where both name one file, theirs is found first.
    vfx::add_demo_type_tables(config);
    add_level_table_chunks(config);
    return {"content\\config.bin", config.get(), true};
}

} // namespace

// Stands outside the unnamed namespaces so that the level table tests, in another source file, can
// link to it.
vfx::content_file level_tables_config_file()
{
    return config_file();
}

namespace {

class config_tables : public package_test::content_root {
protected:
    void SetUp() override
    {
        const vfx::content_file files[] = {config_file()};
        // The packing must succeed before reload, which makes the new package the one that is
        // read; on failure the test body is not run.
        ASSERT_TRUE(writer.write_base({{"content0", {}, {std::begin(files), std::end(files)}}})) << writer.error();
        reload();
    }

    support::log_capture log;
};

std::vector<u32> ids_of(const u_vector<user_data_rec>& table)
{
    std::vector<u32> ids;
    for (const user_data_rec& record : table)
        ids.push_back(record.id);
    return ids;
}

std::vector<std::string> names_of(const u_vector<user_data_rec>& table)
{
    std::vector<std::string> names;
    for (const user_data_rec& record : table)
        names.push_back(record.name.c_str());
    return names;
}

// The tokens before the terminator, as "name=value" ("(null)=value" for a
// token without a name, which readers take for the end); checks that the
// list ends with exactly one terminator.
std::vector<std::string> token_texts(const u_tokens& tokens)
{
    std::vector<std::string> texts;
    EXPECT_FALSE(tokens.empty());
    // The check above is not fatal, so the function goes on after it; without this return, back()
    // would be called on an empty list.
    if (tokens.empty())
        return texts;
    // Written as i + 1 < size, which leaves the terminator out and avoids the unsigned wrap that
    // size - 1 has at 0.
    for (u32 i = 0; i + 1 < tokens.size(); ++i)
        texts.push_back(std::string(tokens[i].name ? tokens[i].name : "(null)") + "=" +
                        std::to_string(tokens[i].value));
    EXPECT_EQ(tokens.back().name, nullptr);
    EXPECT_EQ(tokens.back().value, 0u);
    return texts;
}

TEST_F(config_tables, tables_come_out_in_record_order_with_their_tokens)
{
    struct row {
        const char* table;
        const char* file;
        // With 0 the tokens follow the order of the records; with 1 they are sorted by name.
        int sort_tokens;
        std::vector<u32> ids;
        std::vector<std::string> tokens;
    };
    // The second row finds the same file under another spelling, so letter case in the file name
    // does not matter. Names sort by character code, which puts "Alpha" and "Beta" before "alpha".
    // The nameless record stays in its table, but its token has a null name, so a reader of the
    // list would stop before "heard".
    const row rows[] = {
        {"zone_type", nullptr, 0, {3, 7, 0x7FFFFFFFu, 0xFFFFFFFFu},
         {"three=3", "seven=7", "half=2147483647", "top=4294967295"}},
        {"zone_type", "Zone_TYPE", 0, {3, 7, 0x7FFFFFFFu, 0xFFFFFFFFu},
         {"three=3", "seven=7", "half=2147483647", "top=4294967295"}},
        {"achievement_types", nullptr, 1, {1, 2, 3, 4}, {"Alpha=3", "Beta=4", "alpha=2", "beta=1"}},
        {"ammo_type", nullptr, 0, {5, 5, 5, 5, 5}, {"a=5", "b=5", "c=5", "d=5", "e=5"}},
        {"interest_type", nullptr, 0, {1, 2, 3}, {"seen=1", "(null)=2", "heard=3"}},
        {"levels", "diary_one", 0, {1}, {"one=1"}},
        {"levels", "diary_two", 0, {2, 3}, {"two=2", "three=3"}},
        {"empty_type", nullptr, 0, {}, {}},
    };
    for (const row& each : rows) {
        u_vector<user_data_rec> table;
        u_tokens tokens;
        types_load<user_data_rec>()(table, &tokens, each.table, each.sort_tokens, each.file, "types");
        const std::string label = std::string(each.table) + " " + (each.file ? each.file : "");
        EXPECT_EQ(ids_of(table), each.ids) << label;
        EXPECT_EQ(token_texts(tokens), each.tokens) << label;
    }
    // Only the nameless interest type is reported: its token ends the list.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.has_error("!G type table \"interest_type\": the record with id 2 has no name"));
}

TEST_F(config_tables, equal_ids_keep_file_order_and_a_second_load_replaces_the_first)
{
    u_vector<user_data_rec> table;
    u_tokens tokens;
    types_load<user_data_rec>()(table, &tokens, "ammo_type", 0);
    EXPECT_EQ(names_of(table), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // Loads into the vector and the token list that still hold five entries from before; exactly
    // two must be left in each.
    types_load<user_data_rec>()(table, &tokens, "levels", 0, "diary_two");
    EXPECT_EQ(names_of(table), (std::vector<std::string>{"two", "three"}));
    EXPECT_EQ(token_texts(tokens), (std::vector<std::string>{"two=2", "three=3"}));
    types_load_notok<user_data_rec>()(table, "zone_type", 0);
    EXPECT_EQ(names_of(table), (std::vector<std::string>{"three", "seven", "half", "top"}));
}

TEST_F(config_tables, a_table_without_data_is_empty_with_a_line_naming_it)
{
    struct row {
        const char* table;
        const char* logged;
    };
    // The rows stand for three ways to have no data: no such chunk, a chunk without bytes, and an
    // archive that lacks the array.
    const row rows[] = {
        {"no_such_type", "\"no_such_type\": \"content\\scripts\\no_such_type.bin\" is missing or empty"},
        {"hollow_type", "\"hollow_type\": \"content\\scripts\\hollow_type.bin\" is missing or empty"},
        {"bare_type", "\"bare_type\": its archive holds no array \"bare_type\""},
    };
    for (const row& each : rows) {
        log.clear();
        u_vector<user_data_rec> table;
        u_tokens tokens;
        // A record left from earlier must not survive a load that fails, or the caller would take
        // it for the table's content.
        EXPECT_TRUE(table.push_back(user_data_rec{9, str_shared("stale")}));
        types_load<user_data_rec>()(table, &tokens, each.table, 1);
        EXPECT_TRUE(table.empty()) << each.table;
        // token_texts also insists on the terminator, so even a failed load must leave a list that
        // readers can walk.
        EXPECT_TRUE(token_texts(tokens).empty()) << each.table;
        EXPECT_TRUE(log.has_error(each.logged)) << each.table;
        ASSERT_EQ(log.lines().size(), 1u) << each.table;
        // rfind with position 0 matches only at the start of the line, so this asks for a line
        // that begins with "!G".
        EXPECT_EQ(log.lines()[0].rfind("!G", 0), 0u) << log.lines()[0];
    }
}

TEST_F(config_tables, damaged_tables_keep_what_is_whole)
{
    u_vector<user_data_rec> table;
    u_tokens tokens;
    // The damage is in the last record only, so the load keeps the one in front of it and names
    // the other by its index, 1.
    types_load<user_data_rec>()(table, &tokens, "cut_type", 0);
    EXPECT_EQ(names_of(table), std::vector<std::string>{"first"});
    EXPECT_TRUE(log.has_error("\"cut_type\": record 1 is cut short"));

    log.clear();
    types_load<user_data_rec>()(table, &tokens, "big_type", 0);
    ASSERT_EQ(table.size(), 65535u);
    // The first 65,535 records of the file hold the ids 65,540 down to 6.
    EXPECT_EQ(table[0].id, 6u);
    // The kept ids run without gaps from 6, so the last position, 65534, holds 6 + 65534 = 65540.
    EXPECT_EQ(table[65534].id, big_table_records);
    EXPECT_TRUE(log.has_error("\"big_type\": 65540 records, only the first 65535 are kept"));
    // 65,535 tokens and a terminator would need 65,536 entries. The list stays at 65,535, so
    // 65,534 records have a token and the last one has none.
    EXPECT_EQ(tokens.size(), 65535u) << "the last token gives way to the terminator";
    EXPECT_EQ(tokens.back().name, nullptr);
}

TEST_F(config_tables, the_language_table_reads_its_flags)
{
    u_vector<language_type_rec> languages;
    types_load_notok<language_type_rec>()(languages, "language_type", 0, nullptr, "types");
    ASSERT_EQ(languages.size(), 2u);
    // "en" has id 2 and "de" id 7, so the order is by id, against both the file and the alphabet.
    EXPECT_STREQ(languages[0].name.c_str(), "en");
    EXPECT_FALSE(languages[0].enabled);
    EXPECT_STREQ(languages[1].name.c_str(), "de");
    EXPECT_TRUE(languages[1].enabled);
}

TEST_F(config_tables, game_records_sort_by_their_own_keys)
{
    u_vector<damage_handle_rec> damage;
    u_tokens damage_tokens;
    types_load<damage_handle_rec>()(damage, &damage_tokens, "damage_handle_presets", 0, "damage_order");
    EXPECT_EQ(token_texts(damage_tokens), (std::vector<std::string>{"first=1", "second=2"}));

    u_vector<net_prop_rec> props;
    u_tokens prop_tokens;
    types_load<net_prop_rec>()(props, &prop_tokens, "net_props", 1, "net_order");
    ASSERT_EQ(props.size(), 3u);
    // Sorting the tokens by name must leave the records alone: "zeta" has id 1 and stays first in
    // the table while its token moves to the end.
    EXPECT_STREQ(props[0].name.c_str(), "zeta");
    EXPECT_EQ(token_texts(prop_tokens), (std::vector<std::string>{"Alpha=2", "beta=3", "zeta=1"}));

    u_vector<player_prop_rec> players;
    types_load_notok<player_prop_rec>()(players, "player_props", 0, "player_order");
    std::vector<std::string> order;
    for (const player_prop_rec& record : players)
        order.push_back(record.name.c_str());
    // These records are not sorted at all: c, a, b is the order in the file.
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

// The number of records `Record`'s loader finds in the table, with tokens
// sorted as the game asks.
template <class Record>
u32 loaded_size(const char* table, int sort_by_name)
{
    u_vector<Record> records;
    u_tokens tokens;
    types_load<Record>()(records, &tokens, table, sort_by_name);
    return records.size();
}

TEST_F(config_tables, the_demo_tables_load_whole)
{
    u_vector<sound_type_rec> sounds;
    types_load_notok<sound_type_rec>()(sounds, "sound_type", 0);
    // Fatal, because the next line reads positions 20 and 22.
    ASSERT_GE(sounds.size(), 23u) << "the squad memory reads the ranges at positions 20 to 22";
    EXPECT_GT(sounds[22].range, sounds[20].range);

    struct row {
        const char* table;
        u32 size;
    };
    // The loads run while this array is being built, so by the time the first size is checked all
    // tables have been read and the log holds every line they caused.
    const row rows[] = {
        {"ehit_type", loaded_size<hit_type_rec>("ehit_type", 0)},
        {"inner_shape_type", loaded_size<inner_shape_type_rec>("inner_shape_type", 0)},
        {"shape_type", loaded_size<shape_type_rec>("shape_type", 0)},
        {"behaviour_type", loaded_size<behaviour_type_rec>("behaviour_type", 0)},
        {"net_props", loaded_size<net_prop_rec>("net_props", 1)},
        {"player_props", loaded_size<player_prop_rec>("player_props", 0)},
        {"damage_handle_presets", loaded_size<damage_handle_rec>("damage_handle_presets", 0)},
        {"hud_particles_type", loaded_size<hud_particles_type_rec>("hud_particles_type", 0)},
        {"achievements_icons", loaded_size<achievement_icon_rec>("achievements_icons", 0)},
        {"dlc_tokens", loaded_size<user_data_rec>("dlc_tokens", 0)},
        {"location_types", loaded_size<user_data_rec>("location_types", 1)},
        {"action_types", loaded_size<user_data_rec>("action_types", 1)},
    };
    for (const row& each : rows)
        EXPECT_GE(each.size, 2u) << each.table;
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

TEST_F(config_tables, the_game_data_section_holds_the_presets)
{
    // An array and not a literal, so that the path handed to load_config is writable memory.
    char path[] = "content\\scripts\\gamedata.bin";
    const u_archive_ptr in = create_u_archive_stream(engine.load_config(path));
    ASSERT_TRUE(in);
    control_presets_storage storage;
    {
        // The inner block ends the section before the archive is asked for the next ones.
        const u_archive::ptr section = in->do_r_section(0, "presets.controls_defaults");
        ASSERT_TRUE(section);
        storage.load(*section);
    }
    for (const char* name : vfx::gamedata_ui_sections)
        EXPECT_TRUE(in->do_r_section(0, name)) << name;
    // Asked after all sections were opened, so it covers every read made through this archive.
    EXPECT_FALSE(in->failed());

    const vfx::control_presets_record demo = vfx::demo_control_presets();
    ASSERT_EQ(storage.get_gamepad_presets_count(), 2u);
    EXPECT_EQ(storage.get_popup_presets_count(), 1u);
    // The equal size, with the demo record as the source, has to hold before the first entries of
    // both lists are compared.
    ASSERT_EQ(storage.get_keyboard_defaults().size(), demo.keyboard_defaults.size());
    EXPECT_STREQ(storage.get_keyboard_defaults()[0].key.c_str(), demo.keyboard_defaults[0].key.c_str());
    // Index 1 is the last of the two presets, so this also shows that the second was not filled
    // with the first.
    EXPECT_STREQ(storage.get_gamepad_preset(1)[0].action.c_str(), demo.gamepad[1][0].action.c_str());
    EXPECT_STREQ(storage.get_menu_preset()[0].key.c_str(), demo.menu_pc[0].key.c_str());
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

} // namespace
