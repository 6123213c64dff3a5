// The driver's root motion and its requests to the body's graph: the body
// moved by its graph's root movement (nothing for an empty interval), the
// move-ideal parameters and the point-to-point ideal, finishing a move
// ideal, the current action, motions by graph parameter (the fallback to
// "default" with its warning once) and motions added on top.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/ai_brain_unit.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/movement/movement_math.h"
#include "objects/base/base_npc.h"
#include "ai/movement/graph_body_fixture.h"
#include "support/log_capture.h"

namespace root_motion_cases {

using movement_math::engine_now;

// A brain with its own (scripted) motor.
class plain_brain final : public base_brain_unit {};

// The names are the parameters the body's graph has. Any other name counts as missing, which the
// motion test relies on when it asks for "uper".
class root_motion : public movement_test::graph_body_fixture<plain_brain> {
protected:
    root_motion() : graph_body_fixture({"default_pos", "default_rot", "default_attp", "default", "upper"}) {}
};

TEST_F(root_motion, the_graphs_root_movement_moves_the_body_and_an_empty_interval_nothing)
{
    // The step is 0.3 on x and 0.4 on z, so its length is 0.5, the distance behind the speed
    // expected below.
    runner->movement_key.position = {0.3f, 0, 0.4f, 0};
    EXPECT_EQ(driver().auto_movement(0, {}, nullptr, 0x07), 0) << "dt 0";
    EXPECT_EQ(body->xform.c.z, 0) << "dt 0 moves nothing";
    EXPECT_FLOAT_EQ(driver().automove_speed(0.5f), 1.0f) << "0.5 m over 0.5 s";

    EXPECT_EQ(driver().auto_movement(100, {}, nullptr, 0x01), 1);
    EXPECT_NEAR(body->xform.c.x, 0.3f, 1e-5f);
    EXPECT_NEAR(body->xform.c.z, 0.4f, 1e-5f);
    EXPECT_NEAR(driver().cur_vel.z, 4.0f, 1e-4f) << "the velocity of 0.4 m in 100 ms";

    // The velocity is still 4 from the step before, so the zero below shows that it was cleared
    // and not merely never set.
    runner->gives_movement = false;
    EXPECT_EQ(driver().auto_movement(100, {}, nullptr, 0x01), 0);
    EXPECT_EQ(driver().cur_vel.z, 0) << "no movement clears the velocity";
    EXPECT_EQ(driver().automove_speed(0.5f), 0);
}

// A relative root movement is already the body's world placement when its
// move ideal bends it: the bend leads from there toward the target, never
// toward the world's origin, where the movement's own local keys lie.
TEST_F(root_motion, a_relative_movement_is_bent_from_where_the_body_stands_toward_its_target)
{
    _matrix at = body->xform;
    // Standing away from the origin tells the two starting points apart: a bend from the local
    // key's x 0 would end at x 4, not at 6.5.
    at.c = {5, 0, 5, 1};
    body->force_transform(at, 1);
    runner->movement_key.position = {0, 0, 0.1f, 0};
    uskeleton::move_ideal& mi = runner->movement_ideal;
    mi.flags = uskeleton::move_ideal::target_position_given | uskeleton::move_ideal::current_key_given |
               uskeleton::move_ideal::start_key_given;
    mi.target_position = {8, 0, 5, 0};
    mi.window_start = 0;
    mi.window_end = 1;
    // With k = 0.5 the weight is 3 * 0.25 - 2 * 0.125 = 0.5. On x that gives 5 + 0.5 * 3 = 6.5,
    // and on z 5.1 - 0.5 * 0.1 = 5.05.
    mi.time = 0.5f;  // halfway: the blend weighs 3k^2 - 2k^3 = 0.5

    EXPECT_EQ(driver().auto_movement(100, {}, nullptr, 0), 1);
    EXPECT_NEAR(body->xform.c.x, 6.5f, 1e-4f) << "halfway from x 5 to the target's 8";
    EXPECT_NEAR(body->xform.c.z, 5.05f, 1e-4f) << "halfway from the moved z 5.1 to the target's 5";
}

TEST_F(root_motion, move_ideal_parameters_are_set_and_cleared)
{
    // Three different numbers, so each graph parameter can be traced back to the argument that
    // filled it.
    uskeleton::variant pos = uskeleton::variant::number(1), rot = uskeleton::variant::number(2),
                       attp = uskeleton::variant::number(3);
    driver().set_move_ideal(pos, attp);
    EXPECT_EQ(value("default_pos").fp32(), 1);
    EXPECT_EQ(value("default_rot").fp32(), 1) << "the two-value form aims the rotation at the position";
    EXPECT_EQ(value("default_attp").fp32(), 3);
    driver().set_move_ideal(pos, rot, attp);
    EXPECT_EQ(value("default_rot").fp32(), 2);
    // A nonzero value, so that the clearing of the point-to-point ideal can be seen along with
    // that of the three parameters.
    driver().p2p_move_ideal.flags = 3;
    driver().clear_move_ideal();
    EXPECT_EQ(driver().p2p_move_ideal.flags, 0u);
    for (const char* name : {"default_pos", "default_rot", "default_attp"})
        EXPECT_EQ(value(name).kind(), uskeleton::variant().kind()) << name;
}

TEST_F(root_motion, the_point_to_point_ideal_takes_its_flags_and_keys)
{
    struct row {
        int from_root, flag, position_only;
        u32 flags;
    };
    // The flags are built from 0x11: from_root adds 0x04, flag adds 0x08, and a target that is not
    // position only adds 0x02. The last row is 0x11 + 0x04 + 0x08 = 0x1D.
    const row rows[] = {
        {0, 0, 0, 0x13}, {1, 0, 0, 0x17}, {0, 1, 0, 0x1B}, {0, 0, 1, 0x11}, {1, 1, 1, 0x1D},
    };
    uskeleton::motion_key target;
    target.position = {5, 0, 5, 0};
    for (const row& each : rows) {
        // The nines mark a key that was not written, while the body's x 1 marks one taken from the
        // root. The ideal is kept between rows, so it is seeded again each time.
        driver().p2p_move_ideal.key0.position = {9, 9, 9, 0};
        body->xform.c = {1, 2, 3, 1};
        driver().set_p2p_move_ideal(target, each.from_root, each.flag, each.position_only, 0.2f, 0.8f);
        const uskeleton::move_ideal& mi = driver().p2p_move_ideal;
        EXPECT_EQ(mi.flags, each.flags) << each.from_root << each.flag << each.position_only;
        EXPECT_EQ(mi.key0.position.x, each.from_root ? 1.0f : 9.0f) << "without from_root the first key stays";
        EXPECT_EQ(mi.correction.position.x, 5);
        EXPECT_EQ(mi.window_start, 0.2f);
        EXPECT_EQ(mi.window_end, 0.8f);
        // The ideal is stamped with the engine's time at the call; the clock does not move inside
        // the test, so the two are equal.
        EXPECT_EQ(mi.reserved, engine_now());
    }
}

TEST_F(root_motion, finishing_a_move_ideal_places_the_body_unless_it_is_near_or_not_asked)
{
    struct row {
        const char* what;
        u32 flags;
        float z;
        float expected_z;
    };
    // Both bits are needed before the body is placed: 0x01 says there is a position target and
    // 0x08 is the caller's request. The distance limit lies somewhere between 0.3 and 2 m; these
    // rows do not pin it down.
    const row rows[] = {
        {"0.3 m off stays", 0x09, 0.3f, 0},
        {"2 m off is placed", 0x09, 2.0f, 2.0f},
        {"without the caller's flag", 0x01, 2.0f, 0},
        {"without a position target", 0x08, 2.0f, 0},
    };
    for (const row& each : rows) {
        // Back to the origin for each row, since the row that places the body leaves it at z 2.
        body->xform.c = {0, 0, 0, 1};
        uskeleton::move_ideal mi;
        mi.flags = each.flags;
        mi.target_position = {0, 0, each.z, 1};
        driver().finish_move_ideal(mi);
        EXPECT_NEAR(body->xform.c.z, each.expected_z, 1e-5f) << each.what;
    }
}

TEST_F(root_motion, the_current_action_is_asked_once_unless_forced_and_never_of_a_dead_body)
{
    // The scripted graph accepts requests, so the count of requests shows what the driver passed
    // on and what it answered by itself.
    runner->takes = true;
    const str_shared reload("reload");
    EXPECT_EQ(driver().cur_action(reload, 0, 0), 1);
    ASSERT_EQ(runner->requests.size(), 1u);
    EXPECT_EQ(driver().cur_action(reload, 0, 0), 1);
    EXPECT_EQ(runner->requests.size(), 1u) << "the current action again: no new request";
    EXPECT_EQ(driver().cur_action(reload, 1, 0), 1);
    EXPECT_EQ(runner->requests.size(), 2u) << "forced";
    // The accepted request has not been reported as ended, so the action is still running.
    EXPECT_FALSE(driver().is_action_finished());
    body->health = -1;
    // Even a new name with the force argument set gets 0 from a dead body, and the count stays at
    // 2.
    EXPECT_EQ(driver().cur_action(str_shared("idle"), 1, 0), 0);
    EXPECT_EQ(runner->requests.size(), 2u);
}

// An AI brain's action reaches the body's graph through its driver.
class ai_brain_actions : public movement_test::graph_body_fixture<ai_brain_unit> {
protected:
    ai_brain_actions() : graph_body_fixture({"default"}) {}
};

TEST_F(ai_brain_actions, the_brains_action_is_asked_of_the_graph_once)
{
    runner->takes = true;
    const str_shared move("move"), idle("idle");
    brain.cur_action(move, 0, 1, 0);
    ASSERT_EQ(runner->requests.size(), 1u);
    EXPECT_EQ(brain.current_action.name, move);
    brain.cur_action(move, 0, 1, 0);
    EXPECT_EQ(runner->requests.size(), 1u) << "the current action again: no new request";
    // A different name is enough for a new request, without the force argument.
    brain.cur_action(idle, 0, 0, 0);
    EXPECT_EQ(runner->requests.size(), 2u);
    EXPECT_EQ(brain.current_action.name, idle);
}

TEST_F(root_motion, motions_go_into_their_graph_parameter_or_fall_back_to_default_once)
{
    support::log_capture log;
    EXPECT_EQ(driver().play_motion(uskeleton::motion_id(7), 1, str_shared("upper"), 1, vs::force_looped, 1.5f, 3, 0,
                                   -1.0f),
              1);
    // The packed record carries the whole request: the motion's index, its loop type, the seventh
    // argument 3, the active mark and the speed 1.5.
    const uskeleton::variant_packed_record played = value("upper").as_packed();
    EXPECT_EQ(played.v16, 7);
    EXPECT_EQ(played.v16_ext, vs::force_looped);
    EXPECT_EQ(played.v8, 3);
    EXPECT_EQ(played.v8_ext, 1) << "active";
    EXPECT_EQ(played.vfp32, 1.5f);

    // The second argument asks for the motion to be checked first, so an invalid index is refused
    // although the parameter "upper" exists.
    EXPECT_EQ(driver().play_motion(uskeleton::motion_id(0xFFFF), 1, str_shared("upper"), 1, vs::looped_as_motion,
                                   1, 0, 0, -1),
              0)
        << "checked and invalid";
    EXPECT_EQ(driver().play_motion(uskeleton::motion_id(8), 0, str_shared("uper"), 1, vs::looped_as_motion, 1, 0, 0,
                                   -1),
              0)
        << "a missing parameter without the fallback";
    EXPECT_EQ(log.count("invalid parameter name"), 0);
    // The same missing name with the fallback argument at 1: the motion lands in "default", and
    // this is the call that logs the warning.
    EXPECT_EQ(driver().play_motion(uskeleton::motion_id(8), 0, str_shared("uper"), 1, vs::looped_as_motion, 1, 0, 1,
                                   -1),
              1);
    EXPECT_EQ(value("default").as_packed().v16, 8);
    EXPECT_EQ(log.count("~G invalid parameter name, trying default [uper]"), 1) << "once per call";

    // A 0 as the fourth argument makes the brain's current action "do_not_disturb" while the
    // motion plays.
    EXPECT_EQ(driver().play_motion(uskeleton::motion_id(9), 0, str_shared("upper"), 0, vs::looped_as_motion, 1, 0, 0,
                                   -1),
              1);
    EXPECT_EQ(brain.current_action.name, str_shared("do_not_disturb")) << "played undisturbed";

    body->health = -1;
    EXPECT_EQ(driver().play_motion(uskeleton::motion_id(10), 0, str_shared("upper"), 1, vs::looped_as_motion, 1, 0,
                                   0, -1),
              0)
        << "a dead body";
    // Motion 9 from the call before is still there, so the refused motion 10 never reached the
    // graph.
    EXPECT_EQ(value("upper").as_packed().v16, 9) << "and nothing changed";
}

// A script's riding state asks the body's graph for the pumping action of
// its kind, with the script's three callbacks, and nothing of any other
// kind or of a dead body.
TEST_F(root_motion, a_riding_state_asks_the_graph_for_its_pumping_with_the_scripts_callbacks)
{
    // Three separate methods give three callbacks that compare as different, so a swapped pair
    // would fail the check below.
    struct alignas(8) script {
        void blended() {}
        void started() {}
        void ended() {}
    } caller;
    const serializable_callback blended = serializable_callback::bind<&script::blended>(&caller, 0);
    const serializable_callback started = serializable_callback::bind<&script::started>(&caller, 0);
    const serializable_callback ended = serializable_callback::bind<&script::ended>(&caller, 0);
    struct row {
        int kind;
        bool takes;
        const char* action;
        int result;
    };
    // Only kinds 1 and 2 have an action. The third row has the graph refuse: the request is still
    // sent, but the result is 0. A null action means that no request may be made.
    const row rows[] = {
        {1, true, "drezina_pump", 1},  {2, true, "drezina_pump_ne_gonka", 1}, {2, false, "drezina_pump_ne_gonka", 0},
        {0, true, nullptr, 0},         {3, true, nullptr, 0},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.kind);
        runner->takes = each.takes;
        // Clears the request tracked for the row before, or the kinds without an action would find
        // an old name here.
        body->stop();
        // The runner keeps the requests of earlier rows, so each row compares with the count at
        // its own start.
        const size_t before = runner->requests.size();
        EXPECT_EQ(driver().drezina_state(each.kind, blended, started, ended), each.result);
        if (!each.action) {
            EXPECT_EQ(runner->requests.size(), before) << "no request";
            EXPECT_EQ(body->tracked_request().size(), 0u);
            // With no new request, the last one in the list belongs to an earlier row and must not
            // be inspected.
            continue;
        }
        ASSERT_EQ(runner->requests.size(), before + 1);
        const auto& sent = runner->requests.back();
        EXPECT_STREQ(sent.name.c_str(), each.action);
        EXPECT_STREQ(body->tracked_request().c_str(), each.action) << "the body tracks it";
        EXPECT_TRUE(sent.begin0 == blended && sent.begin1 == started && sent.end == ended) << "the script's callbacks";
        EXPECT_FALSE(sent.flag0) << "no end at a looped motion's cycle";
        EXPECT_TRUE(sent.flag1);
    }
    // The graph would accept, so the 0 below can come only from the body being dead.
    runner->takes = true;
    body->health = -1;
    const size_t before = runner->requests.size();
    EXPECT_EQ(driver().drezina_state(1, blended, started, ended), 0);
    EXPECT_EQ(runner->requests.size(), before) << "a dead body is asked nothing";
}

TEST_F(root_motion, a_request_less_body_counts_its_action_started_and_finished)
{
    // With no request outstanding, both start checks and the finish check answer true, so a caller
    // that polls them does not wait for an action that was never asked for.
    EXPECT_TRUE(driver().is_action_started0());
    EXPECT_TRUE(driver().is_action_started1());
    EXPECT_TRUE(driver().is_action_finished());
    EXPECT_EQ(driver().play_cover_motion(str_shared("no_such_motion"), 1, 2), 0) << "a name of no motion";
}

} // namespace root_motion_cases
