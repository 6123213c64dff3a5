// Interface items as quads: the rectangle by fit mode and alignment, the
// colour and its floor, transforms, shadows and texture coordinates, and the
// design space's conversions, on a 2048 x 768 screen (twice as wide as the
// design space) through a renderer that records the quads it is given; the
// screen alignments on other screens, the triple-screen width, a window
// without a size, the record's round trips, the colour smoothing, the
// rotation and texture lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/math/constants.h"
#include "formats/content_writers.h"
#include "menu/ui_item_writer.h"
#include "support/default_services.h"
#include "support/log_capture.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/window/window.h"

namespace {

// Stands in for the renderer: it answers questions about one known texture and records each quad
// and parameter set it is handed, so the tests can check what an item would have put on the
// screen.
class quad_render final : public urender::server {
public:
    bool ui_texture(const str_shared& texture, u32& width, u32& height) override
    {
        // Any other name counts as not loaded, and width and height are then left untouched.
        if (texture != str_shared("ui\\icons"))
            return false;
        width = 256;
        height = 128;
        return true;
    }
    void draw_ui_quad(const str_shared&, const urender::screen_vertex (&vertices)[4]) override
    {
        quad q;
        // Copies the vertices, since the array belongs to the caller and is read after the draw
        // has returned.
        for (u32 i = 0; i < 4; ++i)
            q.v[i] = vertices[i];
        quads.push_back(q);
    }
    // The resident width, 0 for a texture that is not loaded. A test sets the field resident to
    // play a partly loaded texture.
    u32 ui_texture_resident(const str_shared& texture) override
    {
        return texture == str_shared("ui\\icons") ? resident : 0;
    }
    void set_ui_params(const _vector& params) override { ui_params.push_back(params); }
    struct quad {
        urender::screen_vertex v[4];
        // Corners: the second vertex is the top left, the third the bottom right.
        float x0() const { return v[1].x; }
        float y0() const { return v[1].y; }
        float x1() const { return v[2].x; }
        float y1() const { return v[2].y; }
    };
    std::vector<quad> quads;
    u32 resident = 256;
    std::vector<_vector> ui_params;
};

// Gives each test a 2048 x 768 window and the recording renderer. Both are globals of the engine,
// so TearDown has to put them back for the tests that follow.
class ui_items : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The earlier size is noted before initialize replaces it.
        width = engine.window().width();
        height = engine.window().height();
        engine.window().initialize(2048, 768, true, &native, &native);
        g_render = &render;
    }
    void TearDown() override
    {
        // The recording renderer dies with the fixture, so the global must stop pointing at it.
        g_render = support::default_render;
        // A window that had no size before gets 1024 x 768 instead of zeros.
        engine.window().initialize(width ? width : 1024, height ? height : 768, true, &native, &native);
    }
    static ui_item item(u32 fit, u32 h_align, u32 v_align)
    {
        ui_item i;
        i.texture = str_shared("ui\\icons");
        i.rect = {100, 200, 40, 20};
        // Packs three small numbers into the u16 flags. The low bits stay free, and bit 0 is the
        // flip used further down.
        i.flags = u16(fit << ui_item::flag_fit_shift | h_align << ui_item::flag_h_alignment_shift |
                      v_align << ui_item::flag_v_alignment_shift);
        return i;
    }

    // Its address serves as the window handles. It is static because TearDown hands the same
    // address over again, and the window outlasts the fixture.
    static inline int native = 0;
    quad_render render;
    u32 width = 0, height = 0;
};

