// Menu pages on the stack and their input: the default close keys against
// page kinds and flags, the buttons' shortcuts, the focus walk with equal
// tab indexes, the stick, fades and dimming, the pause stack and the input
// stack however a page closes; group controls: the slide with the four
// signs of speed and start, layers, member lookup and rotation; a page on
// an object following its place and closing at its death.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "menu/controls/ui_button.h"
#include "menu/controls/ui_group_control.h"
#include "menu/controls/ui_option.h"
#include "menu/menu_file_reading.h"
#include "menu/menu_files_writer.h"
#include "menu/menu_manager.h"
#include "menu/ui_menu.h"
#include "support/log_capture.h"
#include "support/null_hud.h"
#include "support/plain_game.h"
#include "support/level_doubles.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using umainmenu::menu_manager;
using umainmenu::ui_control;
using umainmenu::ui_group_control;
using umainmenu::ui_menu;

constexpr int key_escape = 1, key_tab = 15, key_return = 28, key_down = 208, key_start = 261;

// A level that counts the key presses a page hands it.
class counting_level final : public igame_level {
public:
    const str_shared& name() const override { return m_name; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }
    void r_on_key_press(int, int, int, int) override { ++presses; }
    // Rises only when a page doesn't keep a key for itself but hands it on, so the tests read it
    // to see where a key press ended up.
    int presses = 0;

private:
    str_shared m_name{"test_level"};
    support::quiet_dialog m_dialog;
};

// A focusable control of the test's own kind.
class focus_control final : public ui_control {
public:
    // The tests create these with new and hand them to adopt_control; they never delete them.
    // Hidden or disabled controls refuse the focus, as the focus walk expects of a control.
    focus_control(ui_menu* page, u8 tab) : ui_control(page) { tab_index(tab); }
    control_type type() const override { return 1; }
    bool allow_focus() const override { return visible() && enabled(); }
};

// An option that counts how often it is told to show its value again.
class counting_option final : public umainmenu::ui_option {
public:
    explicit counting_option(ui_menu* page) : ui_option(page) {}
    // Only counts and doesn't call the base class, so no real option value is needed behind the
    // control.
    void refresh() override { ++refreshed; }
    int refreshed = 0;
};

// The context action says which shortcut presses the button, and the result is what the page's
// dialog_result holds afterwards. Giving each button its own result tells the tests which one was
// pressed.
vfx::menu_control_record button(const char* name, u32 context_action, u32 result)
{
    vfx::menu_control_record record;
    record.type = vfx::menu_button_type;
    record.name = name;
    record.size_x = 200;
    record.size_y = 40;
    record.caption = "$menu_ok";
    record.context_action = context_action;
    record.dialog_result = result;
    return record;
}

vfx::menu_page_record page_record(const char* name, u8 type, u32 flags,
                                  std::vector<vfx::menu_control_record> controls = {})
{
    vfx::menu_page_record page;
    page.name = name;
    page.menu_type = type;
    page.menu_flags = flags;
    page.controls = std::move(controls);
    return page;
}

class menu_page : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals point to members of the fixture, so each one set here is cleared in TearDown
        // before the members are destroyed.
        g_game = &game;
        game.hud = &hud;
        g_level = &level;
        g_input = &input;
        umainmenu::install(&menus);
        // A shown console would dim the pages.
        if (console())
            console()->hide();
    }
    void TearDown() override
    {
        // Has to come first: a closing page gives back its place on the input stack and its pause,
        // so the input, the level and the game must still be there.
        menus.deactivate_all();
        umainmenu::install(nullptr);
        g_input = nullptr;
        g_level = nullptr;
        game.hud = nullptr;
        g_game = nullptr;
        menu_test::kept_files().clear();
    }
    // Passes the pages through the real file form, written and then read again. Loading a second
    // time replaces the earlier pages, so a page pointer from before such a call must not be used
    // after it.
    void load(const std::vector<vfx::menu_page_record>& pages)
    {
        vfx::menus_record record;
        record.pages = pages;
        menus.load_menus(*menu_test::read_file(vfx::menus_file(record, 0)));
    }
    ui_menu* page(const char* name) { return menus.find(str_shared(name)); }

    support::plain_game game;
    support::null_hud hud;
    counting_level level;
    // The stack's top is the manager's own business: the test reads it.
    class stack_input final : public cinput_manager_core {
    public:
        using cinput_manager_core::top;
    };
    stack_input input;
    // Declared last and therefore destroyed first, while the input, the level and the game that
    // its pages deal with still exist.
    menu_manager menus;
};

