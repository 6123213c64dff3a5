/*
 * Turns time on the game clock into opacity for fading HUD widgets, draws them, and moves their
 * settings to and from archives. A fader stores a start time and a state: activate() places the
 * start, and update() works out the opacity from the time since then, so the state advances only
 * when a draw calls update(). The icon and the money display share that envelope, while ui_element
 * keeps its own start and duration. The colour helpers treat a packed colour as four separate
 * bytes.
 */
#include "game/hud/hud_fade.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/archive/u_archive.h"
#include "core/math/coloranim.h"
#include "game/hud/hud_nested.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/coloranim_library.h"

namespace {

constexpr float font_design_width = 1024;
constexpr float font_design_height = 768;
// Opacities below this count as 0, both when a fade ends and when a draw is skipped.
constexpr float faded = 0.001f;

u32 game_now()
{
    return engine.timing().engine_time();
}

u8 channel(float value)
{
    // Adding a half before the floor rounds to the nearest, so 127.5 becomes 128. The range is
    // tested before the cast because converting a float outside the range of u8 is undefined.
    const float rounded = std::floor(value + 0.5f);
    return rounded <= 0 ? 0 : rounded >= 255 ? 255 : u8(rounded);
}

u32 read_colour(u_archive& archive, const char* key)
{
    return pack_vec4i_color(archive.r_vec4i(0, key));
}

void write_colour(u_archive& archive, const char* key, u32 colour)
{
    archive.w_vec4i(0, key, "vec4i", unpack_vec4i_color(colour));
}

// Seconds of the file as milliseconds, truncated; none below 0 or past
// the clock.
u32 seconds_to_ms(float seconds)
{
    // 0.25 seconds gives 250. The upper limit is the largest float below 2^32, so the cast cannot
    // overflow, and a NaN fails the first comparison and gives 0.
    const float ms = seconds * 1000.0f;
    return ms > 0 && ms < 4294967040.0f ? u32(ms) : 0;
}

} // namespace

u32 calculate_interpolate(float t, u32 a, u32 b)
{
    u32 out = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        const float from = float((a >> shift) & 0xFF);
        const float to = float((b >> shift) & 0xFF);
        // Each blended byte is already held within 0..255, so it cannot spill into the next
        // channel. From 0 to 255 at 0.15 gives 38.25, stored as 38.
        out |= u32(channel(from + (to - from) * t)) << shift;
    }
    return out;
}

u32 pack_fraction_color(const _vec4<float>& c)
{
    // The fourth component is the alpha and goes into the top byte: (1, 0.5, 0, 1) becomes
    // 0xFFFF8000.
    return u32(channel(c.w * 255.0f)) << 24 | u32(channel(c.x * 255.0f)) << 16 | u32(channel(c.y * 255.0f)) << 8 |
           channel(c.z * 255.0f);
}

u32 anim_colour(const str_shared& name, float p)
{
    // An empty name or an absent library skips the lookup and falls through to white.
    const coloranim* animation = name.size() && canim_lib ? canim_lib->get_animation(name) : nullptr;
    if (!animation || animation->keys.empty())
        return 0xFFFFFFFF;
    // Spreads p over the gaps between keys: 5 keys and a p of 0.5 give position 2. The value of p
    // is not clamped here.
    const float t = float(animation->keys.size() - 1) * p;
    return pack_fraction_color(coloranim_calculate(t, animation->length, animation->keys.begin(),
                                                   animation->keys.end(), animation->smooth_type));
}

// The division truncates, so 128 x 128 gives 64. A channel of 255 leaves the other colour's
// channel unchanged.
u32 multiply_colour(u32 a, u32 b)
{
    u32 out = 0;
    for (u32 shift = 0; shift < 32; shift += 8)
        out |= (((a >> shift) & 0xFF) * ((b >> shift) & 0xFF) / 255) << shift;
    return out;
}

// ---- ui_fader ---------------------------------------------------------------------

