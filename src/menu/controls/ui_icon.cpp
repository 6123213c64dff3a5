/*
 * Draws one textured quad through a screen item while keeping a second copy of its look in the
 * icon. Loading fills the icon's fields and update_ui_item copies them into the item, again on
 * each activation, so a colour, scale or rotation set straight on the item lasts until then. The
 * item does the drawing, and the rectangle it ends up with is kept for later measuring. A fade
 * works on the item's colour alone: fade notes the start time and colour, and on_frame steps it
 * until m_fade_start returns to 0.
 */
#include "menu/controls/ui_icon.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "vEdiroz/engine/cengine.h"

namespace umainmenu {

namespace {

constexpr float pi = 3.1415927f;
// The item's bits the icon leaves alone: 12, 14 (real-time rotation), 15.
constexpr u16 kept_item_bits = 0xD000;

// Engine milliseconds: the real clock since the engine started.
s32 engine_ms()
{
    return s32(engine.timing().real_ms() - engine_timing::start_ms);
}

// Corners from a stored x, y, width, height (sums wrap as the item's do).
_vec4<s32> corners_of(const _vec4<s32>& stored)
{
    // A stored 10, 20, 30, 40 gives the corners 10, 20, 40, 60. The sums go through u32 because
    // signed overflow is undefined in C++.
    return {stored.x, stored.y, s32(u32(stored.x) + u32(stored.z)), s32(u32(stored.y) + u32(stored.w))};
}

_vec4<s32> stored_of(const _vec4<s32>& corners)
{
    return {corners.x, corners.y, s32(u32(corners.z) - u32(corners.x)), s32(u32(corners.w) - u32(corners.y))};
}

u32 channel(u32 colour, u32 shift)
{
    return colour >> shift & 0xFF;
}

} // namespace

ui_icon::ui_icon(ui_menu* page) : ui_control(page) { init(); }

ui_icon::ui_icon() { init(); }

void ui_icon::init()
{
    shader_name = item.shader;
    texture_name = item.texture;
    technique_name = item.technique;
    own_color = item.color;
    texture_rect = item.texture_rect;
    icon_scale = item.icon_scale;
    rotate_speed = item.rotate_speed;
    rotate = item.rotate;
    flip = u8(item.flags & ::ui_item::flag_flip_mask);
    fit = u32(item.flags >> ::ui_item::flag_fit_shift) & 7;
    force_ready = (item.flags & ::ui_item::flag_force_ready) != 0;
    item.flags |= ::ui_item::flag_real_time;
    fading_speed = 0;
    m_fade_start = 0;
    faded_color = 0;
}

void ui_icon::load(u_archive& archive)
{
    ui_control::load(archive);
    m_drawn = {};
    if (!menu()) {
        item.load(archive);
        return;
    }
    texture_name = archive.r_str(0, "texture");
    shader_name = archive.r_str(0, "shader");
    technique_name = archive.r_str(0, "technics");
    texture_rect = corners_of(archive.r_vec4i(0, "tex_rect"));
    own_color = archive.r_color_u32(0, "color");
    fit = archive.r_u32(0, "scale") & 7;
    force_ready = archive.r_bool(0, "force_ready");
    icon_scale = archive.r_vec2f(0, "icon_scale");
    rotate_speed = archive.r_fp32(0, "rotate_speed");
    flip = archive.r_u8(0, "flip_tc") & 3;
    rotate = archive.r_fp32(0, "rotate") * pi / 180.0f;
    fading_speed = archive.r_fp32(0, "fading_speed");
    faded_color = archive.r_color_u32(0, "faded_color");
    item.init_shader(texture_name, shader_name, texture_rect, technique_name);
    update_ui_item();
}

void ui_icon::save(u_archive& archive) const
{
    ui_control::save(archive);
    if (!menu()) {
        item.save(archive);
        return;
    }
    archive.w_str(0, "texture", "stringz", texture_name);
    archive.w_str(0, "shader", "stringz", shader_name);
    archive.w_str(0, "technics", "stringz", technique_name);
    archive.w_vec4i(0, "tex_rect", "vec4i", stored_of(texture_rect));
    archive.w_color_u32(0, "color", "color, u32", own_color);
    archive.w_u32(0, "scale", "u32", fit);
    archive.w_bool(0, "force_ready", "bool", force_ready);
    archive.w_vec2f(0, "icon_scale", "vec2f", icon_scale);
    archive.w_fp32(0, "rotate_speed", "fp32", rotate_speed);
    archive.w_u8(0, "flip_tc", "u8", flip);
    archive.w_fp32(0, "rotate", "fp32", rotate * 180.0f / pi);
    archive.w_fp32(0, "fading_speed", "fp32", fading_speed);
    archive.w_color_u32(0, "faded_color", "color, u32", faded_color);
}

void ui_icon::update_ui_item()
{
    const _vec2<float> at = position();
    // The base's size is asked for by name: this class's size() returns the drawn rectangle, which
    // is 0 x 0 before the first draw and would collapse the item.
    const _vec2<float> extent = ui_control::size();
    item.rect = {at.x, at.y, extent.x, extent.y};
    item.color = own_color;
    item.icon_scale = icon_scale;
    item.rotate_speed = rotate_speed;
    item.rotate = rotate;
    u16 bits = u16(flip & 3);
    bits |= u16((h_alignment() & 3) << ::ui_item::flag_h_alignment_shift);
    bits |= u16((v_alignment() & 3) << ::ui_item::flag_v_alignment_shift);
    bits |= u16((fit & 7) << ::ui_item::flag_fit_shift);
    bits |= u16((screen_alignment() & 7) << ::ui_item::flag_screen_align_shift);
    if (force_ready)
        bits |= ::ui_item::flag_force_ready;
    // Bits outside kept_item_bits come from the fields above, so an old alignment or flip cannot
    // linger; the kept ones survive each update.
    item.flags = u16((item.flags & kept_item_bits) | bits);
}

bool ui_icon::on_activate()
{
    const bool usable = ui_control::on_activate();
    // Runs even when the base reports failure, so the item's look is current whatever is returned.
    update_ui_item();
    return usable;
}

void ui_icon::position(float x, float y)
{
    ui_control::position(x, y);
    item.rect.x = x;
    item.rect.y = y;
}

_vec2<float> ui_icon::size()
{
    return {m_drawn.x1 - m_drawn.x0, m_drawn.y1 - m_drawn.y0};
}

void ui_icon::size(float width, float height)
{
    ui_control::size(width, height);
    item.rect.width = width;
    item.rect.height = height;
}

void ui_icon::draw(float alpha)
{
    ui_control::draw(alpha);
    if (test_flags(flag_texture_params))
        item.calculate_gcolor(test_flags(flag_texture_params_variant));
    item.draw(alpha);
    // Copied after the draw so that size() and get_screen_rect() describe this latest placement;
    // load clears the copy.
    m_drawn = item.draw_rect();
}

_vec4<float> ui_icon::get_scaled_value()
{
    const _vec2<float> drawn = size();
    // A zero width or height yields 0 instead of a division by zero. An item 200 wide drawn 300
    // wide gives 1.5.
    return {item.rect.width != 0 ? drawn.x / item.rect.width : 0.0f,
            item.rect.height != 0 ? drawn.y / item.rect.height : 0.0f, 0, 0};
}

void ui_icon::get_rects(_vec4<float>& design, _vec4<float>& screen)
{
    const ui_rect& r = item.rect;
    design = {r.x, r.y, r.x + r.width, r.y + r.height};
    const ui_corners at = item.draw_rect();
    screen = {at.x0, at.y0, at.x1, at.y1};
}

void ui_icon::get_screen_rect(screen_rect& out)
{
    out = {m_drawn.x0, m_drawn.y0, m_drawn.x1, m_drawn.y1};
}

void ui_icon::set_ui_item(const ::ui_item& other)
{
    const ui_rect kept = item.rect;
    const _vec2<float> scale = item.icon_scale;
    const u32 colour = item.color;
    const u16 alignments = u16(item.flags & 0x3C);
    // The assignment replaces the whole item, hence the values saved above. The icon's own fields
    // stay as they were, so the next update_ui_item puts back its colour, scale, rotation and
    // flip, but not its shader.
    item = other;
    item.rect = {position().x, position().y, kept.width, kept.height};
    item.icon_scale = scale;
    item.color = colour;
    item.flags = u16((item.flags & ~0x3C) | alignments);
}

void ui_icon::set_image(const str_shared& texture, const _vec4<s32>& texels)
{
    item.init_shader(texture, shader_name, texels, technique_name);
}

void ui_icon::fade(bool reverse)
{
    fade(reverse, engine_ms());
}

void ui_icon::fade(bool reverse, s32 now)
{
    if (fading_speed == 0)
        return;
    // The sign change stays: two calls with `reverse` in a row end up in the first direction.
    if (reverse)
        fading_speed = -fading_speed;
    // Backdated so that a step at the same `now` already has 3 ms to work with. For a fade leaving
    // own_color at speed 100, a channel of 255 gives 254.7, cut to 254; with no time gone the
    // colour would still equal own_color and end the fade at once.
    m_fade_start = now - 3;
    m_fade_origin = color();
}

void ui_icon::on_frame()
{
    if (m_fade_start != 0)
        fade_step(engine_ms());
}

void ui_icon::fade_step(s32 now)
{
    if (m_fade_start == 0)
        return;
    const float d = float(now - m_fade_start) / 1000.0f * fading_speed;
    u32 colour = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        // Each channel runs on its own from the colour at the start. At speed 100, 500 ms in, d is
        // 50 and a 200 becomes 150; a negative speed makes d negative and raises it towards
        // own_color. The faded bound is applied last, so it wins where it lies above own_color's
        // channel.
        float v = std::min(float(channel(m_fade_origin, shift)) - d, float(channel(own_color, shift)));
        v = std::max(v, float(channel(faded_color, shift)));
        colour |= (u32(std::clamp(v, 0.0f, 255.0f)) & 0xFF) << shift;
    }
    if (colour == own_color || colour == faded_color) {
        m_fade_start = 0;
        rlog("Fading icon [%s] is finished", name().c_str() ? name().c_str() : "");
    }
    color(colour);
}

} // namespace umainmenu
