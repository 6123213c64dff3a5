/*
 * Cuts localized texts into units and later gives the tag units the glyph or key name that fits
 * the input device. A text is decoded to wide characters with the byte offset of each one noted,
 * then walked by the general or the Japanese word cutter. Plain words are copied out of the stored
 * bytes, substituted values are encoded afresh, and other tags leave just a code in their unit.
 * process_text_unit turns that code into text in a separate step and leaves the code in place, so
 * it can run again on the same unit. One number range serves all codes: 1 to 255 are input
 * actions, 257 to 286 the named tags and values, and time markers start at 1000.
 */
#include "uRender/fonts/text_markup.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/containers/u_vector.h"
#include "core/log/log.h"
#include "core/threading/mutex.h"
#include "core/u_core.h"
#include "uRender/fonts/subtitle_manager_local.h"
#include "uRender/front/font.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/services/locale.h"
#include "vEdiroz/services/stable.h"
#include "vEdiroz/services/stable_text.h"

namespace subtitle_manager {

namespace {

using localization::stable;

// Counts the closing 0, so a tag name holds at most 1,023 characters.
constexpr u32 tag_name_capacity = 1024;

struct named_tag {
    std::string_view name;
    u32 code;
};
// After "menu_ok" and "menu_back", in the order they are tried.
constexpr named_tag fixed_tags[] = {
    {"br", code_br},
    {"start", code_start},
    {"xpad_left_thumb", code_left_thumb},
    {"xpad_right_thumb", code_right_thumb},
    {"xpad_y", code_y},
    {"xpad_left_thumb_left", code_left_thumb_left},
    {"xpad_left_thumb_right", code_left_thumb_right},
    {"xpad_left_shoulder", code_left_shoulder},
    {"xpad_right_shoulder", code_right_shoulder},
    {"xpad_left_trigger", code_left_trigger},
    {"xpad_right_trigger", code_right_trigger},
    {"xpad_a", code_a},
    {"xpad_b", code_b},
    {"xpad_x", code_x},
    {"xpad_dpad", code_dpad},
    {"money", code_money},
    {"stick_left", code_stick_left},
    {"stick_right", code_stick_right},
    {"stick_left_hold", code_stick_left_hold},
    {"stick_right_hold", code_stick_right_hold},
    {"menu_buy", code_menu_buy},
    {"menu_sell", code_menu_sell},
    {"menu_fight", code_menu_fight},
    {"menu_hint", code_menu_hint},
    {"menu_customize", code_menu_customize},
    {"menu_back_game", code_menu_back_game},
};

// Characters that must not end a line: get_next_word_jp puts the character that follows into the
// same unit.
constexpr wchar_t jp_begining_symbols[] = {0x2018, 0x201C, 0xFF08, 0x3014, 0xFF3B, 0xFF5B, 0x3008, 0x226A, 0x300C,
                                           0x300E, 0x3010, 0xFFE5, 0xFF04, 0xFFE0, 0xFFE1, 0xFF20, 0x3012, 0x266F};
// Characters that must not start a line: they join the character before them. Some entries appear
// twice, which does not matter to the linear search.
constexpr wchar_t jp_ending_symbols[] = {
    0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF01, 0x2019, 0x201D, 0xFF09, 0x3015, 0xFF3D, 0xFF5D,
    0x3009, 0x226B, 0x300D, 0x300F, 0x3011, 0x002C, 0x002E, 0x003F, 0x0021, 0x3005, 0x30FC, 0x3041, 0x3043, 0x3045,
    0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3,
    0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x3093, 0x30F3, 0x30FC, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3,
    0x30E3, 0x30E5, 0x30E7, 0x30F3, 0x309B, 0x309C, 0x0025, 0x30FD, 0x30FE, 0x309D, 0x309E, 0x3003, 0x2032, 0x2033,
    0x2103, 0x00B0};
// Both asserts count entries, repeated ones included, so an edit to a table has to change its
// number here too.
static_assert(sizeof(jp_begining_symbols) / sizeof(wchar_t) == 18);
static_assert(sizeof(jp_ending_symbols) / sizeof(wchar_t) == 72);

template <u32 N>
bool listed(const wchar_t (&table)[N], wchar_t c)
{
    for (wchar_t entry : table)
        if (entry == c)
            return true;
    return false;
}

// The countdown's end on the performance counter's millisecond clock; 0
// when none was set.
std::atomic<u64> s_timer_end{0};

u64 clock_ms()
{
    return SDL_GetTicks64();
}

bool has_map(const stable* table)
{
    return table && !table->cmap().empty();
}

// The texts already cut, by CRC, so that each cut is logged once.
class reported_texts {
public:
    // The search and the insertion happen under one hold of the lock, so two threads cutting the
    // same text cannot both be told it is new.
    bool first(u32 crc)
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        for (u32 seen : m_crcs)
            if (seen == crc)
                return false;
        // The record stops growing at 256 entries, which bounds both its memory and the linear
        // search above.
        if (m_crcs.size() < limit)
            (void)grown(m_crcs.push_back(crc), "cut texts");
        return true;
    }

private:
    static constexpr u32 limit = 256;
    threading::spin_lock m_lock;
    u_vector<u32> m_crcs;
};

reported_texts s_cut_texts;

// Decodes the stored text into out (n > 0), at most n - 1 characters;
// answers whether characters were left over. With `offsets` (n entries)
// each character's first byte in the stored text is noted, and after the
// last one the end of what was decoded, so that words are cut from the
// stored text as it stands.
bool decode_stored(const str_shared& stored, wchar_t* out, u32 n, const stable* table, u32* offsets = nullptr)
{
    const char* text = stored.c_str() ? stored.c_str() : "";
    const char* at = text;
    // Without a character map each stored byte is one character. The cast through u8 below keeps
    // bytes from 0x80 up from turning into negative values where char is signed.
    const bool mapped = has_map(table);
    u32 written = 0;
    bool more = false;
    while (*at) {
        wchar_t c;
        u32 bytes;
        if (mapped) {
            const stable::stored_char next = table->decode_char(at);
            c = next.c;
            bytes = next.bytes;
        } else {
            c = wchar_t(u8(*at));
            bytes = 1;
        }
        // A character of zero bytes would leave the position where it is and the loop would not
        // end.
        if (!bytes)
            break;
        // A character that decodes to 0 is left out, since it would end the wide text early. Its
        // bytes are still stepped over and fall into the span of the character before it.
        if (c) {
            // One place is kept for the closing 0. With n = 4 the four letters "abcd" give "abc",
            // offsets 0, 1, 2, 3 and the answer true; a text of exactly three letters answers
            // false.
            if (written + 1 >= n) {
                more = true;
                break;
            }
            if (offsets)
                offsets[written] = u32(at - text);
            out[written++] = c;
        }
        at += bytes;
    }
    out[written] = 0;
    if (offsets)
        offsets[written] = u32(at - text);
    return more;
}

void decode_logged(const str_shared& stored, wchar_t* out, u32 n, const stable* table, u32* offsets = nullptr)
{
    // The order of the two tests matters: a CRC is recorded only after a cut has happened. The
    // record does not hold n, so a text logged for one buffer size is not logged again for
    // another.
    if (decode_stored(stored, out, n, table, offsets) && s_cut_texts.first(stored.crc()))
        rlog("! text markup: a text longer than %u characters is cut there (\"%.24s...\")", unsigned(n - 1),
             stored.c_str());
}

// The stored form of `length` characters at `text`.
str_shared encode_span(const wchar_t* text, u32 length, const stable* table)
{
    // The span usually lies in the middle of a longer text, while translate_name takes no length,
    // so the characters are copied to a buffer that can be ended with 0.
    wchar_t word[parse_capacity];
    if (length >= parse_capacity)
        length = parse_capacity - 1;
    std::memcpy(word, text, length * sizeof(wchar_t));
    word[length] = 0;
    return localization::translate_name(word, table);
}

str_shared encode_text(const char* ascii)
{
    wchar_t wide[64];
    u32 i = 0;
    for (; ascii[i] && i + 1 < 64; ++i)
        wide[i] = wchar_t(u8(ascii[i]));
    wide[i] = 0;
    return localization::translate_name(wide, nullptr);
}

bool swap_circle_cross()
{
    return g_input && g_input->swap_circle_cross();
}

// Writes the decimal into out (n > 0).
void write_number(s64 value, wchar_t* out, u32 n)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    u32 i = 0;
    for (; digits[i] && i + 1 < n; ++i)
        out[i] = wchar_t(digits[i]);
    out[i] = 0;
}

