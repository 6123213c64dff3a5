// The human brain's combat cover: the search registered once, run on a
// task-pool worker while the game thread commits another body's cover,
// its result committed; forced covers, a failed search, the hold time,
// and the release of a cover whose weight dropped.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "ai/brain/ai_tactical_manager.h"
#include "ai/brain/part_doubles.h"
#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "core/threading/taskpool.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "objects/base/human.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace human_brain_cover_cases {

using human_body = uobject_t<net_human, 0, 25>;

// Every weight zero but the move penalty and the distance windows: the
// nearer cover scores higher.
class weighted_brain final : public human_brain_unit {
public:
    weighted_brain()
    {
        weights[17] = 1;      // self_to_cover_move_penalty
        weights[23] = 1000;   // max_cover_dist
        weights[21] = 1000;   // max_effective_dist
    }
    const float* cover_weights() const override { return weights; }
    // No navigation mesh here: the body stands on cell 0, in no region,
    // like the covers.
    void cover_evaluator(const cover_search_inputs& inputs, human_cover_evaluator& target) override
    {
        // The base fills the evaluator first and the two fields are overwritten after it. In the
        // other order, whatever the base writes to them would replace the values these cases need.
        human_brain_unit::cover_evaluator(inputs, target);
        target.self_node = 0;
        target.self_region = -1;
    }
    float weights[25] = {};
};

// One round of the tactical manager's queue, as the frame's job runs it.
struct search_job {
    // The pool calls this through a delegate bound to the object's address, so the job has to stay
    // alive until the call has ended.
    void run()
    {
        ai_tactical_manager::instance().do_process_cover_find();
        // The release store comes last and pairs with the acquire load in the test's loop: a
        // thread that reads true also sees what the search wrote before it.
        done.store(true, std::memory_order_release);
    }
    std::atomic<bool> done{false};
};

