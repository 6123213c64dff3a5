// The tactical manager's queue: one NPC's cover search a job, the rest
// after a pass, NPCs registered twice, dead or destroyed while queued, and
// the brain's own search holding the cover nearest its enemy.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ai/brain/ai_tactical_manager.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/cover_writer.h"
#include "ai/tasks/do_nothing_task.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace tactical_manager_cases {

// Puts NPC bodies into the shared tactical manager's queue and checks which brain gets to search
// for cover, and when. The fixture ties three bodies to three brains that count their searches,
// and it moves a hand-driven clock, since the queue's rest is measured in engine time. Because the
// manager is one process-wide instance, SetUp and TearDown both drain it, so a case starts with no
// entry or rest left by the one before. The cases register bodies, call the manager's job directly
// and then read the counters or the covers held.
class searching_brain final : public base_brain_unit {
public:
    void add_tasks() override { tasks.add_task(&idle); }
    // Counts the call whether or not a search follows, so the queue cases need no covers loaded;
    // setting real passes the call on to the base search.
    void mt_cover_find() override
    {
        ++searches;
        if (real)
            base_brain_unit::mt_cover_find();
    }
    float attack_min_distance() const override { return 1.0f; }
    class do_nothing_task idle{true};
    u32 searches = 0;
    bool real = false;
};

// A body that hands out whatever brain the fixture set on it. The pointer is not owned and stays
// null for bodies made inside a case, such as the enemy.
class brained : public centity {
public:
    base_brain_unit* base_brains() override { return brain; }
    base_brain_unit* brain = nullptr;
};
using body_type = uobject_t<brained, 0, 25>;

class tactical_manager : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        clock.advance(1000);
        for (u32 i = 0; i < 3; ++i) {
            bodies[i] = new body_type;
            bodies[i]->health = 100;
            bodies[i]->brain = &brains[i];
            brains[i].construct(bodies[i].get(), nullptr);
        }
        // A pass of nobody brings the queue to rest; wait it out.
        rest();
    }
    // The queue is drained while the level, bodies and brains still exist, and the covers go
    // before g_level is cleared. Draining later could serve an entry whose brain is already gone.
    void TearDown() override
    {
        rest();
        ucover_manager->unload_dynamic();
        g_level = nullptr;
    }
    static ai_tactical_manager& manager() { return ai_tactical_manager::instance(); }
    u32 now() const { return engine.timing().engine_time(); }
    // Until every registered NPC was served and the queue's rest is over.
    void rest()
    {
        // Both conditions are needed: a pass can still be running with nothing pending, and
        // entries can wait with no pass running. The limit of 1000 rounds ends the loop even if
        // the queue does not drain.
        for (u32 i = 0; i < 1000 && (manager().pass_running() || manager().pending_count() > 0); ++i) {
            // A job called before next_pass_time serves nobody, so the clock is brought up to it
            // first.
            while (now() < manager().next_pass_time())
                clock.advance(50);
            manager().do_process_cover_find();
        }
        // The last pass leaves a rest of its own; without this wait the first job of the next case
        // would find the queue resting.
        while (now() < manager().next_pass_time())
            clock.advance(50);
    }
    u32 searches() const { return brains[0].searches + brains[1].searches + brains[2].searches; }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> bodies[3];
    searching_brain brains[3];
};

TEST_F(tactical_manager, each_job_serves_one_npc_and_a_pass_rests_200_to_299_ms)
{
    for (auto& b : bodies)
        ASSERT_TRUE(manager().register_cover_find(b.get()));
    EXPECT_FALSE(manager().register_cover_find(bodies[1].get())) << "already pending";
    EXPECT_TRUE(manager().exist_cover_find(bodies[1].get()));
    for (u32 job = 1; job <= 3; ++job) {
        manager().do_process_cover_find();
        EXPECT_EQ(searches(), job);
        // After the first job the pass still owes bodies 1 and 2 their turn, so registering body 2
        // again must be refused although the pass has begun.
        if (job == 1) {
            EXPECT_FALSE(manager().register_cover_find(bodies[2].get())) << "in the current pass";
        }
    }
    // The weights 1, 10 and 100 keep the brains apart: with three searches in all, 111 comes out
    // only for one each, while two by the first and one by the second would give 12.
    EXPECT_EQ(brains[0].searches + brains[1].searches * 10 + brains[2].searches * 100, 111u) << "one each";
    // The clock has not moved since the third job, so this is also the time at which the pass
    // ended and its rest began.
    const u32 ended = now();
    const u32 rest_ms = manager().next_pass_time() - ended;
    EXPECT_GE(rest_ms, 200u);
    EXPECT_LE(rest_ms, 299u);
    ASSERT_TRUE(manager().register_cover_find(bodies[0].get()));
    manager().do_process_cover_find();
    EXPECT_EQ(searches(), 3u) << "resting";
    while (now() < manager().next_pass_time())
        clock.advance(50);
    manager().do_process_cover_find();
    EXPECT_EQ(searches(), 4u);
}

