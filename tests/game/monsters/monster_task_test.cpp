// The monster scripted task: the choice by squad role and mental state,
// the translation of the generic scripts into the monster ones, the fail
// scripts and the preconditions carried over a change; a role that is
// none of the four; the chase's step that touches its enemy and a
// movement failure between two updates.

#include <gtest/gtest.h>

#include <memory>

#include "ai/ai_animation.h"
#include "ai/movement/movement_types.h"
#include "game/monsters/monster_brain_unit.h"
#include "game/monsters/plain_monsters.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "objects/base/base_npc.h"
#include "pack_doubles.h"
#include "vEdiroz/level/igame_level.h"

namespace monster_task_cases {

using dark_body = uobject_t<dark, 0, 25>;
using object_ref = gtl::weak_ptr<uobject>;
using monster_doubles::keep_role;
using monster_doubles::pack_member;
using role_pack = monster_doubles::test_pack;

// The fixture puts one body, driven by a pack_member brain in a test pack, against a second body
// that serves as threat, enemy or blocker. Tests write the brain's fields straight, ask its
// scripted task for a decision and compare the script it answers. The body is built, then given
// its brain, and only then can the brain be fetched and joined to the pack, so the order in SetUp
// matters.
class monster_task : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global registry and level are set before either _construct() call, so both bodies
        // are built with the fixture's own doubles in place.
        g_entities = &registry;
        g_level = &level;
        record.group_behavior = true;
        body->params = &record;
        body->health = 100;
        body->_construct();
        // The brain is installed after construction and belongs to the body from here on. The
        // fixture's pointer is fetched back from the body on the next line and is valid only while
        // this brain stays installed.
        body->brain(std::make_unique<pack_member>());
        brain = body->base_brains()->is_monster_brains();
        ASSERT_NE(brain, nullptr);
        brain->group = pack;
        foe->params = &record;
        foe->health = 100;
        foe->_construct();
        clock.advance(100);
    }
    void TearDown() override
    {
        // The link to the pack is cut while brain and pack both still live; the members themselves
        // are destroyed after TearDown.
        brain->group = nullptr;
        g_level = nullptr;
        g_entities = nullptr;
    }
    monster_scripted_task& task() const { return brain->task(); }
    void set_bits(std::initializer_list<ai::precond> bits)
    {
        // The whole set is replaced, not added to: a bit that is not listed is off afterwards.
        // Whatever an earlier case or a commit left behind is gone.
        brain->preconds = {};
        for (ai::precond bit : bits)
            brain->preconds.set(bit);
    }

    // Members die in reverse order, so the pack and both bodies go before the record that their
    // params point at, and before the level and the registry. Keep the record declared above the
    // bodies.
    level_test::manual_clock clock;
    entities_core registry;
    support::frame_level level;
    monster::static_params record;
    gtl::intrusive_ptr<dark_body> body{new dark_body};
    gtl::intrusive_ptr<dark_body> foe{new dark_body};
    gtl::intrusive_ptr<role_pack> pack{new role_pack};
    monster_brain_unit* brain = nullptr;
};

