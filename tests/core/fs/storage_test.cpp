/*
 * Checks a growable byte buffer: how its capacity steps up, what it does when growth is refused,
 * and which bytes each kind of write leaves behind. Most tests write through the storage, build
 * the expected bytes separately and compare the two through contents(). Long mixed sequences move
 * the cursor across many offsets, so that writes also fall on the edge of the allocation just
 * before it grows.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/fs/storage.h"
#include "core/memory/u_memory.h"
#include "core/fs/fs_fixtures.h"

using fs_test::bytes;

namespace {

// Copies size() bytes and not capacity(), so reserved but unwritten room never enters a
// comparison.
bytes contents(const vfs::istorage& storage)
{
    return bytes(storage.begin(), storage.begin() + storage.size());
}

} // namespace

TEST(storage, grows_by_half_in_whole_granules_and_keeps_every_byte)
{
    vfs::istorage storage;
    // Capacity leaves out 16 bytes of the allocation, so a storage with no allocation reads 0 -
    // 16.
    EXPECT_EQ(storage.capacity(), -16);
    EXPECT_EQ(storage.size(), 0);
    std::vector<s32> capacities;
    for (u32 i = 0; i < 10000; ++i) {
        storage.w_u8(u8(i * 7));
        if (capacities.empty() || capacities.back() != storage.capacity())
            capacities.push_back(storage.capacity());
    }
    // The allocation (capacity + 16) is always whole granules.
    const std::vector<s32> first = {112, 240, 368, 624, 1008, 1520, 2288};
    // Allocations here are 128, 256, 384, 640, 1024, 1536 and 2304. For example, half more than
    // 384 is 576, which rounds up to 640, or capacity 624.
    ASSERT_GE(capacities.size(), first.size());
    EXPECT_EQ(std::vector<s32>(capacities.begin(), capacities.begin() + first.size()), first);
    for (size_t i = 1; i < capacities.size(); ++i) {
        EXPECT_EQ((capacities[i] + 16) % 128, 0);
        // Growth by at least one half, written without fractions: new * 2 >= old * 3.
        EXPECT_GE(s64(capacities[i] + 16) * 2, s64(capacities[i - 1] + 16) * 3);
    }
    EXPECT_EQ(storage.size(), 10000);
    for (u32 i = 0; i < 10000; ++i)
        ASSERT_EQ(storage.begin()[i], u8(i * 7)) << i;
    EXPECT_FALSE(storage.failed());
}

TEST(storage, large_writes_grow_before_copying)
{
    vfs::istorage storage;
    const bytes block(5000, 3);
    storage.w(block.data(), u32(block.size()));
    EXPECT_GE(storage.capacity(), 5000);
    EXPECT_EQ(contents(storage), block);
}

TEST(storage, exact_reserve_takes_exactly_what_is_asked)
{
    vfs::istorage storage;
    ASSERT_TRUE(storage.reserve_cold(1000, true, false));
    // Rounding to granules would have given 1008 (1024 - 16), so 1000 shows that the exact request
    // skips it.
    EXPECT_EQ(storage.capacity(), 1000);
    storage.w_u32(0xDEADBEEF);
    // Never below the bytes already placed.
    ASSERT_TRUE(storage.reserve_cold(0, true, false));
    EXPECT_EQ(storage.capacity(), 4);
    EXPECT_EQ(contents(storage), bytes({0xEF, 0xBE, 0xAD, 0xDE}));
    // The four bytes fill the capacity of 4, so this write has to grow a buffer that was trimmed
    // exactly.
    storage.w_u8(1);
    EXPECT_EQ(storage.size(), 5);
}

TEST(storage, a_failed_growth_is_sticky_and_never_written_out)
{
    fs_test::log_capture log;
    vfs::istorage storage;
    storage.w_u32(1);
    const s32 capacity = storage.capacity();
    // The size asked for plus the 16 extra bytes is beyond INT_MAX. With the last argument true
    // the refusal is only returned; with false, as below, it also marks the storage as failed and
    // logs it.
    EXPECT_FALSE(storage.reserve_cold(INT_MAX - 8, false, true));
    EXPECT_EQ(storage.capacity(), capacity);
    EXPECT_FALSE(storage.failed());

    EXPECT_FALSE(storage.reserve_cold(INT_MAX - 8, false, false));
    EXPECT_TRUE(storage.failed());
    EXPECT_EQ(storage.capacity(), capacity);
    EXPECT_TRUE(log.has("cannot grow"));
    EXPECT_FALSE(storage.write("never.sav", false));
    EXPECT_TRUE(log.has("not written"));

    // Reset clears the failure and the size but keeps the allocation for reuse.
    storage.reset();
    EXPECT_FALSE(storage.failed());
    EXPECT_EQ(storage.size(), 0);
    EXPECT_EQ(storage.capacity(), capacity);
}

TEST(storage, strings_and_formatted_text)
{
    vfs::istorage storage;
    storage.w_stringz("ab");
    // A null pointer and an empty shared string each write just the terminator, hence the three
    // zeros in a row after "ab". Formatted text gets no terminator, so printing "" adds nothing.
    storage.w_stringz(static_cast<const char*>(nullptr));
    storage.w_stringz(str_shared());
    storage.w_stringz(str_shared("cd"));
    storage.w_printf("%s %d\r\n", "bind", 7);
    storage.w_printf("%s", "");
    EXPECT_EQ(contents(storage), bytes({'a', 'b', 0, 0, 0, 'c', 'd', 0, 'b', 'i', 'n', 'd', ' ', '7',
                                        '\r', '\n'}));

    // Lines longer than the formatting buffer are kept whole.
    vfs::istorage long_line;
    const std::string text(3000, 'z');
    long_line.w_printf("%s;", text.c_str());
    EXPECT_EQ(long_line.size(), 3001);
    EXPECT_EQ(long_line.begin()[2999], 'z');
    EXPECT_EQ(long_line.begin()[3000], ';');
}

TEST(storage, interned_names_of_every_length_at_every_offset)
{
    // Lengths around the widths short names are copied in, written from
    // each offset of a growing buffer, so that some land on its last bytes.
    vfs::istorage storage;
    bytes expected;
    for (u32 round = 0; round < 3; ++round)
        for (u32 length = 0; length <= 40; ++length) {
            std::string text;
            for (u32 i = 0; i < length; ++i)
                text += char('a' + (i + round) % 26);
            storage.w_stringz(str_shared(text.c_str()));
            expected.insert(expected.end(), text.begin(), text.end());
            expected.push_back(0);
            // This byte sits right after the terminator, so it shows up in the wrong place if the
            // name moved the cursor by anything but length + 1.
            storage.w_u8(u8(length));
            expected.push_back(u8(length));
        }
    EXPECT_EQ(contents(storage), expected);
    EXPECT_FALSE(storage.failed());
}

TEST(storage, fixed_size_values_at_every_offset_across_growth)
{
    // Values of 1 to 16 bytes, so that each size lands on the last bytes of
    // the buffer before it grows.
    struct vec3 {
        float x, y, z;
    };
    struct pair16 {
        u64 a, b;
    };
    vfs::istorage storage;
    bytes expected;
    auto put = [&](const auto& value) {
        storage.w_fixed(value);
        // Comparing raw bytes works because none of the types written here has padding.
        const u8* raw = reinterpret_cast<const u8*>(&value);
        expected.insert(expected.end(), raw, raw + sizeof(value));
    };
    // One round writes 1 + 2 + 12 + 4 + 16 = 35 bytes. As 35 is odd, the start of a round falls on
    // every offset within a 128-byte granule in turn.
    for (u32 i = 0; i < 400; ++i) {
        put(u8(i));
        put(u16(i * 3));
        put(vec3{float(i), -1.5f, float(i) / 3});
        put(u32(i * 2654435761u));
        put(pair16{u64(i) << 40, ~u64(i)});
    }
    EXPECT_EQ(contents(storage), expected);
    EXPECT_FALSE(storage.failed());
}

TEST(storage, size_is_the_larger_of_cursor_and_recorded_size)
{
    // The block is 16 bytes longer than its content, matching the extra room the storage counts in
    // its own allocations.
    u8* block = static_cast<u8*>(memory().main_realloc(nullptr, 10 + 16, 4, "read_direct"));
    for (u8 i = 0; i < 10; ++i)
        block[i] = i;
    vfs::istorage storage(block, 10);
    EXPECT_EQ(storage.size(), 10);
    EXPECT_EQ(storage.offset(), 0);
    // The cursor starts at 0, so this overwrites the first two bytes: the cursor is 2 and the
    // recorded size of 10 still wins. The 12 bytes below then take the cursor to 14, which becomes
    // the size.
    storage.w_u16(0xFFFF);
    EXPECT_EQ(storage.size(), 10);
    EXPECT_EQ(contents(storage), bytes({0xFF, 0xFF, 2, 3, 4, 5, 6, 7, 8, 9}));
    const bytes more(12, 0xEE);
    storage.w(more.data(), u32(more.size()));
    EXPECT_EQ(storage.size(), 14);
}
