// The menu manager: its handler tables, the page stack with the menu
// particles, the message box's masks, the overlays, the colour schemes by
// level, the modal run, and both files through the writers (round trip,
// damaged files, a second load while pages are open).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "core/u_core.h"
#include "menu/controls/ui_control.h"
#include "menu/controls/ui_local_label.h"
#include "menu/menu_file_reading.h"
#include "menu/menu_files_writer.h"
#include "menu/menu_manager.h"
#include "menu/ui_menu.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/null_hud.h"
#include "support/plain_game.h"
#include "vEdiroz/console/engine_commands.h"

namespace {

using umainmenu::menu_manager;
using umainmenu::ui_control;
using umainmenu::ui_menu;

// Counts the menu particles started and stopped.
class particles_hud final : public support::null_hud {
public:
    void play_menu_particles(const str_shared&, const _vector*) override { ++played; }
    void stop_menu_particles(const str_shared&) override { ++stopped; }
    int played = 0, stopped = 0;
};

// A level of a given name.
class named_level final : public igame_level {
public:
    explicit named_level(const char* level) : m_name(level) {}
    const str_shared& name() const override { return m_name; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }

private:
    str_shared m_name;
    support::quiet_dialog m_dialog;
};

// A control that closes its page on its first frame.
class closing_control final : public ui_control {
public:
    explicit closing_control(ui_menu* page) : ui_control(page), m_page(page) {}
    control_type type() const override { return 1; }
    void on_frame() override
    {
        ++frames;
        m_page->deactivate(true, false);
    }
    int frames = 0;

private:
    ui_menu* m_page;
};

// A control of a kind of its own with a name and a size.
class named_control final : public ui_control {
public:
    named_control(ui_menu* page, const char* name) : ui_control(page) { load_name(name); }
    control_type type() const override { return 1; }

private:
    void load_name(const char* name)
    {
        const std::vector<u8> bytes = vfx::archive_bytes(0, [&](u_archive& out) {
            vfx::menu_control_record record;
            record.type = 1;
            record.name = name;
            record.size_x = 120;
            record.size_y = 40;
            record.position_x = 300;
            vfx::write_menu_control(out, record);
        });
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
        load(*create_u_archive_stream(reader));
    }
};

// The message box as the demo's pages file has it, from controls of the
// test's own kind (the buttons' kind is not made by the factory here).
void add_message_controls(ui_menu& box)
{
    for (const char* name : {"message", "btn_ok", "btn_cancel", "btn_yes", "btn_no"})
        ASSERT_TRUE(box.adopt_control(new named_control(&box, name)));
}

using menu_test::kept_files;

u_archive_ptr reading(std::vector<u8> bytes)
{
    return menu_test::read_file(std::move(bytes));
}

void load_pages(menu_manager& menus, const vfx::menus_record& record)
{
    const std::vector<u8> bytes = vfx::menus_file(record, 0);
    u_archive_ptr in = reading(bytes);
    ASSERT_TRUE(in);
    menus.load_menus(*in);
}

void load_pages(menu_manager& menus, const std::vector<vfx::menu_page_record>& pages)
{
    vfx::menus_record record;
    record.pages = pages;
    load_pages(menus, record);
}

vfx::menu_page_record page_of(const char* name, u8 type = 0, u32 flags = 0x8)
{
    vfx::menu_page_record page;
    page.name = name;
    page.menu_type = type;
    page.menu_flags = flags;
    return page;
}

int calls = 0;
void first_handler(ui_menu*) { calls += 1; }
void second_handler(ui_menu*) { calls += 100; }

class menu_manager_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_game = &game;
        game.hud = &hud;
        // Pages open only over a level.
        g_level = &level;
        calls = 0;
    }
    void TearDown() override
    {
        menus.deactivate_all();
        g_level = nullptr;
        game.hud = nullptr;
        g_game = nullptr;
        kept_files().clear();
    }

    support::plain_game game;
    particles_hud hud;
    named_level level{"test_level"};
    menu_manager menus;
};

TEST_F(menu_manager_test, the_first_registration_of_a_handler_wins_and_a_missing_name_does_nothing)
{
    menus.register_menu_handler(str_shared("on_open"), umainmenu::menu_handler(&first_handler));
    menus.register_menu_handler(str_shared("on_open"), umainmenu::menu_handler(&second_handler));
    vfx::menu_page_record page = page_of("page");
    page.on_activate = "on_open";
    page.on_deactivate = "not_registered";
    load_pages(menus, {page});
    ASSERT_TRUE(menus.show(str_shared("page"), {}));
    EXPECT_EQ(calls, 1);
    menus.hide_active_menu();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(menus.active_menu(), nullptr);
}

