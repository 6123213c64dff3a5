// The markup of localized texts: words and tags cut into units (glued
// tags, "br" in any case, the "#" hold form, time markers held at the
// largest time), values filled in (a countdown), tags shown by input
// device (glyphs with a gamepad, key names otherwise), Japanese cutting,
// texts past the decode buffer, and the small text utilities.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ascii_stable.h"
#include "support/log_capture.h"
#include "uRender/fonts/text_markup.h"
#include "vEdiroz/input/input.h"

namespace {

namespace sm = subtitle_manager;

// The input service with the names of the keys it is asked about.
class named_keys final : public cinput_manager_core {
public:
    // Overrides the service's name look-up, so the expected texts don't depend on a keyboard
    // layout.
    void get_key_name(int key, bool, wchar_t* out) const override
    {
        // Ending the buffer first gives a key without a name here an empty string, not whatever
        // the caller's buffer held.
        out[0] = 0;
        if (key == 18)
            wcscpy(out, L"E");
        else if (key == 1)
            wcscpy(out, L"Esc");
        else if (key == 77)
            wcscpy(out, L"\u00e9");  // a name the table cannot show
    }
};

// The entry with the null name ends the table. "jump" is never bound to a key, which makes 4 the
// action without a key in the tests below.
const u_token actions[] = {{"use", 35}, {"jump", 4}, {nullptr, 0}};

class text_markup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service is a global pointer, so the previous one is kept and put back in TearDown.
        // Otherwise later tests would read through a dead fixture.
        m_previous_input = g_input;
        g_input = &input;
        input.set_action_names(actions);
        // Action 35 gets two keys, 18 on the keyboard and 267 on the gamepad. That is why the same
        // code can show "E" or "A" depending on the device in use.
        input.bind_action(18, 35);
        input.bind_action(267, 35);
    }
    void TearDown() override { g_input = m_previous_input; }

    // A copy of a unit that compares by value and owns its text, so a case can be written out as a
    // plain list.
    struct unit_view {
        std::wstring text;
        u32 code;
        bool hold, glued;
        bool operator==(const unit_view&) const = default;
    };
    std::vector<unit_view> parsed(const std::wstring& text)
    {
        // The text is stored first, because the parser reads the game's own encoding. Each unit is
        // turned back into plain characters for the comparison, and its flags are reduced to true
        // or false.
        sm::text_units units;
        sm::parse_text(units, strings.stored(text));
        std::vector<unit_view> out;
        for (const sm::text_unit& unit : units)
            out.push_back({strings.plain(unit.text), unit.code, unit.hold != 0, unit.glued != 0});
        return out;
    }
    // Sets nothing but the code, as for a tag already parsed, and returns the text that processing
    // fills in for the current input device.
    std::wstring shown(u32 code)
    {
        sm::text_unit unit;
        unit.code = code;
        sm::process_text_unit(unit);
        return strings.plain(unit.text);
    }

    support::ascii_stable strings;
    named_keys input;

private:
    cinput_manager_core* m_previous_input = nullptr;
};

