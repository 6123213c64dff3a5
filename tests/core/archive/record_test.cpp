// Records: every field type written and read through a record_writer and a
// record_reader, one for each record or one walking the whole array, gives
// the bytes and the values of the archive's own field operations, in every
// option mode, across the storage's growth, and on short data fails the
// same way without reading outside it.

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "archive_fixtures.h"
#include "core/archive/archive_record.h"

using namespace archive_test;
using namespace archive_def;

// Named, so that these helpers stay apart from those of the other tests
// compiled in one unit with them; the tests are in it too.
namespace record_cases {

const u8 record_modes[] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x11, 0x12, 0x14, 0x18, 0x30, 0x32, 0x34, 0x35, 0x3F};

// Longer than the 32 bytes a record copies inline.
const char long_name[] = "a_class_name_long_enough_to_leave_the_inline_copy_behind";

str_shared name_of(u32 i)
{
    switch (i % 5) {
    case 0: return str_shared("crate");
    case 1: return str_shared(long_name);
    case 2: return str_shared();
    case 3: return str_shared("");
    default: return str_shared("crate", 1);
    }
}

template <class Out>
void save_fields(Out& out, u32 i)
{
    const float f = float(i) * 0.25f;
    matrix_43T pose{};
    pose.m[2][3] = f;
    out.w_u8(0, "u8", "u8", u8(i));
    out.w_u16(0, "u16", "u16", u16(i * 3));
    out.w_str(0, "name", "stringz", name_of(i));
    out.w_u32(0, "u32", "u32", i * 2654435761u);
    out.w_s32(0, "s32", "s32", -s32(i));
    out.w_bool(0, "bool", "bool", (i & 1) != 0);
    out.w_bool8_bits(0, "bool8", "bool8", u8(i * 7));
    out.w_str(key_crc, "class", "stringz", name_of(i + 1));
    out.w_fp32(0, "fp32", "fp32", f);
    out.w_angle(0, "angle", "angle, fp32", -f);
    out.w_vec2f(0, "vec2f", "vec2f", {f, 1});
    out.w_vec3f(0, "vec3f", "vec3f", {f, 2, 3});
    out.w_vec4f(0, "vec4f", "vec4f", {f, 4, 5, 6});
    out.w_ang2f(0, "ang2f", "ang2f", {1, f});
    out.w_ang3f(0, "ang3f", "ang3f", {1, 2, f});
    out.w_vec3i(0, "vec3i", "vec3i", {s32(i), -1, 2});
    out.w_vec4i(0, "vec4i", "vec4i", {s32(i), -1, 2, 3});
    out.w_vec4s16(0, "vec4s16", "vec4s16", {s16(i), -1, 2, 3});
    out.w_color_u32(0, "color", "color, u32", 0xFF000000u | i);
    out.w_color_vec4f(0, "colorf", "color, vec4f", {f, 0, 1, 1});
    out.w_flags8(0, "flags8", "flags8", u8(i));
    out.w_flags16(0, "flags16", "flags16", u16(i << 4));
    out.w_flags32(0, "flags32", "flags32", i << 12);
    out.w_pose_43T(0, "pose", "pose, matrix_43T", pose);
    out.w_entity_link(0, "owner", "entity_link, uobject_link", u16(i));
    // A typed reference: its own type as the outer tag.
    out.w_str(0, "model", "ref_model", name_of(i + 4));
    out.w_cover_link(0, "cover", nullptr, u16(i + 1));
}

// What a loader sees of a record, as text added to `seen`: in place and in
// the values' shortest exact form, since the cut-data case reads tens of
// thousands of records, and temporary strings were most of its time.
template <class In>
void load_fields(In& in, std::string& seen)
{
    auto add = [&](double value) {
        char text[32];
        seen.append(text, std::to_chars(text, text + sizeof(text), value).ptr);
        seen += ' ';
    };
    auto add_text = [&](const str_shared& text) {
        seen += '\'';
        seen += text.c_str();
        seen += "' ";
    };
    add(in.r_u8(0, "u8"));
    add(in.r_u16(0, "u16"));
    add_text(in.r_str(0, "name"));
    add(in.r_u32(0, "u32"));
    add(in.r_s32(0, "s32"));
    add(in.r_bool(0, "bool"));
    add(in.r_bool8(0, "bool8"));
    add_text(in.r_str_borrowed(key_crc, "class"));
    add(in.r_fp32(0, "fp32"));
    add(in.r_angle(0, "angle"));
    add(in.r_vec2f(0, "vec2f").y);
    add(in.r_vec3f(0, "vec3f").x);
    add(in.r_vec4f(0, "vec4f").w);
    add(in.r_ang2f(0, "ang2f").y);
    add(in.r_ang3f(0, "ang3f").z);
    add(in.r_vec3i(0, "vec3i").x);
    add(in.r_vec4i(0, "vec4i").w);
    add(in.r_vec4s16(0, "vec4s16").x);
    add(in.r_color_u32(0, "color"));
    add(in.r_color_vec4f(0, "colorf").x);
    add(in.r_flags8(0, "flags8"));
    add(in.r_flags16(0, "flags16"));
    add(in.r_flags32(0, "flags32"));
    add(in.r_pose_43T(0, "pose").m[2][3]);
    add(in.r_entity_link(0, "owner").id);
    in.r_debug_info_impl(0, "model", "ref_model");
    add_text(in.r_str(0, "model", 1));
    add(in.r_cover_link(0, "cover").id);
}

// How the records of an array are written and read: field by field through
// the archive, through a record of their own each, or through one record
// walking the array.
enum class walk { fields, record_each, record_array };
const walk record_walks[] = {walk::record_each, walk::record_array};