s64 timer_seconds_left()
{
    const u64 end = s_timer_end.load(std::memory_order_relaxed);
    const u64 now = clock_ms();
    // Tested before the subtraction because both values are unsigned: an end that has passed would
    // wrap to a huge remainder.
    if (end == 0 || now >= end)
        return 0;
    // Rounds up, so 0 appears only once the time has run out: 1 ms left shows 1, 1000 ms show 1
    // and 1001 ms show 2.
    return s64((end - now + 999) / 1000);
}

s64 load_progress()
{
    // The second counter adds a fifth of its value, and the sum is held at 99: 80 and 100 make 80
    // + 20 = 100, shown as 99.
    const u64 sum = u64(core.load_progress.load()) + core.loading_progress.load() / 5;
    return sum > 99 ? 99 : s64(sum);
}

// The value tags: the text written to out, or false for another name.
bool value_tag(std::string_view name, wchar_t* out, u32 n)
{
    // The number is fixed at the moment the text is parsed. A countdown on the screen moves on
    // only when its text is parsed again.
    if (name == "timer")
        write_number(timer_seconds_left(), out, n);
    else if (name == "download_progress")
        write_number(s32(core.download_progress.load()), out, n);
    else if (name == "load_progress")
        write_number(load_progress(), out, n);
    else
        return false;
    return true;
}