class human_brain_cover : public ::testing::Test {
protected:
    // The order matters: the level and the clock come first, then the covers, then the bodies with
    // their brains, and the enemy last, because enemy_at writes through the two brain pointers.
    void SetUp() override
    {
        g_level = &level;
        clock.advance(1000);
        // The demo's covers, off any navigation graph as the body is.
        cover_files::level_spec covers = cover_files::demo_level();
        // This is the same region that weighted_brain gives the searching body, so body and covers
        // agree on being in none.
        for (cover_files::cover_spec& each : covers.covers)
            each.conn_reg = -1;
        const std::vector<u8> file = cover_files::level_file(covers);
        // The two middle covers of the row are combat covers here: the
        // cases hold them from the other bodies and count what is left.
        const std::vector<u8> combat =
            cover_files::human_combat_file(covers, {1, 2}, 8, 1, cover_files::demo_combat_poses);
        ASSERT_TRUE(ucover_manager->load_level_file(file.data(), u32(file.size())));
        // The combat records refer to covers by cover_id, so the covers themselves are loaded
        // first.
        ASSERT_TRUE(ucover_manager->load_human_combat_covers(combat.data(), u32(combat.size())));
        for (human_body* b : {body.get(), other.get(), foe.get()}) {
            b->health = 100;
            // The foe only serves as a target and keeps the brain it gets by default. The other
            // two receive theirs before _construct runs, so construction already meets the
            // weighted brain.
            if (b != foe.get())
                b->brain(std::make_unique<weighted_brain>());
            b->_construct();
        }
        brain = body->base_brains()->is_human_brains();
        second = other->base_brains()->is_human_brains();
        ASSERT_NE(brain, nullptr);
        ASSERT_NE(second, nullptr);
        // The tactical manager is one instance for the whole process, so searches or a rest time
        // left by an earlier case are worked off before this one begins.
        rest();
        // The enemy stands beyond the row; the body beside cover 1.
        const _vector& c1 = ucover_manager->find(1).get()->position;
        // The body stands 2 before cover 1 and the enemy 10 behind it along z, so cover 1 lies
        // between them and is nearer to the body than cover 2.
        body->xform.c = {c1.x, c1.y, c1.z - 2, 1};
        other->xform.c = body->xform.c;
        enemy_at({c1.x, c1.y, c1.z + 10});
    }
    // Pending searches are finished before the covers are released, and the covers are released
    // before they are unloaded, so no search or brain still refers to a cover when it goes.
    void TearDown() override
    {
        rest();
        // gtest runs TearDown even when an assertion stopped SetUp, so either pointer may still be
        // null here.
        for (human_brain_unit* b : {brain, second})
            if (b)
                (void)b->clear_cover(0);
        ucover_manager->unload_dynamic();
        g_level = nullptr;
    }
    static ai_tactical_manager& manager() { return ai_tactical_manager::instance(); }
    u32 now() const { return engine.timing().engine_time(); }
    // Moves both the place the two brains remember and the foe's real transform, which have to
    // agree unless a case sets them apart. The brains hold the foe weakly; the fixture keeps it
    // alive.
    void enemy_at(const _vec3<float>& at)
    {
        for (human_brain_unit* b : {brain, second}) {
            b->enemy = gtl::weak_ptr<uobject>(foe.get());
            b->enemy_pos = at;
        }
        foe->xform.c = {at.x, at.y, at.z, 1};
    }
    // Past the queue's rest, with nobody pending.
    void rest()
    {
        // The bound of 100 rounds lets a case end even if a search never leaves the queue. Time is
        // moved on before the round, because the manager rests until next_pass_time.
        for (u32 i = 0; i < 100 && (manager().pass_running() || manager().pending_count() > 0); ++i) {
            wait_for_pass();
            manager().do_process_cover_find();
        }
        wait_for_pass();
    }
    // Steps the manual clock by 50 ms until the next pass is due, so it may end up to 49 ms late.
    // If the time has come already, the clock stays where it is.
    void wait_for_pass()
    {
        while (now() < manager().next_pass_time())
            clock.advance(50);
    }
    // A schedule call that commits, and its verdict.
    int schedule(human_brain_unit& b, int recheck = 0)
    {
        // Cleared first, so that a text left by an earlier call cannot pass for this one's. In
        // these cases the answer is 1 for a commit, -1 for a search under way and 0 when nothing
        // was started.
        verdict = "";
        return b.schedule_find_set_lock_cover(1, recheck, verdict);
    }
    // Gives a pointer into the manager's own list, good only while the covers stay loaded, or null
    // for a cover without a combat record. Tests compare the pointer itself to tell which record a
    // brain chose.
    static const ucover::human_combat_cover* record_of(u16 cover_id)
    {
        for (const ucover::human_combat_cover& each : ucover_manager->hccs)
            if (each.cover_id == cover_id)
                return &each;
        return nullptr;
    }
    u16 held_id(const human_brain_unit& b) const
    {
        const ucover::cover* c = b.cover().get();
        return c ? c->cover_id : ucover::cover::no_id;
    }

    // The clock and the level are declared before the bodies, so they are built before them and
    // destroyed after them.
    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<human_body> body{new human_body};
    gtl::intrusive_ptr<human_body> other{new human_body};
    gtl::intrusive_ptr<human_body> foe{new human_body};
    // Both pointers refer to brains that belong to the bodies above and are not to be deleted
    // here.
    human_brain_unit* brain = nullptr;
    human_brain_unit* second = nullptr;
    const char* verdict = "";
};