TEST_F(menu_page, the_default_close_keys_follow_the_page_kind_and_flags)
{
    struct key_case {
        const char* what;
        const char* name;
        u32 flags;
        bool message, as_child, buttons_hidden;
        int key;
        bool closes;
    };
    // Each row differs from a closing or a refusing neighbour in one respect. Escape closes an
    // ordinary page and Return a message page; flags 0x10000 and 0x40000 each turn Escape off. The
    // pad's start closes a page only when it has no parent, and "message_menu" needs a visible
    // button for Escape to work.
    const key_case cases[] = {
        {"Escape on a menu", "page", 0x8, false, false, false, key_escape, true},
        {"Return on a menu", "page", 0x8, false, false, false, key_return, false},
        {"Escape with 0x10000", "page", 0x8 | 0x10000, false, false, false, key_escape, false},
        {"Escape with 0x40000", "page", 0x8 | 0x40000, false, false, false, key_escape, false},
        {"Escape on a message page", "page", 0x8, true, false, false, key_escape, false},
        {"Return on a message page", "page", 0x8, true, false, false, key_return, true},
        {"x_start on a top page", "page", 0x8, false, false, false, key_start, true},
        {"x_start on a child", "page", 0x8, false, true, false, key_start, false},
        {"Escape on a child", "page", 0x8, false, true, false, key_escape, true},
        {"Escape, message_menu with a button", "message_menu", 0x8, false, false, false, key_escape, true},
        {"Escape, message_menu without buttons", "message_menu", 0x8, false, false, true, key_escape, false},
        {"Escape, leaderboard_signout", "leaderboard_signout", 0x8, false, false, false, key_escape, false},
    };
    for (const key_case& c : cases) {
        std::vector<vfx::menu_control_record> controls;
        if (std::string(c.name) == "message_menu")
            for (const char* name : {"btn_ok", "btn_cancel", "btn_yes", "btn_no"})
                controls.push_back(button(name, 0, 0));
        load({page_record("top", 0, 0x8), page_record(c.name, 0, c.flags, controls)});
        ui_menu* shown = page(c.name);
        ASSERT_TRUE(shown) << c.what;
        // A page shown while another is open becomes its child, so "top" is opened first. It is
        // loaded in each case but stays closed in the others.
        if (c.as_child) {
            ASSERT_TRUE(menus.show(str_shared("top"), {}));
        }
        ASSERT_TRUE(menus.show(str_shared(c.name), {})) << c.what;
        // Set after the page has opened, so the value under test is the one in force when the key
        // arrives.
        shown->message_flag = c.message;
        if (c.buttons_hidden)
            for (ui_control* control : shown->controls())
                control->visible(false);
        shown->r_on_key_press(0, c.key, 0, 0);
        EXPECT_EQ(!shown->visible(), c.closes) << c.what;
        // When a child closes, its parent becomes the active page again; when a top page closes,
        // there is none. A page that refused the key must still be the active one.
        EXPECT_EQ(menus.active_menu(), c.closes ? (c.as_child ? page("top") : nullptr) : shown) << c.what;
        // Closes what the key left open, since the next case loads its pages anew and expects to
        // start with nothing shown.
        menus.hide();
    }
}

TEST_F(menu_page, escape_that_closes_nothing_goes_on_to_the_level)
{
    // Flag 0x10000 takes away the default close and the page has no button to press, so Escape
    // finds no use on the page. The count of 1 shows that it is passed on once; Return leaves the
    // count as it is.
    load({page_record("page", 0, 0x8 | 0x10000 | 0x20)});
    ASSERT_TRUE(menus.show(str_shared("page"), {}));
    page("page")->r_on_key_press(0, key_escape, 0, 0);
    EXPECT_TRUE(page("page")->visible());
    EXPECT_EQ(level.presses, 1) << "no back button, no default close: the pass-through";
    page("page")->r_on_key_press(0, key_return, 0, 0);
    EXPECT_EQ(level.presses, 1) << "Return stops at the pass-through";
}

TEST_F(menu_page, a_refusing_confirm_handler_keeps_the_page_fully_open)
{
    load({page_record("page", 0, 0)});
    // A handler that returns false refuses the close. The page finds it by name through
    // on_confirm_close_name, which is set on the page before it opens.
    menus.register_confirm_handler(str_shared("never"), umainmenu::confirm_handler([](ui_menu*) { return false; }));
    ui_menu* shown = page("page");
    shown->on_confirm_close_name = str_shared("never");
    const u32 pauses = engine.pause_stack().size();
    ASSERT_TRUE(menus.show(str_shared("page"), {}));
    shown->r_on_key_press(0, key_escape, 0, 0);
    // A refused close must change nothing: the page is visible, still on top of the input stack
    // and still holds its one pause. A half-closed page would have given back one of these
    // already.
    EXPECT_TRUE(shown->visible());
    EXPECT_EQ(input.top(), shown);
    EXPECT_EQ(engine.pause_stack().size(), pauses + 1);
    // The forced way goes past the handler, so even a page that never agrees to close can be taken
    // down, and its pause goes with it.
    shown->deactivate(true, false);
    EXPECT_EQ(engine.pause_stack().size(), pauses);
}

TEST_F(menu_page, shortcuts_press_the_button_of_the_context_action)
{
    load({page_record("page", 0, 0x8, {button("accept", 1, 11), button("back", 2, 22)})});
    ui_menu* shown = page("page");
    ASSERT_TRUE(menus.show(str_shared("page"), {}));
    struct shortcut_case {
        bool message;
        int key;
        u32 result;
    };
    // Return presses the button of action 1 and Escape that of action 2; message_flag swaps the
    // two. So Return gives 11 on an ordinary page but 22 on a message page. Tab belongs to no
    // button: the call returns false and the result stays 0.
    const shortcut_case cases[] = {{false, key_return, 11}, {true, key_return, 22}, {false, key_escape, 22},
                                   {true, key_escape, 11}, {false, key_tab, 0}};
    for (const shortcut_case& c : cases) {
        shown->message_flag = c.message;
        // Cleared for each row, or the result of the row before could pass for this one's.
        shown->dialog_result = 0;
        EXPECT_EQ(shown->process_shortcuts(c.key), c.result != 0) << c.key << " " << c.message;
        EXPECT_EQ(shown->dialog_result, c.result) << c.key << " " << c.message;
    }
    shown->message_flag = false;
}