TEST_F(ui_items, the_rectangle_follows_the_fit_mode_and_the_alignments)
{
    struct row {
        const char* what;
        u32 fit, h_align, v_align;
        ui_corners expected;
    };
    // On this screen x counts double and y stays as it is. Stretch turns 100..140 into 200..280;
    // min-fit and normal double the position but keep the width of 40; pixels leaves both alone.
    // With alignment 1 the position is the right or bottom edge, so pixels gives 60..100, and with
    // 2 it is the centre, giving 80..120.
    const row rows[] = {
        {"stretch", 0, 0, 0, {200, 200, 280, 220}},
        {"min-fit keeps proportions", 1, 0, 0, {200, 200, 240, 220}},
        {"normal: pixels as given", 2, 0, 0, {200, 200, 240, 220}},
        {"pixels", 3, 0, 0, {100, 200, 140, 220}},
        {"pixels, x the right edge, y the bottom", 3, 1, 1, {60, 180, 100, 200}},
        {"pixels, centred", 3, 2, 2, {80, 190, 120, 210}},
        {"stretch, centred", 0, 2, 2, {160, 190, 240, 210}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const ui_corners c = item(r.fit, r.h_align, r.v_align).draw_rect();
        EXPECT_FLOAT_EQ(c.x0, r.expected.x0);
        EXPECT_FLOAT_EQ(c.y0, r.expected.y0);
        EXPECT_FLOAT_EQ(c.x1, r.expected.x1);
        EXPECT_FLOAT_EQ(c.y1, r.expected.y1);
    }
    ui_item scaled = item(3, 0, 0);
    // The icon scale applies to the size: 40 x 2 is 80 and 20 x 0.5 is 10.
    scaled.icon_scale = {2, 0.5f};
    const ui_corners c = scaled.draw_rect();
    EXPECT_FLOAT_EQ(c.x1 - c.x0, 80);
    EXPECT_FLOAT_EQ(c.y1 - c.y0, 10);
}

TEST_F(ui_items, a_quad_is_drawn_only_when_sized_loaded_and_visible_enough)
{
    struct row {
        const char* what;
        float width;
        const char* texture;
        u32 colour;
        float opacity;
        bool drawn;
    };
    // The floor lies between alpha 4 and 5 and applies to the product with the opacity: 255 x 0.01
    // is 2.55, so a fully opaque colour is dropped too.
    const row rows[] = {
        {"drawn", 40, "ui\\icons", 0xFFFFFFFF, 1.0f, true},
        {"no width", 0, "ui\\icons", 0xFFFFFFFF, 1.0f, false},
        {"texture not loaded", 40, "ui\\missing", 0xFFFFFFFF, 1.0f, false},
        {"alpha 4 of 255 is not enough", 40, "ui\\icons", 0x04FFFFFF, 1.0f, false},
        {"alpha 5 of 255 is", 40, "ui\\icons", 0x05FFFFFF, 1.0f, true},
        {"opacity takes it below", 40, "ui\\icons", 0xFFFFFFFF, 0.01f, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ui_item i = item(3, 0, 0);
        i.rect.width = r.width;
        i.texture = str_shared(r.texture);
        i.color = r.colour;
        // Earlier rows leave quads behind, so the record is emptied before each draw.
        render.quads.clear();
        i.draw(r.opacity);
        EXPECT_EQ(render.quads.size(), r.drawn ? 1u : 0u);
    }
    ui_item forced = item(3, 0, 0);
    forced.texture = str_shared("ui\\missing");
    // The flag makes ready() answer true although the renderer does not know the texture.
    forced.flags |= ui_item::flag_force_ready;
    EXPECT_TRUE(forced.ready());
}

TEST_F(ui_items, the_colour_override_opacity_transform_and_texture_coordinates_reach_the_quad)
{
    ui_item i = item(3, 0, 0);
    i.texture_rect = {64, 32, 128, 96};
    i.color = 0xFF102030;
    // Replaces the item's colour for this draw, including its alpha: 0x80 times 0.5 gives 0x40,
    // and the item's own 0xFF plays no part.
    const u32 override_colour = 0x80405060;
    _matrix moved = m4f_identity;
    // The matrix acts on pixels after placement: the corner (100, 200) moves to (110, 195).
    moved.c.x = 10, moved.c.y = -5;
    i.draw(0.5f, nullptr, -1, &override_colour, &moved);
    ASSERT_EQ(render.quads.size(), 1u);
    const quad_render::quad& q = render.quads[0];
    EXPECT_EQ(q.v[0].color, 0x40405060u) << "the override's alpha times the opacity";
    EXPECT_FLOAT_EQ(q.x0(), 110);
    EXPECT_FLOAT_EQ(q.y0(), 195);
    // The texture rectangle holds two corners, divided by the texture's 256 x 128: 64/256 and
    // 32/128 are 0.25, 128/256 is 0.5 and 96/128 is 0.75.
    EXPECT_FLOAT_EQ(q.v[1].u, 0.25f);
    EXPECT_FLOAT_EQ(q.v[1].v, 0.25f);
    EXPECT_FLOAT_EQ(q.v[2].u, 0.5f);
    EXPECT_FLOAT_EQ(q.v[2].v, 0.75f);

    i.flags |= 1;
    const _vec4<float> flipped = i.texture_coords();
    EXPECT_FLOAT_EQ(flipped.x, 0.5f) << "flip bit 0 mirrors left to right";
    EXPECT_FLOAT_EQ(flipped.z, 0.25f);

    render.quads.clear();
    ui_item plain = item(3, 0, 0);
    // The shadow has to be drawn first so that the item covers it. It lies one pixel to the right
    // and below, and its alpha is 255 x 0.5 = 127.5, cut to 0x7F.
    plain.draw_shadowed(1.0f, -1, 0.5f, 0xFF00FF00);
    ASSERT_EQ(render.quads.size(), 2u);
    EXPECT_EQ(render.quads[0].v[0].color, 0x7F000000u) << "the shadow: black at half the opacity, truncated";
    EXPECT_FLOAT_EQ(render.quads[0].x0(), 101);
    EXPECT_FLOAT_EQ(render.quads[0].y0(), 201);
    EXPECT_EQ(render.quads[1].v[0].color, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(render.quads[1].x0(), 100);
    EXPECT_EQ(plain.color, 0xFFFFFFFFu) << "its own colour stays";
}

TEST_F(ui_items, design_units_convert_to_pixels_and_back)
{
    EXPECT_FLOAT_EQ(ui_item::client_to_screen_x(512), 1024);
    EXPECT_FLOAT_EQ(ui_item::client_to_screen_y(384), 384);
    // The horizontal factor is 2048/1024 = 2 and the vertical one 768/768 = 1. Proportional
    // conversion uses 1 and differs in its anchor: from the centre, 612 is 100 units right of 512
    // and lands at 1024 + 100; from the right, it is 412 units short of the edge and lands at 2048
    // - 412.
    EXPECT_FLOAT_EQ(ui_item::get_scalex(1), 1) << "proportional: the smaller factor";
    EXPECT_FLOAT_EQ(ui_item::get_scalex(0), 2);
    EXPECT_FLOAT_EQ(ui_item::client_to_screen_x(612, 1), 612) << "proportional from the left";
    EXPECT_FLOAT_EQ(ui_item::client_to_screen_x(612, 2), 1124) << "proportional from the centre";
    EXPECT_FLOAT_EQ(ui_item::client_to_screen_x(612, 3), 1636) << "proportional from the right";
    for (int align : {1, 2, 3})
        EXPECT_FLOAT_EQ(ui_item::screen_to_client_x(ui_item::client_to_screen_x(300, align), align), 300) << align;
    EXPECT_FLOAT_EQ(ui_item::screen_to_client_y(ui_item::client_to_screen_y(300)), 300);
    // Normal coordinates run from -1 to 1, so the right end of the design space is 1 and its top
    // is -1.
    const _vec2<float> normal = ui_item::client_to_normal(1024, 0);
    EXPECT_FLOAT_EQ(normal.x, 1);
    EXPECT_FLOAT_EQ(normal.y, -1);
}


// The window for one case: its size and the triple-screen and reduced-width
// flags, put back by the fixture.
void screen(u32 width, u32 height, bool triple = false, bool reduce = true)
{
    // The three settings outlive the call, which is why a test using this helper needs the fixture
    // below to undo them.
    engine.window().resize(width, height, false);
    engine.window().triple_screen(triple);
    ui_item::ef3_reduce_width(reduce);
}

class ui_item_screens : public ui_items {
protected:
    // Restores the shared window and the reduced-width flag first and calls the base last, because
    // the base sets the window up again with its earlier size.
    void TearDown() override
    {
        engine.window().triple_screen(false);
        engine.window().aspect_factor(1);
        engine.window().ignore_aspect(true);
        ui_item::ef3_reduce_width(true);
        engine.window().resize(2048, 768, false);
        ui_items::TearDown();
    }
};

TEST_F(ui_item_screens, the_screen_alignments_and_the_triple_screen_width_place_design_x)
{
    struct row {
        const char* what;
        u32 width, height;
        bool triple, reduce;
        float x;
        int align;
        float screen_x;
    };
    // At 1920 x 1080 the factors are 1.875 across and 1.40625 down. Centred, x = 100 gives 960 +
    // (100 - 512) x 1.40625 = 380.625; unaligned it gives 187.5 and from the left 140.625. The
    // triple screen cuts 5760 to 1920 only when both flags are set; either flag alone keeps the
    // full width.
    const row rows[] = {
        {"1920 x 1080 centred", 1920, 1080, false, true, 100, ui_item::align_center, 380.625f},
        {"1920 x 1080 unaligned", 1920, 1080, false, true, 100, ui_item::align_none, 187.5f},
        {"1920 x 1080 left", 1920, 1080, false, true, 100, ui_item::align_left, 140.625f},
        {"1920 x 1080 right", 1920, 1080, false, true, 1024, ui_item::align_right, 1920},
        {"alignments 4 to 7 act as left", 1920, 1080, false, true, 100, 5, 140.625f},
        {"triple and reduced: a third", 5760, 1080, true, true, 1024, ui_item::align_none, 1920},
        {"triple alone: the whole width", 5760, 1080, true, false, 1024, ui_item::align_none, 5760},
        {"reduced alone: the whole width", 5760, 1080, false, true, 1024, ui_item::align_none, 5760},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        screen(r.width, r.height, r.triple, r.reduce);
        EXPECT_FLOAT_EQ(ui_item::client_to_screen_x(r.x, r.align), r.screen_x);
        // The inverse has to use the same width and anchor as the forward conversion, so each row
        // is also taken back.
        EXPECT_FLOAT_EQ(ui_item::screen_to_client_x(r.screen_x, r.align), r.x) << "and back";
    }
    screen(1920, 1080);
    EXPECT_FLOAT_EQ(ui_item::get_scalex(ui_item::align_center), 1.40625f);
    EXPECT_FLOAT_EQ(ui_item::get_align_screen_scale(), 1.40625f);
    EXPECT_FLOAT_EQ(ui_item::client_to_screen_y(100, ui_item::align_center), 140.625f) << "y by the height alone";
    // The aspect factor counts once it is no longer ignored: 2 doubles 1.40625 to 2.8125. A factor
    // of 0 is taken as 1, since it would otherwise collapse the scale to nothing.
    engine.window().ignore_aspect(false);
    engine.window().aspect_factor(0);
    EXPECT_FLOAT_EQ(ui_item::get_scalex(ui_item::align_center), 1.40625f) << "an aspect factor of 0 counts as 1";
    engine.window().aspect_factor(2);
    EXPECT_FLOAT_EQ(ui_item::get_scalex(ui_item::align_center), 2.8125f);
    const _vec2<float> back = ui_item::scale_to_safe_area(300, 200);
    EXPECT_FLOAT_EQ(back.x, 300);
    EXPECT_FLOAT_EQ(back.y, 200);
    EXPECT_FLOAT_EQ(ui_item::normal_to_client(0, 0).x, 512);
}

TEST_F(ui_item_screens, a_window_without_a_size_divides_by_nothing)
{
    for (const _vec2<float> size : {_vec2<float>{0, 600}, _vec2<float>{800, 0}, _vec2<float>{0, 0}}) {
        screen(u32(size.x), u32(size.y));
        for (int align : {0, 1, 2, 3}) {
            // Going from pixels to design units divides by the scale, and the scale is 0 when the
            // window has no width or height. The result need not mean anything, but an infinity or
            // NaN would spread into every layout sum that uses it.
            EXPECT_TRUE(std::isfinite(ui_item::screen_to_client_x(100, align))) << size.x << " x " << size.y;
            EXPECT_TRUE(std::isfinite(ui_item::screen_to_client_y(100, align))) << size.x << " x " << size.y;
        }
    }
}

TEST_F(ui_item_screens, min_fit_keeps_the_proportions_by_the_height_and_centres_on_the_design_rectangle)
{
    screen(1280, 720);
    // At 1280 x 720 the size follows the height, 720/768 = 0.9375, so 100 x 50 becomes 93.75 x
    // 46.875. The position still follows the width: 100 x 1.25 = 125.
    ui_item i = item(1, 0, 0);
    i.rect = {100, 100, 100, 50};
    ui_corners c = i.draw_rect();
    EXPECT_FLOAT_EQ(c.x1 - c.x0, 93.75f);
    EXPECT_FLOAT_EQ(c.y1 - c.y0, 46.875f);
    EXPECT_FLOAT_EQ(c.x0, 125.0f);

    struct row {
        u32 h_align, v_align;
        ui_corners expected;
    };
    // 1280 x 720: S(x) = 1.25 x, k = 0.9375; the design rectangle 100..200 by 100..150.
    const row rows[] = {
        {1, 1, {250 - 93.75f, 140.625f - 46.875f, 250, 140.625f}},
        {2, 2, {187.5f - 46.875f, 117.1875f - 23.4375f, 187.5f + 46.875f, 117.1875f + 23.4375f}},
        {3, 3, {100, 100, 200, 150}},
    };
    // In min-fit the anchor is taken from the stretched design rectangle, not from the item's
    // position as in the pixel mode. Right alignment ends at 200 x 1.25 = 250, and the centre lies
    // at 150 x 1.25 = 187.5. Alignment 3 returns the design rectangle unscaled.
    for (const row& r : rows) {
        i = item(1, r.h_align, r.v_align);
        i.rect = {100, 100, 100, 50};
        c = i.draw_rect();
        SCOPED_TRACE(testing::Message() << "h " << r.h_align << " v " << r.v_align);
        EXPECT_FLOAT_EQ(c.x0, r.expected.x0);
        EXPECT_FLOAT_EQ(c.y0, r.expected.y0);
        EXPECT_FLOAT_EQ(c.x1, r.expected.x1);
        EXPECT_FLOAT_EQ(c.y1, r.expected.y1);
    }
    // Fit mode 5 ignores the centre alignments set here.
    ui_item raw = item(5, 2, 2);
    c = raw.draw_rect();
    EXPECT_FLOAT_EQ(c.x0, raw.rect.x) << "raw: the design rectangle as it is";
    EXPECT_FLOAT_EQ(c.x1, raw.rect.x + raw.rect.width);
}

TEST_F(ui_item_screens, a_centre_aligned_item_at_1920_by_1080_covers_the_pixels_the_design_gives)
{
    screen(1920, 1080);
    ui_item i = item(0, 0, 0);
    i.rect = {100, 100, 200, 100};
    i.screen_align(ui_item::align_center);
    const ui_corners c = i.draw_rect();
    EXPECT_FLOAT_EQ(c.x0, 380.625f);
    // 240 is where design x = 0 falls: half the screen, 960, less 512 x 1.40625 = 720. The left
    // edge above follows the same rule, 240 + 100 x 1.40625.
    EXPECT_FLOAT_EQ(c.x1, 240 + 300 * 1.40625f);
    EXPECT_FLOAT_EQ(c.y0, 140.625f);
    EXPECT_FLOAT_EQ(c.y1, 281.25f);
    EXPECT_EQ(i.screen_align(), u32(ui_item::align_center));
}

TEST_F(ui_items, the_record_round_trips_rectangles_and_rotations)
{
    vfx::ui_item_record written;
    written.texture = "ui\\icons";
    // The record stores a corner and a size, while the loaded item holds two corners: 16 + 64 = 80
    // and 8 + 32 = 40. The rotation changes as well, from 90 degrees to half of pi in radians.
    written.texture_rect = {16, 8, 64, 32};
    written.window_rect = {10, 20, 30, 40};
    written.rotate = 90;
    written.scale = 2;
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        SCOPED_TRACE(int(options));
        const std::vector<u8> bytes =
            vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_ui_item_record(out, written); });
        u_archive_ptr in = create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(
            new vfs::ireader(bytes.data(), s32(bytes.size()))));
        ASSERT_NE(in, nullptr);
        ui_item loaded;
        loaded.load(*in);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(loaded.texture_rect.x, 16);
        EXPECT_EQ(loaded.texture_rect.y, 8);
        EXPECT_EQ(loaded.texture_rect.z, 80);
        EXPECT_EQ(loaded.texture_rect.w, 40);
        EXPECT_FLOAT_EQ(loaded.rotate, 1.5707964f);
        // Saving has to undo both conversions. If either were left out, the bytes would differ,
        // and repeated saves would move the rectangle further each time.
        const std::vector<u8> saved = vfx::archive_bytes(options, [&](u_archive& out) { loaded.save(out); });
        EXPECT_EQ(saved, bytes) << "saved back as written: the rectangle as a size, the rotation in degrees";
        // The colour's tag names it a colour, as every other record of
        // colours does.
        const std::string_view tagged("color, u32");
        const bool tagged_colour =
            std::search(saved.begin(), saved.end(), tagged.begin(), tagged.end()) != saved.end();
        // The text of a tag is in the bytes only when debug information is on, so the search must
        // fail for options 0.
        EXPECT_EQ(tagged_colour, options != 0);
    }
}

