// The weapon trade screen in the real engine, opened by a trigger through
// the HUD manager as a level's trade trigger opens it: the layout's camera
// track plays, the subtitles fade out, the screen holds the input, and the
// frame read back after the game-UI pass shows the money plate with the
// level player's money and a price floating at a priced crate; a question
// asked over the screen answers Escape, pressed as a person presses it,
// with "cancel". Closing gives all of it back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "demo/demo_person.h"
#include "demo/trade/plain_offer.h"
#include "game/hud/hud_engine_fixture.h"
#include "game/items/trade/trade_confirm_dialog.h"
#include "game_data/trade_screen_writer.h"
#include "game/items/trade/trade_doubles.h"
#include "level/camera_track_writer.h"
#include "uRender/front/crender.h"
#include "vEdiroz/input/input.h"

namespace {

using namespace hud_engine_cases;

// A design rectangle (1024 x 768 units) over the window.
struct design_rect {
    float x, y, w, h;
};

// The pixels of the rectangle that moved by more than `step` (the sum over
// red, green and blue) from `before` to `after`.
int changed_pixels(const support::presented_pixels& before, const support::presented_pixels& after,
                   const design_rect& r, int step)
{
    if (before.width != after.width || before.height != after.height || after.rgba.empty())
        return 0;
    const float sx = float(after.width) / 1024, sy = float(after.height) / 768;
    int changed = 0;
    for (float y = std::max(0.0f, r.y * sy); y < std::min(float(after.height), (r.y + r.h) * sy); y += 1)
        for (float x = std::max(0.0f, r.x * sx); x < std::min(float(after.width), (r.x + r.w) * sx); x += 1) {
            const u8* a = before.at(x, y);
            const u8* b = after.at(x, y);
            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > step ? 1 : 0;
        }
    return changed;
}

// Where a world point lands in design units through the frame camera;
// false behind the camera.
bool design_point(const _vector& point, float& x, float& y)
{
    const _matrix& m = rimpl.frame_camera().view_projection;
    auto column = [&point, &m](float _vector::*axis) {
        return point.x * m.i.*axis + point.y * m.j.*axis + point.z * m.k.*axis + m.c.*axis;
    };
    const float w = column(&_vector::w);
    if (w <= 0)
        return false;
    x = (column(&_vector::x) / w * 0.5f + 0.5f) * 1024;
    y = (0.5f - column(&_vector::y) / w * 0.5f) * 768;
    return true;
}

// Sets the player's money to `amount` and waits for its inventory to hold
// it (income without a purse comes as an item over the next frames).
bool set_money(inventory& items, u32 amount)
{
    const u32 now = items.money();
    if (now != amount)
        items.money_change(s32(amount) - s32(now), 0);
    return support::frames_until([&] { return items.money() == amount; }, 200);
}

// The answers a question gets.
class answers final : public trade_dialog_handler {
public:
    void handle_dialog(u8 answer) override { given.push_back(answer); }
    std::vector<u8> given;
};

// The money plate's corner (its centre at x 900, its amount below its
// icon) and the amount alone.
constexpr design_rect plate_corner = {800, 0, 224, 140};
constexpr design_rect amount_rect = {830, 60, 140, 80};

TEST_F(hud_engine, a_trigger_opens_the_weapon_trade_screen_with_its_track_the_money_plate_and_a_price_at_a_crate)
{
    cplayer& player = *g_level->player()->dcast_cplayer();
    if (inventory_owner* owner = player.dcast_inventory_owner())
        owner->create_inventory_player();
    inventory* items = player.player_inventory();
    ASSERT_NE(items, nullptr);
    const u32 money_before = items->money();
    uobject* crate = g_entities->e_find(str_shared("demo_row_2")).get();
    ASSERT_NE(crate, nullptr) << "the demo row's third crate";
    // The price stands at (0.5, 0.5, 0) of the crate's frame (the crate's
    // model carries no "price" locator): the player stands back from it on
    // that side, where the crate does not hide the text.
    const _vector at = crate->xform.c;
    stand_still_at(player, {at.x + 1.2f, at.y, at.z - 1.8f, 1}, 0.45f);
    ASSERT_TRUE(set_money(*items, 250));

    presented_frames_scope presented;
    ASSERT_TRUE(support::capture_presented());
    const support::presented_pixels plain = support::presented;

    vfx::plain_offer offer;
    hud->trade_deal_show(&offer);
    cui_trade_deal& screen = hud->trade_deal();
    EXPECT_TRUE(hud->is_trade_show());
    EXPECT_EQ(screen.track(), str_shared(vfx::demo_trade_look_track));
    EXPECT_NE(g_game->cameras->find_track(screen.track()), nullptr) << "the layout's track plays";
    EXPECT_TRUE(g_input->captured(&screen)) << "the screen holds the input";
    EXPECT_TRUE(support::frames_until([] { return subtitle_manager::subtitle_alpha() == 0; }, 400))
        << "the subtitles fade out";
    ASSERT_TRUE(support::frames_until([&] { return screen.money_plate().money == 250; }, 200))
        << "the plate reads the level player's money";

    ASSERT_TRUE(support::capture_presented());
    const support::presented_pixels open = support::presented;
    EXPECT_GT(changed_pixels(plain, open, plate_corner, 60), 200) << "the money plate";

    // The price, added as a bar adds one, floats at the crate.
    trade_base::wms_price price;
    price.text = locale::number(250);
    price.object = gtl::weak_ptr<uobject>(crate);
    price.custom = 1;
    screen.add_custom_price(price);
    // The game's update takes the crate's model and place for the draw.
    ASSERT_TRUE(support::frames_until(
        [&] { return screen.price_count() == 1 && screen.price(0).model.get() != nullptr; }, 200));
    ASSERT_TRUE(support::capture_presented());
    const support::presented_pixels priced = support::presented;
    float px = 0, py = 0;
    const _vector anchor = {at.x + 0.5f, at.y + 0.5f, at.z, 1};
    ASSERT_TRUE(design_point(anchor, px, py));
    ASSERT_TRUE(px > 60 && px < 964 && py > 60 && py < 708) << "the price's anchor in view: " << px << ", " << py;
    const design_rect around = {px - 60, py - 40, 120, 80};
    screen.remove_custom_price();
    EXPECT_EQ(screen.price_count(), 0u);
    // A frame on its way may still hold the copy with the price.
    support::frames(2);
    ASSERT_TRUE(support::capture_presented());
    const support::presented_pixels unpriced = support::presented;
    // The text comes with the price and goes with it (the scene around
    // moves little between the three frames).
    const int shown = changed_pixels(open, priced, around, 60);
    EXPECT_GT(shown, 10) << "the price text at the crate";
    EXPECT_GT(changed_pixels(priced, unpriced, around, 60), 10) << "the price text goes with its entry";
    EXPECT_LT(changed_pixels(open, unpriced, around, 60), shown / 2) << "the same place without a price";

    // The money amount follows the player's money.
    ASSERT_TRUE(set_money(*items, 100));
    ASSERT_TRUE(support::frames_until([&] { return screen.money_plate().money == 100; }, 200));
    ASSERT_TRUE(support::capture_presented());
    EXPECT_GT(changed_pixels(open, support::presented, amount_rect, 60), 20) << "the amount shown changes";

    // A question over the screen: Escape, pressed as a person presses it,
    // answers "cancel" and leaves the screen open.
    vfx::trade_dialog_record question;
    question.format_string = "trade_buy_question";
    trade_confirm_dialog dialog;
    ASSERT_TRUE(
        trade_doubles::load_written(dialog, [&](u_archive& out) { vfx::write_trade_dialog(out, question); }));
    answers handler;
    dialog.activate(0, {}, {}, 0, {}, &handler);
    EXPECT_TRUE(g_input->captured(&dialog));
    vfx::person_key(SDL_SCANCODE_ESCAPE, true);
    EXPECT_TRUE(support::frames_until([&] { return !handler.given.empty(); }, 200));
    vfx::person_key(SDL_SCANCODE_ESCAPE, false);
    EXPECT_TRUE(support::frames_until([] { return g_input->get_async_key_state(1) == 0; }, 200));
    EXPECT_EQ(handler.given, std::vector<u8>{trade_dialog_handler::answer_cancel});
    dialog.deactivate();
    EXPECT_FALSE(g_input->captured(&dialog));
    EXPECT_TRUE(hud->is_trade_show()) << "the question took the key";

    hud->trade_deal_hide();
    EXPECT_FALSE(hud->is_trade_show());
    EXPECT_FALSE(g_input->captured(&screen)) << "the input goes back";
    EXPECT_TRUE(support::frames_until([&] { return g_game->cameras->find_track(screen.track()) == nullptr; }, 400))
        << "the track stops";
    EXPECT_TRUE(support::frames_until([] { return subtitle_manager::subtitle_alpha() == 1; }, 400))
        << "the subtitles come back";
    EXPECT_TRUE(set_money(*items, money_before));
}

} // namespace
