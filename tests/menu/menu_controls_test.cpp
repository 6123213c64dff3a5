// Menu controls: the screen rectangles of the alignments on the design
// screen and on a wide one, the cursor test on the edges, the platform
// bits, membership of a group across loads, the focus order, and the
// control list of a page record (sorted on save, kinds not made skipped,
// a list that is full).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "menu/controls/control_factory.h"
#include "menu/controls/ui_group_control.h"
#include "menu/ui_menu.h"
#include "menu/menu_page_writer.h"
#include "support/log_capture.h"
#include "support/null_hud.h"
#include "support/plain_game.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/window/window.h"

namespace {

using umainmenu::screen_rect;
using umainmenu::ui_control;
using umainmenu::ui_group_control;
using umainmenu::ui_menu;

// A focusable kind of its own for the tests.
class test_control final : public ui_control {
public:
    // The page may be left out for tests of a lone control. The tests of focus and groups pass
    // one, because those go through the page's list.
    explicit test_control(ui_menu* page = nullptr) : ui_control(page) {}
    // The member record in the group test carries the same number, so that the record and the
    // control loaded from it agree.
    control_type type() const override { return 1; }
    // Leaves the no-focus flag out on purpose of the tests below: a control with 0x20 still
    // answers true here, so a page that passes it over must have looked at the flag itself.
    bool allow_focus() const override { return visible() && enabled(); }
    bool input_captured() override { return captured; }
    void on_enter(bool by_mouse) override
    {
        // The base's handling of the entry runs as for a real kind; the count is added on top of
        // it.
        ui_control::on_enter(by_mouse);
        ++entered;
    }
    bool captured = false;
    int entered = 0;
};

// The HUD's cursor where the test puts it.
class cursor_hud final : public support::null_hud {
public:
    _vec2<float> get_cursor_pos_p() const override { return cursor; }
    // No offset, so the tested point is exactly the position the test sets.
    _vec2<float> get_hotspot_offset() const override { return {0, 0}; }
    _vec2<float> cursor{0, 0};
};

class menu_controls : public ::testing::Test {
protected:
    // Runs before each test and sets up the globals that the controls read: the game with its HUD,
    // the width mode and the window. A test that changes one of the last two need not restore it.
    void SetUp() override
    {
        g_game = &game;
        game.hud = &hud;
        // The expected rectangles are those of a single screen, so the triple-screen mode has to
        // be off. It is static state and outlasts a test, which is why TearDown sets it again.
        ui_item::ef3_reduce_width(false);
        // Width 0 stands for the design screen, which has a scale of 1.
        engine.window().set_width(0);
    }
    void TearDown() override
    {
        // The HUD is declared after the game and so destroyed before it. Taking the pointer out
        // here keeps the game from holding a dead HUD during its own destruction.
        game.hud = nullptr;
        g_game = nullptr;
        ui_item::ef3_reduce_width(true);
        engine.window().set_width(0);
    }

