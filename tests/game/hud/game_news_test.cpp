// The news ticker without an engine: its section, the hints it takes (none
// with markup, shuffled on the primary generator), where its text scrolls
// and how it fades at the zone's edges, and the screen object it needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/math/urandom.h"
#include "game/hud/cui_game_news.h"
#include "game_data/hud_config_writer.h"
#include "objects/base/object_doubles.h"
#include "objects/base/uobject.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/services/stable.h"

namespace game_news_test {

using object_test::test_model;
using object_test::test_skeleton;

// Keeps what is queued: each character is 10 design pixels wide at size 20.
class ticker_font final : public urender::font {
public:
    struct queued {
        float x, y;
        std::string text;
        u32 color;
        float size;
    };

    void set_color(u32 color) override { m_color = color; }
    void reset_size() override {}
    float get_size(bool) const override { return 0; }
    void set_h_alignment(urender::h_alignment alignment) override { h_align = alignment; }
    void set_v_alignment(urender::v_alignment alignment) override { v_align = alignment; }
    // The text is copied into a std::string, so the record stays valid after the caller's buffer
    // is reused.
    void add(float x, float y, const char* text, u32 color, float size) override
    {
        strings.push_back({x, y, text, color, size});
    }
    // A fixed width per character keeps positions computable by hand: "abc" at size 20 is 3 * 20 /
    // 2 = 30 pixels, and with 512 pixels to a zone unit that is 0.0586.
    float size_of(const char* text, float size) override { return float(std::strlen(text)) * size / 2; }
    void out_set(float, float) override {}
    bool out_prev(const char*, ...) override { return false; }
    // Counts the call but keeps the queued strings, so a test can still read them after the ticker
    // has drawn.
    void render(rendermode, int) override { ++renders; }
    void use_aspect(bool on) override { aspect_on = on; }

    std::vector<queued> strings;
    int renders = 0;
    int h_align = -1, v_align = -1;
    // Starts switched on, as other users of the font expect it. A ticker that turns it off while
    // drawing has to turn it on again.
    bool aspect_on = true;

private:
    u32 m_color = 0;
};

class news_render final : public urender::server {
public:
    // Any name gets the same font, which lets a test read what the ticker queued through
    // render.font.
    gtl::intrusive_ptr<urender::font> create_font(const str_shared&) override { return font; }
    // Records just whether a matrix was given: true for drawing on one, false for the null that
    // switches back.
    void switch_to_2d(const _matrix* matrix) override { switches.push_back(matrix != nullptr); }

    gtl::intrusive_ptr<ticker_font> font{new ticker_font};
    std::vector<bool> switches;
};

u_archive_ptr archive_of(const vfx::bytes& bytes)
{
    // The archive outlives `bytes`, since news_section passes a temporary, so the reader has to
    // own its data rather than point into the caller's.
    return create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size()));
}

// The section "ui.game_news" holding `fields`.
u_archive_ptr news_section(const vfx::hud_game_news& fields)
{
    return archive_of(vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_game_news(out, fields); }));
}

