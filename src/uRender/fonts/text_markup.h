#pragma once
// The markup of localized texts: subtitles, hints, 3D texts, menu captions
// and HUD labels carry line breaks, time markers for video subtitles,
// controller buttons, input actions and values filled in when the text is
// shown (a countdown, load progress, texts the game supplies). parse_text
// turns a text into text units (subtitle_manager.h); process_text_unit
// gives a tag unit the glyph or key name of the player's current input
// device.
//
// A tag is '<', an optional '#', a name and '>'; names are matched without
// regard to case (A-Z of each character's low byte). A '<' without a '>'
// after it, and a name that is no tag, is plain text. Tags, in the order
// tried: the fixed names (tag_code), "time=" and a decimal number (1000 + N,
// held at the largest u32), the input service's action names (the action's
// id), then the game's context texts (igame::get_context_text), whose text
// is put in the unit.
//
// Words carry their trailing space; a unit with no space before it is
// glued to the one before (a tag written after a word stays on its line).
// Japanese text (the engine's language "jp") is cut a character at a time,
// brackets and small kana kept with their neighbours.
//
// Texts are decoded into buffers of 4,096 characters for parsing and 1,024
// for clipping and key names; longer texts are cut there, logged once per
// text.
//
// Threads: any thread that may read the string table and the input
// service's bindings (the HUD's frame step, the render passes). The
// countdown's end is an atomic; the record of texts already logged and the
// glyphs' texts (made once per table) each sit under a spin lock of their
// own, held only for the lookup.

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "uRender/fonts/subtitle_manager.h"

struct locale;
namespace localization {
class stable;
}

namespace subtitle_manager {

// ---- codes of text units ----
inline constexpr u32 code_plain = 0;
inline constexpr u32 code_br = 257;
inline constexpr u32 code_start = 259;
inline constexpr u32 code_left_thumb = 260;
inline constexpr u32 code_right_thumb = 261;
inline constexpr u32 code_left_thumb_left = 262;
inline constexpr u32 code_left_thumb_right = 263;
inline constexpr u32 code_left_shoulder = 264;
inline constexpr u32 code_right_shoulder = 265;
inline constexpr u32 code_left_trigger = 266;
inline constexpr u32 code_right_trigger = 267;
inline constexpr u32 code_x = 268;
inline constexpr u32 code_y = 269;
inline constexpr u32 code_a = 270;
inline constexpr u32 code_b = 271;
inline constexpr u32 code_dpad = 272;
inline constexpr u32 code_money = 273;
inline constexpr u32 code_value = 274;
inline constexpr u32 code_stick_left = 275;
inline constexpr u32 code_stick_right = 276;
inline constexpr u32 code_stick_left_hold = 277;
inline constexpr u32 code_stick_right_hold = 278;
inline constexpr u32 code_menu_ok = 279;
inline constexpr u32 code_menu_back = 280;
inline constexpr u32 code_menu_sell = 281;
inline constexpr u32 code_menu_buy = 282;
inline constexpr u32 code_menu_fight = 283;
inline constexpr u32 code_menu_hint = 284;
inline constexpr u32 code_menu_customize = 285;
inline constexpr u32 code_menu_back_game = 286;
inline constexpr u32 code_time = 1000;

inline constexpr u32 parse_capacity = 4096;
inline constexpr u32 clip_capacity = 1024;
// The text of a key whose name cannot be shown, and the text of an action
// no key is bound to.
inline constexpr const char* unknown_key_name = "???";
inline constexpr const char* key_not_defined = "$key_not_defined";

// What a word cutter found. `code` is -1 at the end of the text, 0 for a
// plain word, code_value for a substituted value (written to the cutter's
// buffer), else the tag's code.
struct cut_word {
    // Wide enough for every time marker (up to the largest u32).
    s64 code = -1;
    const wchar_t* end = nullptr;
    bool hold = false;
    bool glued = false;
};
// Cuts the word at `at` of `text` (a wide text ending with 0); a value is
// written to `out` (at most n - 1 characters and a 0).
cut_word get_next_word(const wchar_t* text, const wchar_t* at, wchar_t* out, u32 n);
cut_word get_next_word_jp(const wchar_t* text, const wchar_t* at, wchar_t* out, u32 n);

// Appends the units of `text` (stored form of `table`; null: the main
// table), with zero positions, times and lines.
void parse_text(text_units& units, const str_shared& text, const localization::stable* table = nullptr);
// A tag unit gets its glyph (the "symbols" font) or its key's name (the
// "menu" font) for the input device in use; other units stay as they are.
void process_text_unit(text_unit& unit);
// The glyph or key name of an input action, and the font to draw it (left
// as it is when no key is bound: "$key_not_defined").
str_shared get_appropriate_symbol(int action, urender::font*& font, bool hold);
// The display name of a key code: the mouse buttons' texts, the input
// service's name of the others, "???" for a name the table cannot show and
// for codes outside the input service's table. Encoded through the main
// table, or with `encoded` false as plain bytes.
str_shared get_key_name(int key, bool encoded);
// The confirm and cancel values swapped while the input service swaps
// circle and cross (adapt_key, subtitle_manager.h, does the keys).
int adapt_action(int value);

// Names and numbers in the string table's form (locale's kinds 4 and 5).
str_shared translate_name(const char* name, const localization::stable* table);
str_shared translate_name(const wchar_t* name, const localization::stable* table);
str_shared translate_number(int number);
// The locale's text decoded (main table) into out (n > 0 characters, 0
// ended).
void decode(const locale& text, wchar_t* out, u32 n);
// Tabs, line feeds and carriage returns become spaces in place; true when
// the table can show every character (a null text is valid).
bool is_valid_text(wchar_t* text, const localization::stable* table);
// Copies src to dst (n > 0) without tabs and carriage returns, each line
// feed as "<br>" (dropped with fewer than five places left); always ends
// dst with 0.
void clarify(const wchar_t* src, wchar_t* dst, u32 n);
// The part of `text` (stored form) that fits `width` pixels of `font`
// after `offset` pixels are scrolled off: the partly visible first
// character goes to `head` (offset then negative), the first that does not
// fit to `tail`. The whole text, offset unchanged, when it fits.
str_shared clip_text(const str_shared& text, urender::font* font, float& offset, str_shared& head, str_shared& tail,
                     float width);
// Starts the countdown "timer" shows: `ms` from now.
void init_timer(u32 ms);

} // namespace subtitle_manager
