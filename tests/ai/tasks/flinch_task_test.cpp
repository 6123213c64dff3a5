// The flinch task: a heavy hit on a body with no flinch to play leaves
// precond_heavy_damage cleared by the next selection, so the range attack
// it broke off runs again; the choice of the flinch action (by body part,
// the general fallbacks, long crits, the wounded form, the body unseen)
// and what the task then does with the bit; the scripts it selects.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "ai/ai_brain_unit.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/flinch_task.h"
#include "objects/base/animation_doubles.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "support/level_doubles.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "support/npc/zombie_links.h"
#include "vEdiroz/engine/cengine.h"

namespace flinch_task_cases {

using body_type = uobject_t<base_npc, 0, 25>;

// A fight that is always there to run: the range attack, with the enemy
// in sight (which the script needs).
class range_task final : public script_selector_task {
public:
    // The bit is set again on each update, after the base has done its part, because the fixture
    // gives the brain no enemy that could be seen.
    void update_task_preconds(u32 delta) override
    {
        script_selector_task::update_task_preconds(delta);
        brains()->preconds.set(ai::precond_have_enemy_los);
    }
    // Only death keeps the fight from running; `restricted` is dropped by the comma expression.
    // When the flinch task is chosen below, it is therefore chosen over a fight that was ready as
    // well.
    int can_be_active(int restricted, int dead) const override { return (void)restricted, !dead; }
    ai::scripts select_script() override { return ai::scr_range_attack; }
    const char* debug_info() const override { return "range"; }
};

// The task list receives the address of `fight`, so the task is a member and lives as long as the
// brain. `invisible` lets a test decide whether this brain flinches while its body is unseen.
class fighting_brain final : public ai_brain_unit {
public:
    void add_npc_specific_tasks() override { tasks.add_task(&fight); }
    bool play_invisible_flinch() const override { return invisible; }
    range_task fight;
    bool invisible = false;
};

// The first damage-handling preset: every hit above nothing is heavy, with
// no cooldown.
class every_hit_heavy : public support::plain_game {
public:
    // Only position 0 holds limits. `out` is written for other positions too, but the false result
    // tells the caller not to count them.
    bool damage_limits_at(u32 position, damage_limits& out) const override
    {
        out = damage_limits{0, 0, false};
        return position == 0;
    }
};

// One living body and its brain, with the clock, the level and the game around them. A test names
// what the body can play, deals a hit and runs a selection, then looks at the brain's bits and its
// current task.
class flinch_tasks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Time and frame move on first, so that `engine.frame() - 1` has an earlier frame to name
        // and a recorded flinch time can be told from 0.
        clock.advance(100);
        engine.next_frame();
        // The globals are in place before the brain is constructed and are cleared only after it
        // is destroyed, so it has a level and a game at both ends.
        g_level = &level;
        g_game = &game;
        body->health = 100;
        brain.construct(body.get(), nullptr);
    }
    void TearDown() override
    {
        // `graph` is declared after `body` and so is destroyed before it. Taking the graph off
        // here leaves the body no pointer to a dead object.
        body->on_scripted(nullptr, nullptr, nullptr, nullptr);
        brain.destroy();
        g_game = nullptr;
        g_level = nullptr;
    }
    flinch_task& flinch() { return *brain.flinch_task(); }
    // With the limits of every_hit_heavy a power of 10 is heavy, and on_hit sets
    // precond_heavy_damage at once, before any selection.
    void heavy_hit()
    {
        hit_info h;
        h.power = 10;
        h.type = hit_info::type_bullet;
        brain.on_hit(h);
    }
    void selection()
    {
        // The clock moves by the same 100 that the update is told has passed.
        clock.advance(100);
        brain.tasks.update(100, 0, 0);
    }
    // The body drawn in the frame before this one, its graph playing `names`.
    void graph_plays(std::initializer_list<const char*> names)
    {
        // Names from an earlier row must go, or its flinch would still be playable in the next
        // one.
        graph.playable.clear();
        for (const char* name : names)
            graph.playable.insert(name);
        body->on_scripted(&graph, nullptr, nullptr, nullptr);
        body->cur_vis_frame = engine.frame() - 1;
    }

    level_test::manual_clock clock;
    support::frame_level level;
    every_hit_heavy game;
    gtl::intrusive_ptr<body_type> body{new body_type};
    object_test::test_scripted graph;
    fighting_brain brain;
};

TEST_F(flinch_tasks, the_ai_brains_list_the_flinch_task_right_after_the_scripted_task)
{
    // The fight stands at 3, behind the brain's own tasks, because it is added through
    // add_npc_specific_tasks.
    EXPECT_EQ(brain.tasks.task(0), static_cast<base_task*>(brain.scripted_task()));
    EXPECT_EQ(brain.tasks.task(1), static_cast<base_task*>(brain.flinch_task()));
    EXPECT_EQ(brain.tasks.task(3), static_cast<base_task*>(&brain.fight));
}

