// The game object's loading screen over the configuration of
// loading_screen_content.h, drawn into a stand-in renderer that records
// the quad's vertices and every text the fonts are given.

#include <gtest/gtest.h>

#include <cstdarg>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/u_core.h"
#include "game/cgame/cgame.h"
#include "menu/menu_manager.h"
#include "sound/sound_manager.h"
#include "support/ascii_stable.h"
#include "support/recording_sound.h"
#include "support/log_capture.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/engine/waiter.h"

namespace loading_screen_test {

using support::log_capture;

// Keeps the texts that are drawn and ignores where they go. Colour and size are stored because
// tests and callers read them back.
class recording_font final : public urender::font {
public:
    // All fonts of one renderer write into the same list, so it shows the texts in the order
    // drawn, whichever font drew them.
    explicit recording_font(std::vector<std::string>& texts) : m_texts(texts) {}
    void set_color(u32 value) override { color = value; }
    void reset_size() override {}
    float get_size(bool) const override { return size; }
    void set_h_alignment(urender::h_alignment) override {}
    void out_set(float, float) override {}
    bool out_prev(const char*, ...) override { return true; }
    void render(rendermode, int) override {}
    void set_sizep(float value, bool) override { size = value; }
    void outi(float, float, const char*, ...) override;

    u32 color = 0;
    float size = 0;

private:
    std::vector<std::string>& m_texts;
};

void recording_font::outi(float, float, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The format is not interpreted: the first argument after it is taken as a string. This holds
    // only for callers that pass a text there, as with "%s".
    const char* text = va_arg(args, const char*);
    va_end(args);
    m_texts.push_back(text);
}

class stub_texture final : public urender::texture {
public:
    explicit stub_texture(const str_shared& name) : m_name(name) {}
    const str_shared& surface_name() const override { return m_name; }
    const str_shared& handle_name() const override { return m_name; }
    // The texture is square, so width serves for both sides. Lowering resident below width plays a
    // texture that is still streaming in.
    void get_bounds(u32& w, u32& h, u32& r) override
    {
        w = width;
        h = width;
        r = resident;
    }
    void copy_surface(texture*) override {}
    u32 average_color() const override { return 0; }
    void force_priority(float p) override { priority = p; }

    u32 width = 1024;
    u32 resident = 1024;
    float priority = 0;

private:
    str_shared m_name;
};

// Hands its creation arguments back, which lets a test read the texture list that the loading
// screen put together.
class stub_shader final : public urender::shader {
public:
    stub_shader(const char* effect, const char* textures) : m_effect(effect), m_textures(textures) {}
    void get_creation_params(str_shared& effect, str_shared& textures) const override
    {
        effect = m_effect;
        textures = m_textures;
    }

private:
    str_shared m_effect;
    str_shared m_textures;
};

class screen_renderer final : public urender::server {
public:
    gtl::intrusive_ptr<urender::font> create_font(const str_shared&) override { return new recording_font(texts); }
    urender::texture_ptr create_texture_as_file(const char* name) override
    {
        // One texture for each name, so a test that changes a texture's residency changes the very
        // object the loading screen asks about.
        auto& texture = textures[name];
        if (!texture)
            texture = new stub_texture(str_shared(name));
        return texture;
    }
    urender::shader_ptr create_shader(const char* effect, const char* list, const char*, u32, const char*) override
    {
        return new stub_shader(effect, list);
    }
    void draw_screen_quad(const urender::shader_ptr&, const str_shared& technique,
                          const urender::screen_vertex (&vertices)[4]) override
    {
        last_technique = technique.c_str();
        // The vertices are copied because the array belongs to the caller. The last quad stays
        // until the next one is drawn; frame() clears only the texts.
        quad.assign(vertices, vertices + 4);
        ++quads;
    }
    stub_texture& texture(const char* name) { return static_cast<stub_texture&>(*create_texture_as_file(name)); }