TEST_F(ui_items, the_alpha_floor_and_the_colour_smoothing_follow_the_drawn_colour)
{
    // 255 x 0.01 is 2.55 and stays below the floor; 255 x 0.02 is 5.1 and passes. NaN must not be
    // drawn, and since comparisons with it are false, a test written as "skip if below" would let
    // it through.
    const struct {
        float opacity;
        bool drawn;
    } floors[] = {{0.01f, false}, {0.02f, true}, {std::nanf(""), false}};
    for (const auto& f : floors) {
        render.quads.clear();
        item(3, 0, 0).draw(f.opacity);
        EXPECT_EQ(render.quads.size(), f.drawn ? 1u : 0u) << f.opacity;
    }
    struct step {
        const char* what;
        u32 state, colour, expected;
    };
    // One rate is chosen for the whole colour, not per channel. Darkening takes a fifth: 255 - 51
    // = 204, or 0xCC. In the last row green falls from 0x80 to 0, yet it goes half the way, to
    // 0x40, because the colour as a whole counts as brightening. Halves are cut, so 127.5 becomes
    // 0x7F.
    const step steps[] = {
        {"brightening: half the way", 0x00000000, 0xFFFFFFFF, 0x7F7F7F7F},
        {"darkening: a fifth of the way", 0xFFFFFFFF, 0xFF000000, 0xFFCCCCCC},
        {"one channel below is brightening", 0xFF808080, 0xFF9000FF, 0xFF8840BF},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        ui_item i = item(3, 0, 0);
        i.color = s.colour;
        u32 state = s.state;
        render.quads.clear();
        // The state is read as the previous colour and overwritten with the new one, so the caller
        // keeps it from one draw to the next.
        i.draw(1.0f, &state);
        ASSERT_EQ(render.quads.size(), 1u);
        EXPECT_EQ(state, s.expected);
        EXPECT_EQ(render.quads[0].v[0].color, s.expected) << "drawn as smoothed";
    }
    ui_item faint = item(3, 0, 0);
    // Alpha 4 stops the draw before the smoothing, so a hidden item does not drift towards its
    // target colour.
    faint.color = 0x04FFFFFF;
    u32 state = 0x12345678;
    faint.draw(1.0f, &state);
    EXPECT_EQ(state, 0x12345678u) << "a colour below the floor leaves the state";
}