// "time=" and a decimal: the code of the marker, held at the largest u32;
// -1 when the name is something else.
s64 time_marker(const char* name)
{
    static constexpr char prefix[] = "time=";
    if (std::strncmp(name, prefix, sizeof prefix - 1) != 0)
        return -1;
    const char* digits = name + sizeof prefix - 1;
    if (!*digits)
        return -1;
    // Leaves room for code_time, so that the finished code still fits the u32 of a text unit.
    constexpr u64 largest = 0xFFFFFFFFull - code_time;
    u64 ms = 0;
    for (const char* d = digits; *d; ++d) {
        if (*d < '0' || *d > '9')
            return -1;
        ms = ms * 10 + u64(*d - '0');
        // Held inside the loop rather than after it, so that a long row of digits cannot overflow
        // the u64. "time=1500" gives 1000 + 1500 = 2500.
        if (ms > largest)
            ms = largest;
    }
    return s64(code_time + ms);
}

int action_id(const char* name)
{
    const u_token* actions = g_input ? g_input->get_action_names() : nullptr;
    // The list ends at an entry with a null name. A missing input service gives a null list and
    // the answer 0, which tag_code takes as no action.
    for (const u_token* a = actions; a && a->name; ++a)
        if (SDL_strcasecmp(a->name, name) == 0)
            return int(a->value);
    return 0;
}

bool context_text(const char* name, wchar_t* out, u32 n)
{
    locale text;
    if (!g_game || !g_game->get_context_text(name, text))
        return false;
    decode(text, out, n);
    return true;
}

// The code of the tag `name` (lowered); -1 when it is none.
s64 tag_code(const char* name, wchar_t* out, u32 n)
{
    // Lengths first: most names are compared in a step or two.
    const std::string_view tag(name);
    // The swap is settled while parsing, so the unit already carries the other code; text parsed
    // before the setting changes keeps its old one.
    if (tag == "menu_ok")
        return swap_circle_cross() ? code_menu_back : code_menu_ok;
    if (tag == "menu_back")
        return swap_circle_cross() ? code_menu_ok : code_menu_back;
    // A name found here hides an action or a context text of the same name, because those are
    // asked for further down.
    for (const named_tag& fixed : fixed_tags)
        if (tag == fixed.name)
            return fixed.code;
    if (value_tag(tag, out, n))
        return code_value;
    if (const s64 marker = time_marker(name); marker >= 0)
        return marker;
    // The id becomes the unit's code as it is. process_text_unit treats 1 to 255 as actions, so an
    // id from 257 on would be read as one of the named tags.
    if (const int action = action_id(name); action > 0)
        return action;
    if (context_text(name, out, n))
        return code_value;
    return -1;
}