    std::vector<std::string> texts;
    std::map<std::string, gtl::intrusive_ptr<urender::texture>> textures;
    std::vector<urender::screen_vertex> quad;
    std::string last_technique;
    int quads = 0;
};

// Every play starts: the handle gets a feedback the test may finish.
class playing_sounds final : public support::recording_sound {
public:
    struct started {
        u32 flags;
        u32 delay;
    };
    void play(usound::sound& sound, const usound::play_params& params) override
    {
        // The feedback stands for a sound that is still playing. Until a test calls finish on it,
        // the music counts as running.
        sound.feedback = new usound::play_feedback(params);
        plays.push_back({params.flags, params.delay});
    }
    std::vector<started> plays;
};

class clock final : public timing_host {
public:
    u64 counter() override { return now; }
    u64 frequency() override { return 1000; }
    u64 now = 1;
};

class loading_screen : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = g_render;
        g_render = &renderer;
        m_previous_sound = g_sound;
        g_sound = &sounds;
        // Made after the renderer is swapped, because its fonts have to come from the recording
        // renderer. For the same reason TearDown destroys it before the former renderer returns.
        subtitle_manager::create();
        // The screens' texts are their keys.
        for (const char* key : {"ab cd", "ab\ncd", "video_skip_hint"})
            strings.echo(key);
        engine.timing().set_host(&time);
        engine.timing().initialize();
        // The size behind the corner positions and the aspect of 800 / 600 that the quad test
        // expects.
        engine.render_width = 800;
        engine.render_height = 600;
        // The music plays only while the engine is loading, so this state is set for every test
        // and the running one is restored afterwards.
        engine.set_state(cengine::state_loading);
        m_black_title = g_hack_black_title_screen;
        g_hack_black_title_screen = 0;
    }
    void TearDown() override
    {
        g_hack_black_title_screen = m_black_title;
        engine.set_state(cengine::state_running);
        engine.timing().set_host(nullptr);
        subtitle_manager::destroy();
        g_render = m_previous;
        g_sound = m_previous_sound;
    }
    // One rendered frame `ms` after the last.
    void frame(u32 ms)
    {
        // The clock moves first, timing takes the step over, and only then is the screen drawn, so
        // the frame sees its own `ms`. The texts are cleared in between and afterwards hold this
        // frame alone.
        time.now += ms;
        engine.timing().update();
        renderer.texts.clear();
        game.maploader_draw_map(engine.camera());
        game.maploader_draw_text(engine.camera());
        game.maploader_draw_particles(engine.camera());
    }

    support::ascii_stable strings;
    screen_renderer renderer;
    playing_sounds sounds;
    clock time;
    cgame game;

private:
    urender::server* m_previous = nullptr;
    usound::manager* m_previous_sound = nullptr;
    s32 m_black_title = 0;
};

TEST(loading_screen_data, design_rectangles_and_colours_convert_as_stored)
{
    struct row {
        _vec4<float> design;
        _vec4<float> screen;
    };
    // Design space is 1024 by 768 and maps to -1 to 1. In the second row x is 512 / 1024 * 2 - 1 =
    // 0. The height of 200 from y = 700 would pass the bottom edge, so only 68 remain: 68 / 768 *
    // 2 = 0.177083.
    const row rows[] = {
        {{0, 0, 1024, 768}, {-1, -1, 2, 2}},
        {{512, 700, 100, 200}, {0, 0.822917f, 0.195313f, 0.177083f}},
    };
    for (const row& r : rows) {
        const _vec4<float> got = design_to_screen_clipped(r.design);
        EXPECT_NEAR(got.x, r.screen.x, 1e-5f);
        EXPECT_NEAR(got.y, r.screen.y, 1e-5f);
        EXPECT_NEAR(got.z, r.screen.z, 1e-5f);
        EXPECT_NEAR(got.w, r.screen.w, 1e-5f);
    }
    // Alpha takes the top byte, then red, green and blue. A half gives 127.5 and is rounded up to
    // 0x80; values outside 0 to 1 are clamped, so 2 becomes FF and -1 becomes 00.
    EXPECT_EQ(pack_color({1, 0.5f, 0, 1}), 0xFFFF8000u);
    EXPECT_EQ(pack_color({2, -1, 0, 0}), 0x00FF0000u);
    EXPECT_EQ(pack_color(unpack_color(0x80402010u)), 0x80402010u);
}

TEST_F(loading_screen, start_up_sorts_the_map_loader_table_by_name)
{
    game.on_app_start();
    const u_vector<igame::maploader_data>& table = game.mapldr_datas();
    EXPECT_EQ(table.size(), 2u);
    // A plain condition and not an assertion, because a failed assertion would leave the test
    // before on_app_end.
    if (table.size() == 2) {
        EXPECT_STREQ(table[0].name.c_str(), "a");
        EXPECT_STREQ(table[1].name.c_str(), "b");
    }
    // The HUD the start made goes with the application's end.
    game.on_app_end();
}