TEST_F(text_markup, words_and_tags_become_units)
{
    // A plain word has code 0 and keeps its trailing space; a tag has a code and no text. A time
    // marker's code is its time plus 1000, so 2500 gives 3500, and a number too large for 32 bits
    // stops at 0xFFFFFFFF instead of wrapping. A tag is glued when no space precedes it, as after
    // "word" but not after "go ".
    const struct {
        const wchar_t* text;
        std::vector<unit_view> units;
    } cases[] = {
        {L"word<xpad_a>word", {{L"word", 0, false, false}, {L"", 270, false, true}, {L"word", 0, false, false}}},
        {L"go <#xpad_a>", {{L"go ", 0, false, false}, {L"", 270, true, false}}},
        {L"a<BR>b", {{L"a", 0, false, false}, {L"", 257, false, true}, {L"b", 0, false, false}}},
        {L"<time=2500>", {{L"", 3500, false, false}}},
        {L"<time=99999999999999999999>", {{L"", 0xFFFFFFFFu, false, false}}},
        {L"<time=12x>", {{L"<time=12x>", 0, false, false}}},
        {L"press <USE>", {{L"press ", 0, false, false}, {L"", 35, false, false}}},
        // A '<' with no '>' after it, and a name that is no tag, are text.
        {L"a <b", {{L"a ", 0, false, false}, {L"<b", 0, false, false}}},
        {L"<nothing> x", {{L"<nothing> ", 0, false, false}, {L"x", 0, false, false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed(c.text), c.units) << std::string(c.text, c.text + wcslen(c.text));
}

TEST_F(text_markup, menu_tags_show_glyphs_with_a_gamepad_and_key_names_otherwise)
{
    // The device is switched between the two groups while the codes stay the same, so the
    // difference in text comes from the device alone.
    input.simulate_gamepad(false);
    EXPECT_EQ(shown(sm::code_menu_ok), L"E");
    EXPECT_EQ(shown(sm::code_menu_back), L"Esc");
    EXPECT_EQ(shown(35), L"E") << "an action shows its key";
    input.simulate_gamepad(true);
    EXPECT_EQ(shown(sm::code_menu_ok), L"A");
    EXPECT_EQ(shown(sm::code_menu_back), L"B");
    EXPECT_EQ(shown(sm::code_menu_hint), L"Y");
    EXPECT_EQ(shown(35), L"A") << "the pad's key of the action";
    EXPECT_EQ(shown(sm::code_money), L"-");
    strings.add("$key_not_defined", L"none");
    EXPECT_EQ(shown(4), L"none") << "an action without a key";
}

TEST_F(text_markup, key_names_outside_the_table_show_question_marks)
{
    // -1 and 100000 lie far outside the key range and key_count just past its end. 77 has a name
    // with a character that can't be shown, and 250 has no name. All of them must give the same
    // placeholder.
    for (int key : {-1, 77, 250, int(uinput::key_count), 100000})
        EXPECT_EQ(sm::get_key_name(key, false), str_shared(sm::unknown_key_name)) << key;
    EXPECT_EQ(sm::get_key_name(18, false), str_shared("E"));
}

TEST_F(text_markup, the_countdown_shows_whole_seconds_up)
{
    // 1500 ms is one and a half seconds and shows as 2, so the count reaches 0 only when the time
    // has run out. The filled-in value is an ordinary word with code 0.
    sm::init_timer(1500);
    EXPECT_EQ(parsed(L"<timer>"), (std::vector<unit_view>{{L"2", 0, false, false}}));
    sm::init_timer(0);
    EXPECT_EQ(parsed(L"<timer>"), (std::vector<unit_view>{{L"0", 0, false, false}}));
}

TEST_F(text_markup, japanese_keeps_brackets_and_small_kana_with_their_neighbours)
{
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> words;
    } cases[] = {
        // An opening bracket stays with what follows, a closing one and a
        // full stop with what precedes.
        {L"\u300c\u3042\u300d\u3002", {L"\u300c\u3042", L"\u300d\u3002"}},
        {L"\u3042\u3002\u3044", {L"\u3042\u3002", L"\u3044"}},
        {L"\u30ab\u30c3\u30c8", {L"\u30ab\u30c3", L"\u30c8"}},
        {L"ab cd\u3042", {L"ab", L" ", L"cd", L"\u3042"}},
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> words;
        wchar_t value[64];
        // Each cut starts where the last one ended, so the words must join up to the whole text.
        // The start of the text is passed as well as the current position. The loop relies on
        // every cut moving forward.
        for (const wchar_t* at = c.text; *at;) {
            const sm::cut_word word = sm::get_next_word_jp(c.text, at, value, 64);
            ASSERT_EQ(word.code, 0);
            EXPECT_FALSE(word.glued);
            words.emplace_back(at, word.end);
            at = word.end;
        }
        EXPECT_EQ(words, c.words);
    }
    wchar_t value[64];
    // A tag is told by its code here too, so the Japanese cutter must recognise it before it looks
    // at single characters.
    const wchar_t tagged[] = L"<br>";
    EXPECT_EQ(sm::get_next_word_jp(tagged, tagged, value, 64).code, s64(sm::code_br));
}

TEST_F(text_markup, a_text_past_the_buffer_is_cut_there_and_logged_once)
{
    support::log_capture log;
    // 5000 characters are more than the buffer holds. The unit keeps parse_capacity - 1 of them,
    // which leaves one place for the terminator, and the second parse must not log again.
    const std::wstring long_text(5000, L'x');
    for (int i = 0; i < 2; ++i) {
        const std::vector<unit_view> units = parsed(long_text);
        ASSERT_EQ(units.size(), 1u);
        EXPECT_EQ(units[0].text.size(), sm::parse_capacity - 1);
    }
    EXPECT_EQ(log.count("is cut there"), 1);
}

TEST_F(text_markup, texts_are_cleaned_and_checked)
{
    wchar_t dst[16];
    // The tab is dropped, and "\r\n" becomes a single tag rather than two.
    sm::clarify(L"a\tb\r\nc", dst, 16);
    EXPECT_EQ(std::wstring(dst), L"ab<br>c");
    // "abc<br>" has seven characters and needs an eighth place for the terminator. With room for
    // seven the tag is left out whole, since a part of it would show as text.
    sm::clarify(L"abc\n", dst, 7);
    EXPECT_EQ(std::wstring(dst), L"abc") << "no room for the tag";
    sm::clarify(nullptr, dst, 16);
    EXPECT_EQ(dst[0], 0);
    // The check replaces tabs and line ends in place, so it needs a writable array and not a
    // literal.
    wchar_t text[] = L"a\tb\nc";
    EXPECT_TRUE(sm::is_valid_text(text, nullptr));
    EXPECT_EQ(std::wstring(text), L"a b c");
    wchar_t bad[] = L"a\u00e9";
    EXPECT_FALSE(sm::is_valid_text(bad, nullptr));
    EXPECT_TRUE(sm::is_valid_text(nullptr, nullptr));
    EXPECT_EQ(strings.plain(sm::translate_number(1234)), L"1234");
    EXPECT_EQ(sm::translate_number(1234), sm::translate_number(1234));
}

} // namespace
