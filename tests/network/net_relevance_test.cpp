// The relevance set: which objects register, the 256 limit, the keys of
// players who come later, the weights of distance and facing, the reset of
// what was sent, and entries whose object died.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "network/event_world.h"
#include "network/net_core.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// One host core with a single player in slot 0, so each registered object has exactly one priority
// key until a test adds slots.
class relevance : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.network_mode = 1;
        core.local_slot = 0;
        (void)core.players.resize(1);
    }
    void TearDown() override { engine.network_mode = 0; }

    // A new object at `at` of priority `p`, registered: whether the
    // answer stands.
    bool add(u16 id, float p, _vec3<float> at = {0, 0, 0})
    {
        // The object and its priority must be in the world before it registers, because
        // registration decides by that priority.
        world.add(id, at);
        world.priority[id] = p;
        return core.relevant_register(world.ref(id));
    }
    std::vector<u16> ids() const
    {
        std::vector<u16> listed;
        for (const net_core::relevant_entry& entry : core.relevant)
            listed.push_back(entry.id);
        return listed;
    }
    // The selection for the slot: ids and accumulated priorities, in order.
    std::vector<std::pair<u16, float>> select(u32 slot)
    {
        // Not a plain query: each call adds the weights to the stored priorities, so calling it
        // twice changes the result. The list is kept in the fixture because relevant_reset_prio is
        // later given entries from it.
        core.relevant_select(selection, slot);
        std::vector<std::pair<u16, float>> picked;
        for (const net_core::selection_entry& entry : selection)
            picked.push_back({entry.id, entry.priority});
        return picked;
    }

    // Outlives the core, which looks up its objects here.
    vfx::net::event_world world;
    net_core core;
    u_vector<net_core::selection_entry> selection;
};

TEST_F(relevance, registration_takes_objects_by_game_priority_and_load)
{
    struct register_case {
        const char* name;
        s32 mode;
        bool loaded;
        float priority;
        bool taken;
        // False while a later call may take it: the object asks again.
        bool settled;
    };
    // Taken and settled are separate answers. A negative priority is settled without being taken,
    // since asking again would not help.
    const register_case cases[] = {
        {"priority 0 is taken (it never rises)", 1, true, 0.0f, true, true},
        {"a negative priority is not", 1, true, -0.5f, false, true},
        {"not in single play", 0, true, 1.0f, false, false},
        {"an ordinary object waits for the level's load", 1, false, 1.0f, false, false},
        {"a priority above 1 does not", 1, false, 2.0f, true, true},
    };
    // The cases get ids 11 to 15 in order, which the lines after the loop rely on: 11 was taken
    // and 14 is the one that had to wait.
    u16 id = 10;
    for (const register_case& c : cases) {
        engine.network_mode = c.mode;
        world.loaded = c.loaded;
        EXPECT_EQ(add(++id, c.priority), c.settled) << c.name;
        const std::vector<u16> listed = ids();
        // The list is sorted and the ids rise, so an object just taken must be the last entry.
        EXPECT_EQ(!listed.empty() && listed.back() == id, c.taken) << c.name;
    }
    engine.network_mode = 1;
    world.loaded = true;
    const size_t before = core.relevant.size();
    core.relevant_register(world.ref(11));
    EXPECT_EQ(core.relevant.size(), before) << "registered twice: one entry";
    EXPECT_TRUE(core.relevant_unregister(world.ref(11)));
    EXPECT_FALSE(core.relevant_unregister(world.ref(11)));
    // The keys number entries times players with keys. Unregistering 11 therefore has to remove
    // its key as well as its entry.
    EXPECT_EQ(core.priorities.size(), core.relevant.size()) << "one key each for the one player";
    EXPECT_TRUE(core.relevant_register(world.ref(14)));
    const std::vector<u16> listed = ids();
    EXPECT_NE(std::find(listed.begin(), listed.end(), 14), listed.end()) << "the waiting object, asked again once loaded";
}