class game_news : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stored bytes map to the characters of the same codes.
        u_vector<wchar_t> map;
        for (u32 c = 0; c < 256; ++c)
            ASSERT_TRUE(map.push_back(wchar_t(c)));
        table.assign_cmap(map);
        saved_table = localization::g_stable;
        localization::g_stable = &table;
        saved_render = g_render;
        g_render = &render;
        // Loaded last, so that whatever the ticker asks of the two globals reaches the test's
        // table and server.
        load(news, settings());
    }
    void TearDown() override
    {
        // The fixture's members are destroyed after TearDown, so the globals must stop pointing at
        // them here.
        g_render = saved_render;
        localization::g_stable = saved_table;
    }

    static vfx::hud_game_news settings()
    {
        vfx::hud_game_news n;
        n.font_name = "news";
        // Given as red, green, blue, alpha. The ticker packs it with alpha in the top byte, so
        // this reads back as 0xFF102030.
        n.font_color = {0x10, 0x20, 0x30, 0xFF};
        n.font_size = 20;
        // Text enters at x = 1 and leaves at y = -1, so the zone is 2 units wide and a fade of
        // 0.25 covers 0.5 units.
        n.active_zone = {1, -1, 0, 0};
        n.left_alpha_zone = 0.25f;
        n.right_alpha_zone = 0.25f;
        n.text_speed = 1;
        n.interval = 0.5f;
        return n;
    }
    // An ASSERT that fails here leaves this helper alone; the calling test goes on.
    static void load(cui_game_news& into, const vfx::hud_game_news& fields)
    {
        u_archive_ptr section = news_section(fields);
        ASSERT_NE(section, nullptr);
        ASSERT_TRUE(into.load(*section));
    }
    // The game's frames for `ms` milliseconds, the ticker updated in each.
    void run(u32 ms)
    {
        // Time passes in slices of at most 100 ms with an update after each, so run(800) makes
        // eight of them.
        for (; ms >= 100; ms -= 100) {
            clock.advance(100);
            news.update();
        }
        // The remainder may be 0, in which case this is one more update with no time passed. Even
        // run(0) updates once.
        clock.advance(ms);
        news.update();
    }
    // One drawn frame: what the font was handed.
    std::vector<ticker_font::queued> draw()
    {
        // Cleared first, so the result holds this frame alone and not what earlier draws queued.
        render.font->strings.clear();
        news.draw(camera);
        return render.font->strings;
    }
    void hints(std::initializer_list<const char*> texts)
    {
        u32 n = 1;
        // Numbered from 1 without a gap, which is how the ticker looks them up.
        for (const char* text : texts)
            table.append(str_shared(("general_hint_" + std::to_string(n++)).c_str()), str_shared(text));
    }
    // A screen with its centre locator one metre up its model.
    gtl::intrusive_ptr<uobject> screen(bool with_centre = true)
    {
        // Without the centre the skeleton still has its bone but no locators, so the object has a
        // model and lacks just the place to draw at.
        auto bones = std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root"},
                                                     with_centre ? std::initializer_list<const char*>{"locator_center"}
                                                                 : std::initializer_list<const char*>{});
        gtl::intrusive_ptr<uobject> object(new uobject);
        object->model = new test_model("screen", std::move(bones));
        return object;
    }
    // The ticker queues its text one character at a time; joined in drawing order they give back
    // the visible text.
    static std::string text_of(const std::vector<ticker_font::queued>& drawn)
    {
        std::string text;
        for (const ticker_font::queued& q : drawn)
            text += q.text;
        return text;
    }

    localization::stable table;
    localization::stable* saved_table = nullptr;
    news_render render;
    urender::server* saved_render = nullptr;
    level_test::manual_clock clock;
    // Constructed before SetUp swaps the globals, it gets its settings in load. Being declared
    // after the table, the render server and the clock, it is also destroyed before them.
    cui_game_news news;
    engine_camera camera;
};

TEST_F(game_news, the_section_reads_back_as_written_and_a_cut_one_keeps_the_defaults)
{
    const cui_game_news::settings& read = news.config();
    EXPECT_EQ(read.font_color, 0xFF102030u);
    EXPECT_EQ(read.font_name, str_shared("news"));
    EXPECT_EQ(read.font_size, 20.0f);
    // settings() does not set this one, so it is the default name, and screen() gives its locator
    // the same name.
    EXPECT_EQ(read.locator_center, str_shared("locator_center"));
    EXPECT_EQ(read.active_zone.x, 1.0f);
    EXPECT_EQ(read.active_zone.y, -1.0f);
    EXPECT_EQ(read.left_alpha_zone, 0.25f);
    EXPECT_EQ(read.interval, 0.5f);
    EXPECT_FALSE(news.active());
    const vfx::bytes written = vfx::archive_bytes(0, [](u_archive& out) { vfx::write_game_news(out, settings()); });
    // Saving must reproduce the section byte for byte, so field names, types and order count as
    // well as the values.
    EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { news.save(out); }), written);

    // A section that ends after its first field. The colour in it is readable and would give
    // 0x04010203, yet the failed load must not keep it: the ticker takes a whole section or
    // nothing.
    const vfx::bytes cut = vfx::archive_bytes(0, [](u_archive& out) { out.w_vec4i(0, "font_color", "vec4i", {1, 2, 3, 4}); });
    u_archive_ptr short_section = archive_of(cut);
    ASSERT_NE(short_section, nullptr);
    cui_game_news fresh;
    EXPECT_FALSE(fresh.load(*short_section));
    EXPECT_EQ(fresh.config().font_color, 0xFFFFFFFFu) << "the defaults stay";
    EXPECT_EQ(fresh.config().font_name, str_shared());
}

