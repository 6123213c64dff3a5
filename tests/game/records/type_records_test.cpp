// The records of the game's type tables: what the table writer writes reads
// with each record's conversions, in the plain and the tagged form; a
// record cut short keeps its defaults; and what a record's own save writes
// reads back equal.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "game/records/achievement_type_rec.h"
#include "game/records/behaviour_type_rec.h"
#include "game/records/diary_level_rec.h"
#include "game/records/net_prop_rec.h"
#include "game/records/sound_type_rec.h"
#include "game/records/type_tokens.h"
#include "game/records/weapon_table_recs.h"
#include "vEdiroz/types/types_load.h"
#include "formats/type_record_writers.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The options bytes for the two archive forms: 0 gives the plain one and debug_info the tagged
// one. Most tests loop over this array and expect the same records from both, so a loader that
// depends on one form fails on the other pass.
constexpr u8 both_forms[] = {0, archive_def::debug_info};

// Wraps bytes in memory as an archive that can be read. The reader is built from the pointer and
// length of `data`, and the callers here hold those bytes until the load has finished. The
// intrusive pointer takes over the newly allocated reader, so nobody deletes it by hand.
u_archive_ptr records_reader(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// Loads a whole table through the same loader template for whichever record type is asked for.
// Nothing is asserted here: a load that goes wrong shows in the caller as a wrong record count or
// wrong fields, so a test should compare the full list or check the size before indexing.
template <class Record>
u_vector<Record> read_records(const char* table, const vfx::bytes& data)
{
    u_vector<Record> records;
    types_loader_saver<Record>{table}.load(records, records_reader(data));
    return records;
}

// Writes a table with a vfx writer and loads it back in one step. Record has to be named by the
// caller because no argument mentions it, while Written is deduced from the vector and the writer.
// A bare brace list can't be deduced, which is why the tests spell out std::vector with its
// element type.
template <class Record, class Written>
u_vector<Record> written_records(const char* table, const std::vector<Written>& records,
                                 void (*write)(u_archive&, const Written&), u8 options)
{
    return read_records<Record>(table, vfx::records_table(table, records, write, options));
}

// The counterpart of vfx::records_table that goes through each record's own save in place of a vfx
// writer. The table gets the record count up front and the callback saves the record at the index
// it is handed, so the records keep their order.
template <class Record>
vfx::bytes saved_records(const char* table, const u_vector<Record>& records, u8 options)
{
    return vfx::type_table(
        table, records.size(), [&](u_archive& out, u32 i) { records[i].save(out); }, options);
}

// ---- every field of a record as text, for whole-record comparisons --------

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", value);
    return text;
}

// Gives the common start of a record's text, such as "gold#9". The overloads for damage_handle_rec
// and player_prop_rec build the same shape from their own name and id instead of calling this.
std::string head(const user_data_rec& record)
{
    return std::string(record.name.c_str()) + "#" + std::to_string(record.id);
}

// A comma follows each name, the last one included, so empty names still count: {"a", ""} gives
// "[a,,]" while an empty list gives "[]". This is how a list padded with empty names differs from
// a missing one.
std::string names(const u_vector<str_shared>& list)
{
    std::string text = "[";
    for (const str_shared& name : list)
        text += std::string(name.c_str()) + ",";
    return text + "]";
}

