#include "uRender/fonts/subtitle_manager.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "uRender/fonts/subtitle_manager_local.h"
#include "uRender/fonts/text_markup.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/services/stable.h"
#include "vEdiroz/services/stable_text.h"
#include "vEdiroz/window/window.h"

namespace subtitle_manager {

namespace {

// Written by the game thread (visible) and the HUD's frame step (alpha);
// read by the draw.
std::atomic<bool> s_fading_in{true};
std::atomic<float> s_alpha{1.0f};

constexpr const char* font_names[font_count] = {"regular", "regular", "typewriter", "symbols", "menu"};
constexpr float default_hint_line_spacing = 4;

gtl::intrusive_ptr<urender::font> s_fonts[font_count];

// The width of `text` as `font` draws it at its current size (the sum of
// its glyphs' advances), normalised: the window's width is 2.
float drawn_width(urender::font* font, const char* text)
{
    const float window_width = float(engine.window().width());
    return font && window_width > 0 ? font->size_of(text) / window_width * 2 : 0.0f;
}

// The character a text to lay out starts with and its bytes. A text in the
// stored form holds indices of the string table's character map, so its
// spaces and line breaks are found through the map (byte 32 is whatever
// character the map holds there); a text without a table is plain bytes.
localization::stable::stored_char char_at(const char* text)
{
    if (localization::g_stable && !localization::g_stable->cmap().empty())
        return localization::g_stable->decode_char(text);
    const u8 lead = u8(text[0]);
    if (lead >= localization::stable::single_byte_limit && text[1])
        return {0, 2};
    return {wchar_t(lead), lead ? 1u : 0u};
}

// Appends the units of one line of `text` (no line feeds in it) with
// `font`; with `glyphs` the tags take their glyphs or key names (hints,
// captions), else they draw nothing (subtitles). Units start at the
// running time, which a time marker moves to `now` + its milliseconds
// (with a `now` of 0 no unit is timed).
void collect_line(const str_shared& text, urender::font* font, bool glyphs, u32 now, u32& running, text_units& out)
{
    text_units words;
    parse_words(words, text, localization::g_stable);
    for (text_unit& word : words) {
        word.font = font;
        if (glyphs)
            process_text_unit(word);
        if (now != 0 && word.code >= code_time)
            running = u32(std::min<u64>(u64(now) + (word.code - code_time), 0xFFFFFFFFu));
        word.start = now != 0 ? running : 0;
        word.duration = 0;
        // What draws nothing (a marker, a tag without a glyph) only timed
        // the words after it; a break is kept for the lines.
        if (word.text.size() == 0 && word.code != code_br)
            continue;
        if (!grown(out.push_back(word), "text layout"))
            return;
    }
}

// The units of `text`: each line's (split at the table's line feeds), a
// line break between two lines.
void collect_units(const char* text, urender::font* font, bool glyphs, u32 now, text_units& out)
{
    u32 running = now;
    const char* line_start = text;
    for (const char* p = text;;) {
        const localization::stable::stored_char next = char_at(p);
        if (next.bytes && next.c != L'\n') {
            p += next.bytes;
            continue;
        }
        collect_line(str_shared(line_start, u32(p - line_start), 0), font, glyphs, now, running, out);
        if (!next.bytes)
            break;
        text_unit line_break;
        line_break.font = font;
        line_break.code = code_br;
        line_break.start = now != 0 ? running : 0;
        if (!grown(out.push_back(line_break), "text layout"))
            return;
        p += next.bytes;
        line_start = p;
    }
}

bool takes_part(const text_unit& unit, u32 time)
{
    return unit_active(unit, time) && (unit.text.size() != 0 || unit.code == code_br);
}

// The line height of the units taking part: the tallest of their fonts
// and the spacing, normalised.
float line_height_of(const text_units& units, float line_spacing, u32 time)
{
    float tallest = 0;
    for (const text_unit& unit : units)
        if (takes_part(unit, time) && unit.font)
            tallest = std::max(tallest, unit.font->get_size(false));
    return (tallest + line_spacing) / design_height * 2;
}

// The width of a space in the font; measured again only when the font
// changes from one unit to the next.
struct space_cache {
    const urender::font* font = nullptr;
    float width = 0;

