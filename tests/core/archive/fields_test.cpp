// Every field type written and read back in every option mode, and the
// exact bytes of the fields whose layout has rules of its own.

#include <gtest/gtest.h>

#include "archive_fixtures.h"
#include "core/fs/compression.h"
#include "core/math/constants.h"

using namespace archive_test;
using namespace archive_def;

namespace {

// Writes one value or more of each field type through an archive, reads it back, and for the
// fields with layout rules compares the exact bytes. The round trip pairs save_every_field with
// expect_every_field, which must name the same fields in the same order, since the data is read in
// sequence. The later tests build their input by hand with image, so a mistake shared by writer
// and reader cannot cancel out there. The option byte passed to write_archive comes first in the
// data and decides how the reader treats the rest.
const _matrix test_pose = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 1}};
const matrix_43T test_pose_43T = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}};

// T is spelled out by the callers because a list such as {10, 20, 30} would otherwise deduce int.
// A failed push_back is reported but does not stop the loop, so the vector returned may then be
// shorter than the list.
template <class Vector, class T>
Vector vector_of(std::initializer_list<T> values)
{
    Vector vector;
    for (const T& value : values)
        EXPECT_TRUE(vector.push_back(value));
    return vector;
}

// Any field added here needs its read at the same place in expect_every_field; in modes without
// debug tags nothing in the data names a field, so a swapped pair is simply read as the wrong
// values.
void save_every_field(u_archive& out)
{
    out.w_u8(0, "u8", "u8", 0xAB);
    out.w_u16(0, "u16", "u16", 0xBEEF);
    out.w_u32(0, "u32", "u32", 0xDEADBEEF);
    out.w_s32(0, "s32", "s32", -5);
    out.w_bool(0, "bool", "bool", true);
    // Flags take bits in list order: a is bit 0, b is bit 1 and c is bit 2, so true, false, true
    // gives 1 + 4 = 0x05.
    out.w_bool8(0, "bool8", "bool8", {{"a", true}, {"b", false}, {"c", true}});
    out.w_fp32(0, "fp32", "fp32", 1.5f);
    out.w_angle(0, "angle", "angle, fp32", 0.25f);
    out.w_vec2f(0, "vec2f", "vec2f", {1, 2});
    out.w_vec3f(0, "vec3f", "vec3f", {3, 4, 5});
    out.w_vec4f(0, "vec4f", "vec4f", {6, 7, 8, 9});
    out.w_ang2f(0, "ang2f", "ang2f", {0.5f, 0.75f});
    out.w_ang3f(0, "ang3f", "ang3f", {-1, -2, -3});
    out.w_vec3i(0, "vec3i", "vec3i", {-7, 8, 9});
    out.w_vec4i(0, "vec4i", "vec4i", {1, -2, 3, -4});
    out.w_vec4s16(0, "vec4s16", "vec4s16", {-32768, 32767, 0, 5});
    out.w_color_u32(0, "color", "color, u32", 0x80FF2010);
    out.w_color_vec4f(0, "colorf", "color, vec4f", {0.1f, 0.2f, 0.3f, 1});
    out.w_flags8(0, "flags8", "flags8", 0x81);
    out.w_flags16(0, "flags16", "flags16", 0x8001);
    out.w_flags32(0, "flags32", "flags32", 0x80000001);
    // The value is chosen to survive quantising exactly: 2 / 10 * 255 is the whole number 51. The
    // next field uses the upper end of its range for the same reason.
    out.w_fp32_q8(0, "q8", "fp32_q8", 2, 0, 10);
    out.w_fp32_q16(0, "q16", "fp32_q16", 32, -32, 32);
    out.w_pose(0, "pose", "pose, matrix", test_pose);
    out.w_pose_43T(0, "pose43", "pose, matrix_43T", test_pose_43T);
    out.w_entity_link(0, "entity", "entity_link, uobject_link", 17);
    out.w_cover_link(0, "cover", "cover_link, ucover_link", no_link);
    out.w_str(0, "name", "stringz", str_shared("door"));
    out.w_str(key_crc, "crc", "stringz", str_shared("door"));
    // A type other than "stringz" adds an outer debug tag before the string's own, which the
    // reading side has to skip by itself.
    out.w_str(0, "texture", "texture, str_shared", str_shared("stone"));
    out.w_str(0, "null", "stringz", str_shared());
    out.w_str(0, "empty", "stringz", str_shared(""));
    // The text has 40 characters, more than the 32 the string type is declared with, and must
    // still come back whole.
    out.w_stringz(0, u_string<32>("a text longer than thirty-two characters"));
    out.w_stringz(0, "plain");
    const u8 raw[] = {1, 2, 3, 4, 5};
    out.w_u8_array(0, "u8s", "u8_array", raw, 5);
    // The composite type name puts an outer tag in front of the array's own tag, as with the
    // texture string above.
    out.w_u16_array(0, "u16s", "tex_frame, u_vector<u16>", vector_of<u_vector<u16>, u16>({10, 20, 30}));
    out.w_u32_array(0, "u32s", "u32_array", vector_of<u_vector<u32>, u32>({1, 0xFFFFFFFF}));
    out.w_s32_array(0, "s32s", "s32_array", vector_of<u_vector<s32>, s32>({-1, 2}));
    out.w_fp32_array(0, "fp32s", "fp32_array", vector_of<u_vector<float>, float>({0.5f}));
    out.w_sdata_key_array(0, "ids", "sdata_key_array",
                          vector_of<u_vector16<u_identifier_typed<4>>, u_identifier_typed<4>>(
                              {u_identifier_typed<4>(11), u_identifier_typed<4>(22)}));
    // The null second element checks that an array stored by CRC keeps its place and count even
    // where there is no text.
    out.do_w_str_array(key_crc, "names", "str_array16",
                       vector_of<u_vector16<str_shared>, str_shared>({str_shared("door"), str_shared()}));
    out.do_w_str_array(0, "texts", "str_array16",
                       vector_of<u_vector16<u_string<32>>, u_string<32>>({u_string<32>("x"), u_string<32>("yz")}));
    // Acts as a sentinel: if an earlier field consumes too many or too few bytes, this value no
    // longer matches.
    out.w_u32(0, "last", "u32", 0x12345678);
}

