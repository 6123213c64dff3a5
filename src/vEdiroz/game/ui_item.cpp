/*
 * Places textured rectangles, laid out in a 1024 by 768 design space, on the real screen and draws
 * each as a four-vertex strip. A draw builds one ui_design_map from the window, lets the fit mode
 * in `flags` choose how the rectangle is scaled and aligned, then applies texture coordinates,
 * partial fill, rotation and an outside transform in that order. init_shader must have set the
 * texture name and the no-shader mark that drawing tests. load and save translate between archive
 * fields and the packed flag bits, corner rectangles and radians kept in memory. The animated
 * variant only replaces the colour before using the same path.
 */
#include "vEdiroz/game/ui_item.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <string_view>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/math/coloranim.h"
#include "core/math/constants.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/game/coloranim_library.h"
#include "vEdiroz/window/window.h"

namespace {

// The fit mode takes three bits and each alignment two, so a stored fit mode can be 0 to 7 and an
// alignment 0 to 3.
constexpr u16 fit_bits = 7 << ui_item::flag_fit_shift;
constexpr u16 h_alignment_bits = 3 << ui_item::flag_h_alignment_shift;
constexpr u16 v_alignment_bits = 3 << ui_item::flag_v_alignment_shift;
// These are the flag bits that an archive decides. load replaces exactly these and keeps the
// others, so a new saved flag must be added here as well.
constexpr u16 stored_bits =
    ui_item::flag_flip_mask | h_alignment_bits | v_alignment_bits | fit_bits | ui_item::flag_force_ready;

// Corners from a position and a size, and back, wrapping like the stored
// 32-bit fields (outside data may hold any values).
s32 wrapped_sum(s32 a, s32 b)
{
    // Signed overflow is undefined, so the sum is made unsigned: 2147483647 plus 1 gives
    // -2147483648.
    return s32(u32(a) + u32(b));
}

s32 wrapped_difference(s32 a, s32 b)
{
    // This undoes wrapped_sum even after a wrap, so a texture rectangle survives a load followed
    // by a save unchanged.
    return s32(u32(a) - u32(b));
}

// A stored window coordinate: design units fit s32 easily, the clamp only
// keeps a huge loaded value from overflowing the conversion.
s32 stored_coordinate(float value)
{
    constexpr float limit = 2147483520.0f;  // the largest float below 2^31
    // The conversion cuts the fraction off towards zero: 10.9 becomes 10 and -0.5 becomes 0.
    return s32(value < -limit ? -limit : value > limit ? limit : value);
}

u16 bits_at(u32 value, u16 shift, u16 mask)
{
    // Masking after the shift keeps an oversized value out of the neighbouring fields: 9 put in
    // the three-bit fit field leaves 1.
    return u16((value << shift) & mask);
}

constexpr float design_width = 1024;
constexpr float design_height = 768;
// Below this effective alpha (of 255) an item is not drawn.
constexpr u32 least_alpha = 5;
// Rotations and speeds of smaller magnitude count as none.
constexpr float least_turn = 0.0000001f;
// Archives hold the rotation in degrees, the item holds it in radians.
constexpr float degrees_per_radian = 180.0f / 3.1415927f;

u32 align_of(u16 flags, u16 shift)
{
    return u32(flags >> shift) & 3;
}

u8 channel(float value)
{
    // Adding a half rounds to the nearest step: 0.5 gives 128, not 127. The clamp comes first so
    // that the result fits a byte.
    return u8(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// One step of the colour smoothing: brightening follows at half the way a
// draw, darkening at a fifth.
u32 smoothed(u32 state, u32 target)
{
    // One channel below its target is enough to put the whole colour, alpha included, on the
    // faster rate.
    bool below = false;
    for (u32 shift = 0; shift < 32; shift += 8)
        below |= ((state >> shift) & 0xFF) < ((target >> shift) & 0xFF);
    const float keep = below ? 0.5f : 0.8f, take = below ? 0.5f : 0.2f;
    u32 out = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        // From 100 towards 200 a channel goes to 150, then 175; from 200 towards 100 it goes to
        // 180. The fraction is dropped, so a rising channel settles one short of its target: 199
        // towards 200 stays 199.
        const float mixed = float((state >> shift) & 0xFF) * keep + float((target >> shift) & 0xFF) * take;
        out |= std::min(u32(mixed), 255u) << shift;
    }
    return out;
}

// The texture list's first name: the characters before the first comma.
std::string_view first_name(const str_shared& list)
{
    // The returned view points into the characters of `list` and must not outlive it. "a,b" gives
    // "a", a list without a comma gives all of itself, and ",b" gives an empty name.
    const std::string_view all(list.c_str() ? list.c_str() : "", list.size());
    return all.substr(0, all.find(','));
}

// The shader description "t_base=" and the names joined without commas
// fits a description's 1,023 characters.
bool description_fits(const str_shared& list)
{
    constexpr u32 prefix = 7;  // "t_base="
    // Commas are left out of the count because the joined description drops them: "a,bc" counts 7
    // + 3 = 10 characters.
    u32 length = prefix;
    for (char c : std::string_view(list.c_str() ? list.c_str() : "", list.size()))
        length += c != ',';
    return length <= ui_item::shader_description_max;
}

// The rotation clock's period for a speed (radians a second), at least 1 ms
// and within 32 bits whatever the speed.
u32 rotation_period(float speed)
{
    // A full turn of 2 pi radians in milliseconds: speed 2 gives 3141. The upper cap keeps a tiny
    // speed's period inside u32, and the lower bound of 1 keeps the caller's modulo from dividing
    // by zero.
    const float period = 6283.1855f / std::fabs(speed);
    return period >= 4294967040.0f ? 0xFFFFFF00u : period < 1.0f ? 1u : u32(period);
}

} // namespace

// ---- the design space ---------------------------------------------------------------

u32 ui_item::window_width()
{
    const cwindow& window = engine.window();
    // With three screens and the reduced width asked for, the layout uses a third of the window:
    // 5760 becomes 1920.
    return window.triple_screen() && s_reduce_width ? window.width() / 3 : window.width();
}

u32 ui_item::window_height()
{
    return engine.window().height();
}

float ui_item::screen_width()
{
    const u32 width = window_width();
    // A window without a width yet counts as the design size, which gives scale 1 and keeps the
    // inverse conversions from dividing by zero. screen_height does the same.
    return width ? float(width) : design_width;
}

float ui_item::screen_height()
{
    const u32 height = window_height();
    return height ? float(height) : design_height;
}

float ui_item::aspect_factor()
{
    const cwindow& window = engine.window();
    const float factor = window.aspect_factor();
    // The factor multiplies the horizontal scale, and screen_to_client_x divides by that scale, so
    // a zero, infinite or NaN factor is replaced by 1.
    return window.ignore_aspect() || !(factor != 0) || !std::isfinite(factor) ? 1.0f : factor;
}

float ui_item::get_scalex(int align)
{
    // Without alignment the design width stretches across the screen; with it, the height sets the
    // scale, which keeps shapes. At 1920 by 1080 and aspect factor 1 that is 1.875 against
    // 1.40625.
    return align ? screen_height() / design_height * aspect_factor() : screen_width() / design_width;
}

// The alignment is ignored because it affects only the horizontal axis.
float ui_item::get_scaley(int) { return screen_height() / design_height; }

float ui_item::get_align_screen_scale() { return screen_height() / design_height; }

// The design space's left edge lies at the screen's right for right
// alignment, centred for centre alignment, else at 0.
ui_design_map ui_item::design_map(int align)
{
    const float width = screen_width(), height = screen_height(), k = height / design_height;
    const float a = aspect_factor();
    const float sx = align ? k * a : width / design_width;
    // At 1920 by 1080 and aspect factor 1 the aligned design space is 1440 pixels wide, so 480 are
    // spare: right alignment starts at 480, centre at 240. In a narrow window the spare is
    // negative and the design space starts left of the screen. Unaligned, it is 0.
    const float spare = width - design_width * sx;
    const float ox = align == align_right ? spare : align == align_center ? spare * 0.5f : 0.0f;
    return {sx, ox, k, a, width, height};
}

float ui_item::client_to_screen_x(float x, int align)
{
    return design_map(align).x(x);
}

float ui_item::client_to_screen_y(float y, int) { return y * get_scaley(0); }

_vec2<float> ui_item::client_to_screen(const _vec2<float>& point, int align)
{
    return {client_to_screen_x(point.x, align), client_to_screen_y(point.y, align)};
}

float ui_item::screen_to_client_x(float x, int align)
{
    const ui_design_map map = design_map(align);
    // Takes the origin off before dividing by the scale. With a centred map at 1920 by 1080 and
    // aspect factor 1, pixel 960 gives (960 - 240) / 1.40625 = 512, the design centre.
    return (x - map.ox) / map.sx;
}

float ui_item::screen_to_client_y(float y, int) { return y / get_scaley(0); }

_vec2<float> ui_item::client_to_normal(float x, float y)
{
    // Maps the design space to -1 to 1 on both axes, so (512, 384) becomes (0, 0). The y axis is
    // not turned over: the top stays at -1.
    return {x / design_width * 2.0f - 1.0f, y / design_height * 2.0f - 1.0f};
}

_vec2<float> ui_item::normal_to_client(float u, float v)
{
    return {(u + 1.0f) * design_width / 2.0f, (v + 1.0f) * design_height / 2.0f};
}

_vec2<float> ui_item::scale_to_safe_area(float x, float y)
{
    const _vec2<float> normal = client_to_normal(x, y);
    return normal_to_client(normal.x, normal.y);
}

// ---- the fit modes ------------------------------------------------------------------

void ui_item::get_rect_stretch(ui_corners& out, const ui_corners& design, const ui_design_map& map) const
{
    // Starting from the design rectangle matters for alignment 3, which skips its axis below and
    // so leaves those coordinates unscaled.
    out = design;
    if (const u32 h = align_of(flags, flag_h_alignment_shift); h != 3) {
        out.x0 = map.x(design.x0), out.x1 = map.x(design.x1);
        // The position is an anchor: 1 puts the right edge on it, 2 the middle. A span from 100 to
        // 300 becomes -100 to 100 for 1 and 0 to 200 for 2.
        const float shift = h == 1 ? out.x1 - out.x0 : h == 2 ? (out.x1 - out.x0) * 0.5f : 0.0f;
        out.x0 -= shift, out.x1 -= shift;
    }
    if (const u32 v = align_of(flags, flag_v_alignment_shift); v != 3) {
        out.y0 = map.k * design.y0, out.y1 = map.k * design.y1;
        const float shift = v == 1 ? out.y1 - out.y0 : v == 2 ? (out.y1 - out.y0) * 0.5f : 0.0f;
        out.y0 -= shift, out.y1 -= shift;
    }
}

namespace {

// One axis of a quad of `length` pixels placed by its alignment: 0 from the
// screen point `start`, 1 ending at `end`, 2 centred on `centre`; 3 keeps
// the design span as it is.
void place_span(float& a0, float& a1, u32 alignment, float start, float end, float centre, float length)
{
    // The default case writes nothing, so callers must fill a0 and a1 with the design span
    // beforehand.
    switch (alignment) {
    case 0:
        a0 = start, a1 = start + length;
        break;
    case 1:
        a0 = end - length, a1 = end;
        break;
    case 2:
        a0 = centre - length * 0.5f, a1 = centre + length * 0.5f;
        break;
    default:
        break;
    }
}

} // namespace

void ui_item::get_rect_min_fit(ui_corners& out, const ui_corners& design, const _vec2<float>& size,
                               const ui_design_map& map) const
{
    // Both lengths use the height's scale, so the picture keeps its shape where the map stretches
    // x. At 1920 by 1080, unaligned and with aspect factor 1, a 100-unit square has a span of
    // 187.5 pixels but a quad 140.625 wide; centring leaves about 23.4 on each side.
    const float k = map.k, width = size.x * k * map.a, height = size.y * k;
    out = design;
    place_span(out.x0, out.x1, align_of(flags, flag_h_alignment_shift), map.x(design.x0), map.x(design.x1),
               map.x((design.x0 + design.x1) * 0.5f), width);
    // Vertically the quad is as long as its scaled design span, so alignments 0, 1 and 2 give the
    // same result here.
    place_span(out.y0, out.y1, align_of(flags, flag_v_alignment_shift), k * design.y0, k * design.y1,
               k * (design.y0 + design.y1) * 0.5f, height);
}

// Centred, the quad's centre lies on the design rectangle's start.
void ui_item::get_rect_normal(ui_corners& out, const ui_corners& design, const ui_design_map& map) const
{
    // The rectangle's size is taken as pixels and does not grow with the screen; only the position
    // is scaled. icon_scale does not change the length either, it only moves the far edge that
    // alignment 1 uses.
    const float k = map.k, width = rect.width * map.a, height = rect.height;
    out = design;
    const float x0 = map.x(design.x0);
    place_span(out.x0, out.x1, align_of(flags, flag_h_alignment_shift), x0, map.x(design.x1), x0, width);
    place_span(out.y0, out.y1, align_of(flags, flag_v_alignment_shift), k * design.y0, k * design.y1, k * design.y0,
               height);
}

void ui_item::get_ident_rect(ui_corners& out, const ui_corners& design, const _vec2<float>& size) const
{
    // No map is involved: design units are used directly as screen coordinates, and alignment 3
    // acts like 0. The anchor rule is that of get_rect_stretch.
    const u32 h = align_of(flags, flag_h_alignment_shift), v = align_of(flags, flag_v_alignment_shift);
    const float dx = h == 1 ? size.x : h == 2 ? size.x * 0.5f : 0.0f;
    const float dy = v == 1 ? size.y : v == 2 ? size.y * 0.5f : 0.0f;
    out = {design.x0 - dx, design.y0 - dy, design.x1 - dx, design.y1 - dy};
}

ui_corners ui_item::draw_rect() const { return draw_rect(design_map(int(screen_align()))); }

ui_corners ui_item::draw_rect(const ui_design_map& map) const
{
    // icon_scale enlarges the rectangle from its top left corner, so the position stays put
    // whatever the scale.
    const _vec2<float> size{rect.width * icon_scale.x, rect.height * icon_scale.y};
    const ui_corners design{rect.x, rect.y, rect.x + size.x, rect.y + size.y};
    ui_corners out = design;
    switch ((flags & fit_bits) >> flag_fit_shift) {
    case 0:
        get_rect_stretch(out, design, map);
        break;
    case 1:
        get_rect_min_fit(out, design, size, map);
        break;
    case 2:
        get_rect_normal(out, design, map);
        break;
    case 3:
        get_ident_rect(out, design, size);
        break;
    default:  // raw: the design rectangle as it is
        break;
    }
    return out;
}

// ---- resources ----------------------------------------------------------------------

void ui_item::init_shader(const str_shared& textures, const str_shared& shader_name, const _vec4<s32>& texels,
                          const str_shared& technique_name)
{
    // The whole list is kept beside the single name in `texture`, because load compares against it
    // and save writes it back.
    m_texture_list = textures;
    shader = shader_name;
    const std::string_view first = first_name(textures);
    // Without a comma the given string is shared as it is. Otherwise a std::string copy is made
    // first, since the view does not end in a terminator.
    texture = first.size() == textures.size() ? textures : str_shared(std::string(first).c_str());
    // A list such as ",b" has no first name and marks the item as not drawable. The return below
    // then keeps the previous texel rectangle and technique, although the names have already
    // changed.
    m_no_shader = first.empty() || !shader_name.size() || !description_fits(textures);
    if (m_no_shader)
        return;
    texture_rect = texels;
    technique = technique_name;
}

void ui_item::set_image(const str_shared& textures, const _vec4<s32>& texels)
{
    // The item's own shader and technique are passed back in, so only the textures and texels
    // change.
    init_shader(textures, shader, texels, technique);
}

bool ui_item::ready() const
{
    // An item without a texture has nothing to wait for, and the flag declares an item ready
    // without asking the renderer.
    if (!texture.size() || (flags & flag_force_ready))
        return true;
    u32 width = 0, height = 0;
    return g_shell_render->ui_texture(texture, width, height);
}

// Makes the same renderer call as ready() but drops the answer, so it tells the caller nothing
// about success.
void ui_item::force_load() const
{
    u32 width = 0, height = 0;
    if (texture.size())
        (void)g_shell_render->ui_texture(texture, width, height);
}

void ui_item::preload_hud_textures()
{
    u32 width = 0, height = 0;
    for (const char* name : {"ui\\ui_inventory_2", "ui\\ui_equipment_2"})
        (void)g_shell_render->ui_texture(str_shared(name), width, height);
}

// ---- drawing ------------------------------------------------------------------------

_vec4<float> ui_item::texture_coords() const
{
    u32 width = 0, height = 0;
    const bool sized = texture.size() != 0 && g_shell_render->ui_texture(texture, width, height);
    return texture_coords(sized, width, height);
}

_vec4<float> ui_item::texture_coords(bool sized, u32 width, u32 height) const
{
    _vec4<float> uv{0, 0, 1, 1};
    // Texels are divided by the texture's size: 64 to 128 in a texture 256 wide gives 0.25 to 0.5.
    // A rectangle without width or height, or a texture of unknown size, means the whole image.
    // `sized` may be true only with nonzero sizes.
    if (sized && texture_rect.z != texture_rect.x && texture_rect.w != texture_rect.y)
        uv = {float(texture_rect.x) / float(width), float(texture_rect.y) / float(height),
              float(texture_rect.z) / float(width), float(texture_rect.w) / float(height)};
    // Swapping the two ends mirrors the image while the quad's corners stay where they are.
    if (flags & 1)
        std::swap(uv.x, uv.z);
    if (flags & 2)
        std::swap(uv.y, uv.w);
    return uv;
}

void ui_item::rotate_corners(_vec2<float> (&corners)[4]) const
{
    float angle = rotate;
    // A rotation speed replaces the fixed angle rather than adding to it.
    if (std::fabs(rotate_speed) >= least_turn) {
        const engine_timing& timing = engine.timing();
        const u32 clock = (flags & flag_real_time) ? timing.real_ms() : timing.engine_time();
        // The modulo keeps the number small, so a long-running clock does not lose float
        // precision. At speed 2 the period is 3141 ms, so a clock of 10,000 leaves 577 and gives
        // 1.154 radians.
        angle = rotate_speed * float(clock % rotation_period(rotate_speed)) / 1000.0f;
    }
    const cwindow& window = engine.window();
    // The factor is read straight from the window, so ignore_aspect() has no effect on rotation.
    const float a = window.aspect_factor() != 0 && std::isfinite(window.aspect_factor()) ? window.aspect_factor() : 1.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    // Corners 0 and 3 lie diagonally opposite in the strip order, so their midpoint is the quad's
    // centre.
    const float cx = (corners[0].x + corners[3].x) * 0.5f, cy = (corners[0].y + corners[3].y) * 0.5f;
    for (_vec2<float>& p : corners) {
        const float dx = p.x - cx, dy = p.y - cy;
        p = {cx + a * (dx * c - a * dy * s), cy + dx * s + a * dy * c};
    }
}

void ui_item::draw(float opacity, u32* colour_state, float, const u32* colour_override, const _matrix* transform,
                   const float* fill) const
{
    // Written as "not greater than 0" so that a NaN size is refused too.
    if (!(rect.width > 0) || !(rect.height > 0) || !texture.size() || m_no_shader)
        return;
    // An override replaces the colour completely, its alpha included.
    const u32 colour = colour_override ? *colour_override : color;
    const float factor = opacity > 0 ? std::min(opacity, 1.0f) : 0.0f;  // NaN: 0
    const u32 alpha = u32(float(colour >> 24) * factor);
    // The product is cut to a whole number: an opaque colour at opacity 0.02 gives 5 and is drawn,
    // at 0.019 it gives 4 and is not. Returning before the smoothing means that an invisible draw
    // leaves the caller's colour state as it was.
    if ((alpha & 0xFF) < least_alpha)
        return;
    // One question to the renderer: loaded, and the size for the texture
    // coordinates.
    u32 width = 0, height = 0;
    const bool loaded = g_shell_render->ui_texture(texture, width, height);
    // With the flag set, an unloaded texture is still drawn, using the whole image as its texture
    // coordinates.
    if (!loaded && !(flags & flag_force_ready))
        return;
    u32 drawn = alpha << 24 | (colour & 0x00FFFFFFu);
    // The caller keeps the state between draws. It receives the colour actually drawn, so each
    // draw moves on from the last one; null switches the smoothing off.
    if (colour_state)
        drawn = *colour_state = smoothed(*colour_state, drawn);
    // The window's sizes read once for the rectangle and the aspect.
    const ui_design_map map = design_map(int(screen_align()));
    const ui_corners at = draw_rect(map);
    _vec4<float> uv = texture_coords(loaded, width, height);
    float right = at.x1;
    if (fill) {
        // Edge and texture coordinate are cut by the same share, so the image is cropped, not
        // squeezed: 0.25 of a 200-pixel quad shows its first 50 pixels. A mirrored image works
        // too, since the coordinate moves from its own start.
        const float part = std::clamp(*fill, 0.0f, 1.0f);
        right = at.x0 + (at.x1 - at.x0) * part;
        uv.z = uv.x + (uv.z - uv.x) * part;
    }
    // Bottom left, top left, bottom right, top right: the renderer's strip.
    _vec2<float> corners[4] = {{at.x0, at.y1}, {at.x0, at.y0}, {right, at.y1}, {right, at.y0}};
    // Rotation follows the cut, so a partly filled quad turns about the centre of the visible
    // piece.
    if (std::fabs(rotate_speed) >= least_turn || std::fabs(rotate) >= least_turn)
        rotate_corners(corners);
    // The transform acts on the rotated screen coordinates, using only the x and y parts of two
    // axes and the offset.
    if (transform)
        for (_vec2<float>& p : corners)
            p = {p.x * transform->i.x + p.y * transform->j.x + transform->c.x,
                 p.x * transform->i.y + p.y * transform->j.y + transform->c.y};
    const float aspect = map.width / map.height;
    const ushell::ui_vertex quad[4] = {
        {corners[0].x, corners[0].y, aspect, 0, drawn, uv.x, uv.w},
        {corners[1].x, corners[1].y, aspect, 0, drawn, uv.x, uv.y},
        {corners[2].x, corners[2].y, aspect, 0, drawn, uv.z, uv.w},
        {corners[3].x, corners[3].y, aspect, 0, drawn, uv.z, uv.y},
    };
    g_shell_render->draw_ui_quad(texture, quad);
}

void ui_item::draw_line(const _vec2<float>& from, const _vec2<float>& to, u32 colour, float width)
{
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A segment without length has no direction and would divide by zero below; the negated tests
    // also catch NaN.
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

void ui_item::draw_rect(float x, float y, float w, float h, u32 colour, float width)
{
    // The lines are centred on the edges, so half of `width` falls outside the rectangle.
    draw_line({x, y}, {x + w, y}, colour, width);
    draw_line({x + w, y}, {x + w, y + h}, colour, width);
    draw_line({x, y + h}, {x + w, y + h}, colour, width);
    draw_line({x, y}, {x, y + h}, colour, width);
}

void ui_item::fill_rect(float x, float y, float w, float h, u32 colour, u32 align)
{
    g_shell_menu->fill_rect(x, y, w, h, colour, align);
}

void ui_item::calculate_gcolor(bool variant) const
{
    u32 width = 0, height = 0;
    if (!texture.size() || !g_shell_render->ui_texture(texture, width, height))
        return;
    // The parameters are set only when the resident figure exceeds half the width: for 1024, 512
    // returns and 513 goes on. The product is 64-bit so that doubling cannot overflow.
    if (u64(g_shell_render->ui_texture_resident(texture)) * 2 <= width)
        return;
    // The variant's third parameter is the float of these bits exactly.
    static constexpr u32 variant_z_bits = 0x3F10019Du;
    const float tw = float(width), th = float(height);
    // Without the variant these are the centre and size of the texel rectangle as shares of the
    // texture: texels 64 to 128 of 256 give a centre of 0.375 and a size of 0.25.
    const _vector params = variant ? _vector{0.5f, 0.5f, std::bit_cast<float>(variant_z_bits), 1.0f}
                                   : _vector{float(texture_rect.x + texture_rect.z) / 2 / tw,
                                             float(texture_rect.y + texture_rect.w) / 2 / th,
                                             float(texture_rect.z - texture_rect.x) / tw,
                                             float(texture_rect.w - texture_rect.y) / th};
    g_shell_render->set_ui_params(params);
}

void ui_item::draw_shadowed(float opacity, float depth, float shadow, u32 colour) const
{
    static constexpr u32 black = 0xFF000000u;
    // Only a copy is moved, so the item itself stays unchanged. The shadow is drawn first and the
    // item then covers it; as the black is opaque, `opacity * shadow` alone sets the shadow's
    // strength.
    ui_item moved = *this;
    moved.rect.x += 1, moved.rect.y += 1;
    moved.draw(opacity * shadow, nullptr, depth, &black);
    draw(opacity, nullptr, depth, &colour);
}

// ---- the record ---------------------------------------------------------------------

void ui_item::load(u_archive& archive)
{
    // The old names are held before anything is assigned, to tell below whether the resources
    // changed. The fields are read in the order in which save writes them; keep both in step.
    const str_shared held_list = texture_list(), held_shader = shader;
    const str_shared textures = archive_fields::r_reference(archive, 0, "texture", "texture, str_shared");
    const str_shared shader_name = archive_fields::r_reference(archive, 0, "shader", "shader, str_shared");
    const str_shared technique_name = archive.r_str(0, "technics");
    const _vec4<s32> texels = archive.r_vec4i(0, "tex_rect");
    // The archive stores a corner and a size, the item two corners: (10, 20, 30, 40) becomes (10,
    // 20, 40, 60).
    const _vec4<s32> corners{texels.x, texels.y, wrapped_sum(texels.x, texels.z), wrapped_sum(texels.y, texels.w)};
    const _vec4<s32> window = archive.r_vec4i(0, "wnd_rect");
    rect = {float(window.x), float(window.y), float(window.z), float(window.w)};
    color = archive.r_color_u32(0, "color");
    // The archive's "scale" is the fit mode that draw_rect switches on, not a factor; icon_scale
    // is read separately.
    u16 stored = bits_at(archive.r_u32(0, "scale"), flag_fit_shift, fit_bits);
    stored |= bits_at(archive.r_u8(0, "h_alignment"), flag_h_alignment_shift, h_alignment_bits);
    stored |= bits_at(archive.r_u8(0, "v_alignment"), flag_v_alignment_shift, v_alignment_bits);
    if (archive.r_bool(0, "force_ready"))
        stored |= flag_force_ready;
    icon_scale = archive.r_vec2f(0, "icon_scale");
    rotate_speed = archive.r_fp32(0, "rotate_speed");
    stored |= bits_at(archive.r_u8(0, "flip_tc"), 0, flag_flip_mask);
    rotate = archive.r_fp32(0, "rotate") / degrees_per_radian;
    // Bits outside stored_bits keep the values they had before the load.
    flags = u16((flags & ~stored_bits) | stored);
    // The derived name and the no-shader mark depend only on the list and the shader, so they are
    // worked out again only when one of those differs. Otherwise the rectangle and technique are
    // simply replaced.
    if (textures != held_list || shader_name != held_shader) {
        init_shader(textures, shader_name, corners, technique_name);
        return;
    }
    texture_rect = corners;
    technique = technique_name;
}

void ui_item::save(u_archive& archive) const
{
    archive.w_str(0, "texture", "texture, str_shared", texture_list());
    archive.w_str(0, "shader", "shader, str_shared", shader);
    archive.w_str(0, "technics", "stringz", technique);
    // The corners go back to a position and a size, the form that load expects.
    archive.w_vec4i(0, "tex_rect", "vec4i",
                    {texture_rect.x, texture_rect.y, wrapped_difference(texture_rect.z, texture_rect.x),
                     wrapped_difference(texture_rect.w, texture_rect.y)});
    // Window coordinates are stored as whole numbers, so fractions of a design unit are lost in a
    // save.
    archive.w_vec4i(0, "wnd_rect", "vec4i", {stored_coordinate(rect.x), stored_coordinate(rect.y), stored_coordinate(rect.width),
                     stored_coordinate(rect.height)});
    archive.w_color_u32(0, "color", "color, u32", color);
    archive.w_u32(0, "scale", "u32", (flags & fit_bits) >> flag_fit_shift);
    archive.w_u8(0, "h_alignment", "u8", u8((flags & h_alignment_bits) >> flag_h_alignment_shift));
    archive.w_u8(0, "v_alignment", "u8", u8((flags & v_alignment_bits) >> flag_v_alignment_shift));
    archive.w_bool(0, "force_ready", "bool", (flags & flag_force_ready) != 0);
    archive.w_vec2f(0, "icon_scale", "vec2f", icon_scale);
    archive.w_fp32(0, "rotate_speed", "fp32", rotate_speed);
    archive.w_u8(0, "flip_tc", "u8", u8(flags & flag_flip_mask));
    archive.w_fp32(0, "rotate", "fp32", rotate * degrees_per_radian);
}

// ---- ui_item_ca ---------------------------------------------------------------------

void ui_item_ca::load(u_archive& archive)
{
    // The base fields come first here and in save, with the animation's name after them.
    ui_item::load(archive);
    color_anim = archive_fields::r_reference(archive, 0, "color_anim", "ref_coloranim");
}

void ui_item_ca::save(u_archive& archive) const
{
    ui_item::save(archive);
    archive.w_str(0, "color_anim", "ref_coloranim", color_anim);
}

void ui_item_ca::draw(float opacity, float depth, const u32* colour_override) const
{
    const coloranim* animation = color_anim.size() ? canim_lib->get_animation(color_anim) : nullptr;
    // An item without an animation name, or whose name the library does not find, is drawn as a
    // plain item and only then follows the override. With an animation, the animated colour is
    // used and the override is ignored.
    if (!animation) {
        ui_item::draw(opacity, nullptr, depth, colour_override);
        return;
    }
    const _vec4<float> c = coloranim_calculate(float(engine.timing().engine_time()), animation->length,
                                               animation->keys.begin(), animation->keys.end(), animation->smooth_type);
    // The fourth component becomes the alpha in the top byte and the first three follow below it:
    // (1, 0.5, 0, 1) packs to 0xFFFF8000.
    const u32 animated = u32(channel(c.w)) << 24 | u32(channel(c.x)) << 16 | u32(channel(c.y)) << 8 | channel(c.z);
    ui_item::draw(opacity, nullptr, depth, &animated);
}