TEST_F(monster_task, the_choice_follows_the_role_then_the_mental_state)
{
    using mb = monster_brain_unit;
    // Each row starts with role_before and lets the pack assign role_after. The rows also pin
    // priorities. With a snarl probability of 1 a member that was already passive snarls, but one
    // that has just turned from aggressive to passive holds aloof, so the fresh change is looked
    // at before the snarl. In the same way far from the enemy wins over near when both bits are
    // set.
    const struct {
        const char* name;
        u32 role_before, role_after;
        u8 mental;
        bool threat, threat_object;
        float snarl;
        std::initializer_list<ai::precond> bits;
        ai::scripts current, expected;
        bool unreachable_after;
    } cases[] = {
        {"idle with a threat object", mb::role_idle, keep_role, 0, true, true, 0, {}, ai::scr_none,
         ai::scr_alert_face_threat, false},
        {"idle, already facing it", mb::role_idle, keep_role, 0, true, true, 0, {}, ai::scr_alert_face_threat,
         ai::scr_monster_walkaround, false},
        {"idle, a threat without object", mb::role_idle, keep_role, 0, true, false, 0, {}, ai::scr_none,
         ai::scr_alert_nothreat, false},
        {"idle without a threat", mb::role_idle, keep_role, 0, false, false, 0, {}, ai::scr_none, ai::scr_idle_stand,
         false},
        {"passive far", mb::role_passive, keep_role, 0, false, false, 0,
         {ai::precond_monster_in_group_far_from_enemy}, ai::scr_none, ai::scr_monster_group_approach, false},
        {"passive far wins over near", mb::role_passive, keep_role, 0, false, false, 0,
         {ai::precond_monster_in_group_far_from_enemy, ai::precond_monster_in_group_near_enemy}, ai::scr_none,
         ai::scr_monster_group_approach, false},
        {"passive near", mb::role_passive, keep_role, 0, false, false, 0, {ai::precond_monster_in_group_near_enemy},
         ai::scr_none, ai::scr_monster_hold_aloof, false},
        {"passive after aggressive", mb::role_aggressive, mb::role_passive, 0, false, false, 1, {}, ai::scr_none,
         ai::scr_monster_hold_aloof, false},
        {"passive snarls", mb::role_passive, keep_role, 0, false, false, 1, {}, ai::scr_none,
         ai::scr_monster_group_snarl, false},
        {"passive revolves", mb::role_passive, keep_role, 0, false, false, 0, {}, ai::scr_none,
         ai::scr_monster_group_revolve, false},
        {"alert, enemy unreachable", mb::role_default, keep_role, ai::mental_alert, false, false, 0,
         {ai::precond_enemy_unreachable}, ai::scr_none, ai::scr_monster_wander_medium, false},
        {"state 40, enemy dead", mb::role_default, keep_role, ai::mental_40, false, false, 0,
         {ai::precond_enemy_dead}, ai::scr_none, ai::scr_monster_wander_medium, false},
        {"danger, enemy unreachable", mb::role_aggressive, keep_role, ai::mental_danger, false, false, 0,
         {ai::precond_enemy_unreachable}, ai::scr_none, ai::scr_monster_wander_medium, true},
        {"danger", mb::role_aggressive, keep_role, ai::mental_danger, false, false, 0, {}, ai::scr_none,
         ai::scr_combat_face_wait, false},
        {"free", mb::role_default, keep_role, ai::mental_free, false, false, 0, {}, ai::scr_none,
         ai::scr_idle_stand, false},
        {"state 10", mb::role_default, keep_role, ai::mental_10, false, false, 0, {}, ai::scr_none,
         ai::scr_alert_stand_short, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        brain->role_value = c.role_before;
        pack->assign = c.role_after;
        brain->mental_state = c.mental;
        brain->has_threat = c.threat ? 1 : 0;
        // A threat may be remembered without an object. The idle role faces it only when there is
        // one; has_threat with an empty reference leads to the alert script without a threat.
        brain->threat.object = c.threat_object ? object_ref(foe.get()) : object_ref();
        // The probability is 0 or 1 in each row, which takes the chance out of the snarl and makes
        // the expected script certain.
        record.snarl_probability = c.snarl;
        // A commit rebuilds the brain's set: the case's bits come after it.
        task().commit_scr(c.current);
        set_bits(c.bits);
        // The bit is raised in every row, so the check below that it was cleared has something to
        // clear. The pack's role is taken up in the same call: the row that enters as aggressive
        // with a passive assignment already answers with a passive script.
        brain->preconds.set(ai::precond_group_role_changed);
        EXPECT_EQ(task().select_script(), c.expected);
        EXPECT_FALSE(brain->preconds.test(ai::precond_group_role_changed)) << "cleared every time";
        // An unreachable enemy sends the alert and the danger state to the same wander script, but
        // alert uses the bit up while danger leaves it set. That is the one row with true here.
        EXPECT_EQ(brain->preconds.test(ai::precond_enemy_unreachable), c.unreachable_after);
    }
}

TEST_F(monster_task, the_idle_role_alternates_facing_and_walking_round_a_remembered_threat)
{
    brain->role_value = monster_brain_unit::role_idle;
    brain->has_threat = 1;
    brain->threat.object = object_ref(foe.get());
    const ai::scripts expected[] = {ai::scr_alert_face_threat, ai::scr_monster_walkaround,
                                    ai::scr_alert_face_threat};
    // Between rounds nothing but the committed script changes, and that is what the choice turns
    // on: with no script it faces the threat, after facing it walks round, after walking round it
    // faces again. Without the commit at the end of the loop each round would start from the same
    // state and answer the same script.
    for (ai::scripts id : expected) {
        const ai::scripts chosen = task().select_script();
        EXPECT_EQ(chosen, id);
        task().commit_scr(chosen);
    }
}

TEST_F(monster_task, a_role_outside_the_four_answers_none_with_one_line_and_the_idle_stand_runs)
{
    support::log_capture log;
    // The four roles the squad knows are below 7, so no branch of the choice fits. The selection
    // is asked twice to show that the second miss adds no further line to the log.
    brain->role_value = 7;
    EXPECT_EQ(task().select_script(), ai::scr_none);
    EXPECT_EQ(task().select_script(), ai::scr_none);
    u32 lines = 0;
    for (const std::string& line : log.lines())
        lines += line.find("! monster task: role 7") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1u);
    (void)task().process_script_select(0, 0, 0);
    // The task does not stay without a script when the choice answers none: the full selection
    // step falls back to the idle stand.
    EXPECT_EQ(task().current_scr(), ai::scr_idle_stand);
}

