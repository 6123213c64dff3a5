// The script part interpreter: the waits' deadlines, the script, flag and
// precondition parts, parameters of the wrong type counting as absent, the
// exact failure texts, the weapon's orders, the jump back's chances, the
// codes the base does not know, a script run part by part, and the stop's
// forms.

#include <gtest/gtest.h>

#include <string>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/brain/part_doubles.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/do_nothing_task.h"
#include "ai/tasks/script_selector_task.h"
#include "ai/weapon_queries.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace brain_parts_cases {

using part_doubles::part_of;
using part_doubles::recording_task;

using variant = uskeleton::variant_t<6u>;

// A body whose active item is whatever the test puts in the field; the slot asked for is ignored.
// The pointer is plain, so the test keeps the item alive.
class npc_body : public base_npc {
public:
    uobject* active_child(int) const override { return item; }
    uobject* item = nullptr;
};
using body_type = uobject_t<npc_body, 0, 25>;

class test_brain final : public base_brain_unit {
public:
    // The tasks are members of the brain and only their addresses are handed over.
    void add_tasks() override
    {
        tasks.add_task(&selector);
        tasks.add_task(&idle);
    }
    // Knows a single action, and only while the flag is set, which lets a test switch the jump
    // back on.
    bool has_action(const str_shared& name) const override { return jumpback && name == str_shared("jumpback"); }
    script_selector_task selector;
    class do_nothing_task idle{true};
    bool jumpback = false;
};


// Stands in for the weapon system. The comma expressions do their side effect first and then
// return true, so view, fire and magazine succeed at each call, and fire also writes its order to
// the log.
class recording_weapons final : public iai_weapons {
public:
    bool magazine(uobject&, u32& l, u32& s) const override { return l = 0, s = 0, true; }
    bool view(uobject&, weapon_view&) const override { return true; }
    bool fire(uobject&, bool on, const fire_order&) const override { return orders += on ? "fire " : "idle ", true; }
    bool reload(uobject&) const override { return magazine_item; }
    // Mutable because the interface's methods are const and fire has to append to it.
    mutable std::string orders;
    bool magazine_item = true;
};


class brain_parts : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        // Past the level's first frames, in which only a forced heavy update would run.
        level.frames = 5;
        body->health = 100;
        brain.construct(body.get(), nullptr);
    }
    void TearDown() override
    {
        // The brain is taken down while the level is still set; the globals are cleared only after
        // that.
        brain.destroy();
        g_level = nullptr;
        // Points at an object local to one test, so it must not carry over to the next.
        g_ai_weapons = nullptr;
    }
    u32 now() const { return engine.timing().engine_time(); }
    // Starts the part, then runs it every 20 ms until it ends; how long it
    // ran (ms), or ~0 after `limit`.
    u32 run(const ai_script_part& part, u32 limit = 5000)
    {
        const u32 start = now();
        // A non-zero result means the part ended at its start, whether it completed or failed; the
        // caller tells the two apart by the recorded reason.
        if (brain.part_start(task, part))
            return 0;
        for (u32 t = 0; t <= limit; t += 20) {
            // The part is run before the clock moves, so one that ends at its first run reports 0
            // ms.
            if (brain.part_run(task, part))
                return now() - start;
            clock.advance(20);
        }
        return ~0u;
    }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> body{new body_type};
    test_brain brain;
    recording_task task;
};