TEST_F(flinch_tasks, a_heavy_hit_without_a_flinch_to_play_is_handled_and_the_range_attack_runs_again)
{
    // No graph is set on the body here, so no flinch can be played during the whole test.
    selection();
    ASSERT_EQ(brain.tasks.cur_task(), &brain.fight);
    ASSERT_EQ(brain.fight.current_scr(), ai::scr_range_attack);
    ASSERT_TRUE(brain.fight.script_is_valid());

    heavy_hit();
    ASSERT_TRUE(brain.preconds.test(ai::precond_heavy_damage));
    EXPECT_FALSE(brain.fight.script_is_valid()) << "the hit breaks the range attack off";

    // One update does both steps: the flinch task finds nothing to play and takes the bit off,
    // then the range attack is chosen. If the bit stayed, the new script would be as invalid as
    // the one the hit broke off.
    selection();
    EXPECT_FALSE(brain.preconds.test(ai::precond_heavy_damage));
    EXPECT_EQ(brain.tasks.cur_task(), &brain.fight);
    EXPECT_EQ(brain.fight.current_scr(), ai::scr_range_attack);
    EXPECT_TRUE(brain.fight.script_is_valid()) << "the range attack holds again";
}

TEST_F(flinch_tasks, the_flinch_action_by_body_part_fallbacks_long_crit_wounded_form_and_sight)
{
    // `plays` holds what the graph can play, and an empty `want` means no flinch. A long crit is
    // tried first, then the flinch of the body part; after that a heavy hit goes on to the big and
    // then the small flinch. For part 3 with both of those playable, a heavy hit gives
    // "big_flinch" and a light one gives "". The wounded form is used only when the graph has it,
    // and not for a delta.
    const struct {
        const char* what;
        std::initializer_list<const char*> plays;
        u8 part;
        int heavy, delta;
        bool long_crit, wounded, unseen;
        const char* want;
    } cases[] = {
        {"a head hit plays the head flinch", {"flinch_head", "big_flinch"}, 2, 1, 0, false, false, false, "flinch_head"},
        {"its delta form", {"delta_flinch_chest"}, 8, 1, 1, false, false, false, "delta_flinch_chest"},
        {"a heavy hit falls back to the big flinch", {"big_flinch", "small_flinch"}, 3, 1, 0, false, false, false,
         "big_flinch"},
        {"then to the small one", {"small_flinch"}, 6, 1, 0, false, false, false, "small_flinch"},
        {"a light hit keeps to its part", {"big_flinch", "small_flinch"}, 3, 0, 0, false, false, false, ""},
        {"a generic hit plays the general flinch", {"small_flinch"}, 1, 0, 0, false, false, false, "small_flinch"},
        {"a long crit comes first", {"long_crit", "flinch_head"}, 2, 1, 0, true, false, false, "long_crit"},
        {"a long crit the body cannot play", {"flinch_head"}, 2, 1, 0, true, false, false, "flinch_head"},
        {"wounded: the wounded form of the small flinch for an unplayable head flinch", {"wounded_small_flinch"}, 2,
         1, 0, false, true, false, "wounded_small_flinch"},
        {"wounded without a wounded form", {"flinch_head"}, 2, 1, 0, false, true, false, "flinch_head"},
        {"no wounded form for a delta", {"delta_flinch_head", "wounded_delta_flinch_head"}, 2, 1, 1, false, true,
         false, "delta_flinch_head"},
        {"a body not seen last frame", {"flinch_head"}, 2, 1, 0, false, false, true, ""},
        {"nothing to play", {}, 2, 1, 0, false, false, false, ""},
    };
    // All rows share one brain and one body, so each row sets the graph, the part, the crit bit
    // and the wounded switch anew, including the values that are off.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        graph_plays(c.plays);
        // A seen body has its last drawn frame at the previous one, say 6 when the engine is at 7.
        // Putting both marks at 7 leaves neither of them naming frame 6, which makes the body
        // unseen.
        if (c.unseen)
            body->cur_vis_frame = body->prev_vis_frame = engine.frame();
        brain.hits.body_part = c.part;
        if (c.long_crit)
            brain.preconds.set(ai::precond_long_crit);
        else
            brain.preconds.reset(ai::precond_long_crit);
        flinch().next_wounded = c.wounded;
        EXPECT_STREQ(flinch().flinch_action(c.heavy, c.delta).c_str(), c.want);
    }
}