TEST_F(monster_task, generic_scripts_become_the_monster_ones)
{
    // The limit is the optimal melee distance plus 0.05. The row that is too far but within reach
    // stands 0.02 short of it, so about 0.03 past the optimal distance, and still expects the
    // melee conditions script. The plain chase row carries the same too-far bit at distance 5 and
    // runs.
    const float reach = brain->optimal_melee_dist(object_ref(foe.get())) + 0.05f;
    // A row gives the generic script asked for, the state around it and the script that must come
    // out. Rows that ask for the same script differ in one or two conditions, which shows what
    // decides: a chase in reach attacks when the enemy is in sight and looks for a line of sight
    // when it is not. A script without a monster counterpart, such as the idle stand, comes back
    // as it went in.
    const struct {
        const char* name;
        ai::scripts requested;
        bool enemy;
        float enemy_dist;
        std::initializer_list<ai::precond> bits;
        bool enemy_off_map;
        ai::scripts current, expected;
    } cases[] = {
        {"wake", ai::scr_wake_angry, false, 0, {}, false, ai::scr_none, ai::scr_monster_wake_angry},
        {"face without an enemy chases: patrol", ai::scr_combat_face_wait, false, 0, {}, false, ai::scr_none,
         ai::scr_combat_patrol},
        {"face too close holds aloof", ai::scr_combat_face, true, 5, {ai::precond_too_close_to_attack}, false,
         ai::scr_none, ai::scr_hold_aloof},
        {"face too close, the enemy off its map", ai::scr_combat_face, true, 5, {ai::precond_too_close_to_attack},
         true, ai::scr_none, ai::scr_hold_aloof_not_on_map},
        {"chase in reach, in sight", ai::scr_chase_enemy, true, 5,
         {ai::precond_can_melee_attack, ai::precond_have_enemy_los}, false, ai::scr_none, ai::scr_melee_attack},
        {"chase in reach, out of sight", ai::scr_chase_enemy, true, 5, {ai::precond_can_melee_attack}, false,
         ai::scr_none, ai::scr_monster_get_los_to_enemy},
        {"chase without an enemy", ai::scr_chase_enemy, false, 0, {}, false, ai::scr_none, ai::scr_combat_patrol},
        {"chase, obstructed while chasing", ai::scr_chase_enemy, true, 5,
         {ai::precond_monster_local_melee_obstruction}, false, ai::scr_monster_chase_enemy, ai::scr_combat_patrol},
        {"chase, standing on the enemy's point", ai::scr_chase_enemy, true, 0.5f, {}, false, ai::scr_none,
         ai::scr_monster_get_melee_conds},
        {"chase, too far but within reach", ai::scr_chase_enemy, true, reach - 0.02f,
         {ai::precond_too_far_to_attack}, false, ai::scr_none, ai::scr_monster_get_melee_conds},
        {"chase, the enemy off its map, no snarl", ai::scr_chase_enemy, true, 5, {}, true, ai::scr_none,
         ai::scr_hold_aloof_not_on_map},
        {"chase", ai::scr_chase_enemy, true, 5, {ai::precond_too_far_to_attack}, false, ai::scr_none,
         ai::scr_monster_chase_enemy},
        {"back away", ai::scr_back_away_from_enemy, false, 0, {}, false, ai::scr_none, ai::scr_hold_aloof},
        {"melee in sight", ai::scr_melee_attack, true, 5, {ai::precond_have_enemy_los}, false, ai::scr_none,
         ai::scr_melee_attack},
        {"melee out of sight", ai::scr_melee_attack, true, 5, {}, false, ai::scr_none,
         ai::scr_monster_get_los_to_enemy},
        {"range attack", ai::scr_range_attack, true, 5, {}, false, ai::scr_none, ai::scr_monster_range_attack},
        {"range attack wait stays", ai::scr_range_attack_wait, true, 5, {}, false, ai::scr_none,
         ai::scr_range_attack_wait},
        {"standoff", ai::scr_standoff, false, 0, {}, false, ai::scr_none, ai::scr_monster_wander_standoff},
        {"idle stays", ai::scr_idle_stand, false, 0, {}, false, ai::scr_none, ai::scr_idle_stand},
    };
    // With the body at the origin, the z of the enemy's map position is also the distance between
    // the two.
    body->xform = m4f_identity;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        brain->enemy = c.enemy ? object_ref(foe.get()) : object_ref();
        // The monster's own flag is 0 in every row, also in those that chase. What makes a row off
        // the map is the foe's brain, set a few lines below.
        brain->enemy_on_map = 0;
        // The distance is set a touch under the row's figure, 4.995 for 5 and 0.4995 for 0.5, so a
        // comparison against the round figure does not hang on float rounding.
        brain->enemy_map_pos = {0, 0, c.enemy_dist * 0.999f};
        // A commit rebuilds the brain's set: the case's bits come after it.
        task().commit_scr(c.current);
        set_bits(c.bits);
        foe->base_brains()->preconds = {};
        foe->base_brains()->set_off_map(c.enemy_off_map);
        EXPECT_EQ(task().trans_script(c.requested), c.expected);
    }
}