TEST_F(game_news, activation_takes_the_hints_up_to_the_first_missing_one_without_markup)
{
    hints({"alpha", "<b>bold</b>", "gamma", "delta"});
    // There is no fifth hint, so reading ends there and this one is never reached. The second,
    // dropped for its markup, does not end the reading.
    table.append(str_shared("general_hint_6"), str_shared("after the gap"));
    urandom::primary.seed = 1;
    // The ticker is handed a weak pointer, so this one keeps the screen alive through the test.
    gtl::intrusive_ptr<uobject> tv = screen();
    news.activate(gtl::weak_ptr<uobject>(tv.get()));
    EXPECT_TRUE(news.active());
    std::vector<std::string> taken;
    for (const locale& hint : news.hints())
        taken.push_back(hint.value().c_str());
    // The shuffle decides the order, so the set of hints is compared sorted and the order is left
    // to the seed check below.
    std::vector<std::string> sorted = taken;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"alpha", "delta", "gamma"}));

    // The same seed shuffles the same way; the generator moved on.
    urandom::primary.seed = 1;
    cui_game_news again;
    load(again, settings());
    again.activate(gtl::weak_ptr<uobject>(tv.get()));
    std::vector<std::string> second;
    for (const locale& hint : again.hints())
        second.push_back(hint.value().c_str());
    EXPECT_EQ(second, taken);
    // An unchanged seed would mean that the shuffle had not drawn from the primary generator.
    EXPECT_NE(urandom::primary.seed, 1u);
}

TEST_F(game_news, without_hints_nothing_is_drawn)
{
    gtl::intrusive_ptr<uobject> tv = screen();
    // The table holds no general_hint_1, so the ticker is on but has nothing to turn into news.
    news.activate(gtl::weak_ptr<uobject>(tv.get()));
    news.update();
    EXPECT_TRUE(draw().empty());
    EXPECT_TRUE(news.news().empty());
}

// "abc" at size 20 is 30 design pixels: 0.0586 zone units. The ticker
// moves a zone unit a second from x 0 toward the zone's end at -1.
TEST_F(game_news, the_first_draw_turns_the_hints_into_news_and_they_scroll_one_at_a_time)
{
    hints({"abc"});
    gtl::intrusive_ptr<uobject> tv = screen();
    news.activate(gtl::weak_ptr<uobject>(tv.get()));
    news.update();
    std::vector<ticker_font::queued> drawn = draw();
    ASSERT_EQ(news.news().size(), 1u);
    // Hints are moved rather than copied: the first draw empties the list while it builds the
    // news.
    EXPECT_TRUE(news.hints().empty());
    EXPECT_EQ(news.news()[0].position.x, 1.0f) << "at the zone's start";
    ASSERT_EQ(text_of(drawn), "abc");
    EXPECT_FLOAT_EQ(drawn[0].x, 512) << "x 0 is the middle of the 1024-pixel design width";
    EXPECT_FLOAT_EQ(drawn[1].x, 522);
    // 768 * 0.99 / 2 = 380.16, slightly above the middle of the design height.
    EXPECT_FLOAT_EQ(drawn[0].y, 768 * 0.99f / 2);
    EXPECT_EQ(drawn[0].color, 0xFF102030u);
    EXPECT_EQ(drawn[0].size, 20.0f);
    EXPECT_EQ(render.font->v_align, urender::v_center);
    EXPECT_EQ(render.font->h_align, urender::h_left);
    EXPECT_EQ(render.font->renders, 1);
    EXPECT_EQ(render.switches, (std::vector<bool>{true, false})) << "drawn on the screen's matrix, then back";
    EXPECT_TRUE(render.font->aspect_on) << "the shared font is left as the other callers use it";

    run(800);
    drawn = draw();
    ASSERT_EQ(text_of(drawn), "abc");
    // The first character stands at 0 - 0.8 = -0.8, where the opacity is (1 - 0.8) / 0.5 = 0.4, an
    // alpha of about 102. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(double(drawn[0].color >> 24), 0.4 * 255, 1) << "0.3 into the left fade of 0.5";

    // 1.1 s in all, and the text is out after 1.0586 s: one unit to the zone's end plus its own
    // width.
    run(300);
    EXPECT_TRUE(draw().empty()) << "past the zone's end: the ticker starts over";
    // Neither time nor an update comes between the two draws, so it is the empty draw itself that
    // sets the ticker back to its start.
    drawn = draw();
    EXPECT_EQ(text_of(drawn), "abc");
    EXPECT_FLOAT_EQ(drawn[0].x, 512) << "from the start again";
}