TEST_F(brain_parts, waits_run_out_at_their_deadlines)
{
    struct row {
        const char* name;
        ai_script_part part;
        u32 low, high;
    };
    // A second bound below the first, or one of the wrong type, leaves the wait at exactly its
    // first value: 400 with an fp32 bound of 3000 lasts 400. A duration that is a string leaves
    // nothing to wait for.
    const row rows[] = {
        {"wait 1000 to 3000", part_of(ai::part_wait, variant::uint32(1000), variant::uint32(3000)), 1000, 2999},
        {"wait 1000, upper bound below", part_of(ai::part_wait, variant::uint32(1000), variant::uint32(800)), 1000,
         1000},
        {"wait with an fp32 bound", part_of(ai::part_wait, variant::uint32(400), variant::number(3000)), 400, 400},
        {"wait with a string duration", part_of(ai::part_wait, variant::string(str_shared("9"))), 0, 0},
        {"random wait of 0", part_of(ai::part_wait_random, variant::uint32(0)), 0, 0},
        {"random wait below 600", part_of(ai::part_wait_random, variant::uint32(600)), 0, 599},
    };
    for (const row& r : rows) {
        // Repeated because the length is drawn at random within the bounds.
        for (int trial = 0; trial < 8; ++trial) {
            const u32 ran = run(r.part);
            // Both bounds allow one frame of 20 ms. If the run gave up with ~0, this sum would
            // wrap to 19, and the upper check below still catches it.
            EXPECT_GE(ran + 20, r.low + 0u) << r.name;
            EXPECT_LE(ran, r.high + 20) << r.name;
        }
    }
    brain.heavy_update_time = now() + 5000;
    // The wait brings the heavy update forward from 5000 ms to its own end. The clock does not
    // move in between, so the sum is exact.
    brain.part_start(task, part_of(ai::part_wait, variant::uint32(300)));
    EXPECT_EQ(brain.heavy_update_time, now() + 300) << "the next heavy update by the deadline";
    // The short limit is enough here: 21 runs over 400 ms without an end give ~0.
    EXPECT_EQ(run(part_of(ai::part_wait_indefinite), 400), ~0u);
    EXPECT_EQ(run(part_of(ai::part_wait_face_enemy, variant::uint32(900))), 0u) << "the base run completes at once";
}

TEST_F(brain_parts, script_flag_and_precondition_parts_complete_at_their_start)
{
    // Returns 1 for a failure as well as for a completion, so the reason and the completion count
    // carry the difference.
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_set_scr, variant::uint32(251))), 1);
    EXPECT_EQ(task.reason, "ai::part_set_scr : script not found");
    task.reason.clear();
    // The number 28 would name a script if it were an unsigned value; as fp32 it is not read, and
    // the lookup fails as it did for 251.
    brain.part_start(task, part_of(ai::part_set_scr, variant::number(28)));
    EXPECT_EQ(task.reason, "ai::part_set_scr : script not found") << "a wrong type counts as absent: 0";
    task.reason.clear();
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_set_scr, variant::uint32(28))), 1);
    EXPECT_EQ(task.completed, 1) << "no selector: no effect";
    // The script goes to the task that is passed in. The recording task above could not take it,
    // but the selector does.
    brain.part_start(brain.selector, part_of(ai::part_set_scr, variant::uint32(28)));
    EXPECT_EQ(brain.selector.current_scr(), ai::scr_melee_attack);

    brain.part_start(task, part_of(ai::part_precond_set, variant::uint32(0)));
    EXPECT_TRUE(brain.preconds.test(0));
    brain.part_start(task, part_of(ai::part_precond_set, variant::uint32(136)));
    // Clearing one flag must leave the others alone, also those with high indices such as 136.
    brain.part_start(task, part_of(ai::part_precond_clear, variant::uint32(0)));
    EXPECT_FALSE(brain.preconds.test(0));
    EXPECT_TRUE(brain.preconds.test(136));
    // An index this high is accepted without a failure text; the check at the end of the test
    // covers it.
    brain.part_start(task, part_of(ai::part_precond_set, variant::uint32(400)));
    brain.part_start(task, part_of(ai::part_mem_set, variant::uint32(0x30)));
    brain.part_start(task, part_of(ai::part_mem_clear, variant::uint32(0x10)));
    // 0x30 is set and 0x10 is taken out of it, which leaves 0x20.
    EXPECT_EQ(brain.script_flags, 0x20u);
    brain.part_start(task, part_of(ai::part_set_inner_state, variant::uint32(0x1F03)));
    brain.part_start(task, part_of(ai::part_clear_inner_state, variant::uint32(0x01)));
    // Only the low byte of the parameter arrives: 0x1F03 is kept as 0x03, and clearing 0x01 leaves
    // 0x02.
    EXPECT_EQ(brain.inner_state, 0x02);
    EXPECT_TRUE(task.reason.empty());
}