// A tag at `at` ('<'): its code and end, or code -1 when it is none.
cut_word try_tag(const wchar_t* at, wchar_t* out, u32 n)
{
    // The search runs across spaces and further '<' signs. In "a < b <br>" the first try sees the
    // name " b <br", which is no tag; that '<' becomes plain text and the cutter tries again at
    // the second one.
    const wchar_t* close = at + 1;
    while (*close && *close != L'>')
        ++close;
    if (!*close)
        return {};
    const wchar_t* first = at + 1;
    // The mark is accepted before any name, but it changes the result for actions alone, and there
    // just for the two thumb keys in pad_key_glyph.
    const bool hold = *first == L'#';
    if (hold)
        ++first;
    // Checked before copying: it keeps the loop below inside the buffer and leaves a place for the
    // closing 0.
    if (u32(close - first) >= tag_name_capacity)
        return {};
    char name[tag_name_capacity];
    u32 length = 0;
    for (const wchar_t* c = first; c < close; ++c) {
        char b = char(u32(*c) & 0xFF);
        name[length++] = b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b;
    }
    name[length] = 0;
    // Clears what an earlier value tag left in the shared buffer.
    if (n > 0)
        out[0] = 0;
    const s64 code = tag_code(name, out, n);
    if (code < 0)
        return {};
    return {code, close + 1, hold, false};
}

bool glued_at(const wchar_t* text, const wchar_t* at)
{
    // The first test also protects the read of at[-1] at the start of the text. In "ab<xpad_a>cd"
    // the tag is glued to "ab", while "cd" is not glued because a '>' stands before it.
    return at != text && at[-1] != L' ' && at[-1] != L'>' && at[0] != L' ';
}

bool japanese()
{
    const str_shared& language = engine.language();
    return language.c_str() && std::strcmp(language.c_str(), "jp") == 0;
}

urender::font* symbols()
{
    return font(font_symbols);
}

urender::font* key_font()
{
    return font(font_menu);
}

// The glyphs' one-character texts in the main table's stored form, made
// once per table (made again when the main table is another one or its
// map changed: a language switch).
class glyph_texts {
public:
    str_shared get(char character)
    {
        const u8 index = u8(character) & 0x7F;
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        const stable* table = localization::g_stable;
        const u32 map_size = table ? table->cmap().size() : 0;
        // The pointer alone does not show a map that was reloaded into the same table object, so
        // the map's size is compared as well. m_table serves for this comparison and is not
        // dereferenced.
        if (table != m_table || map_size != m_map_size) {
            for (str_shared& text : m_texts)
                text = str_shared();
            m_table = table;
            m_map_size = map_size;
        }
        // An empty text marks a slot not made yet. The slot is filled under the lock, so two
        // threads do not write it at once.
        if (m_texts[index].size() == 0) {
            const char text[2] = {character, 0};
            m_texts[index] = encode_text(text);
        }
        return m_texts[index];
    }

private:
    threading::spin_lock m_lock;
    const stable* m_table = nullptr;
    u32 m_map_size = 0;
    str_shared m_texts[128];
};

glyph_texts s_glyphs;

str_shared glyph(const char* character, urender::font*& into)
{
    into = symbols();
    return s_glyphs.get(character[0]);
}

str_shared key_name_in(int key, urender::font*& into)
{
    into = key_font();
    return get_key_name(key, true);
}

bool gamepad_mode()
{
    return g_input && g_input->gamepad_mode();
}

bool thumbs_swapped()
{
    return g_input && g_input->swap_left_right_thumbs();
}

// The shoulder and trigger glyphs as shown: themselves while the input
// service answers true, their partners otherwise.
const char* shoulder_glyph(u32 code)
{
    // With no input service the glyphs stay as they are. When the answer is false, shoulder and
    // trigger trade places on the same side: the left shoulder shows "]" and the left trigger "_".
    const bool own = !g_input || g_input->swap_trigger_shoulder();
    switch (code) {
    case code_left_shoulder:
        return own ? "_" : "]";
    case code_right_shoulder:
        return own ? "`" : "^";
    case code_left_trigger:
        return own ? "]" : "_";
    default:
        return own ? "^" : "`";
    }
}

