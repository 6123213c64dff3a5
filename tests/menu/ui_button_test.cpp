// Buttons: their colour follows their scheme by state, a press sets the
// page's dialog result and calls the handler the record names (the console
// line handler queues its argument for the next frame), and their records
// read back as written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "menu/controls/ui_button.h"
#include "menu/menu_file_reading.h"
#include "menu/menu_files_writer.h"
#include "menu/menu_manager.h"
#include "menu/ui_menu.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"

namespace {

using umainmenu::menu_manager;
using umainmenu::ui_button;
using umainmenu::ui_control;

vfx::menu_control_record button_record()
{
    vfx::menu_control_record button;
    button.type = vfx::menu_button_type;
    button.name = "btn";
    button.position_x = 100;
    button.position_y = 100;
    button.size_x = 200;
    button.size_y = 40;
    button.color_scheme = 1;
    button.caption = "$menu_quit";
    button.font_color = 0xFF102030;
    button.dialog_result = 7;
    button.on_click = "pressed";
    button.on_click_args = "quit now";
    button.context_action = 2;
    button.sound = "click";
    return button;
}

const ui_control* s_pressed = nullptr;
std::string s_arguments;
void pressed(ui_control* control, const str_shared& arguments)
{
    s_pressed = control;
    s_arguments = arguments.c_str() ? arguments.c_str() : "";
}

class ui_button_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        umainmenu::install(&menus);
        vfx::main_menu_record description;
        vfx::menu_color_scheme_record scheme;
        scheme.id = 1;
        scheme.button_enabled = {10, 20, 30, 255};
        scheme.button_selected = {40, 50, 60, 255};
        scheme.button_disabled = {70, 80, 90, 255};
        description.color_schemes = {scheme};
        menus.load(*menu_test::read_file(vfx::main_menu_file(description, 0)));
        menus.register_control_handler(str_shared("pressed"), umainmenu::control_handler(&pressed));
        vfx::menus_record pages;
        vfx::menu_page_record page;
        page.name = "buttons";
        page.controls = {button_record()};
        pages.pages = {page};
        menus.load_menus(*menu_test::read_file(vfx::menus_file(pages, 0)));
        ASSERT_EQ(menus.menus().size(), 1u);
        ui_control* control = menus.menus()[0]->get_control_by_name(str_shared("btn"));
        ASSERT_TRUE(control);
        button = control->dcast_ui_button();
        ASSERT_TRUE(button);
        s_pressed = nullptr;
        s_arguments.clear();
    }
    void TearDown() override
    {
        menus.deactivate_all();
        umainmenu::install(nullptr);
        menu_test::kept_files().clear();
    }

    menu_manager menus;
    ui_button* button = nullptr;
};

TEST_F(ui_button_test, the_colour_follows_the_scheme_by_state)
{
    EXPECT_EQ(button->type(), 3u);
    EXPECT_EQ(button->font_color(), 0xFF0A141Eu) << "coloured once loaded";
    struct {
        bool enabled, focused;
        u32 colour;
    } const cases[] = {
        {true, false, 0xFF0A141Eu},
        {true, true, 0xFF28323Cu},
        {false, true, 0xFF46505Au},
        {false, false, 0xFF46505Au},
    };
    for (const auto& c : cases) {
        button->enabled(c.enabled);
        button->focused(c.focused);
        EXPECT_EQ(button->font_color(), c.colour) << c.enabled << c.focused;
    }
}

TEST_F(ui_button_test, without_a_scheme_the_colour_stays)
{
    vfx::main_menu_record none;
    menus.load(*menu_test::read_file(vfx::main_menu_file(none, 0)));
    button->font_color(0xFF123456);
    button->focused(true);
    EXPECT_EQ(button->font_color(), 0xFF123456u);
}

TEST_F(ui_button_test, a_press_sets_the_dialog_result_and_calls_its_handler)
{
    struct {
        int action, key;
        bool consumed;
    } const cases[] = {
        {0, 28, true},   // return
        {0, 156, true},  // numpad enter
        {0, 267, true},  // the pad's A
        {78, 0, true},   // "menu_ok"
        {35, 0, true},   // "use" with the keyboard
        {0, 57, false},  // space
        {12, 0, false},
    };
    for (const auto& c : cases) {
        s_pressed = nullptr;
        button->menu()->dialog_result = 0;
        EXPECT_EQ(button->r_on_key_press(c.action, c.key, 0, 0), c.consumed) << c.action << " " << c.key;
        EXPECT_EQ(button->menu()->dialog_result, c.consumed ? 7u : 0u);
        EXPECT_EQ(s_pressed, c.consumed ? button : nullptr);
        if (c.consumed) {
            EXPECT_EQ(s_arguments, "quit now");
        }
    }
    button->menu()->menu_flags |= ui_button::page_flag_no_use_press;
    EXPECT_FALSE(button->r_on_key_press(35, 0, 0, 0)) << "the page takes no use press";
}

TEST_F(ui_button_test, a_press_without_its_handler_is_still_consumed)
{
    menu_manager other;
    umainmenu::install(&other);
    EXPECT_TRUE(button->r_on_key_press(0, 28, 0, 0));
    EXPECT_EQ(button->menu()->dialog_result, 7u);
    EXPECT_EQ(s_pressed, nullptr);
    umainmenu::install(&menus);
}

// Records the arguments of the console lines that reach it.
class recorded_command final : public uconsole::command {
public:
    explicit recorded_command(const char* name) : command(name, flag_enabled | flag_empty_arguments) {}
    void execute(const char* arguments) override { lines.push_back(arguments); }
    std::vector<std::string> lines;
};

TEST_F(ui_button_test, the_console_line_handler_runs_its_argument_on_the_next_frame)
{
    recorded_command recorder("button_test_line");
    struct {
        const char* argument;
        std::vector<std::string> heard;
    } const cases[] = {
        {"button_test_line l01_demo", {"l01_demo"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        vfx::menu_control_record record = button_record();
        record.on_click = "execute_console_cmd_handler";
        record.on_click_args = c.argument;
        vfx::menus_record pages;
        vfx::menu_page_record page;
        page.name = "buttons";
        page.controls = {record};
        pages.pages = {page};
        menus.load_menus(*menu_test::read_file(vfx::menus_file(pages, 0)));
        ui_control* control = menus.menus()[0]->get_control_by_name(str_shared("btn"));
        ASSERT_TRUE(control && control->dcast_ui_button());
        recorder.lines.clear();
        EXPECT_TRUE(control->dcast_ui_button()->r_on_key_press(0, 28, 0, 0));
        EXPECT_TRUE(recorder.lines.empty()) << "run under the press: " << c.argument;
        console()->execute_commit();
        EXPECT_EQ(recorder.lines, c.heard) << c.argument;
    }
}

TEST_F(ui_button_test, the_record_reads_back_as_written)
{
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        const std::vector<u8> written =
            vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_menu_control(out, button_record()); });
        ui_button read(menus.menus()[0]);
        read.load(*menu_test::read_file(written));
        EXPECT_EQ(std::string(read.caption().key.c_str()), "$menu_quit");
        EXPECT_EQ(read.caption().kind, locale::variants_kind);
        EXPECT_EQ(read.dialog_result(), 7u);
        EXPECT_FLOAT_EQ(read.font_size(), 30.0f / 768);
        const std::vector<u8> again = vfx::archive_bytes(options, [&](u_archive& out) { read.save(out); });
        EXPECT_EQ(again, written) << int(options);
    }
}

} // namespace