TEST_F(tactical_manager, npcs_dead_or_destroyed_while_queued_are_skipped)
{
    gtl::intrusive_ptr<body_type> gone(new body_type);
    gone->health = 100;
    ASSERT_TRUE(manager().register_cover_find(gone.get()));
    ASSERT_TRUE(manager().register_cover_find(bodies[0].get()));
    ASSERT_TRUE(manager().register_cover_find(bodies[1].get()));
    // Drops the test's reference while the entry is still queued, so the manager meets a destroyed
    // body when it reaches that entry.
    gone.reset();
    bodies[0]->health = 0;
    // Three calls cover the three entries even if a skipped one uses up a job of its own.
    for (u32 i = 0; i < 3; ++i)
        manager().do_process_cover_find();
    EXPECT_EQ(brains[0].searches, 0u) << "dead";
    EXPECT_EQ(brains[1].searches, 1u);
    EXPECT_FALSE(manager().pass_running());
}

TEST_F(tactical_manager, brains_registering_from_other_threads_meet_the_job_under_its_lock)
{
    // Holds the threads at the start until all three exist, so that their registrations overlap
    // with each other and with the jobs below.
    std::atomic<bool> go{false};
    std::atomic<u32> added{0};
    std::vector<std::thread> brains_threads;
    for (u32 i = 0; i < 3; ++i)
        brains_threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            // A registration is refused while the same body still waits, so only accepted ones are
            // added up; that sum is what the searches must match.
            for (u32 round = 0; round < 200; ++round)
                added += manager().register_cover_find(bodies[i].get()) ? 1 : 0;
        });
    go = true;
    for (u32 job = 0; job < 2000; ++job) {
        manager().do_process_cover_find();
        // A rest is at most 299 ms, so six steps of 50 ms outlast it and many passes fit into the
        // loop.
        clock.advance(50);
    }
    // The threads must end before the final drain, or an entry could arrive after it and the two
    // totals would differ.
    for (std::thread& t : brains_threads)
        t.join();
    rest();
    EXPECT_EQ(searches(), added.load()) << "every registration served once";
}

TEST_F(tactical_manager, the_brains_search_holds_the_free_cover_nearest_its_enemy)
{
    const std::vector<u8> file = cover_files::level_file(cover_files::chain_level(5, false, 10));
    ASSERT_TRUE(ucover_manager->load_level_file(file.data(), u32(file.size())));
    gtl::intrusive_ptr<body_type> enemy(new body_type);
    enemy->health = 100;
    // The chain's covers stand at x 0, 2, 4, 6 and 8. Cover 4 is 1.5 m from the enemy, beyond the
    // brain's 1 m minimum, and cover 3 is 3.5 m away.
    enemy->xform.c = {9.5f, 0, 0, 1};
    for (u32 i = 0; i < 2; ++i) {
        brains[i].real = true;
        brains[i].enemy = gtl::weak_ptr<uobject>(enemy.get());
        ASSERT_TRUE(manager().register_cover_find(bodies[i].get()));
    }
    // One job for each of the two NPCs; the first registered is served first and so gets cover 4.
    manager().do_process_cover_find();
    manager().do_process_cover_find();
    ASSERT_NE(brains[0].cover().get(), nullptr);
    ASSERT_NE(brains[1].cover().get(), nullptr);
    EXPECT_EQ(brains[0].cover().get()->cover_id, 4) << "the nearest to the enemy beyond 1 m";
    EXPECT_EQ(brains[1].cover().get()->cover_id, 3) << "cover 4 is held by the first";
    EXPECT_EQ(ucover_manager->covers[4].owner.get(), bodies[0].get());
    // The locks are given up while the covers and bodies still exist, since TearDown unloads the
    // covers.
    for (searching_brain& b : brains)
        b.cover_lock.unlock(0);
}

} // namespace tactical_manager_cases