TEST_F(brain_parts, weapon_and_motion_parts_fail_with_their_texts)
{
    recording_weapons weapons;
    g_ai_weapons = &weapons;
    brain.part_start(task, part_of(ai::part_weapon_reload));
    EXPECT_EQ(task.reason, "active item is empty OR object does not support force recharge");
    gtl::intrusive_ptr<body_type> gun{new body_type};
    body->item = gun.get();
    task.reason.clear();
    // Both ammunition flags are raised beforehand to show that an accepted reload clears them.
    brain.preconds.set(ai::precond_low_ammo);
    brain.preconds.set(ai::precond_no_ammo);
    brain.part_start(task, part_of(ai::part_weapon_reload));
    EXPECT_TRUE(task.reason.empty());
    EXPECT_FALSE(brain.preconds.test(ai::precond_low_ammo) || brain.preconds.test(ai::precond_no_ammo));
    brain.part_start(task, part_of(ai::part_weapon_fire));
    brain.part_start(task, part_of(ai::part_weapon_idle));
    EXPECT_EQ(weapons.orders, "fire idle ");
    // The gun is local to the test while the body lives on in the fixture, so the plain pointer is
    // reset.
    body->item = nullptr;

    brain.part_start(task, part_of(ai::part_face_target));
    EXPECT_EQ(task.reason, "ai::part_face_target: no target");
    // Has to exist before the part starts, since the motion's name goes to the log while the task
    // gets only the short text.
    support::log_capture log;
    brain.part_start(task, part_of(ai::part_script_action, variant::string(str_shared("wave"))));
    EXPECT_EQ(task.reason, "invalid parameter");
    EXPECT_TRUE(log.has("!G cannot play motion [wave] for ["));
}

TEST_F(brain_parts, codes_the_base_does_not_know_complete_at_their_first_run)
{
    // The start reports that the part is still running and the first run completes it, so a script
    // holding such a code moves on to its next part.
    for (ai::parts code : {ai::part_invalid, ai::part_move_away_path, ai::part_static_attack, ai::part_combat_action}) {
        task.completed = 0;
        EXPECT_EQ(brain.part_start(task, part_of(code)), 0) << ai::parts_names[code].name;
        EXPECT_EQ(task.completed, 0);
        EXPECT_EQ(brain.part_run(task, part_of(code)), 1) << ai::parts_names[code].name;
        EXPECT_EQ(task.completed, 1);
    }
}

TEST_F(brain_parts, the_jump_back_chains_the_jump_script_by_the_melee_chain)
{
    gtl::intrusive_ptr<body_type> foe{new body_type};
    foe->health = 100;
    // The two friend types differ, which makes the foe hostile to the body.
    foe->friend_type = 1;
    body->friend_type = 2;
    foe->xform.c = {0, 0, 2, 1};
    // The memory job makes the hostile body ahead the enemy (the level's
    // player, so that it is in the job's view).
    level.player_object = foe.get();
    brain.mem_update_step = 20;
    brain.commit_update_mem();
    perception_world::instance().flush();
    // The test's own thread helps the pool until the job is done; the enemy can be checked only
    // after that.
    while (brain.memory_job_in_flight())
        engine.pool().help();
    ASSERT_EQ(brain.enemy.get(), foe.get());
    // Without this the brain would not have the action that the jump needs.
    brain.jumpback = true;
    struct row {
        u32 chain;
        float p;
    };
    // The chance of a jump grows with the chain: 0.2 at 2, 0.5 at 3 and 0.8 at 6.
    for (const row& r : {row{2, 0.2f}, row{3, 0.5f}, row{6, 0.8f}}) {
        brain.melee_chain = r.chain;
        int chained = 0;
        // With 2000 trials the standard deviation of the share is about 0.011 at a chance of 0.5,
        // so the tolerance of 0.05 is more than four times that.
        const int trials = 2000;
        for (int i = 0; i < trials; ++i) {
            // Without the reset, a jump script left by an earlier trial would be counted again.
            brain.selector.commit_scr(ai::scr_none);
            brain.part_start(brain.selector, part_of(ai::part_melee_jump_back));
            chained += brain.selector.current_scr() == ai::scr_melee_jump_back;
        }
        EXPECT_NEAR(float(chained) / trials, r.p, 0.05f) << "chain " << r.chain;
    }
    brain.selector.commit_scr(ai::scr_none);
    brain.melee_chain = 1;
    brain.part_start(brain.selector, part_of(ai::part_melee_jump_back));
    EXPECT_EQ(brain.selector.current_scr(), ai::scr_none) << "a chain of 1 without the flag completes";
    // The foe is released at the end of this test but the level is not, so the level must let go
    // of it first.
    level.player_object = nullptr;
}

