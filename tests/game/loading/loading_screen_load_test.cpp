// The loading screen end to end: the engine's real map loader loads a map
// whose screen description lies in the configuration, and the game object
// begins the screen, draws it through the renderer's loading pass (a
// stand-in that records the quad and every text the fonts are given, one
// frame per 100 ms of a hand-moved clock) and ends it when the engine's
// any-key waiter lets the load finish.

#include <gtest/gtest.h>

#include <cstdarg>
#include <map>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/u_core.h"
#include "game/cgame/cgame.h"
#include "level/level_writer.h"
#include "game_data/loading_screen_writers.h"
#include "formats/package_writer.h"
#include "support/ascii_stable.h"
#include "support/engine_environment.h"
#include "support/log_capture.h"
#include "formats/type_record_writers.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/loader_fixture.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/engine/waiter.h"
#include "vEdiroz/input/input.h"

namespace {

// This one name is the screen's head.name, its map name, the map folder under content\maps and the
// argument of loader_execute, so the load finds its description and its level file only while all
// four agree.
constexpr const char* key_level = "Oska\\key_screen";
// With a clock frequency of 1000 this is 0.1 s, so a 0.5 s fade spans five drawn frames. The
// colours and fade counts the tests expect are worked out from it.
constexpr u32 frame_ms = 100;

// A screen that asks for a key and types "ab cd" in.
vfx::screen_record key_screen()
{
    // Fields not set below keep the demo screen's values.
    vfx::screen_record screen = vfx::demo_screen_000();
    screen.head.name = key_level;
    screen.head.map_name = key_level;
    screen.head.press_any_key = true;
    screen.text = "ab cd";
    screen.labels.clear();
    // The picture gives this screen a background quad, and the fade test reads the colour of that
    // quad. The demo screen has none.
    screen.picture = "key_picture";
    return screen;
}

bool write_content(const std::string& root)
{
    // The chunks must all be added before config.get() is called further down, since its bytes go
    // into the package as content\config.bin.
    vfx::chunk_file config;
    vfx::add_demo_type_tables(config);
    vfx::loader_data_record loader = vfx::demo_loader_data();
    // One letter per drawn frame.
    loader.typewriter.click_time = 0;
    const vfx::screen_record demo = vfx::demo_screen_000();
    config.chunk(vfx::config_chunk_id("content\\scripts\\loader_data.bin"), vfx::loader_data_file(loader));
    // Each description is stored under an id made from its script path, for example
    // content\scripts\Oska\key_screen.bin, so the path built here has to match the one the loader
    // asks for.
    for (const vfx::screen_record& screen : {demo, key_screen()})
        config.chunk(vfx::config_chunk_id(std::string("content\\scripts\\") + screen.head.name + ".bin"),
                     vfx::screen_description(screen));
    // The level files are three bytes of filler each; only the configuration carries data that the
    // tests check.
    std::vector<vfx::content_file> files = {
        {std::string("content\\maps\\") + vfx::demo_level_name + "\\level", {1, 2, 3}, false},
        {std::string("content\\maps\\") + key_level + "\\level", {1, 2, 3}, false},
        {"content\\config.bin", config.get(), true},
    };
    vfx::package_writer writer(root);
    return writer.write_base({{"content0", {}, files}});
}

// This runs during static initialisation, before any test starts. GoogleTest takes ownership of
// the environment, so nothing here deletes it; the variable exists only to give the call a place
// at namespace scope.
const auto* const s_engine = ::testing::AddGlobalTestEnvironment(new support::engine_environment(write_content));

// Every font the renderer creates writes to the same list, which belongs to the renderer, so the
// texts stand in drawing order whichever font drew them. The list is held by reference and must
// outlive the font.
class text_font final : public urender::font {
public:
    explicit text_font(std::vector<std::string>& texts) : m_texts(texts) {}
    void set_color(u32) override {}
    void reset_size() override {}
    float get_size(bool) const override { return m_size; }
    void set_h_alignment(urender::h_alignment) override {}
    void out_set(float, float) override {}
    // Text sent this way is not recorded, so shows() cannot find it.
    bool out_prev(const char*, ...) override { return true; }
    void render(rendermode, int) override {}
    void set_sizep(float size, bool) override { m_size = size; }
    // Records the first variadic argument and ignores the format, so a caller has to pass a string
    // there: outi(x, y, "%s", "ab") records "ab". Reading an argument of another type as a string
    // would be undefined behaviour.
    void outi(float, float, const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        m_texts.push_back(va_arg(args, const char*));
        va_end(args);
    }

private:
    std::vector<std::string>& m_texts;
    float m_size = 0;
};

class resident_texture final : public urender::texture {
public:
    const str_shared& surface_name() const override { return m_name; }
    const str_shared& handle_name() const override { return m_name; }
    void get_bounds(u32& w, u32& h, u32& r) override { w = h = r = 256; }
    void copy_surface(texture*) override {}
    u32 average_color() const override { return 0; }
    void force_priority(float) override {}

private:
    str_shared m_name;
};

class screen_shader final : public urender::shader {};

// The renderer's loading pass, one frame of the hand-moved clock each.
class loading_pass_renderer final : public urender::server, public timing_host {
public:
    // Taken once the frame is drawn: the engine state at that moment, the colour of the last quad
    // and the texts in drawing order.
    struct frame_record {
        s32 state;
        u32 color;
        std::vector<std::string> texts;
    };

