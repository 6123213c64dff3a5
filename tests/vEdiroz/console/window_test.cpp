/*
 * Drives the console window as the engine would, through key, mouse and frame callbacks on impl(),
 * with fakes standing in for the host, level, font and renderer. The window fixture puts the fakes
 * into the engine's global pointers, empties the shared history and shows the console; TearDown
 * takes this back in an order that matters. Time comes from the fake host, so key repeat and the
 * blinking cursor are tested without waiting. Entered lines are queued until execute_commit runs
 * them. Drawing is judged by the text and colours that the fake font records.
 */
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console_fixture.h"
#include "game/hud/dialog_mode.h"
#include "support/default_services.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/host.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

using namespace console_test;
using uconsole::command;

namespace {

// Key codes of the input manager's table.
enum key : int {
    k1 = 2,
    k0 = 11,
    kEQUALS = 13,
    kESCAPE = 1,
    kBACK = 14,
    kTAB = 15,
    kQ = 16,
    kLBRACKET = 26,
    kRETURN = 28,
    kA = 30,
    kS = 31,
    kT = 20,
    kE = 18,
    kC = 46,
    kR = 19,
    kSEMICOLON = 39,
    kAPOSTROPHE = 40,
    kGRAVE = 41,
    kBACKSLASH = 43,
    kSLASH = 53,
    kMULTIPLY = 55,
    kSPACE = 57,
    kF1 = 59,
    kNUMPAD7 = 71,
    kADD = 78,
    kDECIMAL = 83,
    kNUMPADENTER = 156,
    kDIVIDE = 181,
    kUP = 200,
    kPRIOR = 201,
    kDOWN = 208,
    kNEXT = 209,
    // Pad buttons have codes above those of the keyboard and arrive through the same key callback,
    // so press serves both.
    x_dpad_up = 257,
    x_dpad_down = 258,
    x_dpad_left = 259,
    x_dpad_right = 260,
    x_a = 267,
    x_b = 268,
};

constexpr int shift = uinput::input_shift_shift;

// The engine as the console sees it, set by each test.
struct fake_host final : uconsole::host {
    u32 milliseconds() const override { return now; }
    u32 screen_height() const override { return height; }
    bool paused() const override { return is_paused; }
    bool benchmark() const override { return is_benchmark; }
    void escape_pressed() override { ++escapes; }

    // Milliseconds, moved forward by the tests alone. The window sees a change at its next
    // on_frame or render.
    u32 now = 0;
    u32 height = 720;
    bool is_paused = false;
    bool is_benchmark = false;
    int escapes = 0;
};

// Does nothing; it exists because fake_level has to return a dialog.
struct fake_dialog final : dialog_mode {
    void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
    void deactivate() override {}
};

// Stands for "a level is running". The closing keys depend on whether g_level is set, so the parts
// can stay empty.
struct fake_level final : igame_level {
    const str_shared& name() const override { return level_name; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return dialog_part; }

    str_shared level_name{"l01"};
    fake_dialog dialog_part;
};

// A font with room for `rows` lines that records what is drawn.
struct fake_font final : urender::font {
    struct drawn {
        u32 color;
        std::string text;
        bool operator==(const drawn&) const = default;
    };

    void set_color(u32 c) override { color = c; }
    void reset_size() override {}
    float get_size(bool) const override { return 16.0f; }
    void set_h_alignment(urender::h_alignment) override {}
    void out_set(float x, float y) override { start = {x, y}; }
    bool out_prev(const char* format, ...) override
    {
        // The result tells the caller whether another line fits. The line that fills the last row
        // is still recorded but already returns false, and a call after that records nothing.
        if (lines.size() >= rows)
            return false;
        // Larger than the longest edit line of 4094 characters with its prompt, so that line is
        // recorded uncut.
        char text[8192];
        va_list arguments;
        va_start(arguments, format);
        vsnprintf(text, sizeof(text), format, arguments);
        va_end(arguments);
        lines.push_back({color, text});
        return lines.size() < rows;
    }
    void render(rendermode mode, int) override { rendered_mode = int(mode); }

