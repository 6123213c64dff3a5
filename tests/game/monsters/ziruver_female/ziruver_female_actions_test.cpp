// The ziruver female's action tasks: the draws of repetitions and
// cooldowns (equal and reversed bounds, the clock's end), the enemy yaw of
// a set-action part by fighting state and anchor, the start rules (the
// 5 m memory rule, the distance window with its ends, the wait without an
// enemy) and her class record's action sections.

#include <gtest/gtest.h>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/monsters/ziruver_female/ziruver_female_actions.h"
#include "game/monsters/ziruver_female/ziruver_female_brain_unit.h"
#include "game/monsters/ziruver_female/ziruver_female.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace ziruver_female_cases {

// Each row passes its random number in, so the draw is fixed. The results fit min + r % (max -
// min), which leaves max itself out, and plain min when max is not above it. Equal bounds need
// that separate path because a remainder by zero is undefined.
TEST(action_draws, counts_and_cooldowns_take_the_minimum_when_the_bounds_are_equal_or_reversed)
{
    // For {1, 4, 7} the span is 3, 7 % 3 is 1 and the count is 2. For {-3, 3, 8} the span is 6 and
    // the count is -3 + 2 = -1. The last row spans 0xFFFFFFFF, more than s32 holds, so the
    // difference must be taken unsigned.
    const struct {
        s32 min, max;
        u32 r;
        s32 count;
    } counts[] = {{2, 2, 12345, 2}, {5, 3, 7, 5}, {1, 4, 7, 2}, {-3, 3, 8, -1}, {0, 0x7FFFFFFF, 5, 5},
                  {s32(0x80000000), 0x7FFFFFFF, 3, s32(0x80000003)}};
    for (const auto& c : counts)
        EXPECT_EQ(action_task::draw_count(c.min, c.max, c.r), c.count) << c.min << ".." << c.max;
    // In the third row the span is 100, 250 % 100 is 50, and the end is 1000 + 100 + 50 = 1150. In
    // the fourth, 0xFFFFFF00 + 0x200 would wrap round to 0x100, a time long past, so the end is
    // held at 0xFFFFFFFF.
    const struct {
        u32 now, min, max, r, end;
    } cooldowns[] = {{1000, 500, 500, 77, 1500},          {1000, 800, 300, 77, 1800},
                     {1000, 100, 200, 250, 1150},          {0xFFFFFF00u, 0x200, 0x300, 3, 0xFFFFFFFFu},
                     {0xFFFFFFFFu, 0, 0, 9, 0xFFFFFFFFu}};
    for (const auto& c : cooldowns)
        EXPECT_EQ(action_task::cooldown_end(c.now, c.min, c.max, c.r), c.end) << c.min << ".." << c.max;
}

TEST(action_yaw, a_set_action_part_refuses_the_wrong_side_and_holds_the_yaw_by_the_anchor)
{
    constexpr u32 pos_side = ziruver_female::enf_walls_x;
    constexpr u32 neg_side = ziruver_female::enf_walls_nx;
    // On the walls_x side a negative yaw is refused, on the walls_nx side a positive one, and a
    // refusal leaves the yaw untouched. With an anchor an accepted yaw is widened to at least 90
    // degrees on its side: -30 becomes -90, while 120 stays. Flag 0x08 on walls_nx and 0x10 on
    // walls_x keep the yaw as it is. State 1 has no side to refuse, and -45 still becomes -90.
    const struct {
        u32 state;
        bool anchor;
        u8 flags;
        float yaw;
        bool starts;
        float out;
    } cases[] = {
        {neg_side, false, 0, 30, false, 30},   {pos_side, false, 0, -30, false, -30},
        {pos_side, false, 0, 30, true, 30},    {neg_side, true, 0, -30, true, -90},
        {neg_side, true, 0x08, -30, true, -30}, {pos_side, true, 0, 30, true, 90},
        {pos_side, true, 0x10, 30, true, 30},  {pos_side, true, 0, 120, true, 120},
        {1, true, 0, -45, true, -90},
    };
    for (const auto& c : cases) {
        // The yaw is both input and output, so each case works on a copy and then compares it, for
        // refusals too.
        float yaw = c.yaw;
        EXPECT_EQ(action_task::action_yaw(c.state, c.anchor, c.flags, yaw), c.starts) << c.state << " " << c.yaw;
        EXPECT_FLOAT_EQ(yaw, c.out) << c.state << " " << c.yaw;
    }
}

