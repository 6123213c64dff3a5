#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "core/memory/u_memory.h"
#include "core/strings/sz.h"

namespace {

// A buffer with guard bytes on both sides, to catch writes past the size.
struct guarded {
    static constexpr u32 guard = 16;
    static constexpr char mark = '#';
    char bytes[guard + 256 + guard];
    u32 size;

    explicit guarded(u32 size_) : size(size_) { std::memset(bytes, mark, sizeof bytes); }
    char* buffer() { return bytes + guard; }
    bool intact() const
    {
        for (u32 i = 0; i < guard; ++i) {
            if (bytes[i] != mark || bytes[guard + size + i] != mark)
                return false;
        }
        return true;
    }
};

} // namespace

TEST(sz_printf, keeps_at_most_size_minus_two_characters)
{
    struct row {
        u32 size;
        const char* out;
    };
    const row rows[] = {{4, "ab"}, {1, ""}, {2, ""}, {8, "abcdef"}, {20, "abcdefgh"}};
    for (const row& r : rows) {
        guarded g(r.size);
        EXPECT_EQ(sz_printf(g.buffer(), r.size, "%s", "abcdefgh"), g.buffer());
        EXPECT_STREQ(g.buffer(), r.out) << r.size;
        EXPECT_TRUE(g.intact()) << r.size;
    }
    guarded none(0);
    sz_printf(none.buffer(), 0, "%s", "x");
    EXPECT_TRUE(none.intact());
}

TEST(sz_dup, copies_into_the_main_heap)
{
    char* copy = sz_dup("text");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "text");
    memory().main_realloc(copy, 0, 1, nullptr);
    EXPECT_EQ(sz_dup(nullptr), nullptr);
}

TEST(sz_items, count)
{
    struct row {
        const char* text;
        char separator;
        u32 count;
    };
    const row rows[] = {
        {nullptr, ',', 0}, {"", ',', 0},   {"a", ',', 1},    {"a,,b", ',', 3},
        {"a,b,", ',', 2},  {",", ',', 1},  {",a", ',', 2},   {"a b c", ' ', 3},
        {"abc", 0, 1},
    };
    for (const row& r : rows)
        EXPECT_EQ(sz_item_count(r.text, r.separator), r.count) << (r.text ? r.text : "null");
}

TEST(sz_items, single_item)
{
    struct row {
        const char* text;
        u32 index;
        const char* fallback;
        bool trim;
        const char* out;
    };
    const row rows[] = {
        {"a,,b", 1, "x", false, ""},    {"a,b", 5, "x", false, "x"},
        {"a,b", 1, "x", false, "b"},    {"a,b,", 2, "x", false, ""},
        {"a,b,", 3, "x", false, "x"},   {nullptr, 0, "d", false, "d"},
        {" a , b ", 1, "", true, "b"},  {" a , b ", 1, "", false, " b "},
        {"a,b", 9, "  pad ", true, "pad"}, {"\x80 ,x", 0, "", true, "\x80"},
        {"a,b", 7, nullptr, false, ""},
    };
    for (const row& r : rows) {
        char buffer[32];
        EXPECT_STREQ(sz_item(r.text, r.index, buffer, sizeof buffer, ',', r.fallback, r.trim),
                     r.out);
        u_string<32> s("old");
        EXPECT_STREQ(sz_item(r.text, r.index, s, ',', r.fallback, r.trim), r.out);
    }
}

TEST(sz_items, item_positions)
{
    const char* text = "ab,cd,";
    EXPECT_EQ(sz_item_pos(text, 0, ','), text);
    EXPECT_EQ(sz_item_pos(text, 1, ','), text + 3);
    EXPECT_EQ(sz_item_pos(text, 2, ','), text + 6);
    EXPECT_EQ(sz_item_pos(text, 3, ','), nullptr);
    EXPECT_EQ(sz_item_pos(nullptr, 0, ','), nullptr);
    char buffer[8];
    EXPECT_STREQ(sz_copy_first("first,second", buffer, sizeof buffer, ','), "first");
}

