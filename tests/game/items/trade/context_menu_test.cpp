#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "game/items/trade/context_menu.h"
#include "game/items/trade/trade_doubles.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "vEdiroz/game/igame.h"

namespace {

using trade_doubles::menu_owner;

// A menu of `count` entries "k0", "k1", ... of 20 pixels (the window-less
// screen is 1024 x 768, one pixel a design unit), `visible` ones shown.
context_menu make_menu(u32 count, std::initializer_list<u32> visible, bool downwards = true)
{
    vfx::context_menu_record record;
    record.item_size = {100, 20};
    record.menu_direction = downwards;
    for (u32 i = 0; i < count; ++i)
        record.items.push_back({u8(i), "t" + std::to_string(i), "k" + std::to_string(i)});
    context_menu menu;
    EXPECT_TRUE(trade_doubles::load_written(menu, [&](u_archive& out) { vfx::write_context_menu(out, record); }));
    for (u32 i : visible)
        menu.set_visible_item(str_shared(("k" + std::to_string(i)).c_str()), true);
    return menu;
}

// The game with a HUD whose cursor the test places.
class context_menu_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = std::exchange(g_game, &m_game);
        m_game.hud = &hud;
    }
    void TearDown() override
    {
        m_game.hud = nullptr;
        g_game = m_previous;
    }

    trade_doubles::cursor_hud hud;

private:
    support::plain_game m_game;
    igame* m_previous = nullptr;
};

TEST_F(context_menu_test, keys_move_the_selection_but_never_back_to_entry_0)
{
    menu_owner owner;
    {
        // All hidden: no selection; a key selects entry 0 without taking
        // the key, and return then reports entry 0.
        context_menu menu = make_menu(3, {});
        menu.activate(&owner);
        EXPECT_EQ(menu.selected, context_menu::none);
        EXPECT_FALSE(menu.r_on_key_press(0, 57, 0));
        EXPECT_EQ(menu.selected, 0);
        EXPECT_EQ(owner.changes, 0);
        EXPECT_TRUE(menu.r_on_key_press(0, context_menu::key_return, 0));
        ASSERT_EQ(owner.clicks.size(), 1u);
        EXPECT_EQ(owner.clicks[0].index, 0);
        EXPECT_EQ(owner.clicks[0].key, "k0");
    }
    owner.clicks.clear();
    const struct {
        int action, key;
        bool taken;
        u8 selected;
    } rows[] = {
        {0, context_menu::key_down, true, 2},       // 1 hidden, 0 never reached downwards
        {0, context_menu::key_up, true, 3},
        {0, context_menu::key_pad_up, true, 3},     // none above: still taken
        {context_menu::action_back, 57, true, 2},   // the action as kDOWN
        {context_menu::action_forward, 57, true, 3},
        {0, 57, false, 3},                          // another key, no action
    };
    context_menu menu = make_menu(4, {0, 2, 3});
    menu.activate(&owner);
    menu.selected = 2;
    for (const auto& row : rows) {
        EXPECT_EQ(menu.r_on_key_press(row.action, row.key, 0), row.taken) << row.key;
        EXPECT_EQ(menu.selected, row.selected) << row.key;
    }
    EXPECT_TRUE(menu.r_on_key_press(context_menu::action_use, 57, 0));
    ASSERT_EQ(owner.clicks.size(), 1u);
    EXPECT_EQ(owner.clicks[0].index, 3);
    EXPECT_EQ(owner.clicks[0].key, "k3");

    // Without a handler the use actions are not taken.
    context_menu alone = make_menu(2, {0, 1});
    alone.on_after_handle();
    EXPECT_EQ(alone.selected, 0);
    EXPECT_FALSE(alone.r_on_key_press(context_menu::action_menu_ok, 57, 0));
    EXPECT_FALSE(alone.r_on_key_press(0, context_menu::key_return, 0));
}

TEST_F(context_menu_test, the_column_runs_up_or_down_and_a_faint_draw_keeps_the_rectangles)
{
    menu_owner owner;
    const struct {
        bool downwards;
        float tops[3];
    } rows[] = {
        {false, {280, 258, 236}},  // upwards: a two-pixel gap
        {true, {300, 318, 336}},   // downwards: two pixels of overlap
    };
    for (const auto& row : rows) {
        context_menu menu = make_menu(4, {0, 2, 3}, row.downwards);
        menu.activate(&owner);
        menu.draw({50, 300}, 1.0f, 1.0f);
        const u32 shown[3] = {0, 2, 3};
        for (u32 i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(menu.items[shown[i]].y, row.tops[i]) << row.downwards << " " << i;
            EXPECT_FLOAT_EQ(menu.items[shown[i]].x, 50);
        }
        // Alpha 0.0005 draws nothing: the hit tests keep the old places.
        menu.draw({500, 100}, 0.0005f, 2.0f);
        EXPECT_FLOAT_EQ(menu.items[0].x, 50);
        EXPECT_FLOAT_EQ(menu.items[3].y, row.tops[2]);
        EXPECT_FLOAT_EQ(menu.draw_scale, 1.0f);
    }
}