TEST_F(human_brain_cover, the_search_runs_on_a_worker_while_the_game_thread_commits_another_bodys_cover)
{
    // The other body holds cover 2, found on the game thread.
    ASSERT_TRUE(second->set_hc_cover(ucover_manager->find(2), record_of(2), 0, {}, 0, 1, 1));
    // The first call registers the search and answers -1. The second finds it pending and answers
    // the same without adding an entry, which the count of 1 confirms.
    EXPECT_EQ(schedule(*brain), -1) << verdict;
    EXPECT_EQ(brain->find_set_lock_state.load(), human_brain_unit::search_running);
    EXPECT_EQ(schedule(*brain), -1) << "pending";
    EXPECT_EQ(manager().pending_count(), 1u) << "registered once";
    auto pool = std::make_unique<threading::taskpool>();
    pool->spawnworkers(6);
    // With no worker the job would never run and the loop below would spin forever, so the case
    // stops here instead.
    ASSERT_GT(pool->workers(), 0u);
    search_job job;
    pool->add(fastdelegate::MakeDelegate<&search_job::run>(&job));
    u32 commits = 0;
    // The body runs before the flag is read, so at least one commit is tried even if the worker
    // finishes at once.
    do {
        const char* why = "";
        commits += second->lock_commit_cover(why) == 1 ? 1 : 0;
        // A commit of the other body's cover must succeed in any round, also while the worker is
        // in the middle of its search.
        EXPECT_STREQ(why, "OK");
    } while (!job.done.load(std::memory_order_acquire));
    // The workers are stopped before the brain's results are read and before the job leaves scope.
    // The job is declared after the pool and would be destroyed before it.
    pool->exitworkers();
    EXPECT_GT(commits, 0u);
    // The worker only leaves a found cover and the state search_done; the lock and the commit
    // happen in the next schedule call, on the game thread, which sets the state back to idle.
    EXPECT_EQ(brain->find_set_lock_state.load(), human_brain_unit::search_done);
    EXPECT_EQ(held_id(*brain), 1) << "the free cover nearer the body";
    EXPECT_EQ(held_id(*second), 2);
    // The manual clock does not move between here and the schedule call, so the timeout can be
    // compared exactly.
    const u32 committed_at = now();
    EXPECT_EQ(schedule(*brain), 1) << verdict;
    EXPECT_STREQ(verdict, "OK");
    EXPECT_EQ(brain->find_set_lock_state.load(), human_brain_unit::search_idle);
    EXPECT_EQ(ucover_manager->find(1).get()->owner.get(), body.get()) << "locked by the body";
    EXPECT_EQ(brain->cover_timeout, committed_at + approach_task::approach_in_cover_time()) << "outside danger";
    EXPECT_EQ(brain->m_cover.held_cover().get(), ucover_manager->find(1).get()) << "committed to the cover task";
}

TEST_F(human_brain_cover, a_search_without_a_free_cover_fails_for_ten_seconds)
{
    ASSERT_TRUE(second->set_hc_cover(ucover_manager->find(1), record_of(1), 0, {}, 0, 1, 1));
    // With cover 1 held by the other body and cover 2 by this one, both combat covers are taken.
    // TearDown clears only the fixture's two brains, so the case releases this body's cover
    // itself.
    gtl::intrusive_ptr<human_body> third{new human_body};
    third->health = 100;
    third->_construct();
    ASSERT_TRUE(third->base_brains()->set_hc_cover(ucover_manager->find(2), record_of(2), 0, {}, 0, 1, 1));
    EXPECT_EQ(schedule(*brain), -1);
    const u32 searched_at = now();
    // Called directly instead of through the pool, so the search has ended when the call returns.
    manager().do_process_cover_find();
    EXPECT_EQ(brain->find_set_lock_state.load(), human_brain_unit::search_idle);
    EXPECT_EQ(brain->cover_find_failed.load(), searched_at + human_brain_unit::cover_find_retry_ms);
    EXPECT_EQ(brain->cover().get(), nullptr);
    (void)third->base_brains()->clear_cover(0);
}

TEST_F(human_brain_cover, a_schedule_without_an_enemy_or_a_threat_starts_nothing)
{
    // The enemy and the threat are both taken away, since the verdict lists them as alternatives.
    // The call must refuse before it registers anything, hence the pending count of 0.
    brain->enemy = {};
    brain->has_threat = 0;
    EXPECT_EQ(schedule(*brain), 0);
    EXPECT_STREQ(verdict, "no enemy || not in uber alert || no threat");
    EXPECT_EQ(manager().pending_count(), 0u);
}