// 150 records grow the storage several times.
void save_all(u_archive& out, walk how, u32 count = 150)
{
    auto rows = out.w_array(0, "rows", nullptr, count);
    if (how == walk::record_array) {
        record_array_writer records(*rows);
        for (u32 i = 0; i < count; ++i)
            save_fields(*records.next(), i);
        return;
    }
    for (u32 i = 0; i < count; ++i) {
        u_archive& row = **rows->next();
        if (how == walk::record_each) {
            record_writer rec(row);
            save_fields(rec, i);
        } else {
            save_fields(row, i);
        }
    }
}

std::string load_all(u_archive& in, walk how)
{
    std::string seen;
    auto rows = in.r_array(0, "rows", nullptr);
    if (!rows)
        return seen;
    if (how == walk::record_array) {
        for (record_array_reader records(*rows); record_reader* rec = records.next();) {
            load_fields(*rec, seen);
            seen += '\n';
        }
        return seen;
    }
    for (auto* row = rows->next(); *row; row = rows->next()) {
        if (how == walk::record_each) {
            record_reader rec(**row);
            load_fields(rec, seen);
        } else {
            load_fields(**row, seen);
        }
        seen += '\n';
    }
    return seen;
}

// The names stay interned while a test runs: key_crc reads a name back only
// then.
struct interned_names {
    str_shared names[5] = {name_of(0), name_of(1), name_of(2), name_of(3), name_of(4)};
};

TEST(archive_record, same_bytes_and_values_as_the_archive_in_every_mode)
{
    const interned_names names;
    for (u8 options : record_modes) {
        SCOPED_TRACE(int(options));
        const bytes by_fields = write_archive(options, [](u_archive& out) { save_all(out, walk::fields); });
        reading fields_in(by_fields);
        const std::string expected = load_all(*fields_in, walk::fields);
        EXPECT_NE(expected.find(long_name), std::string::npos);
        for (walk how : record_walks) {
            SCOPED_TRACE(int(how));
            const bytes by_records = write_archive(options, [&](u_archive& out) { save_all(out, how); });
            EXPECT_TRUE(by_records == by_fields);
            reading records_in(by_fields);
            EXPECT_EQ(load_all(*records_in, how), expected);
            EXPECT_FALSE(records_in->failed());
        }
    }
}

// Records written at every offset of a growing storage: a field that does
// not fit the room left makes the storage grow in the middle of a record.
TEST(archive_record, fields_across_the_growth_of_the_storage)
{
    for (u32 offset = 0; offset < 40; ++offset) {
        SCOPED_TRACE(offset);
        auto save = [&](u_archive& out, walk how) {
            for (u32 i = 0; i < offset; ++i)
                out.w_u8(0, "pad", "u8", u8(i));
            save_all(out, how);
        };
        const bytes by_fields = write_archive(0x10, [&](u_archive& out) { save(out, walk::fields); });
        for (walk how : record_walks)
            EXPECT_TRUE(write_archive(0x10, [&](u_archive& out) { save(out, how); }) == by_fields) << int(how);
    }
}

// Cut at every length, the records read what the archive reads, fail the
// archive with one line as it does, and never read past the data (the
// reader's copy is exactly as large as the cut bytes).
TEST(archive_record, short_data_fails_as_the_archive_does)
{
    const interned_names names;
    for (u8 options : {u8(0x10), u8(0x12), u8(0x30), u8(0x34), u8(0x11), u8(0x00), u8(0x18)}) {
        SCOPED_TRACE(int(options));
        const bytes whole = write_archive(options, [](u_archive& out) {
            save_all(out, walk::fields, 5);
            out.w_u32(0, "last", "u32", 7);
        });
        for (size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            const bytes cut(whole.begin(), whole.begin() + length);
            struct outcome {
                std::string seen;
                bool failed;
                std::vector<std::string> lines;
            };
            auto load = [&](walk how) {
                log_capture log;
                reading in(cut);
                std::string seen = load_all(*in, how);
                seen += std::to_string(in->r_u32(0, "last"));
                return outcome{seen, in->failed(), log.lines()};
            };
            const outcome by_fields = load(walk::fields);
            for (walk how : record_walks) {
                SCOPED_TRACE(int(how));
                const outcome by_records = load(how);
                EXPECT_EQ(by_records.seen, by_fields.seen);
                EXPECT_EQ(by_records.failed, by_fields.failed);
                EXPECT_EQ(by_records.lines, by_fields.lines);
            }
        }
    }
}

// A walk that stops early hands its cursor back: the array goes on from
// the next record, field by field, and the archive after it.
TEST(archive_record, an_array_walk_left_early_hands_its_place_back)
{
    const interned_names names;
    for (u8 options : {u8(0x10), u8(0x34), u8(0x00), u8(0x11)}) {
        SCOPED_TRACE(int(options));
        const bytes whole = write_archive(options, [](u_archive& out) {
            save_all(out, walk::fields, 5);
            out.w_u32(0, "last", "u32", 7);
        });
        reading fields_in(whole);
        const std::string expected = load_all(*fields_in, walk::fields);

        reading in(whole);
        std::string seen;
        {
            auto rows = in->r_array(0, "rows", nullptr);
            ASSERT_TRUE(rows);
            {
                record_array_reader records(*rows);
                for (u32 i = 0; i < 2; ++i) {
                    load_fields(*records.next(), seen);
                    seen += '\n';
                }
            }
            for (auto* row = rows->next(); *row; row = rows->next()) {
                load_fields(**row, seen);
                seen += '\n';
            }
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(in->r_u32(0, "last"), 7u);
        EXPECT_FALSE(in->failed());
    }
}

} // namespace record_cases
