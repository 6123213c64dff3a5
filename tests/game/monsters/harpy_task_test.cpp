// The harpy's scripted task: the choice by mental state with its alert and
// danger rules (the enemy memory's appearance window among them), the
// translation into the harpy's own scripts, the facing parts that complete
// without a turn, and the squad's combat-member bit kept by the choice and
// cleared by the deactivation.

#include <gtest/gtest.h>

#include "ai/memory/memory_managers.h"
#include "ai/scripts/ai_script.h"
#include "game/monsters/harpy/harpy.h"
#include "game/monsters/harpy/harpy_brain_unit.h"
#include "game/monsters/harpy/harpy_scripted_task.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "pack_doubles.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace harpy_task_cases {

using harpy_body = uobject_t<harpy, 0, 25>;
using object_ref = gtl::weak_ptr<uobject>;

// Body and foe are both harpies on one shared record: the body's brain is the one under test, and
// the foe serves as its enemy. Registry and level are published through globals for the length of
// a test, so cases in different tests start from new bodies and a new brain.
class harpy_task : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_entities = &registry;
        g_level = &level;
        clock.advance(5000);
        body->params = &record;
        body->health = 100;
        body->_construct();
        brain = body->brains();
        // The brain is asked for after _construct. A fatal failure here keeps the test body from
        // running, so the tests can use brain without a check of their own.
        ASSERT_NE(brain, nullptr);
        foe->params = &record;
        foe->health = 100;
        foe->_construct();
    }
    void TearDown() override
    {
        // The last test leaves its pack in the brain; the link is cut while registry and level are
        // still published.
        brain->group = nullptr;
        g_level = nullptr;
        g_entities = nullptr;
    }
    harpy_scripted_task& task() const { return brain->task(); }
    u32 now() const { return engine.timing().engine_time(); }
    // Builds one full decision input for the brain. It does not touch capabilities, so a test that
    // depends on them sets them itself after this call.
    void situation(u8 mental, std::initializer_list<ai::precond> bits, bool enemy_alive)
    {
        brain->mental_state = mental;
        // Emptied first, or bits of the case before would add to this one and change which rule
        // applies.
        brain->preconds = {};
        for (ai::precond bit : bits)
            brain->preconds.set(bit);
        // A dead enemy is a body with zero health that the brain still refers to, not an empty
        // reference.
        foe->health = enemy_alive ? 100.0f : 0.0f;
        brain->enemy = object_ref(foe.get());
        // Ten metres off along z keeps the enemy's map place out of reach; the translation test
        // moves it to 0.5 to get the other outcome.
        brain->enemy_map_pos = {0, 0, 10};
    }

    level_test::manual_clock clock;
    entities_core registry;
    support::frame_level level;
    harpy::static_params record;
    // Declared after the record, so both bodies are released before the record their params point
    // to.
    gtl::intrusive_ptr<harpy_body> body{new harpy_body};
    gtl::intrusive_ptr<harpy_body> foe{new harpy_body};
    harpy_brain_unit* brain = nullptr;
};