TEST_F(menu_page, the_focus_walks_by_tab_index_without_wrapping)
{
    load({page_record("page", 0, 0x8)});
    ui_menu* shown = page("page");
    // Two controls share tab index 2 on purpose; among equals, the order in which the page adopted
    // them decides when walking forward.
    focus_control* a = new focus_control(shown, 1);
    focus_control* b = new focus_control(shown, 2);
    focus_control* c = new focus_control(shown, 2);
    focus_control* d = new focus_control(shown, 3);
    for (focus_control* control : {a, b, c, d})
        ASSERT_TRUE(shown->adopt_control(control));
    ASSERT_TRUE(menus.show(str_shared("page"), {}));
    EXPECT_EQ(shown->focused_control(), a) << "the first by tab index";
    struct walk_case {
        ui_control* from;
        bool next;
        ui_control* to;
    };
    // Forward, equal indexes are visited one after the other: from b to c. Backward, the walk goes
    // to a lower index and skips equals: d goes to c, but c goes straight to a and not to b. At
    // both ends the focus stays where it is.
    const walk_case cases[] = {
        {a, false, a}, {a, true, b}, {b, true, c}, {d, true, d},
        {d, false, c}, {c, false, a}, {b, false, a},
    };
    for (const walk_case& w : cases) {
        shown->set_active_control(w.from, true);
        if (w.next)
            shown->next_control(true);
        else
            shown->prev_control(true);
        EXPECT_EQ(shown->focused_control(), w.to);
    }
    shown->set_active_control(a, true);
    // The third argument is the modifier state; with a modifier held, Tab doesn't move the focus.
    // Down without one moves it forward as next_control does, and it doesn't wrap at the end
    // either.
    shown->r_on_key_press(0, key_tab, 1, 0);
    EXPECT_EQ(shown->focused_control(), a) << "Tab with a modifier held";
    shown->r_on_key_press(0, key_down, 0, 0);
    EXPECT_EQ(shown->focused_control(), b) << "Down";
    shown->set_active_control(d, true);
    shown->r_on_key_press(0, key_down, 0, 0);
    EXPECT_EQ(shown->focused_control(), d) << "Down on the last";
}

TEST_F(menu_page, a_stick_push_sends_one_key_per_axis_until_it_comes_back)
{
    load({page_record("page", 0, 0x8)});
    ui_menu* shown = page("page");
    for (u8 tab = 1; tab <= 4; ++tab)
        ASSERT_TRUE(shown->adopt_control(new focus_control(shown, tab)));
    ASSERT_TRUE(menus.show(str_shared("page"), {}));
    const ui_control* first = shown->focused_control();
    shown->r_on_pad(0.5f, -0.5f, 0, 0, 0, 0);
    EXPECT_EQ(shown->focused_control(), first) << "within 100 ms of the opening";
    // The page measures the 100 ms with the real clock, so the test really has to wait; 120 leaves
    // a margin.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    // Each axis sends its own key: right moves one step and down another, so the focus goes from
    // index 0 to index 2. A negative y is down.
    shown->r_on_pad(0.5f, -0.5f, 0, 0, 0, 0);
    EXPECT_EQ(shown->focused_control(), shown->controls()[2]) << "right and down: two steps on";
    shown->r_on_pad(0.5f, -0.5f, 0, 0, 0, 0);
    EXPECT_EQ(shown->focused_control(), shown->controls()[2]) << "held: nothing more";
    // 0.05 on both axes counts as the centre. Coming back there arms the stick again but also
    // starts the 100 ms anew, so the push right after it does nothing.
    shown->r_on_pad(0.05f, 0.05f, 0, 0, 0, 0);
    shown->r_on_pad(0.5f, 0, 0, 0, 0, 0);
    EXPECT_EQ(shown->focused_control(), shown->controls()[2]) << "back in the centre: 100 ms again";
}

TEST_F(menu_page, fades_and_children_set_the_opacity)
{
    load({page_record("page", 0, 0x8), page_record("confirm", 1, 0x8), page_record("menu", 0, 0x8)});
    ui_menu* shown = page("page");
    ASSERT_TRUE(menus.show(str_shared("page"), {}));
    struct fade_case {
        float fade, at;
        float alpha;
    };
    // The opacity is the share of the fade that has passed, at most 1: half a second into a fade
    // of one second gives 0.5, and two seconds give 1. A fade of 0 is full at once, so no division
    // by zero may happen there.
    const fade_case fades[] = {{0, 0, 1}, {0, 0.5f, 1}, {1, 0.5f, 0.5f}, {1, 2, 1}};
    for (const fade_case& f : fades) {
        shown->fade_in_time = f.fade;
        // Sets the moment of opening by hand and then asks for the opacity at a given time, which
        // makes the result independent of the clock.
        shown->activation_time(10);
        EXPECT_NEAR(shown->draw_alpha(10 + f.at), f.alpha, 1e-6f) << f.fade << " at " << f.at;
    }
    // Without a fade of its own, the page would be fully opaque, so what is measured from here on
    // comes from the child alone.
    shown->fade_in_time = 0;
    ASSERT_TRUE(menus.show(str_shared("confirm"), {}));
    EXPECT_EQ(shown->child, page("confirm"));
    EXPECT_FLOAT_EQ(shown->draw_alpha(100), 0.5f) << "a confirmation dims its parent to half";
    // Closing the child also clears the parent's pointer to it. Only then can the next page take
    // its place and show the other kind of dimming.
    page("confirm")->r_on_key_press(0, key_escape, 0, 0);
    EXPECT_EQ(shown->child, nullptr);
    ASSERT_TRUE(menus.show(str_shared("menu"), {}));
    EXPECT_FLOAT_EQ(shown->draw_alpha(100), 0) << "a menu child hides its parent";
}

