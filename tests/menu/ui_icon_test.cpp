// Icons: the record on a page saves as written ("rotate" in degrees, drawn
// in radians; "tex_rect" as a size), the look goes into the item at the
// control's place and comes back on activation; an icon measures itself by
// its last draw; fades reach their end once, turn back with reverse, and
// pin a channel whose faded value lies above the icon's.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "menu/controls/control_factory.h"
#include "menu/controls/ui_icon.h"
#include "menu/menu_file_reading.h"
#include "menu/menu_page_writer.h"
#include "menu/ui_menu.h"
#include "support/default_services.h"
#include "uRender/front/server.h"
#include "support/log_capture.h"

namespace {

using umainmenu::ui_icon;

// The two alignments differ from each other (2 and 1), as do the four numbers of the texture
// rectangle, so that a field packed into the wrong place is noticed.
vfx::menu_control_record icon_record()
{
    vfx::menu_control_record icon;
    icon.type = vfx::menu_icon_type;
    icon.name = "logo";
    icon.position_x = 40;
    icon.position_y = 50;
    icon.size_x = 64;
    icon.size_y = 32;
    icon.h_alignment = 2;
    icon.v_alignment = 1;
    icon.align_screen = 2;
    icon.icon.texture = "ui\\icons";
    // Stored as x, y, width, height. Loaded, it becomes corners: 16 + 32 = 48 on the right and 8 +
    // 24 = 32 at the bottom. Its centre is (32, 20), which the test of the effect parameters uses.
    icon.icon.texture_rect = {16, 8, 32, 24};
    icon.icon.color = 0xFF8090A0;
    icon.icon.scale = 0;
    icon.icon.flip_tc = 1;
    icon.icon.rotate = 90;
    // Measured in steps of a colour channel per second: 255 takes a channel through its full range
    // in one second.
    icon.fading_speed = 255;
    icon.faded_color = 0x80404040;
    return icon;
}

// Takes a control through both stages, load and then after_load, before a test looks at it. The
// ownership moves with release() from the general pointer to the icon's pointer that is returned.
std::unique_ptr<ui_icon> loaded(umainmenu::ui_menu& page, const std::vector<u8>& bytes)
{
    std::unique_ptr<umainmenu::ui_control> made(umainmenu::create_control(&page, vfx::menu_icon_type));
    made->load(*menu_test::read_file(bytes));
    made->after_load();
    return std::unique_ptr<ui_icon>(static_cast<ui_icon*>(made.release()->dcast_ui_icon()));
}

class ui_icons : public ::testing::Test {
protected:
    void TearDown() override { menu_test::kept_files().clear(); }
    // A plain page that no manager holds. The icons are locals of the tests, so they are gone
    // before the page they were made on is destroyed.
    umainmenu::ui_menu page;
};

TEST_F(ui_icons, the_record_saves_as_written_and_its_look_goes_into_the_item)
{
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        const std::vector<u8> written =
            vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_menu_control(out, icon_record()); });
        std::unique_ptr<ui_icon> icon = loaded(page, written);
        ASSERT_TRUE(icon);
        // Saving has to undo both conversions made on loading, radians back to 90 degrees and
        // corners back to a width and height, or the bytes would differ from the written ones.
        EXPECT_EQ(vfx::archive_bytes(options, [&](u_archive& out) { icon->save(out); }), written) << int(options);
        EXPECT_NEAR(icon->rotate, 3.1415927f / 2, 1e-6f) << "degrees in the file";
        EXPECT_EQ(icon->texture_rect.z, 48) << "corners from x, y, width, height";
        const ui_item& item = icon->item;
        EXPECT_EQ(item.rect.x, 40.0f);
        EXPECT_EQ(item.rect.width, 64.0f);
        EXPECT_EQ(item.color, 0xFF8090A0u);
        EXPECT_EQ(item.texture, str_shared("ui\\icons"));
        // The flags hold several small fields. The shift binds tighter than the &, so each line
        // first moves its field down and then masks it: two bits for the flip and each alignment,
        // three for the fit.
        EXPECT_EQ(item.flags & 3, 1) << "flip";
        EXPECT_EQ(item.flags >> ui_item::flag_h_alignment_shift & 3, 2);
        EXPECT_EQ(item.flags >> ui_item::flag_v_alignment_shift & 3, 1);
        EXPECT_EQ(item.flags >> ui_item::flag_fit_shift & 7, 0);
        EXPECT_EQ(item.screen_align(), 2u);
        EXPECT_NE(item.flags & ui_item::flag_real_time, 0) << "icons rotate on real time";
    }
}

TEST_F(ui_icons, activation_restores_the_look_and_the_size_is_the_last_draw)
{
    const std::vector<u8> written =
        vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_menu_control(out, icon_record()); });
    std::unique_ptr<ui_icon> icon = loaded(page, written);
    EXPECT_EQ(icon->size().x, 0.0f) << "undrawn: a point";
    EXPECT_EQ(icon->size().y, 0.0f);
    // Changes the icon's current colour but not the one from its record, so that activation has
    // something to restore. The position is a separate matter: reset_position brings back the 40
    // from the record.
    icon->color(0xFF000000);
    icon->position(100, 120);
    EXPECT_EQ(icon->item.rect.x, 100.0f) << "the item moves with the control";
    icon->on_activate();
    EXPECT_EQ(icon->item.color, 0xFF8090A0u);
    icon->reset_position();
    EXPECT_EQ(icon->item.rect.x, 40.0f);
}

