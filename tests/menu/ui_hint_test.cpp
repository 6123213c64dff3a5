// Hints: the record saves as the writer writes it and gives its sizes,
// colours and caption; set_text and set_locale pick what is shown (a plain
// key with its gamepad variants first); the message box's text lands in its
// hint; the backing is the manager's fill, in the same darkness at any
// alpha, and only with "draw_frame". The filled rectangle: its record saves
// as written, its fill takes the page's alpha in place of its own, and its
// outline is four more fills only with "draw_lines".

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "menu/controls/control_factory.h"
#include "menu/controls/ui_hint.h"
#include "vEdiroz/game/ui_item.h"
#include "menu/controls/ui_quad_frame.h"
#include "menu/menu_file_reading.h"
#include "menu/menu_files_writer.h"
#include "menu/menu_manager.h"
#include "menu/ui_menu.h"
#include "support/default_services.h"
#include "uRender/front/server.h"

namespace {

using umainmenu::menu_manager;
using umainmenu::ui_hint;

// Builds a hint record with a different value in nearly each field, so that two fields swapped
// while reading or saving make a comparison fail. The callers vary just the name and whether the
// backing is drawn.
vfx::menu_control_record hint_record(const char* name, bool framed)
{
    vfx::menu_control_record hint;
    hint.type = vfx::menu_hint_type;
    hint.name = name;
    hint.position_x = 100;
    hint.position_y = 200;
    hint.size_x = 300;
    hint.size_y = 60;
    hint.caption = "$menu_title";
    hint.font_name = "";
    hint.font_color = 0xFF102030;
    hint.font_sym_color = 0xFF405060;
    hint.font_symt_color = 0xFF708090;
    // Sizes are in units of a screen 768 high and are divided by 768 on loading: 24 becomes 24 /
    // 768 = 0.03125, 36 becomes 0.046875 and 12 becomes 0.015625.
    hint.font_text_size = 24;
    hint.font_sym_size = 36;
    hint.font_symt_size = 12;
    hint.line_spacing = 5;
    hint.draw_frame = framed;
    return hint;
}

// Counts the interface quads and keeps the colours they were given.
class quad_counter final : public urender::server {
public:
    // Answers for any name with a size of 256 by 256, so the drawing code can work out its quads
    // with no real texture loaded.
    bool ui_texture(const str_shared&, u32& width, u32& height) override
    {
        width = height = 256;
        return true;
    }
    void draw_ui_quad(const str_shared& texture, const urender::screen_vertex (&vertices)[4]) override
    {
        textures.push_back(texture);
        // Keeps the first corner's colour alone, which stands for the whole quad as long as a fill
        // has one colour. The order of the entries is the order of drawing, and the tests index
        // into it.
        colours.push_back(vertices[0].color);
    }
    std::vector<str_shared> textures;
    std::vector<u32> colours;
};

class ui_hint_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global pointer refers to a member of this fixture, and gtest builds a new fixture
        // for each test. TearDown sets it back to null so that it doesn't outlive the manager.
        umainmenu::install(&menus);
        vfx::main_menu_record description = vfx::demo_main_menu();
        menus.load(*menu_test::read_file(vfx::main_menu_file(description, 0)));
        vfx::menus_record pages = vfx::demo_menus();
        vfx::menu_page_record page;
        page.name = "hints";
        page.controls = {hint_record("framed", true), hint_record("bare", false)};
        // The test's page is added to the demo's pages instead of replacing them, because the
        // message box test looks up "message_menu" among the demo's own.
        pages.pages.push_back(page);
        menus.load_menus(*menu_test::read_file(vfx::menus_file(pages, 0)));
    }
    void TearDown() override
    {
        // Pages close first, while the manager is still installed; the kept files go last, when no
        // page is open any more.
        menus.deactivate_all();
        umainmenu::install(nullptr);
        menu_test::kept_files().clear();
    }
    // Gives null when the page is unknown, when it has no control of that name, or when the
    // control isn't a hint. The tests assert on the result before they use it.
    ui_hint* hint(const char* page, const char* name)
    {
        umainmenu::ui_menu* found = menus.find(str_shared(page));
        umainmenu::ui_control* control = found ? found->get_control_by_name(str_shared(name)) : nullptr;
        return control ? control->dcast_ui_hint() : nullptr;
    }

    menu_manager menus;
};

