// The engine object's services on the global engine, its clock moved by
// hand: the pause stack and what sound, input and the clocks see of it, the
// engine message, the pop-up's fade-out and the storage icon's lifetime.

#include "engine_fixture.h"

#include <string>

#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/message_font.h"
#include "vEdiroz/game/ui_item.h"

namespace {

using namespace engine_test;

// As a duration this means no deadline and is stored as it is. Added to a time it would wrap: 1000
// + 0xFFFFFFFF gives 999, a moment already past.
constexpr u32 all_ones = 0xFFFFFFFF;

str_shared reason(const char* name)
{
    return str_shared(name);
}

// Lists the stack from the bottom up, so the reason pushed last comes last.
std::vector<std::string> stack_names()
{
    std::vector<std::string> names;
    for (const str_shared& entry : engine.pause_stack())
        names.push_back(entry.c_str());
    return names;
}

// ---- the pause stack ----

using pause_stack = engine_fixture;

TEST_F(pause_stack, a_reason_pushed_twice_needs_two_pops)
{
    engine.push_pause(reason("menu"));
    engine.push_pause(reason("menu"));
    // Sound and input are told of every push, even when already paused, but of a resume only when
    // the last entry goes. Two pushes and two pops therefore give three calls, not four.
    EXPECT_EQ(sound.pauses, (std::vector<bool>{true, true}));
    EXPECT_EQ(input.pauses, (std::vector<int>{1, 1}));

    engine.pop_pause(reason("menu"));
    EXPECT_EQ(stack_names(), std::vector<std::string>{"menu"});
    EXPECT_TRUE(engine.timing().paused());
    EXPECT_EQ(sound.pauses.size(), 2u) << "the first pop must not resume anything";
    EXPECT_EQ(input.pauses.size(), 2u);

    engine.pop_pause(reason("menu"));
    EXPECT_TRUE(engine.pause_stack().empty());
    EXPECT_FALSE(engine.timing().paused());
    EXPECT_EQ(sound.pauses, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(input.pauses, (std::vector<int>{1, 1, 0}));
}

TEST_F(pause_stack, popping_an_unknown_reason_changes_nothing)
{
    // The pop is logged even though nothing matches. Sound and input must not be told to resume,
    // either with an empty stack or with another reason still on it.
    engine.pop_pause(reason("never"));
    EXPECT_TRUE(sound.pauses.empty()) << "an empty stack must not resume anything";
    EXPECT_TRUE(input.pauses.empty());
    EXPECT_TRUE(log.has("~~~> POP PAUSE - REASON [never]"));

    engine.push_pause(reason("loader"));
    engine.pop_pause(reason("never"));
    EXPECT_EQ(stack_names(), std::vector<std::string>{"loader"});
    EXPECT_TRUE(engine.timing().paused());
    EXPECT_EQ(sound.pauses, std::vector<bool>{true});
    EXPECT_EQ(input.pauses, std::vector<int>{1});
}

TEST_F(pause_stack, a_pop_removes_the_topmost_equal_reason_and_keeps_the_order)
{
    engine.push_pause(reason("loader"));
    engine.push_pause(reason("menu"));
    engine.push_pause(reason("loader"));
    engine.push_pause(reason("qloader"));
    EXPECT_TRUE(log.has("~~~> PUSH PAUSE - REASON [qloader]"));

    // The search starts at the top, so the third entry goes and "loader, menu, qloader" remains.
    // Taking the lowest match would leave "menu, loader, qloader". The pop of "menu" then shows
    // that an entry can leave from the middle.
    engine.pop_pause(reason("loader"));
    EXPECT_EQ(stack_names(), (std::vector<std::string>{"loader", "menu", "qloader"}));
    engine.pop_pause(reason("menu"));
    engine.pop_pause(reason("qloader"));
    EXPECT_EQ(stack_names(), std::vector<std::string>{"loader"});
    EXPECT_TRUE(engine.timing().paused());
}

TEST_F(pause_stack, the_engine_time_stands_still_while_the_stack_is_not_empty)
{
    const u32 before = engine.timing().engine_time();
    engine.push_pause(reason("menu"));
    let_time_pass(100);
    // The clock is updated during the pause too, so the unchanged time is due to the pause and not
    // to a missing update. The 100 ms spent paused are not made up later: the total below is
    // before + 100, not + 200.
    engine.timing().update();
    EXPECT_EQ(engine.timing().engine_time(), before);

    engine.pop_pause(reason("menu"));
    let_time_pass(100);
    engine.timing().update();
    EXPECT_EQ(engine.timing().engine_time(), before + 100);
}

TEST_F(pause_stack, pause_without_the_stack_reaches_every_service)
{
    // This path pauses the clock, sound and input directly and leaves the stack empty, so there is
    // no reason to pop and pause(false) ends it.
    engine.pause(true);
    EXPECT_TRUE(engine.timing().paused());
    EXPECT_TRUE(engine.pause_stack().empty());
    engine.pause(false);
    EXPECT_FALSE(engine.timing().paused());
    EXPECT_EQ(sound.pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(input.pauses, (std::vector<int>{1, 0}));
}

// ---- the engine message ----

using engine_message = engine_fixture;

TEST_F(engine_message, shows_until_engine_time_plus_duration_or_until_hidden)
{
    const u32 now = engine.timing().engine_time();
    engine.show_message(locale{str_shared("$saved"), 3}, 2500);
    EXPECT_EQ(engine.message().text.key, str_shared("$saved"));
    EXPECT_EQ(engine.message().text.flags, 3u);
    // The deadline is an absolute engine time, so a message shown at 1000 for 2500 ms lasts until
    // 3500.
    EXPECT_EQ(engine.message().until, now + 2500);

    engine.show_message(locale{str_shared("$saved")}, all_ones);
    EXPECT_EQ(engine.message().until, all_ones) << "all ones means until hidden, not a time";
}

TEST_F(engine_message, keeps_the_font_shown_with_until_a_plain_message_drops_it)
{
    // Reports its own destruction through the reference, so the flag must outlive the font. That
    // is why gone is declared outside the block below.
    struct counted_font final : ushell::message_font {
        explicit counted_font(bool& gone) : gone(gone) {}
        ~counted_font() override { gone = true; }
        bool& gone;
    };
    bool gone = false;
    {
        // The test's own reference ends with this block. From then on the font lives only through
        // the one held by the message, which is what the check after the block relies on.
        const gtl::intrusive_ptr<ushell::message_font> font(new counted_font(gone));
        engine.show_message(font, 384, 700, 0.75f, 0xFFC0C0C0u, locale{str_shared("$loading")}, all_ones);
        EXPECT_EQ(engine.message().font, font);
        EXPECT_EQ(engine.message().x, 384.0f);
        EXPECT_EQ(engine.message().y, 700.0f);
        EXPECT_EQ(engine.message().scale, 0.75f);
        EXPECT_EQ(engine.message().color, 0xFFC0C0C0u);
        EXPECT_EQ(engine.message().until, all_ones);
    }
    EXPECT_FALSE(gone) << "the message keeps its font alive";
    engine.show_message(locale{str_shared("$saved")}, 2500);
    EXPECT_TRUE(gone) << "a plain message drops the font (the default one draws it)";
    EXPECT_FALSE(engine.message().font);
}

TEST_F(engine_message, hide_acts_only_on_its_own_key_or_an_empty_one)
{
    struct hide_case {
        const char* key;
        bool hides;
    };
    const hide_case cases[] = {
        {"$other", false},
        {"$checkpoint", true},
        {"", true},
    };
    for (const hide_case& c : cases) {
        SCOPED_TRACE(c.key);
        // The message is shown again for each case, since a successful hide wipes it. Hiding
        // resets the text, flags, deadline and scale together, while a key that does not match
        // leaves them all alone.
        engine.show_message(locale{str_shared("$checkpoint"), 7}, all_ones);
        engine.hide_message(str_shared(c.key));
        if (c.hides) {
            EXPECT_EQ(engine.message().text.key, str_shared(""));
            EXPECT_EQ(engine.message().text.flags, 0u);
            EXPECT_EQ(engine.message().until, 0u);
            EXPECT_EQ(engine.message().scale, -1.0f);
        } else {
            EXPECT_EQ(engine.message().text.key, str_shared("$checkpoint"));
            EXPECT_EQ(engine.message().until, all_ones);
        }
    }
}

// ---- the pop-up ----

using popup = engine_fixture;

TEST_F(popup, lasts_at_least_a_second_from_the_uptime_clock)
{
    // 200 ms is raised to the minimum of 1000. The start is taken from uptime(), unlike the
    // deadline of the engine message, which counts in engine time.
    engine.show_popup(locale{str_shared("$hint")}, true, 200);
    EXPECT_EQ(engine.popup().duration, 1000u);
    EXPECT_EQ(engine.popup().start, uptime());
    EXPECT_TRUE(engine.popup().flag);
}

// After hide_popup the start is 0 and the duration holds the absolute end.
TEST_F(popup, hide_fades_out_within_half_a_second)
{
    struct fade_case {
        const char* what;
        u32 shown_at;  // uptime
        u32 duration;
        u32 hidden_after;
        u32 ends_after;  // counted from the hiding
    };
    // The time left after hiding is the smallest of 500 ms, the time already shown and, for a
    // limited pop-up, the time that remained. With 3000 ms shown for 2800, the 200 left win; shown
    // for 300, the 300 win. The pop-up shown at 50 is hidden at 150, where going back 500 ms would
    // pass below zero and wrap.
    const fade_case cases[] = {
        {"unlimited, shown 100 ms ago", 20000, all_ones, 100, 100},
        {"unlimited, shown 2 s ago", 20000, all_ones, 2000, 500},
        {"unlimited, shown early in the process", 50, all_ones, 100, 100},
        {"limited, 200 ms left", 20000, 3000, 2800, 200},
        {"limited, shown 300 ms ago", 20000, 3000, 300, 300},
        {"limited, shown 1 s ago", 20000, 3000, 1000, 500},
    };
    for (const fade_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts the clock again from 0, so that uptime equals shown_at when the pop-up
        // appears. Otherwise the time of the earlier cases would add up.
        clock().now = 0;
        engine.timing().initialize();
        let_time_pass(c.shown_at);
        engine.show_popup(locale{str_shared("$hint")}, false, c.duration);
        let_time_pass(c.hidden_after);
        const u32 hidden_at = uptime();

        engine.hide_popup(str_shared("$other"));
        EXPECT_EQ(engine.popup().start, c.shown_at) << "another key must not touch the pop-up";

        engine.hide_popup(str_shared("$hint"));
        EXPECT_EQ(engine.popup().start, 0u);
        // For the first case: shown at 20000, hidden at 20100 and gone 100 ms later, so the
        // duration field holds 20200.
        EXPECT_EQ(engine.popup().duration, hidden_at + c.ends_after);
    }
}

// ---- the storage icon ----

struct icon_double final : ui_item {
    // The rectangle belongs to the base class and is therefore set in the body. Both icons of a
    // test write to the same list, which records the order in which they were drawn.
    icon_double(std::vector<std::string>* log, const char* name, ui_rect at) : drawn(log), name(name)
    {
        rect = at;
    }
    void render(const ui_rect& into) const override
    {
        drawn->push_back(name);
        // render() is const, so last is mutable. It keeps the rectangle that was passed in, apart
        // from the item's own rect.
        last = into;
    }
    std::vector<std::string>* drawn;
    const char* name;
    mutable ui_rect last;
};

class storage_icon : public engine_fixture {
protected:
    void TearDown() override
    {
        // One test turns the game UI off through the console, and that setting would carry over
        // into later tests.
        console()->execute("show_game_ui 1");
        engine_fixture::TearDown();
    }

    std::vector<std::string> drawn;
    // Both rectangles are centred on (120, 220), so the icon sits in the middle of its background.
    icon_double icon{&drawn, "icon", {100, 200, 40, 40}};
    icon_double background{&drawn, "background", {90, 190, 60, 60}};
};

TEST_F(storage_icon, the_last_release_keeps_a_short_save_up_for_three_seconds_in_all)
{
    struct save_case {
        u32 save_ms;
        const char* logged;
        u32 shown_until;  // after it appeared; 0: cleared at the next check
    };
    // A save released within 3000 ms keeps the icon up until 3000 ms after it appeared, whether it
    // took 200 or 1500. After 5000 ms that time is over, and the icon goes at the next check.
    const save_case cases[] = {
        {200, "ICON: case 1: 0..1000", 3000},
        {1500, "ICON: case 2: 1000..3000", 3000},
        {5000, "ICON: case 3: long save", 0},
    };
    for (const save_case& c : cases) {
        SCOPED_TRACE(c.save_ms);
        // Clears the icon and the log of the case before, so that a log line found below belongs
        // to this case.
        engine.storage_icon_clear();
        log.clear();
        const u32 shown_at = uptime();
        engine.storage_icon_lock(1);
        // The lifetime of 100 ms is shorter than every save in the table, so how long the icon
        // stays is decided by the release and not by this value.
        engine.storage_icon_show(&icon, &background, 100, 1);
        EXPECT_TRUE(log.has("ICON: show, ttl = 100"));
        let_time_pass(c.save_ms);
        engine.storage_icon_lock(-1);
        EXPECT_TRUE(log.has(c.logged));

        if (c.shown_until == 0) {
            let_time_pass(1);
            EXPECT_EQ(engine.storage_icon(), nullptr);
            EXPECT_TRUE(log.has("ICON: CLEAR:"));
            continue;
        }
        // Moves to exactly 3000 ms after the icon appeared, which is 2800 more for the 200 ms
        // save. The deadline itself still counts as shown; the icon is gone one millisecond later.
        let_time_pass(shown_at + c.shown_until - uptime());
        EXPECT_EQ(engine.storage_icon(), &icon) << "still up 3,000 ms after it appeared";
        let_time_pass(1);
        EXPECT_EQ(engine.storage_icon(), nullptr);
    }
}

TEST_F(storage_icon, only_the_last_of_several_users_ends_the_save)
{
    engine.storage_icon_lock(1);
    engine.storage_icon_lock(1);
    // With a lifetime of 60000 ms, the icon cannot expire by itself during this test. What removes
    // it is the second release, which comes more than 3000 ms after it appeared and so adds no
    // extra time.
    engine.storage_icon_show(&icon, nullptr, 60000, 1);
    let_time_pass(5000);
    engine.storage_icon_lock(-1);
    let_time_pass(1);
    EXPECT_EQ(engine.storage_icon(), &icon) << "one user still writes";

    engine.storage_icon_lock(-1);
    let_time_pass(1);
    EXPECT_EQ(engine.storage_icon(), nullptr);
    EXPECT_TRUE(log.has("ICON: HIDE-A:"));
}

TEST_F(storage_icon, a_second_show_keeps_the_first_start_and_the_later_deadline)
{
    const u32 shown_at = uptime();
    engine.storage_icon_show(&icon, nullptr, 5000, 1);
    let_time_pass(1000);
    // Taken alone, this call would end at 1000 + 1000 = 2000 ms. The first deadline of 5000 ms is
    // later and stands.
    engine.storage_icon_show(&icon, nullptr, 1000, 1);
    let_time_pass(shown_at + 5000 - uptime());
    EXPECT_EQ(engine.storage_icon(), &icon);
    let_time_pass(1);
    EXPECT_EQ(engine.storage_icon(), nullptr);
}

TEST_F(storage_icon, nothing_shows_without_an_icon_or_with_the_game_ui_off)
{
    // A background alone is not enough to show anything, although the request is still logged.
    engine.storage_icon_show(nullptr, &background, 1000, 1);
    EXPECT_EQ(engine.storage_icon(), nullptr);
    EXPECT_TRUE(log.has("ICON: show, ttl = 1000"));

    console()->execute("show_game_ui 0");
    engine.storage_icon_show(&icon, &background, 1000, 1);
    EXPECT_EQ(engine.storage_icon(), nullptr);
    engine.storage_icon_draw();
    EXPECT_TRUE(drawn.empty());
}

TEST_F(storage_icon, hide_now_clears_at_the_next_check)
{
    engine.storage_icon_show(&icon, nullptr, 60000, 1);
    // With false the icon stays up under its own lifetime. With true it is gone at the very next
    // query, without any time having to pass.
    engine.storage_icon_hide(false);
    let_time_pass(1);
    EXPECT_EQ(engine.storage_icon(), &icon);
    engine.storage_icon_hide(true);
    EXPECT_EQ(engine.storage_icon(), nullptr);
}

TEST_F(storage_icon, draws_the_background_then_the_icon_shrunk_about_their_centres)
{
    engine.storage_icon_show(&icon, &background, 1000, 0.5f);
    engine.storage_icon_draw();
    EXPECT_EQ(drawn, (std::vector<std::string>{"background", "icon"}));
    // At scale 0.5 the icon shrinks from 40 to 20 and moves in by half the difference: 100 + 10 =
    // 110 and 200 + 10 = 210. The background goes from 60 to 30, so its x is 90 + 15 = 105.
    EXPECT_FLOAT_EQ(icon.last.x, 110);
    EXPECT_FLOAT_EQ(icon.last.y, 210);
    EXPECT_FLOAT_EQ(icon.last.width, 20);
    EXPECT_FLOAT_EQ(icon.last.height, 20);
    EXPECT_FLOAT_EQ(background.last.x, 105);
    EXPECT_FLOAT_EQ(background.last.width, 30);
    // If drawing wrote the scaled size back into the item, the icon would shrink further with each
    // frame.
    EXPECT_FLOAT_EQ(icon.rect.width, 40) << "the item's own rectangle stays";

    drawn.clear();
    let_time_pass(1001);
    // Drawing comes before the query on purpose: storage_icon() expires the icon as well and would
    // hide whether the draw call does so.
    engine.storage_icon_draw();
    EXPECT_TRUE(drawn.empty()) << "drawing expires the icon too";
    EXPECT_EQ(engine.storage_icon(), nullptr);
}

} // namespace