TEST_F(harpy_task, the_choice_follows_the_mental_state_and_its_alert_and_danger_rules)
{
    // Each row gives a mental state, its bits and the enemy's health, then the two results that
    // follow. Rows differ from a neighbour by little, so a changed rule shows up by name: a seen
    // enemy with capabilities 1 is bitten when the melee and sight bits are set, and chased when
    // they are not.
    const struct {
        const char* name;
        u8 mental;
        std::initializer_list<ai::precond> bits;
        bool alive;
        u32 capabilities;
        // The first is what the choice returns, the second what the translation makes of it. They
        // are equal where the harpy has no replacement, as for scr_alert_stand, and differ where
        // it has, as scr_chase_enemy turning into scr_harpy_chase_enemy.
        ai::scripts expected, runs;
    } cases[] = {
        {"free", ai::mental_free, {}, true, 0, ai::scr_idle_stand, ai::scr_idle_stand},
        {"state 10", ai::mental_10, {}, true, 0, ai::scr_alert_stand, ai::scr_alert_stand},
        {"state 25 is none", 25, {}, true, 0, ai::scr_fail, ai::scr_fail},
        {"hurt without a live enemy wanders", ai::mental_alert, {ai::precond_light_damage}, false, 0,
         ai::scr_harpy_wander_medium, ai::scr_harpy_wander_medium},
        {"alert, hears the player, enemy dead", ai::mental_alert, {ai::precond_hear_player, ai::precond_enemy_dead},
         false, 0, ai::scr_monster_wander_medium, ai::scr_harpy_wander_medium},
        {"alert, hears the player, enemy alive", ai::mental_alert, {ai::precond_hear_player}, true, 0,
         ai::scr_alert_face_threat, ai::scr_alert_face_threat},
        {"danger, cannot attack", ai::mental_danger, {ai::precond_cannot_attack}, true, 0, ai::scr_harpy_hide,
         ai::scr_harpy_hide},
        {"danger, enemy lost", ai::mental_danger, {ai::precond_enemy_disappeared}, true, 0,
         ai::scr_harpy_wander_medium, ai::scr_harpy_wander_medium},
        {"danger, unseen in line of sight", ai::mental_danger, {ai::precond_have_enemy_los}, true, 0,
         ai::scr_combat_face_wait, ai::scr_harpy_chase_enemy},
        {"danger, unseen, too close", ai::mental_danger, {ai::precond_have_enemy_los, ai::precond_too_close_to_attack},
         true, 0, ai::scr_combat_face_wait, ai::scr_hold_aloof},
        {"danger, unseen and hidden, a biter", ai::mental_danger, {ai::precond_enemy_hidden}, true, 1,
         ai::scr_harpy_wander_medium, ai::scr_harpy_wander_medium},
        {"danger, seen, can bite in sight", ai::mental_danger,
         {ai::precond_see_enemy, ai::precond_can_melee_attack, ai::precond_have_enemy_los}, true, 1,
         ai::scr_melee_attack, ai::scr_melee_attack},
        {"danger, seen, a biter out of reach", ai::mental_danger, {ai::precond_see_enemy}, true, 1,
         ai::scr_chase_enemy, ai::scr_harpy_chase_enemy},
        {"danger without a live enemy falls back to alert", ai::mental_danger, {ai::precond_hear_threat}, false, 0,
         ai::scr_alert_face_threat, ai::scr_alert_face_threat},
    };
    for (const auto& c : cases) {
        situation(c.mental, c.bits, c.alive);
        brain->capabilities = c.capabilities;
        const ai::scripts chosen = task().select_script();
        EXPECT_EQ(chosen, c.expected) << c.name;
        // The translation reads the brain too, so it has to run while the case's situation stands:
        // scr_combat_face_wait becomes scr_harpy_chase_enemy, but scr_hold_aloof once the
        // too-close bit is set.
        EXPECT_EQ(task().trans_script(chosen), c.runs) << c.name;
    }
}

TEST_F(harpy_task, an_appearing_enemy_wakes_it_within_two_seconds_of_its_record)
{
    base_enemy_memory_manager* enemies = brain->memory.enemy();
    ASSERT_NE(enemies, nullptr);
    // The window is open at its end: a record 1999 ms old still wakes the harpy, one exactly 2000
    // ms old does not.
    const struct {
        u32 ago;
        ai::scripts expected;
    } cases[] = {{1999, ai::scr_wake_angry}, {2000, ai::scr_fail}};
    for (const auto& c : cases) {
        situation(ai::mental_danger, {ai::precond_enemy_appear, ai::precond_see_enemy}, true);
        // With the enemy seen and no capabilities, no other danger rule is left to answer, so a
        // missed window ends in scr_fail and not in a chase.
        brain->capabilities = 0;
        // The age is taken from the memory's record of the enemy, not from the appear bit, which
        // is set in both cases.
        enemies->enemy_memory.level_time = now() - c.ago;
        // A new capture for each pass, so the line looked for below can only come from this case's
        // choice.
        support::log_capture log;
        EXPECT_EQ(task().select_script(), c.expected) << c.ago;
        if (c.expected == ai::scr_wake_angry)
            EXPECT_EQ(task().trans_script(c.expected), ai::scr_monster_wake_angry);
        else
            EXPECT_TRUE(log.has("~no suitable danger script [")) << "nothing applies: the line, then the fail";
    }
}

