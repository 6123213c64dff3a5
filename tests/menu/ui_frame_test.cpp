// Frames: the border's pieces keep their own sizes round a box that grows
// with the control (the Part's 200 x 100 and 20-high cases at 1024 x 768,
// the width under centre alignment on a wide screen), a hidden frame draws
// nothing, the frame's colour and alpha reach every piece, the hint
// frame's centre fills the inside, and the records save as they load.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "menu/controls/control_factory.h"
#include "menu/controls/ui_frame.h"
#include "menu/menu_file_reading.h"
#include "menu/ui_menu.h"
#include "support/default_services.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

namespace {

using umainmenu::ui_frame;
using umainmenu::ui_hint_frame;

class quad_recorder final : public urender::server {
public:
    bool ui_texture(const str_shared&, u32& width, u32& height) override
    {
        width = height = 64;
        return true;
    }
    void draw_ui_quad(const str_shared&, const urender::screen_vertex (&v)[4]) override
    {
        quads.push_back({v[1].x, v[1].y, v[2].x, v[2].y, v[0].color});
    }
    struct quad {
        float x0, y0, x1, y1;
        u32 colour;
    };
    std::vector<quad> quads;
};

class ui_frames : public ::testing::Test {
protected:
    void SetUp() override
    {
        width = engine.window().width();
        height = engine.window().height();
        engine.window().resize(1024, 768, false);
        g_render = &render;
    }
    void TearDown() override
    {
        g_render = support::default_render;
        engine.window().resize(width ? width : 1024, height ? height : 768, false);
        menu_test::kept_files().clear();
    }
    // Corners of 16 x 16 pixels, edges 4 thick, at (100, 200).
    static void dress(ui_frame& frame, float w, float h)
    {
        for (u32 i = 0; i < ui_frame::piece_count; ++i) {
            ::ui_item& item = frame.pieces[i];
            item.texture = str_shared("ui\\frame");
            const bool corner = i >= ui_frame::left_top;
            item.rect = {0, 0, corner ? 16.0f : 4.0f, corner ? 16.0f : 4.0f};
        }
        frame.scale_mode(3);
        frame.color(0xFF112233);
        frame.position(100, 200);
        frame.size(w, h);
    }
    const quad_recorder::quad& drawn(u32 piece) const
    {
        // Drawn corners first (lt, lb, rt, rb), then top, bottom, left, right.
        static constexpr u32 slot[ui_frame::piece_count] = {6, 7, 4, 5, 0, 1, 2, 3};
        return render.quads[slot[piece]];
    }