void ui_fader::load(u_archive& archive)
{
    appearance = archive.r_u32(0, "appearance");
    falloff = archive.r_u32(0, "falloff");
    show_delay = archive.r_u32(0, "show_delay");
}

void ui_fader::save(u_archive& archive) const
{
    archive.w_u32(0, "appearance", "u32", appearance);
    archive.w_u32(0, "falloff", "u32", falloff);
    archive.w_u32(0, "show_delay", "u32", show_delay);
}

// Three stretches follow the start. With the default times, the fade-in covers 0 to 299 ms, the
// hold 300 to 599 and the fall-off the next 50, so 625 ms gives an opacity of 0.5 and 650 ms ends
// the envelope.
float ui_fader::update()
{
    // A start of 0 is the mark for no envelope running.
    if (m_start == 0)
        return 0;
    const u32 now = game_now();
    const u32 t = now - m_start;
    if (t < appearance) {
        m_state = appearing;
        // An appearance of 0 never gets here, as no unsigned time is below 0, so the division is
        // sound.
        const float opacity = float(t) / float(appearance);
        return opacity < faded ? 0 : opacity;
    }
    if (t - appearance < show_delay) {
        m_state = shown;
        // Sliding the start puts the elapsed time back at the beginning of the hold on each
        // update. Once keep is cleared, the hold therefore still runs for its full length before
        // the fall-off.
        if (keep)
            m_start = now - appearance;
        return 1;
    }
    const u32 past = t - appearance - show_delay;
    const float opacity = falloff == 0 ? 0 : 1.0f - float(past) / float(falloff);
    // The end clears the start as well as the state, so later updates return 0 until the next
    // activate().
    if (opacity < faded) {
        keep = false;
        m_start = 0;
        m_state = idle;
        return 0;
    }
    m_state = falling_off;
    return opacity;
}

void ui_fader::activate(bool keep_shown)
{
    keep = keep_shown;
    const u32 now = game_now();
    switch (m_state) {
    // Already at full opacity: the hold starts afresh with no second fade-in.
    case shown:
        m_start = now - appearance;
        break;
    case falling_off: {
        const u32 past = now - m_start - appearance - show_delay;
        const float back = falloff == 0 ? 0 : float(appearance) * float(past) / float(falloff);
        m_start = now - (back < float(appearance) ? u32(back) : appearance);
        break;
    }
    // Idle and appearing both begin at 0, so a call during the fade-in starts it over.
    default:
        m_start = now;
        break;
    }
    // A start of 0 reads as idle: the clock's first millisecond starts at 1.
    if (m_start == 0)
        m_start = u32(-1);
}

void ui_fader::deactivate(bool reset)
{
    keep = false;
    // The start time is left alone, so a running envelope goes on, and the next update() sets the
    // state again from the elapsed time.
    if (reset)
        m_state = idle;
}

// ---- cui_base_game_icon -------------------------------------------------------------

void cui_base_game_icon::load_icon_fields(u_archive& archive)
{
    ui_fader::load(archive);
    icon.load(archive);
    // Kept as a fraction of the 768-unit design height, so 24 becomes 0.03125. The save multiplies
    // it back.
    font_size = archive.r_fp32(0, "font_size") / font_design_height;
    font_name = archive.r_str(0, "font_name");
    text_color = read_colour(archive, "text_color");
    empty_text_color = read_colour(archive, "empty_text_color");
    normal_color = read_colour(archive, "normal_color");
    empty_color = read_colour(archive, "empty_color");
    value_pos = archive.r_vec2f(0, "value_pos");
    amount_pos = archive.r_vec2f(0, "value_amount_pos");
    ignore_values = archive.r_bool(0, "ignore_values");
    values_indent = archive.r_fp32(0, "values_indent");
}