TEST_F(harpy_task, the_translation_keeps_the_plain_combat_face_and_maps_the_monster_scripts)
{
    situation(ai::mental_danger, {}, true);
    EXPECT_EQ(task().trans_script(ai::scr_combat_face), ai::scr_combat_face) << "no harpy replacement for 17";
    // The result has an entry of its own, as the next check shows; feeding it through the table
    // again would end in scr_harpy_wander_medium and lose the standoff.
    EXPECT_EQ(task().trans_script(ai::scr_standoff), ai::scr_monster_wander_standoff) << "translated once only";
    EXPECT_EQ(task().trans_script(ai::scr_monster_wander_standoff), ai::scr_harpy_wander_medium);
    EXPECT_EQ(task().trans_script(ai::scr_monster_chase_enemy), ai::scr_harpy_chase_enemy);
    EXPECT_EQ(task().trans_script(ai::scr_back_away_from_enemy), ai::scr_hold_aloof);
    EXPECT_EQ(task().trans_script(ai::scr_range_attack), ai::scr_monster_range_attack);
    // The same script became scr_harpy_chase_enemy in the choice test with the enemy's place at
    // 10; only the distance is changed here.
    brain->enemy_map_pos = {0, 0, 0.5f};
    EXPECT_EQ(task().trans_script(ai::scr_chase_enemy), ai::scr_monster_get_melee_conds)
        << "off the map with the enemy's map place in reach";
}

TEST_F(harpy_task, a_facing_part_completes_at_once_without_turning_the_body)
{
    // A copy, as the body's own matrix is what the part could change.
    const _matrix before = body->xform;
    ai_script_part part;
    part.code = ai::part_face_enemy;
    situation(ai::mental_danger, {}, true);
    // The return of 1 means the part is done at its start, so the script can go on to its next
    // part without waiting for a turn.
    EXPECT_EQ(task().part_start(part), 1);
    // Only x and z of the forward axis are compared, the two that a turn about the vertical would
    // change.
    EXPECT_EQ(body->xform.k.x, before.k.x);
    EXPECT_EQ(body->xform.k.z, before.k.z);
}

TEST_F(harpy_task, its_names_for_the_harpy_scripts_and_any_other)
{
    task().cur_scr_id(ai::scr_harpy_hide);
    EXPECT_STREQ(task().debug_info(), "hide");
    task().cur_scr_id(ai::scr_harpy_chase_enemy);
    EXPECT_STREQ(task().debug_info(), "chase enemy");
    // A script without a short harpy name is answered with its enumerator's name.
    task().cur_scr_id(ai::scr_idle_stand);
    EXPECT_STREQ(task().debug_info(), "scr_idle_stand");
}

TEST_F(harpy_task, the_danger_choice_sets_its_combat_bit_and_the_deactivation_clears_it_and_the_taken_up_flag)
{
    gtl::intrusive_ptr<monster_doubles::test_pack> pack{new monster_doubles::test_pack};
    // The first and only member, so its combat bit is bit 0 and the mask expected below is 1.
    ASSERT_TRUE(pack->members().add(body.get()));
    brain->group = pack;
    situation(ai::mental_danger, {ai::precond_cannot_attack}, true);
    (void)task().select_script();
    EXPECT_EQ(pack->members().combat_mask, 1u);
    // Set by hand, so that the deactivation has something to clear; a flag already false would
    // prove nothing.
    pack->members().combat_members_valid = true;
    task().on_deactivate(0);
    EXPECT_EQ(pack->members().combat_mask, 0u);
    EXPECT_FALSE(pack->members().combat_members_valid);
    // Raised again with the mask already 0. The alert choice has no bit to change, so it must not
    // touch the flag either.
    pack->members().combat_members_valid = true;
    situation(ai::mental_alert, {}, true);
    (void)task().select_script();
    EXPECT_TRUE(pack->members().combat_members_valid) << "an unchanged mask leaves the flag";
}

} // namespace harpy_task_cases