const char* thumb_glyph(bool left, bool hold)
{
    // The sides are exchanged before the hold form is picked, so a held left thumb shows "h" while
    // the thumbs are swapped.
    if (thumbs_swapped())
        left = !left;
    if (left)
        return hold ? "j" : "L";
    return hold ? "h" : "C";
}

// The glyph of a tag code, or null for codes that have none.
const char* tag_glyph(u32 code)
{
    const bool swapped_buttons = swap_circle_cross();
    switch (code) {
    case code_start:
        return ">";
    case code_left_thumb:
        return thumb_glyph(true, false);
    case code_right_thumb:
        return thumb_glyph(false, false);
    case code_left_thumb_left:
    case code_left_thumb_right:
        // The comparison works as an exclusive or: swapping the thumbs turns "S" into "O" and "O"
        // into "S". The stick codes further down do not depend on that setting.
        return (code == code_left_thumb_left) != thumbs_swapped() ? "S" : "O";
    case code_left_shoulder:
    case code_right_shoulder:
    case code_left_trigger:
    case code_right_trigger:
        return shoulder_glyph(code);
    case code_x:
        return "X";
    case code_y:
        return "Y";
    case code_a:
        return swapped_buttons ? "B" : "A";
    case code_b:
        return swapped_buttons ? "A" : "B";
    case code_dpad:
        return "l";
    case code_money:
        return "-";
    case code_stick_left:
        return "k";
    case code_stick_right:
        return "i";
    case code_stick_left_hold:
        return "j";
    case code_stick_right_hold:
        return "h";
    default:
        return nullptr;
    }
}

// What one menu tag shows on each device. pad_glyph wins when it is set; a row without it needs a
// pad_code for which tag_glyph has an answer, since glyph reads the first character without a null
// check.
struct menu_tag {
    u32 code;
    u32 pad_code;    // the tag whose glyph a gamepad shows
    const char* pad_glyph;  // or this glyph
    int key;         // the keyboard key named otherwise
};
constexpr menu_tag menu_tags[] = {
    {code_menu_ok, code_a, nullptr, 18},        {code_menu_buy, code_a, nullptr, 18},
    {code_menu_back, code_b, nullptr, 1},       {code_menu_sell, 0, "X", 33},
    {code_menu_fight, 0, "X", 33},              {code_menu_hint, 0, "Y", 16},
    {code_menu_customize, 0, "X", 46},          {code_menu_back_game, 0, "]", 44},
};

// The gamepad key's glyph (get_appropriate_symbol); null for none.
const char* pad_key_glyph(int key, bool hold)
{
    // Covers 257 to 272 without a gap, the same range for which get_appropriate_symbol picks the
    // symbols font. The face buttons 267 to 270 are not exchanged by the circle and cross setting,
    // unlike code_a and code_b.
    switch (key) {
    case 257:
        return "m";
    case 258:
        return "q";
    case 259:
        return "s";
    case 260:
        return "o";
    case 261:
        return ">";
    case 262:
        return "<";
    case 263:
        return thumb_glyph(true, hold);
    case 264:
        return thumb_glyph(false, hold);
    case 265:
        return shoulder_glyph(code_left_shoulder);
    case 266:
        return shoulder_glyph(code_right_shoulder);
    case 271:
        return shoulder_glyph(code_left_trigger);
    case 272:
        return shoulder_glyph(code_right_trigger);
    case 267:
        return "A";
    case 268:
        return "B";
    case 269:
        return "X";
    case 270:
        return "Y";
    default:
        return nullptr;
    }
}

} // namespace

// ---- cutting words ------------------------------------------------------------------------

cut_word get_next_word(const wchar_t* text, const wchar_t* at, wchar_t* out, u32 n)
{
    if (!at || !*at)
        return {};
    // Worked out before the tag is tried, as the same answer serves a tag and a plain word.
    const bool glued = glued_at(text, at);
    if (*at == L'<') {
        cut_word tag = try_tag(at, out, n);
        if (tag.code >= 0) {
            tag.glued = glued;
            return tag;
        }
    }
    // The first character is taken unseen. That way a '<' that opened no tag moves the walk
    // forward, and a second space leads the next word: "a  b" is cut into "a " and " b".
    const wchar_t* end = at + 1;
    while (*end && *end != L' ' && *end != L'<')
        ++end;
    if (*end == L' ')
        ++end;
    return {0, end, false, glued};
}