void cui_base_game_icon::save_icon_fields(u_archive& archive) const
{
    ui_fader::save(archive);
    icon.save(archive);
    archive.w_fp32(0, "font_size", "fp32", font_size * font_design_height);
    archive.w_str(0, "font_name", "stringz", font_name);
    write_colour(archive, "text_color", text_color);
    write_colour(archive, "empty_text_color", empty_text_color);
    write_colour(archive, "normal_color", normal_color);
    write_colour(archive, "empty_color", empty_color);
    archive.w_vec2f(0, "value_pos", "vec2f", value_pos);
    archive.w_vec2f(0, "value_amount_pos", "vec2f", amount_pos);
    archive.w_bool(0, "ignore_values", "bool", ignore_values);
    archive.w_fp32(0, "values_indent", "fp32", values_indent);
}

void cui_base_game_icon::load(u_archive& archive)
{
    load_icon_fields(archive);
    // The setters are used rather than the fields so that the cached texts go back to 0 together
    // with the numbers.
    set_value_base(0);
    set_value_amount(0);
    // Without a renderer or a font name the font stays null, and the icon is then drawn without
    // its numbers.
    m_font = g_render && font_name.size() ? g_render->create_font(font_name) : nullptr;
    if (m_font)
        m_font->set_sizei(font_size, false);
}

void cui_base_game_icon::save(u_archive& archive) const
{
    save_icon_fields(archive);
}

void cui_base_game_icon::set_value_base(int value)
{
    m_base = value;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    m_value_text = text;
}

// The signed value is kept whole and only the text is masked. Negating as unsigned avoids the
// overflow that the lowest int would cause; -5 gives the text 5, and the sign is chosen later from
// m_amount.
void cui_base_game_icon::set_value_amount(int value)
{
    m_amount = value;
    // The magnitude kept to 29 bits, as the number texts hold it.
    const u32 magnitude = (value < 0 ? 0u - u32(value) : u32(value)) & 0x1FFFFFFF;
    char text[16];
    std::snprintf(text, sizeof text, "%u", magnitude);
    m_amount_text = text;
}

std::string cui_base_game_icon::amount_line() const
{
    if (m_amount == 0)
        return {};
    return (m_amount > 0 ? "+" : "-") + m_amount_text;
}

void cui_base_game_icon::draw(float, float depth)
{
    // Called before anything else, since this is what moves the envelope on.
    const float opacity = update();
    if (opacity < faded)
        return;
    icon.color = m_base != 0 ? normal_color : empty_color;
    icon.draw(opacity, nullptr, depth);
    if (!ignore_values)
        draw_values(opacity);
}

void cui_base_game_icon::draw_values(float opacity)
{
    if (!m_font)
        return;
    const ui_corners box = icon.draw_rect();
    const float screen_w = ui_item::screen_width();
    const float fs = ui_item::screen_height() * font_size;
    // Offsets are in units of a 1024-wide screen: 16 on a screen 1920 wide is 30 pixels. The text
    // is right-aligned, so it ends at this x.
    const float value_x = box.x1 + value_pos.x * (screen_w / font_design_width);
    // In a box 100 high with text of 20 and an indent of 4, a number alone starts 40 below the
    // top. With a change it starts at 32, and the change at 32 + 20 + 4 = 56.
    float value_y = box.y0 + ((box.y1 - box.y0) - fs) / 2;
    if (m_amount != 0)
        value_y = box.y0 + ((box.y1 - box.y0) - 2 * fs + values_indent) / 2;
    m_font->set_sizei(font_size, false);
    m_font->set_h_alignment(urender::h_right);
    m_font->set_v_alignment(urender::v_top);
    const u32 rgb = (m_base != 0 ? text_color : empty_text_color) & 0x00FFFFFF;
    // The alpha of the configured colour is dropped and the envelope's opacity takes its place.
    // The opacity is at most 1, so the product fits the top byte.
    m_font->set_color(u32(opacity * 255.0f) << 24 | rgb);
    if (!m_value_text.empty())
        m_font->out(value_x, value_y, "%s", m_value_text.c_str());
    if (m_amount != 0)
        m_font->out(box.x1 + amount_pos.x * (screen_w / font_design_width), value_y + fs + values_indent, "%s%s",
                    m_amount > 0 ? "+" : "-", m_amount_text.c_str());
    m_font->render(urender::font::rm_normal, 0);
}