TEST_F(menu_manager_test, a_missing_page_is_logged_and_leaves_the_stack)
{
    load_pages(menus, {page_of("default")});
    ui_menu* shown = menus.show(str_shared("default"), {});
    support::log_capture log;
    EXPECT_EQ(menus.show(str_shared("nowhere"), {}), nullptr);
    EXPECT_TRUE(log.has("!G menu 'nowhere' is missing"));
    EXPECT_EQ(menus.active_menu(), shown);
    EXPECT_TRUE(menus.is_default_active());
}

TEST_F(menu_manager_test, the_menu_particles_follow_flat_and_other_pages)
{
    // Kind 0 without menu_flags bit 2 is flat; kind 1 is not.
    load_pages(menus, {page_of("flat_a"), page_of("flat_b"), page_of("boxed", 1)});
    ui_menu* a = menus.show(str_shared("flat_a"), {});
    EXPECT_EQ(hud.played, 1);
    ui_menu* b = menus.show(str_shared("flat_b"), {});
    EXPECT_EQ(hud.played, 1) << "flat over flat changes nothing";
    EXPECT_EQ(hud.stopped, 0);
    EXPECT_EQ(b->parent, a);
    EXPECT_EQ(a->child, b);
    menus.show(str_shared("boxed"), {});
    EXPECT_EQ(hud.stopped, 1);
    menus.hide_active_menu();
    EXPECT_EQ(hud.played, 2) << "back to a flat page";
    EXPECT_EQ(menus.active_menu(), b);
    EXPECT_EQ(b->child, nullptr);
    menus.hide();
    EXPECT_EQ(menus.active_menu(), nullptr);
    EXPECT_EQ(hud.stopped, 2) << "closing the last page stops them";
}

TEST_F(menu_manager_test, the_message_box_shows_the_buttons_of_its_mask)
{
    load_pages(menus, {page_of("message_menu", 1, 0x8008)});
    ui_menu* box = menus.find(str_shared("message_menu"));
    ASSERT_TRUE(box);
    add_message_controls(*box);
    struct mask_case {
        u32 mask;
        bool ok, cancel, yes, no;
        float ok_x;
    };
    const mask_case cases[] = {
        {1, true, false, false, false, (1024 - 120) * 0.5f},
        {12, false, false, true, true, 300},
    };
    for (const mask_case& c : cases) {
        bool answer = true;
        menus.show_message(locale{str_shared("$question")}, {}, str_shared("cmd"), c.mask, false, &answer);
        EXPECT_TRUE(menus.is_message_showing());
        EXPECT_EQ(box->get_control_by_name(str_shared("btn_ok"))->visible(), c.ok) << c.mask;
        EXPECT_EQ(box->get_control_by_name(str_shared("btn_cancel"))->visible(), c.cancel) << c.mask;
        EXPECT_EQ(box->get_control_by_name(str_shared("btn_yes"))->visible(), c.yes) << c.mask;
        EXPECT_EQ(box->get_control_by_name(str_shared("btn_no"))->visible(), c.no) << c.mask;
        EXPECT_FLOAT_EQ(box->get_control_by_name(str_shared("btn_ok"))->position().x, c.ok_x) << c.mask;
        box->dialog_result = 1;
        menus.hide_message();
        EXPECT_TRUE(answer) << "accepted";
        EXPECT_FALSE(menus.is_message_showing());
    }
}

TEST_F(menu_manager_test, a_message_without_its_page_answers_false_and_calls_nothing)
{
    load_pages(menus, {page_of("default")});
    support::log_capture log;
    bool answer = true;
    menus.show_message(locale{str_shared("$q")}, {}, str_shared(), 1, false, &answer);
    EXPECT_FALSE(answer);
    EXPECT_TRUE(log.has("!G menu 'message_menu' is missing"));
    EXPECT_EQ(menus.active_menu(), nullptr);
}