// The ASSERT lines return from this function only, so after a wrong array size the remaining
// fields of that mode go unread while the calling test carries on. They stand before the element
// checks so that no index runs past a short vector.
void expect_every_field(u_archive& in)
{
    EXPECT_EQ(in.r_u8(0, "u8"), 0xAB);
    EXPECT_EQ(in.r_u16(0, "u16"), 0xBEEF);
    EXPECT_EQ(in.r_u32(0, "u32"), 0xDEADBEEF);
    EXPECT_EQ(in.r_s32(0, "s32"), -5);
    EXPECT_TRUE(in.r_bool(0, "bool"));
    EXPECT_EQ(in.r_bool8(0, "bool8"), 0x05);
    EXPECT_EQ(in.r_fp32(0, "fp32"), 1.5f);
    EXPECT_EQ(in.r_angle(0, "angle"), 0.25f);
    const _vec2<float> v2 = in.r_vec2f(0, "vec2f");
    EXPECT_EQ(v2.x, 1);
    EXPECT_EQ(v2.y, 2);
    const _vec3<float> v3 = in.r_vec3f(0, "vec3f");
    EXPECT_EQ(v3.z, 5);
    const _vec4<float> v4 = in.r_vec4f(0, "vec4f");
    EXPECT_EQ(v4.w, 9);
    EXPECT_EQ(in.r_ang2f(0, "ang2f").y, 0.75f);
    EXPECT_EQ(in.r_ang3f(0, "ang3f").x, -1);
    EXPECT_EQ(in.r_vec3i(0, "vec3i").x, -7);
    const _vec4<s32> v4i = in.r_vec4i(0, "vec4i");
    EXPECT_EQ(v4i.w, -4);
    const _vec4<s16> v4s = in.r_vec4s16(0, "vec4s16");
    EXPECT_EQ(v4s.x, -32768);
    EXPECT_EQ(v4s.y, 32767);
    EXPECT_EQ(v4s.w, 5);
    EXPECT_EQ(in.r_color_u32(0, "color"), 0x80FF2010u);
    // Exact equality is intended: the components are stored as plain floats, so even 0.3f must
    // return unchanged.
    EXPECT_EQ(in.r_color_vec4f(0, "colorf").z, 0.3f);
    EXPECT_EQ(in.r_flags8(0, "flags8"), 0x81);
    EXPECT_EQ(in.r_flags16(0, "flags16"), 0x8001);
    EXPECT_EQ(in.r_flags32(0, "flags32"), 0x80000001u);
    EXPECT_EQ(in.r_fp32_q8(0, "q8", 0, 10), 2.0f);
    EXPECT_EQ(in.r_fp32_q16(0, "q16", -32, 32), 32.0f);
    // The whole matrix can be compared bytewise because the last column of test_pose is 0, 0, 0,
    // 1, the column that r_pose fills in by itself.
    const _matrix pose = in.r_pose(0, "pose");
    EXPECT_EQ(memcmp(&pose, &test_pose, sizeof(pose)), 0);
    const matrix_43T pose43 = in.r_pose_43T(0, "pose43");
    EXPECT_EQ(memcmp(&pose43, &test_pose_43T, sizeof(pose43)), 0);
    EXPECT_EQ(in.r_entity_link(0, "entity").id, 17);
    EXPECT_FALSE(in.r_cover_link(0, "cover").valid());
    EXPECT_EQ(in.r_str(0, "name"), str_shared("door"));
    EXPECT_EQ(in.r_str(key_crc, "crc"), str_shared("door"));
    // Consumes the outer name and type pair in tagged modes. Without it r_str would skip that pair
    // as its own and take the inner name "texture" for the value.
    in.r_debug_info_impl(0, "texture", "texture, str_shared");
    EXPECT_EQ(in.r_str(0, "texture"), str_shared("stone"));
    // The text is compared, not the handle, because a null string comes back as empty text.
    EXPECT_STREQ(in.r_str(0, "null").c_str(), "");
    EXPECT_STREQ(in.r_str(0, "empty").c_str(), "");
    u_string<32> long_text;
    in.r_stringz(0, long_text);
    EXPECT_STREQ(long_text.c_str(), "a text longer than thirty-two characters");
    char plain[16];
    in.r_stringz(0, plain, sizeof(plain));
    EXPECT_STREQ(plain, "plain");
    u_vector32<u8> u8s;
    in.r_u8_array(0, "u8s", u8s);
    ASSERT_EQ(u8s.size(), 5u);
    EXPECT_EQ(u8s[4], 5);
    u_vector<u16> u16s;
    // Skips the outer "tex_frame" pair, so that r_u16_array finds its own tag next.
    in.r_debug_info_impl(0, "u16s", "tex_frame, u_vector<u16>");
    in.r_u16_array(0, "u16s", u16s);
    ASSERT_EQ(u16s.size(), 3u);
    EXPECT_EQ(u16s[2], 30);
    u_vector<u32> u32s;
    in.r_u32_array(0, "u32s", u32s);
    ASSERT_EQ(u32s.size(), 2u);
    EXPECT_EQ(u32s[1], 0xFFFFFFFFu);
    u_vector<s32> s32s;
    in.r_s32_array(0, "s32s", s32s);
    ASSERT_EQ(s32s.size(), 2u);
    EXPECT_EQ(s32s[0], -1);
    u_vector<float> fp32s;
    in.r_fp32_array(0, "fp32s", fp32s);
    ASSERT_EQ(fp32s.size(), 1u);
    EXPECT_EQ(fp32s[0], 0.5f);
    u_vector16<u_identifier_typed<4>> ids;
    EXPECT_EQ(in.r_sdata_key_array(0, "ids", ids), 2u);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[1].value(), 22u);
    u_vector16<str_shared> names;
    EXPECT_EQ(in.do_r_str_array(key_crc, "names", names, 0), 2u);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], str_shared("door"));
    EXPECT_STREQ(names[1].c_str(), "");
    u_vector16<u_string<32>> texts;
    EXPECT_EQ(in.do_r_str_array(0, "texts", texts), 2u);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[1].c_str(), "yz");
    EXPECT_EQ(in.r_u32(0, "last"), 0x12345678u);
    EXPECT_FALSE(in.failed());
}

} // namespace