// ---- cui_ammo_money ------------------------------------------------------------------

void cui_ammo_money::load(u_archive& archive)
{
    cui_base_game_icon::load(archive);
    if (u_archive_ptr section = archive.do_r_section(0, "background"))
        background.load(*section);
    position = archive.r_vec2f(0, "position");
    size = archive.r_vec2f(0, "size");
    m_always = false;
}

void cui_ammo_money::save(u_archive& archive) const
{
    cui_base_game_icon::save(archive);
    if (u_archive_ptr section = archive.do_w_section(0, "background", "section"))
        background.save(*section);
    archive.w_vec2f(0, "position", "vec2f", position);
    archive.w_vec2f(0, "size", "vec2f", size);
}

void cui_ammo_money::activate(u32 value, int amount, bool keep_shown, bool always)
{
    set_value_base(int(value));
    set_value_amount(amount);
    ui_fader::activate(keep_shown);
    // Stops the inherited draw from adding its own numbers; the draw() without arguments prints
    // the value itself and does not look at this flag.
    ignore_values = true;
    m_always = always;
}

namespace {

// Centred both ways, the rectangle in pixels.
constexpr u16 money_centred = 2 << ui_item::flag_h_alignment_shift | 2 << ui_item::flag_v_alignment_shift |
                               3 << ui_item::flag_fit_shift;
// Covers every bit of the two alignment fields and the fit field, so the item's old placement is
// cleared before the centred one is set.
constexpr u16 money_placement = 3 << ui_item::flag_h_alignment_shift | 3 << ui_item::flag_v_alignment_shift |
                               7 << ui_item::flag_fit_shift;

// The item is taken by value, so the new rectangle and flags do not reach the stored one. A null
// extent keeps the item's own size.
void draw_money_part(ui_item item, float x, float y, const _vec2<float>* extent, float opacity)
{
    item.rect.x = x;
    item.rect.y = y;
    if (extent) {
        item.rect.width = extent->x;
        item.rect.height = extent->y;
    }
    item.flags = u16((item.flags & ~money_placement) | money_centred);
    item.draw(opacity, nullptr, -1.0f);
}

} // namespace

void cui_ammo_money::draw()
{
    const float opacity = update();
    if (opacity < faded)
        return;
    const float w = ui_item::screen_width(), h = ui_item::screen_height();
    const float px = position.x * w / font_design_width, py = position.y * h / font_design_height;
    const _vec2<float> plate{size.x * w / font_design_width, size.y * h / font_design_height};
    draw_money_part(background, px, py, &plate, opacity);
    // Scaled on a copy, which leaves the configured icon as it was for saving and for the next
    // frame.
    ui_item shown_icon = icon;
    shown_icon.icon_scale = {0.9f, 0.9f};
    draw_money_part(shown_icon, px, 0.9f * py, nullptr, opacity);
    if (!m_font)
        return;
    m_font->set_sizei(font_size, false);
    m_font->set_color(text_color);
    m_font->set_h_alignment(urender::h_center);
    m_font->set_v_alignment(urender::v_center);
    // 0.45 is half of the 0.9 icon scale, so an icon 80 high puts the number 36 + 12 = 48 pixels
    // past the icon's centre.
    m_font->out(px, 0.9f * py + 0.45f * icon.rect.height + 12.0f, "%s", m_value_text.c_str());
    m_font->render(urender::font::rm_normal, 0);
}

// ---- ui_element ---------------------------------------------------------------------

