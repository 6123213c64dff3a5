#include "vEdiroz/game/ui_item.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/math/coloranim.h"
#include "core/math/constants.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/game/coloranim_library.h"
#include "vEdiroz/window/window.h"

namespace {

constexpr u16 fit_bits = 7 << ui_item::flag_fit_shift;
constexpr u16 h_alignment_bits = 3 << ui_item::flag_h_alignment_shift;
constexpr u16 v_alignment_bits = 3 << ui_item::flag_v_alignment_shift;
constexpr u16 stored_bits =
    ui_item::flag_flip_mask | h_alignment_bits | v_alignment_bits | fit_bits | ui_item::flag_force_ready;

// Corners from a position and a size, and back, wrapping like the stored
// 32-bit fields (outside data may hold any values).
s32 wrapped_sum(s32 a, s32 b)
{
    return s32(u32(a) + u32(b));
}

s32 wrapped_difference(s32 a, s32 b)
{
    return s32(u32(a) - u32(b));
}

// A stored window coordinate: design units fit s32 easily, the clamp only
// keeps a huge loaded value from overflowing the conversion.
s32 stored_coordinate(float value)
{
    constexpr float limit = 2147483520.0f;  // the largest float below 2^31
    return s32(value < -limit ? -limit : value > limit ? limit : value);
}

u16 bits_at(u32 value, u16 shift, u16 mask)
{
    return u16((value << shift) & mask);
}

constexpr float design_width = 1024;
constexpr float design_height = 768;
// Below this alpha (4 of 255) an item is not drawn.
constexpr float least_alpha = 4.0f / 255.0f;

// Where a span of `size` starts when `at` names its start (0), its end (1)
// or its centre (2).
float aligned_start(float at, float size, u32 alignment)
{
    return alignment == 1 ? at - size : alignment == 2 ? at - size * 0.5f : at;
}

u32 with_alpha(u32 colour, float alpha)
{
    const float clamped = std::clamp(alpha, 0.0f, 1.0f);
    return (colour & 0x00FFFFFFu) | (u32(clamped * 255.0f + 0.5f) << 24);
}

u8 channel(float value)
{
    return u8(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

// ---- the design space ---------------------------------------------------------------

float ui_item::screen_width()
{
    const u32 width = engine.window().width();
    return width ? float(width) : design_width;
}

float ui_item::screen_height()
{
    const u32 height = engine.window().height();
    return height ? float(height) : design_height;
}

float ui_item::get_scalex(int align)
{
    const float x = screen_width() / design_width;
    return align ? std::min(x, screen_height() / design_height) : x;
}

float ui_item::get_scaley(int align)
{
    const float y = screen_height() / design_height;
    return align ? std::min(y, screen_width() / design_width) : y;
}

// Where the design space's left edge lies on screen for a proportional
// alignment: 1 at the screen's left, 3 at its right, 2 (and the others)
// centred.
float ui_item::proportional_left(int align)
{
    const float spare = screen_width() - design_width * get_scalex(align);
    return align == 1 ? 0.0f : align == 3 ? spare : spare * 0.5f;
}

float ui_item::client_to_screen_x(float x, int align)
{
    if (!align)
        return x * screen_width() / design_width;
    return proportional_left(align) + x * get_scalex(align);
}

float ui_item::client_to_screen_y(float y, int align)
{
    if (!align)
        return y * screen_height() / design_height;
    return screen_height() * 0.5f + (y - design_height * 0.5f) * get_scaley(align);
}

_vec2<float> ui_item::client_to_screen(const _vec2<float>& point, int align)
{
    return {client_to_screen_x(point.x, align), client_to_screen_y(point.y, align)};
}

float ui_item::screen_to_client_x(float x, int align)
{
    if (!align)
        return x * design_width / screen_width();
    return (x - proportional_left(align)) / get_scalex(align);
}

float ui_item::screen_to_client_y(float y, int align)
{
    if (!align)
        return y * design_height / screen_height();
    return design_height * 0.5f + (y - screen_height() * 0.5f) / get_scaley(align);
}

_vec2<float> ui_item::client_to_normal(float x, float y)
{
    return {x / design_width * 2.0f - 1.0f, y / design_height * 2.0f - 1.0f};
}

// ---- drawing ------------------------------------------------------------------------

ui_corners ui_item::draw_rect() const
{
    const u32 fit = (flags & fit_bits) >> flag_fit_shift;
    const u32 h_align = (flags & h_alignment_bits) >> flag_h_alignment_shift;
    const u32 v_align = (flags & v_alignment_bits) >> flag_v_alignment_shift;
    float x = rect.x, y = rect.y, w = rect.width * icon_scale.x, h = rect.height * icon_scale.y;
    switch (fit) {
    case 0:
        x = client_to_screen_x(x), y = client_to_screen_y(y);
        w *= get_scalex(0), h *= get_scaley(0);
        break;
    case 1:
        x = client_to_screen_x(x), y = client_to_screen_y(y);
        w *= get_scalex(1), h *= get_scaley(1);
        break;
    case 2:
        x = client_to_screen_x(x), y = client_to_screen_y(y);
        break;
    default:  // 3 and the unused values: a pixel rectangle
        break;
    }
    const float x0 = aligned_start(x, w, h_align), y0 = aligned_start(y, h, v_align);
    return {x0, y0, x0 + w, y0 + h};
}

bool ui_item::ready() const
{
    if (flags & flag_force_ready)
        return true;
    u32 width = 0, height = 0;
    return texture.size() != 0 && g_shell_render->ui_texture(texture, width, height);
}

_vec4<float> ui_item::project_tex_coords() const
{
    _vec4<float> uv{0, 0, 1, 1};
    u32 width = 0, height = 0;
    const bool sized = texture.size() != 0 && g_shell_render->ui_texture(texture, width, height);
    if (sized && texture_rect.z != texture_rect.x && texture_rect.w != texture_rect.y)
        uv = {float(texture_rect.x) / float(width), float(texture_rect.y) / float(height),
              float(texture_rect.z) / float(width), float(texture_rect.w) / float(height)};
    if (flags & 1)
        std::swap(uv.x, uv.z);
    if (flags & 2)
        std::swap(uv.y, uv.w);
    return uv;
}

void ui_item::draw(float opacity, u32* colour_out, float, const u32* colour_override, const _matrix* transform,
                   const float* fill) const
{
    const u32 colour = colour_override ? *colour_override : color;
    const float alpha = float(colour >> 24) / 255.0f * opacity;
    if (colour_out)
        *colour_out = with_alpha(colour, alpha);
    if (!(rect.width > 0) || !(rect.height > 0) || !(alpha > least_alpha) || !ready())
        return;
    ui_corners at = draw_rect();
    _vec4<float> uv = project_tex_coords();
    if (fill) {
        const float part = std::clamp(*fill, 0.0f, 1.0f);
        at.x1 = at.x0 + (at.x1 - at.x0) * part;
        uv.z = uv.x + (uv.z - uv.x) * part;
    }
    const u32 drawn = with_alpha(colour, alpha);
    const float aspect = screen_width() / screen_height();
    ushell::ui_vertex quad[4] = {
        {at.x0, at.y1, aspect, 0, drawn, uv.x, uv.w},
        {at.x0, at.y0, aspect, 0, drawn, uv.x, uv.y},
        {at.x1, at.y1, aspect, 0, drawn, uv.z, uv.w},
        {at.x1, at.y0, aspect, 0, drawn, uv.z, uv.y},
    };
    if (transform)
        for (ushell::ui_vertex& v : quad) {
            const float px = v.x, py = v.y;
            v.x = px * transform->i.x + py * transform->j.x + transform->c.x;
            v.y = px * transform->i.y + py * transform->j.y + transform->c.y;
        }
    g_shell_render->draw_ui_quad(texture, quad);
}

void ui_item::draw_line(const _vec2<float>& from, const _vec2<float>& to, u32 colour, float width)
{
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0) || !(width > 0))
        return;
    // Half the thickness across the segment on either side.
    const float nx = -dy / length * width * 0.5f, ny = dx / length * width * 0.5f;
    const float aspect = screen_width() / screen_height();
    const ushell::ui_vertex quad[4] = {
        {from.x - nx, from.y - ny, aspect, 0, colour, 0, 1},
        {from.x + nx, from.y + ny, aspect, 0, colour, 0, 0},
        {to.x - nx, to.y - ny, aspect, 0, colour, 1, 1},
        {to.x + nx, to.y + ny, aspect, 0, colour, 1, 0},
    };
    g_shell_render->draw_ui_quad(str_shared(), quad);
}

void ui_item::draw_shadowed(float opacity, float depth, float shadow, u32 colour) const
{
    static constexpr u32 black = 0xFF000000u;
    _matrix moved = m4f_identity;
    moved.c.x = 1, moved.c.y = 1;
    draw(opacity * shadow, nullptr, depth, &black, &moved);
    draw(opacity, nullptr, depth, &colour);
}

void ui_item::preload_hud_textures()
{
    u32 width = 0, height = 0;
    for (const char* name : {"ui\\ui_inventory_2", "ui\\ui_equipment_2"})
        (void)g_shell_render->ui_texture(str_shared(name), width, height);
}

void ui_item::load(u_archive& archive)
{
    texture = archive.r_str(0, "texture");
    shader = archive.r_str(0, "shader");
    technique = archive.r_str(0, "technics");
    const _vec4<s32> texels = archive.r_vec4i(0, "tex_rect");
    texture_rect = {texels.x, texels.y, wrapped_sum(texels.x, texels.z), wrapped_sum(texels.y, texels.w)};
    const _vec4<s32> window = archive.r_vec4i(0, "wnd_rect");
    rect = {float(window.x), float(window.y), float(window.z), float(window.w)};
    color = archive.r_u32(0, "color");
    u16 stored = bits_at(archive.r_u32(0, "scale"), flag_fit_shift, fit_bits);
    stored |= bits_at(archive.r_u8(0, "h_alignment"), flag_h_alignment_shift, h_alignment_bits);
    stored |= bits_at(archive.r_u8(0, "v_alignment"), flag_v_alignment_shift, v_alignment_bits);
    if (archive.r_bool(0, "force_ready"))
        stored |= flag_force_ready;
    icon_scale = archive.r_vec2f(0, "icon_scale");
    rotate_speed = archive.r_fp32(0, "rotate_speed");
    stored |= bits_at(archive.r_u8(0, "flip_tc"), 0, flag_flip_mask);
    rotate = archive.r_fp32(0, "rotate");
    flags = u16((flags & ~stored_bits) | stored);
}

void ui_item::save(u_archive& archive) const
{
    archive.w_str(0, "texture", "stringz", texture);
    archive.w_str(0, "shader", "stringz", shader);
    archive.w_str(0, "technics", "stringz", technique);
    archive.w_vec4i(0, "tex_rect", "vec4i",
                    {texture_rect.x, texture_rect.y, wrapped_difference(texture_rect.z, texture_rect.x),
                     wrapped_difference(texture_rect.w, texture_rect.y)});
    archive.w_vec4i(0, "wnd_rect", "vec4i", {stored_coordinate(rect.x), stored_coordinate(rect.y), stored_coordinate(rect.width),
                     stored_coordinate(rect.height)});
    archive.w_u32(0, "color", "u32", color);
    archive.w_u32(0, "scale", "u32", (flags & fit_bits) >> flag_fit_shift);
    archive.w_u8(0, "h_alignment", "u8", u8((flags & h_alignment_bits) >> flag_h_alignment_shift));
    archive.w_u8(0, "v_alignment", "u8", u8((flags & v_alignment_bits) >> flag_v_alignment_shift));
    archive.w_bool(0, "force_ready", "bool", (flags & flag_force_ready) != 0);
    archive.w_vec2f(0, "icon_scale", "vec2f", icon_scale);
    archive.w_fp32(0, "rotate_speed", "fp32", rotate_speed);
    archive.w_u8(0, "flip_tc", "u8", u8(flags & flag_flip_mask));
    archive.w_fp32(0, "rotate", "fp32", rotate);
}

// ---- ui_item_ca ---------------------------------------------------------------------

void ui_item_ca::load(u_archive& archive)
{
    ui_item::load(archive);
    color_anim = archive.r_str(0, "color_anim");
}

void ui_item_ca::save(u_archive& archive) const
{
    ui_item::save(archive);
    archive.w_str(0, "color_anim", "stringz", color_anim);
}

void ui_item_ca::draw(float opacity, float depth, u32* colour_out) const
{
    const coloranim* animation = color_anim.size() ? canim_lib->get_animation(color_anim) : nullptr;
    if (!animation) {
        ui_item::draw(opacity, colour_out, depth);
        return;
    }
    const u32 now = (flags & flag_real_time) ? engine.timing().real_ms() : engine.timing().engine_time();
    const _vec4<float> c = coloranim_calculate(float(now), animation->length, animation->keys.begin(),
                                               animation->keys.end(), animation->smooth_type);
    const u32 own = color;
    const u32 animated = u32(channel(c.w * float(own >> 24) / 255.0f)) << 24 | u32(channel(c.x)) << 16 |
                         u32(channel(c.y)) << 8 | channel(c.z);
    ui_item::draw(opacity, colour_out, depth, &animated);
}