    // Both live as long as one test, while g_game is global, hence the reset in TearDown.
    support::plain_game game;
    cursor_hud hud;
};

// Runs the page's own save, unlike vfx::menu_page_file, which writes a record in the order given.
// The options byte selects the archive's layout.
std::vector<u8> saved_page(const ui_menu& page, u8 options = 0)
{
    return vfx::archive_bytes(options, [&](u_archive& out) { page.save(out); });
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper only, and the
// calling test goes on with a page that was not loaded. A temporary passed as bytes lives until
// the call returns, which covers the whole load.
void load_page(ui_menu& page, const std::vector<u8>& bytes)
{
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    ASSERT_TRUE(in);
    page.load(*in);
}

std::vector<std::string> names_of(const ui_menu& page)
{
    std::vector<std::string> names;
    // An unnamed control may give a null c_str(), from which a std::string must not be built; it
    // is listed as an empty name.
    for (const ui_control* control : page.controls())
        names.emplace_back(control->name().c_str() ? control->name().c_str() : "");
    return names;
}

// Sets nothing but the name. The type stays at the record's default, a kind the factory makes, so
// these records survive a load where others are skipped.
vfx::menu_control_record group_named(const char* name)
{
    vfx::menu_control_record group;
    group.name = name;
    return group;
}

TEST_F(menu_controls, the_alignments_give_the_screen_rectangles_on_any_screen)
{
    struct rect_case {
        u32 screen_width;  // 0: the design screen
        u8 align_screen, h_alignment, v_alignment;
        screen_rect expected;
    };
    // The alignment says which point of the 200 x 40 control lies at (100, 50). Horizontally, 0 is
    // the left edge, 1 the right edge (-100 to 100) and 2 the centre (0 to 200); vertically, 0 is
    // the top, 1 the bottom (10 to 50) and 2 the middle (30 to 70). On the wide screen, stretching
    // doubles x to 200 but keeps the width of 200. Centred, x gains (2048 - 1024) / 2 = 512, and
    // at the right 1024.
    const rect_case cases[] = {
        {0, 0, 0, 0, {100, 50, 300, 90}},
        {0, 0, 1, 0, {-100, 50, 100, 90}},
        {0, 0, 2, 0, {0, 50, 200, 90}},
        {0, 0, 0, 1, {100, 10, 300, 50}},
        {0, 0, 0, 2, {100, 30, 300, 70}},
        // Twice as wide: stretched, then the design width at the left, the
        // centre and the right of the screen.
        {2048, 0, 0, 0, {200, 50, 400, 90}},
        {2048, 1, 0, 0, {100, 50, 300, 90}},
        {2048, 2, 0, 0, {612, 50, 812, 90}},
        {2048, 3, 0, 0, {1124, 50, 1324, 90}},
    };
    for (const rect_case& c : cases) {
        engine.window().set_width(c.screen_width);
        test_control control;
        control.position(100, 50);
        control.size(200, 40);
        control.screen_alignment(c.align_screen);
        control.h_alignment(c.h_alignment);
        control.v_alignment(c.v_alignment);
        control.draw(1);
        const screen_rect r = control.screen_rectangle();
        // The u8 values are cast to int because a stream would print them as characters.
        SCOPED_TRACE(testing::Message() << "screen " << c.screen_width << " align " << int(c.align_screen) << " h "
                                        << int(c.h_alignment) << " v " << int(c.v_alignment));
        EXPECT_FLOAT_EQ(r.left, c.expected.left);
        EXPECT_FLOAT_EQ(r.top, c.expected.top);
        EXPECT_FLOAT_EQ(r.right, c.expected.right);
        EXPECT_FLOAT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST_F(menu_controls, pick_takes_the_left_edge_and_not_the_top_edge)
{
    test_control control;
    control.position(100, 50);
    control.size(200, 40);
    // The test amounts to left <= x < right and top < y < bottom: x = 100 is over the control and
    // y = 50 is not, while x = 300 and y = 90 are both outside.
    const struct {
        _vec2<float> cursor;
        bool over;
    } cases[] = {
        {{100, 60}, true}, {{150, 50}, false}, {{299.5f, 89.5f}, true}, {{300, 60}, false}, {{150, 90}, false},
    };
    for (const auto& c : cases) {
        hud.cursor = c.cursor;
        EXPECT_EQ(control.pick(), c.over) << c.cursor.x << ", " << c.cursor.y;
    }
    // In the triple-screen mode the cursor lies a third of the screen on.
    ui_item::ef3_reduce_width(true);
    // Integer division gives 341, so the cursor stands at 441 and maps back to exactly 100, the
    // left edge that still counts. A shift of 341.33 would land just outside.
    hud.cursor = {100 + 1024 / 3, 60};
    EXPECT_TRUE(control.pick());
}

TEST_F(menu_controls, the_platform_bits_show_or_hide_a_control)
{
    // Either of 0x8 and 0x2000 hides the control, and 0x4 beside them does not bring it back. On
    // its own 0x4 changes nothing here.
    const struct {
        u32 flags;
        bool shown;
    } cases[] = {{0, true}, {0x4, true}, {0x8, false}, {0x2000, false}, {0x4 | 0x2000, false}, {0x4 | 0x8, false}};
    for (const auto& c : cases) {
        test_control control;
        control.flags(c.flags);
        EXPECT_EQ(control.check_platform(), c.shown) << std::hex << c.flags;
        EXPECT_EQ(control.on_activate(), c.shown) << std::hex << c.flags;
        // Read after on_activate(), so it shows that the platform's answer reached the control's
        // visibility and was not just returned.
        EXPECT_EQ(control.visible(), c.shown) << std::hex << c.flags;
    }
    // The free function accepts a null control and answers false, so a caller may pass the result
    // of a failed lookup.
    EXPECT_FALSE(umainmenu::check_platform_control(nullptr));
    test_control pad_only;
    pad_only.flags(ui_control::flag_gamepad_only);
    // Without a gamepad this control is still shown, but disabled, unlike those hidden by the bits
    // above.
    EXPECT_TRUE(pad_only.on_activate());
    EXPECT_FALSE(pad_only.enabled()) << "no gamepad in use";
}

TEST_F(menu_controls, a_grouped_control_rejoins_its_group_once_and_sits_inside_it)
{
    ui_menu page;
    page.menu_flags = ui_menu::flag_flat;
    auto* group = new ui_group_control(&page);
    group->name(str_shared("grp"));
    group->position(300, 200);
    auto* control = new test_control(&page);
    // Both are in the page before the load, because after_load() finds the group by its name among
    // the page's controls.
    ASSERT_TRUE(page.adopt_control(group));
    ASSERT_TRUE(page.adopt_control(control));
    vfx::menu_control_record record;
    record.type = 1;
    record.name = "member";
    record.position_x = 10;
    record.position_y = 20;
    record.group_name = "grp";
    const std::vector<u8> bytes = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_menu_control(out, record); });
    // The second round loads a control that is already a member. Without leaving the group first,
    // it would be listed twice.
    for (int round = 0; round < 2; ++round) {
        // A new reader for each round, since the first one has been read to the end of the record.
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
        u_archive_ptr in = create_u_archive_stream(reader);
        control->load(*in);
        EXPECT_EQ(control->group(), nullptr) << "loading leaves the group";
        EXPECT_TRUE(group->members().empty());
        // Loading only takes in the group's name; joining waits for this call. In a page file the
        // group may come after its member, so it need not exist while the member is being read.
        control->after_load();
        ASSERT_EQ(group->members().size(), 1u) << "listed once";
        EXPECT_EQ(control->group(), group);
        // The group's 300 plus the record's 10. The second round must give 310 again and not 610,
        // so the offset has to be added to the freshly loaded position.
        EXPECT_FLOAT_EQ(control->position().x, 310);
        EXPECT_FLOAT_EQ(control->position().y, 220);
    }
    group->visible(false);
    EXPECT_FALSE(control->visible()) << "a hidden group hides its members";
    // A name that finds no group leaves the control outside any.
    record.group_name = "member";
    // The name in this record is the control's own, so a control of that name does exist in the
    // page, but it is no group.
    const std::vector<u8> stray = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_menu_control(out, record); });
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(stray.data(), s32(stray.size())));
    // The temporary archive pointer lives to the end of this statement, long enough for the load.
    control->load(*create_u_archive_stream(reader));
    control->after_load();
    EXPECT_EQ(control->group(), nullptr);
    // With no group, the position is the record's own, and nothing is left of the earlier offset.
    EXPECT_FLOAT_EQ(control->position().x, 10);
}

