#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "core/strings/u_string.h"

namespace {

std::string text_of(char c, size_t count)
{
    return std::string(count, c);
}

} // namespace

TEST(u_string, layout_matches_the_element_size_of_string_arrays)
{
    EXPECT_EQ(sizeof(u_string<32>), 48u);
    u_string<32> s;
    EXPECT_EQ(s.capacity(), 32u);
    EXPECT_EQ(s.length(), 0u);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_FALSE(s.on_heap());
}

TEST(u_string, assign_moves_to_heap_only_at_capacity_and_keeps_the_block)
{
    struct step {
        size_t length;
        bool heap;
        u32 capacity;
    };
    // One string through the sequence: the block, once taken, stays.
    const step steps[] = {
        {31, false, 32}, {32, true, 48}, {5, true, 48}, {40, true, 48}, {47, true, 48},
        {48, true, 49},  {0, true, 49},
    };
    u_string<32> s;
    for (const step& st : steps) {
        std::string text = text_of('q', st.length);
        s.assign(text.c_str(), static_cast<u32>(st.length));
        EXPECT_EQ(s.on_heap(), st.heap) << st.length;
        EXPECT_EQ(s.capacity(), st.capacity) << st.length;
        EXPECT_EQ(s.length(), st.length);
        EXPECT_EQ(text, s.c_str());
    }
}

TEST(u_string, assign_takes_a_fresh_heap_block_for_40_characters)
{
    u_string<32> s;
    std::string text = text_of('z', 40);
    s.assign(text.c_str());
    EXPECT_TRUE(s.on_heap());
    EXPECT_EQ(s.capacity(), 48u);
    EXPECT_EQ(text, s.c_str());
}

TEST(u_string, file_list_size_grows_to_54)
{
    EXPECT_EQ(sizeof(u_string<36>) % 8, 0u);
    u_string<36> s;
    std::string text = text_of('n', 35);
    s.assign(text.c_str());
    EXPECT_FALSE(s.on_heap());
    text += "n";
    s.assign(text.c_str());
    EXPECT_TRUE(s.on_heap());
    EXPECT_EQ(s.capacity(), 54u);
    EXPECT_EQ(text, s.c_str());
}

TEST(u_string, assign_from_inside_itself)
{
    u_string<32> s("hello world");
    s.assign(s.c_str() + 6, 5);
    EXPECT_STREQ(s.c_str(), "world");
    EXPECT_EQ(s.length(), 5u);
}

TEST(u_string, length_beyond_16_bits_is_cut_to_the_largest_block)
{
    std::string text = text_of('L', 70000);
    u_string<32> s(text.c_str());
    EXPECT_EQ(s.capacity(), 0xFFFFu);
    EXPECT_EQ(s.length(), 0xFFFEu);
    EXPECT_EQ(std::strlen(s.c_str()), 0xFFFEu);
    s.append("more");
    EXPECT_EQ(s.length(), 0xFFFEu);
}

TEST(u_string, reserve_grows_by_half_and_keeps_the_text)
{
    u_string<32> s("keep");
    s.reserve(31);
    EXPECT_FALSE(s.on_heap());
    s.reserve(32);
    EXPECT_TRUE(s.on_heap());
    EXPECT_EQ(s.capacity(), 48u);
    EXPECT_STREQ(s.c_str(), "keep");
    s.reserve(50);
    EXPECT_EQ(s.capacity(), 72u);
    s.reserve(200);
    EXPECT_EQ(s.capacity(), 201u);
    EXPECT_STREQ(s.c_str(), "keep");
}

TEST(u_string, set_formats_the_whole_result)
{
    u_string<32> s;
    s.set("%d-%s", 7, "x");
    EXPECT_STREQ(s.c_str(), "7-x");
    EXPECT_FALSE(s.on_heap());
    std::string big = text_of('b', 300);
    s.set("[%s]", big.c_str());
    EXPECT_EQ(s.length(), 302u);
    EXPECT_EQ("[" + big + "]", s.c_str());
    EXPECT_EQ(s.capacity(), 303u);
    s.set("%s", "");
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.on_heap());
}

TEST(u_string, trim)
{
    struct row {
        const char* in;
        const char* out;
    };
    const row rows[] = {
        {" \tx\r\n", "x"}, {"  ", "  "}, {"", ""}, {"a b", "a b"}, {"\n a b \t", "a b"},
        {"\x01x\x01", "\x01x\x01"},
    };
    for (const row& r : rows) {
        u_string<32> s(r.in);
        s.trim();
        EXPECT_STREQ(s.c_str(), r.out) << '"' << r.in << '"';
        EXPECT_EQ(s.length(), std::strlen(r.out));
    }
}

TEST(u_string, copies_are_deep)
{
    std::string long_text = text_of('h', 60);
    u_string<32> original(long_text.c_str());
    u_string<32> copy(original);
    EXPECT_NE(copy.c_str(), original.c_str());
    copy.data()[0] = 'X';
    EXPECT_EQ(long_text, original.c_str());

    u_string<32> assigned("short");
    assigned = original;
    EXPECT_EQ(long_text, assigned.c_str());
    const auto& same = assigned; // an alias: the compiler warns of a plain self-assignment
    assigned = same;
    EXPECT_EQ(long_text, assigned.c_str());

    u_string<32> inline_copy;
    inline_copy = u_string<32>("tiny");
    EXPECT_STREQ(inline_copy.c_str(), "tiny");
}

TEST(u_string, moves_hand_over_the_block)
{
    std::string long_text = text_of('m', 50);
    u_string<32> source(long_text.c_str());
    const char* block = source.c_str();
    u_string<32> target(static_cast<u_string<32>&&>(source));
    EXPECT_EQ(target.c_str(), block);
    EXPECT_STREQ(source.c_str(), "");

    u_string<32> other(text_of('o', 40).c_str());
    other = static_cast<u_string<32>&&>(target);
    EXPECT_EQ(other.c_str(), block);
}

TEST(u_string, survives_a_bytewise_relocation)
{
    static_assert(relocatable_v<u_string<32>>);
    alignas(u_string<32>) unsigned char first[sizeof(u_string<32>)];
    alignas(u_string<32>) unsigned char second[sizeof(u_string<32>)];
    for (const char* text : {"inline", "a text that is far too long for the inline bytes"}) {
        auto* s = new (first) u_string<32>(text);
        std::memcpy(second, first, sizeof first);
        std::memset(first, 0xAB, sizeof first);
        auto* moved = std::launder(reinterpret_cast<u_string<32>*>(second));
        EXPECT_STREQ(moved->c_str(), text);
        moved->append("!");
        EXPECT_EQ(std::string(text) + "!", moved->c_str());
        moved->~u_string<32>();
        (void)s;
    }
}

TEST(u_string, concatenation)
{
    u_string<32> left("file");
    EXPECT_STREQ((left + ".bin").c_str(), "file.bin");
    EXPECT_STREQ((left + nullptr).c_str(), "file");
    std::string tail = text_of('t', 40);
    u_string<32> joined = left + tail.c_str();
    EXPECT_EQ("file" + tail, joined.c_str());
    EXPECT_TRUE(joined == ("file" + tail).c_str());
}