TEST(sz_items, ranges)
{
    struct row {
        const char* text;
        u32 first;
        u32 count;
        const char* out;
    };
    const row rows[] = {
        {"a,b,c,d", 1, 2, "b,c"}, {"a,b,c,d", 0, 1, "a"}, {"a,b,c,d", 2, 9, "c,d"},
        {"a,b,c,d", 4, 1, ""},    {"a,,c", 0, 2, "a,"},  {"a,b,", 1, 5, "b,"},
    };
    for (const row& r : rows) {
        char buffer[32];
        EXPECT_STREQ(sz_items(r.text, r.first, r.count, buffer, sizeof buffer, ','), r.out);
        u_string<32> s;
        EXPECT_STREQ(sz_items(r.text, r.first, r.count, s, ','), r.out);
    }
    char buffer[4] = "old";
    EXPECT_EQ(sz_items("a,b", 0, 0, buffer, sizeof buffer, ','), nullptr);
    EXPECT_STREQ(buffer, "old");
    u_string<32> s("kept");
    EXPECT_STREQ(sz_items("a,b", 0, 0, s, ','), "kept");
}

TEST(sz_items, iterator_walks_items_and_skips_a_trailing_empty_one)
{
    const char* cursor = "a,,b c , d ,";
    const char* expected[] = {"a", "", "b c ", " d "};
    char buffer[16];
    for (const char* item : expected) {
        ASSERT_EQ(sz_item_it(cursor, ',', buffer, sizeof buffer, false), buffer);
        EXPECT_STREQ(buffer, item);
    }
    EXPECT_EQ(sz_item_it(cursor, ',', buffer, sizeof buffer, false), nullptr);
    EXPECT_STREQ(buffer, "");

    cursor = " x ,y";
    u_string<32> s;
    EXPECT_TRUE(sz_item_it(cursor, ',', s, true));
    EXPECT_STREQ(s.c_str(), "x");
    EXPECT_TRUE(sz_item_it(cursor, ',', s, true));
    EXPECT_STREQ(s.c_str(), "y");
    EXPECT_FALSE(sz_item_it(cursor, ',', s, true));

    const char* null_cursor = nullptr;
    EXPECT_FALSE(sz_item_it(null_cursor, ',', s, false));
}

TEST(sz_items, replace)
{
    struct row {
        const char* text;
        u32 first;
        u32 last;
        const char* with;
        const char* out;
    };
    const row rows[] = {
        {"a,b,c", 1, 1, "X", "a,X,c"},     {"a,b,c,d", 1, 2, "X", "a,X,d"},
        {"a,b,c", 5, 5, "X", "a,b,c"},     {"a,b,c", 2, 2, "XYZ", "a,b,XYZ"},
        {"a,b,c", 0, 0, "", ",b,c"},       {"a,b,c", 1, 9, "X", "a,X"},
        {"a,,c", 1, 1, "B", "a,B,c"},      {"a,b,", 2, 2, "C", "a,b,C"},
    };
    for (const row& r : rows) {
        char buffer[32];
        EXPECT_STREQ(sz_replace_items(r.text, r.first, r.last, r.with, buffer, sizeof buffer, ','),
                     r.out);
        if (r.first == r.last) {
            EXPECT_STREQ(sz_replace_item(r.text, r.first, r.with, buffer, sizeof buffer, ','),
                         r.out);
        }
    }
}

TEST(sz_items, token_tables)
{
    const u_token table[] = {{"low", 1}, {"high", 2}, {"High", 3}, {nullptr, 0}};
    EXPECT_EQ(sz_parse_item("high", table), 2u);
    EXPECT_EQ(sz_parse_item("High", table), 3u);
    EXPECT_EQ(sz_parse_item("hig", table), 0xFFFFFFFFu);
    EXPECT_EQ(sz_parse_item("highest", table), 0xFFFFFFFFu);
    EXPECT_EQ(sz_parse_item(nullptr, table), 0xFFFFFFFFu);
    EXPECT_EQ(sz_parse_item("x,low,high", 1, table), 1u);
    EXPECT_EQ(sz_parse_item("x,low,high", 2, table), 2u);
    EXPECT_EQ(sz_parse_item("x,low,high", 3, table), 0xFFFFFFFFu);
}