    u32 rows = 1000;
    u32 color = 0;
    std::pair<float, float> start;
    std::vector<drawn> lines;
    int rendered_mode = -1;
};

struct fake_shader final : urender::shader {};

struct fake_render final : urender::server {
    gtl::intrusive_ptr<urender::model> model_create(const str_shared&, const gtl::intrusive_ptr<vfs::ireader>&,
                                                    u32) override
    {
        return nullptr;
    }
    gtl::intrusive_ptr<urender::font> create_font(const str_shared& name) override
    {
        font_name = name.c_str();
        // last_font does not own the font. It may be used as long as the console holds on to it,
        // which is until release_render_resources.
        last_font = new fake_font;
        return last_font;
    }
    gtl::intrusive_ptr<urender::shader> create_shader(const char* shader, const char* texture, const char*,
                                                      u32 flags, const char* tag) override
    {
        // Folds the request into one text so that a single comparison covers it. The flags
        // 4294967295 are a u32 with all bits set.
        shader_request = std::string(shader) + "|" + texture + "|" + std::to_string(flags) + "|" + tag;
        return new fake_shader;
    }

    std::string font_name;
    std::string shader_request;
    fake_font* last_font = nullptr;
};

class window : public console_fixture {
protected:
    void SetUp() override
    {
        console_fixture::SetUp();
        // The pointers must be in place before show(), which captures the input and asks the
        // renderer for a font and a shader.
        uconsole::g_host = &host;
        g_render = &render;
        g_input = &input;
        {
            // The history is shared by all tests in the program and has its own lock. The inner
            // block gives the lock back before show() runs.
            threading::scoped_lock<threading::spin_lock> guard(uconsole::user_log_lock);
            uconsole::user_log.clear();
        }
        console()->show();
    }
    void TearDown() override
    {
        // Hiding comes first, while input and host are still set, and the font is released while
        // its renderer exists. The commit then runs lines that a test entered but left in the
        // queue, so they do not reach the next test. The fakes are members and die after TearDown,
        // so no global pointer may still lead to them.
        console()->hide();
        uconsole::release_render_resources();
        console()->execute_commit();
        uconsole::g_host = nullptr;
        g_level = nullptr;
        // Goes back to the default renderer and not to null, as that is what other tests expect to
        // find.
        g_render = support::default_render;
        g_input = nullptr;
        console_fixture::TearDown();
    }

    static void press(int key, int shift_state = 0) { impl().r_on_key_press(0, key, shift_state, 0); }
    static void press_all(std::initializer_list<int> keys)
    {
        for (int k : keys)
            press(k);
    }
    static void type_text(const char* text)
    {
        for (; *text; ++text)
            type_char(*text);
    }
    // Finds the key (and Shift) that types the character.
    static void type_char(char c)
    {
        // Row 0 holds the characters without Shift, row 1 those with it. The plain row is searched
        // first, so a character found in both, such as a letter, is typed without Shift.
        for (int row = 0; row < 2; ++row) {
            for (int code = 0; code < 84; ++code) {
                if (uconsole::uk_to_char_remap[row][code] == c) {
                    press(code, row ? shift : 0);
                    return;
                }
            }
        }
        // FAIL() returns from the function it stands in, which is why this helper returns void. It
        // ends the helper but not the test that called it.
        FAIL() << "no key types '" << c << "'";
    }
    static std::string edit() { return impl().edit_line(); }

