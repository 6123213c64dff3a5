// A trade bar in the real engine: the bar double of the trade room's
// tests with seven slots, activated on the screen double and drawn in the
// HUD's game-UI pass (overlay_hud.h), read back from the presented frame:
// five slot frames, the selected one larger, both scroll arrows and a
// price; three steps right move the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "demo/trade/plain_offer.h"
#include "formats/png_writer.h"
#include "game/hud/hud_engine_fixture.h"
#include "game/hud/overlay_hud.h"
#include "game/items/trade/trade_doubles.h"
#include "graphics/texture_writers.h"
#include "menu/ui_item_writer.h"

namespace {

using namespace hud_engine_cases;

// How far a pixel moved between two frames (the sum over red, green, blue).
int moved(const support::presented_pixels& before, const support::presented_pixels& after, float x, float y)
{
    const u8* a = before.at(x, y);
    const u8* b = after.at(x, y);
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The rows of column x, from `top` to `bottom`, that the overlay changed.
int changed_rows(const support::presented_pixels& before, const support::presented_pixels& after, float x,
                 float top, float bottom)
{
    int rows = 0;
    for (float y = std::max(top, 0.0f); y < bottom && y < float(after.height); y += 1)
        rows += moved(before, after, x, y) > 60 ? 1 : 0;
    return rows;
}

// Some pixel of the rectangle changed.
bool changed_in(const support::presented_pixels& before, const support::presented_pixels& after, float x, float y,
                float w, float h)
{
    for (float py = y; py < y + h; py += 1)
        for (float px = x; px < x + w; px += 1)
            if (moved(before, after, px, py) > 60)
                return true;
    return false;
}

// Pixels of the price colour (a warm yellow) in a rectangle.
int price_pixels(const support::presented_pixels& frame, float x, float y, float w, float h)
{
    int found = 0;
    for (float py = y; py < y + h; py += 1)
        for (float px = x; px < x + w; px += 1) {
            const u8* p = frame.at(px, py);
            found += p[0] > 180 && p[1] > 140 && p[2] < 110 ? 1 : 0;
        }
    return found;
}

// The slots' frames drawn: the left edge of each visible slot changed over
// the middle rows, the selected slot's changed column is the taller, and a
// filled slot shows its price at its top left.
void expect_five_frames(const trade_wpn_bar& bar, const support::presented_pixels& before,
                        const support::presented_pixels& after)
{
    int selected_rows = 0, other_rows = 0;
    for (u32 i = bar.first_visible; i < bar.first_visible + trade_wpn_bar::window; ++i) {
        const trade_wpn_slot& slot = bar.slots[i];
        const float w = slot.size.x * slot.scale, h = slot.size.y * slot.scale;
        const float left = ui_item::client_to_screen_x(slot.pos.x) - w / 2;
        const float cy = ui_item::client_to_screen_y(slot.pos.y);
        EXPECT_GT(changed_rows(before, after, left + 1, cy - 10, cy + 10), 10) << "slot " << i << "'s frame";
        const int rows = changed_rows(before, after, left + 1, cy - h, cy + h);
        if (s32(i) == bar.current)
            selected_rows = rows;
        else
            other_rows = std::max(other_rows, rows);
        // An empty slot has no price.
        if (slot.empty)
            continue;
        EXPECT_GT(price_pixels(after, left, cy - h / 2, w / 2, h / 3), 5) << "slot " << i << "'s price";
        EXPECT_LE(price_pixels(before, left, cy - h / 2, w / 2, h / 3), 5) << "slot " << i;
    }
    EXPECT_GT(selected_rows, other_rows + 20) << "the selected slot is the larger";
}

void write_frame(const support::presented_pixels& frame, const char* path)
{
    std::vector<u8> rgb;
    for (u32 y = 0; y < frame.height; ++y)
        for (u32 x = 0; x < frame.width; ++x) {
            const u8* p = frame.at(float(x), float(y));
            rgb.insert(rgb.end(), p, p + 3);
        }
    std::string error;
    vfx::write_png_rgb(path, frame.width, frame.height, rgb, error);
}

TEST_F(hud_engine, a_trade_bar_drawn_in_the_huds_pass_shows_five_frames_the_selected_larger_arrows_and_prices)
{
    look_from_the_row(*g_level->player()->dcast_cplayer());
    trade_doubles::screen_double screen;
    ASSERT_TRUE(trade_doubles::load_written(screen, [](u_archive& out) {
        vfx::write_trade_base(out, vfx::demo_trade_base());
    }));
    vfx::plain_offer trigger;
    trade_doubles::bar_double bar;
    ASSERT_TRUE(trade_doubles::load_written(bar, [](u_archive& out) {
        vfx::write_trade_bar(out, vfx::demo_trade_bar());
    }));
    ui_item icon;
    vfx::ui_item_record rifle;
    rifle.texture = "ui\\ui_inventory_2";
    rifle.texture_rect = {vfx::hud_atlas_rifle.x, vfx::hud_atlas_rifle.y, vfx::hud_atlas_rifle.w,
                          vfx::hud_atlas_rifle.h};
    rifle.window_rect = {0, 0, 128, 32};
    ASSERT_TRUE(trade_doubles::load_written(icon, [&](u_archive& out) { vfx::write_ui_item_record(out, rifle); }));
    screen.open(&trigger);
    // Slots 0 and 1 empty: the selection starts at 2.
    bar.open(&screen, 7, 2, icon, 250);
    ASSERT_EQ(bar.current, 2);

    overlay_hud overlay(*hud);
    bool drawn = false;
    overlay.overlay = [&] {
        if (!drawn)
            return;
        screen.draw_forward();
        bar.draw(ui_item::window_width());
        screen.commit_labels();
    };
    // The game clock grows the selected slot (its update is the game's).
    auto grown = [&] {
        for (int i = 0; i < 60 && bar.slots[u32(bar.current)].state != trade_wpn_slot::state_grown; ++i) {
            support::frames(1);
            bar.update();
        }
        return bar.slots[u32(bar.current)].state == trade_wpn_slot::state_grown;
    };
    presented_frames_scope presented;
    ASSERT_TRUE(support::capture_presented());
    const support::presented_pixels plain = support::presented;
    drawn = true;
    ASSERT_TRUE(grown());
    ASSERT_TRUE(support::capture_presented([&] { bar.update(); }));
    const support::presented_pixels first = support::presented;
    if (const char* dump = std::getenv("VEDIROZ_TRADE_BAR_PNG"))
        write_frame(first, dump);
    expect_five_frames(bar, plain, first);
    const trade_wpn_bar::slot_scroll& left = bar.arrows[trade_wpn_bar::arrow_left];
    const trade_wpn_bar::slot_scroll& right = bar.arrows[trade_wpn_bar::arrow_right];
    EXPECT_EQ(left.state, trade_wpn_bar::arrow_hidden) << "the window starts at slot 0";
    EXPECT_TRUE(changed_in(plain, first, right.x, right.y, right.w, right.h)) << "the right arrow";

    // Three steps right: slot 5 selected, the window from 1, both arrows.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(bar.r_on_key_press(0, trade_wpn_bar::key_right, 0));
    EXPECT_EQ(bar.current, 5);
    EXPECT_EQ(bar.first_visible, 1u);
    ASSERT_TRUE(grown());
    ASSERT_TRUE(support::capture_presented([&] { bar.update(); }));
    const support::presented_pixels moved_on = support::presented;
    expect_five_frames(bar, plain, moved_on);
    EXPECT_NE(left.state, trade_wpn_bar::arrow_hidden);
    EXPECT_TRUE(changed_in(plain, moved_on, left.x, left.y, left.w, left.h)) << "the left arrow";
    EXPECT_TRUE(changed_in(plain, moved_on, right.x, right.y, right.w, right.h)) << "the right arrow";

    drawn = false;
    screen.close();
}

} // namespace