TEST_F(menu_page, a_child_closed_by_its_keys_has_the_parent_refresh_its_options_on_the_fourth_frame)
{
    load({page_record("page", 0, 0x8), page_record("child", 0, 0x8)});
    ui_menu* shown = page("page");
    auto* option = new counting_option(shown);
    ASSERT_TRUE(shown->adopt_control(option));
    ASSERT_TRUE(menus.show(str_shared("page"), {}));
    ASSERT_TRUE(menus.show(str_shared("child"), {}));
    page("child")->r_on_key_press(0, key_escape, 0, 0);
    ASSERT_EQ(menus.active_menu(), shown);
    // The refresh waits for the fourth frame after the child has closed. The two further frames,
    // still at 1, show that it happens once and isn't repeated on later frames.
    const int frames_to_refresh[] = {0, 0, 0, 1, 1, 1};
    for (int expected : frames_to_refresh) {
        menus.on_frame();
        EXPECT_EQ(option->refreshed, expected);
    }
}

TEST_F(menu_page, a_top_page_slides_in_from_the_left_and_a_child_does_not)
{
    load({page_record("page", 0, 0x8), page_record("child", 0, 0x8), page_record("hint", 3, 0x8)});
    ASSERT_TRUE(menus.show(str_shared("page"), {}));
    ui_menu* shown = page("page");
    const float opened = shown->activation_time();
    // The page covers two units in 0.3 s at an even pace: -2 at the opening, -1 after 0.15 s and 0
    // from 0.3 s on, where it must stop and not run past its place. The times are passed in, so
    // nothing waits here.
    EXPECT_FLOAT_EQ(shown->slide_offset_at(opened).x, -2);
    EXPECT_NEAR(shown->slide_offset_at(opened + 0.15f).x, -1, 1e-4f);
    EXPECT_FLOAT_EQ(shown->slide_offset_at(opened + 0.31f).x, 0);
    ASSERT_TRUE(menus.show(str_shared("child"), {}));
    EXPECT_FLOAT_EQ(page("child")->slide_offset_at(page("child")->activation_time()).x, 0);
    menus.hide();
    // The page of type 3 doesn't slide: its offset is 0 at the very moment it opens.
    ASSERT_TRUE(menus.show(str_shared("hint"), {}));
    EXPECT_FLOAT_EQ(page("hint")->slide_offset_at(page("hint")->activation_time()).x, 0);
}

TEST_F(menu_page, the_pause_and_the_input_are_given_back_however_a_page_closes)
{
    load({page_record("pausing", 0, 0), page_record("quiet", 0, 0x8)});
    // Both are measured before any page opens and compared as differences, so the test doesn't
    // depend on what the stacks already hold.
    const u32 pauses = engine.pause_stack().size();
    const uinput::receiver* below = input.top();
    struct close_case {
        const char* what;
        const char* name;
        int way;
    };
    const close_case cases[] = {
        {"Escape", "pausing", 0}, {"forced", "pausing", 1}, {"the manager's hide", "pausing", 2},
        {"flag 0x8, Escape", "quiet", 0}, {"flag 0x8, forced", "quiet", 1},
    };
    for (const close_case& c : cases) {
        ui_menu* shown = menus.show(str_shared(c.name), {});
        ASSERT_TRUE(shown) << c.what;
        // Flag 0x8 means that the page doesn't pause the game, so it adds nothing to the stack; a
        // page without it adds one. It takes the input in either case.
        EXPECT_EQ(engine.pause_stack().size(), pauses + (shown->menu_flags & 0x8 ? 0 : 1)) << c.what;
        EXPECT_EQ(input.top(), shown) << c.what;
        if (c.way == 0)
            shown->r_on_key_press(0, key_escape, 0, 0);
        else if (c.way == 1)
            shown->deactivate(true, false);
        else
            menus.hide();
        EXPECT_EQ(engine.pause_stack().size(), pauses) << c.what;
        EXPECT_FALSE(input.captured(shown)) << c.what;
    }
    // A page destroyed while open (the level going, its pages replaced).
    auto* lone = new ui_menu(nullptr);
    lone->menu_flags = 0x40000;
    lone->activate(false, nullptr, {}, false);
    EXPECT_TRUE(input.captured(lone));
    EXPECT_EQ(engine.pause_stack().size(), pauses + 1);
    // Deleted without being closed first: the destructor alone has to give back the pause and the
    // place on the input stack. Otherwise the stack would keep a pointer to a destroyed page.
    delete lone;
    EXPECT_EQ(input.top(), below);
    EXPECT_EQ(engine.pause_stack().size(), pauses);
}

// Something a page opens on; the test's transform reader gives its place
// while it lives, as the object model's reader does for a world object.
struct placed_thing final : gtl::intrusive_base {};
_matrix g_thing_place = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
int g_thing_reads = 0;

// Stands in for the object model's reader: it returns false for a dead object and leaves the
// output alone. The count tells the test whether a place was really read.
bool read_thing_place(const gtl::weak_ptr<uobject>& object, _matrix& out)
{
    if (object.expired())
        return false;
    ++g_thing_reads;
    out = g_thing_place;
    return true;
}