TEST_F(monster_task, failed_wandering_and_holding_aloof_go_on_with_their_own_scripts)
{
    // An empty fail_set means that the running script named no fail script. Wandering and holding
    // aloof then go on with scripts of their own, while a chase gets the general fail script. The
    // last row shows that a named one is used in its place.
    const struct {
        ai::scripts current, fail_set, expected;
    } cases[] = {{ai::scr_monster_wander_medium, ai::scr_none, ai::scr_monster_wander_fail},
                 {ai::scr_hold_aloof, ai::scr_none, ai::scr_monster_group_snarl},
                 {ai::scr_hold_aloof_not_on_map, ai::scr_none, ai::scr_monster_group_snarl},
                 {ai::scr_monster_chase_enemy, ai::scr_none, ai::scr_fail},
                 {ai::scr_monster_chase_enemy, ai::scr_monster_wander_fail, ai::scr_monster_wander_fail}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        task().commit_scr(c.current);
        // Written after the commit, so the row's value is the one that select_fail_script() sees.
        task().fail_scr_id = c.fail_set;
        EXPECT_EQ(task().select_fail_script(), c.expected);
    }
}

TEST_F(monster_task, a_script_change_keeps_the_monster_bits_and_leaving_the_task_makes_the_role_default)
{
    const ai::precond kept[] = {ai::precond_cannot_attack, ai::precond_in_idle_angry_range,
                                ai::precond_in_idle_angry_cone, ai::precond_group_role_changed,
                                ai::precond_monster_in_group_in_orbit};
    ai::preconds old = {}, now = {};
    for (ai::precond bit : kept)
        old.set(bit);
    old.set(ai::precond_monster_in_group_near_enemy);
    // The old set holds the five bits to keep and one more, and the new set starts empty. So a bit
    // found in it afterwards was carried over by this call, and the sixth shows that the copy is
    // selective.
    task().preserve_preconds(old, now);
    for (ai::precond bit : kept)
        EXPECT_TRUE(now.test(bit)) << bit;
    EXPECT_FALSE(now.test(ai::precond_monster_in_group_near_enemy));
    brain->role_value = monster_brain_unit::role_aggressive;
    task().on_deactivate(0);
    EXPECT_EQ(brain->role_value, u32(monster_brain_unit::role_default));
}

