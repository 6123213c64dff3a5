// The map's page: the texts' layout at falling scales (a fit, a later fit,
// none within ten passes), each later text's space by its type, the draw
// that skips empty units, the key drawn for a text the string table lacks,
// and the view model's copy of the map's texts (taken once, again only
// after a change, looked up again after a retranslation).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/items/map/map_texts.h"
#include "game/items/player_map_hud_item.h"
#include "uRender/lights/light.h"

namespace player_map_page_cases {

using view = player_map_hud_item;

// Lays every text out into `lines` lines of one unit each (and an empty
// unit after them), recording the sizes asked and the rectangles' tops.
struct counting_font final : view::page_font {
    u32 lines = 1;
    std::vector<float> sizes;
    std::vector<float> tops;
    std::vector<std::string> laid, drawn;

    void size(float screen_fraction) override { sizes.push_back(screen_fraction); }
    u32 lay_out(const str_shared& string, const _vec4<float>& rect, float, subtitle_manager::text_units& units) override
    {
        laid.push_back(string.c_str());
        tops.push_back(rect.y);
        units.clear();
        for (u32 i = 0; i < lines; ++i) {
            subtitle_manager::text_unit unit;
            unit.text = string;
            unit.line = i;
            (void)units.push_back(unit);
        }
        (void)units.push_back(subtitle_manager::text_unit{});
        return lines;
    }
    void draw(const subtitle_manager::text_unit& unit) override { drawn.push_back(unit.text.c_str()); }
};

view::static_params record()
{
    view::static_params r;
    r.header_font_size = 30;
    r.header_offset = 24;
    r.task_font_size = 20;
    r.task_offset = 12;
    return r;
}

view::text text_of(const char* key, u8 type)
{
    view::text t;
    t.key = str_shared(key);
    t.shown = locale{.key = t.key};
    t.type = type;
    return t;
}

u_vector<view::text> texts_of(std::initializer_list<std::pair<const char*, u8>> list)
{
    u_vector<view::text> out;
    for (const auto& [key, type] : list)
        (void)out.push_back(text_of(key, type));
    return out;
}

TEST(player_map_page, scale_falls_until_the_texts_fit_and_stops_after_ten_passes)
{
    struct scale_case {
        const char* what;
        u32 texts;
        u32 lines;
        u32 passes;
        float lowest, highest;
    };
    // Heights at scale s of n task texts of 20/768: y = 0.1 + n x lines x 2
    // x 20 s / 768 + (n - 1) x 12 / 768.
    const scale_case cases[] = {
        {"no texts: nothing laid out", 0, 1, 0, 1.0f, 1.0f},
        {"two short texts fit at once", 2, 1, 1, 1.0f, 1.0f},
        // 4 x 17 lines: 0.1 + 4 x 17 x 40 s / 768 + 36 / 768 < 1.7 from s 0.439.
        {"tall texts never fit: the last places at just under 0.5", 4, 17, 10, 0.49f, 0.49999997f},
        // One text of 31 lines: 0.1 + 31 x 40 s / 768 is 1.71 at 1, 1.63 at 0.95.
        {"the second pass fits", 1, 31, 2, 0.949f, 0.951f},
    };
    for (const scale_case& c : cases) {
        counting_font font;
        font.lines = c.lines;
        u_vector<view::text> texts;
        for (u32 i = 0; i < c.texts; ++i)
            (void)texts.push_back(text_of("task", 0));
        const float scale = view::lay_out(texts, record(), font);
        EXPECT_EQ(font.laid.size(), size_t(c.passes) * c.texts) << c.what;
        EXPECT_GE(scale, c.lowest) << c.what;
        EXPECT_LE(scale, c.highest) << c.what;
    }
}

TEST(player_map_page, each_later_text_takes_the_space_of_its_type_and_empty_units_are_not_drawn)
{
    counting_font font;
    u_vector<view::text> texts = texts_of({{"heading", 1}, {"task", 0}, {"second_heading", 1}});
    const view::static_params r = record();
    ASSERT_FLOAT_EQ(view::lay_out(texts, r, font), 1.0f);
    ASSERT_EQ(font.tops.size(), 3u);
    const float header = 30.0f / 768, task = 20.0f / 768;
    EXPECT_FLOAT_EQ(font.tops[0], view::first_y - 1.0f) << "no space before the first text";
    EXPECT_FLOAT_EQ(font.tops[1], view::first_y + header * 2 + 12.0f / 768 - 1.0f) << "a task's space";
    EXPECT_FLOAT_EQ(font.tops[2], view::first_y + header * 2 + 12.0f / 768 + task * 2 + 24.0f / 768 - 1.0f)
        << "a heading's space";
    EXPECT_FLOAT_EQ(font.sizes[0], header);
    EXPECT_FLOAT_EQ(font.sizes[1], task);

    font.sizes.clear();
    EXPECT_EQ(view::draw(texts, r, 0.5f, font), 3u) << "each text's empty unit is skipped";
    EXPECT_EQ(font.drawn, (std::vector<std::string>{"heading", "task", "second_heading"}));
    EXPECT_FLOAT_EQ(font.sizes[0], header * 0.5f) << "the draw's sizes follow the scale";
}

TEST(player_map_page, a_key_the_string_table_lacks_is_drawn_as_it_stands)
{
    EXPECT_STREQ(view::shown_string(text_of("no_such_objective_key", 0)).c_str(), "no_such_objective_key");
}

TEST(player_map_page, copies_the_maps_texts_once_and_again_after_a_change)
{
    view page{gtl::intrusive_ptr<urender::model>()};
    map_texts texts;
    page.update_wms(texts);
    EXPECT_EQ(page.text_count(), 0u) << "the first copy, of no texts";
    ASSERT_TRUE(texts.add(str_shared("a"), 1, 2));
    ASSERT_TRUE(texts.add(str_shared("b"), 0, 1));
    texts.copied();
    page.update_wms(texts);
    EXPECT_EQ(page.text_count(), 0u) << "an unchanged list is not copied again";
    texts.remove(str_shared("a"));
    page.update_wms(texts);
    EXPECT_EQ(page.text_count(), 1u) << "the list changed";
    page.retranslate();
    EXPECT_EQ(page.text_generation(), 1u);
    EXPECT_EQ(page.text_count(), 1u) << "a retranslation keeps the texts";
}

} // namespace player_map_page_cases