TEST(sz_edit, trims)
{
    struct row {
        const char* in;
        const char* both;
        const char* left;
        const char* right;
    };
    const row rows[] = {
        {"ab  ", "ab", "ab  ", "ab"},
        {"   ", "", "", ""},
        {"", "", "", ""},
        {"\t a b\x01\n", "a b", "a b\x01\n", "\t a b"},
        {"\x80 x \xff", "\x80 x \xff", "\x80 x \xff", "\x80 x \xff"},
    };
    for (const row& r : rows) {
        char buffer[16];
        std::strcpy(buffer, r.in);
        EXPECT_STREQ(sz_trim(buffer), r.both);
        std::strcpy(buffer, r.in);
        EXPECT_STREQ(sz_trim_left(buffer), r.left);
        std::strcpy(buffer, r.in);
        EXPECT_STREQ(sz_trim_right(buffer), r.right);
    }
    EXPECT_EQ(sz_trim(nullptr), nullptr);
}

TEST(sz_edit, change_symbol)
{
    char text[] = "a\\b\\c";
    EXPECT_STREQ(sz_change_symbol(text, '\\', '/'), "a/b/c");
}

TEST(sz_edit, replace_first_is_bounded_by_the_buffer)
{
    struct row {
        const char* in;
        u32 size;
        const char* pattern;
        const char* with;
        const char* out;
    };
    const row rows[] = {
        {"one two two", 32, "two", "2", "one 2 two"},
        {"one two", 32, "two", "three", "one three"},
        {"one two", 32, "six", "6", "one two"},
        {"one two", 32, "", "6", "one two"},
        {"abc", 32, "b", "", "ac"},
        {"abcdef", 8, "b", "XXXX", "aXXXXcd"},
        {"abcdef", 8, "e", "WXYZ", "abcdWXY"},
        {"abcdef", 7, "a", "0123456789", "012345"},
    };
    for (const row& r : rows) {
        guarded g(r.size);
        std::strcpy(g.buffer(), r.in);
        EXPECT_STREQ(sz_replace_first(g.buffer(), r.size, r.pattern, r.with), r.out) << r.in;
        EXPECT_TRUE(g.intact()) << r.in;
    }
}

TEST(sz_bounds, every_writer_stops_at_its_size)
{
    const char* list = "alpha,beta,gamma";
    guarded g(5);
    EXPECT_STREQ(sz_item(list, 1, g.buffer(), g.size, ',', "", false), "beta");
    EXPECT_STREQ(sz_item(list, 2, g.buffer(), g.size, ',', "", false), "gamm");
    EXPECT_STREQ(sz_copy_first(list, g.buffer(), g.size, ','), "alph");
    EXPECT_STREQ(sz_items(list, 0, 3, g.buffer(), g.size, ','), "alph");
    const char* cursor = list;
    EXPECT_STREQ(sz_item_it(cursor, ',', g.buffer(), g.size, false), "alph");
    EXPECT_STREQ(cursor, "beta,gamma");
    EXPECT_STREQ(sz_replace_item(list, 0, "A", g.buffer(), g.size, ','), "A,be");
    EXPECT_STREQ(sz_replace_items(list, 1, 2, "B", g.buffer(), g.size, ','), "alph");
    EXPECT_STREQ(sz_display_path(g.buffer(), g.size, "a/b/c/d/e", 20, '/'), "...e");
    EXPECT_STREQ(sz_timestamp(g.buffer(), g.size), "202");
    EXPECT_TRUE(g.intact());

    guarded empty(0);
    sz_item(list, 1, empty.buffer(), 0, ',', "", false);
    sz_items(list, 0, 2, empty.buffer(), 0, ',');
    sz_replace_items(list, 0, 1, "x", empty.buffer(), 0, ',');
    sz_display_path(empty.buffer(), 0, "a/b", 2, '/');
    EXPECT_TRUE(empty.intact());
}