    float of(urender::font* unit_font)
    {
        if (unit_font != font) {
            font = unit_font;
            width = drawn_width(unit_font, translate_name(L" ").c_str());
        }
        return width;
    }
};

// One line's units before alignment (indices into the list; units that do
// not take part may stand between them).
struct line_span {
    u32 first;
    u32 end;
    float width;
};

// Where in its line a unit's y puts the text, by how its font aligns a
// text to the y it is drawn at: a font that draws above its y (bottom
// aligned) is moved down by its height, one that centres on it by half the
// line, one that draws below it by the line's spacing.
float line_offset(const urender::font* font, float line_height)
{
    if (!font)
        return 0;
    const float height = font->get_size(false) / design_height * 2;
    switch (font->get_v_alignment()) {
    case urender::v_bottom:
        return height;
    case urender::v_center:
        return line_height / 2;
    default:
        return line_height - height;
    }
}

// Places the units taking part left to right from the rectangle's top
// left: a line break and a unit that would leave the rectangle (never a
// glued one, nor the first of a line) start a new line.
void break_lines(text_units& units, const _vec4<float>& rect, float line_height, u32 time, u_vector<line_span>& lines)
{
    space_cache space;
    float pen = 0;
    u32 first = 0;
    const auto close_line = [&](u32 end) {
        (void)grown(lines.push_back(line_span{first, end, pen}), "text layout");
        pen = 0;
        first = end;
    };
    for (u32 i = 0; i < units.size(); ++i) {
        text_unit& unit = units[i];
        if (!takes_part(unit, time))
            continue;
        if (unit.code == code_br) {
            close_line(i + 1);
            // A break stands at the start of the line it opens.
            unit.x = rect.x;
            unit.y = rect.y + float(lines.size()) * line_height;
            unit.line = lines.size();
            continue;
        }
        const float width = drawn_width(unit.font, unit.text.c_str());
        float gap = pen > 0 && !unit.glued ? space.of(unit.font) : 0;
        if (pen > 0 && !unit.glued && pen + gap + width > rect.z) {
            close_line(i);
            gap = 0;
        }
        unit.x = rect.x + pen + gap;
        unit.y = rect.y + float(lines.size()) * line_height;
        unit.line = lines.size();
        pen += gap + width;
    }
    // A list with nothing after its last break takes no further line.
    if (first < units.size() || lines.empty())
        close_line(units.size());
}

} // namespace

bool unit_active(const text_unit& unit, u32 time)
{
    return time == 0 || unit.start == 0 || unit.duration == 0 ||
           (unit.start <= time && u64(time) <= u64(unit.start) + unit.duration);
}

_vec2<float> align_units(text_units& units, const _vec4<float>& rect, float line_spacing, int h_align, int v_align,
                         u32* line_count, u32 time)
{
    if (line_count)
        *line_count = 0;
    if (units.empty())
        return {0, 0};
    const float line_height = line_height_of(units, line_spacing, time);
    u_vector<line_span> lines;
    break_lines(units, rect, line_height, time, lines);
    float widest = 0;
    for (const line_span& span : lines)
        widest = std::max(widest, span.width);
    const float height = float(lines.size()) * line_height;
    const float shift_y = v_align == urender::v_bottom ? rect.w - height
                          : v_align == urender::v_center ? (rect.w - height) / 2
                                                          : 0;
    for (const line_span& span : lines) {
        const float free = rect.z - span.width;
        const float shift_x = h_align == urender::h_right ? free : h_align == urender::h_center ? free / 2 : 0;
        for (u32 i = span.first; i < span.end && i < units.size(); ++i) {
            text_unit& unit = units[i];
            if (!takes_part(unit, time) || unit.text.size() == 0)
                continue;
            unit.x += shift_x;
            unit.y += shift_y + line_offset(unit.font, line_height);
        }
    }
    if (line_count)
        *line_count = lines.size();
    return {widest, height};
}

u32 layout_time(u32 now)
{
    return now + (g_game ? g_game->video_time.load(std::memory_order_relaxed) : 0);
}

void align_ttl(text_units& units, u32 end)
{
    u32 next_start = end;
    for (u32 i = units.size(); i-- > 0;) {
        text_unit& unit = units[i];
        if (i + 1 < units.size() && units[i + 1].start != unit.start)
            next_start = units[i + 1].start;
        unit.duration = next_start > unit.start ? next_start - unit.start : 0;
    }
}

namespace {

// The breaks have made their lines: the list keeps what draws.
void drop_breaks(text_units& units)
{
    u32 kept = 0;
    for (u32 i = 0; i < units.size(); ++i)
        if (units[i].code != code_br) {
            if (kept != i)
                units[kept] = std::move(units[i]);
            ++kept;
        }
    while (units.size() > kept)
        units.pop_back();
}

_vec2<float> layout(const str_shared& text, urender::font* font, const _vec4<float>& rect, float line_spacing,
                    int h_align, int v_align, bool glyphs, u32 now, u32* line_count, text_units& out)
{
    out.clear();
    if (line_count)
        *line_count = 0;
    collect_units(text.c_str() ? text.c_str() : "", font, glyphs, now, out);
    // A text without words takes no line.
    bool any_word = false;
    for (const text_unit& unit : out)
        any_word = any_word || unit.text.size() != 0;
    if (!any_word) {
        out.clear();
        return {0, 0};
    }
    const _vec2<float> block = align_units(out, rect, line_spacing, h_align, v_align, line_count, 0);
    drop_breaks(out);
    return block;
}

} // namespace

void create()
{
    for (u32 i = 0; i < font_count; ++i)
        s_fonts[i] = g_render->create_font(str_shared(font_names[i]));
}

void destroy()
{
    for (auto& font : s_fonts)
        font = nullptr;
}

// A language change: every world text puts itself back, taking its text in
// the new language. The engine runs it in its serial step, between the
// game thread's frames, so the blocks' records are not being used.
void retranslate()
{
    localization::clear_number_cache();
    refresh_vs_text();
}

void clear()
{
    clear_hint();
}

void clear_subtitles() {}

int adapt_key(int key)
{
    if (!g_input || !g_input->swap_circle_cross())
        return key;
    if (key == int(uinput::key_pad_a))
        return int(uinput::key_pad_b);
    if (key == int(uinput::key_pad_b))
        return int(uinput::key_pad_a);
    return key;
}

urender::font* font(font_id id)
{
    return id < font_count ? s_fonts[id].get() : nullptr;
}

void apply_font_sizes()
{
    for (auto& font : s_fonts)
        if (font)
            font->reset_size();
}

void render_subtitles() {}

void subtitle_visible(int visible, int)
{
    s_fading_in.store(visible != 0, std::memory_order_relaxed);
}

void update()
{
    const float step = engine.timing().delta() / subtitle_fade_seconds;
    const float alpha = s_alpha.load(std::memory_order_relaxed);
    const float next = s_fading_in.load(std::memory_order_relaxed) ? std::min(1.0f, alpha + step)
                                                                   : std::max(0.0f, alpha - step);
    s_alpha.store(next, std::memory_order_relaxed);
    step_hint(engine.timing().delta());
}

float subtitle_alpha()
{
    return s_alpha.load(std::memory_order_relaxed);
}

void set_hint_fonts(float size, float symbols_scale, u32 color)
{
    const struct {
        font_id id;
        float size;
        bool large_text;
    } fonts[] = {{font_regular2, size, true}, {font_symbols, size * symbols_scale, false}, {font_menu, size, false}};
    for (const auto& entry : fonts) {
        urender::font* hint_font = font(entry.id);
        if (!hint_font)
            continue;
        hint_font->set_sizei(entry.size, entry.large_text);
        hint_font->set_color(color);
        hint_font->set_h_alignment(urender::h_left);
        hint_font->set_v_alignment(urender::v_bottom);
    }
}

void render_hint_fonts()
{
    for (font_id id : {font_regular2, font_symbols, font_menu})
        if (urender::font* hint_font = font(id))
            hint_font->render(urender::font::rendermode(0), 0);
}

void render_hint_fonts(const text_units& drawn)
{
    for (font_id id : {font_regular2, font_symbols, font_menu}) {
        urender::font* hint_font = font(id);
        if (!hint_font)
            continue;
        for (const text_unit& unit : drawn)
            if (unit.font == hint_font && unit.text.size() != 0) {
                hint_font->render(urender::font::rendermode(0), 0);
                break;
            }
    }
}

_vec4<float> get_irect(const _vec4<float>& design)
{
    return {design.x / design_width * 2 - 1, design.y / design_height * 2 - 1, design.z / design_width * 2,
            design.w / design_height * 2};
}

_vec2<float> get_subt_units(const str_shared& text, urender::font* font, const _vec4<float>& rect,
                            float line_spacing, text_units& out, u32 now, u32* line_count)
{
    // Left and top: the block flows down from the rectangle's top, where
    // its callers put it (each places what follows below the block).
    return layout(text, font, rect, line_spacing, urender::h_left, urender::v_top, false, now, line_count, out);
}

_vec2<float> get_hint_units(const str_shared& text, urender::font* font, const _vec4<float>& rect,
                            float line_spacing, int h_align, int v_align, text_units& out, u32* line_count)
{
    return layout(text, font, rect, line_spacing, h_align, v_align, true, 0, line_count, out);
}

float hint_line_spacing()
{
    return default_hint_line_spacing;
}

str_shared translate_name(const wchar_t* text)
{
    return localization::translate_name(text, localization::g_stable);
}

} // namespace subtitle_manager
