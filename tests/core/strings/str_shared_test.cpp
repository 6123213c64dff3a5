// str_shared handles over the global table.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/containers/u_map.h"
#include "core/fs/compression.h"
#include "core/memory/u_memory.h"
#include "core/strings/str_shared.h"

// A null handle has no node, while "" has a real one; handles are compared by node, so the two
// differ though text, size and CRC agree.
TEST(str_shared, null_and_empty_texts_read_as_empty_but_differ)
{
    str_shared null_handle(nullptr);
    str_shared empty_node("");
    const str_shared* handles[] = {&null_handle, &empty_node, &str_shared::empty};
    for (const str_shared* s : handles) {
        EXPECT_STREQ(s->c_str(), "");
        EXPECT_EQ(s->size(), 0u);
        EXPECT_EQ(s->crc(), 0u);
    }
    EXPECT_EQ(null_handle, str_shared::empty);
    EXPECT_NE(empty_node, str_shared::empty);
    EXPECT_EQ(empty_node, str_shared(""));
    EXPECT_EQ(str_shared("", 4), empty_node) << "the empty text has one node whatever the type";
}

TEST(str_shared, equal_texts_share_a_node_and_copies_count)
{
    str_shared a("levels/l01_escape");
    // The table is shared by the whole process, so these exact counts hold only while nothing else
    // keeps this text.
    EXPECT_EQ(a.count(), 1);
    str_shared b("levels/l01_escape");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.count(), 2);
    {
        str_shared c = a;
        str_shared d;
        d = b;
        EXPECT_EQ(a.count(), 4);
        // A move hands over c's count instead of adding one, so a, b, d and moved make 4; the end
        // of the block releases two of them.
        str_shared moved(std::move(c));
        EXPECT_EQ(a.count(), 4);
    }
    EXPECT_EQ(a.count(), 2);
    const auto& same = a; // an alias: the compiler warns of a plain self-assignment
    a = same;
    EXPECT_EQ(a.count(), 2);
    EXPECT_EQ(a.size(), 17u);
    EXPECT_EQ(a.crc(), compression::crc32("levels/l01_escape", 17));

    a = b;
    EXPECT_EQ(a.count(), 2) << "a handle of the same node changes no count";
    str_shared other("levels/l02_caves");
    a = other;
    // The assignment took a from one node to the other: the first falls from 2 to 1, the second
    // rises from 1 to 2.
    EXPECT_EQ(b.count(), 1);
    EXPECT_EQ(other.count(), 2);
    a = str_shared();
    EXPECT_EQ(other.count(), 1);
    EXPECT_EQ(a.count(), 0);
}

TEST(str_shared, types_keep_equal_texts_apart)
{
    str_shared plain("static_data_item");
    str_shared typed("static_data_item", 4);
    EXPECT_NE(plain, typed);
    EXPECT_STREQ(typed.c_str(), "static_data_item");
    EXPECT_EQ(typed.type(), 4);
    EXPECT_EQ(str_shared::from_crc(typed.crc(), 4), typed);
    EXPECT_EQ(str_shared::from_crc(typed.crc(), 2), str_shared::empty);
}

TEST(str_shared, assignment_from_text_docks)
{
    str_shared s;
    s = "first";
    EXPECT_STREQ(s.c_str(), "first");
    s = nullptr;
    EXPECT_EQ(s, str_shared::empty);
    s = "";
    EXPECT_EQ(s, str_shared(""));
}

TEST(str_shared, sprintf_replaces_with_the_same_type_and_keeps_on_empty_results)
{
    str_shared s("before", 2);
    s.sprintf("%s_%d", "after", 7);
    EXPECT_STREQ(s.c_str(), "after_7");
    EXPECT_EQ(s.type(), 2);
    // An empty result leaves the old text in place, so sprintf() cannot be used to clear a handle.
    s.sprintf("%s", "");
    EXPECT_STREQ(s.c_str(), "after_7");
    // The old node must stay held until the new text is formed, since the argument points into it.
    s.sprintf("%s+", s.c_str());  // formatting from its own text
    EXPECT_STREQ(s.c_str(), "after_7+");

    str_shared null_handle;
    null_handle.sprintf("x%d", 1);
    EXPECT_EQ(null_handle, str_shared("x1"));

    std::string long_text(3000, 'q');
    s.sprintf("%s!", long_text.c_str());
    EXPECT_EQ(s.size(), 3001u);
    EXPECT_EQ(s, str_shared((long_text + "!").c_str(), 2));
}