TEST_F(ui_icons, a_fade_reaches_its_colour_once_and_turns_back_with_reverse)
{
    ui_icon icon(&page);
    icon.own_color = 0xFFFFFFFF;
    icon.faded_color = 0x80404040;
    icon.fading_speed = 255;
    icon.color(icon.own_color);
    // Capturing starts before the first fade, so the count further down covers the whole run and
    // would show a second message from a step taken after the end.
    support::log_capture log;
    icon.fade(false, 1000);
    icon.fade_step(1500);
    EXPECT_TRUE(icon.fading());
    // 500 ms alone would give 255 - 127.5 = 127.5, cut to 127. The expected 126 thus pins the 3 ms
    // that are counted on top.
    EXPECT_EQ(icon.color() >> 16 & 0xFF, 126u) << "503 ms at 255 a second: 128.3 down, truncated";
    // By now red, green and blue would have dropped by about 194, more than the 191 between 0xFF
    // and 0x40, so they stop at their target. Alpha had only 127 to go and was there before.
    icon.fade_step(1760);
    EXPECT_FALSE(icon.fading()) << "the channels fall 191 units in 0.75 s";
    EXPECT_EQ(icon.color(), 0x80404040u);
    icon.fade_step(1800);
    EXPECT_EQ(log.count("Fading icon"), 1);

    // Reverse turns the sign of fading_speed, so the field carries the direction as well as the
    // rate. That is why a second reverse, even in the middle of a fade, makes it positive again.
    icon.fade(true, 2000);
    EXPECT_LT(icon.fading_speed, 0.0f);
    icon.fade_step(2500);
    EXPECT_GT(icon.color() >> 16 & 0xFF, 0x40u) << "rising back towards the icon's colour";
    icon.fade(true, 3000);
    EXPECT_GT(icon.fading_speed, 0.0f) << "the second reverse restores the speed";

    ui_icon still(&page);
    still.fade(false, 4000);
    EXPECT_FALSE(still.fading()) << "speed 0: no fade";
}

TEST_F(ui_icons, a_faded_channel_above_the_icons_is_pinned_from_the_first_step)
{
    ui_icon icon(&page);
    icon.own_color = 0xFF204060;
    // Red must go from 0x20 up to 0xFF while the speed is positive, which lowers channels. In 10
    // ms at 100 a second a channel moves by about one, so reading 0xFF after this step proves a
    // jump to the end value and not a gradual change.
    icon.faded_color = 0x10FF0000;
    icon.fading_speed = 100;
    icon.color(icon.own_color);
    icon.fade(false, 1000);
    icon.fade_step(1010);
    EXPECT_EQ(icon.color() >> 16 & 0xFF, 0xFFu);
}

// What an icon asks of the renderer, in order: "params" or "quad".
class call_log final : public urender::server {
public:
    bool ui_texture(const str_shared&, u32& width, u32& height) override
    {
        // The expected values divide by this 64: the rectangle's centre lies at 20 in y, which
        // gives 20 / 64 = 0.3125.
        width = height = 64;
        return true;
    }
    u32 ui_texture_resident(const str_shared&) override { return 64; }
    void set_ui_params(const _vector& params) override
    {
        calls.push_back("params");
        last = params;
    }
    void draw_ui_quad(const str_shared&, const urender::screen_vertex (&)[4]) override { calls.push_back("quad"); }
    std::vector<std::string> calls;
    _vector last{};
};

TEST_F(ui_icons, an_icon_flagged_for_it_sets_the_effect_parameters_before_each_draw)
{
    const std::vector<u8> written =
        vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_menu_control(out, icon_record()); });
    call_log render;
    g_render = &render;
    struct row {
        u32 flags;
        std::vector<std::string> calls;
        float first;
    };
    // Without the flag, only the quad is drawn. With it the parameters must come before the quad,
    // as they are to apply to that draw; the variant flag changes the value from 0.3125 to 0.5,
    // not the order.
    const row rows[] = {
        {0, {"quad"}, 0},
        {ui_icon::flag_texture_params, {"params", "quad"}, 20.0f / 64},
        {ui_icon::flag_texture_params | ui_icon::flag_texture_params_variant, {"params", "quad"}, 0.5f},
    };
    for (const row& r : rows) {
        // A new icon for each row, so nothing set by one row's flags carries over to the next. The
        // log is cleared after loading, so it holds the calls of the draw alone.
        std::unique_ptr<ui_icon> icon = loaded(page, written);
        icon->flags(r.flags);
        render.calls.clear();
        icon->draw(1.0f);
        EXPECT_EQ(render.calls, r.calls) << r.flags;
        // Rows with a single call set no parameters, and then the kept vector says nothing about
        // this draw.
        if (r.calls.size() > 1) {
            EXPECT_FLOAT_EQ(render.last.y, r.first) << "the rectangle's centre, or the variant's" << r.flags;
        }
    }
    g_render = support::default_render;
}

} // namespace