TEST_F(brain_parts, a_scripted_task_runs_a_script_part_by_part)
{
    gtl::intrusive_ptr<ai_script> script(new ai_script);
    // The three parts cover the ways to end: a wait that takes time, a wait that completes at its
    // first run despite its 50 ms, and an order that completes at its start.
    for (const ai_script_part& part : {part_of(ai::part_wait, variant::uint32(200)),
                                       part_of(ai::part_wait_face_enemy, variant::uint32(50)),
                                       part_of(ai::part_weapon_idle)})
        ASSERT_TRUE(script->parts.add(part.code, part._data_0, part._data_1, part._data_2, part._data_3));
    const u8 first = brain.part_counter;
    brain.selector.cur_scr(script.get());
    u32 ran = 0;
    // Ends when the selector has moved on to another script, with 2000 ms as the limit for one
    // that hangs.
    for (; ran < 2000 && brain.selector.script() == script.get(); ran += 20) {
        clock.advance(20);
        brain.tasks.update(20, 0, 0);
    }
    EXPECT_GE(ran, 200u);
    EXPECT_EQ(brain.tasks.cur_task(), &brain.selector);
    // The counter is a byte and may wrap; the difference cast back to a byte is still right, so
    // going from 254 to 1 counts as 3.
    EXPECT_GE(u8(brain.part_counter - first), 3) << "each part started once, then the next script's";
    EXPECT_EQ(brain.selector.fail_reason(), nullptr);
}

TEST_F(brain_parts, movement_parts_without_an_enemy_or_a_goal)
{
    struct row {
        ai::parts code;
        const char* reason; // empty: the part completes at its start
    };
    const row rows[] = {
        {ai::part_get_path_to_enemy, "part_get_path_to_enemy: no enemy"},
        {ai::part_get_path_to_enemy_lkp, "part_get_path_to_enemy_lkp: no enemy - no route"},
        {ai::part_get_chase_path_to_enemy, "part_get_chase_path_to_enemy: no enemy - no route"},
        {ai::part_wait_for_movement, ""},
        {ai::part_run_path, ""},
        {ai::part_walk_path, ""},
        {ai::part_walk_path_slowly, ""},
    };
    for (const row& r : rows) {
        task.reason.clear();
        task.completed = 0;
        brain.part_start(task, part_of(r.code, variant::uint32(3000)));
        EXPECT_EQ(task.reason, r.reason) << ai::parts_names[r.code].name;
        // Failing and completing exclude each other: a row with a text expects no completion, one
        // without a text expects exactly one.
        EXPECT_EQ(task.completed, *r.reason ? 0 : 1) << ai::parts_names[r.code].name;
    }
    // The walking parts ask for their movement type.
    const std::pair<ai::parts, u8> types[] = {
        {ai::part_run_path, 4}, {ai::part_walk_path, 2}, {ai::part_walk_path_slowly, 1}};
    // The parts complete at once for want of a path, but the movement type and the "move" action
    // are set all the same.
    for (const auto& [code, type] : types) {
        brain.part_start(task, part_of(code));
        EXPECT_EQ(brain.movement_type, type) << ai::parts_names[code].name;
        EXPECT_EQ(brain.animation.path_manager.action, str_shared("move"));
    }
    // A stop with no path and no goal ends at its first run.
    task.completed = 0;
    EXPECT_EQ(run(part_of(ai::part_stop_moving, variant::uint32(0))), 0u);
    EXPECT_EQ(task.completed, 1);
}