    fake_host host;
    fake_render render;
    cinput_manager_core input;
};

// ---- show and hide --------------------------------------------------------

TEST_F(window, show_captures_input_and_makes_the_font_once)
{
    EXPECT_TRUE(console()->visible());
    EXPECT_TRUE(input.captured(&impl()));
    EXPECT_FALSE(input.vibration_active());
    EXPECT_EQ(render.font_name, "console");
    EXPECT_EQ(render.shader_request, "ui_base|console|4294967295|unknown");

    fake_font* first = render.last_font;
    console()->hide();
    EXPECT_FALSE(console()->visible());
    EXPECT_FALSE(input.captured(&impl()));
    EXPECT_TRUE(input.vibration_active());
    console()->show();
    EXPECT_EQ(render.last_font, first);  // kept while the console lives

    // Hiding keeps the font, releasing drops it. The font is made in show(), so the console has to
    // be hidden and shown again to get a new one.
    uconsole::release_render_resources();
    console()->hide();
    console()->show();
    EXPECT_NE(render.last_font, nullptr);
}

TEST_F(window, hiding_while_paused_keeps_vibration_off)
{
    // Otherwise hiding turns vibration back on, as the test above shows.
    host.is_paused = true;
    console()->hide();
    EXPECT_FALSE(input.vibration_active());
}

TEST_F(window, show_starts_a_clean_edit_line)
{
    type_text("half typed");
    // Scrolls as well, since show() has to reset both the text and the scroll position.
    press(kPRIOR);
    console()->hide();
    console()->show();
    EXPECT_EQ(edit(), "");
    EXPECT_EQ(impl().scroll(), 0);
}

TEST_F(window, escape_and_grave_close_only_when_a_level_exists)
{
    fake_level level;
    for (int k : {kESCAPE, kGRAVE}) {
        g_level = nullptr;
        press(k);
        // Without a level there is nothing to go back to, so the press leaves the console open.
        EXPECT_TRUE(console()->visible()) << k;
        g_level = &level;
        // A repeat of a held key does not close it either.
        for (int i = 0; i < 10; ++i) {
            // 60 ms stays under the fifteenth of a second that one frame may count, so the ten
            // frames add up to 600 ms, well past the first repeat at a fifth of a second.
            host.now += 60;
            impl().on_frame();
        }
        ASSERT_TRUE(impl().repeat_due());
        impl().r_on_key_hold(0, k, 0);
        EXPECT_FALSE(impl().repeat_due());  // the hold was handled as a repeat
        EXPECT_TRUE(console()->visible()) << k;
        // The same key closes the console when it is newly pressed; the hold before it did not.
        press(k);
        EXPECT_FALSE(console()->visible()) << k;
        // Opens the console again for the next key and for the final check, which shows that
        // neither key has typed anything.
        console()->show();
    }
    EXPECT_EQ(edit(), "");
}

TEST_F(window, escape_and_pad_b_tell_the_engine)
{
    press(kESCAPE);
    press(x_b);
    press(kA);
    // Escape and the pad's B are counted, the letter is not.
    EXPECT_EQ(host.escapes, 2);
}

// ---- typing ---------------------------------------------------------------

TEST_F(window, keys_type_their_characters)
{
    struct row {
        int key;
        int shift_state;
        const char* typed;
    };
    // Shift changes digits and signs but not letters, so Q stays "q", and the number pad types the
    // same with or without it. Unshifted grave types nothing because it is the closing key. The
    // codes -5 and 100000 lie outside the character table and must be turned away before it is
    // read.
    const row rows[] = {
        {k1, 0, "1"},          {k1, shift, "!"},        {k0, shift, ")"},       {kEQUALS, shift, "+"},
        {kQ, 0, "q"},          {kQ, shift, "q"},        {kLBRACKET, shift, "{"}, {kSEMICOLON, shift, ":"},
        {kAPOSTROPHE, 0, "'"}, {kAPOSTROPHE, shift, "\""}, {kGRAVE, shift, "~"}, {kBACKSLASH, shift, "|"},
        {kSLASH, shift, "?"},  {kMULTIPLY, shift, "*"},  {kSPACE, shift, " "},   {kNUMPAD7, shift, "7"},
        {kADD, 0, "+"},        {kDECIMAL, 0, "."},      {kDIVIDE, 0, "/"},      {kGRAVE, 0, ""},
        {kF1, 0, ""},          {-5, 0, ""},             {100000, 0, ""},
    };
    for (const row& r : rows) {
        // Showing the console again empties the edit line, so each row starts from nothing.
        console()->hide();
        console()->show();
        press(r.key, r.shift_state);
        EXPECT_EQ(edit(), r.typed) << r.key << " shift " << r.shift_state;
    }
}

TEST_F(window, backspace_removes_the_last_character)
{
    type_text("ab");
    press(kBACK);
    EXPECT_EQ(edit(), "a");
    // The second press meets an empty line and must leave it empty.
    press_all({kBACK, kBACK});
    EXPECT_EQ(edit(), "");
}

TEST_F(window, the_edit_line_holds_at_most_4094_characters)
{
    for (int i = 0; i < 5000; ++i)
        press(kA);
    EXPECT_EQ(edit(), std::string(4094, 'a'));
    // Presses beyond the limit are dropped and not counted, so one backspace takes away a stored
    // character at once.
    press(kBACK);
    EXPECT_EQ(edit().size(), 4093u);
}

// ---- entering lines -------------------------------------------------------

TEST_F(window, entered_lines_run_at_the_next_commit)
{
    recorder rec("rec", command::flag_enabled | command::flag_empty_arguments);
    for (int enter : {kRETURN, kNUMPADENTER, x_a}) {
        // The "%d" has to arrive as typed, which shows that an entered line is never used as a
        // format.
        type_text("rec 5%d");
        press(enter);
        EXPECT_EQ(edit(), "");
        // Enter clears the edit line but runs nothing yet; the command receives its argument at
        // the commit.
        EXPECT_TRUE(rec.received.empty());
        console()->execute_commit();
        ASSERT_EQ(rec.received, (lines{"5%d"})) << enter;
        rec.received.clear();
    }
    // An empty line is neither run nor remembered.
    press(kRETURN);
    console()->execute_commit();
    EXPECT_TRUE(rec.received.empty());
    // One entry for each of the three enter keys, although the lines are the same. The empty line
    // added none.
    EXPECT_EQ(uconsole::user_log.size(), 3u);
}

TEST_F(window, entered_lines_are_cut_at_510_characters)
{
    recorder rec("rec", command::flag_enabled);
    type_text("rec ");
    for (int i = 0; i < 700; ++i)
        press(kA);
    press(kRETURN);
    console()->execute_commit();
    ASSERT_EQ(rec.received.size(), 1u);
    // The limit of 510 covers the whole line: the four characters of "rec " leave room for 506 of
    // the 700 typed. The history keeps the same shortened line.
    EXPECT_EQ(rec.received[0], std::string(506, 'a'));
    EXPECT_EQ(uconsole::user_log[0].size(), 510u);
}

// ---- history --------------------------------------------------------------

TEST_F(window, history_walks_back_and_forth_within_its_ends)
{
    // No commit happens here, so the history is filled when a line is entered and not when it
    // runs. It does not matter that no such commands exist.
    for (const char* line : {"first", "second", "third"}) {
        type_text(line);
        press(kRETURN);
    }
    // Each step starts from the one before. At either end a further press repeats the entry
    // instead of wrapping round or clearing the line.
    const std::pair<int, const char*> steps[] = {
        {kUP, "third"},    {kUP, "second"},    {kUP, "first"},    {kUP, "first"},
        {kDOWN, "second"}, {kDOWN, "third"},   {kDOWN, "third"},
        // The pad's d-pad does the same.
        {x_dpad_left, "second"}, {x_dpad_right, "third"},
    };
    for (const auto& [k, expected] : steps) {
        press(k);
        EXPECT_EQ(edit(), expected) << k;
    }
}

TEST_F(window, history_up_without_entries_keeps_the_line)
{
    type_text("draft");
    press(kUP);
    EXPECT_EQ(edit(), "draft");
    // The browsing position must not move either, or a later press would start from an entry that
    // does not exist.
    EXPECT_EQ(uconsole::cmd_delta, 0u);
}

TEST_F(window, history_keeps_duplicates_and_resets_after_enter)
{
    for (const char* line : {"same", "same", "other"}) {
        type_text(line);
        press(kRETURN);
    }
    press_all({kUP, kUP});
    EXPECT_EQ(edit(), "same");
    press(kRETURN);  // runs "same" again: the history grows and browsing restarts
    // The history is now same, same, other, same. The first press up gives the new last entry and
    // the second gives "other"; had browsing gone on from its old place, "other" would not come
    // second.
    press(kUP);
    EXPECT_EQ(edit(), "same");
    press(kUP);
    EXPECT_EQ(edit(), "other");
}

// ---- completion -----------------------------------------------------------

class completion : public window {
protected:
    // In byte order these are qz_alpha, qz_beta, qzats, xqz_, because the underscore sorts before
    // "a". The last contains "qz_" too, but the walk ends at qzats and never gets there.
    recorder alpha{"qz_alpha", command::flag_enabled};
    recorder beta{"qz_beta", command::flag_enabled};
    recorder stats{"qzats", command::flag_enabled};
    recorder last{"xqz_", command::flag_enabled};
};

TEST_F(completion, tab_walks_the_names_that_contain_the_pattern)
{
    type_text("qz_");
    // The pattern stays "qz_" while the edit line shows the names found, each with a space ready
    // for an argument. The pad's B steps forward like Tab.
    const std::pair<int, const char*> steps[] = {
        {kTAB, "qz_alpha "},
        {kTAB, "qz_beta "},
        {kTAB, "qz_beta "},  // "qzats" does not contain "qz_": the walk stops
        {x_b, "qz_beta "},
    };
    for (const auto& [k, expected] : steps) {
        press(k);
        EXPECT_EQ(edit(), expected);
    }
    press(kTAB, shift);
    EXPECT_EQ(edit(), "qz_alpha ");
    press(kTAB, shift);  // the entry before does not contain the pattern
    EXPECT_EQ(edit(), "qz_alpha ");
    EXPECT_TRUE(impl().completing());
}

TEST_F(completion, a_pattern_matched_by_no_later_name_does_nothing)
{
    type_text("zzz_nothing");
    press(kTAB);
    EXPECT_EQ(edit(), "zzz_nothing");
    EXPECT_FALSE(impl().completing());
    // The first name at or after the pattern must contain it.
    press_all({kBACK, kBACK, kBACK, kBACK, kBACK, kBACK, kBACK, kBACK, kBACK, kBACK, kBACK});
    type_text("qza");
    // The name qz_alpha sorts before "qza", so the search begins at qzats, which contains the
    // pattern.
    press(kTAB);
    EXPECT_EQ(edit(), "qzats ");
}

TEST_F(completion, typing_ends_completion_and_starts_a_new_pattern)
{
    type_text("qz_");
    press(kTAB);
    type_text("x");
    EXPECT_FALSE(impl().completing());
    EXPECT_EQ(edit(), "qz_alpha x");
    press(kBACK);
    // The space left by the completion is now part of the pattern.
    press(kTAB);  // the pattern is now "qz_alpha ", matched by no name
    EXPECT_EQ(edit(), "qz_alpha ");
}

TEST_F(completion, the_cursor_survives_a_shrinking_list)
{
    auto extra = std::make_unique<recorder>("zzzz_end", command::flag_enabled);
    type_text("zzzz_");
    press(kTAB);
    EXPECT_EQ(edit(), "zzzz_end ");
    // Removes the command that completion stands on. The steps that follow, in both directions,
    // must cope with a position the list no longer has, and they leave the edit line alone.
    extra.reset();
    press(kTAB);
    press(kTAB, shift);
    EXPECT_EQ(edit(), "zzzz_end ");
}

// ---- scrolling ------------------------------------------------------------

TEST_F(window, page_keys_scroll_within_the_kept_lines)
{
    for (int i = 0; i < 300; ++i)
        rlog("filler %d", i);
    // Both the lines logged and the presses go past the limit, so the scroll stops at 255 because
    // of the limit and not for want of either.
    for (int i = 0; i < 300; ++i)
        press(kPRIOR);
    EXPECT_EQ(impl().scroll(), 255);
    press(kNEXT);
    EXPECT_EQ(impl().scroll(), 254);
    press(x_dpad_up);
    EXPECT_EQ(impl().scroll(), 255);
    for (int i = 0; i < 300; ++i)
        press(x_dpad_down);
    EXPECT_EQ(impl().scroll(), 0);
    press(kPRIOR);
    // Enter returns to the newest line even when the edit line is empty.
    press(kRETURN);
    EXPECT_EQ(impl().scroll(), 0);
}

// ---- key repeat -----------------------------------------------------------

class repeat : public window {
protected:
    // Brings the clock up to now and the repeat to rest: a frame, then a key
    // that does nothing.
    void settle()
    {
        // The frame comes first, so the time it adds is wiped out by the key press after it.
        impl().on_frame();
        press(kF1);
    }