cut_word get_next_word_jp(const wchar_t* text, const wchar_t* at, wchar_t* out, u32 n)
{
    if (!at || !*at)
        return {};
    if (*at == L'<') {
        const cut_word tag = get_next_word(text, at, out, n);
        // Code 0 means the '<' opened no tag. The word found there is thrown away and the text is
        // cut again by the rules below.
        if (tag.code != 0)
            return {tag.code, tag.end, tag.hold, false};
    }
    const wchar_t c = *at;
    if (c > 0x80 || c == L' ') {
        const wchar_t next = at[1];
        // At most one neighbour is taken. An opening bracket, a letter and a full stop give two
        // units: bracket with letter, then the full stop alone. An opening symbol does not take a
        // following '<', which may start a tag.
        const bool keeps_next = next && ((listed(jp_begining_symbols, c) && next != L'<') ||
                                         (listed(jp_ending_symbols, next) && c != L'>'));
        return {0, at + (keeps_next ? 2 : 1), false, false};
    }
    const wchar_t* end = at + 1;
    // Characters up to 0x80 stay together as one word, so Latin words and numbers are not split.
    // The space is left out and becomes a unit of its own.
    while (*end && *end <= 0x80 && *end != L' ' && *end != L'<')
        ++end;
    return {0, end, false, false};
}

namespace {

// parse_text's walk; with `trimmed` a plain word loses its spaces (a word
// of spaces alone is dropped): the layout puts one space between units
// that are not glued.
void cut_units(text_units& units, const str_shared& text, const localization::stable* table, bool trimmed)
{
    if (!table)
        table = localization::g_stable;
    // This and the two other arrays of 4,096 entries take tens of kilobytes of stack, which the
    // calling thread must have to spare.
    wchar_t wide[parse_capacity];
    u32 offsets[parse_capacity];
    decode_logged(text, wide, parse_capacity, table, offsets);
    const char* stored = text.c_str() ? text.c_str() : "";
    const bool jp = japanese();
    wchar_t value[parse_capacity];
    for (const wchar_t* at = wide; *at;) {
        const cut_word word = jp ? get_next_word_jp(wide, at, value, parse_capacity)
                                 : get_next_word(wide, at, value, parse_capacity);
        // Besides the end of the text this catches a cutter that did not advance, which would keep
        // the loop running forever.
        if (word.code < 0 || !word.end || word.end <= at)
            break;
        const wchar_t* first = at;
        const wchar_t* last = word.end;
        // Moved on before the trimming, so that the continue for a word of spaces goes to the next
        // word. The trimming changes first and last alone.
        at = word.end;
        if (trimmed && word.code == code_plain) {
            while (first < last && *first == L' ')
                ++first;
            while (last > first && last[-1] == L' ')
                --last;
            if (first == last)
                continue;
        }
        text_unit* unit = units.emplace_back();
        // The units appended so far stay in the list when it cannot grow.
        if (!grown(unit != nullptr, "text units"))
            return;
        // Offsets are in bytes and first and last in characters: if the second of two characters
        // is stored in two bytes, the offsets are 0, 1, 3 and the word is the bytes from 0 up to
        // 3.
        if (word.code == code_plain) {
            // The word's own stored bytes, not encoded again.
            const u32 from = offsets[first - wide], to = offsets[last - wide];
            unit->text = str_shared(stored + from, to - from, 0);
        }
        else if (word.code == code_value)
            unit->text = localization::translate_name(value, table);
        else {
            // Text and font are left for process_text_unit. The narrowing loses nothing, as
            // time_marker holds its codes within a u32.
            unit->code = u32(word.code);
            unit->hold = word.hold;
        }
        unit->glued = word.glued;
    }
}

} // namespace

void parse_text(text_units& units, const str_shared& text, const localization::stable* table)
{
    cut_units(units, text, table, false);
}

void parse_words(text_units& units, const str_shared& text, const localization::stable* table)
{
    cut_units(units, text, table, true);
}