TEST_F(context_menu_test, the_pointer_selects_and_a_click_outside_falls_through)
{
    menu_owner owner;
    owner.scales = {1, 1};
    context_menu menu = make_menu(3, {0, 1, 2});
    menu.activate(&owner);
    menu.draw({100, 100}, 1.0f, 1.0f);  // entries at y 100, 118, 136, 100 wide

    // Pointing selects without telling the owner; the edges are outside.
    EXPECT_TRUE(menu.r_on_mouse_move(150, 125, 0, 0));
    EXPECT_EQ(menu.selected, 1);
    EXPECT_EQ(owner.changes, 0);
    EXPECT_FALSE(menu.r_on_mouse_move(100, 125, 0, 0));
    EXPECT_FALSE(menu.r_on_mouse_move(400, 125, 0, 0));

    // mouse0 outside the selected entry: by action (none), not taken.
    hud.cursor = {400, 400};
    EXPECT_FALSE(menu.r_on_key_press(0, context_menu::key_mouse0, 0));
    EXPECT_TRUE(owner.clicks.empty());
    // Inside: the selected entry is reported.
    hud.cursor = {150, 125};
    EXPECT_TRUE(menu.r_on_key_press(0, context_menu::key_mouse0, 0));
    ASSERT_EQ(owner.clicks.size(), 1u);
    EXPECT_EQ(owner.clicks[0].key, "k1");

    // force_action reports every visible entry of the key.
    menu.set_visible_item(str_shared("k2"), false);
    menu.force_action(str_shared("k2"));
    menu.force_action(str_shared("k0"));
    ASSERT_EQ(owner.clicks.size(), 2u);
    EXPECT_EQ(owner.clicks[1].index, 0);
}

TEST_F(context_menu_test, the_record_fills_entries_by_index_and_keeps_at_most_255)
{
    // Records out of order fill their places; an index of 200 among three
    // records is dropped.
    vfx::context_menu_record record;
    record.items = {{2, "t2", "buy"}, {0, "t0", "trade"}, {200, "tx", "lost"}};
    context_menu menu;
    ASSERT_TRUE(trade_doubles::load_written(menu, [&](u_archive& out) { vfx::write_context_menu(out, record); }));
    ASSERT_EQ(menu.items.size(), 3u);
    EXPECT_STREQ(menu.items[0].key.c_str(), "trade");
    EXPECT_STREQ(menu.items[2].key.c_str(), "buy");
    EXPECT_EQ(menu.items[1].key.size(), 0u);
    EXPECT_EQ(menu.items[0].visible, 0);
    EXPECT_EQ(menu.selected, context_menu::none);
    menu.set_picture_id_item(str_shared("buy"), context_menu::picture_new);
    EXPECT_EQ(menu.items[2].picture, context_menu::picture_new);

    // Saved and read again: the same entries.
    context_menu again;
    ASSERT_TRUE(trade_doubles::load_written(again, [&](u_archive& out) { menu.save(out); }));
    ASSERT_EQ(again.items.size(), 3u);
    EXPECT_STREQ(again.items[2].text.key.c_str(), "t2");
    EXPECT_EQ(again.item_size.y, record.item_size.y);
    EXPECT_EQ(again.back_act_color, record.colors[0]);

    // 300 records: the first 255 kept, one line.
    vfx::context_menu_record many;
    for (u32 i = 0; i < 300; ++i)
        many.items.push_back({u8(i % 256), "t", std::string("k").append(std::to_string(i))});
    support::log_capture log;
    context_menu big;
    ASSERT_TRUE(trade_doubles::load_written(big, [&](u_archive& out) { vfx::write_context_menu(out, many); }));
    EXPECT_EQ(big.items.size(), 255u);
    EXPECT_STREQ(big.items[254].key.c_str(), "k254");
    EXPECT_STREQ(big.items[0].key.c_str(), "k0") << "record 256 (index 0) came after the first 255";
    EXPECT_EQ(log.count("! context menu"), 1);
}

} // namespace