// One overload per record type, picked by all_fields and the round-trip check. A field left out of
// an overload is not compared there, so a new field in a record has to be added here too.
// std::to_string prints small integers as numbers, where streaming a byte would print a character.
std::string fields(const sound_type_rec& r)
{
    return head(r) + " " + number(r.range) + " " + std::to_string(r.feel2real) + " " + std::to_string(r.type);
}
std::string fields(const hit_type_rec& r) { return head(r) + " " + std::to_string(r.blood); }
std::string fields(const inner_shape_type_rec& r) { return head(r) + " " + number(r.radius); }
std::string fields(const shape_type_rec& r) { return head(r) + " " + std::to_string(r.inner_type); }
std::string fields(const achievement_type_rec& r) { return head(r) + " " + std::to_string(r.trophy_id); }
// Serves plain user_data_rec tables. It also accepts anything derived from user_data_rec that has
// no overload of its own, and then just the name and id are compared, without any compile error.
std::string fields(const user_data_rec& r) { return head(r); }
// The two flags are printed side by side without a space, so "10" means enabled set and
// second_property clear.
std::string fields(const language_type_rec& r)
{
    return head(r) + " " + std::to_string(r.enabled) + std::to_string(r.second_property);
}
// Texture, width and colour stand for the icon here. The rest of what the writer stored for it is
// covered by the byte comparison in expect_round_trip.
std::string fields(const achievement_icon_rec& r)
{
    return head(r) + " " + r.icon.texture.c_str() + " " + number(r.icon.rect.width) + " " + std::to_string(r.icon.color);
}
std::string fields(const hud_particles_type_rec& r)
{
    return head(r) + " " + std::to_string(r.controlled) + " " + r.wipe_particles.c_str();
}
// The border cosine apart: its save is an approximation (see the record).
std::string fields(const behaviour_type_rec& r)
{
    std::string text = head(r);
    // The values are walked as a run of value_count floats starting at enemy_is_in_cover. That
    // field must stay the first of them and the floats must stay adjacent, otherwise the loop
    // reads other members.
    const float* values = &r.enemy_is_in_cover;
    for (u32 i = 0; i < behaviour_type_rec::value_count; ++i)
        if (&values[i] != &r.cover_direction_border_nopenalty)
            text.append(" ").append(number(values[i]));
    return text;
}
// The last three digits are flags in the order play_crit_as_delta, hit_delta_while_crit,
// taran_allowed, so "101" means the first and third are set. The clamp angles are printed as the
// record holds them, in radians.
std::string fields(const damage_handle_rec& r)
{
    return std::string(r.name.c_str()) + "#" + std::to_string(r.id) + " " + number(r.crit_damage) + " " +
           number(r.hit_damage) + " " + std::to_string(r.crit_cooldown) + " " + std::to_string(r.hit_cooldown) +
           " " + std::to_string(r.dead_hit_cooldown) + " " + number(r.clamp_angle_min) + " " +
           number(r.clamp_angle_max) + " " + number(r.clamp_angle_speed) + " " + number(r.overpower) + " " +
           std::to_string(r.long_crit_cooldown) + " " + std::to_string(r.play_crit_as_delta) +
           std::to_string(r.hit_delta_while_crit) + std::to_string(r.taran_allowed);
}
std::string fields(const net_prop_rec& r)
{
    std::string text = head(r) + " " + std::to_string(r.min_value) + " " + std::to_string(r.def_value) + " " +
                       std::to_string(r.max_value) + " " + std::to_string(r.persistent) + std::to_string(r.bitwise) +
                       std::to_string(r.tokenized) + " " + names(r.bit_names) + " {";
    // A null name and an empty one are printed differently, as null and "", so a loader that swaps
    // one for the other is noticed. The value goes through s32 so that -1 prints as -1 whatever
    // integer type the token stores.
    for (const u_token& token : r.allowed_values) {
        if (token.name)
            text.append("\"").append(token.name).append("\"");
        else
            text.append("null");
        text.append("=").append(std::to_string(s32(token.value))).append(",");
    }
    return text + "} " + std::to_string(r.bit_tokens.size());
}
std::string fields(const player_prop_rec& r)
{
    return std::string(r.name.c_str()) + "#" + std::to_string(r.id) + " " + names(r.bit_names) + " " +
           std::to_string(r.bit_tokens.size());
}

std::string fields(const class_icon_rec& r)
{
    return head(r) + " " + r.icon.texture.c_str() + " " + number(r.icon.rect.width) + " " + r.screen_name.c_str();
}
// Prints each pair of related values with a slash between them: the two textures, the two
// descriptions and the two costs. An empty record therefore still shows its separators, as in
// "knife#3 / 0 / 0/0 0 0".
std::string fields(const weapon_info_rec& r)
{
    return head(r) + " " + r.icon.texture.c_str() + "/" + r.bw_icon.texture.c_str() + " " +
           std::to_string(r.second_id) + " " + r.description.c_str() + "/" + r.long_description.c_str() + " " +
           std::to_string(r.cost) + "/" + std::to_string(r.mp_cost) + " " + std::to_string(r.attach_group) + " " +
           std::to_string(r.attach_prop);
}
std::string fields(const weapon_attach_rec& r)
{
    std::string text = head(r) + " " + std::to_string(r.wpn_id) + " {";
    for (const weapon_attach_rec::attach& pair : r.attaches)
        text += std::to_string(pair.att_id) + ":" + std::to_string(pair.mask) + ",";
    return text + "}";
}
std::string fields(const trade_preset_rec& r)
{
    std::string text = head(r) + " " + std::to_string(r.weapon_group) + "/" + std::to_string(r.weapon_id) + " ";
    for (u16 value : r.presets)
        text += std::to_string(value) + ",";
    return text;
}
// The entries are printed in stored order, without sorting, so a change of order counts as a
// difference.
std::string fields(const diary_level_rec& r)
{
    std::string text = head(r) + " " + r.title.c_str() + "/" + r.chapter_title.c_str() + "/" + r.text.c_str() + " {";
    for (const diary_level_entry& entry : r.entries)
        text += std::to_string(entry.id) + ":" + entry.text.c_str() + ",";
    return text + "}";
}

// Turns a table into one text per record, which makes a failed comparison show readable values.
// The fields overloads must be declared above this template: they sit in the unnamed namespace,
// where argument-dependent lookup at instantiation doesn't find later ones, and a derived record
// could then silently fall back to the user_data_rec overload.
template <class Record>
std::vector<std::string> all_fields(const u_vector<Record>& records)
{
    std::vector<std::string> texts;
    for (const Record& record : records)
        texts.push_back(fields(record));
    return texts;
}

