#pragma once
// The subtitles of speech: made at start-up, gone at shut-down, their texts
// taken again from the string table after a language change.
//
// The manager also owns the fonts that the subtitles, hints and the loading
// screen draw with ("regular" twice, "typewriter", "symbols", "menu"),
// taken from the renderer (g_render->create_font) by create and dropped by
// destroy, and lays texts out into text units: pieces of one line drawn
// with one font at one position. A unit is a word; words are placed left
// to right with one space between them, a line ends at '\n' or where the
// next word would leave the rectangle. Words and the space between them are
// as wide as the font draws them (its glyphs' advances at its current size).
// Texts are in the string table's stored form: spaces and line breaks are
// the characters the table's map gives their indices.
//
// The manager also shows one hint at a time: a localized text in a design
// rectangle that script blocks show and hide (game thread), that fades in
// and out in the HUD's frame step and that the HUD draws (main thread). Its
// state is kept under the manager's spin lock.
//
// Main thread; the video thread clears them after each video.

#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "vEdiroz/services/locale.h"

namespace urender {
class font;
}

namespace subtitle_manager {

// Design space: positions are given in 1024 by 768 units.
inline constexpr float design_width = 1024;
inline constexpr float design_height = 768;

enum font_id : u32 { font_regular, font_regular2, font_typewriter, font_symbols, font_menu, font_count };

// A piece of laid-out text: its font, its text in the string table's
// stored form, its normalised position and its line (from 0). `code` is 0
// for text, else the markup it came from (text_markup.h): an input action
// (1..255), a tag (257..286) or a time marker (1000 + ms); `start` and
// `duration` (ms; 0: not timed) time a subtitle's unit; `hold` marks a tag
// written with "#", `glued` a unit no space precedes (no line breaks
// before it).
struct text_unit {
    urender::font* font = nullptr;
    str_shared text;
    float x = 0, y = 0;
    u32 code = 0;
    u32 start = 0;
    u32 duration = 0;
    u32 line = 0;
    u8 hold = 0;
    u8 glued = 0;
};
using text_units = u_hvector<text_unit, 4>;

void create();
void destroy();
// Takes the shown texts again from the current string table (the world
// texts refresh themselves: refresh_vs_text). Called where the game thread
// does not run the script blocks (the engine's serial step, or from them).
void retranslate();
// Drops the subtitles shown and queued (a map ends).
void clear();
// The hint line and the shown subtitles go (after a video).
void clear_hint();
void clear_subtitles();
// The key as the subtitles' "press to skip" reads it: the controller's A and
// B swapped while the input manager swaps circle and cross.
int adapt_key(int key);

// The font, or null while the renderer gave none.
urender::font* font(font_id id);
// The fonts' own sizes again (the loading screen changes them).
void apply_font_sizes();
// Draws the subtitles shown (over a video).
void render_subtitles();
// Starts fading the subtitles in (visible non-zero) or out over
// subtitle_fade_seconds; a request in the direction already taken changes
// nothing. The second argument is the caller's and not used.
void subtitle_visible(int visible, int);
inline constexpr float subtitle_fade_seconds = 0.25f;
// The step the HUD's frame runs (a task-pool job while the main thread
// waits): moves the fade one frame toward its target.
void update();
// The subtitles' opacity, 0 to 1 (any thread).
float subtitle_alpha();
// The three fonts of hints (the second "regular", "symbols", "menu") get
// the relative size (the symbols `symbols_scale` times it; only the first
// with the large-text setting), the colour and the alignment left, bottom;
// render_hint_fonts draws what they queued.
void set_hint_fonts(float size, float symbols_scale, u32 color);
void render_hint_fonts();
// Only those of the three that hold a drawn unit (one with text) of `drawn`,
// in the same order: flushing a font that queued nothing still costs a pass.
void render_hint_fonts(const text_units& drawn);

// A design rectangle (x, y, width, height) in normalised form: x and y
// from -1 to 1, width and height in the same scale.
_vec4<float> get_irect(const _vec4<float>& design);
// Lays `text` (stored form) out into `out` (emptied first) in the
// normalised rectangle, left-aligned from its top down, with
// `line_spacing` design units between lines;
// answers the size the text takes (normalised width, height) and writes
// the number of lines to `line_count` when given. Tags draw nothing.
// The list holds the units that draw (words, glyphs): line feeds and
// "br" tags have made their lines and are not kept.
// With a `now` (ms) other than 0 the units are timed: they start at
// `now`, and each time marker ("time=" N) starts the units after it at
// `now` + N; with 0 no unit is timed.
_vec2<float> get_subt_units(const str_shared& text, urender::font* font, const _vec4<float>& rect,
                            float line_spacing, text_units& out, u32 now = 0, u32* line_count = nullptr);
// The same for hints and status labels, the tags drawn as their glyphs or
// key names, aligned in the rectangle: horizontally by `h_align`
// (urender::h_left, h_right, h_center: 0, 1, 2), vertically by `v_align`
// (urender::v_bottom, v_top, v_center: 0, 1, 2; the block's bottom, top or
// middle at the rectangle's). Units are not timed.
// Each unit's y then places its text inside its line by the vertical
// alignment its font draws with (a bottom-aligned font's y is its line's
// top plus the font's height).
_vec2<float> get_hint_units(const str_shared& text, urender::font* font, const _vec4<float>& rect,
                            float line_spacing, int h_align, int v_align, text_units& out,
                            u32* line_count = nullptr);
// Lines and aligns a list already made (a caption's own units, a
// subtitle's at a later time): only the units active at `time` take part
// (see unit_active); the others keep their places. A word wider than the
// rectangle stands alone on its line; a glued unit never starts a line; a
// break ("br", or a line feed of the text) starts one, so a leading break
// leaves the first line empty. The line height is the tallest font among
// the units taking part plus the spacing. Answers the block's size and
// writes its lines to `line_count` when given; an empty list is 0 lines.
_vec2<float> align_units(text_units& units, const _vec4<float>& rect, float line_spacing, int h_align, int v_align,
                         u32* line_count = nullptr, u32 time = 0);
// A unit shows at `time` (ms): always at time 0, when it is not timed
// (start or duration 0), and else from its start to its start plus its
// duration, both included.
bool unit_active(const text_unit& unit, u32 time);
// Each timed group (units of one start) lasts until the next group starts;
// the last one until `end`.
void align_ttl(text_units& units, u32 end);
// The time a subtitle's units are measured against: `now` (ms) plus how
// far the playing video is (0 without one).
u32 layout_time(u32 now);
// The design units between lines of hints.
float hint_line_spacing();
// ---- the hint ----
// What the hints ask of the game: its difficulty (0 to 5) and whether its
// interface is shown. The game installs one at start-up and removes it at
// shut-down; without one the difficulty is 0 and the interface shown.
class hint_context {
public:
    virtual ~hint_context() = default;
    virtual u8 difficulty() const = 0;
    virtual bool game_ui_enabled() const = 0;
};
void install_hint_context(hint_context* context);

// The design width a hint takes when it is shown with a width of 1 or less.
inline constexpr float default_hint_width = 200;
// The time a hint takes to fade in or out.
inline constexpr float hint_fade_seconds = 0.5f;
// The design height of a hint's letters.
inline constexpr float hint_font_size = 26;

// Replaces the hint shown (any thread). Nothing while the game's interface
// is off or hints are not available. On difficulties 3 and 4 the key with
// "ranger_" in front is shown, and nothing when that key has no text.
// `rect` is (x, y, width, height) in design units.
void show_hint(const locale& hint, const _vec4<float>& rect, bool background);
// Fades the hint out when it is the one shown under that key (with
// "ranger_" in front on difficulties 3 and 4).
void hide_hint(const locale& hint);
// Allows or forbids hints; forbidding clears the hint shown.
void hints_available(bool available);
bool hints_available();
// Draws the hint with its fade (main thread, in the HUD's pass).
void render_hint();

// The hint as the draw takes it: the key shown, its design rectangle, its
// background request and opacity; `shown` clear when there is none.
struct hint_view {
    bool shown = false;
    str_shared key;
    _vec4<float> rect{0, 0, 0, 0};
    bool background = false;
    float alpha = 0;
};
hint_view current_hint();

// ---- world texts ----
// A line of text that a script block puts into the world (at an object) or
// onto the screen. The block owns the record and keeps it alive while it
// is listed; the manager keeps the pointer and draws it each frame. The
// list is kept under its own spin lock (any thread).
class world_text {
public:
    virtual ~world_text() = default;
    // The font the text is drawn with; a text without one is never listed.
    virtual const str_shared& font_name() const = 0;
    // The block takes its record out and puts it back anew (a language
    // change).
    virtual void refresh_text() = 0;
};
// Lists the text when its font name is not empty and it is not listed yet;
// the draw list is rebuilt.
void vs_add_wms(world_text* text);
// Takes the text out (the last one takes its place); nothing when it is not
// listed.
void vs_del_wms(const world_text* text);
// Empties the list and has every text that was in it refresh itself.
void refresh_vs_text();
// The texts listed, in list order, and whether the list changed since the
// draw list was last built.
u_vector<world_text*> world_texts();
bool world_texts_changed();

// Wide text in the string table's stored form (plain narrowing of
// characters below 256 without a table).
str_shared translate_name(const wchar_t* text);

} // namespace subtitle_manager