TEST_F(menu_page, a_page_on_an_object_follows_it_and_closes_when_it_dies)
{
    load({page_record("on_thing", 0, 0)});
    umainmenu::install_object_transform_reader(&read_thing_place);
    const u32 pauses = engine.pause_stack().size();
    gtl::intrusive_ptr<placed_thing> thing(new placed_thing);
    // Only used to see whether the thing is alive. The reader never looks into it as a uobject, so
    // a small struct with a reference count is enough.
    const auto on_thing = gtl::weak_ptr<uobject>::of_base(gtl::weak_ptr<placed_thing>(thing.get()));
    ui_menu* shown = menus.show(str_shared("on_thing"), on_thing);
    ASSERT_TRUE(shown);
    // The frame reads the new place, but the page shows it only after the render. So in the second
    // pass the matrix still says 3 after on_frame, when the object is already at 5, and says 5
    // after render.
    for (float x : {3.0f, 5.0f}) {
        g_thing_place.c.x = x;
        menus.on_frame();
        EXPECT_FLOAT_EQ(shown->get_world_matrix().c.x, x == 3 ? 0 : 3) << "drawn a frame after it was read";
        menus.render();
        EXPECT_FLOAT_EQ(shown->get_world_matrix().c.x, x);
    }
    const int reads = g_thing_reads;
    support::log_capture log;
    // Drops the last strong reference, so the page's weak pointer expires. The page must notice
    // this on the next frame, close in the normal way with pause and input given back, and not ask
    // for the place again.
    thing = nullptr;
    menus.on_frame();
    EXPECT_EQ(log.count("menu page 'on_thing': its object is gone; the page closes"), 1);
    EXPECT_FALSE(shown->visible());
    EXPECT_EQ(g_thing_reads, reads) << "a dead object's place is never read";
    EXPECT_EQ(engine.pause_stack().size(), pauses);
    EXPECT_FALSE(input.captured(shown));
    menus.render();
    EXPECT_FLOAT_EQ(shown->get_world_matrix().c.x, 5) << "the last place read stays";
    // The reader is a global setting and would otherwise still be in place for the tests that run
    // later.
    umainmenu::install_object_transform_reader(nullptr);
}

// ---- a page on an object's corners ------------------------------------------------

// A corner: its axes (the third the page's normal) and its place.
_matrix corner(_vector right, _vector up, _vector normal, _vector place)
{
    place.w = 1;
    return {right, up, normal, place};
}

// The depth is how far to go along the view direction to meet the plane, not the shortest distance
// to it: at 60 degrees a plane 5 away is met after 5 / 0.5 = 10. The sign or length of the normal
// doesn't matter, and a negative depth lies behind the camera. With no meeting point the answer is
// 0, not infinity.
TEST(page_plane_depth, is_the_distance_along_the_view_to_the_plane_and_0_when_the_view_runs_in_it)
{
    struct depth_case {
        const char* what;
        _vector normal, place, eye, direction;
        float depth;
    };
    const depth_case cases[] = {
        {"facing the camera", {0, 0, 1, 0}, {0, 0, 5, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}, 5},
        {"its back to the camera", {0, 0, -1, 0}, {0, 0, 5, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}, 5},
        {"the camera nearer", {0, 0, 1, 0}, {0, 0, 5, 1}, {0, 0, 2, 1}, {0, 0, 1, 0}, 3},
        {"behind the camera", {0, 0, 1, 0}, {0, 0, -4, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}, -4},
        {"a normal of length 3", {0, 0, 3, 0}, {0, 0, 5, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}, 5},
        {"seen at 60 degrees", {0, 0, 1, 0}, {0, 0, 5, 1}, {0, 0, 0, 1}, {0.8660254f, 0, 0.5f, 0}, 10},
        {"the view in its plane", {0, 0, 1, 0}, {0, 0, 5, 1}, {0, 0, 0, 1}, {1, 0, 0, 0}, 0},
        {"a normal without length", {0, 0, 0, 0}, {0, 0, 5, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}, 0},
    };
    for (const depth_case& c : cases) {
        const _matrix up_left = corner({1, 0, 0, 0}, {0, 1, 0, 0}, c.normal, c.place);
        EXPECT_NEAR(umainmenu::page_plane_depth(up_left, c.eye, c.direction), c.depth, 1e-4f) << c.what;
    }
}

// Carries a point of the flat page into the world: x along the first axis, y along the second,
// plus the place. The page has no thickness, so the third axis isn't needed.
_vector placed_at(const _matrix& m, float x, float y)
{
    return {x * m.i.x + y * m.j.x + m.c.x, x * m.i.y + y * m.j.y + m.c.y, x * m.i.z + y * m.j.z + m.c.z, 1};
}

TEST(page_world_placement, lays_the_design_space_from_one_corner_to_the_other)
{
    struct placement_case {
        const char* what;
        umainmenu::page_corners corners;
        _vector middle;
    };
    // The design space is 1024 by 768, so (512, 384) must land halfway between the corners: from
    // (1, 2, 3) to (3, 0.5, 3) that is (2, 1.25, 3). In the second row the axes have lengths 2 and
    // 3, which must not stretch the page beyond its corners.
    const placement_case cases[] = {
        {"upright, facing +z",
         {corner({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}),
          corner({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 0.5f, 3, 1})},
         {2, 1.25f, 3, 1}},
        // Turned a quarter about y, its axes scaled by the model: its width
        // runs along -z.
        {"turned and scaled",
         {corner({0, 0, -2, 0}, {0, 3, 0, 0}, {2, 0, 0, 0}, {0, 1, 0, 1}),
          corner({0, 0, -2, 0}, {0, 3, 0, 0}, {2, 0, 0, 0}, {0, 0, -4, 1})},
         {0, 0.5f, -2, 1}},
    };
    for (const placement_case& c : cases) {
        const _matrix m = umainmenu::page_world_placement(c.corners);
        const _vector first = placed_at(m, 0, 0), last = placed_at(m, 1024, 768), middle = placed_at(m, 512, 384);
        for (const auto& [got, want] : {std::pair{first, c.corners.up_left.c}, std::pair{last, c.corners.bottom_right.c},
                                        std::pair{middle, c.middle}}) {
            EXPECT_NEAR(got.x, want.x, 1e-4f) << c.what;
            EXPECT_NEAR(got.y, want.y, 1e-4f) << c.what;
            EXPECT_NEAR(got.z, want.z, 1e-4f) << c.what;
        }
    }
    // All zero, so the axes have no direction to measure along. The matrix must still be usable
    // and put each point on the corner, without a division by zero.
    umainmenu::page_corners flat{};
    const _matrix none = umainmenu::page_world_placement(flat);
    EXPECT_FLOAT_EQ(placed_at(none, 1024, 768).x, 0) << "axes without length give the corner";
}