TEST_F(menu_controls, focus_follows_the_tab_order_and_keeps_equal_indices_in_place)
{
    ui_menu page;
    test_control* made[4];
    // By index the order is made[3], made[1], made[2], made[0]. The two ones show whether equal
    // indices stay in the order of adoption.
    const u8 tabs[4] = {2, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
        made[i] = new test_control(&page);
        made[i]->tab_index(tabs[i]);
        ASSERT_TRUE(page.adopt_control(made[i]));
    }
    // The default focus with 0x20 never takes it: the lowest tab index does.
    made[0]->flags(ui_control::flag_default_focus | ui_control::flag_no_focus);
    EXPECT_EQ(page.initial_focus(), made[3]);
    made[0]->flags(ui_control::flag_default_focus);
    // The default focus wins although this control has the highest tab index, once the flag that
    // forbids focus is gone.
    EXPECT_EQ(page.initial_focus(), made[0]);
    made[0]->flags(0);

    // Run twice, because ordering the list again must not swap the two equal indices.
    for (int activation = 0; activation < 2; ++activation) {
        // With no control focused, the first next_control() starts at the lowest tab index.
        page.set_active_control(nullptr, false);
        std::vector<ui_control*> visited;
        // Five steps over four controls: the last one has nowhere to go and must leave the focus
        // on made[0].
        for (int step = 0; step < 5; ++step) {
            page.next_control();
            visited.push_back(page.focused_control());
        }
        EXPECT_EQ(visited, (std::vector<ui_control*>{made[3], made[1], made[2], made[0], made[0]}))
            << "equal tab indices keep their order, and the end does not wrap";
    }
    EXPECT_TRUE(made[0]->focused());
    EXPECT_FALSE(made[2]->focused());
    // Going back from index 2 reaches the later of the two ones. From there the next step back
    // skips made[1], which has the same index, so the way back is not the way forward reversed.
    page.prev_control(true);
    EXPECT_EQ(page.focused_control(), made[2]);
    // Previous goes before the first of the equal indices.
    page.prev_control(true);
    EXPECT_EQ(page.focused_control(), made[3]);
    made[3]->captured = true;
    page.next_control();
    EXPECT_EQ(page.focused_control(), made[3]) << "a control holding the keyboard keeps the focus";
    // With true the step goes ahead even though made[3] still reports the captured input.
    page.next_control(true);
    EXPECT_EQ(page.focused_control(), made[1]);
}