TEST_F(menu_manager_test, an_overlay_is_added_once_and_removed_without_deactivation)
{
    load_pages(menus, {page_of("marker", 7)});
    ui_menu* marker = menus.find(str_shared("marker"));
    menus.show_icon(str_shared("marker"), {});
    menus.show_icon(str_shared("marker"), {});
    EXPECT_TRUE(menus.is_overlay(marker));
    EXPECT_EQ(menus.active_menu(), nullptr) << "an overlay is not on the stack";
    menus.hide_icon(str_shared("marker"));
    EXPECT_FALSE(menus.is_overlay(marker));
    EXPECT_TRUE(marker->is_active()) << "hide_icon does not deactivate";
    marker->deactivate(true, false);
}

TEST_F(menu_manager_test, colour_scheme_3_picks_by_the_level)
{
    const std::vector<u8> bytes = vfx::main_menu_file(vfx::demo_main_menu(), 0);
    u_archive_ptr in = reading(bytes);
    ASSERT_TRUE(in);
    menus.load(*in);
    ASSERT_EQ(menus.color_schemes().size(), 2u);
    g_level = nullptr;
    EXPECT_EQ(menus.get_color_scheme(3), nullptr) << "no level";
    named_level menu_level(core.menu_level().c_str() ? core.menu_level().c_str() : "");
    g_level = &menu_level;
    ASSERT_TRUE(menus.get_color_scheme(3));
    EXPECT_EQ(menus.get_color_scheme(3)->id, 1);
    named_level other("other_level");
    g_level = &other;
    u32 index = 99;
    ASSERT_TRUE(menus.get_color_scheme(3, &index));
    EXPECT_EQ(menus.get_color_scheme(3)->id, 2);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(menus.get_color_scheme(9, &index), nullptr);
    EXPECT_EQ(index, 2u);
}

TEST_F(menu_manager_test, the_modal_run_ends_when_its_page_closes_or_the_program_quits)
{
    load_pages(menus, {page_of("modal"), page_of("never_closes")});
    ui_menu* modal = menus.find(str_shared("modal"));
    auto* closing = new closing_control(modal);
    ASSERT_TRUE(modal->adopt_control(closing));
    menus.simulate_run(str_shared("modal"));
    EXPECT_EQ(closing->frames, 1);
    EXPECT_FALSE(modal->is_active());

    g_application_must_quit = true;
    menus.simulate_run(str_shared("never_closes"));
    g_application_must_quit = false;
    EXPECT_TRUE(menus.find(str_shared("never_closes"))->is_active());
}

TEST_F(menu_manager_test, the_files_read_back_as_written)
{
    const vfx::main_menu_record description = vfx::demo_main_menu();
    const vfx::menus_record pages = vfx::demo_menus();
    for (u8 options : {u8(0), u8(archive_def::inline_sections), u8(archive_def::debug_info)}) {
        menu_manager read;
        u_archive_ptr in = reading(vfx::main_menu_file(description, options));
        read.load(*in);
        load_pages(read, pages);
        const std::vector<u8> again = vfx::archive_bytes(options, [&](u_archive& out) { read.save(out); });
        menu_manager second;
        second.load(*reading(again));
        ASSERT_EQ(second.color_schemes().size(), 2u) << int(options);
        EXPECT_EQ(second.color_schemes()[0].button_enabled, 0xFFEBEBE1u);
        EXPECT_EQ(std::string(second.particles().c_str()), "menu_particles");
        const std::vector<u8> saved = vfx::archive_bytes(options, [&](u_archive& out) { read.save_menus(out); });
        menu_manager third;
        third.load_menus(*reading(saved));
        ASSERT_EQ(third.menus().size(), pages.pages.size());
        EXPECT_EQ(std::string(third.menus()[0]->name_text()), "default") << "ordered by name";
        EXPECT_TRUE(third.find(str_shared("ui_nickname")));
    }
}

TEST_F(menu_manager_test, a_colour_component_above_255_keeps_its_low_byte)
{
    vfx::main_menu_record description;
    vfx::menu_color_scheme_record scheme;
    scheme.button_enabled = {0x1FF, 0x100, 0x2AB, 0x3FF};
    description.color_schemes = {scheme};
    menus.load(*reading(vfx::main_menu_file(description, 0)));
    ASSERT_EQ(menus.color_schemes().size(), 1u);
    EXPECT_EQ(menus.color_schemes()[0].button_enabled, 0xFFFF00ABu);
}