TEST_F(game_news, the_next_news_enters_from_the_zones_start_after_the_last_one_left)
{
    // Both texts have three characters, so the timing below holds whichever of them the shuffle
    // puts first.
    hints({"abc", "xyz"});
    gtl::intrusive_ptr<uobject> tv = screen();
    news.activate(gtl::weak_ptr<uobject>(tv.get()));
    news.update();
    const std::string first = text_of(draw());
    ASSERT_EQ(first.size(), 3u) << "one news at a time";
    // The second follows the first by its width, the interval and the
    // zone's width: 2.5586 units, so it reaches the zone's start (1) at
    // 1.5586 s, when the first has left (at 1.0586 s).
    run(1500);
    // The second is at 2.5586 - 1.5 = 1.0586, still outside. An empty frame alone does not start
    // the ticker over: while a news is on its way the scroll goes on.
    EXPECT_TRUE(draw().empty()) << "the second has not reached the zone";
    run(100);
    // Now it is at 0.9586 and just fading in, at (1 - 0.9586) / 0.5 = 0.083. The first letters are
    // enough to tell the two texts apart.
    const std::string second = text_of(draw());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second.substr(0, 1), first.substr(0, 1));
}

TEST_F(game_news, deactivation_drops_the_news)
{
    hints({"abc"});
    gtl::intrusive_ptr<uobject> tv = screen();
    news.activate(gtl::weak_ptr<uobject>(tv.get()));
    news.update();
    // This draw turns the hint into a news, so that the deactivation has one to drop.
    draw();
    news.deactivate();
    EXPECT_FALSE(news.active());
    EXPECT_TRUE(news.news().empty());
    EXPECT_TRUE(draw().empty());
    news.add_news(locale{.key = str_shared("late")}, {0, 0});
    EXPECT_TRUE(news.news().empty()) << "news are added only while on";
}

TEST_F(game_news, characters_fade_over_the_alpha_zones_and_vanish_outside)
{
    // Zone 1 down to -1, fades of a quarter of its width: full from 0.5 to
    // -0.5.
    struct fade_case {
        // x is the character's left edge and w its width, both in zone units. The fades are
        // measured from the left edge: at 0.75 it is (1 - 0.75) / 0.5 = 0.5.
        float x, w, opacity;
    };
    const fade_case cases[] = {
        {1.2f, 0.1f, 0},      // beyond the zone's start
        {-1.2f, 0.1f, 0},     // its right edge before the zone's end
        {0.75f, 0.1f, 0.5f},  // half way through the right fade
        {1.0f, 0.1f, 0},      // at the start: 0.001 or less is not drawn
        {0, 0.1f, 1},
        {-0.75f, 0.1f, 0.5f}, // half way through the left fade
    };
    for (const fade_case& c : cases)
        EXPECT_NEAR(news.char_opacity(c.x, c.w), c.opacity, 1e-5f) << c.x;
}

TEST_F(game_news, a_screen_without_its_centre_locator_draws_nothing)
{
    hints({"abc"});
    gtl::intrusive_ptr<uobject> tv = screen(false);
    news.activate(gtl::weak_ptr<uobject>(tv.get()));
    run(500);
    EXPECT_TRUE(draw().empty());
    // The missing locator is noticed before the switch to 2D, so there is nothing to switch back.
    EXPECT_TRUE(render.switches.empty());
}

} // namespace game_news_test