TEST(sz_match, wildcards)
{
    struct row {
        const char* text;
        const char* pattern;
        bool match;
    };
    const row rows[] = {
        {"level_01", "level_??", true}, {"abc", "*", true},     {"abc", "a?", false},
        {"", "*", true},                {"", "", true},         {"", "?", false},
        {"abc", "a*c", true},           {"abc", "*b*", true},   {"abc", "*d*", false},
        {"abc", "abc**", true},         {"aXbXc", "a*b*c", true}, {"abcbd", "a*bd", true},
        {"Abc", "abc", false},          {"abc", "ab", false},   {"ab", "abc", false},
        {"a*c", "a*c", true},
    };
    for (const row& r : rows)
        EXPECT_EQ(sz_pattern_match(r.text, r.pattern), r.match) << r.text << " ~ " << r.pattern;
    EXPECT_FALSE(sz_pattern_match(nullptr, "*"));

    // Many stars over a long mismatch must not explode.
    std::string text(4000, 'a');
    EXPECT_FALSE(sz_pattern_match(text.c_str(), "*a*a*a*a*a*a*a*a*b"));
}

TEST(sz_path, timestamp_shape)
{
    char buffer[32];
    sz_timestamp(buffer, sizeof buffer);
    ASSERT_EQ(std::strlen(buffer), 19u);
    for (int i : {4, 7})
        EXPECT_EQ(buffer[i], '-');
    EXPECT_EQ(buffer[10], '_');
    for (int i : {13, 16})
        EXPECT_EQ(buffer[i], '-');
}

TEST(sz_path, replace_extension)
{
    struct row {
        const char* path;
        const char* extension;
        const char* out;
    };
    const row rows[] = {
        {"maps/level.bin", ".sav", "maps/level.sav"},
        {"maps/level", ".sav", "maps/level.sav"},
        {"a.b/c", ".x", "a.b/c.x"},
        {"a.b\\c.d.e", ".x", "a.b\\c.d.x"},
        {"name.", "", "name"},
        {nullptr, ".x", ".x"},
    };
    for (const row& r : rows)
        EXPECT_STREQ(sz_replace_file_ext(r.path, r.extension).c_str(), r.out);
}

TEST(sz_path, splitpath)
{
    struct row {
        const char* path;
        const char* drive;
        const char* folder;
        const char* name;
        const char* extension;
    };
    const row rows[] = {
        {"c:\\data\\level.bin", "c:", "\\data\\", "level", ".bin"},
        {"a.b/c", "", "a.b/", "c", ""},
        {"file", "", "", "file", ""},
        {"dir/", "", "dir/", "", ""},
        {".hidden", "", "", "", ".hidden"},
        {"c:name.x.y", "c:", "", "name.x", ".y"},
        {"", "", "", "", ""},
    };
    for (const row& r : rows) {
        char drive[3], folder[16], name[16], extension[16];
        EXPECT_TRUE(sz_splitpath(r.path, drive, sizeof drive, folder, sizeof folder, name,
                                 sizeof name, extension, sizeof extension));
        EXPECT_STREQ(drive, r.drive) << r.path;
        EXPECT_STREQ(folder, r.folder) << r.path;
        EXPECT_STREQ(name, r.name) << r.path;
        EXPECT_STREQ(extension, r.extension) << r.path;
    }
}