    u64 counter() override { return now; }
    // One count is one millisecond, so adding 100 to now moves the engine's time by 0.1 s.
    u64 frequency() override { return 1000; }

    gtl::intrusive_ptr<urender::font> create_font(const str_shared&) override { return new text_font(m_texts); }
    urender::texture_ptr create_texture_as_file(const char*) override { return new resident_texture; }
    urender::shader_ptr create_shader(const char*, const char*, const char*, u32, const char*) override
    {
        return new screen_shader;
    }
    void draw_screen_quad(const urender::shader_ptr&, const str_shared&,
                          const urender::screen_vertex (&vertices)[4]) override
    {
        // Only the first corner is kept, and a later quad in the same frame replaces an earlier
        // one.
        m_color = vertices[0].color;
    }
    void render(u32 mode) override
    {
        // Other render modes and calls without a game leave the clock and the records alone, so
        // the index into frames counts loading frames only.
        if (mode != loading_frame || !g_game)
            return;
        // The clock moves and the timing updates before anything is drawn; the other way round,
        // each frame would be drawn with the time of the one before.
        now += frame_ms;
        engine.timing().update();
        // Both are reset for each frame. A frame that draws no quad therefore records colour 0,
        // which the menu level test relies on.
        m_texts.clear();
        m_color = 0;
        g_game->maploader_draw_map(engine.camera());
        g_game->maploader_draw_text(engine.camera());
        g_game->maploader_draw_particles(engine.camera());
        frames.push_back({engine.state(), m_color, m_texts});
        // Each drawn frame uses up one warm-up frame, and the check stops the count at 0.
        if (engine.warmup[0] != 0)
            --engine.warmup[0];
    }

    u64 now = 1;
    std::vector<frame_record> frames;

private:
    std::vector<std::string> m_texts;
    u32 m_color = 0;
};

// Red lies in bits 16 to 23: 0xFF336699 gives 0x33, which is 51.
u32 red(u32 color)
{
    return (color >> 16) & 0xFF;
}

// Compares whole strings, so a frame that shows only "ab" does not show "a".
bool shows(const loading_pass_renderer::frame_record& frame, const char* text)
{
    for (const std::string& each : frame.texts)
        if (each == text)
            return true;
    return false;
}

class screen_load : public ::testing::Test {
protected:
    void SetUp() override
    {
        core.choose_edition();
        // The screens' labels show their keys.
        for (const char* key : {"$demo_caption", "$loading", "$press_any_key_to_continue", "ab cd"})
            strings.echo(key);
        // These globals outlive the fixture, so the earlier values are kept for TearDown to put
        // back.
        m_previous_render = g_render;
        g_render = &render;
        m_previous_input = g_input;
        g_input = &input;
        g_entities = nullptr;
        g_benchmark = 0;
        m_black = g_hack_black_title_screen;
        g_hack_black_title_screen = 0;
        subtitle_manager::create();
        // The host is set before initialize, so that the timing starts on the hand-moved clock.
        engine.timing().set_host(&render);
        engine.timing().initialize();
        engine.set_state(cengine::state_running);
    }
    void TearDown() override
    {
        // A test can end with the waiter still holding or a pause still pushed. Both live in the
        // global engine and would carry over into the next test.
        engine.waiter(nullptr);
        while (!engine.pause_stack().empty())
            engine.pop_pause(engine.pause_stack().back());
        engine.set_state(cengine::state_running);
        // The host is a member of this fixture and is destroyed after TearDown, so the engine must
        // let go of it here.
        engine.timing().set_host(nullptr);
        subtitle_manager::destroy();
        g_hack_black_title_screen = m_black;
        g_input = m_previous_input;
        g_render = m_previous_render;
    }
    // Frames drawn by the engine's frame loop while the waiter holds the
    // screen, then the waiter's step.
    void wait_frames(int count)
    {
        // The waiter is stepped once after all the frames, not once per frame: wait_frames(12)
        // passes 1.2 s and then asks it a single time.
        for (int i = 0; i < count; ++i)
            render.render(urender::server::loading_frame);
        if (engine.current_waiter())
            engine.current_waiter()->on_frame();
    }