// The movement check of a body the player sees traces its step: a chase's
// step that reaches the enemy it runs to (result -2) or another body (-1)
// goes on unless the task stops it, and brings the next heavy update
// forward; a scripted body's blocked step stands. The aggressor blocked by
// a body of no squad of its own hands its role on.
TEST_F(monster_task, a_step_blocked_by_the_enemy_or_another_body_goes_on_and_the_aggressor_hands_over)
{
    // The stranger is never constructed and gets neither brain nor pack, so it is a body outside
    // the monster's squad.
    gtl::intrusive_ptr<dark_body> stranger{new dark_body};
    stranger->health = 100;
    const struct {
        const char* name;
        dark_body* blocker;
        u32 role;
        s32 result;
        u32 handovers;
    } cases[] = {
        {"the enemy, touched", foe.get(), monster_brain_unit::role_default, move_ok, 0},
        {"the enemy, as the aggressor", foe.get(), monster_brain_unit::role_aggressive, move_ok, 0},
        {"another body", stranger.get(), monster_brain_unit::role_default, move_ok, 0},
        {"another body, as the aggressor", stranger.get(), monster_brain_unit::role_aggressive, move_ok, 1},
    };
    // The cast holds because SetUp installed a pack_member as the body's brain.
    auto* member = static_cast<pack_member*>(brain);
    brain->enemy = object_ref(foe.get());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        member->handovers.clear();
        brain->role_value = c.role;
        set_bits({ai::precond_in_pvs});
        // A large value that no update writes by itself: finding 0 after the step proves that the
        // step asked for the next heavy update at once.
        brain->heavy_update_time = 1000000;
        ai_local_movement_goal goal;
        // The goal's target is the foe in every row, so it is the blocker that decides between
        // touching the target and being stopped by someone else.
        goal.target_object = object_ref(foe.get());
        brain->animation.movement_blocker = object_ref(c.blocker);
        EXPECT_EQ(brain->animation.move_calc(goal, 0.05f), c.result);
        // The count is asserted before the first entry is read, so an empty list ends the test
        // instead of being indexed.
        ASSERT_EQ(member->handovers.size(), c.handovers);
        if (c.handovers != 0) {
            EXPECT_EQ(member->handovers[0], "movement_blocked");
        }
        EXPECT_EQ(brain->heavy_update_time, 0u);
    }
    body->npc_flags = base_npc_flag::scripted;
    brain->role_value = monster_brain_unit::role_default;
    brain->heavy_update_time = 1000000;
    ai_local_movement_goal touched;
    // The result is put into the goal by hand and the callback is called directly, without the
    // trace. It answers 1 for the scripted body and leaves the heavy update where it was.
    touched.trace_result = move_touched;
    EXPECT_EQ(brain->on_move_calc(touched), 1) << "a scripted body's blocked step stands";
    EXPECT_EQ(brain->heavy_update_time, 1000000u);
    body->npc_flags = 0;
}

// A failure the locomotion reports between two updates ("no route
// blocked") ends the script: the next update chooses the fail script
// instead of starting the failed part again.
TEST_F(monster_task, a_movement_failure_between_updates_brings_the_fail_script)
{
    set_bits({});
    // The script has to be running and valid first, otherwise the later check for an invalid one
    // would prove nothing.
    task().commit_scr(ai::scr_monster_chase_enemy);
    ASSERT_NE(task().script(), nullptr);
    EXPECT_TRUE(task().script_is_valid());
    // The fail script is named before the failure is reported. The report only makes the running
    // script invalid; the selection that follows is what reads this id.
    task().fail_scr_id = ai::scr_monster_wander_fail;
    task().on_movement_failed("no route blocked");
    EXPECT_FALSE(task().script_is_valid());
    (void)task().process_script_select(0, 0, 0);
    EXPECT_EQ(task().current_scr(), ai::scr_monster_wander_fail);
    // The fail script has been chosen but the state is back at none, so nothing of the failed part
    // is carried into it.
    EXPECT_EQ(task().state(), scripted_task::part_none);
}

} // namespace monster_task_cases
