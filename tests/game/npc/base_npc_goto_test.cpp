// The go-to-target command of level scripts on an NPC body: a table of
// requests (dead, jumping, no goal, an evaluator without parameters or
// without a cover, within "not_going_range", the ranges and the movement
// and arrival types) against the goto script the body builds and the
// callbacks it calls at once; the detach leaves another script alone.

#include <gtest/gtest.h>

#include <vector>

#include "ai/cover/script_cover_evaluator.h"
#include "ai/cover/ucover.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/scripted_task.h"
#include "game/npc/simple.h"
#include "game/npc/simple_brain_unit.h"
#include "objects/base/npc_commands.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace goto_cases {

using simple_body = uobject_t<simple, 0, 25>;
using plain_body = uobject_t<centity, 0, 25>;
using codes = std::vector<ai::parts>;

// A brain whose movement and turning questions the case answers.
class asked_brain final : public simple_brain_unit {
public:
    // The first test turns this on and expects the order to be refused with one failed callback,
    // so a movement that must be completed blocks a new goal.
    bool need_complete_movement() const override { return jumping; }
    // This is the brain's own wish to turn. The cover test sets it while the request's turn_first
    // is off and still finds a turning part in the script.
    bool need_turn_before_move() const override { return turn_first; }
    bool jumping = false;
    bool turn_first = false;
};

// An evaluator that offers its cover (or none) to every search.
class offered_cover final : public vs::cover_evaluator {
public:
    float distance() const override { return 10.0f; }
    // The search arguments are ignored. An unset offered cover comes back as an empty weak
    // pointer, which stands for nothing found.
    gtl::weak_ptr<ucover::cover> find_near(uobject*, uobject*, float, float, const _vector&, float,
                                           const ucover::cover_search_params&) const override
    {
        return offered;
    }
    // The result travels two ways: the cover goes out through the locker, and the return value
    // tells whether there was one. The range and flags are noted so that a test can check what the
    // body asked for.
    bool find_best(ucover::cover_locker& locker, uobject*, uobject*, float low, float high, const _vector&,
                   const ucover::cover_search_params& params) const override
    {
        band = {low, high};
        flags = params.flags;
        locker.cover = offered;
        return offered.get() != nullptr;
    }
    gtl::weak_ptr<ucover::cover> offered;
    // Both records are mutable because find_best is const and still has to leave its arguments
    // behind for the test.
    mutable std::pair<float, float> band;
    mutable u8 flags = 0;
};

// A go-to block as the body reads it.
class goto_order final : public vs::iaction_goto_target {
public:
    gtl::weak_ptr<uobject> entity() const override { return where; }
    gtl::weak_ptr<ucover::cover> cover() const override { return at_cover; }
    vs::cover_evaluator* cover_eval() const override { return evaluator; }
    // A false return leaves every output untouched, and the body must then give up the request, as
    // the last row of the first test expects. On true, the 2 and 20 set here come back to the test
    // as the evaluator's band.
    bool cover_eval_params(float& min_dist, float& max_dist, u32& type, serializable_callback& on_none) const override
    {
        if (!gives_params)
            return false;
        min_dist = 2.0f, max_dist = 20.0f, type = 99;
        on_none = no_cover;
        return true;
    }
    const vs::block* dcast_block() const override { return nullptr; }
    gtl::weak_ptr<uobject> where;
    gtl::weak_ptr<ucover::cover> at_cover;
    vs::cover_evaluator* evaluator = nullptr;
    bool gives_params = false;
    serializable_callback no_cover;
};

// Counts the calls of the callbacks the block hands over.
struct outcomes {
    // These are counts and not flags, so a callback called twice for one order fails a test just
    // as a missing call does.
    int done = 0, failed = 0, no_cover = 0;
    void on_done() { ++done; }
    void on_failed() { ++failed; }
    void on_no_cover() { ++no_cover; }
};