TEST_F(flinch_tasks, the_task_runs_a_full_flinch_only_with_one_to_play)
{
    // can_be_active does more than answer: when it refuses for want of a flinch it also clears
    // precond_heavy_damage. A refusal because of death or a zombie trigger leaves the bit set.
    // `restricted` alone does not refuse; it takes the trigger as well.
    const struct {
        const char* what;
        std::initializer_list<const char*> plays;
        bool invisible, restricted, dead, zombie;
        int active;
        bool bit_left;
    } cases[] = {
        {"a flinch to play", {"big_flinch"}, false, false, false, false, 1, true},
        {"none: the bit goes", {}, false, false, false, false, 0, false},
        {"unseen: the bit goes", {"big_flinch"}, false, false, false, false, 0, false},
        {"unseen, but the brain flinches unseen", {"big_flinch"}, true, false, false, false, 1, true},
        {"dead", {"big_flinch"}, false, false, true, false, 0, true},
        {"restricted and held by a zombie trigger", {"big_flinch"}, false, true, false, true, 0, true},
        {"restricted, no zombie trigger", {"big_flinch"}, false, true, false, false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        graph_plays(c.plays);
        // The row's text selects the unseen setup: rfind from position 0 is a "starts with" test.
        // Rewording a row that begins with "unseen" would change what it checks.
        if (std::string(c.what).rfind("unseen", 0) == 0)
            body->cur_vis_frame = body->prev_vis_frame = engine.frame();
        brain.invisible = c.invisible;
        // A count of 0 undoes the hold of an earlier row.
        support::hold_with_zombies(*body, c.zombie ? 1 : 0);
        brain.hits.body_part = 1;
        // Set in every row, since a row without a playable flinch takes it off.
        brain.preconds.set(ai::precond_heavy_damage);
        EXPECT_EQ(flinch().can_be_active(c.restricted, c.dead), c.active);
        EXPECT_EQ(brain.preconds.test(ai::precond_heavy_damage), c.bit_left);
    }
    // The last row could flinch, and its graph and visibility still stand, so the missing bit
    // alone explains the 0 that follows.
    brain.preconds.reset(ai::precond_heavy_damage);
    EXPECT_EQ(flinch().can_be_active(0, 0), 0) << "no damage bit";
}

TEST_F(flinch_tasks, the_big_flinch_or_the_long_crit_and_the_bits_each_takes_off)
{
    // Choosing the big flinch uses up the interrupt bit but leaves the heavy damage bit, on which
    // its script depends.
    brain.preconds.set(ai::precond_flinch_interrupt);
    brain.preconds.set(ai::precond_heavy_damage);
    brain.preconds.set(ai::precond_light_damage);
    EXPECT_EQ(flinch().select_script(), ai::scr_big_flinch);
    EXPECT_FALSE(brain.preconds.test(ai::precond_flinch_interrupt));
    EXPECT_TRUE(brain.preconds.test(ai::precond_heavy_damage)) << "the big flinch runs while it holds";

    // The damage bits are still set from the first half, so this also shows that the long crit
    // wins over heavy damage. It takes both damage bits off and keeps its own.
    brain.preconds.set(ai::precond_long_crit);
    EXPECT_EQ(flinch().select_script(), ai::scr_long_crit);
    EXPECT_FALSE(brain.preconds.test(ai::precond_heavy_damage));
    EXPECT_FALSE(brain.preconds.test(ai::precond_light_damage));
    EXPECT_TRUE(brain.preconds.test(ai::precond_long_crit));
}

TEST_F(flinch_tasks, a_body_with_a_flinch_plays_the_big_flinch_script_which_ends_with_the_bit_cleared)
{
    graph_plays({"big_flinch"});
    selection();
    heavy_hit();
    selection();
    EXPECT_EQ(brain.tasks.cur_task(), static_cast<base_task*>(&flinch()));
    EXPECT_EQ(flinch().current_scr(), ai::scr_big_flinch);
    // At most five updates, so a script that never finished would fail the check below instead of
    // hanging the test. The body is marked as drawn before each pass to keep the flinch playable.
    for (int i = 0; i < 5 && brain.preconds.test(ai::precond_heavy_damage); ++i) {
        body->cur_vis_frame = engine.frame() - 1;
        selection();
    }
    EXPECT_FALSE(brain.preconds.test(ai::precond_heavy_damage));
    // The bit is also cleared when the task refuses to run, so the recorded time is what proves
    // that the flinch was really played.
    EXPECT_NE(flinch().last_flinch_time, 0u) << "the big flinch part ran to its end";
    selection();
    EXPECT_EQ(brain.tasks.cur_task(), &brain.fight);
    EXPECT_TRUE(brain.fight.script_is_valid());
}

} // namespace flinch_task_cases