TEST_F(ui_hint_test, a_record_gives_its_fonts_spacing_and_caption_and_saves_as_written)
{
    ui_hint* framed = hint("hints", "framed");
    ASSERT_TRUE(framed);
    EXPECT_EQ(framed->type(), 9u);
    EXPECT_FLOAT_EQ(framed->font_size, 24.0f / 768.0f);
    EXPECT_FLOAT_EQ(framed->font_sym_size, 36.0f / 768.0f);
    EXPECT_FLOAT_EQ(framed->font_symt_size, 12.0f / 768.0f);
    EXPECT_EQ(framed->font_color, 0xFF102030u);
    EXPECT_EQ(framed->font_sym_color, 0xFF405060u);
    EXPECT_EQ(framed->font_symt_color, 0xFF708090u);
    EXPECT_EQ(framed->line_spacing, 5u);
    EXPECT_TRUE(framed->draw_frame_on);
    EXPECT_EQ(framed->text(), str_shared("$menu_title"));
    EXPECT_EQ(framed->shown().kind, locale::variants_kind) << "the gamepad variant first";

    // The same options go into the first writing and into the later save, since the two results
    // are compared byte for byte. Both forms are tried, with and without debug info.
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        const vfx::menu_control_record record = hint_record("again", true);
        const std::vector<u8> written =
            vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_menu_control(out, record); });
        // The page is passed to the control but doesn't adopt it, so the unique_ptr owns the
        // control and deletes it at the end of each pass.
        std::unique_ptr<umainmenu::ui_control> read(
            umainmenu::create_control(menus.find(str_shared("hints")), vfx::menu_hint_type));
        ASSERT_TRUE(read);
        read->load(*menu_test::read_file(written));
        // Changes the shown text between load and save. The bytes must still equal the record with
        // "$menu_title", which proves that save writes the loaded caption and not what is on show
        // at the moment.
        read->dcast_ui_hint()->set_text(str_shared("$menu_quit"));
        const std::vector<u8> again = vfx::archive_bytes(options, [&](u_archive& out) { read->save(out); });
        EXPECT_EQ(again, written) << "a text set later is not saved; options " << int(options);
    }
}

TEST_F(ui_hint_test, the_shown_text_follows_set_text_and_set_locale)
{
    ui_hint made;
    EXPECT_EQ(made.font_name, str_shared("regular"));
    EXPECT_FLOAT_EQ(made.font_size, 30.0f / 768.0f);
    struct row {
        locale given;
        u8 shown_kind;
    };
    // Only key_kind changes on its way in: it becomes variants_kind, so the gamepad variant is
    // tried first. A plain key, a literal and a number keep the kind they were given, and the key
    // itself stays the same in all four rows.
    const row rows[] = {
        {locale{.key = str_shared("$menu_ok"), .kind = locale::key_kind}, locale::variants_kind},
        {locale{.key = str_shared("$menu_ok"), .kind = locale::plain_key_kind}, locale::plain_key_kind},
        {locale::literal(str_shared("as it is")), locale::literal_kind},
        {locale::number(7), locale::number_kind},
    };
    for (const row& r : rows) {
        made.set_locale(r.given);
        EXPECT_EQ(made.shown().kind, r.shown_kind) << int(r.given.kind);
        EXPECT_EQ(made.shown().key, r.given.key);
    }
    made.set_text(str_shared("$menu_no"));
    EXPECT_EQ(made.text(), str_shared("$menu_no"));
    EXPECT_EQ(made.shown().key, str_shared("$menu_no"));
    EXPECT_EQ(made.shown().kind, locale::variants_kind);
}

TEST_F(ui_hint_test, the_message_box_shows_its_text_in_its_hint)
{
    // The text is a literal, so it must reach the control "message" on the page "message_menu"
    // with its kind unchanged; a kind that asks for a lookup would treat the sentence as a key.
    menus.show_message(locale::literal(str_shared("Really quit?")), {}, str_shared(), 12, false, nullptr);
    ui_hint* message = hint("message_menu", "message");
    ASSERT_TRUE(message) << "the demo's message box holds a hint";
    EXPECT_EQ(message->shown().kind, locale::literal_kind);
    EXPECT_EQ(message->shown().key, str_shared("Really quit?"));
}