TEST_F(ui_items, a_rotated_item_turns_about_its_centre)
{
    ui_item i = item(3, 0, 0);  // 100..140 by 200..220: the centre (120, 210)
    // A quarter turn, clockwise on the screen because y grows downwards: an offset (x, y) from the
    // centre becomes (-y, x), so (-20, -10) becomes (10, -20).
    i.rotate = 3.1415927f / 2;
    i.draw();
    ASSERT_EQ(render.quads.size(), 1u);
    const quad_render::quad& q = render.quads[0];
    // The top left (100, 200), 20 left of and 10 above the centre, turns a
    // quarter to 10 right of and 20 above it.
    EXPECT_NEAR(q.v[1].x, 130, 1e-3);
    EXPECT_NEAR(q.v[1].y, 190, 1e-3);
    EXPECT_NEAR(q.v[2].x, 110, 1e-3) << "the bottom right opposite it";
    EXPECT_NEAR(q.v[2].y, 230, 1e-3);
    float cx = 0, cy = 0;
    // The mean of the four corners is the centre of the quad, so this fails if the item turned
    // about one of its corners instead.
    for (const urender::screen_vertex& v : q.v)
        cx += v.x / 4, cy += v.y / 4;
    EXPECT_NEAR(cx, 120, 1e-3);
    EXPECT_NEAR(cy, 210, 1e-3);

    i.rotate = 0;
    i.rotate_speed = 1e9f;  // a period below a millisecond
    render.quads.clear();
    i.draw();
    EXPECT_EQ(render.quads.size(), 1u) << "drawn, no division by a zero period";
}