TEST_F(relevance, past_256_only_objects_above_priority_1_are_taken)
{
    // Ids run down from 999 to 744, the reverse of the sorted order, so appending without sorting
    // would fail the check below.
    for (u16 id = 1; id <= 256; ++id)
        add(u16(1000 - id), 0.5f);
    ASSERT_EQ(core.relevant.size(), 256u);
    support::log_capture log;
    EXPECT_TRUE(add(2000, 0.5f)) << "the limit stands: asked no more";
    EXPECT_TRUE(log.has("!too many network synch entities [more than 256]"));
    // Priority 2 passes the limit and makes 257. Its id is the highest, so it stands at index 256.
    add(2001, 2.0f);
    ASSERT_EQ(core.relevant.size(), 257u);
    EXPECT_EQ(core.relevant[256].id, 2001u);
    for (u32 i = 1; i < core.relevant.size(); ++i)
        EXPECT_LT(core.relevant[i - 1].id, core.relevant[i].id) << "sorted by id";
}

TEST_F(relevance, priorities_grow_by_distance_and_facing_and_drop_to_0_once_sent)
{
    world.add(1, {0, 0, 0});
    world.looks[1] = {0, 0, 1};
    // Ties the player to object 1, which looks along +z and gives the point and direction for the
    // weights. Object 1 is not registered, so it is not in the selection.
    core.players[0].entity_id = 1;
    add(20, 1.0f, {0, 0, 0});
    add(21, 1.0f, {0, 0, 3});
    add(22, 1.0f, {0, 0, -3});
    add(23, 0.0f, {0, 0, 1});
    // At the player's place: 1 x 1 x 0.5; ahead at 3 m: 1 x 0.5 x 1; behind
    // at 3 m: 1 x 0.5 x 0.5; priority 0 never rises.
    std::vector<std::pair<u16, float>> picked = select(0);
    ASSERT_EQ(picked.size(), 4u);
    // Objects 20 and 21 tie at 0.5, so only their values are checked and not which comes first.
    EXPECT_FLOAT_EQ(picked[0].second, 0.5f);
    EXPECT_FLOAT_EQ(picked[1].second, 0.5f);
    EXPECT_EQ((std::pair<u16, float>{22, 0.25f}), picked[2]);
    EXPECT_EQ((std::pair<u16, float>{23, 0.0f}), picked[3]);
    picked = select(0);
    // Object 22 gains 0.25 in each selection: 0.25, then 0.5. The two ahead of it stand at 1.0 by
    // now.
    EXPECT_FLOAT_EQ(picked[2].second, 0.5f) << "accumulated";
    // The two sent drop back; the one behind now leads.
    u_vector<net_core::selection_entry> sent;
    for (u32 i = 0; i < 2; ++i)
        (void)sent.push_back(selection[i]);
    // Back at 0, the two sent gain 0.5 in the next selection, while 22 reaches 0.75 and leads.
    // This is how an object with a low weight still gets its turn.
    core.relevant_reset_prio(sent, 0);
    picked = select(0);
    EXPECT_EQ(picked[0].first, 22u);
    EXPECT_FLOAT_EQ(picked[0].second, 0.75f);
}

TEST_F(relevance, a_later_player_gets_keys_and_a_dead_entry_leaves_at_the_next_selection)
{
    add(30, 1.0f, {0, 0, 0});
    add(31, 1.0f, {0, 0, 0});
    (void)core.players.resize(3);
    // Selecting for a slot without keys lists the objects at 0 and creates no keys;
    // relevant_new_pid has to do that when a player joins.
    EXPECT_EQ(select(2)[0].second, 0.0f) << "no keys yet for slot 2";
    core.relevant_new_pid(2);
    EXPECT_FLOAT_EQ(select(2)[0].second, 0.5f);
    // A second call for the same slot must not reset it: 0.5 + 0.5 gives 1.0, where a fresh key
    // would give 0.5 again.
    core.relevant_new_pid(2);
    EXPECT_FLOAT_EQ(select(2)[0].second, 1.0f) << "an existing key keeps its value";
    core.relevant_drop_pid(2);
    EXPECT_EQ(select(2)[0].second, 0.0f);
    // Two objects with one key each for slot 0; dropping slot 2 removed its own two.
    EXPECT_EQ(core.priorities.size(), 2u) << "slot 0's keys stay";

    // The object leaves the world without unregistering. The next selection finds it gone and
    // removes both its entry and its key.
    world.remove(31);
    EXPECT_EQ(select(0).size(), 1u);
    EXPECT_EQ(ids(), std::vector<u16>{30});
    EXPECT_EQ(core.priorities.size(), 1u);
    core.relevant_clear();
    EXPECT_TRUE(core.relevant.empty());
    EXPECT_TRUE(core.priorities.empty());
}

} // namespace