    // Steps frames of 10 ms until the repeat is due; the frame count.
    int frames_until_due()
    {
        // Gives up after ten seconds of the fake clock, so a repeat that never comes gives -1 and
        // a failed check instead of an endless loop.
        for (int frame = 1; frame <= 1000; ++frame) {
            host.now += 10;
            impl().on_frame();
            if (impl().repeat_due())
                return frame;
        }
        return -1;
    }
};

TEST_F(repeat, a_held_key_repeats_after_a_fifth_of_a_second_then_faster)
{
    settle();
    press(kA);
    impl().r_on_key_hold(0, kA, 0);
    EXPECT_EQ(edit(), "a");  // not due yet

    const int first = frames_until_due();
    // A fifth of a second is 20 frames of 10 ms. One frame either way is allowed for rounding in
    // the summed float time.
    EXPECT_GE(first, 19);
    EXPECT_LE(first, 21);
    impl().r_on_key_hold(0, kA, 0);
    EXPECT_EQ(edit(), "aa");
    EXPECT_FALSE(impl().repeat_due());
    // The repeat before has used up the due mark, so a hold in the same frame types nothing.
    impl().r_on_key_hold(0, kA, 0);
    EXPECT_EQ(edit(), "aa");

    const int second = frames_until_due();
    EXPECT_LT(second, first);
    EXPECT_FLOAT_EQ(impl().repeat_rate(), 1.4f);

    // Letting go clears the waiting time and the speed-up, so the next held key waits the full
    // time again.
    impl().r_on_key_release(0, kA, 0, 0);
    EXPECT_EQ(impl().repeat_time(), 0.0f);
    EXPECT_EQ(impl().repeat_rate(), 1.0f);
}

TEST_F(repeat, long_frames_count_at_most_a_fifteenth_of_a_second)
{
    settle();
    host.now += 5000;
    impl().on_frame();
    EXPECT_FALSE(impl().repeat_due());
    // The five seconds count as 0.06666 s, far below the 0.2 s needed, so one long stall cannot
    // set off a repeat.
    EXPECT_NEAR(impl().repeat_time(), 0.06666f, 1e-5f);
}

TEST_F(repeat, the_wheel_scrolls_at_the_repeat_pace)
{
    for (int i = 0; i < 20; ++i)
        rlog("wheel filler %d", i);
    settle();
    impl().r_on_mouse_move(0, 0, 5, 0);
    EXPECT_EQ(impl().scroll(), 0);  // no repeat due yet

    ASSERT_GT(frames_until_due(), 0);
    // The movement of 5 scrolls by one line: the sign gives the direction and the size does not
    // count.
    impl().r_on_mouse_move(0, 0, 5, 0);
    EXPECT_EQ(impl().scroll(), 1);

    ASSERT_GT(frames_until_due(), 0);
    // The smallest int, written as a difference because 2147483648 does not fit an int. It has no
    // positive counterpart, so the code must test its sign and not negate it.
    impl().r_on_mouse_move(0, 0, -2147483647 - 1, 0);
    EXPECT_EQ(impl().scroll(), 0);
}

TEST_F(repeat, the_clock_stands_while_hidden)
{
    settle();
    console()->hide();
    // None of these ten seconds may count while the console is hidden, not even the part that one
    // long frame would add.
    host.now += 10000;
    impl().on_frame();
    EXPECT_FALSE(impl().repeat_due());
    EXPECT_EQ(impl().repeat_time(), 0.0f);
}

// ---- drawing --------------------------------------------------------------

using drawn = fake_font::drawn;

TEST_F(window, render_draws_the_prompt_and_the_newest_lines_by_colour)
{
    type_text("abc");
    // A missing line is passed over.
    for (const char* line : {"plain", static_cast<const char*>(nullptr), "!error", "*note", "-status",
                             "^echo", "~reply"})
        add_one(line);
    fake_font& font = *render.last_font;
    // Room for the prompt and six log lines, so anything logged earlier is not drawn.
    font.rows = 7;
    console()->render();

    // The newest line comes first, right after the prompt. A leading mark such as "!" or "~" picks
    // the colour and is not drawn; "plain" has none and is white. The clock stands at 0, where the
    // cursor is not shown, so the prompt ends with "abc".
    const std::vector<drawn> expected = {
        {0xFF8080FF, ": abc"},   {0xFFFFFF00, "reply"}, {0xFF00FFFF, "echo"},  {0xFF00FF00, "status"},
        {0xFF777777, "note"},    {0xFFFF7F7F, "error"}, {0xFFFFFFFF, "plain"},
    };
    EXPECT_EQ(font.lines, expected);
    // Drawing starts one line height of 16 above the bottom of the 720 high screen and goes
    // upwards from there.
    EXPECT_EQ(font.start, (std::pair<float, float>{0.0f, 720.0f - 16.0f}));
    EXPECT_EQ(font.rendered_mode, 2);
}

TEST_F(window, render_blinks_the_cursor_and_skips_scrolled_lines)
{
    for (int i = 0; i < 5; ++i)
        rlog("line %d", i);
    press(kPRIOR);
    press(kPRIOR);
    // At half a second the cursor is in its visible phase, so the empty prompt shows "_".
    host.now = 500;
    fake_font& font = *render.last_font;
    font.rows = 3;
    console()->render();
    EXPECT_EQ(font.lines, (std::vector<drawn>{{0xFF8080FF, ": _"}, {0xFFFFFFFF, "line 2"},
                                              {0xFFFFFFFF, "line 1"}}));
}

TEST_F(window, render_draws_nothing_hidden_or_in_benchmark_mode)
{
    // The reference stays valid after hide(), since hiding does not release the font.
    fake_font& font = *render.last_font;
    host.is_benchmark = true;
    console()->render();
    EXPECT_TRUE(font.lines.empty());
    // Benchmark mode is switched off again, so that being hidden is the sole reason for the second
    // empty result.
    host.is_benchmark = false;
    console()->hide();
    console()->render();
    EXPECT_TRUE(font.lines.empty());
}

} // namespace