    support::ascii_stable strings;
    loading_pass_renderer render;
    loader_test::fake_input input;
    loader_test::secondary_driver secondary;
    // Declared after render and so destroyed before it: the fonts render hands out write to a list
    // that render owns.
    cgame game;

private:
    urender::server* m_previous_render = nullptr;
    cinput_manager_core* m_previous_input = nullptr;
    s32 m_black = 0;
};

// The menu level's first visit is a long load: the screen stays up after
// the end and fades out on its own.
TEST_F(screen_load, the_menu_level_screen_shows_its_label_and_ends_without_a_key)
{
    ASSERT_TRUE(engine.loader_execute(vfx::demo_level_name, 0));
    EXPECT_EQ(engine.state(), cengine::state_waiting);
    EXPECT_EQ(engine.current_waiter(), &any_key_waiter);
    EXPECT_STREQ(game.mapldr.name.c_str(), vfx::demo_level_name);
    EXPECT_STREQ(game.mapldr.technique.c_str(), "no_map_menu");
    EXPECT_EQ(game.loaderdata.hints.count, 2u);
    wait_frames(12);
    EXPECT_EQ(engine.state(), cengine::state_running) << "no key press asked for";
    EXPECT_EQ(game.loading.begun, 0u);
    EXPECT_EQ(engine.warmup[0], 0u) << "a long menu load asks for no warm-up frames";

    ASSERT_FALSE(render.frames.empty());
    for (const auto& frame : render.frames) {
        EXPECT_TRUE(shows(frame, "$demo_caption"));
        // Without a picture there is no background quad.
        EXPECT_EQ(frame.color, 0u);
    }
    EXPECT_TRUE(shows(render.frames.front(), "$loading"));

    ASSERT_TRUE(game.maploader_need_draw_for_menu_level());
    // The limit of 20 ends the loop if the fade never finishes, and the count check below then
    // fails. The clock is moved by hand because this draw call does not go through render().
    int fade_frames = 0;
    while (game.loading.long_menu_screen && fade_frames < 20) {
        render.now += frame_ms;
        engine.timing().update();
        game.maploader_draw_for_menu_level(engine.camera());
        ++fade_frames;
    }
    // The 0.5 s fade: a first call that starts it, then five of 100 ms.
    EXPECT_EQ(fade_frames, 6);
}

TEST_F(screen_load, a_screen_that_asks_for_a_key_fades_in_types_its_text_and_holds_the_waiter)
{
    ASSERT_TRUE(engine.loader_execute(key_level, 0));
    EXPECT_EQ(engine.state(), cengine::state_waiting);
    wait_frames(12);
    EXPECT_EQ(engine.state(), cengine::state_waiting) << "the waiter holds until a key";
    EXPECT_TRUE(shows(render.frames.back(), "$press_any_key_to_continue"));

    ASSERT_GE(render.frames.size(), 7u);
    // The first frame holds the clocks; then the 0.5 s fade rises by 0.2 a
    // frame.
    const u32 expected_red[] = {0, 51, 102, 153, 204, 255, 255};
    // Each 100 ms is a fifth of the fade, and 255 / 5 = 51. Frame 5 reaches 255 and frame 6 shows
    // that it stays there.
    for (u32 i = 0; i < std::size(expected_red); ++i)
        EXPECT_EQ(red(render.frames[i].color), expected_red[i]) << "frame " << i;
    // One letter a frame from the second frame on.
    const std::vector<std::vector<std::string>> typed = {{}, {"a"}, {"ab"}, {"ab", "c"}, {"ab", "cd"}};
    // The text is drawn word by word, and the space costs no frame: frame 2 shows "ab" and frame 3
    // already adds "c".
    for (u32 i = 0; i < typed.size(); ++i) {
        // The caption and the other labels are filtered out, leaving the typed pieces in drawing
        // order.
        std::vector<std::string> got;
        for (const std::string& text : render.frames[i].texts)
            if (text == "a" || text == "ab" || text == "c" || text == "cd")
                got.push_back(text);
        EXPECT_EQ(got, typed[i]) << "frame " << i;
    }

    // The key goes straight to the waiter, not through the input double, and the state is checked
    // after the waiter's next step.
    any_key_waiter.r_on_key_press(0, 'a', 0, 0);
    engine.current_waiter()->on_frame();
    EXPECT_EQ(engine.state(), cengine::state_running);
    EXPECT_EQ(game.loading.begun, 0u);
    // No frame is drawn after the key, so the count still has its full value; a long menu load
    // leaves it at 0.
    EXPECT_EQ(engine.warmup[0], 10u);
}

} // namespace