using female_body = uobject_t<ziruver_female, 0, 25>;

class female_actions : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_entities = &registry;
        g_level = &level;
        clock.advance(1000);
        // Every action gets the same window of 2 to 6 m, so the tests of different tasks can share
        // their distances.
        for (auto& a : record.actions) {
            a.dist_min = 2;
            a.dist_max = 6;
        }
        body->params = &record;
        body->health = 100;
        body->_construct();
        base_brain_unit* unit = body->base_brains();
        monster_brain_unit* monster_brain = unit ? unit->is_monster_brains() : nullptr;
        // The brain is reached by asking each level for the next, and a null at any step leaves it
        // null. The assertion below then ends the set-up, and the test body is not run.
        brain = monster_brain ? monster_brain->is_ziruver_female_brains() : nullptr;
        ASSERT_NE(brain, nullptr) << "she thinks with her own brain";
        // A wall state counts as a fighting state for the start rules; the tests that need another
        // set it themselves.
        brain->_state = ziruver_female::enf_state(ziruver_female::enf_walls_x);
    }
    // The body is released later, with the fixture's members, so it is destroyed while both
    // globals are already null.
    void TearDown() override
    {
        g_level = nullptr;
        g_entities = nullptr;
    }

    // Members are destroyed in reverse order, so the body goes before the record, level and
    // registry it was set up with. The brain belongs to the body and is only borrowed here.
    level_test::manual_clock clock;
    entities_core registry;
    support::frame_level level;
    ziruver_female::static_params record;
    gtl::intrusive_ptr<female_body> body{new female_body};
    ziruver_female_brain_unit* brain = nullptr;
};

TEST_F(female_actions, without_an_enemy_only_the_wait_may_start_and_only_in_a_fighting_state)
{
    EXPECT_EQ(brain->roar_task.can_be_active(0, 0), 0);
    EXPECT_EQ(brain->lookout_task.can_be_active(0, 0), 0);
    brain->wait_task.cur_scr_id(ai::scr_wall_idle);
    EXPECT_EQ(brain->wait_task.can_be_active(0, 0), 1) << "the wait runs without an enemy";
    EXPECT_EQ(brain->wait_task.can_be_active(1, 0), 0) << "not while driven from outside";
    brain->_state = ziruver_female::enf_state(1);
    EXPECT_EQ(brain->wait_task.can_be_active(0, 0), 0) << "only in a fighting state";
    brain->_state = ziruver_female::enf_state(ziruver_female::enf_walls_nx);
    // Each refusal is caused alone: the state is put back before the action's bit is cleared, and
    // the bit is put back before the cooldown is set.
    body->_actions &= ~(1u << ziruver_female::act_wait);
    EXPECT_EQ(brain->wait_task.can_be_active(0, 0), 0) << "not when disabled";
    body->_actions |= 1u << ziruver_female::act_wait;
    // The cooldown ends one tick ahead, so the start is refused now and allowed once the clock
    // reaches that very value: the end time itself counts as passed.
    body->cooldowns[ziruver_female::act_wait] = engine.timing().engine_time() + 1;
    EXPECT_EQ(brain->wait_task.can_be_active(0, 0), 0) << "not while cooling down";
    clock.advance(1);
    EXPECT_EQ(brain->wait_task.can_be_active(0, 0), 1);
}

