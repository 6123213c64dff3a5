// The HUD's mouse cursor: where a mouse reading puts it in the design space
// and in pixels, when the mouse is warped back into the window, and what a
// window without size does; its section read back.
#include <gtest/gtest.h>

#include "core/archive/u_archive.h"
#include "game/hud/cui_mouse_cursor.h"
#include "game_data/hud_config_writer.h"
#include "support/level_doubles.h"

namespace mouse_cursor_test {

TEST(mouse_cursor, a_reading_gives_design_and_pixel_positions_and_a_warp_when_outside)
{
    struct row {
        const char* what;
        float w, h, mx, my;
        _vec2<float> design, pixel;
        bool warp;
        _vec2<float> warp_to;
    };
    // Design positions are the reading scaled from the window to 1024 by 768: at 800 by 600, x 400
    // becomes 400 * 1024 / 800 = 512 and y 300 becomes 300 * 768 / 600 = 384. A warp goes to the
    // nearest point of the window, so 900, 700 gives 800, 600.
    const row rows[] = {
        {"the middle", 800, 600, 400, 300, {512, 384}, {400, 300}, false, {0, 0}},
        {"left of the window: this frame still uses the reading", 800, 600, -20, 300, {-25.6f, 384}, {-20, 300},
         true, {0, 300}},
        {"below and right", 800, 600, 900, 700, {1152, 896}, {900, 700}, true, {800, 600}},
        {"on the far edge is inside", 800, 600, 800, 600, {1024, 768}, {800, 600}, false, {0, 0}},
    };
    // No row expects these values, so a result that fell back on the earlier reading would fail.
    const cui_mouse_cursor::reading before{{1, 2}, {3, 4}};
    for (const row& r : rows) {
        const cui_mouse_cursor::reading at = cui_mouse_cursor::follow(r.w, r.h, r.mx, r.my, before);
        // The scaled values may carry rounding, whereas the pixels are the reading itself and are
        // compared exactly.
        EXPECT_FLOAT_EQ(at.design.x, r.design.x) << r.what;
        EXPECT_FLOAT_EQ(at.design.y, r.design.y) << r.what;
        EXPECT_EQ(at.pixel.x, r.pixel.x) << r.what;
        EXPECT_EQ(at.pixel.y, r.pixel.y) << r.what;
        EXPECT_EQ(at.warp, r.warp) << r.what;
        // Rows without a warp hold a filler target, which is not compared.
        if (r.warp) {
            EXPECT_EQ(at.warp_to.x, r.warp_to.x) << r.what;
            EXPECT_EQ(at.warp_to.y, r.warp_to.y) << r.what;
        }
    }
}

TEST(mouse_cursor, a_window_without_size_keeps_the_cursor_where_it_was)
{
    const cui_mouse_cursor::reading before{{100, 200}, {30, 40}};
    // One missing extent is enough: the reading 10, 10 is dropped and no warp is asked for, even
    // when the other side has a size.
    for (const _vec2<float> size : {_vec2<float>{0, 600}, _vec2<float>{800, 0}, _vec2<float>{0, 0}}) {
        const cui_mouse_cursor::reading at = cui_mouse_cursor::follow(size.x, size.y, 10, 10, before);
        EXPECT_EQ(at.design.x, 100.0f);
        EXPECT_EQ(at.design.y, 200.0f);
        EXPECT_EQ(at.pixel.x, 30.0f);
        EXPECT_FALSE(at.warp);
    }
}

TEST(mouse_cursor, its_section_puts_the_cursor_home_and_activation_brings_it_back)
{
    const vfx::bytes bytes = vfx::archive_bytes(0, [](u_archive& out) {
        if (u_archive_ptr icon = out.do_w_section(0, "icon", "section")) {
            ui_item picture;
            picture.texture = str_shared("ui\\cursor");
            // The stored corner 10, 20 differs from the centre 512, 384 expected below, which
            // shows that loading moves the icon home instead of keeping the saved place.
            picture.rect = {10, 20, 32, 32};
            picture.save(*icon);
        }
        out.w_vec2f(0, "cursor_hotspot_offset", "vec2f", {5, 6});
    });
    u_archive_ptr in = create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size()));
    ASSERT_NE(in, nullptr);
    cui_mouse_cursor cursor;
    cursor.load(*in);
    ASSERT_FALSE(in->failed());
    EXPECT_EQ(cursor.icon().texture, str_shared("ui\\cursor"));
    EXPECT_EQ(cursor.icon().rect.x, 512.0f);
    EXPECT_EQ(cursor.icon().rect.y, 384.0f);
    EXPECT_EQ(cursor.design_position().x, 512.0f);
    // No window reading has come in yet, so the pixel position equals the design one.
    EXPECT_EQ(cursor.pixel_position().y, 384.0f);
    EXPECT_EQ(cursor.hotspot_offset().x, 5.0f);
    cursor.activate();
    EXPECT_TRUE(cursor.active());
    EXPECT_EQ(cursor.design_position().y, 384.0f);
}

} // namespace mouse_cursor_test
