// The level's mental state: the highest state of the NPCs that take part,
// told to the subscribed triggers as (old, new); NPCs that die, lose their
// flag or are the controlled object drop out; reports from many threads.
//
// A first report of an NPC walks the list before appending it, so the
// listeners first hear the state without it ((255, 0) on an empty list).

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "game/level/level_mental_manager.h"
#include "game/level/trigger_level_mental.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"

namespace {

using changes = std::vector<std::pair<int, int>>;

// Lets a test end an NPC's life by flipping one field: is_alive reads the switch, so no damage or
// death code has to run before the manager sees the change.
class mental_npc_kind : public base_npc {
public:
    bool is_alive() const override { return alive; }
    bool alive = true;
};
using mental_npc = uobject_t<mental_npc_kind, 0, 25>;
using npc_ptr = gtl::intrusive_ptr<mental_npc>;

// Keeps the notices in the order they arrive, so a test compares the whole history and catches an
// extra or repeated notice as well as a wrong one.
class heard_changes final : public vs::trigger_level_mental {
public:
    void trigger(u8 old_state, u8 new_state) override { heard.emplace_back(old_state, new_state); }
    changes heard;
};

class level_mental : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager's check for the controlled object has a level to ask only while this pointer
        // is set. The listener is subscribed before the first report, so each history begins with
        // the step away from 255.
        g_level = &level;
        manager.add_listener(&listener);
    }
    void TearDown() override { g_level = nullptr; }

    // A fresh NPC is alive and takes part without further setup; the cases that need a bystander
    // clear level_mental themselves.
    static npc_ptr make_npc() { return npc_ptr(new mental_npc); }
    static uobject::object_ref ref(const npc_ptr& npc) { return uobject::object_ref(npc.get()); }

    support::level_double level;
    level_mental_manager manager;
    heard_changes listener;
};

// Traced: a's report walks an empty list (255 to 0), then a is appended with 1 (0 to 1). The walk
// for b finds 1 again and stays quiet, then b raises the level to 2. Removing b leaves a as the
// highest, hence (2, 1).
TEST_F(level_mental, level_state_is_the_highest_and_changes_are_told_once)
{
    auto a = make_npc(), b = make_npc();
    manager.process_mental(ref(a), 1, 0);
    manager.process_mental(ref(b), 2, 0);
    EXPECT_EQ(manager.state(), 2);
    manager.process_mental(ref(b), 2, 0);  // no change, no notice
    manager.process_remove(ref(b));
    EXPECT_EQ(manager.state(), 1);
    EXPECT_EQ(listener.heard, (changes{{255, 0}, {0, 1}, {1, 2}, {2, 1}}));
}

TEST_F(level_mental, a_silent_report_is_heard_at_the_next_notifying_call)
{
    auto a = make_npc(), b = make_npc();
    manager.process_mental(ref(a), 1, 0);
    // The last argument 1 holds back the notice for an NPC already in the list, but its new state
    // 3 is stored and waits for the next walk.
    manager.process_mental(ref(a), 3, 1);  // listed: silent
    EXPECT_EQ(listener.heard, (changes{{255, 0}, {0, 1}}));
    // The walk before the append finds a's stored 3 and tells (1, 3). Appending b with 0 does not
    // raise the highest, so no second notice follows.
    manager.process_mental(ref(b), 0, 1);  // not listed: appended and told
    EXPECT_EQ(listener.heard, (changes{{255, 0}, {0, 1}, {1, 3}}));
}