TEST(str_shared, texts_beyond_the_node_length_are_cut)
{
    std::string huge(70000, 'z');
    str_shared s(huge.c_str());
    // Of 70000 characters 65535 are kept, and the cut text is the one looked up, so it shares the
    // node of a text docked with that length.
    EXPECT_EQ(s.size(), 0xFFFFu);
    EXPECT_EQ(s, str_shared(huge.c_str(), 0xFFFF, 0));
}

TEST(str_shared, handles_move_bytewise_in_arrays)
{
    static_assert(relocatable_v<str_shared>);
    str_shared name("relocated name");
    {
        u_vector<str_shared> list;
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(list.push_back(name));
        // These are the 100 copies and name itself. Growing the vector moves handles as bytes and
        // must leave the count alone; a copy without its matching release would show here as a
        // higher number.
        EXPECT_EQ(name.count(), 101);
        list.erase(50u);
        EXPECT_EQ(name.count(), 100);
    }
    EXPECT_EQ(name.count(), 1);
}

TEST(str_shared, maps_keyed_by_handles_are_ordered_by_node_address)
{
    str_shared names[] = {"zz map key", "aa map key", "mm map key", "bb map key"};
    u_map<str_shared, int> map;
    for (int i = 0; i < 4; ++i)
        map.get(names[i]) = i;
    ASSERT_EQ(map.size(), 4u);
    // The order follows where the nodes happen to lie and can change from run to run, so sorted or
    // saved output must not rely on it.
    for (u32 i = 1; i < map.size(); ++i)
        EXPECT_LT(map[i - 1].first.c_str(), map[i].first.c_str()) << "address order, not text order";
    EXPECT_EQ(map.get(str_shared("mm map key")), 2);
    EXPECT_EQ(map.find(str_shared("absent map key")), map.end());
}

TEST(str_shared, memory_statistics_collect_released_nodes)
{
    const char* name = "released before compaction";
    { str_shared s(name); }
    u32 before = g_string_container->node_count();
    memory()._compact(0);
    // Other released nodes may go in the same collection, so the test asks for fewer, not for
    // exactly one less.
    EXPECT_LT(g_string_container->node_count(), before);
}

// Threads dock, copy and release the same few names while another thread
// runs full collections. A node freed while held would show up as a wrong
// text or, under the address sanitizer, as a use after free. The collector
// starts its next collection once the workers have docked again: a
// collection right after the last one would take the table's lock back
// before the waiting workers wake, and their 12,000 docks could take a
// minute and more.
TEST(str_shared, docking_and_releasing_race_safely_with_collection)
{
    const char* names[] = {"race_a", "race_b", "race_c", "race_d"};
    memory();  // the collector thread reaches the table directly
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<u32> docked{0};
    std::thread collector([&] {
        for (u32 seen = 0; !done.load();) {
            g_string_container->clean();
            // Checking done here too lets the collector leave when it has already seen the last
            // dock; without it the wait would never end.
            while (docked.load() == seen && !done.load())
                std::this_thread::yield();
            seen = docked.load();
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // The loop changes t, so it is copied; the rest is captured by reference and outlives the
        // threads, which are joined below.
        workers.emplace_back([&, t] {
            for (int i = 0; i < 3000; ++i) {
                // The shift by t starts the workers on different names. Both handles are released
                // on each pass, so a count can fall to zero while the collector runs.
                const char* name = names[(i + t) % 4];
                str_shared s(name);
                str_shared copy = s;
                if (std::strcmp(copy.c_str(), name) != 0)
                    wrong.fetch_add(1);
                docked.fetch_add(1);
            }
        });
    }
    for (std::thread& w : workers)
        w.join();
    done.store(true);
    collector.join();
    EXPECT_EQ(wrong.load(), 0);
}