    quad_recorder render;
    umainmenu::ui_menu page;
    u32 width = 0, height = 0;
};

TEST_F(ui_frames, the_edges_stretch_between_corners_of_their_own_size)
{
    ui_frame frame(&page);
    dress(frame, 200, 100);
    frame.draw(1.0f);
    ASSERT_EQ(render.quads.size(), 8u);
    EXPECT_FLOAT_EQ(drawn(ui_frame::top_edge).x1 - drawn(ui_frame::top_edge).x0, 168);
    EXPECT_FLOAT_EQ(drawn(ui_frame::bottom_edge).x1 - drawn(ui_frame::bottom_edge).x0, 168);
    EXPECT_FLOAT_EQ(drawn(ui_frame::left_edge).y1 - drawn(ui_frame::left_edge).y0, 68);
    EXPECT_FLOAT_EQ(drawn(ui_frame::right_edge).y1 - drawn(ui_frame::right_edge).y0, 68);
    EXPECT_FLOAT_EQ(drawn(ui_frame::right_bottom).x0, 284);
    EXPECT_FLOAT_EQ(drawn(ui_frame::right_bottom).y0, 284);
    EXPECT_FLOAT_EQ(drawn(ui_frame::bottom_edge).y0, 296) << "its own thickness from the bottom";
    for (const quad_recorder::quad& q : render.quads)
        EXPECT_EQ(q.colour, 0xFF112233u) << "the frame's colour at alpha 1";

    render.quads.clear();
    frame.draw(0.5f);
    for (const quad_recorder::quad& q : render.quads)
        EXPECT_EQ(q.colour, 0x7F112233u) << "alpha 0.5";
}

TEST_F(ui_frames, a_frame_lower_than_its_corners_moves_them_apart)
{
    ui_frame frame(&page);
    dress(frame, 200, 20);
    frame.draw(1.0f);
    EXPECT_EQ(render.quads.size(), 6u) << "the side edges of negative height draw nothing";
    const auto rect = [&frame](u32 piece) { return frame.pieces[piece].rect; };
    EXPECT_FLOAT_EQ(rect(ui_frame::left_edge).height, -12);
    EXPECT_FLOAT_EQ(rect(ui_frame::left_top).y, 194) << "up by 6";
    EXPECT_FLOAT_EQ(rect(ui_frame::right_top).y, 194);
    EXPECT_FLOAT_EQ(rect(ui_frame::top_edge).y, 194);
    EXPECT_FLOAT_EQ(rect(ui_frame::left_bottom).y, 210) << "down by 6";
    EXPECT_FLOAT_EQ(rect(ui_frame::right_bottom).y, 210);
    EXPECT_FLOAT_EQ(rect(ui_frame::bottom_edge).y, 222);
}

TEST_F(ui_frames, hidden_frames_draw_nothing_and_frames_are_never_ready)
{
    ui_frame frame(&page);
    dress(frame, 200, 100);
    frame.visible(false);
    frame.draw(1.0f);
    frame.draw(0xFFFFFFFFu);
    EXPECT_TRUE(render.quads.empty());
    EXPECT_FALSE(frame.ready()) << "a page waits its limit while a frame shows";
    EXPECT_TRUE(frame.on_mouse_move(150, 250, 0));
    EXPECT_FALSE(frame.on_mouse_move(100, 250, 0)) << "the edge is outside";
}

TEST_F(ui_frames, centred_on_a_wide_screen_the_border_spans_the_scaled_width)
{
    engine.window().resize(1920, 1080, false);
    ui_frame frame(&page);
    dress(frame, 200, 100);
    frame.screen_alignment(ui_item::align_center);
    frame.draw(1.0f);
    ASSERT_EQ(render.quads.size(), 8u);
    const float scale = ui_item::get_scalex(ui_item::align_center);
    EXPECT_FLOAT_EQ(drawn(ui_frame::right_top).x1 - drawn(ui_frame::left_top).x0, 200 * scale);
    EXPECT_FLOAT_EQ(drawn(ui_frame::left_top).x0, ui_item::client_to_screen_x(100, ui_item::align_center));
}

TEST_F(ui_frames, the_hint_frame_fills_its_inside_in_the_centres_colour)
{
    ui_hint_frame frame(&page);
    dress(frame, 200, 100);
    frame.center.texture = str_shared("ui\\frame");
    frame.center.color = 0xFF445566;
    frame.draw(0.5f);
    ASSERT_EQ(render.quads.size(), 9u);
    const quad_recorder::quad& inside = render.quads.back();
    EXPECT_FLOAT_EQ(inside.x0, 116);
    EXPECT_FLOAT_EQ(inside.y0, 216);
    EXPECT_FLOAT_EQ(inside.x1, 284);
    EXPECT_FLOAT_EQ(inside.y1, 284);
    for (const quad_recorder::quad& q : render.quads)
        EXPECT_EQ(q.colour, 0x7F445566u) << "every piece in the centre's colour at the alpha";
    EXPECT_EQ(frame.color(), 0xFF445566u) << "the centre keeps its own colour";
}

TEST_F(ui_frames, a_hint_frame_saves_as_it_loads)
{
    ui_hint_frame frame(&page);
    dress(frame, 200, 100);
    frame.center.texture = str_shared("ui\\frame");
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections)}) {
        const std::vector<u8> written = vfx::archive_bytes(options, [&](u_archive& out) { frame.save(out); });
        std::unique_ptr<umainmenu::ui_control> read(umainmenu::create_control(&page, ui_hint_frame::type_number));
        ASSERT_TRUE(read && read->dcast_ui_hint_frame());
        read->load(*menu_test::read_file(written));
        EXPECT_EQ(vfx::archive_bytes(options, [&](u_archive& out) { read->save(out); }), written) << int(options);
        EXPECT_EQ(read->dcast_ui_hint_frame()->scale_mode(), 3u);
        EXPECT_EQ(read->dcast_ui_hint_frame()->pieces[ui_frame::left_top].rect.width, 16.0f);
    }
}

} // namespace