TEST_F(menu_manager_test, damaged_page_files_keep_what_was_read)
{
    vfx::menus_record claims_more;
    claims_more.pages = {page_of("one"), page_of("two")};
    claims_more.page_count = 70000u;
    load_pages(menus, claims_more);
    EXPECT_LE(menus.menus().size(), 2u) << "a count beyond the data reserves nothing and reads what is there";
    const std::vector<u8> whole = vfx::menus_file(vfx::demo_menus(), 0);
    for (size_t cut = 0; cut < whole.size(); cut += 7) {
        std::vector<u8> part(whole.begin(), whole.begin() + cut);
        if (u_archive_ptr in = reading(part))
            menus.load_menus(*in);
        EXPECT_LE(menus.menus().size(), 5u);
    }
}

TEST_F(menu_manager_test, loading_the_pages_again_closes_the_open_ones_first)
{
    load_pages(menus, vfx::demo_menus());
    menus.show(str_shared("default"), {});
    menus.show_message(locale{str_shared("$q")}, {}, str_shared(), 1, false, nullptr);
    menus.show_icon(str_shared("ui_popup"), {});
    load_pages(menus, vfx::demo_menus());
    EXPECT_EQ(menus.active_menu(), nullptr);
    EXPECT_FALSE(menus.is_overlay(menus.find(str_shared("ui_popup"))));
    ASSERT_TRUE(menus.show(str_shared("default"), {}));
    EXPECT_EQ(menus.active_menu()->parent, nullptr);
}

} // namespace

namespace {

using umainmenu::fade_timing;

// A fading label with accrue 1, ttl 2, falloff 1 started at 10.
TEST(faded_label, the_fade_rises_holds_falls_and_turns_back_from_where_it_stands)
{
    struct timing_case {
        const char* what;
        float call_at;  // <0: no call
        bool show;
        float expected_start;
        float read_at;
        float factor;
    };
    const timing_case cases[] = {
        {"fading in", -1, true, 10, 10.5f, 0.5f},
        {"holding", -1, true, 10, 12, 1},
        {"fading out", -1, true, 10, 13.5f, 0.5f},
        {"shown again while fading out", 13.5f, true, 13, 13.5f, 0.5f},
        {"hidden while fading in", 10.5f, false, 7, 10.5f, 0.5f},
    };
    for (const timing_case& c : cases) {
        fade_timing fade{1, 2, 1, 0};
        fade.show(10);
        if (c.call_at >= 0) {
            if (c.show)
                fade.show(c.call_at);
            else
                fade.hide(c.call_at);
        }
        EXPECT_FLOAT_EQ(fade.start, c.expected_start) << c.what;
        EXPECT_NEAR(fade.factor(c.read_at), c.factor, 1e-5f) << c.what;
    }
    fade_timing over{1, 2, 1, 0};
    over.show(10);
    EXPECT_EQ(over.factor(14), 0.0f);
    EXPECT_EQ(over.start, 0.0f) << "idle once the fade-out is over";
    fade_timing gone{1, 2, 1, 0};
    gone.show(10);
    gone.hide(10.5f);
    EXPECT_EQ(gone.factor(11.0f), 0.0f) << "gone at 11";
}

TEST(faded_label, phases_of_length_0_complete_at_once)
{
    fade_timing instant{0, 1, 0, 0};
    instant.show(5);
    EXPECT_EQ(instant.factor(5), 1.0f);
    EXPECT_EQ(instant.factor(6.5f), 0.0f);
    fade_timing nothing{0, 0, 0, 0};
    nothing.show(5);
    EXPECT_EQ(nothing.factor(5), 0.0f);
}

TEST(local_label, the_demo_title_reads_back_with_its_caption_and_lookup_kind)
{
    const vfx::menus_record demo = vfx::demo_menus();
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections)}) {
        menu_manager menus;
        menus.load_menus(*reading(vfx::menus_file(demo, options)));
        ui_menu* page = menus.find(str_shared("default"));
        ASSERT_TRUE(page) << int(options);
        ui_control* title = page->get_control_by_name(str_shared("title"));
        ASSERT_TRUE(title) << int(options);
        umainmenu::ui_local_label* label = title->dcast_ui_local_label();
        ASSERT_TRUE(label);
        EXPECT_EQ(std::string(label->caption().key.c_str()), "$menu_title");
        EXPECT_EQ(label->caption().kind, locale::variants_kind);
        EXPECT_EQ(label->font_color(0), vfx::demo_title_color);
        EXPECT_EQ(label->font_color(5), 0u);
        label->font_color(5, 1);
        EXPECT_EQ(label->font_color(0), vfx::demo_title_color);
        kept_files().clear();
    }
}

} // namespace
