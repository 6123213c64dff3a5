/*
 * Loads, saves, colours and draws a crosshair whose arms move apart as the dispersion grows. The
 * colours have no effect until set_style copies one into the pieces, so load ends by applying a
 * style. Each draw works out the gap and the horizontal correction, lends every arm a computed
 * position for one draw call and then gives it its own rect back. Between draws the pieces
 * therefore hold the configured rects, and these are what save writes.
 */
#include "game/hud/cui_crosshair.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "game/hud/hud_nested.h"
#include "menu/menu_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

namespace {

// Indexed by piece_id, and the colour keys below by style_id: a change of order in either enum
// must be made here too.
constexpr const char* piece_names[cui_crosshair::piece_count] = {"center", "left", "right", "top", "bottom"};
constexpr const char* colour_keys[3] = {"color_nobody", "color_enemy", "color_friend"};
// The normal fit: the position by the design space, the size in pixels.
constexpr u16 fit_normal = 2;

constexpr float centre_x = 512, centre_y = 384;
constexpr float least_fov = 0.01f;

} // namespace

void cui_crosshair::load(u_archive& archive)
{
    for (u32 i = 0; i < piece_count; ++i) {
        if (u_archive_ptr section = archive.do_r_section(0, piece_names[i]))
            pieces[i].load(*section);
        // Done even when the section is absent. The three fit bits are cleared before 2 is put in,
        // since a bare OR would mix them: a loaded 5 would become 7.
        pieces[i].flags = u16((pieces[i].flags & ~(7u << ui_item::flag_fit_shift)) |
                              fit_normal << ui_item::flag_fit_shift);
    }
    for (u32 i = 0; i < 3; ++i)
        colours[i] = pack_vec4i_color(archive.r_vec4i(0, colour_keys[i]));
    set_style(style_nobody);
}

void cui_crosshair::save(u_archive& archive) const
{
    for (u32 i = 0; i < piece_count; ++i)
        if (u_archive_ptr section = archive.do_w_section(0, piece_names[i], "section"))
            pieces[i].save(*section);
    for (u32 i = 0; i < 3; ++i)
        archive.w_vec4i(0, colour_keys[i], "vec4i", unpack_vec4i_color(colours[i]));
}

void cui_crosshair::set_style(u32 style)
{
    m_style = style < 3 ? style : style_nobody;
    color(colours[m_style]);
}

void cui_crosshair::color(u32 colour)
{
    for (ui_item& piece : pieces)
        piece.color = colour;
}

float cui_crosshair::gap(float dispersion, float fov_degrees)
{
    const float fov = std::max(fov_degrees, least_fov) * 3.1415927f / 180.0f;
    // 384 is half the design height. At a view of one radian a dispersion of 0.05 gives (19.2 +
    // 0.5) x 1.8 = 35.46 units; a dispersion of 0 still leaves 0.9.
    return (dispersion / fov * 768.0f * 0.5f + 0.5f) * 1.8f;
}

float cui_crosshair::horizontal_correction(float width, float height, float aspect_factor)
{
    const float h = height > 0 ? height : 1.0f;
    const float aspect = aspect_factor != 0 ? aspect_factor : 1.0f;
    // A 4:3 screen gives 1. With an aspect factor of 1, 1920 x 1080 gives 1.333, so a 36-unit
    // offset shrinks to 27.
    return width / h * 0.75f / aspect;
}

void cui_crosshair::draw(float dispersion, float opacity, float depth)
{
    if (!is_game_ui_enabled())
        return;
    const float e = gap(dispersion, engine.camera().fov);
    float g = horizontal_correction(ui_item::screen_width(), ui_item::screen_height(),
                                    engine.window().aspect_ratio());
    // Written as a negation so that a NaN is caught along with zero and negative values; g is a
    // divisor below.
    if (!(g > 0))
        g = 1;
    struct placement {
        piece_id piece;
        float x, y;
    };
    const ui_rect& l = pieces[piece_left].rect;
    const ui_rect& r = pieces[piece_right].rect;
    const ui_rect& t = pieces[piece_top].rect;
    const ui_rect& b = pieces[piece_bottom].rect;
    // x and y are a piece's top left corner, so the left and top arms also step back by their own
    // size. With e = 36, g = 4/3 and arms 16 wide, the left one starts at 512 - 27 - 12 = 473 and
    // the right one at 539.
    const placement arms[4] = {
        {piece_left, centre_x - e / g - l.width / g, centre_y - l.height / 2},
        {piece_right, centre_x + e / g, centre_y - r.height / 2},
        {piece_top, centre_x - t.width / 2 / g, centre_y - e - t.height},
        {piece_bottom, centre_x - b.width / 2 / g, centre_y + e},
    };
    for (const placement& arm : arms) {
        ui_item& piece = pieces[arm.piece];
        const ui_rect kept = piece.rect;
        piece.rect.x = arm.x;
        piece.rect.y = arm.y;
        piece.draw(opacity, nullptr, depth);
        // Without this the next draw would still place the arm, but save would write a computed
        // position in place of the configured one.
        piece.rect = kept;
    }
}