// A square two units wide in the plane z = 6, facing the camera that the test puts at z = 1. The
// distance along the view is 6 - 1 = 5, the depth expected further down.
umainmenu::page_corners g_thing_corners{corner({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {-1, 1, 6, 1}),
                                        corner({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {1, -1, 6, 1})};
bool g_thing_has_corners = true;

// Fails both for a dead object and for a living one that has no corners, so the test can switch
// between a page on its object's corners and one without them.
bool read_thing_corners(const gtl::weak_ptr<uobject>& object, umainmenu::page_corners& out)
{
    if (object.expired() || !g_thing_has_corners)
        return false;
    out = g_thing_corners;
    return true;
}

TEST_F(menu_page, a_page_on_an_object_draws_on_its_corners_and_has_their_depth)
{
    load({page_record("on_corners", 0, 0), page_record("flat_on_thing", 0, 0x8000)});
    umainmenu::install_object_transform_reader(&read_thing_place);
    umainmenu::install_object_corners_reader(&read_thing_corners);
    engine_camera& camera = engine.camera();
    // The engine's camera is shared by the tests, so its place and direction are remembered here
    // and put back at the end.
    const _vector eye = camera.position, direction = camera.direction;
    camera.position = {0, 0, 1, 1};
    camera.direction = {0, 0, 1, 0};
    const _matrix view_projection = camera.view_projection;
    gtl::intrusive_ptr<placed_thing> thing(new placed_thing);
    const auto on_thing = gtl::weak_ptr<uobject>::of_base(gtl::weak_ptr<placed_thing>(thing.get()));
    for (bool has_corners : {false, true}) {
        g_thing_has_corners = has_corners;
        ui_menu* shown = menus.show(str_shared("on_corners"), on_thing);
        ASSERT_TRUE(shown);
        _matrix drawn;
        // -1 means that the page has no depth. It stays so until a frame has read the corners and
        // a render has taken them over, and for good if the object has none.
        EXPECT_FLOAT_EQ(shown->get_depth(), -1) << "nothing read yet";
        menus.on_frame();
        menus.render();
        EXPECT_FLOAT_EQ(shown->get_depth(), has_corners ? 5.0f : -1.0f);
        EXPECT_EQ(shown->world_screen_matrix(view_projection, drawn), has_corners);
        shown->deactivate(true, false);
    }
    // A flat page stays on the screen, corners or none.
    ui_menu* flat = menus.show(str_shared("flat_on_thing"), on_thing);
    ASSERT_TRUE(flat);
    menus.on_frame();
    menus.render();
    _matrix drawn;
    EXPECT_FLOAT_EQ(flat->get_depth(), -1);
    EXPECT_FALSE(flat->world_screen_matrix(view_projection, drawn));
    flat->deactivate(true, false);
    // Its object gone, a page has no depth.
    ui_menu* shown = menus.show(str_shared("on_corners"), on_thing);
    ASSERT_TRUE(shown);
    menus.on_frame();
    menus.render();
    // The object dies between two frames. The depth and the screen matrix must refuse at once and
    // not keep using the last corners; the next on_frame then closes the page.
    thing = nullptr;
    EXPECT_FLOAT_EQ(shown->get_depth(), -1);
    EXPECT_FALSE(shown->world_screen_matrix(view_projection, drawn));
    menus.on_frame();
    camera.position = eye;
    camera.direction = direction;
    umainmenu::install_object_corners_reader(nullptr);
    umainmenu::install_object_transform_reader(nullptr);
}

TEST_F(menu_page, pages_of_unknown_kinds_are_skipped_and_fades_that_never_end_load_as_none)
{
    vfx::menu_page_record odd = page_record("odd", 200, 0x8);
    vfx::menu_page_record never = page_record("never", 0, 0x8);
    // A fade that is not a number would never compare as finished, and a negative one makes no
    // sense as a length of time. Both load as 0, which means no fade, while the page itself is
    // kept. An unknown kind drops the whole page.
    never.fade_in_time = NAN;
    vfx::menu_page_record backwards = page_record("backwards", 0, 0x8);
    backwards.fade_in_time = -1;
    support::log_capture log;
    load({odd, never, backwards});
    EXPECT_EQ(log.count("! menu page 'odd': unknown menu_type 200; the page is skipped"), 1);
    EXPECT_EQ(page("odd"), nullptr);
    ASSERT_TRUE(page("never") && page("backwards"));
    EXPECT_EQ(page("never")->fade_in_time, 0);
    EXPECT_EQ(page("backwards")->fade_in_time, 0);
}

TEST_F(menu_page, a_page_opens_only_over_a_level_and_not_twice)
{
    load({page_record("page", 0, 0x8), page_record("anywhere", 0, 0x8 | 0x40000)});
    // With no level, an ordinary page must stay closed, while flag 0x40000 lets a page open all
    // the same. The level is set again before the second half of the test.
    g_level = nullptr;
    menus.show(str_shared("page"), {});
    EXPECT_FALSE(page("page")->visible());
    menus.show(str_shared("anywhere"), {});
    EXPECT_TRUE(page("anywhere")->visible());
    menus.hide();
    g_level = &level;
    support::log_capture log;
    menus.show(str_shared("page"), {});
    // Asking again for the page that is already on top does nothing: the count of openings stays
    // at 1 and the log has a single line.
    menus.show(str_shared("page"), {});
    EXPECT_EQ(page("page")->activation_count(), 1u) << "the page on top does not open again";
    EXPECT_EQ(log.count("Activate menu [page]"), 1);
}

TEST_F(menu_page, waits_hold_the_input_until_their_event)
{
    load({page_record("page", 0, 0x8)});
    ui_menu* shown = menus.show(str_shared("page"), {});
    ASSERT_TRUE(shown);
    static int told = 0;
    // A static variable can be used in the handler without a capture. It keeps its value when the
    // test is repeated in one run, so it is set back here.
    told = 0;
    // Success adds 1 and failure 100, so the sum tells both how often the handler ran and with
    // which outcome: 1 is a single success, 2 would be a second call.
    shown->wait_event(ui_menu::wait_handler([](ui_menu*, bool ok, const str_shared&) { told += ok ? 1 : 100; }));
    EXPECT_TRUE(shown->waiting());
    shown->r_on_key_press(0, key_escape, 0, 0);
    EXPECT_TRUE(shown->visible()) << "a waiting page takes no key";
    shown->on_wait_event(true, str_shared("done"));
    // The first event has ended the wait, so this one must find no handler to call.
    shown->on_wait_event(true, str_shared("again"));
    EXPECT_EQ(told, 1) << "the callback runs once";
    EXPECT_FALSE(shown->waiting());
    EXPECT_TRUE(shown->input_enabled());
}

TEST_F(menu_page, the_ray_under_the_mouse_refuses_what_it_cannot_aim)
{
    engine_camera& camera = engine.camera();
    // The field of view is changed to values that can't be used, so the good one is kept and
    // restored at the end.
    const float fov = camera.fov;
    camera.position = {0, 1, 0, 1};
    camera.direction = {0, 0, 1, 0};
    camera.up = {0, 1, 0, 0};
    ui_menu shown;
    _vec3<float> origin, direction;
    camera.fov = 60;
    ASSERT_TRUE(shown.ray_from_mouse(origin, direction, {512, 384}));
    EXPECT_NEAR(direction.z, 1, 1e-5f) << "the middle of the screen looks along the camera";
    EXPECT_FLOAT_EQ(origin.y, 1);
    // Not a number, infinite, and finite but far too large: the third would pass a mere check for
    // finite values. The field of view is still 60 here, so each refusal is due to the cursor.
    const _vec2<float> bad_cursors[] = {{NAN, 10}, {10, INFINITY}, {1e30f, 0}};
    for (const _vec2<float>& cursor : bad_cursors)
        EXPECT_FALSE(shown.ray_from_mouse(origin, direction, cursor));
    // Zero, negative and not a number: none of them gives an angle to aim with, so the call must
    // return false even for the middle of the screen.
    for (float bad_fov : {0.0f, -5.0f, NAN}) {
        camera.fov = bad_fov;
        EXPECT_FALSE(shown.ray_from_mouse(origin, direction, {512, 384})) << bad_fov;
    }
    camera.fov = fov;
}

// ---- group controls ---------------------------------------------------------------------------

class group_control : public menu_page {
protected:
    // A group at (100, 0) with `count` focusable members at their home
    // (their stored place (0, 0) plus the group's), 20 apart in y.
    ui_group_control* make_group(ui_menu& on, u32 count)
    {
        auto* group = new ui_group_control(&on);
        group->position(100, 0);
        // The page adopts the group before its members, so the group is at index 0 of the page's
        // controls and the first member at index 1.
        EXPECT_TRUE(on.adopt_control(group));
        for (u32 i = 0; i < count; ++i) {
            auto* member = new focus_control(&on, u8(i));
            EXPECT_TRUE(on.adopt_control(member));
            // Adding works out the member's home from its stored place and the group's position,
            // so the group must have its position by then. The member is then put where the tests
            // want it.
            group->add_control(member);
            member->position(100, float(20 * i));
        }
        return group;
    }
    ui_menu on;
};

TEST_F(group_control, a_slide_ends_with_every_member_home_whatever_its_signs)
{
    struct slide_case {
        float speed, start;
        // After a first step of 0.1 s: the member's x and whether it moves on.
        float x_after_step;
        bool moving;
    };
    // After 0.1 s at speed 100 a member has moved 10: from 100 - 50 = 50 to 60, or from 150 back
    // to 140. If speed and start have the same sign, the member would move further and further
    // away, and at speed 0 it would never arrive, so both go home on the first step.
    const slide_case cases[] = {
        {100, 50, 100, false},  // starts right, moves right: home at once
        {100, -50, 60, true},   // starts left, glides right
        {-100, 50, 140, true},  // starts right, glides left
        {-100, -50, 100, false},
        {0, 50, 100, false},    // no speed: home at once rather than never
        {0, -50, 100, false},
    };
    for (const slide_case& c : cases) {
        ui_menu page;
        ui_group_control* group = make_group(page, 1);
        group->mover_speed = c.speed;
        group->mover_start = c.start;
        group->start_movement();
        ui_control* member = group->get_control(0, false);
        EXPECT_FLOAT_EQ(member->position().x, 100 + c.start);
        support::log_capture log;
        // Sets the time of the last step by hand, so that the call with 1.1 stands for exactly 0.1
        // s and no clock is involved.
        group->move_time = 1;
        group->step_slide(1.1f);
        EXPECT_FLOAT_EQ(member->position().x, c.x_after_step) << c.speed << " " << c.start;
        EXPECT_EQ(group->is_moving(), c.moving) << c.speed << " " << c.start;
        EXPECT_EQ(page.is_mover_active(), c.moving);
        // A step far longer than the way left must end exactly at home and not beyond it. For
        // members that were home already it must not report the end a second time.
        group->step_slide(group->move_time + 10);
        EXPECT_FLOAT_EQ(member->position().x, 100);
        EXPECT_FALSE(group->is_moving());
        EXPECT_EQ(log.count("Move group control [255] is finished"), 1) << c.speed << " " << c.start;
    }
}

TEST_F(group_control, the_first_step_after_opening_brings_members_home)
{
    ui_group_control* group = make_group(on, 2);
    // With this set, opening the group starts the movement by itself; no start_movement is called
    // here.
    group->mover = true;
    group->mover_speed = 50;
    group->get_control(1, false)->position(-500, 40);
    ASSERT_TRUE(group->on_activate());
    EXPECT_TRUE(group->is_moving());
    // Long after the opening, so one step covers the whole way, even for the member moved out to
    // -500.
    group->step_slide(1000);
    EXPECT_FLOAT_EQ(group->get_control(1, false)->position().x, 100);
    EXPECT_FALSE(group->is_moving());
}

TEST_F(group_control, layers_members_and_visibility_go_through_the_group)
{
    ui_group_control* group = make_group(on, 8);
    // Each member gets the group's layer plus its index in eight bits, so the count wraps: 250 + 5
    // = 255, 250 + 6 = 0 and 250 + 7 = 1.
    group->layer(250);
    const u8 expected[] = {250, 251, 252, 253, 254, 255, 0, 1};
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(group->get_control(i, false)->layer(), expected[i]) << i;
    // With true, an index past the end gives the last member; with false it gives null. An emptied
    // group has no last member, so there even true gives null.
    EXPECT_EQ(group->get_control(20, true), group->get_control(7, false));
    EXPECT_EQ(group->get_control(20, false), nullptr);
    EXPECT_EQ(group->get_control_idx(group->get_control(3, false)), 3u);
    EXPECT_EQ(group->get_control_idx(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(group->get_control_idx(group), 0xFFFFFFFFu);
    group->visible(false);
    for (const ui_control* member : group->members())
        EXPECT_FALSE(member->visible());
    group->clear();
    EXPECT_EQ(group->get_control(0, true), nullptr);
    // Clearing the group removes the link to it but doesn't delete the members: they still belong
    // to the page, where the first one is at index 1 behind the group.
    EXPECT_EQ(on.controls()[1]->group(), nullptr);
}

TEST_F(group_control, the_column_stacks_visible_buttons_of_flag_0x40_by_tab_index)
{
    vfx::menu_control_record group;
    group.type = vfx::menu_group_type;
    group.name = "group";
    group.position_x = 300;
    group.position_y = 200;
    group.interval = 50;
    std::vector<vfx::menu_control_record> controls = {group};
    // The tab order differs from the order in the file, which is c, a, b. From y 200 with an
    // interval of 50, a goes to 200, b to 250 and c to 300; stacking in file order would put c on
    // top.
    const u8 tabs[] = {3, 1, 2};
    for (u32 i = 0; i < 3; ++i) {
        vfx::menu_control_record member = button(i == 0 ? "c" : i == 1 ? "a" : "b", 0, 0);
        member.group_name = "group";
        member.tab_index = tabs[i];
        member.flags = ui_control::flag_group_row;
        controls.push_back(member);
    }
    load({page_record("page", 0, 0x8, controls)});
    ASSERT_TRUE(menus.show(str_shared("page"), {}));
    for (const char* name : {"a", "b", "c"}) {
        const ui_control* member = page("page")->get_control_by_name(str_shared(name));
        ASSERT_TRUE(member);
        EXPECT_FLOAT_EQ(member->position().x, 300) << name;
        EXPECT_FLOAT_EQ(member->position().y, 200 + 50 * (member->tab_index() - 1)) << name;
    }
}

TEST_F(group_control, rotation_turns_members_about_the_group)
{
    ui_group_control* group = make_group(on, 0);
    group->position(100, 50);
    // In degrees, about the group's own position and not the page's origin: an offset of (10, 0)
    // turns into (0, 10), so the point (110, 50) is drawn at (100, 60).
    group->rotation = 90;
    _matrix m;
    group->build_transform(m);
    // (110, 50) is the group's position + (10, 0): drawn at + (0, 10).
    const float x = 110 * m.i.x + 50 * m.j.x + m.c.x;
    const float y = 110 * m.i.y + 50 * m.j.y + m.c.y;
    EXPECT_NEAR(x, 100, 1e-4f);
    EXPECT_NEAR(y, 60, 1e-4f);
    group->rotation = 0;
    group->build_transform(m);
    EXPECT_FLOAT_EQ(m.c.x, 0) << "no rotation: the page's transform";
}

} // namespace