// The cover scripts' search part: without an enemy it fails with the
// schedule's verdict; with one its start registers the search, its runs
// wait while the search is under way, then lock and commit what it found.
TEST_F(human_brain_cover, the_cover_scripts_search_part_waits_for_the_search_and_completes_with_the_commit)
{
    part_doubles::recording_task task;
    const ai_script_part part = part_doubles::part_of(ai::part_find_lock_combat_cover);
    // Copied before the enemy is removed, so that enemy_at can put it back on the same spot.
    const _vec3<float> at = brain->enemy_pos;
    brain->enemy = {};
    brain->has_threat = 0;
    // An answer of 1 says that the part is over, whether it failed or succeeded; the task's reason
    // and its completed count tell the two apart. An answer of 0 keeps it running.
    EXPECT_EQ(brain->part_start(task, part), 1);
    EXPECT_EQ(task.reason, "no enemy || not in uber alert || no threat");
    enemy_at(at);
    task.reason.clear();
    EXPECT_EQ(brain->part_start(task, part), 0) << "runs on";
    EXPECT_EQ(brain->part_run(task, part), 0) << "the search is under way";
    EXPECT_EQ(task.completed, 0);
    manager().do_process_cover_find();
    EXPECT_EQ(brain->part_run(task, part), 1);
    EXPECT_EQ(task.completed, 1);
    EXPECT_EQ(task.reason, "");
    EXPECT_EQ(held_id(*brain), 1);
    EXPECT_EQ(ucover_manager->find(1).get()->owner.get(), body.get()) << "locked by the body";
}

TEST_F(human_brain_cover, a_forced_cover_goes_straight_to_the_commit_and_ends_a_search_at_once)
{
    EXPECT_EQ(schedule(*brain), -1);
    // The cover is forced while the first search is still registered. The next schedule call must
    // commit cover 2 at once and not answer -1 for the pending search.
    brain->set_force_cover(ucover_manager->find(2), {});
    ASSERT_EQ(brain->force_cover.get(), ucover_manager->find(2).get()) << "taken and locked";
    EXPECT_EQ(ucover_manager->find(2).get()->owner.get(), body.get());
    EXPECT_EQ(schedule(*brain), 1) << "not 'still processing'";
    EXPECT_STREQ(verdict, "OK");
    EXPECT_EQ(brain->cover_hcc, record_of(2)) << "the forced cover's combat position";
    // The state is set back to running by hand, so that the pass has a search to end. It must go
    // idle and leave the forced cover in place.
    brain->find_set_lock_state = human_brain_unit::search_running;
    manager().do_process_cover_find();
    EXPECT_EQ(brain->find_set_lock_state.load(), human_brain_unit::search_idle);
    EXPECT_EQ(held_id(*brain), 2) << "the search leaves the forced cover";
    brain->set_force_cover({}, {});
    EXPECT_EQ(brain->cover().get(), nullptr) << "the forced cover was the current one";
}