// Builds an expected list of 32 names: the ones given, then empty strings. With {"armor", "",
// "lamp"} the result has those three followed by 29 empty ones.
std::vector<std::string> bits(std::initializer_list<const char*> named)
{
    std::vector<std::string> all(named.begin(), named.end());
    all.resize(32);
    return all;
}

// ---- reading what the writer wrote ---------------------------------------

TEST(type_records, sound_types_raise_small_ranges_and_widen_the_type_byte)
{
    // NaN fails every ordered comparison, so a range check written the wrong way round would let
    // it through. The expected texts want it to become 0.001, as zero and -3 do, while 0.0015
    // stays as it is.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<vfx::sound_type_record> written = {
        {"zero", 0, 0.0f, 7, 200}, {"negative", 1, -3.0f, 1, 0},  {"small", 2, 0.0015f, 2, 1},
        {"far", 3, 40.0f, 3, 255}, {"broken", 4, nan, 4, 2},
    };
    for (u8 options : both_forms) {
        // The type bytes 200 and 255 must come back as 200 and 255. A widening that treated the
        // byte as signed would give -56 and -1 instead.
        const auto records = written_records<sound_type_rec>("sound_type", written, vfx::write_sound_type, options);
        EXPECT_EQ(all_fields(records), (std::vector<std::string>{"zero#0 0.001 7 200", "negative#1 0.001 1 0",
                                                                 "small#2 0.0015 2 1", "far#3 40 3 255",
                                                                 "broken#4 0.001 4 2"}))
            << int(options);
    }
}

TEST(type_records, one_field_records_read_bytes_and_numbers_as_stored)
{
    for (u8 options : both_forms) {
        // Any nonzero byte reads as a set flag: 1, 2 and 255 all come back as 1.
        EXPECT_EQ(all_fields(written_records<hit_type_rec>(
                      "ehit_type", std::vector<vfx::hit_type_record>{{"a", 1, 0}, {"b", 2, 1}, {"c", 3, 2}, {"d", 4, 255}},
                      vfx::write_hit_type, options)),
                  (std::vector<std::string>{"a#1 0", "b#2 1", "c#3 1", "d#4 1"}));
        // A radius is taken as stored, with no lower limit: -2 stays -2, unlike the range of a
        // sound type.
        EXPECT_EQ(all_fields(written_records<inner_shape_type_rec>(
                      "inner_shape_type", std::vector<vfx::inner_shape_type_record>{{"s", 9, 0.35f}, {"n", 1, -2.0f}},
                      vfx::write_inner_shape_type, options)),
                  (std::vector<std::string>{"s#9 0.35", "n#1 -2"}));
        // 0xFFFFFFFF must print as 4294967295, which shows that the inner type is kept as an
        // unsigned 32-bit number and not turned into -1.
        EXPECT_EQ(all_fields(written_records<shape_type_rec>(
                      "shape_type", std::vector<vfx::shape_type_record>{{"h", 5, 1}, {"v", 6, 0xFFFFFFFFu}},
                      vfx::write_shape_type, options)),
                  (std::vector<std::string>{"h#5 1", "v#6 4294967295"}));
        EXPECT_EQ(all_fields(written_records<achievement_type_rec>(
                      "achievement_types", std::vector<vfx::achievement_type_record>{{"ach", 3, 77}},
                      vfx::write_achievement_type, options)),
                  (std::vector<std::string>{"ach#3 77"}));
        // The id 0x105 is 261, too large for one byte, so an id cut to its low byte would show as
        // 5. The controlled byte 2 reads as 1, and an empty particle name leaves the trailing
        // space in the second text.
        EXPECT_EQ(all_fields(written_records<hud_particles_type_rec>(
                      "hud_particles_type",
                      std::vector<vfx::hud_particles_type_record>{{"rain", 0x105, 2, "wipe_rain"}, {"dust", 1, 0, ""}},
                      vfx::write_hud_particles_type, options)),
                  (std::vector<std::string>{"rain#261 1 wipe_rain", "dust#1 0 "}));
    }
}

TEST(type_records, achievement_icons_read_their_item_and_are_found_by_id)
{
    // The third number of window_rect is the width, hence the 30 in the expected text. Neither
    // icon sets a colour, so both show the default, 4294967295, and the second has no texture
    // either, which leaves two spaces in a row.
    vfx::ui_item_record icon;
    icon.texture = "ui_icons";
    icon.window_rect = {1, 2, 30, 40};
    for (u8 options : both_forms) {
        const auto records = written_records<achievement_icon_rec>(
            "achievements_icons", std::vector<vfx::achievement_icon_record>{{"gold", 9, icon}, {"plain", 4, {}}},
            vfx::write_achievement_icon, options);
        EXPECT_EQ(all_fields(records), (std::vector<std::string>{"gold#9 ui_icons 30 4294967295",
                                                                 "plain#4  0 4294967295"}));
        // The result points at the icon inside the vector's element, not at a copy, so it is
        // usable just as long as that vector lives unchanged. An unknown id gives null, and so
        // does an empty list.
        EXPECT_EQ(find_achievement_icon(records, 9), &records[0].icon);
        EXPECT_EQ(find_achievement_icon(records, 5), nullptr);
    }
    EXPECT_EQ(find_achievement_icon(u_vector<achievement_icon_rec>(), 0), nullptr);
}