class goto_target : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The level is a member of the fixture, so the global pointer is valid only while a test
        // runs. It is set before _construct is called on the body.
        g_level = &level;
        body->health = 100;
        // The body takes ownership through the unique_ptr. The raw pointer kept here is for
        // changing the answers between orders and is good only while the body keeps this brain.
        brain = new asked_brain;
        body->brain(std::unique_ptr<ibrain_unit>(brain));
        body->_construct();
        marker->health = 10;
        // The marker is placed six units along x and the cover eight along z. The not_going_range
        // test moves the marker closer for its own case.
        marker->xform.c = {6, 0, 0, 1};
        cover->position = {0, 0, 8, 1};
    }
    // TearDown runs before the fixture's members are destroyed, so the body, marker and cover are
    // released with no level set.
    void TearDown() override { g_level = nullptr; }
    // The callback is bound to this fixture's counters, so a test reads the result of an order
    // directly from seen.
    serializable_vs_callback done() { return serializable_callback::bind<&outcomes::on_done>(&seen, 0); }
    serializable_vs_callback failed() { return serializable_callback::bind<&outcomes::on_failed>(&seen, 0); }
    // Each order passes the same request object. Tests change its fields between calls, and
    // whatever they don't change carries over to the next order.
    void order() { body->vs_goto_target(&request, done(), failed()); }
    // Null means that no script runs, which is how the tests recognise both a refused order and a
    // completed detach.
    const ai_script* running() { return brain->scripted_task()->script(); }
    // Parts that run on exit are left out, so the expected lists hold only the steps of the walk
    // itself. With no script running the list is empty.
    codes running_codes()
    {
        codes out;
        for (u32 i = 0; running() && i < running()->parts.size(); ++i)
            if (!running()->parts[i]._on_exit)
                out.push_back(running()->parts[i].code);
        return out;
    }
    // Unlike running_codes, this also looks at the exit parts and stops at the first match. The
    // pointer leads into the running script's own parts, so read it before the next order rebuilds
    // them.
    const ai_script_part* first(ai::parts code)
    {
        for (u32 i = 0; running() && i < running()->parts.size(); ++i)
            if (running()->parts[i].code == code)
                return &running()->parts[i];
        return nullptr;
    }

    // Members are built in this order and destroyed in reverse, so the clock and the level exist
    // before the body and outlive it.
    level_test::manual_clock clock;
    support::frame_level level;
    outcomes seen;
    gtl::intrusive_ptr<simple_body> body{new simple_body};
    gtl::intrusive_ptr<plain_body> marker{new plain_body};
    gtl::intrusive_ptr<ucover::cover> cover{new ucover::cover};
    offered_cover evaluator;
    goto_order request;
    asked_brain* brain = nullptr;
};

