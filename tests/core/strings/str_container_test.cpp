// The string table itself, on private tables whose collector cursor starts
// at bucket 0 and moves one bucket per dock: what a step has passed is known.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/fs/compression.h"
#include "core/strings/str_shared.h"

namespace {

// Here dock() hands back a raw node with one count added, and nothing gives that count back unless
// the test calls release().
class table : public ::testing::Test {
protected:
    str_node* dock(const char* text, u16 type = 0)
    {
        return strings->do_dock(text, u32(std::strlen(text)), type);
    }
    static u32 bucket_of(const char* text)
    {
        return compression::crc32(text, std::strlen(text)) % str_container::bucket_count;
    }
    // Docks the fixture's held text until the cursor has gone round every
    // bucket.
    void run_collector_round()
    {
        // This makes bucket_count + 1 docks, one more than a full round. Each raises the held
        // node's count by one and drops it again, so the round leaves no garbage of its own.
        for (u32 i = 0; i <= str_container::bucket_count; ++i)
            dock("collector round")->release();
    }

    // Declared before round, whose initializer docks into this table; members are initialized in
    // declaration order.
    std::unique_ptr<str_container> strings = std::make_unique<str_container>();
    // Held for the whole test, so the table starts with two nodes: this and
    // the empty node.
    str_node* round = dock("collector round");
};

} // namespace

TEST_F(table, docking_a_text_twice_gives_one_node_counted_twice)
{
    str_node* a = dock("weapon_ak74");
    str_node* b = dock("weapon_ak74");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->load_count(), 2);
    EXPECT_STREQ(a->text, "weapon_ak74");
    EXPECT_EQ(a->length, 11);
    EXPECT_EQ(a->crc, compression::crc32("weapon_ak74", 11));
    // The empty node, the held text and this one make 3; the same text under type 4 becomes a
    // fourth, since the type is part of the key.
    EXPECT_EQ(strings->node_count(), 3u);

    str_node* typed = dock("weapon_ak74", 4);
    EXPECT_NE(typed, a);
    EXPECT_EQ(typed->type, 4);
    EXPECT_EQ(strings->node_count(), 4u);
}

// The length passed, not a terminator, sets where a text ends: the first two differ only behind an
// embedded NUL, and the first three bytes of abcdef give the node of abc.
TEST_F(table, texts_are_compared_in_full_not_by_crc_alone)
{
    // Equal CRC and length are not enough: the bytes decide.
    str_node* a = strings->do_dock("abc\0x", 5, 0);
    str_node* b = strings->do_dock("abc\0y", 5, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(strings->do_dock("abc", 3, 0), strings->do_dock("abcdef", 3, 0));
}

TEST_F(table, the_empty_node_is_held_by_the_table_and_never_collected)
{
    str_node* empty = strings->dock_empty();
    EXPECT_EQ(empty->length, 0);
    EXPECT_EQ(empty->crc, 0u);
    EXPECT_STREQ(empty->text, "");
    // One count is the table's own and one the caller's, so release() leaves 1 and clean() passes
    // the node by.
    EXPECT_EQ(empty->load_count(), 2);
    empty->release();
    strings->clean();
    EXPECT_EQ(strings->dock_empty(), empty);
    EXPECT_EQ(empty->load_count(), 2);
}

TEST_F(table, a_released_node_is_revived_until_the_collector_passes_it)
{
    const char* text = "revived_before_collection";
    // If the collector passed this bucket between the release and the second dock, the node would
    // be freed and reading its count would touch freed memory.
    ASSERT_GT(bucket_of(text), 4u) << "pick a text whose bucket the first docks do not reach";
    str_node* node = dock(text);
    node->release();
    EXPECT_EQ(node->load_count(), 0);
    str_node* again = dock(text);
    EXPECT_EQ(again, node);
    EXPECT_EQ(again->load_count(), 1);
}

TEST_F(table, collector_steps_reclaim_released_ordinary_nodes)
{
    dock("short lived")->release();
    str_node* kept = dock("kept alive");
    u32 before = strings->node_count();
    run_collector_round();
    EXPECT_EQ(strings->node_count(), before - 1) << "only \"short lived\" goes";
    EXPECT_EQ(kept->load_count(), 1);
    EXPECT_STREQ(kept->text, "kept alive");
}

TEST_F(table, clean_is_a_full_collection)
{
    str_node* garbage[50];
    for (int i = 0; i < 50; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "garbage_%d", i);
        garbage[i] = dock(name);
    }
    // The survivor is docked before the releases because a dock moves the collector; with no dock
    // in between, all 50 released nodes are still counted: 50 + 3 = 53.
    str_node* kept = dock("survivor");
    for (str_node* node : garbage)
        node->release();
    EXPECT_EQ(strings->node_count(), 53u);
    strings->clean();
    EXPECT_EQ(strings->node_count(), 3u) << "the empty node, the held text and the survivor";
    EXPECT_EQ(dock("survivor"), kept);
}

TEST_F(table, typed_nodes_are_never_reclaimed_and_keep_true_counts)
{
    str_node* typed = dock("cl_typed_class", 1);
    typed->release();
    strings->clean();
    run_collector_round();
    EXPECT_EQ(strings->node_count(), 3u) << "the empty node, the typed node, the round's text";
    // Reading the node at count zero is allowed only because its type is not 0; an ordinary node
    // would be gone by now.
    EXPECT_EQ(typed->load_count(), 0);
    EXPECT_EQ(dock("cl_typed_class", 1), typed);
    EXPECT_EQ(typed->load_count(), 1);
}

TEST_F(table, dock_crc_finds_only_the_docked_type)
{
    str_node* node = dock("block_class", 2);
    u32 crc = node->crc;
    str_node* found = strings->dock_crc(crc, 2);
    EXPECT_EQ(found, node);
    EXPECT_EQ(node->load_count(), 2);
    EXPECT_EQ(strings->dock_crc(crc, 4), nullptr);
    EXPECT_EQ(strings->dock_crc(crc, 0), nullptr);
    EXPECT_EQ(strings->dock_crc(compression::crc32("never docked", 12), 2), nullptr);
}

TEST_F(table, many_names_in_few_buckets_stay_distinct)
{
    // More names than buckets forces long chains and move-to-front.
    const u32 names = str_container::bucket_count + 500;
    std::unique_ptr<str_node*[]> nodes(new str_node*[names]);
    char name[32];
    for (u32 i = 0; i < names; ++i) {
        std::snprintf(name, sizeof name, "n%u", i);
        nodes[i] = dock(name);
    }
    for (u32 i = names; i-- > 0;) {
        std::snprintf(name, sizeof name, "n%u", i);
        str_node* again = dock(name);
        ASSERT_EQ(again, nodes[i]);
        ASSERT_STREQ(again->text, name);
        // One release returns this dock's count, the other the first loop's, so the node falls to
        // zero and a later dock may free it. nodes[i] must not be followed after that; the lower
        // indexes still to come remain held.
        again->release();
        again->release();
    }
    strings->clean();
    EXPECT_EQ(strings->node_count(), 2u);
}
