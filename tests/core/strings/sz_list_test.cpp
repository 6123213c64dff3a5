#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/strings/sz.h"

namespace {

using text_list = std::vector<std::string>;

template <class List>
text_list texts_of(const List& list)
{
    text_list texts;
    for (u32 i = 0; i < list.size(); ++i)
        texts.push_back(list[i].c_str());
    return texts;
}

struct split_row {
    const char* text;
    text_list shared;
    text_list trimmed;
};

// Interned items are raw iterator items; string items are the counted items
// trimmed of " \t\r\n".
const split_row split_rows[] = {
    {"a, b ,c", {"a", " b ", "c"}, {"a", "b", "c"}},
    {"a,,b", {"a", "", "b"}, {"a", "", "b"}},
    {"a,b,", {"a", "b"}, {"a", "b"}},
    {"", {}, {}},
    {nullptr, {}, {}},
    {" \t", {" \t"}, {" \t"}},
    {"x, \r\n", {"x", " \r\n"}, {"x", " \r\n"}},
};

template <class List>
void check_shared_split()
{
    List list;
    EXPECT_TRUE(list.push_back(str_shared("stale")));
    for (const split_row& r : split_rows) {
        sz_stream_to_list(list, r.text, ',');
        EXPECT_EQ(texts_of(list), r.shared) << (r.text ? r.text : "null");
    }
}

template <class List>
void check_string_split()
{
    List list;
    EXPECT_TRUE(list.push_back(u_string<32>("stale")));
    for (const split_row& r : split_rows) {
        sz_stream_to_list(list, r.text, ',');
        EXPECT_EQ(texts_of(list), r.trimmed) << (r.text ? r.text : "null");
    }
}

} // namespace

TEST(sz_lists, split_into_interned_items)
{
    check_shared_split<u_vector16<str_shared>>();
    check_shared_split<u_vector32<str_shared>>();
}

TEST(sz_lists, split_into_strings)
{
    check_string_split<u_vector16<u_string<32>>>();
    check_string_split<u_vector32<u_string<32>>>();
}

TEST(sz_lists, split_in_place)
{
    struct row {
        const char* text;
        text_list items;
    };
    const row rows[] = {
        {"set  x 1", {"set", "", "x", "1"}},
        {"a b ", {"a", "b", ""}},
        {"", {}},
        {"one", {"one"}},
    };
    u_vector16<const char*> list;
    for (const row& r : rows) {
        std::string text = r.text;
        sz_stream_to_list(list, text.data(), ' ');
        text_list items(list.begin(), list.end());
        EXPECT_EQ(items, r.items) << r.text;
        for (const char* item : list)
            EXPECT_TRUE(item >= text.data() && item <= text.data() + text.size());
    }
    sz_stream_to_list(list, nullptr, ' ');
    EXPECT_TRUE(list.empty());
}

TEST(sz_lists, split_in_place_stops_at_the_count_limit)
{
    std::string text(70000, ',');
    u_vector16<const char*> list;
    // Full room up front: the array's growth near its limit is slow.
    ASSERT_TRUE(list.reserve(65535));
    sz_stream_to_list(list, text.data(), ',');
    ASSERT_EQ(list.size(), 65535u);
    // The last item keeps the separators that could not be split off.
    EXPECT_EQ(std::string(list[65534]), std::string(70000 - 65534, ','));
}

TEST(sz_lists, join)
{
    u_vector16<str_shared> shared;
    EXPECT_STREQ(sz_list_to_stream(shared, ',').c_str(), "");
    EXPECT_TRUE(shared.push_back(str_shared("a")));
    EXPECT_TRUE(shared.push_back(str_shared()));
    EXPECT_TRUE(shared.push_back(str_shared("c")));
    EXPECT_STREQ(sz_list_to_stream(shared, ',').c_str(), "a,,c");

    u_vector32<u_string<32>> items;
    sz_stream_to_list(items, "first , second,third", ',');
    EXPECT_STREQ(sz_list_to_stream(items, ';').c_str(), "first;second;third");

    // Long joins leave the inline bytes.
    u_vector32<str_shared> many;
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(many.push_back(str_shared("item")));
        expected += i ? ",item" : "item";
    }
    EXPECT_EQ(expected, sz_list_to_stream(many, ',').c_str());
}

TEST(sz_lists, iterator_interns_items)
{
    const char* cursor = " a ,b";
    str_shared item;
    EXPECT_TRUE(sz_item_it(cursor, ',', item, true));
    EXPECT_TRUE(item == str_shared("a"));
    EXPECT_TRUE(sz_item_it(cursor, ',', item, false));
    EXPECT_STREQ(item.c_str(), "b");
    EXPECT_FALSE(sz_item_it(cursor, ',', item, false));
}