TEST_F(level_mental, npcs_that_no_longer_take_part_drop_out_at_the_next_walk)
{
    struct case_t {
        const char* what;
        void (*leave)(mental_npc& npc);
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in
    // case_t.
    const case_t cases[] = {
        {"dies", [](mental_npc& npc) { npc.alive = false; }},
        {"loses its flag", [](mental_npc& npc) { npc.level_mental = false; }},
    };
    for (const case_t& each : cases) {
        SCOPED_TRACE(each.what);
        // A manager and listener for each case keep one history out of the next; the fixture's own
        // pair stays untouched for the destroyed object below.
        level_mental_manager fresh;
        heard_changes heard;
        fresh.add_listener(&heard);
        auto calm = make_npc(), alarmed = make_npc();
        fresh.process_mental(ref(calm), 1, 0);
        fresh.process_mental(ref(alarmed), 4, 0);
        each.leave(*alarmed);
        // Leaving sends nothing by itself. This walk drops the NPC, finds 1 as the highest that is
        // left and tells (4, 1).
        fresh.update(1);
        EXPECT_EQ(fresh.state(), 1);
        EXPECT_EQ(fresh.npc_count(), 1u);
        EXPECT_EQ(heard.heard, (changes{{255, 0}, {0, 1}, {1, 4}, {4, 1}}));
    }
    auto gone = make_npc();
    manager.process_mental(ref(gone), 2, 0);
    // The test held the last owning pointer, so the manager's entry must not keep the object
    // alive. With the list empty the walk yields 0, not 255, hence (2, 0).
    gone = nullptr;  // the object is destroyed
    manager.update(1);
    EXPECT_EQ(manager.npc_count(), 0u);
    EXPECT_EQ(listener.heard, (changes{{255, 0}, {0, 2}, {2, 0}}));
}

TEST_F(level_mental, the_controlled_object_and_unflagged_npcs_change_nothing)
{
    auto player = make_npc(), quiet = make_npc();
    level.control_entity(player.get());
    quiet->level_mental = false;
    manager.process_mental(ref(player), 3, 0);
    manager.process_mental(ref(quiet), 3, 0);
    // An empty reference is ignored like the other two. None of the three reports starts a walk,
    // so not even the usual (255, 0) is heard.
    manager.process_mental(uobject::object_ref(), 3, 0);
    EXPECT_EQ(manager.npc_count(), 0u);
    EXPECT_EQ(manager.state(), level_mental_manager::no_state);
    EXPECT_TRUE(listener.heard.empty());
}

TEST_F(level_mental, a_reset_starts_again_from_255)
{
    auto a = make_npc();
    manager.process_mental(ref(a), 2, 0);
    manager.reset();
    EXPECT_EQ(manager.npc_count(), 0u);
    // The reset itself is silent, so no pair leads from 2 back to 255. It keeps the subscription,
    // and this walk of an empty list tells (255, 0) anew.
    manager.update(1);
    EXPECT_EQ(listener.heard, (changes{{255, 0}, {0, 2}, {255, 0}}));
}

// A listener that reports again from inside its call re-enters the manager
// on the thread that was told.
class reentering_listener final : public vs::trigger_level_mental {
public:
    // Answering only to 5 and reporting 1 ends the recursion, since the nested notice carries
    // another state. A manager that held a non-recursive lock while telling its listeners would
    // hang here.
    void trigger(u8, u8 new_state) override
    {
        if (new_state == 5 && again)
            manager->process_mental(*again, 1, 0);
    }
    level_mental_manager* manager = nullptr;
    const uobject::object_ref* again = nullptr;
};

TEST_F(level_mental, listeners_may_report_again_and_threads_report_at_once)
{
    auto a = make_npc();
    reentering_listener reenter;
    const uobject::object_ref a_ref = ref(a);
    reenter.manager = &manager;
    reenter.again = &a_ref;
    manager.add_listener(&reenter);
    manager.process_mental(a_ref, 5, 0);
    // The nested report of 1 is the later one, so the outer call must not write its 5 back when it
    // returns.
    EXPECT_EQ(manager.state(), 1);

    // Both listeners leave before the threads start, because the recorder appends to a vector
    // without a lock.
    manager.remove_listener(&listener);
    manager.remove_listener(&reenter);
    std::vector<npc_ptr> npcs;
    for (int i = 0; i < 8; ++i)
        npcs.push_back(make_npc());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Thread t reports NPCs t and t + 4, so each NPC has a single reporter and a definite
            // last state. The final round gives 199 % 3 = 1 to all but NPC 7, which ends at 7.
            for (int round = 0; round < 200; ++round)
                for (int i = t; i < 8; i += 4)
                    manager.process_mental(ref(npcs[i]), i == 7 && round == 199 ? 7 : round % 3, 0);
        });
    for (std::thread& each : threads)
        each.join();
    // The eight NPCs of the threads plus a from the first half, which is still alive and listed.
    EXPECT_EQ(manager.npc_count(), 9u);
    EXPECT_EQ(manager.state(), 7);
}

} // namespace