// ---- glyphs and key names ---------------------------------------------------------------------

void process_text_unit(text_unit& unit)
{
    const u32 code = unit.code;
    // Actions go first because their glyph depends on the current binding, unlike the fixed codes
    // below.
    if (code >= 1 && code <= 255) {
        unit.text = get_appropriate_symbol(int(code), unit.font, unit.hold != 0);
        return;
    }
    for (const menu_tag& tag : menu_tags) {
        if (tag.code != code)
            continue;
        if (!gamepad_mode())
            unit.text = key_name_in(tag.key, unit.font);
        else
            unit.text = glyph(tag.pad_glyph ? tag.pad_glyph : tag_glyph(tag.pad_code), unit.font);
        return;
    }
    // Line breaks, time markers and plain words have no glyph, so their units pass through
    // unchanged.
    if (const char* character = tag_glyph(code))
        unit.text = glyph(character, unit.font);
}

str_shared get_appropriate_symbol(int action, urender::font*& into, bool hold)
{
    // A key the HUD names for the action comes before the player's binding; -1 stands for no key
    // in both answers.
    int key = g_game && g_game->hud ? g_game->hud->get_popup_key_id(action) : -1;
    if (key == -1 && g_input)
        key = g_input->get_binding(action, gamepad_mode() ? 1 : 0);
    if (key == -1)
        return locale{str_shared(key_not_defined)}.value();
    // Set after the return above, so an unbound action leaves the caller's font alone. Keys
    // outside both 0 to 247 and 257 to 272 end with an empty text in the menu font.
    into = key >= 257 && key <= 272 ? symbols() : key_font();
    if (key >= 0 && key <= 247)
        return get_key_name(key, true);
    const char* character = pad_key_glyph(key, hold);
    return character ? s_glyphs.get(character[0]) : str_shared();
}

str_shared get_key_name(int key, bool encoded)
{
    static constexpr const char* mouse_texts[] = {"$lmb",     "$rmb",     "$mmb",     "$mouse_3",
                                                  "$mouse_4", "$mouse_5", "$mouse_6", "$mouse_7"};
    wchar_t name[clip_capacity];
    name[0] = 0;
    // The mouse buttons have texts in the string table: key 240 is "$lmb" and key 247 "$mouse_7".
    if (key >= 240 && key <= 247) {
        const str_shared text = locale{str_shared(mouse_texts[key - 240])}.value();
        if (encoded)
            return text;
        decode_stored(text, name, clip_capacity, localization::g_stable);
    } else {
        const stable* table = localization::g_stable;
        const bool known = g_input && u32(key) < uinput::key_count;
        if (known) {
            const char* input_locale = g_input->get_input_locale();
            // The name in the input locale's language is asked for only if that locale is one of
            // the engine's languages.
            bool listed_locale = false;
            for (const language_type_rec& language : engine.languages())
                listed_locale |= input_locale && language.name == str_shared(input_locale);
            g_input->get_key_name(key, listed_locale, name);
            name[clip_capacity - 1] = 0;
            // A name counts as shown when it is not empty and the main table has all its
            // characters.
            const auto shown = [&] {
                if (!name[0])
                    return false;
                for (const wchar_t* c = name; *c; ++c)
                    if (!localization::valid_char(table, *c))
                        return false;
                return true;
            };
            if (!shown() && listed_locale) {
                name[0] = 0;
                g_input->get_key_name(key, false, name);
                name[clip_capacity - 1] = 0;
            }
            if (!shown())
                name[0] = 0;
        }
        if (!name[0]) {
            u32 i = 0;
            for (; unknown_key_name[i]; ++i)
                name[i] = wchar_t(unknown_key_name[i]);
            name[i] = 0;
        }
        if (encoded)
            return localization::translate_name(name, table);
    }
    // Keeps the low byte of each character, so the plain form is faithful up to 0xFF and no
    // further.
    char narrow[clip_capacity];
    u32 length = 0;
    for (; name[length] && length + 1 < clip_capacity; ++length)
        narrow[length] = char(u32(name[length]) & 0xFF);
    return str_shared(narrow, length, 0);
}