void ui_element::load(u_archive& archive, const gtl::intrusive_ptr<urender::font>& font)
{
    m_font = font;
    font_size = archive.r_fp32(0, "font_size");
    font_pos = archive.r_vec2f(0, "font_pos");
    appearance = seconds_to_ms(archive.r_fp32(0, "appearance"));
    falloff = seconds_to_ms(archive.r_fp32(0, "falloff"));
    color_enabled = read_colour(archive, "color");
    color_disabled = read_colour(archive, "color_disabled");
    text_color = read_colour(archive, "text_color");
    text_color_disabled = read_colour(archive, "text_color_disabled");
    if (u_archive_ptr section = archive.do_r_section(0, "icon"))
        ui_item::load(*section);
}

void ui_element::save(u_archive& archive) const
{
    archive.w_fp32(0, "font_size", "fp32", font_size);
    archive.w_vec2f(0, "font_pos", "vec2f", font_pos);
    // Back to the seconds that load() reads: 250 is written as 0.25.
    archive.w_fp32(0, "appearance", "fp32", float(appearance) / 1000.0f);
    archive.w_fp32(0, "falloff", "fp32", float(falloff) / 1000.0f);
    write_colour(archive, "color", color_enabled);
    write_colour(archive, "color_disabled", color_disabled);
    write_colour(archive, "text_color", text_color);
    write_colour(archive, "text_color_disabled", text_color_disabled);
    if (u_archive_ptr section = archive.do_w_section(0, "icon", "section"))
        ui_item::save(*section);
}

void ui_element::activate()
{
    const u32 now = game_now();
    if (m_active) {
        // An element already on show is placed just past its fade-in, so it does not fade in again
        // while its window is renewed.
        m_start = now - falloff;
    } else {
        m_active = true;
        m_start = now;
    }
    m_duration = appearance;
}

void ui_element::activate(bool enabled, u32 shown_value)
{
    m_enabled = enabled;
    value = shown_value;
    activate();
}

void ui_element::deactivate()
{
    // Leaves only the last fall-off of the window: with 1000 and 200 the elapsed time becomes 800,
    // where the fade-out begins. The unsigned sum may wrap, and the later subtraction undoes that.
    m_start = game_now() + falloff - appearance;
    m_duration = appearance;
}

float ui_element::opacity()
{
    if (!m_active)
        return 0;
    const u32 t = game_now() - m_start;
    if (t > m_duration) {
        m_active = false;
        return 0;
    }
    // A fall-off of 0 has no fade: shown at once, gone at the window's end.
    float opacity = 1;
    // With a window of 1000 and a fall-off of 200, the opacity is 0.5 at 100 ms, 1 at 500 and 0.5
    // at 900. The time is never past the duration here, so the subtraction below cannot wrap.
    if (falloff != 0 && t < falloff)
        opacity = float(t) / float(falloff);
    else if (falloff != 0 && t + falloff >= m_duration)
        opacity = float(m_duration - t) / float(falloff);
    return opacity < 0.00001f ? 0 : opacity;
}

void ui_element::draw()
{
    // Must come before the test of m_active, because opacity() is what clears it when the window
    // ends.
    const float shown = opacity();
    if (!m_active)
        return;
    const u32 base = value != 0 ? color_enabled : color_disabled;
    const u32 alpha = u32(float(base >> 24) / 255.0f * shown * 255.0f);
    const u32 target = (!m_enabled || value == 0) ? color_disabled : color_enabled;
    // Moves 15 percent of the way on each draw, so the speed follows the frame rate. Steps under a
    // half round away, so a channel settles within 3 of its target. The alpha is masked off
    // because it is worked out separately.
    shown_color = calculate_interpolate(0.15f, shown_color, target) & 0x00FFFFFF;
    color = alpha << 24 | shown_color;
    if (m_font) {
        m_font->set_h_alignment(urender::h_center);
        m_font->set_color(color);
        m_font->set_sizep(font_size, false);
        // Maps a position of 0..1 to the font's -1..1 range: 0.25 becomes -0.5.
        m_font->outi(2 * font_pos.x - 1, 2 * font_pos.y - 1, "%d", int(value));
    }
    // Drawn at full opacity because the fade is already in the alpha of color.
    ui_item::draw(1.0f, nullptr, -1.0f);
}