TEST_F(loading_screen, begin_reads_the_data_lifts_the_labels_and_picks_the_technique)
{
    log_capture log;
    game.maploader_begin(str_shared("progress_screen"), 0);
    EXPECT_TRUE(log.has("\"random_div\" is 0"));
    // A stored divisor of 0 is replaced by 1 and reported, while a hint count of 0 stays 0 and is
    // dealt with when a hint is drawn.
    EXPECT_EQ(game.loaderdata.typewriter.random_div, 1.0f);
    EXPECT_EQ(game.loaderdata.hints.count, 0u);
    const maploader_data_ex& screen = game.mapldr;
    EXPECT_EQ(screen.press_any_key, 1u);
    ASSERT_EQ(screen.labels.size(), 2u);
    // The first label's 614.4 converts to 614.4 / 768 * 2 - 1 = 0.6 and the second's 585.6 to
    // 0.525. Both are lifted by 0.2, the larger overhang, so their distance of 0.075 is kept.
    EXPECT_NEAR(screen.labels[0].screen_rect.y, 0.4f, 1e-4f);
    EXPECT_NEAR(screen.labels[1].screen_rect.y, 0.325f, 1e-4f);
    EXPECT_STREQ(screen.technique.c_str(), "normal");
    str_shared effect, list;
    screen.shader->get_creation_params(effect, list);
    EXPECT_STREQ(effect.c_str(), "loadingscr");
    EXPECT_STREQ(list.c_str(), "t_base=test_picture/t_bump=test_progress");

    game.maploader_begin(str_shared("plain_screen"), 0);
    // Without a progress map the technique changes and the t_bump entry is left out of the texture
    // list.
    EXPECT_STREQ(game.mapldr.technique.c_str(), "no_map");
    game.mapldr.shader->get_creation_params(effect, list);
    EXPECT_STREQ(list.c_str(), "t_base=test_picture");

    // A description that cannot be read keeps the one read before.
    game.maploader_begin(str_shared("missing_screen"), 0);
    EXPECT_STREQ(game.mapldr.name.c_str(), "plain_screen");
    EXPECT_TRUE(log.has("!G screen description"));
}

TEST_F(loading_screen, resources_wait_for_residency_but_take_a_512_texture_as_ready)
{
    game.maploader_begin(str_shared("plain_screen"), 0);
    EXPECT_TRUE(game.maploader_has_resources());
    // Only 64 texels are resident, yet a texture 512 wide passes. The picture with the same 64 at
    // a width of 1024 does not, so the exception depends on the width.
    renderer.texture("wide_512").width = 512;
    renderer.texture("wide_512").resident = 64;
    EXPECT_TRUE(game.maploader_has_textures());
    renderer.texture("test_picture").resident = 64;
    EXPECT_FALSE(game.maploader_has_resources());
    game.maploader_prepare_textures();
    EXPECT_EQ(renderer.texture("test_picture").priority, 1.0f);
}

TEST_F(loading_screen, the_quad_fades_in_and_shows_the_progress)
{
    game.maploader_begin(str_shared("progress_screen"), 0);
    frame(100);
    ASSERT_EQ(renderer.quad.size(), 4u);
    // The first frame holds the clocks.
    EXPECT_EQ(game.loading.screen_time, 0.0f);
    // Vertex 0 is the lower left corner, as y grows downwards to 600.
    EXPECT_EQ(renderer.quad[0].x, 0.0f);
    EXPECT_EQ(renderer.quad[0].y, 600.0f);
    EXPECT_EQ(renderer.quad[3].x, 800.0f);
    EXPECT_EQ(renderer.quad[2].u, 1.0f);
    EXPECT_FLOAT_EQ(renderer.quad[0].aspect, 800.0f / 600.0f);
    EXPECT_STREQ(renderer.last_technique.c_str(), "normal");
    // Five frames of 100 ms after the held one make 0.5 s of a fade of 1 s. Red is then 0.5 * 255
    // = 127.5, rounded to 128.
    for (int i = 0; i < 5; ++i)
        frame(100);
    const u32 color = renderer.quad[0].color;
    EXPECT_EQ((color >> 16) & 0xFF, 128u) << "red: half faded in";
    EXPECT_EQ((color >> 8) & 0xFF, 255u) << "green: a progress of duration 0 is full";

    // A picture below 65 resident texels draws black and stops the clocks.
    renderer.texture("test_picture").resident = 64;
    frame(100);
    EXPECT_EQ((renderer.quad[0].color >> 16) & 0xFF, 0u);
    // The sixth step of 100 ms is not counted: the time stays at 0.5 s while the picture is not
    // resident enough.
    EXPECT_FLOAT_EQ(game.loading.screen_time, 0.5f);
}

