// One HUD frame of the HUD manager: its serial step, then render_game_ui
// with the night-vision light indicator (three quads) and, in a second
// case, the benchmark overlay (five lines of text), against a plain loop
// issuing the same quads through the renderer's draw_screen_quad and the
// same texts through the font, in the same run. The renderer records quads
// into a buffer of room made beforehand, as a mapped vertex buffer is; the
// font queues and draws on the recording device. The counter "ratio" is
// the ratio of the least processor times; the aim is 1.2 or less.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../tests/uRender/backend/device/device_double.h"
#include "core/archive/u_archive.h"
#include "graphics/font_writer.h"
#include "game/hud/chudmanager.h"
#include "game/hud/dialog_mode.h"
#include "game/hud/hud_benchmark.h"
#include "game_data/hud_config_writer.h"
#include "objects/base/human.h"
#include "thread_clock.h"
#include "uRender/fonts/font_library.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/benchmark.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/window/window.h"

namespace {

// A renderer that knows every texture (256 texels square) and writes each
// quad it is given into its buffer.
class quad_recorder final : public urender::server {
public:
    explicit quad_recorder(urender::font_library& fonts) : m_fonts(fonts) { quads.reserve(64); }
    gtl::intrusive_ptr<urender::font> create_font(const str_shared&) override
    {
        return m_fonts.create_font(str_shared("console"));
    }
    bool ui_texture(const str_shared&, u32& width, u32& height) override
    {
        width = height = 256;
        return true;
    }
    void draw_ui_quad(const str_shared&, const urender::screen_vertex (&vertices)[4]) override
    {
        draw_screen_quad(nullptr, str_shared::empty, vertices);
    }
    void draw_screen_quad(const urender::shader_ptr&, const str_shared&,
                          const urender::screen_vertex (&vertices)[4]) override
    {
        quad q;
        std::memcpy(q.v, vertices, sizeof q.v);
        quads.push_back(q);
    }

    struct quad {
        urender::screen_vertex v[4];
    };
    std::vector<quad> quads;

private:
    urender::font_library& m_fonts;
};

class bench_level final : public igame_level {
public:
    dialog_mode& dialog() override { return m_dialog; }

private:
    class no_dialog final : public dialog_mode {
    public:
        void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
        void deactivate() override {}
    };
    no_dialog m_dialog;
};

class bench_game final : public igame {
public:
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}
};

// The same quads as the indicator's three items, in pixels of a 1024 x 768
// screen, issued one by one.
void plain_indicator(urender::server& render)
{
    const float* r = vfx::demo_indicator_rect;
    const float rects[3][4] = {{r[0], r[1], r[0] + r[2], r[1] + r[3]},
                               {936 - 28, 52 - 28, 936 + 28, 52 + 28},
                               {936 - 24, 52 - 24, 936 + 24, 52 + 24}};
    const u32 colours[3] = {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF};
    for (u32 i = 0; i < 3; ++i) {
        const float* q = rects[i];
        const urender::screen_vertex v[4] = {{q[0], q[3], 1.333f, 0, colours[i], 0, 1},
                                             {q[0], q[1], 1.333f, 0, colours[i], 0, 0},
                                             {q[2], q[3], 1.333f, 0, colours[i], 1, 1},
                                             {q[2], q[1], 1.333f, 0, colours[i], 1, 0}};
        render.draw_screen_quad(nullptr, str_shared::empty, v);
    }
}

void plain_overlay(urender::font& font)
{
    font.set_color(0xFFFFFFFF);
    font.set_h_alignment(urender::h_left);
    font.set_sizei(0.03f, false);
    hud_bench::out_literal(font, -0.95f, -0.95f, "fps: %3.2f", 60.0);
    hud_bench::out_literal(font, -0.95f, -0.9f, "aver. fps: %3.2f", 60.0);
    hud_bench::out_literal(font, -0.95f, -0.85f, "time: %.2f", 1.0);
    hud_bench::out_literal(font, -0.95f, -0.8f, "frame: %d", 60);
    hud_bench::out_literal(font, -0.95f, -0.75f, "run: %d of %d", 1, 1);
    font.render(urender::font::rm_normal, 0);
}

void hud_frame(benchmark::State& state, bool overlay)
{
    static int native = 0;
    engine.window().initialize(1024, 768, true, &native, &native);
    const vfx::bytes file = vfx::font_file(vfx::demo_fonts());
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(file.data(), s32(file.size())));
    urender::font_library library;
    library.load_descriptions(*create_u_archive_stream(reader));
    test_backend::recorder_on_double on;
    quad_recorder recorder(library);
    urender::server* const engine_render = g_render;
    g_render = &recorder;
    bench_game game;
    bench_level level;
    human player;
    level.player_object = &player;
    g_game = &game;
    g_level = &level;
    level.frames = 10;
    {
        chudmanager hud;
        game.hud = &hud;
        const vfx::bytes config = vfx::hud_config_file(vfx::demo_hud_config(), 0);
        gtl::intrusive_ptr<vfs::ireader> config_reader(new vfs::ireader(config.data(), s32(config.size())));
        hud.load(*create_u_archive_stream(config_reader));
        hud.nightvision_on(!overlay);
        hud.update(true, &player, engine.camera());
        g_benchmark = overlay ? 1 : 0;
        g_bench_run = 1;
        g_bench_runs_cnt = 1;
        gtl::intrusive_ptr<urender::font> font = recorder.create_font(str_shared("menu"));
        bench::paired_times times;
        for (auto _ : state) {
            const double work = bench::thread_time([&] {
                hud.on_serial();
                hud.render_game_ui();
                backend_mt.kickoff(false);
            });
            recorder.quads.clear();
            on.device.clear();
            backend_mt.vb_restart();
            const double plain = bench::thread_time([&] {
                if (overlay)
                    plain_overlay(*font);
                else
                    plain_indicator(recorder);
                backend_mt.kickoff(false);
            });
            recorder.quads.clear();
            on.device.clear();
            backend_mt.vb_restart();
            times.add(work, plain);
        }
        state.counters["ratio"] = times.ratio();
        g_benchmark = 0;
        game.hud = nullptr;
        font.reset();
    }
    g_level = nullptr;
    g_game = nullptr;
    g_render = engine_render;
    library.release_all();
}

void hud_indicator(benchmark::State& state) { hud_frame(state, false); }
void hud_overlay(benchmark::State& state) { hud_frame(state, true); }

BENCHMARK(hud_indicator)->Unit(benchmark::kMicrosecond);
BENCHMARK(hud_overlay)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