// Runs the same save and check under many option bytes, so that tags, tables, chunks and long
// links are tested in combination as well as alone.
TEST(archive_fields, every_field_in_every_option_mode)
{
    const u8 modes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x07, 0x08, 0x09, 0x10, 0x11,
                        0x14, 0x15, 0x20, 0x21, 0x24, 0x30, 0x31, 0x34, 0x35, 0x3F};
    for (u8 options : modes) {
        // The cast makes the trace print a number; a u8 would be streamed as a character.
        SCOPED_TRACE(int(options));
        const bytes written = write_archive(options, save_every_field);
        reading in(written);
        // The reader can drop the table bit when the data is too short for a table, so this
        // confirms that the mode under test is really the one in use.
        EXPECT_EQ(in->options(), options);
        expect_every_field(*in);
        // Without the data chunk an owned table lies after the fields, on the lane.
        if ((options & (string_table | chunked)) != string_table) {
            // Skipped for modes such as 0x04 and 0x14, which have a table but no data chunk. In
            // 0x34 the data chunk ends the lane before the table, and in 0x10 no table follows.
            EXPECT_EQ(in->unread(), 0);
        }
    }
}

// Fields built on other fields write one name and type pair for each layer, outermost first, and
// only then the value. The exact bytes matter because a reader skips a fixed number of pairs for
// each call.
TEST(archive_fields, debug_tag_chains)
{
    const u32 stone_crc = compression::crc32("stone", 5);
    // save is a plain function pointer, so the lambdas in the table cannot capture; anything that
    // needs a local, such as stone_crc, belongs in expected.
    struct chain {
        const char* what;
        void (*save)(u_archive&);
        bytes expected;
    };
    // The typed string by CRC has the longest chain: its own type, then "stringcrc", then "u32",
    // then the four CRC bytes. With the type "stringz" the outer pair falls away and the chain
    // starts at "stringcrc".
    const chain chains[] = {
        {"typed string", [](u_archive& out) { out.w_str(0, "tex", "texture, str_shared", str_shared("stone")); },
         image().u8v(0x11).text("tex").text("texture, str_shared").text("tex").text("stringz").text("stone")},
        {"typed string by crc",
         [](u_archive& out) { out.w_str(key_crc, "tex", "texture, str_shared", str_shared("stone")); },
         image()
             .u8v(0x11)
             .text("tex")
             .text("texture, str_shared")
             .text("tex")
             .text("stringcrc")
             .text("tex")
             .text("u32")
             .u32v(stone_crc)},
        {"plain string by crc", [](u_archive& out) { out.w_str(key_crc, "tex", "stringz", str_shared("stone")); },
         image().u8v(0x11).text("tex").text("stringcrc").text("tex").text("u32").u32v(stone_crc)},
        {"flags", [](u_archive& out) { out.w_flags8(0, "f", "flags8", 3); },
         image().u8v(0x11).text("f").text("flags8").text("f").text("u8").u8v(3)},
        {"string array",
         [](u_archive& out) {
             // One element is enough to show the layers: the array's pair, a tagged u16 count of
             // 1, then the element with its own pair under the array's name.
             u_vector16<str_shared> names;
             EXPECT_TRUE(names.push_back(str_shared("a")));
             out.do_w_str_array(0, "n", "str_array16", names);
         },
         image().u8v(0x11).text("n").text("str_array16").text("n").text("u16").u16v(1).text("n").text("stringz").text(
             "a")},
    };
    for (const chain& each : chains) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(write_archive(0x11, each.save), each.expected);
    }
}