TEST_F(female_actions, an_enemy_must_be_remembered_near_where_it_is_and_inside_the_window_with_its_ends)
{
    gtl::intrusive_ptr<female_body> foe{new female_body};
    foe->health = 100;
    // The brain holds the foe weakly, so the local pointer must keep it alive for the whole test.
    brain->enemy = gtl::weak_ptr<uobject>(foe.get());
    body->xform.c = {0, 0, 0, 1};
    const struct {
        float foe_x, remembered_x, remembered_z;
        int starts;
        const char* what;
    } cases[] = {
        {4, 4, 0, 1, "inside the window"},
        {2, 2, 0, 1, "at dist_min"},
        {6, 6, 0, 1, "at dist_max"},
        {6.01f, 6.01f, 0, 0, "past dist_max"},
        {1.99f, 1.99f, 0, 0, "before dist_min"},
        {4, 4, 4.99f, 1, "remembered within 5 m (the window measured to the remembered place)"},
        {4, 4, 5.01f, 0, "remembered more than 5 m from where it is"},
    };
    for (const auto& c : cases) {
        foe->xform.c = {c.foe_x, 0, 0, 1};
        brain->enemy_pos = {c.remembered_x, 0, c.remembered_z};
        // A remembered place of (4, 0, 4.99) lies about 6.4 m from her, outside the usual 6 m.
        // Widening the window to 7 leaves the 5 m rule as the only thing that separates 4.99 from
        // 5.01.
        if (c.remembered_z > 4)
            record.actions[ziruver_female::act_roar].dist_max = 7;
        EXPECT_EQ(brain->roar_task.can_be_active(0, 0), c.starts) << c.what;
        record.actions[ziruver_female::act_roar].dist_max = 6;
    }
    foe->xform.c = {4, 0, 0, 1};
    brain->enemy_pos = {4, 0, 0};
    brain->wait_task.cur_scr_id(ai::scr_wall_idle);
    EXPECT_EQ(brain->wait_task.can_be_active(0, 0), 1) << "the wait takes the same window with an enemy";
    brain->enemy_pos = {4, 0, 6};
    EXPECT_EQ(brain->wait_task.can_be_active(0, 0), 0) << "and the same memory rule";
}

TEST_F(female_actions, set_state_parts_spend_the_repetitions_then_draw_the_cooldown)
{
    // The fields are the two distances, the two cooldown bounds and the two count bounds. Equal
    // bounds take the chance out of both draws: two repetitions and 700 of cooldown.
    record.actions[ziruver_female::act_roar] = {0, 10, 700, 700, 2, 2};
    brain->roar_task.on_activate();
    EXPECT_EQ(brain->roar_task.repetitions, 2) << "equal bounds: exactly that many";
    ai_script_part set_state;
    set_state.code = ai::part_set_state;
    const u32 start = engine.timing().engine_time();
    // Each set-state part uses up one repetition. The part that finds none left, the third here,
    // sets the cooldown, counted from the current engine time.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(brain->roar_task.part_start(set_state), 1);
        EXPECT_EQ(body->cooldowns[ziruver_female::act_roar], 0u) << "repetitions left: no cooldown yet";
    }
    EXPECT_EQ(brain->roar_task.part_start(set_state), 1);
    EXPECT_EQ(body->cooldowns[ziruver_female::act_roar], start + 700);
    // The melee does not draw on activation while repetitions remain, so the 4 set here survives,
    // unlike the roar's count above.
    brain->melee_task.repetitions = 4;
    brain->melee_task.on_activate();
    EXPECT_EQ(brain->melee_task.repetitions, 4) << "the melee keeps what earlier runs left";
}

TEST(female_record, the_action_sections_load_as_saved_and_empty_ones_read_as_zero)
{
    ziruver_female::static_params saved;
    saved.actions[ziruver_female::act_melee] = {1.5f, 3.5f, 100, 200, 1, 3};
    // Both pairs of bounds are reversed on purpose. The record is expected to carry them through
    // unchanged, cooldown_min reading 5000 beside a maximum of 1000, because the draws deal with
    // the order.
    saved.actions[ziruver_female::act_wait] = {0, 20, 5000, 1000, 4, 2};
    saved.melee_dot_min = 0.25f;
    saved.melee_dot_max = 0.75f;
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { saved.save(out); });
    u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
    ziruver_female::static_params loaded;
    loaded.load(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_FLOAT_EQ(loaded.actions[ziruver_female::act_melee].dist_max, 3.5f);
    EXPECT_EQ(loaded.actions[ziruver_female::act_melee].count_max, 3);
    EXPECT_EQ(loaded.actions[ziruver_female::act_wait].cooldown_min, 5000u);
    // Nothing was written to act_turn before saving, so this 1 is the value a section is
    // constructed with.
    EXPECT_EQ(loaded.actions[ziruver_female::act_turn].count_min, 1) << "a section saved with defaults";
    EXPECT_FLOAT_EQ(loaded.melee_dot_max, 0.75f);
}

} // namespace ziruver_female_cases
