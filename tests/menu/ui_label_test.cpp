// Plain and binding labels: their records save as the writer writes them, the
// caption's lookup kind follows flag 0x200, a binding label takes its
// scheme's colour when it opens, and a nickname draws in the colours of its
// "^N" codes with the label's alpha, its text taken literally.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "menu/controls/control_factory.h"
#include "menu/controls/ui_label.h"
#include "menu/menu_file_reading.h"
#include "menu/menu_files_writer.h"
#include "menu/menu_manager.h"
#include "menu/ui_menu.h"
#include "uRender/front/font.h"

namespace {

using umainmenu::menu_manager;
using umainmenu::ui_bind_label;
using umainmenu::ui_label;

// Serves both kinds of label. Only a binding label gets a bind name; the colour scheme is 1 for
// both, the id of the one scheme that SetUp defines.
vfx::menu_control_record label_record(u32 type, const char* name, u32 flags)
{
    vfx::menu_control_record label;
    label.type = type;
    label.name = name;
    label.flags = flags;
    label.color_scheme = 1;
    label.caption = "$menu_title";
    label.font_name = "";
    label.font_color = 0xFF102030;
    label.font_size = 48;
    label.bind = type == vfx::menu_bind_label_type ? "gamma" : "";
    return label;
}

class ui_label_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        umainmenu::install(&menus);
        vfx::main_menu_record description;
        vfx::menu_color_scheme_record scheme;
        scheme.id = 1;
        // Red, green, blue and alpha in this order, so it packs to 0xFF010203, unlike the
        // 0xFF102030 of the records. A label that kept its own colour can't be mistaken for one
        // that took the scheme's.
        scheme.bind_label_color = {1, 2, 3, 255};
        description.color_schemes = {scheme};
        menus.load(*menu_test::read_file(vfx::main_menu_file(description, 0)));
        vfx::menus_record pages;
        vfx::menu_page_record page;
        page.name = "labels";
        page.controls = {label_record(vfx::menu_label_type, "plain", 0),
                         label_record(vfx::menu_label_type, "plain_key", 0x200),
                         label_record(vfx::menu_bind_label_type, "bound", 0)};
        pages.pages = {page};
        menus.load_menus(*menu_test::read_file(vfx::menus_file(pages, 0)));
        // Checked before indexing: with no page loaded, menus()[0] would read past the end of an
        // empty list. The pointer kept from it belongs to the manager.
        ASSERT_EQ(menus.menus().size(), 1u);
        page_of = menus.menus()[0];
    }
    void TearDown() override
    {
        menus.deactivate_all();
        umainmenu::install(nullptr);
        menu_test::kept_files().clear();
    }
    // Finds binding labels too, since they also answer dcast_ui_label; a caller that needs the
    // binding part casts once more. Null means an unknown name or a control of another kind.
    ui_label* label(const char* name)
    {
        umainmenu::ui_control* control = page_of->get_control_by_name(str_shared(name));
        return control ? control->dcast_ui_label() : nullptr;
    }

    menu_manager menus;
    umainmenu::ui_menu* page_of = nullptr;
};

TEST_F(ui_label_test, a_record_gives_its_colour_size_caption_and_option)
{
    ui_label* plain = label("plain");
    ui_label* plain_key = label("plain_key");
    ASSERT_TRUE(plain && plain_key);
    EXPECT_EQ(plain->type(), 1u);
    EXPECT_EQ(plain->font_color(), 0xFF102030u) << "the colour starts as the font colour";
    // 48 / 768 = 0.0625: like the hints, labels keep their size as a share of a screen 768 high.
    EXPECT_FLOAT_EQ(plain->font_size(), 48.0f / 768.0f);
    EXPECT_EQ(plain->caption().key, str_shared("$menu_title"));
    EXPECT_EQ(plain->caption().kind, locale::variants_kind) << "the gamepad variant first";
    EXPECT_EQ(plain_key->caption().kind, locale::key_kind) << "flag 0x200: the key only";

    ASSERT_TRUE(label("bound"));
    ui_bind_label* bound = label("bound")->dcast_ui_bind_label();
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->bind(), str_shared("gamma"));
}