TEST_F(goto_target, a_request_that_cannot_start_calls_back_at_once_or_not_at_all)
{
    struct row {
        const char* what;
        bool dead, jumping, evaluator_only, gives_params;
        int failed;
        const char* line;
    };
    // A dead body calls nothing back, while the three other refusals call the failed callback
    // exactly once. A null line means that the refusal must log no error at all.
    const row rows[] = {
        {"dead", true, false, false, false, 0, "!G dead or dying NPC can't goto target"},
        {"jumping", false, true, false, false, 1, "!G jumping or climbing NPC can't goto target"},
        {"no goal at all", false, false, false, false, 1, nullptr},
        {"an evaluator the block gives no parameters for", false, false, true, false, 1, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The counts are compared exactly, so they start from zero for each row. The body, brain
        // and request fields used by the table are also set anew, and no row depends on the one
        // before it.
        seen = {};
        body->health = r.dead ? 0 : 100;
        brain->jumping = r.jumping;
        // The dead and jumping rows get a valid target, so only the state of the body can be the
        // reason for the refusal. The other two rows get no entity.
        request.where = r.dead || r.jumping ? gtl::weak_ptr<uobject>(marker.get()) : gtl::weak_ptr<uobject>();
        request.evaluator = r.evaluator_only ? &evaluator : nullptr;
        request.gives_params = r.gives_params;
        support::log_capture log;
        order();
        EXPECT_EQ(running(), nullptr);
        EXPECT_EQ(seen.failed, r.failed);
        EXPECT_EQ(seen.done, 0);
        if (r.line)
            EXPECT_TRUE(log.has(r.line));
        else
            EXPECT_FALSE(log.has_error());
    }
}

TEST_F(goto_target, the_ranges_and_types_shape_the_walk_to_an_entity)
{
    struct row {
        const char* what;
        float target_range;
        u32 movement, arrival;
        codes expected;
        u32 walked_type;
    };
    // The two rows differ in the walking step: range 0 uses part_move_path and then waits for the
    // movement, while 2.5 uses part_move_path_within_dist and then stops. Movement type 255 comes
    // out as 4, but 2 passes through unchanged.
    const row rows[] = {
        {"range 0 walks the whole path", 0.0f, 255, 2,
         {ai::part_set_scr_failed_callback, ai::part_set_target, ai::part_get_path_to_target, ai::part_move_path,
          ai::part_wait_for_movement, ai::part_call_callback},
         4},
        {"a positive range stops within it", 2.5f, 2, 6,
         {ai::part_set_scr_failed_callback, ai::part_set_target, ai::part_get_path_to_target,
          ai::part_move_path_within_dist, ai::part_stop_moving, ai::part_call_callback},
         2},
    };
    request.where = marker.get();
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        request.params.target_range = r.target_range;
        request.params.movement_type = r.movement;
        request.params.arrival_type = r.arrival;
        order();
        EXPECT_EQ(running_codes(), r.expected);
        // Index 3 is the walking part in both expected lists, whichever of the two forms the range
        // selects.
        const ai_script_part* walk = first(r.expected[3]);
        ASSERT_NE(walk, nullptr);
        EXPECT_EQ(walk->_data_0.as_u32(), r.walked_type) << "255 walks with type 4";
        const ai_script_part* path = first(ai::part_get_path_to_target);
        // Only the second row, with arrival type 6, gets here. An arrival type above 5 must reach
        // the path search as a speed of -1.
        if (r.arrival > 5) {
            EXPECT_EQ(path->_data_0.fp32(), -1.0f) << "no arrival speed for the search";
        }
        // This part is absent from the expected lists, which leave out only exit parts, so it
        // belongs to the script's exit section. The check counts from the end because the walk
        // before it varies in length.
        EXPECT_EQ(running()->parts[running()->parts.size() - 3].code, ai::part_set_cover_route_mode);
        EXPECT_TRUE(running()->parts[running()->parts.size() - 1]._on_exit) << "the callbacks are cleared on exit";
    }
}

TEST_F(goto_target, not_going_range_needs_a_direct_route_and_zero_always_moves)
{
    // Half a unit is well within the not_going_range of 1, so distance alone would let the body
    // stay. The missing direct route is what makes it walk.
    marker->xform.c = {0.5f, 0, 0, 1};
    body->xform.c = {0, 0, 0, 1};
    request.where = marker.get();
    request.params.not_going_range = 1.0f;
    // The size is taken before the order, so an equal size afterwards shows that the body queued
    // no callback in place of walking.
    const u32 queued = brain->callbacks.size();
    order();
    // Without a navigation map no route is direct: the body walks.
    EXPECT_EQ(running(), &body->script(base_npc::goto_script));
    EXPECT_EQ(brain->callbacks.size(), queued);

    // The marker is still half a unit away, so the second order shows that a range of 0 switches
    // the shortcut off even for a very near target.
    request.params.not_going_range = 0;
    order();
    EXPECT_EQ(running(), &body->script(base_npc::goto_script)) << "range 0 always moves";
}