TEST(type_records, behaviour_keeps_the_cosine_of_its_border_angle)
{
    // An angle in radians as the table stores it, and the cosine the loaded record should hold;
    // 1.0471976 is a third of pi, whose cosine is 0.5.
    struct row {
        float angle;
        float cosine;
    };
    const row rows[] = {{0.0f, 1.0f}, {3.14159265f, -1.0f}, {1.0471976f, 0.5f}};
    for (u8 options : both_forms) {
        for (const row& each : rows) {
            vfx::behaviour_type_record written{"b", 4, {}};
            // Each slot gets its own value, slot 3 for example 3.5, so a field that is skipped or
            // read out of order shows up at its index. Halves are exact in a float, which allows
            // the exact comparison below.
            for (u32 i = 0; i < written.values.size(); ++i)
                written.values[i] = float(i) + 0.5f;
            // Slot 12 is the border, the one value that is converted on load. The check below
            // skips this index and compares the named field with a tolerance instead.
            written.values[12] = each.angle;
            const auto records = written_records<behaviour_type_rec>(
                "behaviour_type", std::vector<vfx::behaviour_type_record>{written}, vfx::write_behaviour_type, options);
            ASSERT_EQ(records.size(), 1u);
            const float* values = &records[0].enemy_is_in_cover;
            for (u32 i = 0; i < behaviour_type_rec::value_count; ++i) {
                if (i != 12) {
                    EXPECT_EQ(values[i], float(i) + 0.5f) << i;
                }
            }
            EXPECT_NEAR(records[0].cover_direction_border_nopenalty, each.cosine, 1e-6) << each.angle;
            // 24.5 is what slot 24 was given, so this ties the name max_schema to its position in
            // the run of values.
            EXPECT_EQ(records[0].max_schema, 24.5f);
        }
    }
}

TEST(type_records, damage_presets_turn_degrees_to_radians_and_bytes_to_flags)
{
    // The values follow the order in which fields prints them after the name and id, from
    // crit_damage to the three flag bytes 2, 0 and 1. The angles are in degrees, so 90 should load
    // as 1.5707964 and -45 as -0.7853982, while the clamp speed of 2 stays 2.
    const std::vector<vfx::damage_handle_record> written = {
        {"npc", 2, 60.0f, 5.0f, 3000, 500, 1000, -45.0f, 90.0f, 2.0f, 1.5f, 6000, 2, 0, 1},
    };
    for (u8 options : both_forms) {
        const auto records =
            written_records<damage_handle_rec>("damage_handle_presets", written, vfx::write_damage_handle, options);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_NEAR(records[0].clamp_angle_max, 1.5707964f, 1e-6);
        EXPECT_NEAR(records[0].clamp_angle_min, -0.7853982f, 1e-6);
        EXPECT_EQ(fields(records[0]), "npc#2 60 5 3000 500 1000 -0.785398 1.5708 2 1.5 6000 101");

        // Save has to turn the angles back into degrees. If it wrote the radians, the second load
        // would convert 1.5708 once more and give about 0.0274, or 1.57 degrees instead of 90. The
        // tolerance covers the rounding of the two conversions.
        vfx::bytes saved = saved_records("damage_handle_presets", records, options);
        const auto again = read_records<damage_handle_rec>("damage_handle_presets", saved);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_NEAR(again[0].clamp_angle_max * damage_handle_rec::radians_to_degrees, 90.0f, 1e-4);
    }
}

TEST(type_records, network_properties_carry_bit_names_and_allowed_values_only_when_flagged)
{
    // Two records after each: a record that read too much or too little
    // would misread the one after it.
    const std::vector<vfx::net_prop_record> written = {
        {"plain", 1, -5, 2, 9, 1, 0, {"never_written"}, 0, {42}},
        {"flags", 2, 0, 0, 0, 0, 3, {"a", "b"}, 0, {}},
        {"choice", 3, 0, 3, 7, 0, 0, {}, 1, {3, 7, -1}},
        {"last", 4, 1, 1, 1, 0, 0, {}, 0, {}},
    };
    for (u8 options : both_forms) {
        const auto records = written_records<net_prop_rec>("net_props", written, vfx::write_net_prop, options);
        const std::string no_bits = "[]";
        // The two names given, then 30 empty ones, each shown by its comma: a flagged record reads
        // 32 names, however few were supplied.
        std::string named = "[a,b,";
        for (u32 i = 2; i < 32; ++i)
            named += ",";
        named += "]";
        // For "choice" the list comes back as ten tokens: 3, 7, -1 and then -1 in each remaining
        // slot. Their names are empty, not null. The final 0 of each line is the size of
        // bit_tokens, which loading leaves empty.
        EXPECT_EQ(all_fields(records),
                  (std::vector<std::string>{
                      "plain#1 -5 2 9 100 [] {} 0",
                      "flags#2 0 0 0 010 " + named + " {} 0",
                      "choice#3 0 3 7 001 [] {\"\"=3,\"\"=7,\"\"=-1,\"\"=-1,\"\"=-1,\"\"=-1,\"\"=-1,\"\"=-1,\"\"=-1,\"\"=-1,} 0",
                      "last#4 1 1 1 000 [] {} 0",
                  }))
            << int(options);
    }
    // The plain record's section: the head, three numbers and three bytes.
    const vfx::bytes plain =
        vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_net_prop(out, written[0]); });
    // That is 1 options byte, 5 letters and 1 byte more for the name, 4 for the id, 12 for the
    // numbers and 3 for the flags: 26 in all. The exact size proves that the unflagged lists left
    // no trace. It holds for the plain form, since the tagged one isn't written here.
    EXPECT_EQ(plain.size(), 1 + std::string("plain").size() + 1 + 4 + 3 * 4 + 3);
}

