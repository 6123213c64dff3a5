/*
 * Tests what the weapon bars share: the selection, the window of five slots with its two arrows,
 * slot animation and drawing values, the context menu, the confirmation dialog and the cost sum.
 * The fixture loads a screen and a bar_double from written records, installs its own game and
 * opens the screen over a trader that notes selections. A test then opens the bar with a slot
 * count and the index of the first filled slot, and drives it with keys, the mouse and update().
 * Time moves only when a test advances the clock, so animation needs clock steps and updates in
 * turn. Arrows can be pointed at only after a draw has set their rectangles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/math/coloranim.h"
#include "demo/trade/plain_offer.h"
#include "game/items/trade/trade_doubles.h"
#include "game/items/trade/trade_wpn_bar.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"

namespace {

using trade_doubles::bar_double;

// A trader that offers `offered` objects and notes the selections.
class offer : public vfx::plain_offer {
public:
    u32 get_objects_count() override { return offered; }
    void select_object(u32 index) override { selected.push_back(index); }
    // Zero by default, so unless a test raises it the trader has nothing to offer and an empty
    // slot has no use.
    u32 offered = 0;
    std::vector<u32> selected;
};

// The screen, the bar read from the demo record, the game with a placed
// cursor and a clock moved by hand.
class trade_bar : public ::testing::Test {
protected:
    // The game with its cursor is in place before the screen and the bar are loaded and opened.
    // The bar is not opened here, since each test chooses its own slot count.
    void SetUp() override
    {
        m_previous = std::exchange(g_game, &m_game);
        m_game.hud = &hud;
        ASSERT_TRUE(trade_doubles::load_written(screen, [](u_archive& out) {
            vfx::write_trade_base(out, vfx::trade_base_record{});
        }));
        ASSERT_TRUE(trade_doubles::load_written(bar, [this](u_archive& out) { vfx::write_trade_bar(out, record); }));
        screen.open(&trigger);
    }
    void TearDown() override
    {
        screen.close();
        m_game.hud = nullptr;
        g_game = m_previous;
    }
    // Slots below first_filled are empty; first_filled equal to count means that all are. Opening
    // again without closing starts over with the new count.
    void open(u32 count, u32 first_filled) { bar.open(&screen, count, first_filled); }
    // Runs the slots' animation until nothing moves (game time on).
    void settle()
    {
        // This is 40 steps of 50 ms, 2 seconds in all. The slots move on in update(), so the clock
        // and the bar take turns.
        for (int i = 0; i < 40; ++i) {
            clock.advance(50);
            bar.update();
        }
    }

    level_test::manual_clock clock;
    trade_doubles::cursor_hud hud;
    offer trigger;
    trade_doubles::screen_double screen;
    // Kept after loading, so tests compare the bar with the limits and colours it was read from
    // instead of repeating numbers.
    vfx::trade_bar_record record = vfx::demo_trade_bar();
    bar_double bar;

private:
    support::plain_game m_game;
    igame* m_previous = nullptr;
};

TEST_F(trade_bar, activation_selects_the_first_filled_slot_and_shows_it_in_the_window)
{
    const struct {
        u32 count, first_filled;
        s32 current;
        u32 first_visible;
        u32 left, right;
    } rows[] = {
        {4, 4, 0, 0, 0, 0},   // all empty: index 0
        {5, 2, 2, 0, 0, 0},   // five or fewer: no arrows
        {7, 4, 4, 0, 0, 1},
        {10, 7, 7, 3, 1, 1},  // slots 3 to 7 shown
    };
    for (const auto& row : rows) {
        trigger.selected.clear();
        open(row.count, row.first_filled);
        EXPECT_EQ(bar.current, row.current) << row.count;
        EXPECT_EQ(bar.first_visible, row.first_visible) << row.count;
        EXPECT_EQ(bar.arrows[0].state, row.left) << row.count;
        EXPECT_EQ(bar.arrows[1].state, row.right) << row.count;
        EXPECT_EQ(bar.slots[u32(row.current)].state, trade_wpn_slot::state_growing);
        EXPECT_EQ(bar.show_add_info, 1);
        // One activation makes exactly one selection. The trader is told even when the selected
        // slot is empty.
        ASSERT_EQ(trigger.selected.size(), 1u);
        EXPECT_EQ(trigger.selected[0], u32(row.current));
        // An empty slot with nothing offered hides the select hint.
        EXPECT_EQ(screen.select_hidden, row.first_filled > u32(row.current) ? 1 : 0) << row.count;
    }
    // Without slots activation only takes its arguments.
    bar_double bare;
    bare.open(&screen, 0, 0);
    EXPECT_EQ(bare.screen, &screen);
    EXPECT_EQ(bare.current, -1);
    EXPECT_EQ(bare.arrows[1].state, trade_wpn_bar::arrow_hidden);
    bare.update_description(false, false, {});
    EXPECT_EQ(bare.add_info, 0);
}

TEST_F(trade_bar, steps_move_the_window_and_the_edge_arrow_glows_for_d_scroll_blink)
{
    console()->execute("d_scroll_blink 250");
    ASSERT_EQ(g_scroll_blink, 250);
    open(7, 4);
    // The glow's end is kept on the real_ms clock. The clock stands still between this reading and
    // the key press, so the sum below matches exactly.
    const u32 now = engine.timing().real_ms();
    // Slot 4 is the last of the window 0 to 4, so the step to 5 moves the window to 1 to 5. Slot 6
    // still lies beyond it, so the right arrow stays and glows; the left one appears because slot
    // 0 is now out of view.
    EXPECT_TRUE(bar.r_on_key_press(0, trade_wpn_bar::key_right, 0));
    EXPECT_EQ(bar.current, 5);
    EXPECT_EQ(bar.first_visible, 1u);
    EXPECT_EQ(bar.arrows[1].state, trade_wpn_bar::arrow_pressed);
    EXPECT_EQ(bar.arrows[1].blink_until, s32(now + 250));
    EXPECT_EQ(bar.arrows[0].state, trade_wpn_bar::arrow_shown);
    EXPECT_EQ(bar.slots[4].state, trade_wpn_slot::state_shrinking);

    // The rstrafe action steps as the key does.
    EXPECT_TRUE(bar.r_on_key_press(trade_wpn_bar::action_rstrafe, 57, 0));
    EXPECT_EQ(bar.current, 6);
    EXPECT_EQ(bar.first_visible, 2u);
    // Slot 6 is the last of 7, so nothing lies to the right and the arrow is hidden instead of
    // glowing, although the window moved.
    EXPECT_EQ(bar.arrows[1].state, trade_wpn_bar::arrow_hidden);
    // At the end the row does not wrap.
    EXPECT_TRUE(bar.r_on_key_press(0, trade_wpn_bar::key_pad_right, 0));
    EXPECT_EQ(bar.current, 6);
    // Back left: no glow away from the window's edge.
    EXPECT_TRUE(bar.r_on_key_press(0, trade_wpn_bar::key_left, 0));
    EXPECT_EQ(bar.current, 5);
    EXPECT_EQ(bar.arrows[0].state, trade_wpn_bar::arrow_shown);
    EXPECT_EQ(bar.arrows[0].blink_until, -1);
    // The console variable is global, so a value of 250 would carry over into later tests of the
    // same run.
    console()->execute("d_scroll_blink 100");
}

TEST_F(trade_bar, pressing_an_arrow_and_releasing_off_it_still_steps)
{
    open(7, 4);
    // The screen is drawn before the bar. Until the bar has been drawn the arrows have no size,
    // and pointing at one could not work; the check of the width guards this.
    screen.draw_forward();
    bar.draw(0);  // the arrows' rectangles
    trade_wpn_bar::slot_scroll& right = bar.arrows[1];
    ASSERT_GT(right.w, 0);
    hud.cursor = {right.x + right.w / 2, right.y + right.h / 2};
    EXPECT_TRUE(bar.r_on_mouse_move(hud.cursor.x, hud.cursor.y, 0, 0));
    EXPECT_EQ(right.state, trade_wpn_bar::arrow_pointed);
    EXPECT_TRUE(bar.r_on_key_press(0, trade_wpn_bar::key_mouse0, 0));
    EXPECT_EQ(right.state, trade_wpn_bar::arrow_pressed);
    EXPECT_EQ(bar.current, 4) << "the step waits for the release";

    // The press has claimed the arrow, so moving away does not cancel it. The release steps from 4
    // to 5 and returns the arrow to shown, since slot 6 is still out of view.
    hud.cursor = {10, 10};
    bar.r_on_mouse_move(hud.cursor.x, hud.cursor.y, 0, 0);
    EXPECT_TRUE(bar.r_on_key_release(0, trade_wpn_bar::key_mouse0, 0));
    EXPECT_EQ(right.state, trade_wpn_bar::arrow_shown);
    EXPECT_EQ(bar.current, 5);
    // A release with no arrow pointed at is not the bar's.
    EXPECT_FALSE(bar.r_on_key_release(0, trade_wpn_bar::key_mouse0, 0));
}

TEST_F(trade_bar, the_wheel_pages_by_five_and_the_selection_keeps_its_place)
{
    const struct {
        u32 count, first_filled;
        int wheel;
        u32 first_visible;
        s32 current;
    } rows[] = {
        {7, 2, -1, 2, 4},    // at the end: count - 5
        {12, 1, -1, 5, 6},   // a whole page
        {3, 1, -1, 0, 1},    // fewer than five: the window stays
        {5, 3, 1, 0, 3},
    };
    for (const auto& row : rows) {
        open(row.count, row.first_filled);
        // The position is outside the screen, so no arrow is pointed at and only the wheel counts.
        bar.r_on_mouse_move(-100, -100, row.wheel, 0);
        EXPECT_EQ(bar.first_visible, row.first_visible) << row.count;
        EXPECT_EQ(bar.current, row.current) << row.count;
    }
    // Back up a page from 2 of 7: the window at 0, the slot at its place.
    open(7, 2);
    // Down to 2 and up again: 2 - 5 is limited to 0, and the selection, two places into the
    // window, returns to slot 2.
    bar.r_on_mouse_move(-100, -100, -1, 0);
    bar.r_on_mouse_move(-100, -100, 1, 0);
    EXPECT_EQ(bar.first_visible, 0u);
    EXPECT_EQ(bar.current, 2);
    EXPECT_EQ(bar.arrows[0].state, trade_wpn_bar::arrow_hidden);
}

TEST_F(trade_bar, slots_grow_open_their_menu_and_shrink_on_the_game_clock)
{
    ASSERT_TRUE(trade_doubles::load_written(bar.menu, [](u_archive& out) {
        vfx::write_context_menu(out, vfx::demo_context_menu());
    }));
    bar.menu.set_visible_item(str_shared("trade"), true);
    open(3, 0);
    trade_wpn_slot& first = bar.slots[0];
    // The mark waits while the slot grows. When it is fully grown, the mark moves to seen_mark and
    // the pending field goes back to no_seen_mark.
    first.pending_seen_mark = 4;
    settle();
    EXPECT_EQ(first.state, trade_wpn_slot::state_grown);
    EXPECT_FLOAT_EQ(first.scale, record.max_slot_scale);
    EXPECT_EQ(first.progress, 1);
    EXPECT_EQ(bar.menu.handler, static_cast<context_menu_handler*>(&bar)) << "grown: the menu is the bar's";
    EXPECT_EQ(first.seen_mark, 4);
    EXPECT_EQ(first.pending_seen_mark, trade_wpn_slot::no_seen_mark);

    // Moving to the next slot makes the first one shrink. A single step of 50 ms stops it midway,
    // which the two progress checks need; settle() then finishes it.
    bar.change_slot(true);
    clock.advance(50);
    bar.update();
    EXPECT_EQ(first.state, trade_wpn_slot::state_shrinking);
    EXPECT_GT(first.progress, 0);
    EXPECT_LT(first.progress, 1);
    settle();
    EXPECT_EQ(first.state, trade_wpn_slot::state_small);
    EXPECT_FLOAT_EQ(first.scale, record.min_slot_scale);

    // Equal limits: grown at once (no division by zero).
    trade_wpn_slot even;
    // With both limits at 1.2 the span is zero, so progress cannot come from dividing by it and is
    // taken as 1.
    even.draw_params(1.2f, 1.2f, 0xFFFFFFFF);
    even.activate();
    even.update();
    EXPECT_EQ(even.state, trade_wpn_slot::state_grown);
    EXPECT_EQ(even.progress, 1);
    EXPECT_EQ(trade_wpn_slot::progress_of(1.2f, 1.2f, 1.2f), 1);
}

TEST_F(trade_bar, colours_counts_and_blinks)
{
    // Scales within 0.1 draw every slot in the selected colours.
    EXPECT_EQ(trade_wpn_slot::colour_weight(1.0f, 1.0f, 1.05f), 1);
    // Halfway: 1.15 lies 0.15 above the minimum in a span of 0.3. In the line before, the span is
    // only 0.05, so the weight is 1 even at the minimum.
    EXPECT_FLOAT_EQ(trade_wpn_slot::colour_weight(1.15f, 1.0f, 1.3f), 0.5f);
    u32 wpn = 0, att = 0;
    float alpha = 0;
    bar.calculate_wpn_colors(1, wpn, att, alpha);
    EXPECT_EQ(wpn, record.selected_wpn_color);
    EXPECT_EQ(att, record.selected_att_color);
    EXPECT_FLOAT_EQ(alpha, record.selected_back_alpha);
    bar.calculate_wpn_colors(0, wpn, att, alpha);
    EXPECT_EQ(wpn, record.unselected_wpn_color);

    const struct {
        s32 count;
        u8 flags;
        u8 kind;
        const char* text;
    } counts[] = {{125, trade_wpn_slot::draw_count_as_time, locale::literal_kind, "02:05"},
                  {59, trade_wpn_slot::draw_count_as_time, locale::literal_kind, "00:59"},
                  {125, 0, locale::number_kind, nullptr}};
    for (const auto& row : counts) {
        const locale text = trade_wpn_slot::count_text(row.count, row.flags);
        EXPECT_EQ(text.kind, row.kind);
        if (row.text)
            EXPECT_STREQ(text.key.c_str(), row.text);
        else
            EXPECT_EQ(s32(text.flags), row.count);
    }

    // A blink drawn past its time ends at 0.99999 of the last key span.
    coloranim anim;
    anim.length = 1000;
    u_vector16<coloranim::key> keys;
    ASSERT_TRUE(keys.push_back({0, {1, 1, 1, 1}}));
    ASSERT_TRUE(keys.push_back({500, {0, 0, 0, 1}}));
    ASSERT_TRUE(anim.set_keys(keys));
    open(2, 0);
    trade_wpn_slot& slot = bar.slots[0];
    slot.blink_anim = &anim;
    slot.blink_color = 0xFF804020;
    slot.blink_time = 300;
    slot.start_blinking();
    // The two steps make 400 ms, more than the blink time of 300, so the draw finds the blink over
    // and sets blink_start to -1.
    clock.advance(200);
    clock.advance(200);
    slot.draw();
    EXPECT_EQ(slot.blink_start, -1);
    const _vec4<float> f = coloranim_calculate(0.99999f, anim.length, anim.keys.begin(), anim.keys.end(), 0);
    // The red byte of 0xFF804020 is 0x80, or 128. It is scaled by the animation's red, rounded by
    // adding 0.5 and kept within 0 to 255.
    const u32 red = u32(std::clamp(128.0f / 255 * f.x * 255 + 0.5f, 0.0f, 255.0f));
    EXPECT_EQ((slot.blink_shade(0.99999f) >> 16) & 0xFF, red);
    // Without an animation the blink colour stands.
    slot.blink_anim = nullptr;
    EXPECT_EQ(slot.blink_shade(0.5f), 0xFF804020u);
}

TEST_F(trade_bar, a_click_on_the_slot_picks_its_entry_by_the_trade)
{
    ASSERT_TRUE(trade_doubles::load_written(bar.menu, [](u_archive& out) {
        vfx::write_context_menu(out, vfx::demo_context_menu());
    }));
    // All four entries are made visible, so the one that gets clicked depends on the trade alone
    // and not on what the menu hides.
    for (const char* key : {"trade", "buy", "replace", "custom"})
        bar.menu.set_visible_item(str_shared(key), true);
    bar.menu.activate(&bar);
    const struct {
        u32 offered;
        bool charity, empty;
        const char* key;
        bool taken;
    } rows[] = {
        {2, false, false, "trade", true}, {2, true, false, "replace", true}, {2, false, true, "buy", true},
        {0, false, false, "custom", true}, {0, false, true, nullptr, false},
    };
    for (const auto& row : rows) {
        // The screen is closed and opened again so that each row starts with its own offers and
        // charity.
        screen.close();
        trigger.offered = row.offered;
        trigger.charity = row.charity;
        screen.open(&trigger);
        open(2, row.empty ? 2 : 0);
        bar.clicks.clear();
        trade_wpn_slot& slot = bar.slots[0];
        // The cursor is away from the menu, which does not take the click.
        hud.cursor = {-500, -500};
        bar.menu.selected = 0;
        EXPECT_EQ(slot.r_on_key_press(0, trade_wpn_bar::key_mouse0, 0), row.taken) << row.offered << row.charity;
        if (row.key) {
            ASSERT_EQ(bar.clicks.size(), 1u) << row.key;
            EXPECT_EQ(bar.clicks[0].key, row.key);
        } else {
            EXPECT_TRUE(bar.clicks.empty());
        }
    }
    // Keys reach the slot only while the trader offers objects.
    trigger.offered = 0;
    bar.clicks.clear();
    // The bar takes the key itself even though the slot never sees it.
    EXPECT_TRUE(bar.r_on_key_press(0, trade_wpn_bar::key_return, 0));
    EXPECT_TRUE(bar.clicks.empty());
}

TEST_F(trade_bar, the_dialog_opens_at_the_next_update_and_closes_after_the_answer)
{
    trade_confirm_dialog dialog;
    open(2, 0);
    bar.dialog = &dialog;
    bar.dialog_value = 40;
    // State 1 asks for the dialog, 2 means it has been answered and waits to close, and 0 is
    // either open or idle, told apart by the dialog pointer. Each change is carried out by the
    // next update.
    bar.dialog_state = 1;
    bar.update();
    EXPECT_EQ(bar.dialog_state, 0);
    EXPECT_EQ(bar.dialog, &dialog);
    bar.handle_dialog(trade_dialog_handler::answer_confirm);
    EXPECT_EQ(bar.dialog_state, 2);
    bar.update();
    EXPECT_EQ(bar.dialog, nullptr);
    EXPECT_EQ(bar.dialog_state, 0);
    // 7 is neither of the two answers and no dialog is open, so the state does not move to 2.
    bar.handle_dialog(7);
    EXPECT_EQ(bar.dialog_state, 0);
}

TEST(trade_wpn_bar_cost, each_term_is_truncated_and_the_sum_saturates)
{
    // A weapon of 101 and two attachments of 33 and 7 at 0.75 (the
    // default attachment is left out before the sum).
    const s32 costs[] = {101, 33, 7};
    // The terms 75.75, 24.75 and 5.25 lose their fractions one by one, which gives 104. Truncating
    // only the total, 141 * 0.75 = 105.75, would give 105.
    EXPECT_EQ(trade_wpn_bar::sum_costs(costs, 3, 0.75f), 75u + 24u + 5u);
    EXPECT_EQ(trade_wpn_bar::sum_costs(costs, 2, 0.75f), 75u + 24u);
    const s32 huge[] = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    // Three times 0x7FFFFFFF does not fit in 32 bits, so the sum stops at the largest value
    // instead of wrapping round to a low price.
    EXPECT_EQ(trade_wpn_bar::sum_costs(huge, 3, 1.0f), 0xFFFFFFFFu);
    const s32 negative[] = {-40, 10};
    // A negative cost counts as zero and does not lower the others; -40 + 10 would otherwise wrap
    // to a huge unsigned price.
    EXPECT_EQ(trade_wpn_bar::sum_costs(negative, 2, 1.0f), 10u);
}

} // namespace