TEST(archive_fields, crc_strings_read_back_only_when_interned)
{
    // The handle is held for the whole test so that "door" stays interned and its CRC can be
    // turned back into text.
    const str_shared door("door");
    // The CRC is computed from the 20 characters directly, since making a str_shared of the text
    // would intern it and spoil the case.
    const u32 unknown = compression::crc32("never interned: 7f3a", 20);
    reading in(image().u8v(0x10).u32v(door.crc()).u32v(unknown));
    EXPECT_EQ(in->r_str(key_crc, "a"), door);
    // An unknown CRC gives the null string and is not an error, so callers cannot tell it from a
    // stored null.
    EXPECT_EQ(in->r_str(key_crc, "b"), str_shared());
    EXPECT_FALSE(in->failed());

    // The null string is stored as CRC 0.
    EXPECT_EQ(write_archive(0x10, [](u_archive& out) { out.w_str(key_crc, "a", "stringz", str_shared()); }),
              bytes(image().u8v(0x10).u32v(0)));
}

TEST(archive_fields, strings_take_the_type_the_reader_asks_for)
{
    // The 4 is the string type, not a length, although "door" happens to have four letters; the
    // last check would fail if it were a length.
    const str_shared typed("door", 4);
    // Covers text stored inline (0x10) and text reached through a table index (0x14).
    for (u8 options : {0x10, 0x14}) {
        SCOPED_TRACE(int(options));
        reading in(write_archive(options, [&](u_archive& out) {
            out.w_str(0, "a", "stringz", typed);
            out.w_str(0, "b", "stringz", str_shared("door"));
        }));
        EXPECT_EQ(in->r_str(0, "a", 4), typed);
        const str_shared plain = in->r_str(0, "b", 0);
        EXPECT_EQ(plain, str_shared("door"));
        // Handles with the same text but different types are unequal, so a caller asking for the
        // wrong type gets a string that fails to match.
        EXPECT_FALSE(plain == typed);
    }
}