TEST(type_records, player_properties_have_the_shared_id_and_32_bit_names)
{
    // These records are written without an id, and each loads with 0xFFFFFFFF. The empty middle
    // name must keep its place so that "lamp" stays at index 2, because the position of a name is
    // its bit number. A record with no names at all still reads 32 empty ones.
    const std::vector<vfx::player_prop_record> written = {{"upgrades", {"armor", "", "lamp"}}, {"perks", {}}};
    for (u8 options : both_forms) {
        const auto records =
            written_records<player_prop_rec>("player_props", written, vfx::write_player_prop, options);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].id, 0xFFFFFFFFu);
        std::vector<std::string> read;
        for (const str_shared& name : records[0].bit_names)
            read.push_back(name.c_str());
        EXPECT_EQ(read, bits({"armor", "", "lamp"}));
        EXPECT_EQ(records[1].bit_names.size(), 32u);
        EXPECT_STREQ(records[1].name.c_str(), "perks");
    }
}

TEST(type_records, languages_take_two_bits_of_their_props_byte)
{
    // A props byte and the text expected from it. Bit 0 is enabled and bit 1 is second_property:
    // 0xFD has bit 0 set and bit 1 clear and gives "10", while 0xFC has both clear and gives "00"
    // in spite of its six high bits.
    struct row {
        u8 props;
        const char* expected;
    };
    const row rows[] = {{3, "xx#1 11"}, {0xFC, "xx#1 00"}, {1, "xx#1 10"}, {2, "xx#1 01"}, {0xFD, "xx#1 10"}};
    for (const row& each : rows) {
        // The section is put together by hand so that the whole props byte can be chosen,
        // including bits the record doesn't take.
        const vfx::bytes data = vfx::type_table("language_type", 1, [&](u_archive& out, u32) {
            vfx::write_user_data(out, {"xx", 1});
            out.w_bool8_bits(0, "props", "bool8", each.props);
        });
        const auto records = read_records<language_type_rec>("language_type", data);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(fields(records[0]), each.expected) << int(each.props);
    }
}

TEST(type_records, weapon_and_diary_records_read_every_field_in_file_order)
{
    vfx::ui_item_record icon;
    icon.texture = "ui_weapons";
    icon.window_rect = {0, 0, 30, 40};
    vfx::ui_item_record bw = icon;
    bw.texture = "ui_bw";
    // Nonzero values stand at the start and in the very last slot, so a list read short or shifted
    // changes the text. 65535 is the largest u16 and would show a narrower or signed read.
    const std::vector<u16> presets = {1, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65535};
    for (u8 options : both_forms) {
        EXPECT_EQ(all_fields(written_records<class_icon_rec>(
                      "class_icons", std::vector<vfx::class_icon_record>{{"ranger", 4, icon, "class_ranger"}},
                      vfx::write_class_icon, options)),
                  (std::vector<std::string>{"ranger#4 ui_weapons 30 class_ranger"}));
        // The fields hold different values, so two of them read in the wrong order would change
        // the text. The second record has everything empty and checks that the first was read to
        // its exact end.
        EXPECT_EQ(all_fields(written_records<weapon_info_rec>(
                      "weapon_icons",
                      std::vector<vfx::weapon_info_record>{{"rifle", 2, icon, bw, 77, "d", "ld", 101, 50, 255, 9},
                                                           {"knife", 3, {}, {}, 0, "", "", 0, 0, 0, 0}},
                      vfx::write_weapon_info, options)),
                  (std::vector<std::string>{"rifle#2 ui_weapons/ui_bw 77 d/ld 101/50 255 9", "knife#3 / 0 / 0/0 0 0"}));
        // Records without a head: id 0 and no name, whatever else they hold.
        EXPECT_EQ(all_fields(written_records<weapon_attach_rec>(
                      "weapon_attaches",
                      std::vector<vfx::weapon_attach_record>{{2, {{1, 4}, {9, 0xFFFFFFFFu}}}, {3, {}}},
                      vfx::write_weapon_attach, options)),
                  (std::vector<std::string>{"#0 2 {1:4,9:4294967295,}", "#0 3 {}"}));
        std::string expected = "#0 1/200 ";
        for (u16 value : presets)
            expected += std::to_string(value) + ",";
        EXPECT_EQ(all_fields(written_records<trade_preset_rec>(
                      "trade_presets", std::vector<vfx::trade_preset_record>{{1, 200, presets}},
                      vfx::write_trade_preset, options)),
                  (std::vector<std::string>{expected}));
        // More notes than the record holds inside itself, in file order.
        EXPECT_EQ(all_fields(written_records<diary_level_rec>(
                      "levels",
                      std::vector<vfx::diary_level_record>{
                          {"Oska\\000", 5, "t", "c", "x", {{3, "c"}, {1, "a"}, {2, "b"}}}, {"l2", 6, "", "", "", {}}},
                      vfx::write_diary_level, options)),
                  (std::vector<std::string>{"Oska\\000#5 t/c/x {3:c,1:a,2:b,}", "l2#6 // {}"}));
    }
}