// Covers two kinds of label with two archive options, four round trips in all. Flag 0x200 is set
// in each record, so it has to survive loading, where it also decides the caption's kind.
TEST_F(ui_label_test, the_records_save_as_the_writer_writes_them)
{
    for (u32 type : {vfx::menu_label_type, vfx::menu_bind_label_type})
        for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
            const vfx::menu_control_record record = label_record(type, "again", 0x200);
            const std::vector<u8> written =
                vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_menu_control(out, record); });
            std::unique_ptr<umainmenu::ui_control> read(umainmenu::create_control(page_of, type));
            ASSERT_TRUE(read);
            read->load(*menu_test::read_file(written));
            const std::vector<u8> again = vfx::archive_bytes(options, [&](u_archive& out) { read->save(out); });
            EXPECT_EQ(again, written) << type << " " << int(options);
        }
}

TEST_F(ui_label_test, a_binding_label_takes_its_schemes_colour_when_it_opens)
{
    ui_label* bound = label("bound");
    ASSERT_TRUE(bound);
    // Opens the label directly, without showing its page. Until then its colour is the record's
    // 0xFF102030.
    EXPECT_TRUE(bound->on_activate());
    EXPECT_EQ(bound->font_color(), 0xFF010203u);
}

// Keeps what a nickname queues.
class recording_font final : public urender::font {
public:
    // One call of outi. The height is left out, as a nickname is laid out along x; the colour is
    // the one set last before the call.
    struct queued {
        float x;
        std::string text;
        u32 color;
    };

    void set_color(u32 color) override { m_color = color; }
    void reset_size() override {}
    float get_size(bool) const override { return 0; }
    void set_h_alignment(urender::h_alignment) override {}
    void set_v_alignment(urender::v_alignment) override {}
    void out_set(float, float) override {}
    bool out_prev(const char*, ...) override { return false; }
    void render(rendermode, int) override { ++renders; }
    // Ten units for each character, so a longer text gives a greater width and the pen is seen to
    // move between the pieces.
    float size_of_rel(const char* text) override { return 10.0f * float(std::strlen(text)); }
    // Formats as printf does, which lets the test tell text from format: a nickname passed as an
    // argument to "%s" comes out unchanged, while one passed as the format itself would have its
    // percent signs interpreted. Texts are cut at 255 characters.
    void outi(float x, float, const char* format, ...) override
    {
        char text[256];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        texts.push_back({x, text, m_color});
    }

    std::vector<queued> texts;
    int renders = 0;

private:
    u32 m_color = 0;
};

// Opens the label's inherited font pointer to the test, so a nickname can be drawn with the
// recording font and without a page or a manager.
class nick_label final : public ui_label {
public:
    nick_label() : ui_label(nullptr) {}
    void font(urender::font* used) { m_font = used; }
};

TEST(nickname, each_code_colours_the_text_after_it_with_the_labels_alpha)
{
    EXPECT_EQ(umainmenu::nick_color(1), 0xFFFF0000u);
    EXPECT_EQ(umainmenu::nick_color(5), 0xFF0080FFu);
    // A number without a colour gives 0, which has no alpha either.
    EXPECT_EQ(umainmenu::nick_color(9), 0x00000000u);

    gtl::intrusive_ptr<recording_font> font(new recording_font);
    nick_label label;
    label.font(font.get());
    // Three codes make three pieces, and the codes themselves aren't drawn. Each colour keeps its
    // red, green and blue and gets the alpha 0.5 * 255, cut to 127 or 0x7F: code 1 goes from
    // 0xFFFF0000 to 0x7FFF0000.
    label.draw_nick(0.5f, "^1Red^7White^2%s");
    ASSERT_EQ(font->texts.size(), 3u);
    EXPECT_EQ(font->texts[0].text, "Red");
    EXPECT_EQ(font->texts[0].color, 0x7FFF0000u);
    EXPECT_EQ(font->texts[1].text, "White");
    EXPECT_EQ(font->texts[1].color, 0x7FFFFFFFu);
    EXPECT_GT(font->texts[1].x, font->texts[0].x) << "the pen moves on";
    EXPECT_EQ(font->texts[2].text, "%s") << "literal text, not a format";
    // The pieces are queued one by one and rendered together once at the end.
    EXPECT_EQ(font->renders, 1);

    font->texts.clear();
    // An empty and a null nickname both queue nothing; null must be caught before the text is
    // read.
    label.draw_nick(1.0f, "");
    label.draw_nick(1.0f, nullptr);
    EXPECT_TRUE(font->texts.empty());
}

} // namespace