TEST_F(ui_hint_test, the_backing_is_one_dark_fill_at_any_alpha_and_only_when_asked)
{
    quad_counter render;
    // The global points to a local object from here on, so the default renderer has to be put back
    // before the function ends.
    g_render = &render;
    ui_hint* framed = hint("hints", "framed");
    ui_hint* bare = hint("hints", "bare");
    ASSERT_TRUE(framed && bare);
    for (float alpha : {1.0f, 0.5f, 0.1f}) {
        // Emptied on each pass, so a size of 1 means one quad for this alpha and not a running
        // total.
        render.colours.clear();
        framed->draw_frame(alpha);
        ASSERT_EQ(render.colours.size(), 1u) << alpha;
        EXPECT_EQ(render.colours[0], ui_hint::frame_color) << alpha;
        EXPECT_EQ(render.textures[0], str_shared(vfx::demo_main_menu().fill_segment.texture.c_str()));
    }
    render.colours.clear();
    bare->draw_frame(1.0f);
    EXPECT_TRUE(render.colours.empty());
    g_render = support::default_render;
}

// Draws through the static function of the screen item, without any hint. The texture expected is
// the fill segment of the main menu loaded in SetUp, so the test needs the fixture's installed
// manager even though it opens no page.
TEST_F(ui_hint_test, a_screen_items_fill_is_the_menus_fill)
{
    quad_counter render;
    g_render = &render;
    ::ui_item::fill_rect(10, 20, 30, 40, 0xFF112233u, 0);
    ASSERT_EQ(render.colours.size(), 1u);
    EXPECT_EQ(render.colours[0], 0xFF112233u);
    EXPECT_EQ(render.textures[0], str_shared(vfx::demo_main_menu().fill_segment.texture.c_str()));
    ::ui_item::fill_rect(10, 20, 0, 40, 0xFF112233u, 0);
    EXPECT_EQ(render.colours.size(), 1u) << "nothing of no width";
    g_render = support::default_render;
}

TEST_F(ui_hint_test, a_filled_rectangle_fills_at_the_pages_alpha_and_outlines_when_asked)
{
    vfx::menu_control_record record;
    record.type = vfx::menu_quad_frame_type;
    record.name = "panel";
    record.size_x = 200;
    record.size_y = 100;
    // The centre's own alpha, 0x40, differs from the 0xFF of the lines, yet both must be drawn
    // with 0x7F at a page alpha of 0.5: 0.5 * 255 = 127.5, cut to 127. Multiplying the two alphas
    // would give the centre 0x20 instead.
    record.center_color = 0x40102030;
    record.lines_color = 0xFF405060;
    record.line_width = 2;
    for (bool lines : {false, true}) {
        record.draw_lines = lines;
        const std::vector<u8> written =
            vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_menu_control(out, record); });
        std::unique_ptr<umainmenu::ui_control> read(
            umainmenu::create_control(menus.find(str_shared("hints")), vfx::menu_quad_frame_type));
        ASSERT_TRUE(read && read->dcast_ui_quad_frame());
        read->load(*menu_test::read_file(written));
        EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { read->save(out); }), written);
        EXPECT_EQ(read->dcast_ui_quad_frame()->center_color, 0x40102030u);

        quad_counter render;
        g_render = &render;
        read->draw(0.5f);
        // Restored straight after the draw and before the next ASSERT, which returns from the test
        // on failure and would otherwise leave the global pointing to a destroyed counter.
        g_render = support::default_render;
        // One quad without lines; five with them, the centre first and then the four edges. The
        // loop below therefore starts at 1 and doesn't run at all in the first pass.
        ASSERT_EQ(render.colours.size(), lines ? 5u : 1u);
        EXPECT_EQ(render.colours[0], 0x7F102030u) << "the alpha byte is the page's";
        for (u32 i = 1; i < render.colours.size(); ++i)
            EXPECT_EQ(render.colours[i], 0x7F405060u);
    }
}

} // namespace