// ---- a record cut short ----------------------------------------------------

// Loads one record from the first `keep` bytes of an archive holding it
// (the options byte first).
template <class Record>
Record cut_record(const std::function<void(u_archive&)>& write, size_t keep)
{
    // Writes the plain form without a table around it and calls the record's load directly, so the
    // effect of the cut is seen on one record and not on a list.
    vfx::bytes data = vfx::archive_bytes(0, write);
    // If `keep` reached the full size, resize would cut nothing or even add zero bytes, and the
    // test would no longer test a short read. It is EXPECT and not ASSERT because ASSERT returns
    // without a value and can't be used in a function that returns a Record.
    EXPECT_LT(keep, data.size());
    data.resize(keep);
    Record record;
    record.load(*records_reader(data));
    return record;
}

TEST(type_records, a_record_cut_short_keeps_its_defaults)
{
    const size_t keep = 9;  // the options byte, the name "name" and part of the id
    EXPECT_EQ(fields(cut_record<sound_type_rec>(
                  [](u_archive& out) { vfx::write_sound_type(out, {"name", 5, 30.0f, 4, 2}); }, keep)),
              fields(sound_type_rec{}));
    // The extra 40 bytes move the cut past the ten bytes of options, name and id and into the run
    // of values, so some of them have been read whole before the data ends.
    EXPECT_EQ(fields(cut_record<behaviour_type_rec>(
                  [](u_archive& out) { vfx::write_behaviour_type(out, {"name", 5, {}}); }, keep + 40)),
              fields(behaviour_type_rec{}));
    EXPECT_EQ(fields(cut_record<damage_handle_rec>(
                  [](u_archive& out) {
                      vfx::write_damage_handle(out, {"name", 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
                  },
                  keep)),
              fields(damage_handle_rec{}));
    // Options, name, id, three numbers and three flag bytes take 1 + 5 + 4 + 12 + 3 = 25 bytes, so
    // 40 cuts inside the lists that the flags announce. The numbers and flags already read must be
    // dropped too.
    EXPECT_EQ(fields(cut_record<net_prop_rec>(
                  [](u_archive& out) { vfx::write_net_prop(out, {"name", 5, 1, 2, 3, 1, 1, {"a"}, 1, {4}}); }, 40)),
              fields(net_prop_rec{}));
    // With no id in this record, the name ends after byte 6 and the same cut falls among the bit
    // names. The name had been read whole, yet it must not stay.
    EXPECT_EQ(fields(cut_record<player_prop_rec>(
                  [](u_archive& out) { vfx::write_player_prop(out, {"name", {"a", "b"}}); }, keep)),
              fields(player_prop_rec{}));
    // Twelve bytes end two past the id, so the head is complete and the data stops in what follows
    // it.
    EXPECT_EQ(fields(cut_record<hud_particles_type_rec>(
                  [](u_archive& out) { vfx::write_hud_particles_type(out, {"name", 5, 1, "wipe"}); }, 12)),
              fields(hud_particles_type_rec{}));
    EXPECT_EQ(fields(cut_record<class_icon_rec>(
                  [](u_archive& out) { vfx::write_class_icon(out, {"name", 5, {}, "screen"}); }, keep)),
              fields(class_icon_rec{}));
    EXPECT_EQ(fields(cut_record<weapon_info_rec>(
                  [](u_archive& out) {
                      vfx::write_weapon_info(out, {"name", 5, {}, {}, 1, "d", "l", 2, 3, 4, 5});
                  },
                  keep)),
              fields(weapon_info_rec{}));
    // Cut inside the last attachment and the last note: nothing of the
    // record stays, not even the elements read whole.
    const auto attach = [](u_archive& out) { vfx::write_weapon_attach(out, {2, {{1, 4}, {2, 8}}}); };
    // The full length is measured by writing the record once, so the cut stays near the end even
    // if the layout of the record changes.
    EXPECT_EQ(fields(cut_record<weapon_attach_rec>(attach, vfx::archive_bytes(0, attach).size() - 2)),
              fields(weapon_attach_rec{}));
    EXPECT_EQ(fields(cut_record<trade_preset_rec>(
                  [](u_archive& out) { vfx::write_trade_preset(out, {1, 2, {3, 4}}); }, 20)),
              fields(trade_preset_rec{}));
    const auto diary = [](u_archive& out) {
        vfx::write_diary_level(out, {"name", 5, "t", "c", "x", {{1, "a"}, {2, "b"}, {3, "c"}}});
    };
    // One missing byte at the very end is enough to lose the record, with its title and its first
    // two notes.
    EXPECT_EQ(fields(cut_record<diary_level_rec>(diary, vfx::archive_bytes(0, diary).size() - 1)),
              fields(diary_level_rec{}));
}

// ---- a record's own save ---------------------------------------------------

// Loads `table` from the writer, saves every record with its own save and
// loads that again: equal records, and (when `same_bytes`) the writer's
// very bytes.
template <class Record, class Written>
void expect_round_trip(const char* table, const std::vector<Written>& written,
                       void (*write)(u_archive&, const Written&), bool same_bytes)
{
    // The data goes writer, load, save, load. The second load is compared with the first and not
    // with `written`, because loading may change values, as with degrees or flag bytes. The size
    // check comes first, since two empty lists would otherwise compare equal.
    for (u8 options : both_forms) {
        const vfx::bytes data = vfx::records_table(table, written, write, options);
        const auto first = read_records<Record>(table, data);
        ASSERT_EQ(first.size(), written.size()) << table;
        const vfx::bytes saved = saved_records(table, first, options);
        // Same bytes can be asked for just when the input is already in the form that load
        // produces: flags of 0 or 1 and sound ranges no lower than 0.001. A hit type written with
        // 255 loads as 1, so the original byte is gone.
        if (same_bytes) {
            EXPECT_EQ(saved, data) << table << " options " << int(options);
        }
        const auto second = read_records<Record>(table, saved);
        EXPECT_EQ(all_fields(second), all_fields(first)) << table << " options " << int(options);
    }
}

TEST(type_records, each_record_saved_by_itself_reads_back_equal)
{
    // Each case is a function without arguments because the record types differ and can't share
    // one list of data. An ASSERT that fails inside expect_round_trip leaves just that call, so
    // the later cases still run.
    const std::vector<std::function<void()>> cases = {
        [] {
            // 0.001 is the value that too small ranges are raised to; it must be saved as itself,
            // or every load and save would shift it.
            expect_round_trip<sound_type_rec>(
                "sound_type", std::vector<vfx::sound_type_record>{{"a", 1, 0.5f, 2, 3}, {"b", 0, 0.001f, 0, 255}},
                vfx::write_sound_type, true);
        },
        [] {
            expect_round_trip<hit_type_rec>("ehit_type", std::vector<vfx::hit_type_record>{{"a", 1, 1}, {"b", 2, 0}},
                                            vfx::write_hit_type, true);
        },
        [] {
            expect_round_trip<inner_shape_type_rec>(
                "inner_shape_type", std::vector<vfx::inner_shape_type_record>{{"a", 1, 0.4f}},
                vfx::write_inner_shape_type, true);
        },
        [] {
            expect_round_trip<shape_type_rec>("shape_type", std::vector<vfx::shape_type_record>{{"a", 1, 1}},
                                              vfx::write_shape_type, true);
        },
        [] {
            // Bytes are not compared for this type: the border is stored as an angle, held as a
            // cosine and saved through an approximate arc cosine. The fields overload leaves it
            // out for the same reason.
            vfx::behaviour_type_record written{"b", 7, {}};
            written.values.fill(2.5f);
            written.values[12] = 0.7f;
            expect_round_trip<behaviour_type_rec>(
                "behaviour_type", std::vector<vfx::behaviour_type_record>{written}, vfx::write_behaviour_type, false);
        },
        [] {
            // Degrees go to radians and back, and the rounding may change the last bits, so the
            // comparison is by text and not by bytes.
            expect_round_trip<damage_handle_rec>(
                "damage_handle_presets",
                std::vector<vfx::damage_handle_record>{
                    {"d", 3, 60.0f, 5.0f, 3000, 500, 1000, -45.0f, 90.0f, 2.0f, 1.5f, 6000, 1, 0, 1}},
                vfx::write_damage_handle, false);
        },
        [] {
            expect_round_trip<achievement_type_rec>(
                "achievement_types", std::vector<vfx::achievement_type_record>{{"a", 1, 9}},
                vfx::write_achievement_type, true);
        },
        [] {
            vfx::ui_item_record icon;
            icon.texture = "ui_icons";
            icon.window_rect = {1, 2, 30, 40};
            icon.color = 0x80FF00FFu;
            expect_round_trip<achievement_icon_rec>(
                "achievements_icons", std::vector<vfx::achievement_icon_record>{{"a", 1, icon}, {"b", 2, {}}},
                vfx::write_achievement_icon, true);
        },
        [] {
            expect_round_trip<hud_particles_type_rec>(
                "hud_particles_type", std::vector<vfx::hud_particles_type_record>{{"a", 1, 1, "wipe"}},
                vfx::write_hud_particles_type, true);
        },
        [] {
            // The second record carries both lists, each shorter than its full length. Saving must
            // write the padding as the writer did, empty names and -1 values, for the bytes to
            // match.
            expect_round_trip<net_prop_rec>(
                "net_props",
                std::vector<vfx::net_prop_record>{{"plain", 1, -5, 2, 9, 1, 0, {}, 0, {}},
                                                  {"both", 2, 0, 1, 2, 0, 1, {"x", "y"}, 1, {3, 7, -1}}},
                vfx::write_net_prop, true);
        },
        [] {
            expect_round_trip<player_prop_rec>("player_props",
                                               std::vector<vfx::player_prop_record>{{"p", {"a", "b"}}, {"q", {}}},
                                               vfx::write_player_prop, true);
        },
        [] {
            vfx::ui_item_record icon;
            icon.texture = "ui_classes";
            expect_round_trip<class_icon_rec>("class_icons",
                                              std::vector<vfx::class_icon_record>{{"a", 1, icon, "screen"}},
                                              vfx::write_class_icon, true);
            expect_round_trip<weapon_info_rec>(
                "weapon_icons", std::vector<vfx::weapon_info_record>{{"w", 2, icon, {}, 7, "d", "l", 1, 2, 3, 4}},
                vfx::write_weapon_info, true);
            expect_round_trip<weapon_attach_rec>("weapon_attaches",
                                                 std::vector<vfx::weapon_attach_record>{{2, {{1, 4}}}, {3, {}}},
                                                 vfx::write_weapon_attach, true);
            expect_round_trip<trade_preset_rec>("trade_presets",
                                                std::vector<vfx::trade_preset_record>{{1, 2, {0, 5}}},
                                                vfx::write_trade_preset, true);
            expect_round_trip<diary_level_rec>(
                "levels", std::vector<vfx::diary_level_record>{{"l", 1, "t", "c", "x", {{1, "a"}, {2, "b"}, {3, "c"}}}},
                vfx::write_diary_level, true);
        },
        [] {
            // Uses the bare head as a record of its own. The empty name with id 4 checks that a
            // name of no length is still written and read.
            expect_round_trip<user_data_rec>("dlc_tokens", std::vector<vfx::user_data_record>{{"base", 0}, {"", 4}},
                                             vfx::write_user_data, true);
        },
    };
    for (const auto& each : cases)
        each();

    // The behaviour border comes back through the fitted arc cosine.
    for (float cosine : {1.0f, 0.9f, 0.5f, 0.0f, -0.3f, -1.0f})
        EXPECT_NEAR(std::cos(behaviour_border_angle(cosine)), cosine, 0.035f) << cosine;
}

TEST(type_records, extended_token_lists_add_their_group_tokens)
{
    // A token with a null name marks the end of a list. The extended lists must finish with
    // exactly one, whether or not the source list had it.
    const u_token terminator{nullptr, 0};
    u_vector<u_token> hits;
    ASSERT_TRUE(hits.push_back(u_token{"bullet", 0}));
    ASSERT_TRUE(hits.push_back(u_token{"fall", 2}));
    ASSERT_TRUE(hits.push_back(terminator));
    const u_vector<u_token> none;

    // Null names are replaced by "(null)" because a std::string can't be built from a null
    // pointer.
    const auto texts = [](const u_vector<u_token>& tokens) {
        std::vector<std::string> out;
        for (const u_token& token : tokens)
            out.push_back(std::string(token.name ? token.name : "(null)") + "=" + std::to_string(token.value));
        return out;
    };
    // The same vector is used for all four calls on purpose: each call must replace what the one
    // before left. After the call with `none`, "bullet" and "fall" are gone.
    u_vector<u_token> extended;
    // "any" goes after the last real token and before the terminator. Placed behind it, the token
    // would be missed by code that stops at the null name.
    extend_hit_type_tokens(hits, extended);
    EXPECT_EQ(texts(extended), (std::vector<std::string>{"bullet=0", "fall=2", "any=255", "(null)=0"}));
    extend_hit_type_tokens(none, extended);
    EXPECT_EQ(texts(extended), (std::vector<std::string>{"any=255", "(null)=0"}));
    // Here the group tokens come first and the source tokens follow, with the terminator still
    // last. An empty source still gives the two groups and a terminator.
    extend_hud_particles_tokens(hits, extended);
    EXPECT_EQ(texts(extended),
              (std::vector<std::string>{"All=255", "Controlled=254", "bullet=0", "fall=2", "(null)=0"}));
    extend_hud_particles_tokens(none, extended);
    EXPECT_EQ(texts(extended), (std::vector<std::string>{"All=255", "Controlled=254", "(null)=0"}));
}

} // namespace