TEST_F(loading_screen, the_typewriter_pays_one_letter_for_a_line_break)
{
    struct row {
        const char* screen;
        u32 letters_to_finish;
    };
    // With no pause between clicks one letter comes per frame: "ab cd" on
    // one line takes four letters, "ab\ncd" five.
    const row rows[] = {{"progress_screen", 4}, {"plain_screen", 5}};
    for (const row& r : rows) {
        game.maploader_begin(str_shared(r.screen), 0);
        frame(16);
        u32 frames = 0;
        // Runs until the second piece of text is complete. The bound of 20 frames turns a
        // typewriter that never finishes into a failed check instead of an endless loop.
        while ((renderer.texts.size() < 2 || renderer.texts[1] != "cd") && frames < 20) {
            frame(16);
            ++frames;
            if (renderer.texts.size() >= 2 && renderer.texts[1] == "c") {
                // The typing counts as done as soon as the last piece has begun, while only its
                // "c" is drawn, and not when its last letter appears.
                EXPECT_EQ(game.loading.typing_done, 1u) << "the last unit was reached";
            }
        }
        EXPECT_EQ(game.loading.letters_shown, r.letters_to_finish) << r.screen;
        ASSERT_GE(renderer.texts.size(), 2u);
        EXPECT_EQ(renderer.texts[0], "ab") << r.screen;
    }
}

// Partly typed units are decoded into at most 256 letters: a longer word
// is cut there, and shown whole once that many letters are typed.
TEST_F(loading_screen, a_word_longer_than_256_letters_is_typed_without_overrun)
{
    game.maploader_begin(str_shared("progress_screen"), 0);
    const std::string word(300, 'w');
    // The text is exchanged after the description was read, and the new key is made to echo itself
    // so that the lookup returns the long word.
    game.mapldr.text.key = str_shared(word.c_str());
    strings.echo(word);
    frame(16);
    std::map<u32, size_t> drawn;
    // Goes a little past 256 letters so that both sides of the limit are seen. The map keeps the
    // drawn length for each number of letters shown.
    for (int i = 0; i < 300 && game.loading.letters_shown < 260; ++i) {
        frame(16);
        for (const std::string& text : renderer.texts)
            if (!text.empty() && text[0] == 'w')
                drawn[game.loading.letters_shown] = text.size();
    }
    EXPECT_EQ(drawn[200], 200u);
    EXPECT_EQ(drawn[255], 255u);
    // At 255 letters the cut piece is still drawn; one letter later the word counts as typed and
    // all 300 are drawn from the full text.
    EXPECT_EQ(drawn[256], 300u);
}

TEST_F(loading_screen, the_end_stops_the_sounds_for_good_and_asks_for_warm_up)
{
    log_capture log;
    game.maploader_begin(str_shared("progress_screen"), 0);
    // Raised first, so that the zero after the end shows that maploader_end cleared it.
    game.mapldr.music_volume = 1;
    engine.push_pause(str_shared("loader"));
    int warm = 0;
    game.maploader_end(warm);
    EXPECT_EQ(warm, 1);
    EXPECT_EQ(game.loading.begun, 0u);
    EXPECT_EQ(game.mapldr.music_volume, 0.0f);
    EXPECT_EQ(game.mapldr.voice_volume, 0.0f);
    EXPECT_TRUE(engine.pause_stack().empty());
    EXPECT_FALSE(log.has("!P")) << "the loader's own pause is no fault";

    // A pause left by someone else is reported, and stays.
    engine.push_pause(str_shared("qloader"));
    // Pushed after "qloader" and so lying above it. The end must therefore remove its own pause by
    // name and not just take the top one.
    engine.push_pause(str_shared("left_behind"));
    game.maploader_end(warm);
    EXPECT_TRUE(log.has("!P not empty pause stack when loading new level!"));
    ASSERT_EQ(engine.pause_stack().size(), 1u);
    // The engine is shared, so the pause is taken back before it can hold up a later test.
    engine.pop_pause(str_shared("left_behind"));
}

TEST_F(loading_screen, hints_fade_in_stay_and_fade_out)
{
    game.maploader_begin(str_shared("progress_screen"), 0);
    // fade 1 s, hints 2 s.
    struct row {
        float t;
        int fade_out;
        float fade;
    };
    // The fade rises until 1 s, stays full until 3 s and falls until 4 s. At 3.5 s it is therefore
    // 0.5, or still 1 when fading out is switched off, and at 5 s it is 0.
    const row rows[] = {{0.5f, 1, 0.5f}, {2.0f, 1, 1.0f}, {3.5f, 1, 0.5f}, {3.5f, 0, 1.0f}, {5.0f, 1, 0.0f}};
    for (const row& r : rows)
        EXPECT_FLOAT_EQ(game.maploader_calc_hint_fade(r.t, r.fade_out), r.fade) << r.t;
}