// The stop's forms: the plain one stops and waits; on enter or exit it
// drops a goal that has a path (mode 2 at once), and ends at once when
// nothing moves. A wait for a goal that has no path yet stands idle.
TEST_F(brain_parts, the_stop_by_its_form_and_mode_and_a_wait_without_a_path)
{
    struct row {
        const char* name;
        bool on_enter, on_exit;
        u32 mode;
        bool with_path;
        bool ends_at_start;
    };
    // The plain form does not end at its start, even when nothing moves. The form on enter or exit
    // ends there if nothing moves or the mode is 2, and otherwise waits for the first run like the
    // plain one.
    const row rows[] = {
        {"plain, moving", false, false, 0, true, false},
        {"plain, standing", false, false, 1, false, false},
        {"on enter, moving", true, false, 0, true, false},
        {"on exit, mode 2, moving", false, true, 2, true, true},
        {"on exit, mode 2, standing", false, true, 2, false, true},
        {"on enter, mode 1, no stopping path", true, false, 1, false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Clears what the row before left behind, so that each starts without a goal or a path.
        brain.animation.clear_goal(0, 0);
        if (r.with_path) {
            ai_path_manager::waypoints_t route;
            ASSERT_TRUE(route.resize(2));
            route[0].pos = {0, 0, 2, 1};
            route[1].pos = {0, 0, 1, 1};
            // The goal type goes with the waypoints: the stop then has both a goal and a path to
            // drop.
            brain.animation.path_manager.goaltype(ai::goal_point);
            brain.animation.path_manager.set_waypoints(route, 1, 0);
        }
        ai_script_part part = part_of(ai::part_stop_moving, variant::uint32(r.mode));
        // part_of is given only the code and its parameters, so the two form flags are set on the
        // part afterwards.
        part._on_enter = r.on_enter;
        part._on_exit = r.on_exit;
        task.completed = 0;
        brain.part_start(task, part);
        EXPECT_EQ(task.completed, r.ends_at_start ? 1 : 0);
        // Holds right after the start in each row, also in those where the part itself has yet to
        // end.
        EXPECT_EQ(brain.animation.path_manager.goaltype_value, 0u) << "the goal is dropped";
        if (!r.ends_at_start) {
            brain.part_run(task, part);
            EXPECT_EQ(task.completed, 1) << "nothing moves: the first run ends it";
        }
    }
    brain.animation.clear_goal(0, 0);
    brain.animation.path_manager.goaltype(ai::goal_point);
    // Emptied before the start and again before the run, so each check proves that its own call
    // asked for "idle".
    brain.target_action = str_shared();
    task.completed = 0;
    const ai_script_part wait = part_of(ai::part_wait_for_movement, variant::uint32(0));
    brain.part_start(task, wait);
    EXPECT_EQ(brain.target_action, str_shared("idle"));
    brain.target_action = str_shared();
    brain.part_run(task, wait);
    EXPECT_EQ(brain.target_action, str_shared("idle"));
    EXPECT_EQ(task.completed, 0) << "the goal stands";
    brain.animation.clear_goal(0, 0);
}

TEST_F(brain_parts, the_turning_rate_falls_with_the_speed_from_each_states_rate_at_rest)
{
    // The rates at rest are pi/2 for the free and alert states and 4.5 for danger. At speed 10 the
    // free state falls to two sevenths of its rate, and at speed 2 danger falls to about 0.31 of
    // its own.
    const struct {
        u8 state;
        float speed, rate;
    } cases[] = {{ai::anim_free, 0, 1.5707964f},  {ai::anim_free, 10, 0.4488f}, {ai::anim_alert, 0, 1.5707964f},
                 {ai::anim_danger, 0, 4.5f},       {ai::anim_danger, 2, 1.3846f}};
    for (const auto& c : cases) {
        // The state is a byte and would print as a character without the cast.
        SCOPED_TRACE(testing::Message() << int(c.state) << " at " << c.speed);
        brain.anim_state = c.state;
        EXPECT_NEAR(brain.max_body_ang_vel(c.speed), c.rate, 1e-4f);
    }
    brain.anim_state = ai::anim_danger;
    // Takes no speed, so it stays at 4.5 for the danger state however fast the body moves.
    EXPECT_EQ(brain.max_yaw_speed(), 4.5f) << "the driver turns at the rate at rest";
}

} // namespace brain_parts_cases