TEST(sz_path, splitpath_failures_clear_every_output)
{
    char drive[2] = "d", folder[8] = "f", name[8] = "n", extension[8] = "e";
    auto all_clear = [&] { return !drive[0] && !folder[0] && !name[0] && !extension[0]; };

    // A drive needs three bytes.
    EXPECT_FALSE(sz_splitpath("c:x", drive, sizeof drive, folder, sizeof folder, name,
                              sizeof name, extension, sizeof extension));
    EXPECT_TRUE(all_clear());

    std::strcpy(folder, "f");
    std::strcpy(name, "n");
    EXPECT_FALSE(sz_splitpath("x/a_long_name.bin", nullptr, 0, folder, sizeof folder, name,
                              sizeof name, extension, sizeof extension));
    EXPECT_TRUE(all_clear());

    std::strcpy(name, "n");
    EXPECT_FALSE(sz_splitpath(nullptr, nullptr, 0, nullptr, 0, name, sizeof name, nullptr, 0));
    EXPECT_STREQ(name, "");

    std::strcpy(name, "n");
    EXPECT_FALSE(sz_splitpath("a/b", nullptr, 4, nullptr, 0, name, sizeof name, nullptr, 0));
    EXPECT_STREQ(name, "");

    // Only the parts asked for.
    EXPECT_TRUE(sz_splitpath("dir/file.ext", nullptr, 0, nullptr, 0, name, sizeof name,
                             nullptr, 0));
    EXPECT_STREQ(name, "file");
}

TEST(sz_path, display_path)
{
    struct row {
        const char* path;
        u32 maximum;
        const char* out;
    };
    const row rows[] = {
        {"c:/games/data/level/file.bin", 40, "c:/games/data/level/file.bin"},
        {"c:/games/data/level/file.bin", 20, "c:/games.../file.bin"},
        {"c:/games/data/level/file.bin", 12, ".../file.bin"},
        {"c:/games/data/level/file.bin", 10, "...ile.bin"},
        {"c:/games/data/level/", 15, "c:/ga.../level/"},
        {"c:/games/data/level//", 8, "...vel//"},
        {"c:/games/data/level//", 12, "c.../level//"},
        {"abcdef", 3, "..."},
        {"abcdef", 2, ".."},
        {"abcdef", 4, "...f"},
        {"abcdef", 0, ""},
    };
    for (const row& r : rows) {
        guarded g(64);
        EXPECT_STREQ(sz_display_path(g.buffer(), g.size, r.path, r.maximum, '/'), r.out)
            << r.path << " " << r.maximum;
        EXPECT_TRUE(g.intact());
    }
}

TEST(sz_wide, replace_and_convert)
{
    wchar_t wide[32];
    EXPECT_STREQ(wsz_replace(L"a-b-c", wide, 32, L"-", L"+="), L"a+=b+=c");
    EXPECT_STREQ(wsz_replace(L"abc", wide, 3, L"b", L"XYZ"), L"aX");
    EXPECT_STREQ(wsz_replace(L"abc", wide, 32, L"", L"X"), L"abc");

    char narrow[8];
    EXPECT_EQ(sz_wc2mb(narrow, sizeof narrow, L"hello", 32, 0), 5u);
    EXPECT_STREQ(narrow, "hello");
    EXPECT_EQ(sz_wc2mb(narrow, 4, L"hello", 32, 0), 3u);
    EXPECT_STREQ(narrow, "hel");
    EXPECT_EQ(sz_wc2mb(narrow, sizeof narrow, L"hello", 2, 0), 2u);
    EXPECT_STREQ(narrow, "he");
    EXPECT_EQ(sz_wc2mb(nullptr, 0, L"hello", 0, 0), 5u);
    // The C locale cannot encode this character.
    EXPECT_EQ(sz_wc2mb(narrow, sizeof narrow, L"\u20ac", 8, 0), static_cast<size_t>(-1));
    EXPECT_STREQ(narrow, "");

    EXPECT_EQ(sz_mb2wc(wide, 32, "wide", 0, 0), 4u);
    EXPECT_STREQ(wide, L"wide");
    EXPECT_EQ(sz_mb2wc(wide, 3, "wide", 0, 0), 2u);
    EXPECT_STREQ(wide, L"wi");
}