TEST_F(ui_items, texture_lists_draw_their_first_name_and_bad_lists_make_no_shader)
{
    const str_shared shader("ui");
    struct row {
        const char* what;
        std::string list;
        const char* texture;
        const char* shader;
        bool drawn;
    };
    // The part before the first comma becomes the texture, even if it is empty. "ui\icons," is 9
    // characters long, so the last two rows are lists of 1018 and 1017 characters, either side of
    // the limit. A list that makes no shader still leaves the texture and the list in place; the
    // item just is not drawn.
    const row rows[] = {
        {"two names: the first is drawn", "ui\\icons,ui\\mask", "ui\\icons", "ui", true},
        {"one name", "ui\\icons", "ui\\icons", "ui", true},
        {"an empty first name", ",ui\\icons", "", "ui", false},
        {"no shader name", "ui\\icons", "ui\\icons", "", false},
        {"longer than a description holds", "ui\\icons," + std::string(1009, 'x'), "ui\\icons", "ui", false},
        {"as long as it may be", "ui\\icons," + std::string(1008, 'x'), "ui\\icons", "ui", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ui_item i = item(3, 0, 0);
        i.init_shader(str_shared(r.list.c_str()), str_shared(r.shader), {0, 0, 256, 128}, str_shared());
        EXPECT_EQ(i.texture, str_shared(r.texture));
        EXPECT_EQ(i.texture_list(), str_shared(r.list.c_str())) << "kept for the save";
        render.quads.clear();
        i.draw();
        EXPECT_EQ(render.quads.size(), r.drawn ? 1u : 0u);
    }
    ui_item i = item(3, 0, 0);
    i.shader = shader;
    i.set_image(str_shared("ui\\icons"), {64, 32, 128, 96});
    // The rectangle is taken as two corners: 128 is kept as the right edge and not added to the 64
    // on the left.
    EXPECT_EQ(i.texture_rect.z, 128);
    EXPECT_TRUE(ui_item().ready()) << "an item without a texture is ready";
}

// The texture is 256 x 128; its rectangle (64, 32)-(128, 96).
TEST_F(ui_items, the_effect_parameters_come_from_the_texture_rectangle_once_half_the_width_is_resident)
{
    struct row {
        const char* what;
        const char* texture;
        u32 resident;
        bool variant;
        bool set;
        _vector params;
    };
    // The centre is (96/256, 64/128) = (0.375, 0.5) and the size (64/256, 64/128) = (0.25, 0.5).
    // More than half of the 256 must be resident: 129 is enough, 128 is not. The variant has the
    // same condition but ignores the rectangle.
    const row rows[] = {
        {"the rectangle's centre and size", "ui\\icons", 256, false, true, {0.375f, 0.5f, 0.25f, 0.5f}},
        {"the variant's fixed ones", "ui\\icons", 129, true, true, {0.5f, 0.5f, 0.5625246f, 1.0f}},
        {"half the width resident is not enough", "ui\\icons", 128, false, false, {}},
        {"a texture not loaded", "ui\\other", 256, false, false, {}},
        {"no texture", "", 256, false, false, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        render.ui_params.clear();
        render.resident = r.resident;
        ui_item i = item(0, 0, 0);
        i.texture = str_shared(r.texture);
        i.texture_rect = {64, 32, 128, 96};
        i.calculate_gcolor(r.variant);
        ASSERT_EQ(render.ui_params.size(), r.set ? 1u : 0u);
        // With nothing set the list is empty, and reading its first element below would be out of
        // bounds.
        if (!r.set)
            continue;
        EXPECT_FLOAT_EQ(render.ui_params[0].x, r.params.x);
        EXPECT_FLOAT_EQ(render.ui_params[0].y, r.params.y);
        EXPECT_FLOAT_EQ(render.ui_params[0].z, r.params.z);
        EXPECT_FLOAT_EQ(render.ui_params[0].w, r.params.w);
    }
    ui_item variant = item(0, 0, 0);
    // The loop's last row left resident at 256, so this call does set parameters and back() has an
    // element to return.
    variant.calculate_gcolor(true);
    // The float comparison above allows a few units in the last place; comparing the bits allows
    // none.
    EXPECT_EQ(std::bit_cast<u32>(render.ui_params.back().z), 0x3F10019Du) << "the exact bits";
}

} // namespace