// Exchanges 279 and 280 and passes other values through; applying it twice under the same setting
// gives the first value back.
int adapt_action(int value)
{
    if (!swap_circle_cross())
        return value;
    if (value == int(code_menu_ok))
        return int(code_menu_back);
    if (value == int(code_menu_back))
        return int(code_menu_ok);
    return value;
}

// ---- names, numbers and texts ------------------------------------------------------------------

str_shared translate_name(const char* name, const localization::stable* table)
{
    return localization::translate_name(name, table);
}

str_shared translate_name(const wchar_t* name, const localization::stable* table)
{
    return localization::translate_name(name, table);
}

str_shared translate_number(int number)
{
    return localization::translate_number(number);
}

void decode(const locale& text, wchar_t* out, u32 n)
{
    // decode_stored writes a closing 0 in any case, so a buffer without a place must not reach it.
    if (n == 0)
        return;
    decode_logged(text.value(), out, n, localization::g_stable);
}

bool is_valid_text(wchar_t* text, const localization::stable* table)
{
    if (!text)
        return true;
    if (!table)
        table = localization::g_stable;
    // Runs before the check, so these three characters do not make a text invalid. The caller's
    // text stays changed even when the answer is false.
    for (wchar_t* c = text; *c; ++c)
        if (*c == L'\t' || *c == L'\n' || *c == L'\r')
            *c = L' ';
    for (const wchar_t* c = text; *c; ++c)
        if (!localization::valid_char(table, *c))
            return false;
    return true;
}

void clarify(const wchar_t* src, wchar_t* dst, u32 n)
{
    if (n == 0)
        return;
    u32 written = 0;
    for (const wchar_t* c = src; c && *c && written + 1 < n; ++c) {
        if (*c == L'\t' || *c == L'\r')
            continue;
        if (*c != L'\n') {
            dst[written++] = *c;
            continue;
        }
        // "<br>" needs four places and the closing 0 a fifth, so a tag is not cut in half. With n
        // = 6, "ab", a line feed and "cd" give "abcd": four places are left at the line feed,
        // which is dropped.
        if (n - written < 5)
            continue;
        for (wchar_t b : {L'<', L'b', L'r', L'>'})
            dst[written++] = b;
    }
    dst[written] = 0;
}

str_shared clip_text(const str_shared& text, urender::font* with, float& offset, str_shared& head,
                     str_shared& tail, float width)
{
    head = tail = str_shared();
    // The comparison is strict: a text exactly as wide as the space is still clipped.
    if (!with || with->size_of(text.c_str() ? text.c_str() : "") < width)
        return text;
    // Characters must be decoded and encoded with the table the font belongs to: the extra one for
    // a font with a language, if it is loaded.
    const stable* table = with->lang().size() != 0 && localization::g_stable_ext ? localization::g_stable_ext
                                                                                 : localization::g_stable;
    wchar_t wide[clip_capacity];
    decode_logged(text, wide, clip_capacity, table);
    // Each call encodes one character and measures it, and the loops below call it more than once
    // per character, so long texts cost accordingly.
    const auto width_of = [&](const wchar_t* c) { return with->size_of(encode_span(c, 1, table).c_str()); };
    const wchar_t* at = wide;
    // With characters 10 wide, offset 25 and width 30, two are passed and offset is 5. The third
    // becomes head and offset -5, the fourth and fifth are returned, and the sixth is tail because
    // 20 + 10 is not below 30.
    for (; *at && offset > width_of(at); ++at)
        offset -= width_of(at);
    // The small threshold keeps a rounding remainder from making a head out of a character that is
    // still fully visible.
    if (*at && offset > 0.001f) {
        head = encode_span(at, 1, table);
        offset -= width_of(at);
        ++at;
    }
    const wchar_t* first = at;
    float used = 0;
    for (; *at && used + width_of(at) < width; ++at)
        used += width_of(at);
    if (*at)
        tail = encode_span(at, 1, table);
    return encode_span(first, u32(at - first), table);
}

void init_timer(u32 ms)
{
    // Replaces a countdown already running. Relaxed order is enough, as the end is a single value
    // and no other data is published with it.
    s_timer_end.store(clock_ms() + ms, std::memory_order_relaxed);
}

} // namespace subtitle_manager
