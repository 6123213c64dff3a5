/*
 * Exercises the localization table along its two routes: loading a chunked byte image, and
 * converting text to and from the index bytes it stores. lng_builder puts an image together in
 * memory, a reader_base presents it to load, and translate then hands out stored texts that decode
 * turns into characters. The coding tests skip the image and install a map with assign_cmap, since
 * encode yields nothing while the table has no map.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/fs/reader.h"
#include "vEdiroz/services/stable.h"

using localization::stable;

namespace {

// Each chunk is a 32-bit id, a 32-bit payload size and the payload, low byte first. version()
// alone gives 0 0 0 0, 4 0 0 0, 1 0 0 0. Chunks land in call order.
struct lng_builder {
    std::vector<u8> bytes;

    void u32v(std::vector<u8>& out, u32 v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(u8(v >> (8 * i)));
    }
    void chunk(u32 id, const std::vector<u8>& data)
    {
        u32v(bytes, id);
        u32v(bytes, u32(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    void version() { chunk(0, {1, 0, 0, 0}); }
    // The position in the list is the index that stored texts use, so with {0, 'H', 'i'} the text
    // \x01\x02 reads as Hi. Position 0 cannot be used by a text, because a zero byte ends it.
    void cmap(const std::vector<u16>& map)
    {
        std::vector<u8> data;
        for (u16 c : map) {
            data.push_back(u8(c));
            data.push_back(u8(c >> 8));
        }
        chunk(1, data);
    }
    void entries(const std::vector<std::pair<std::string, std::string>>& pairs)
    {
        std::vector<u8> data;
        for (const auto& [key, text] : pairs) {
            data.insert(data.end(), key.begin(), key.end());
            data.push_back(0);
            data.insert(data.end(), text.begin(), text.end());
            data.push_back(0);
        }
        chunk(2, data);
    }
};

// A map whose index i holds the character 0x1000 + i (index 0 unused).
u_vector<wchar_t> numbered_map(u32 count)
{
    u_vector<wchar_t> map;
    // EXPECT rather than ASSERT: the ASSERT macros return without a value, so they compile only in
    // void functions.
    EXPECT_TRUE(map.resize(count));
    for (u32 i = 0; i < count; ++i)
        map[i] = wchar_t(0x1000 + i);
    return map;
}

} // namespace

TEST(stable_load, reads_map_and_entries)
{
    lng_builder file;
    file.version();
    file.cmap({0, 'H', 'i'});
    file.entries({{"greeting", "\x01\x02"}, {"other", "\x02"}});
    vfs::reader_base reader(file.bytes.data(), s32(file.bytes.size()));
    stable table;
    ASSERT_TRUE(table.load(reader, str_shared("eng")));
    EXPECT_STREQ(table.language().c_str(), "eng");
    ASSERT_EQ(table.cmap().size(), 3u);

    int found = 0;
    const str_shared& stored = table.translate(str_shared("greeting"), &found);
    EXPECT_EQ(found, 1);
    wchar_t out[16];
    table.decode(stored, out, 16);
    EXPECT_STREQ(out, L"Hi");
}

TEST(stable_load, damaged_files_are_refused_or_read_safely)
{
    const std::vector<std::vector<u8>> cases = {
        {},                            // empty
        {0, 0, 0, 0, 200, 0, 0, 0},    // chunk larger than the file
        {1, 0, 0, 0, 2, 0, 0, 0, 65, 0},  // map without version chunk
    };
    for (const auto& bytes : cases) {
        vfs::reader_base reader(bytes.data(), s32(bytes.size()));
        stable table;
        EXPECT_FALSE(table.load(reader, str_shared("bad")));
        EXPECT_EQ(table.cmap().size(), 0u);
    }

    lng_builder unterminated;
    unterminated.version();
    unterminated.cmap({0, 'a'});
    // The image ends right after the byte 1, so the end of the chunk has to close the text;
    // searching on for a zero would leave the buffer.
    unterminated.chunk(2, {'k', 0, 1});  // text without its zero
    vfs::reader_base reader(unterminated.bytes.data(), s32(unterminated.bytes.size()));
    stable table;
    EXPECT_TRUE(table.load(reader, str_shared("cut")));
    int found = 0;
    EXPECT_STREQ(table.translate(str_shared("k"), &found).c_str(), "\x01");
    EXPECT_EQ(found, 1);
}

TEST(stable_load, oversized_map_is_refused)
{
    lng_builder file;
    file.version();
    file.chunk(1, std::vector<u8>(0x20000, 0x41));
    vfs::reader_base reader(file.bytes.data(), s32(file.bytes.size()));
    stable table;
    EXPECT_FALSE(table.load(reader, str_shared("big")));
    EXPECT_EQ(table.cmap().size(), 0u);
}

TEST(stable_load, smaller_map_keeps_storage)
{
    stable table;
    // Forty entries first, then three from the file: a map that fits must reuse the buffer, so
    // pointer and capacity stay the same. Index 2 then gives y instead of 0x1002.
    table.assign_cmap(numbered_map(40));
    const wchar_t* storage = table.cmap().data();
    const u32 capacity = table.cmap().capacity();

    lng_builder file;
    file.version();
    file.cmap({0, 'x', 'y'});
    vfs::reader_base reader(file.bytes.data(), s32(file.bytes.size()));
    ASSERT_TRUE(table.load(reader, str_shared("eng")));
    EXPECT_EQ(table.cmap().data(), storage);
    EXPECT_EQ(table.cmap().capacity(), capacity);
    EXPECT_EQ(table.cmap().size(), 3u);
    EXPECT_EQ(table.cmap()[2], L'y');
}

TEST(stable_translate, empty_or_missing_key_returns_key)
{
    stable table;
    table.append(str_shared("a"), str_shared("\x01"));
    for (const char* name : {"", "missing"}) {
        const str_shared key(name);
        // Starts at 7 so that the 0 expected below proves a miss writes the flag.
        int found = 7;
        EXPECT_EQ(table.translate(key, &found), key);
        EXPECT_EQ(found, 0);
    }
}

TEST(stable_translate, hit_moves_to_bucket_front)
{
    stable table;
    // Find two keys sharing a bucket.
    std::vector<str_shared> keys;
    // The first key is taken as it comes; a later one only if its crc leaves the same remainder,
    // so both entries share a bucket and the lookups below reorder it.
    for (u32 i = 0; keys.size() < 2; ++i) {
        str_shared key;
        key.sprintf("key_%u", i);
        if (keys.empty() || key.crc() % stable::bucket_count == keys[0].crc() % stable::bucket_count)
            keys.push_back(key);
    }
    table.append(keys[0], str_shared("\x01"));
    table.append(keys[1], str_shared("\x02"));
    EXPECT_STREQ(table.translate(keys[0]).c_str(), "\x01");
    EXPECT_STREQ(table.translate(keys[1]).c_str(), "\x02");
    EXPECT_STREQ(table.translate(keys[0]).c_str(), "\x01");
    table.unload();
    int found = 1;
    table.translate(keys[0], &found);
    EXPECT_EQ(found, 0);
}

// Indices 1 to 223 take one byte. Above that, a lead byte from 0xe0 is followed by 1 to 255, so no
// zero byte cuts the text: index = 224 + (lead - 0xe0) * 255 + second - 1. For e1 01 that is 224 +
// 255 + 0 = 479.
TEST(stable_coding, two_byte_indices)
{
    stable table;
    table.assign_cmap(numbered_map(600));
    struct {
        u32 index;
        const char* bytes;
    } cases[] = {{1, "\x01"}, {223, "\xdf"}, {224, "\xe0\x01"}, {478, "\xe0\xff"}, {479, "\xe1\x01"}};
    for (const auto& item : cases) {
        const wchar_t text[] = {wchar_t(0x1000 + item.index), 0};
        const str_shared stored = table.encode(text);
        EXPECT_STREQ(stored.c_str(), item.bytes) << item.index;
        wchar_t out[4];
        table.decode(stored, out, 4);
        EXPECT_STREQ(out, text) << item.index;
    }
}

TEST(stable_coding, missing_characters)
{
    stable table;
    u_vector<wchar_t> map = numbered_map(10);
    table.assign_cmap(map);
    // Neither the character nor U+F8FF: dropped.
    EXPECT_EQ(table.encode(L"\x1001?\x1002").size(), 2u);
    // Now the unknown ? is written as byte 5 instead of being dropped, yet valid_string still
    // rejects the text because ? itself is not in the map.
    map[5] = stable::missing_char;
    table.assign_cmap(map);
    EXPECT_STREQ(table.encode(L"\x1001?").c_str(), "\x01\x05");
    EXPECT_FALSE(table.valid_string(L"\x1001?"));
    EXPECT_TRUE(table.valid_string(L""));
    EXPECT_TRUE(table.valid_char(wchar_t(0x1003)));
    // Index 0 ends the text.
    EXPECT_STREQ(table.encode(L"\x1001\x1000\x1002").c_str(), "\x01");

    stable empty;
    EXPECT_EQ(empty.encode(L"abc").size(), 0u);
}

TEST(stable_coding, decode_bounds_and_bad_indices)
{
    stable table;
    table.assign_cmap(numbered_map(5));
    wchar_t out[8] = {1, 1, 1};
    // The capacity includes the terminating zero: 1 leaves room for nothing else, and 3 keeps two
    // of the four characters.
    table.decode(str_shared("\x01\x02"), out, 1);
    EXPECT_EQ(out[0], 0);
    table.decode(str_shared("\x01\x02\x03\x04"), out, 3);
    EXPECT_STREQ(out, L"\x1001\x1002");
    // Indices past the map, and a lead byte at the end, are dropped.
    table.decode(str_shared("\x01\x09\xe5\x07\x02\xe0"), out, 8);
    // 09 is past the five entries, and e5 07 gives 224 + 5 * 255 + 6 = 1505, so both are skipped
    // as whole characters and 02 still decodes.
    EXPECT_STREQ(out, L"\x1001\x1002");
}

// The result is the number of bytes in the first character, or 0 if there is none or it does not
// fit. The zero needs room as well, so two bytes do not fit a size of 2.
TEST(stable_coding, extract_char)
{
    char out[4];
    EXPECT_EQ(stable::extract_char("\x05\x06", out, 4), 1u);
    EXPECT_STREQ(out, "\x05");
    EXPECT_EQ(stable::extract_char("\xe1\xf0\x01", out, 4), 2u);
    EXPECT_STREQ(out, "\xe1\xf0");
    EXPECT_EQ(stable::extract_char("", out, 4), 0u);
    EXPECT_EQ(stable::extract_char("\xe1\xf0", out, 2), 0u);
}