TEST_F(menu_controls, the_control_under_the_cursor_takes_the_focus)
{
    ui_menu page;
    page.menu_flags = ui_menu::flag_flat;
    auto* low = new test_control(&page);
    auto* high = new test_control(&page);
    // The higher one is adopted first, so without the sort by layer it would stand first in the
    // list and be hit instead.
    for (test_control* control : {high, low}) {
        control->position(100, 100);
        control->size(50, 50);
        ASSERT_TRUE(page.adopt_control(control));
    }
    high->layer(2);
    // The list in layer order, as the page's opening leaves it: the first
    // in the list under the cursor is the hot control.
    page.sort_controls();
    // Inside both controls, which cover 100 to 150 in each direction, so the order of the list
    // alone decides.
    hud.cursor = {120, 120};
    EXPECT_EQ(page.hover_control(), low) << "the lower layer first";
    EXPECT_EQ(page.focused_control(), low);
    // hover_control() itself moves the focus and calls on_enter(), here once.
    EXPECT_EQ(low->entered, 1);
    low->flags(ui_control::flag_no_focus);
    high->flags(ui_control::flag_no_focus);
    // The flag does not take away a focus already held, so it is dropped by hand before the next
    // hover. That hover must still report the control under the cursor, as being hot and being
    // focused are separate.
    page.set_active_control(nullptr, false);
    EXPECT_EQ(page.hover_control(), low);
    EXPECT_EQ(page.focused_control(), nullptr) << "0x20 never takes the focus";
    hud.cursor = {10, 10};
    EXPECT_EQ(page.hover_control(), nullptr);
}

TEST_F(menu_controls, a_page_saves_its_controls_by_name_and_reads_them_back_in_that_order)
{
    vfx::menu_page_record record;
    record.name = "sorted";
    record.on_activate = "on_open";
    // Out of alphabetical order, so that the order of the file and the sorted one can be told
    // apart.
    record.controls = {group_named("b"), group_named("a"), group_named("c")};
    ui_menu page;
    load_page(page, vfx::menu_page_file(record, 0));
    EXPECT_EQ(names_of(page), (std::vector<std::string>{"b", "a", "c"})) << "file order";
    EXPECT_EQ(page.on_activate, str_shared("on_open"));
    // The order and the names must survive with each of these archive layouts, since the layout
    // changes how sections are written and not what they hold.
    for (u8 options : {u8(0), u8(archive_def::inline_sections), u8(archive_def::debug_info)}) {
        ui_menu again;
        load_page(again, saved_page(page, options));
        EXPECT_EQ(names_of(again), (std::vector<std::string>{"a", "b", "c"})) << int(options);
        EXPECT_EQ(again.name, str_shared("sorted"));
        EXPECT_NE(again.get_control_by_name(str_shared("c")), nullptr);
        EXPECT_EQ(again.get_control_by_name(str_shared("d")), nullptr);
    }
}

TEST_F(menu_controls, records_of_kinds_not_made_are_skipped_whole)
{
    EXPECT_EQ(umainmenu::create_control(nullptr, 17), nullptr);
    EXPECT_EQ(umainmenu::create_control(nullptr, 18), nullptr);
    EXPECT_EQ(umainmenu::create_control(nullptr, 0), nullptr);
    vfx::menu_page_record record;
    // A timer (a kind not made here) and a frame (a base only).
    vfx::menu_control_record icon = group_named("timer"), frame = group_named("frame");
    // This record stands twice in the list below, so that logging once per type can be told from
    // logging once per record.
    icon.type = 15;
    frame.type = 17;
    record.controls = {group_named("first"), icon, frame, icon, group_named("last")};
    // Has to exist before the pages are loaded, or their messages would be missed.
    support::log_capture log;
    ui_menu page;
    load_page(page, vfx::menu_page_file(record, 0));
    EXPECT_EQ(names_of(page), (std::vector<std::string>{"first", "last"}));
    // Counted before the second page is loaded, because the messages are kept per page and that
    // one reports type 15 again.
    EXPECT_EQ(log.count("control type 15 is not made here"), 1) << "once per type and page";
    EXPECT_EQ(log.count("control type 17 is not made here"), 1);

    // Records in place cannot be stepped over: the list ends there, logged.
    ui_menu in_place;
    load_page(in_place, vfx::menu_page_file(record, archive_def::inline_sections));
    // The record named last is lost too, although its kind can be made: without a way past the
    // unknown record, its start cannot be found.
    EXPECT_EQ(names_of(in_place), (std::vector<std::string>{"first"}));
    EXPECT_TRUE(log.has("its record cannot be skipped"));
}

TEST_F(menu_controls, a_list_stops_at_its_largest_count)
{
    vfx::menu_page_record record;
    // More than a 16-bit count can hold. A count that wrapped would come out as 70000 - 65536 =
    // 4464, whereas the page has to stop at 65535 and log it.
    record.controls.assign(70000, group_named("g"));
    support::log_capture log;
    ui_menu page;
    load_page(page, vfx::menu_page_file(record, 0));
    EXPECT_EQ(page.controls().size(), 65535u);
    EXPECT_TRUE(log.has("more than 65535 controls"));
}

} // namespace