TEST_F(goto_target, a_cover_goal_locks_it_and_turns_first_when_asked)
{
    // The request names only a cover and no entity, so the path part is the one for covers. The
    // lock part comes before the turn and the path.
    request.at_cover = cover.get();
    request.params.lock_cover = true;
    request.params.turn_first = true;
    order();
    EXPECT_EQ(running_codes(), (codes{ai::part_set_scr_failed_callback, ai::part_set_lock_cover,
                                      ai::part_monster_turn_to_target, ai::part_get_path_to_cover,
                                      ai::part_move_path, ai::part_wait_for_movement, ai::part_call_callback}));
    EXPECT_TRUE(first(ai::part_set_lock_cover)->_data_1.as_bool());

    // The request's own wish is withdrawn and the brain's is switched on, so the turning part
    // found below can come only from the brain. One of the two wishes is enough.
    request.params.turn_first = false;
    request.params.target_range = 1.0f;
    brain->turn_first = true;
    order();
    EXPECT_NE(first(ai::part_monster_turn_to_target), nullptr) << "the brain's own wish with a range";
}

TEST_F(goto_target, an_evaluated_cover_is_locked_or_its_absence_reported_before_the_path_fails)
{
    request.evaluator = &evaluator;
    request.gives_params = true;
    request.no_cover = serializable_callback::bind<&outcomes::on_no_cover>(&seen, 0);
    // The evaluator now has a cover to give, so the script locks it as it would a cover named
    // directly, with one more callback part at its end.
    evaluator.offered = cover.get();
    order();
    EXPECT_EQ(running_codes(), (codes{ai::part_set_scr_failed_callback, ai::part_set_lock_cover,
                                      ai::part_get_path_to_cover, ai::part_move_path, ai::part_wait_for_movement,
                                      ai::part_call_callback, ai::part_call_callback}));
    // The band shows that the minimum and maximum from cover_eval_params reach the search in that
    // order.
    EXPECT_EQ(evaluator.band, (std::pair<float, float>{2.0f, 20.0f}));
    EXPECT_EQ(evaluator.flags, 7u);
    // This request never asks for lock_cover. The lock part is still built, but its second
    // argument is false, where the test above finds true.
    EXPECT_FALSE(first(ai::part_set_lock_cover)->_data_1.as_bool());

    // With no cover on offer the order still builds a script. A callback part takes the place of
    // the lock, ahead of the path part, so the absence is reported before the path can fail.
    evaluator.offered = {};
    order();
    EXPECT_EQ(running_codes(), (codes{ai::part_set_scr_failed_callback, ai::part_call_callback,
                                      ai::part_get_path_to_cover, ai::part_move_path, ai::part_wait_for_movement,
                                      ai::part_call_callback}));
    // The counters are not reset within this test, so the zero covers both orders.
    EXPECT_EQ(seen.failed + seen.done + seen.no_cover, 0) << "nothing is called before the script runs";
}

TEST_F(goto_target, the_detach_stops_only_its_own_script)
{
    request.where = marker.get();
    order();
    ASSERT_EQ(running(), &body->script(base_npc::goto_script));
    ai_script& other = body->script(base_npc::motion_script);
    // Another script takes the place of the goto script behind the request's back, as another
    // command might do. The detach that follows must notice this and leave it running.
    brain->scripted_task()->cur_scr(&other);
    body->vs_goto_target_detach(&request);
    EXPECT_EQ(running(), &other);
    // A new order replaces the other script, so this time the detach finds its own script and
    // clears it.
    order();
    body->vs_goto_target_detach(&request);
    EXPECT_EQ(running(), nullptr);
    // The sum covers both orders and both detaches: stopping a walk counts neither as done nor as
    // failed.
    EXPECT_EQ(seen.done + seen.failed, 0) << "a detach calls nothing";
}

} // namespace goto_cases