TEST_F(loading_screen, a_hint_count_of_zero_shows_no_hint)
{
    log_capture log;
    game.maploader_begin(str_shared("plain_screen"), 1);
    game.loading.frame_gap = 1;
    // Drawn twice on purpose: the missing hints are reported once, not again with every frame.
    game.maploader_draw_hint(1);
    game.maploader_draw_hint(1);
    EXPECT_EQ(game.loading.hint_text.key.size(), 0u);
    EXPECT_TRUE(renderer.texts.empty());
    int reports = 0;
    for (const std::string& line : log_capture::lines())
        reports += line.find("quick-load hints have a count of 0") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST_F(loading_screen, music_restarts_while_loading_and_the_voice_plays_once_after_a_second)
{
    game.maploader_begin(str_shared("plain_screen"), 0);
    game.maploader_play_music();
    EXPECT_TRUE(sounds.plays.empty()) << "a music volume of 0 means no music";

    game.mapldr.music_volume = 0.5f;
    game.maploader_play_music();
    game.maploader_play_music();
    ASSERT_EQ(sounds.plays.size(), 1u) << "not again while it plays";
    EXPECT_EQ(sounds.plays[0].flags, 0x4BBu);
    EXPECT_EQ(game.mapldr.music.feedback->volume(), 0.5f);
    // Finishing the feedback is what makes the music start again; with the sound still playing the
    // second call above did nothing.
    game.mapldr.music.feedback->finish();
    game.maploader_play_music();
    EXPECT_EQ(sounds.plays.size(), 2u) << "again once it ended";
    // The sound is finished here too, so the engine's state is the only thing left that can keep
    // the music from restarting.
    game.mapldr.music.feedback->finish();
    engine.set_state(cengine::state_running);
    game.maploader_play_music();
    EXPECT_EQ(sounds.plays.size(), 2u) << "not while the level runs";
    engine.set_state(cengine::state_loading);

    sounds.plays.clear();
    game.mapldr.voice_volume = 1;
    game.mapldr.voice_delay = 250;
    game.loading.screen_time = 0.9f;
    game.maploader_play_voice();
    EXPECT_TRUE(sounds.plays.empty()) << "not before a second";
    game.loading.screen_time = 1.0f;
    // The limit of one second is inclusive, and the second call shows that the voice does not
    // repeat.
    game.maploader_play_voice();
    game.maploader_play_voice();
    ASSERT_EQ(sounds.plays.size(), 1u);
    EXPECT_EQ(sounds.plays[0].flags, 0x4AAu);
    EXPECT_EQ(sounds.plays[0].delay, 250u);
    int warm = 0;
    game.maploader_end(warm);
    // Resetting the played mark would let the voice speak again, but the end has set its volume to
    // 0, and that keeps it silent.
    game.maploader_reset_voice_played();
    game.maploader_play_voice();
    EXPECT_EQ(sounds.plays.size(), 1u) << "the end silences the voice until a description is read";
}

TEST_F(loading_screen, the_video_overlay_shows_the_skip_hint_until_its_deadline)
{
    game.maploader_begin(str_shared("plain_screen"), 0);
    // The cast holds because the renderer of this fixture creates recording fonts only.
    auto* hint_font = static_cast<recording_font*>(subtitle_manager::font(subtitle_manager::font_regular2));
    ASSERT_NE(hint_font, nullptr);

    game.on_draw_video_subtitles_begin(1);
    EXPECT_TRUE(umainmenu::menu_manager::instance()->credits.active());
    const u32 now = engine.timing().uptime_now();
    // The deadline is an absolute uptime, here 5 s ahead. A deadline equal to the present moment,
    // as set further down, already counts as passed.
    g_skip_video_time = now + 5000;
    game.on_draw_video_subtitles();
    ASSERT_FALSE(renderer.texts.empty());
    EXPECT_EQ(renderer.texts.back(), "video_skip_hint");
    // Hidden means fully transparent: the text still goes to the font, with an alpha of 0.
    EXPECT_EQ(hint_font->color >> 24, 0u) << "outside a level a screen without a key press hides it";

    renderer.texts.clear();
    g_skip_video_time = now;
    game.on_draw_video_subtitles();
    EXPECT_TRUE(renderer.texts.empty()) << "the deadline has passed";
    game.on_draw_video_subtitles_begin(0);
    EXPECT_FALSE(umainmenu::menu_manager::instance()->credits.active());
    // A global that outlives the fixture, so it is cleared for the tests that follow.
    g_skip_video_time = 0;
}

} // namespace loading_screen_test
