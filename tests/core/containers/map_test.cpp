/*
 * Checks the sorted containers, the batch inserter that merges many entries into a map at once,
 * and the shell sort. Expected contents are written out as ordered lists, so both a wrong value
 * and a wrong position show up. A batch is filled by push_back in any order and then committed:
 * commit<1> keeps one entry per key, commit<0> keeps equal keys. The tests with tracked values
 * reset the static counters themselves and close an inner scope before the final lifetime check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/containers/shell_sort.h"
#include "core/containers/tracked.h"
#include "core/containers/u_hvector.h"
#include "core/containers/u_map.h"

namespace {

using int_map = u_map<int, int>;
using int_pair = pair<int, int>;
using int_batch = u_batch_inserter<pair_less_eq<less<int>>, u_vector<int_pair>>;

template <class Map>
std::vector<std::pair<int, int>> entries_of(const Map& map)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& e : map)
        out.emplace_back(e.first, e.second);
    return out;
}

// Collects the gaps in the order in which shell_sort_gaps passes them to its callback.
std::vector<u32> gaps_for(u32 count)
{
    std::vector<u32> gaps;
    shell_sort_gaps(count, [&](u32 gap) { gaps.push_back(gap); });
    return gaps;
}

// A fixed sequence of pseudo-random numbers, so the tests are repeatable.
struct sequence {
    u32 state;
    u32 next(u32 range)
    {
        // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every run.
        state = state * 214013 + 2531011;
        // Takes the upper 16 bits, which vary better than the low ones in this kind of generator.
        // The range must not be 0.
        return (state >> 16) % range;
    }
};

} // namespace

TEST(lower_bound_index, finds_the_first_element_not_below_the_key)
{
    const int items[] = {10, 20, 20, 30};
    struct lookup {
        int key;
        u32 index;
    };
    // Covers a key below all items, between two, equal to a repeated one and above all. Key 20
    // gives 1, the first of the two equal items; key 35 gives 4, one past the end.
    const lookup cases[] = {{5, 0}, {10, 0}, {15, 1}, {20, 1}, {25, 3}, {30, 3}, {35, 4}};
    for (const lookup& c : cases) {
        const u32 at = lower_bound_index(items, 4, [&](int e) { return e < c.key; });
        EXPECT_EQ(at, c.index) << "key " << c.key;
    }
    // With no items the result is 0, even though the predicate would accept everything.
    EXPECT_EQ(lower_bound_index(items, 0, [](int) { return true; }), 0u);
}

TEST(u_map, get_inserts_a_zero_at_the_sorted_place_once)
{
    int_map map;
    for (int key : {30, 10, 20})
        map.get(key) = key * 2;
    EXPECT_EQ(entries_of(map), (std::vector<std::pair<int, int>>{{10, 20}, {20, 40}, {30, 60}}));

    // A missing key is added with value 0 and the reference leads to the stored entry: the 7
    // written through it is read back by the next get(15), which adds nothing.
    int& fresh = map.get(15);
    EXPECT_EQ(fresh, 0);
    EXPECT_EQ(map.lower_bound(15), 1u);
    fresh = 7;
    EXPECT_EQ(map.get(15), 7);
    EXPECT_EQ(map.size(), 4u);
}

TEST(u_map, find_and_erase)
{
    int_map map;
    for (int key : {1, 3, 5})
        map.get(key) = key;
    EXPECT_EQ(map.find(3)->second, 3);
    // Misses between, above and below the keys. For 4 the first key not below it is 5, so the
    // position alone does not prove a hit.
    EXPECT_EQ(map.find(4), map.end());
    EXPECT_EQ(map.find(6), map.end());
    EXPECT_EQ(map.find(0), map.end());
    const int_map& view = map;
    EXPECT_EQ(view.find(5)->second, 5);

    EXPECT_TRUE(map.erase(3));
    EXPECT_FALSE(map.erase(3));
    EXPECT_EQ(entries_of(map), (std::vector<std::pair<int, int>>{{1, 1}, {5, 5}}));
}

TEST(u_map, works_over_an_inline_array)
{
    u_map<int, int, less<int>, u_hvector<int_pair, 4>> map;
    // Falling keys put each new entry at the front, ahead of all earlier ones, and the fifth entry
    // outgrows the 4 inline places.
    for (int key = 10; key > 0; --key)
        map.get(key) = -key;
    EXPECT_EQ(map.size(), 10u);
    for (int key = 1; key <= 10; ++key)
        EXPECT_EQ(map.find(key)->second, -key);
    EXPECT_EQ(map.begin()->first, 1);
}

TEST(u_map, full_map_skips_new_keys_but_get_stays_usable)
{
    u_map<u32, u8> map;
    // The even keys 0 to 131068 are used, so every odd key is missing from the full map. The entry
    // for key * 2 holds the low byte of key.
    u_batch_inserter<pair_less_eq<less<u32>>, u_vector<pair<u32, u8>>> batch;
    // Two halves: the second commit merges into a map that is full after it.
    for (u32 key = 0; key < 65535; ++key) {
        EXPECT_TRUE(batch.push_back({key * 2, u8(key)}));
        // Commits 32768 entries here; the remaining 32767 bring the map to exactly 65535.
        if (key == 32767) {
            ASSERT_TRUE(batch.commit<1>(map));
        }
    }
    ASSERT_TRUE(batch.commit<1>(map));
    ASSERT_EQ(map.size(), 65535u);

    // Key 1 is missing and there is no room, yet get must return a writable reference. It leads to
    // a zero outside the map, so the size stays and find(1) still misses.
    u8& scratch = map.get(1);
    EXPECT_EQ(scratch, 0);
    scratch = 9;
    EXPECT_EQ(map.size(), 65535u);
    EXPECT_EQ(map.find(1), map.end());
    // Another missing key reads 0 again, although 9 was written through the earlier reference.
    EXPECT_EQ(map.get(3), 0);
    EXPECT_EQ(map.get(4), 2);
}

TEST(u_map, values_are_constructed_and_destroyed)
{
    tracked::counts = {};
    {
        u_map<int, tracked> map;
        for (int key = 0; key < 10; ++key)
            map.get(9 - key).value = key;
        // Ten values less the erased one leave 9 alive, so no temporary made during the inserts
        // may remain either.
        map.erase(4);
        EXPECT_EQ(tracked::counts.live(), 9);
    }
    EXPECT_EQ(tracked::counts.live(), 0);
    EXPECT_EQ(tracked::counts.misplaced, 0);
}

namespace {

// An element that carries its own key, which the set can read through the conversion to const
// int&.
struct named_entry {
    int key;
    int payload;
    operator const int&() const { return key; }
};

} // namespace

TEST(u_set, inserts_values_by_key_once)
{
    u_set<int, named_entry> set;
    EXPECT_TRUE(set.insert(5, {5, 50}).second);
    EXPECT_TRUE(set.insert(1, {1, 10}).second);
    // The key exists, so the new payload 99 is dropped and the result leads to the stored entry
    // with 50.
    const auto again = set.insert(5, {5, 99});
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->payload, 50);
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.find(1)->payload, 10);
    EXPECT_EQ(set.find(2), set.end());
    EXPECT_EQ(set[0].key, 1);
}

TEST(u_sorted, insert_and_assign_keep_one_of_each_in_order)
{
    u_sorted<int> sorted;
    // Also for a repeated value the first member leads to an element; only the second tells
    // whether one was added.
    for (int v : {3, 1, 2, 3, 1})
        EXPECT_TRUE(sorted.insert(v).first);
    EXPECT_EQ(std::vector<int>(sorted.begin(), sorted.end()), (std::vector<int>{1, 2, 3}));
    const auto repeat = sorted.insert(2);
    EXPECT_FALSE(repeat.second);
    EXPECT_EQ(*repeat.first, 2);

    const int values[] = {9, 4, 9, 7, 4, 4};
    // Replaces the old contents 1, 2, 3 altogether; the source is unsorted and holds 4 three times
    // and 9 twice.
    ASSERT_TRUE(sorted.assign(values, values + 6));
    EXPECT_EQ(std::vector<int>(sorted.begin(), sorted.end()), (std::vector<int>{4, 7, 9}));
    EXPECT_TRUE(sorted.erase(7));
    EXPECT_FALSE(sorted.erase(7));
    EXPECT_EQ(sorted.size(), 2u);
}

TEST(u_batch_inserter, unique_commit_into_empty_map_takes_the_sorted_batch)
{
    int_map map;
    int_batch batch;
    for (int key : {5, 1, 3, 1, 5, 5})
        EXPECT_TRUE(batch.push_back({key, 0}));
    ASSERT_TRUE(batch.commit<1>(map));
    EXPECT_TRUE(batch.empty());
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[0].first, 1);
    EXPECT_EQ(map[1].first, 3);
    EXPECT_EQ(map[2].first, 5);
}

TEST(u_batch_inserter, unique_commit_replaces_equal_keys)
{
    int_map map;
    for (int key : {2, 4, 6})
        map.get(key) = 0;
    int_batch batch;
    // Key 4 is in the map and twice in the batch, yet ends up as one entry with the batch's value
    // 1. Keys 2 and 6 keep their 0.
    for (int key : {7, 4, 1, 4})
        EXPECT_TRUE(batch.push_back({key, 1}));
    ASSERT_TRUE(batch.commit<1>(map));
    EXPECT_EQ(entries_of(map), (std::vector<std::pair<int, int>>{
                                   {1, 1}, {2, 0}, {4, 1}, {6, 0}, {7, 1}}));
    EXPECT_TRUE(batch.empty());
}

TEST(u_batch_inserter, plain_commit_keeps_both_target_first)
{
    int_map map;
    for (int key : {2, 4})
        map.get(key) = 0;
    int_batch batch;
    for (int key : {4, 3, 4})
        EXPECT_TRUE(batch.push_back({key, 1}));
    // Nothing is dropped: the map's own 4 with value 0 comes before the two from the batch with
    // value 1.
    ASSERT_TRUE(batch.commit<0>(map));
    EXPECT_EQ(entries_of(map), (std::vector<std::pair<int, int>>{
                                   {2, 0}, {3, 1}, {4, 0}, {4, 1}, {4, 1}}));
}

TEST(u_batch_inserter, empty_batch_changes_nothing)
{
    int_map map;
    map.get(1) = 1;
    int_batch batch;
    EXPECT_TRUE(batch.commit<1>(map));
    EXPECT_EQ(map.size(), 1u);
}

TEST(u_batch_inserter, merge_past_the_limit_is_refused_and_keeps_the_batch)
{
    u_map<u32, u8> map;
    u_batch_inserter<pair_less_eq<less<u32>>, u_vector<pair<u32, u8>>> batch;
    for (u32 key = 0; key < 60000; ++key)
        EXPECT_TRUE(batch.push_back({key, 1}));
    ASSERT_TRUE(batch.commit<1>(map));

    // The keys 100000 down to 94001 are all new, so the merge would need 60000 + 6000 = 66000
    // places, more than 65535. The refusal must leave both the map and the batch as they were.
    for (u32 key = 0; key < 6000; ++key)
        EXPECT_TRUE(batch.push_back({100000 - key, 2}));
    EXPECT_FALSE(batch.commit<1>(map));
    EXPECT_EQ(map.size(), 60000u);
    EXPECT_EQ(map.find(99999), map.end());
    EXPECT_EQ(batch.size(), 6000u);

    batch.clear();
    EXPECT_TRUE(batch.empty());
}

TEST(u_batch_inserter, merges_non_trivial_values_without_leaks)
{
    tracked::counts = {};
    {
        u_map<int, tracked> map;
        u_batch_inserter<pair_less_eq<less<int>>, u_vector<pair<int, tracked>>> batch;
        for (int key = 0; key < 20; key += 2)
            map.get(key).value = key;
        // The map has 10 keys and the batch 7; they share 0, 6, 12 and 18, which leaves 10 + 7 - 4
        // = 13.
        for (int key = 0; key < 20; key += 3)
            EXPECT_TRUE(batch.push_back({key, tracked(-key)}));
        ASSERT_TRUE(batch.commit<1>(map));
        EXPECT_EQ(map.size(), 13u);
        EXPECT_EQ(map.find(6)->second.value, -6);
        EXPECT_EQ(map.find(4)->second.value, 4);
        // Only the map's values may be left: the replaced ones and those of the batch must be
        // destroyed by now.
        EXPECT_EQ(tracked::counts.live(), 13);
    }
    EXPECT_EQ(tracked::counts.live(), 0);
    EXPECT_EQ(tracked::counts.misplaced, 0);
}

TEST(shell_sort, gap_sequences)
{
    EXPECT_EQ(gaps_for(0), (std::vector<u32>{}));
    EXPECT_EQ(gaps_for(1), (std::vector<u32>{1}));
    EXPECT_EQ(gaps_for(2), (std::vector<u32>{1}));
    // The first gap may exceed the count: with 3 elements, gap 4 has no pair to compare. Each
    // larger gap is three times the next one plus 1.
    EXPECT_EQ(gaps_for(3), (std::vector<u32>{4, 1}));
    EXPECT_EQ(gaps_for(10), (std::vector<u32>{4, 1}));
    EXPECT_EQ(gaps_for(40), (std::vector<u32>{40, 13, 4, 1}));
    EXPECT_EQ(gaps_for(1000), (std::vector<u32>{364, 121, 40, 13, 4, 1}));
}

TEST(shell_sort, sorts_like_std_sort)
{
    sequence random{12345};
    for (u32 count : {0u, 1u, 2u, 3u, 10u, 40u, 41u, 100u, 1000u, 5000u}) {
        std::vector<int> values(count);
        for (int& v : values)
            v = int(random.next(count / 2 + 1));
        // The range count / 2 + 1 is at least 1, so the modulo is valid, and it forces repeats in
        // the longer arrays.
        std::vector<int> expected = values;
        std::sort(expected.begin(), expected.end());
        _shell_sort(values.data(), count, [](int a, int b) { return a < b; });
        EXPECT_EQ(values, expected) << "count " << count;
    }
}

TEST(shell_sort, moves_non_trivial_elements_safely)
{
    tracked::counts = {};
    {
        std::vector<tracked> values;
        // 37 and 50 share no factor, so each value from 0 to 49 occurs once and must end up at its
        // own index.
        for (int i = 0; i < 50; ++i)
            values.emplace_back((i * 37) % 50);
        _shell_sort(values.data(), 50, less<tracked>{});
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(values[i].value, i);
    }
    EXPECT_EQ(tracked::counts.live(), 0);
    EXPECT_EQ(tracked::counts.misplaced, 0);
}