TEST_F(human_brain_cover, a_cover_is_kept_until_its_weight_drops_by_more_than_weight_delta)
{
    ASSERT_TRUE(brain->set_hc_cover(ucover_manager->find(1), record_of(1), 0, {}, 0, 1, 1));
    float weight = 0;
    ASSERT_TRUE(brain->calc_cover_weight(weight));
    brain->weight_delta = 2;
    // A drop is the held weight minus the weight now. With weight_delta at 2, a drop of 2 keeps
    // the cover and one of 2.5 gives it up, so the comparison is strict.
    const struct {
        const char* what;
        float held_weight;
        bool kept;
    } cases[] = {
        {"no drop", weight, true},
        {"a drop of exactly weight_delta", weight + 2, true},
        {"a larger drop", weight + 2.5f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        brain->cover_weight = c.held_weight;
        EXPECT_EQ(brain->check_cur_cover(), c.kept);
        EXPECT_EQ(brain->can_change_cover(), !c.kept);
    }
    // A finished search would otherwise be ready to commit. The recheck argument of 1 makes the
    // call weigh the held cover first, and its drop of 2.5 leads to a release and a new search.
    brain->find_set_lock_state = human_brain_unit::search_done;
    brain->cover_weight = weight + 2.5f;
    EXPECT_EQ(brain->schedule_find_set_lock_cover(0, 1, verdict), -1) << "released, searched again";
    EXPECT_EQ(brain->find_set_lock_state.load(), human_brain_unit::search_running);
}

TEST_F(human_brain_cover, a_cover_taken_by_the_base_brain_is_weighed_against_the_enemy)
{
    // The 123 is a weight the computed one is not expected to equal, so the checks below can tell
    // which of the two was stored.
    brain->cover(ucover_manager->find(1), 123.0f, 1);
    EXPECT_EQ(brain->cover_hcc, record_of(1)) << "its combat position found";
    float weight = 0;
    ASSERT_TRUE(brain->calc_cover_weight(weight));
    EXPECT_FLOAT_EQ(brain->cover_weight, weight) << "not the caller's 123";
    brain->enemy = {};
    brain->cover(ucover_manager->find(2), 123.0f, 1);
    EXPECT_FLOAT_EQ(brain->cover_weight, 123.0f) << "without an enemy the caller's weight";
    (void)brain->clear_cover(0);
}

TEST_F(human_brain_cover, a_script_asks_for_the_best_cover_against_the_enemy_or_another_target)
{
    // Both are results of the query. The failing call comes last, after one that left a cover in
    // them, so the null at the end shows that a failure clears the cover.
    gtl::weak_ptr<ucover::cover> found;
    const ucover::human_combat_cover* position = nullptr;
    EXPECT_EQ(brain->vs_find_best_cover(nullptr, found, position), 1);
    EXPECT_EQ(found.get(), ucover_manager->find(1).get());
    EXPECT_EQ(position, record_of(1));
    EXPECT_EQ(brain->vs_find_best_cover(other.get(), found, position), 1) << "another target";
    EXPECT_NE(found.get(), nullptr);
    brain->enemy = {};
    EXPECT_EQ(brain->vs_find_best_cover(nullptr, found, position), 0) << "no target";
    EXPECT_EQ(found.get(), nullptr);
}

TEST_F(human_brain_cover, the_hold_time_in_danger_lies_between_timeout_min_and_timeout_max)
{
    // The first range, 4000 to 4001, leaves 4000 as its one value, which shows that the upper
    // bound is excluded. The second range, up to 6000, allows 4000 to 5999.
    brain->mental_state = human_brain_unit::mental_danger;
    brain->timeout_min = 4000;
    brain->timeout_max = 4001;
    for (u32 i = 0; i < 20; ++i) {
        brain->restart_cover_timeout();
        EXPECT_EQ(brain->cover_timeout, now() + 4000);
    }
    brain->timeout_max = 6000;
    for (u32 i = 0; i < 50; ++i) {
        brain->restart_cover_timeout();
        EXPECT_GE(brain->cover_timeout, now() + 4000);
        EXPECT_LT(brain->cover_timeout, now() + 6000);
    }
}

} // namespace human_brain_cover_cases

namespace human_brain_cover_cases {

// The pose of a combat position's firing points, for a cover facing +z.
TEST(human_cover_pose, the_firing_points_and_the_side_of_the_reference_choose_the_pose)
{
    // For a cover facing +z, +x counts as its right. With a single bit set the side does not
    // matter: bit 2 with the reference on the right still gives pose 2.
    const _vec3<float> right = {1, 0, 0}, left = {-1, 0, 0}, facing = {0, 0, 1};
    const struct {
        const char* what;
        u32 mask;
        _vec3<float> offset;
        float pose;
    } cases[] = {
        {"bit 2 alone stands left", 0x04, right, 2},
        {"bit 3 alone stands right", 0x08, right, 3},
        {"bits 2 and 3, reference on the left", 0x0C, left, 2},
        {"bits 2 and 3, reference on the right", 0x0C, right, 3},
        {"bit 4 alone rises left", 0x10, right, 4},
        {"bit 5 alone rises right", 0x20, right, 5},
        {"bits 4 and 5 sit by the side", 0x30, right, 1},
        {"bits 0 and 1 sit by the side, left", 0x03, left, 0},
        {"bits 0 and 1 sit by the side, right", 0x03, right, 1},
        {"bit 0 alone sits left", 0x01, right, 0},
        {"bit 1 alone sits right", 0x02, left, 1},
        {"bit 0 with bit 4 is no rise", 0x11, left, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The function is static and works from its arguments alone, so no body, level or cover
        // has to be set up.
        EXPECT_EQ(human_brain_unit::cover_pose_of_mask(c.mask, c.offset, facing), c.pose);
    }
}

} // namespace human_brain_cover_cases
