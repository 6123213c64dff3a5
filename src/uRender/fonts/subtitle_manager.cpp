#include "uRender/fonts/subtitle_manager.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "uRender/fonts/subtitle_manager_local.h"
#include "uRender/fonts/text_markup.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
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

struct layout_metrics {
    float line_height;  // normalised
    float space_width;  // normalised
};

// The width of `text` as `font` draws it at its current size (the sum of
// its glyphs' advances), normalised: the window's width is 2.
float drawn_width(urender::font* font, const char* text)
{
    const float window_width = float(engine.window().width());
    return font && window_width > 0 ? font->size_of(text) / window_width * 2 : 0.0f;
}

layout_metrics metrics_of(urender::font* font, float line_spacing)
{
    const float size = font ? font->get_size(false) : 0.0f;
    return {(size + line_spacing) / design_height * 2, drawn_width(font, translate_name(L" ").c_str())};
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

// One line's words before alignment.
struct line_span {
    u32 first;
    u32 count;
    float width;
};

// The layout's pen over the lines of one text.
struct line_pen {
    u32 line = 0;
    float pen = 0;
    u32 first = 0;
};

// Places the markup units of one line of `text` (no line feeds in it) from
// the pen on; a "br" tag and a unit that would leave the rectangle start a
// new line (never before a glued unit). With `glyphs` the tags take their
// glyphs or key names (hints, captions), else they draw nothing
// (subtitles).
void place_line(const str_shared& text, urender::font* font, const _vec4<float>& rect, const layout_metrics& m,
                bool glyphs, line_pen& at, text_units& out, u_vector<line_span>& lines)
{
    const auto close_line = [&]() {
        grown(lines.push_back(line_span{at.first, out.size() - at.first, at.pen}), "text layout");
        ++at.line;
        at.pen = 0;
        at.first = out.size();
    };
    text_units words;
    parse_words(words, text, localization::g_stable);
    for (text_unit& word : words) {
        word.font = font;
        if (glyphs)
            process_text_unit(word);
        if (word.code == code_br) {
            close_line();
            continue;
        }
        if (word.text.size() == 0)
            continue;
        const float width = drawn_width(word.font, word.text.c_str());
        float gap = at.pen > 0 && !word.glued ? m.space_width : 0;
        if (at.pen > 0 && !word.glued && at.pen + gap + width > rect.z) {
            close_line();
            gap = 0;
        }
        text_unit* unit = out.emplace_back(word);
        if (!grown(unit != nullptr, "text layout"))
            return;
        unit->x = rect.x + at.pen + gap;
        unit->y = rect.y + float(at.line) * m.line_height;
        unit->line = at.line;
        at.pen += gap + width;
    }
}

// Splits `text` at its line feeds and places each line's units from the
// rectangle's top left; records each line's span.
void place_words(const char* text, urender::font* font, const _vec4<float>& rect, const layout_metrics& m, bool glyphs,
                 text_units& out, u_vector<line_span>& lines)
{
    line_pen at;
    const char* line_start = text;
    for (const char* p = text;;) {
        const localization::stable::stored_char next = char_at(p);
        if (next.bytes && next.c != L'\n') {
            p += next.bytes;
            continue;
        }
        place_line(str_shared(line_start, u32(p - line_start), 0), font, rect, m, glyphs, at, out, lines);
        if (!next.bytes)
            break;
        grown(lines.push_back(line_span{at.first, out.size() - at.first, at.pen}), "text layout");
        ++at.line;
        at.pen = 0;
        at.first = out.size();
        p += next.bytes;
        line_start = p;
    }
    // A text without words takes no line.
    if (!out.empty())
        grown(lines.push_back(line_span{at.first, out.size() - at.first, at.pen}), "text layout");
}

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

_vec2<float> layout(const str_shared& text, urender::font* font, const _vec4<float>& rect, float line_spacing,
                    int h_align, int v_align, bool glyphs, text_units& out)
{
    out.clear();
    const layout_metrics m = metrics_of(font, line_spacing);
    u_vector<line_span> lines;
    place_words(text.c_str() ? text.c_str() : "", font, rect, m, glyphs, out, lines);
    float widest = 0;
    for (const line_span& span : lines)
        widest = span.width > widest ? span.width : widest;
    const float height = float(lines.size()) * m.line_height;
    const float shift_y = v_align == urender::v_bottom ? rect.w - height
                          : v_align == urender::v_center ? (rect.w - height) / 2
                                                          : 0;
    for (const line_span& span : lines) {
        const float free = rect.z - span.width;
        const float shift_x = h_align == urender::h_right ? free : h_align == urender::h_center ? free / 2 : 0;
        for (u32 i = span.first; i < span.first + span.count && i < out.size(); ++i) {
            out[i].x += shift_x;
            out[i].y += shift_y + line_offset(out[i].font, m.line_height);
        }
    }
    return {widest, height};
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

_vec4<float> get_irect(const _vec4<float>& design)
{
    return {design.x / design_width * 2 - 1, design.y / design_height * 2 - 1, design.z / design_width * 2,
            design.w / design_height * 2};
}

_vec2<float> get_subt_units(const str_shared& text, urender::font* font, const _vec4<float>& rect,
                            float line_spacing, text_units& out)
{
    return layout(text, font, rect, line_spacing, 0, 0, false, out);
}

_vec2<float> get_hint_units(const str_shared& text, urender::font* font, const _vec4<float>& rect,
                            float line_spacing, int h_align, int v_align, text_units& out)
{
    return layout(text, font, rect, line_spacing, h_align, v_align, true, out);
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