// An entry without a name leaves its bit clear even when its value is true. Here bits 0 and 2 are
// set, giving 0x05; counting the nameless entry at bit 3 would give 0x0D.
TEST(archive_fields, bool8_sets_the_bits_of_named_true_flags)
{
    const bytes written = write_archive(0x10, [](u_archive& out) {
        out.w_bool8(0, "f", "bool8", {{"a", true}, {"b", false}, {"c", true}, {nullptr, true}, {"e", false}});
    });
    EXPECT_EQ(written, bytes(image().u8v(0x10).u8v(0x05)));
}

// Only three floats a row are stored, 12 in all, and the reader supplies w: 0 for the three axes
// and 1 for the position row.
TEST(archive_fields, pose_gets_an_identity_last_column)
{
    image file;
    file.u8v(0x10);
    // Stores 1 to 12 in order, so row r starts at 3 * r + 1; row 2, for instance, has x = 7 and z
    // = 9.
    for (u32 i = 0; i < 12; ++i)
        file.f32(float(i + 1));
    reading in(file);
    const _matrix pose = in->r_pose(0, "pose");
    const _vector rows[4] = {pose.i, pose.j, pose.k, pose.c};
    for (u32 r = 0; r < 4; ++r) {
        EXPECT_EQ(rows[r].x, float(3 * r + 1));
        EXPECT_EQ(rows[r].z, float(3 * r + 3));
        EXPECT_EQ(rows[r].w, r == 3 ? 1.0f : 0.0f);
    }
}

TEST(archive_fields, scalar_arrays)
{
    // A u16 array of 0 elements consumes its two count bytes.
    reading empty(image().u8v(0x10).u16v(0).u32v(9));
    // Starts with one element so that a count of 0 has to empty the vector, not merely leave it
    // alone.
    u_vector<u16> values;
    EXPECT_TRUE(values.push_back(1));
    empty->r_u16_array(0, "a", values);
    EXPECT_EQ(values.size(), 0u);
    EXPECT_EQ(empty->r_u32(0, "b"), 9u);

    // A u8 array larger than the vector grows it to exactly the count.
    const u8 data[] = {1, 2, 3, 4, 5, 6, 7};
    // The count before u8 data is four bytes wide, unlike the two bytes before u16 data above.
    reading grown(image().u8v(0x10).u32v(7).raw(data, 7));
    u_vector32<u8> bytes_out;
    // Room for 2 is less than the 7 stored, which forces the reader to reallocate; the capacity
    // check then rules out growth with slack.
    bytes_out.reserve(2);
    grown->r_u8_array(0, "a", bytes_out);
    EXPECT_EQ(bytes_out.size(), 7u);
    EXPECT_EQ(bytes_out.capacity(), 7u);
    EXPECT_EQ(memcmp(bytes_out.data(), data, 7), 0);
}

TEST(archive_fields, char_strings_are_cut_to_the_buffer)
{
    reading in(image().u8v(0x10).text("abcdef").u32v(5));
    // Filled with x so that a missing terminator would show: a buffer of 4 must end up as three
    // characters and a zero.
    char text[4] = {'x', 'x', 'x', 'x'};
    in->r_stringz(0, text, sizeof(text));
    EXPECT_STREQ(text, "abc");
    // The characters that did not fit, and the terminator, are still consumed, so the next field
    // starts in the right place.
    EXPECT_EQ(in->r_u32(0, "next"), 5u);
}
