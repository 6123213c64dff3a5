// One HUD frame of the HUD manager: its serial step, then render_game_ui
// with the night-vision light indicator (three quads) and, in a second
// case, the benchmark overlay (five lines of text), against a plain loop
// issuing the same quads through the renderer's draw_screen_quad and the
// same texts through the font, in the same run. The renderer records quads
// into a buffer of room made beforehand, as a mapped vertex buffer is; the
// font queues and draws on the recording device. The counter "ratio" is
// the ratio of the least processor times; the aim is 1.2 or less.
//
// A third case draws 500 screen items through ui_item::draw (min-fit,
// centre screen alignment on a 1920 x 1080 window, each with a colour
// state to smooth) into the backend's vertex stream, against a plain loop
// writing the same 28-byte vertices of the same rectangles into the
// stream; aim 1.3.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../tests/uRender/backend/device/device_double.h"
#include "core/archive/u_archive.h"
#include "graphics/font_writer.h"
#include "game/hud/chudmanager.h"
#include "game/hud/dialog_mode.h"
#include "game/hud/hud_benchmark.h"
#include "game/npc/human/net_human.h"
#include "game_data/hud_config_writer.h"
#include "objects/base/human.h"
#include "bench_fonts.h"
#include "thread_clock.h"
#include "uRender/fonts/font_library.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/benchmark.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/ui_item.h"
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
    urender::font_library library;
    bench::load_fonts(library, vfx::demo_fonts());
    test_backend::recorder_on_double on;
    quad_recorder recorder(library);
    urender::server* const engine_render = g_render;
    g_render = &recorder;
    bench_game game;
    bench_level level;
    net_human player;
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

// A renderer that writes each interface quad into the backend's vertex
// stream, as the renderer's own quads are recorded.
class stream_render final : public urender::server {
public:
    bool ui_texture(const str_shared&, u32& width, u32& height) override
    {
        width = height = 256;
        return true;
    }
    void draw_ui_quad(const str_shared&, const urender::screen_vertex (&vertices)[4]) override
    {
        write_quad(vertices);
    }
    static void write_quad(const urender::screen_vertex (&vertices)[4])
    {
        u32 first = 0;
        if (void* target = backend_mt.vs_lock(4, sizeof(urender::screen_vertex), first)) {
            std::memcpy(target, vertices, sizeof(vertices));
            backend_mt.vs_unlock(4, sizeof(urender::screen_vertex));
        }
    }
};

constexpr u32 item_count = 500;

// The plain loop: the same rectangles (design units scaled by the height,
// centred on the screen) and colours, written as the same vertices.
void plain_items(const std::vector<ui_item>& items, std::vector<u32>& states)
{
    const float k = 1080.0f / 768.0f, origin = (1920.0f - 1024.0f * k) * 0.5f, aspect = 1920.0f / 1080.0f;
    for (u32 i = 0; i < items.size(); ++i) {
        const ui_rect& r = items[i].rect;
        const float x0 = origin + r.x * k, y0 = r.y * k, x1 = x0 + r.width * k, y1 = y0 + r.height * k;
        const u32 target = items[i].color, state = states[i];
        u32 colour = 0;
        for (u32 shift = 0; shift < 32; shift += 8)
            colour |= ((((state >> shift) & 0xFF) + ((target >> shift) & 0xFF)) / 2) << shift;
        states[i] = colour;
        const urender::screen_vertex v[4] = {{x0, y1, aspect, 0, colour, 0, 1},
                                             {x0, y0, aspect, 0, colour, 0, 0},
                                             {x1, y1, aspect, 0, colour, 1, 1},
                                             {x1, y0, aspect, 0, colour, 1, 0}};
        stream_render::write_quad(v);
    }
}

void item_draw_500(benchmark::State& state)
{
    static int native = 0;
    engine.window().initialize(1920, 1080, true, &native, &native);
    engine.window().resize(1920, 1080, false);
    test_backend::recorder_on_double on;
    stream_render render;
    urender::server* const engine_render = g_render;
    g_render = &render;
    std::vector<ui_item> items(item_count);
    for (u32 i = 0; i < item_count; ++i) {
        ui_item& item = items[i];
        item.texture = str_shared("ui\\icons");
        item.rect = {float(i % 25) * 40, float(i / 25) * 36, 32, 32};
        item.color = 0xFF000000u | (i * 0x010203u);
        item.screen_align(ui_item::align_center);
    }
    std::vector<u32> ours(item_count, 0), plain(item_count, 0);
    bench::paired_times times;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            for (u32 i = 0; i < item_count; ++i)
                items[i].draw(1.0f, &ours[i]);
        });
        on.device.clear();
        backend_mt.vb_restart();
        const double peer = bench::thread_time([&] { plain_items(items, plain); });
        on.device.clear();
        backend_mt.vb_restart();
        times.add(work, peer);
    }
    state.counters["ratio"] = times.ratio();
    g_render = engine_render;
}

void hud_indicator(benchmark::State& state) { hud_frame(state, false); }
void hud_overlay(benchmark::State& state) { hud_frame(state, true); }

BENCHMARK(hud_indicator)->Unit(benchmark::kMicrosecond);
BENCHMARK(hud_overlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(item_draw_500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
