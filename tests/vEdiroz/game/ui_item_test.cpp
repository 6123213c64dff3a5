// Interface items as quads: the rectangle by fit mode and alignment, the
// colour and its floor, transforms, shadows and texture coordinates, and the
// design space's conversions, on a 2048 x 768 screen (twice as wide as the
// design space) through a renderer that records the quads it is given.

#include <gtest/gtest.h>

#include <vector>

#include "core/math/constants.h"
#include "support/default_services.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/window/window.h"

namespace {

class quad_render final : public urender::server {
public:
    bool ui_texture(const str_shared& texture, u32& width, u32& height) override
    {
        if (texture != str_shared("ui\\icons"))
            return false;
        width = 256;
        height = 128;
        return true;
    }
    void draw_ui_quad(const str_shared&, const urender::screen_vertex (&vertices)[4]) override
    {
        quad q;
        for (u32 i = 0; i < 4; ++i)
            q.v[i] = vertices[i];
        quads.push_back(q);
    }
    struct quad {
        urender::screen_vertex v[4];
        // Corners: the second vertex is the top left, the third the bottom right.
        float x0() const { return v[1].x; }
        float y0() const { return v[1].y; }
        float x1() const { return v[2].x; }
        float y1() const { return v[2].y; }
    };
    std::vector<quad> quads;
};

class ui_items : public ::testing::Test {
protected:
    void SetUp() override
    {
        width = engine.window().width();
        height = engine.window().height();
        engine.window().initialize(2048, 768, true, &native, &native);
        g_render = &render;
    }
    void TearDown() override
    {
        g_render = support::default_render;
        engine.window().initialize(width ? width : 1024, height ? height : 768, true, &native, &native);
    }
    static ui_item item(u32 fit, u32 h_align, u32 v_align)
    {
        ui_item i;
        i.texture = str_shared("ui\\icons");
        i.rect = {100, 200, 40, 20};
        i.flags = u16(fit << ui_item::flag_fit_shift | h_align << ui_item::flag_h_alignment_shift |
                      v_align << ui_item::flag_v_alignment_shift);
        return i;
    }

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
        render.quads.clear();
        i.draw(r.opacity);
        EXPECT_EQ(render.quads.size(), r.drawn ? 1u : 0u);
    }
    ui_item forced = item(3, 0, 0);
    forced.texture = str_shared("ui\\missing");
    forced.flags |= ui_item::flag_force_ready;
    EXPECT_TRUE(forced.ready());
}

TEST_F(ui_items, the_colour_override_opacity_transform_and_texture_coordinates_reach_the_quad)
{
    ui_item i = item(3, 0, 0);
    i.texture_rect = {64, 32, 128, 96};
    i.color = 0xFF102030;
    const u32 override_colour = 0x80405060;
    _matrix moved = m4f_identity;
    moved.c.x = 10, moved.c.y = -5;
    i.draw(0.5f, nullptr, -1, &override_colour, &moved);
    ASSERT_EQ(render.quads.size(), 1u);
    const quad_render::quad& q = render.quads[0];
    EXPECT_EQ(q.v[0].color, 0x40405060u) << "the override's alpha times the opacity";
    EXPECT_FLOAT_EQ(q.x0(), 110);
    EXPECT_FLOAT_EQ(q.y0(), 195);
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
    EXPECT_FLOAT_EQ(ui_item::get_scalex(1), 1) << "proportional: the smaller factor";
    EXPECT_FLOAT_EQ(ui_item::get_scalex(0), 2);
    EXPECT_FLOAT_EQ(ui_item::client_to_screen_x(612, 1), 612) << "proportional from the left";
    EXPECT_FLOAT_EQ(ui_item::client_to_screen_x(612, 2), 1124) << "proportional from the centre";
    EXPECT_FLOAT_EQ(ui_item::client_to_screen_x(612, 3), 1636) << "proportional from the right";
    for (int align : {1, 2, 3})
        EXPECT_FLOAT_EQ(ui_item::screen_to_client_x(ui_item::client_to_screen_x(300, align), align), 300) << align;
    EXPECT_FLOAT_EQ(ui_item::screen_to_client_y(ui_item::client_to_screen_y(300)), 300);
    const _vec2<float> normal = ui_item::client_to_normal(1024, 0);
    EXPECT_FLOAT_EQ(normal.x, 1);
    EXPECT_FLOAT_EQ(normal.y, -1);
}

} // namespace
