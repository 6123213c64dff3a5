// 1,000 strings of 60 glyphs queued on a font and drawn (batched quads in
// the recorder's dynamic stream, replayed on a device that keeps its
// vertex stream in memory), against a plain loop doing the same work: each
// string formatted by snprintf, then its glyphs looked up in a glyph table
// and their quads written into a buffer of room made beforehand, as a mapped
// vertex buffer is. The ratio of the least processor times of the two is
// the counter "ratio"; the aim is 1.5 or less.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "../tests/uRender/backend/device/device_double.h"
#include "core/archive/u_archive.h"
#include "graphics/font_writer.h"
#include "bench_fonts.h"
#include "thread_clock.h"
#include "uRender/fonts/font_library.h"
#include "uRender/fonts/font_renderer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

namespace {

constexpr u32 strings = 1000;
constexpr u32 glyphs = 60;

// The reference's glyph table: where each glyph is in a 16 x 16 sheet and
// how far it moves the pen.
struct glyph {
    float u, v, width, height, advance;
};

struct glyph_table {
    glyph_table()
    {
        for (u32 c = 0; c < 256; ++c)
            glyphs[c] = {float(c % 16) / 16, float(c / 16) / 16, 10, 14, 11};
    }
    glyph glyphs[256];
};

// The reference: each string formatted, then the quads of its glyphs
// written one after another into room made beforehand.
void plain_quads(urender::font_vertex* out, const glyph_table& table, const char* text)
{
    char line[256];
    for (u32 s = 0; s < strings; ++s) {
        const int length = std::snprintf(line, sizeof line, "%s", text);
        float x = float(s % 8) * 100, y = float(s / 8);
        for (int i = 0; i < length && i < int(sizeof line); ++i) {
            const glyph& g = table.glyphs[u8(line[i])];
            const float u2 = g.u + g.width / 256, v2 = g.v + g.height / 256;
            *out++ = {x, y + g.height, 0, 0xFFFFFFFF, g.u, v2};
            *out++ = {x, y, 0, 0xFFFFFFFF, g.u, g.v};
            *out++ = {x + g.width, y + g.height, 0, 0xFFFFFFFF, u2, v2};
            *out++ = {x + g.width, y, 0, 0xFFFFFFFF, u2, g.v};
            x += g.advance;
        }
    }
}

void font_strings(benchmark::State& state)
{
    static int native = 0;
    engine.window().initialize(1024, 768, true, &native, &native);
    urender::font_library library;
    bench::load_fonts(library, vfx::demo_fonts());
    gtl::intrusive_ptr<urender::font> font = library.create_font(str_shared("console"));
    if (!font) {
        state.SkipWithError("no font");
        return;
    }
    char text[glyphs + 1];
    for (u32 i = 0; i < glyphs; ++i)
        text[i] = char('A' + i % 26);
    text[glyphs] = 0;
    test_backend::recorder_on_double on;
    std::vector<urender::font_vertex> reference(strings * glyphs * 4);
    const glyph_table table;
    bench::paired_times times;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            for (u32 s = 0; s < strings; ++s)
                font->out(float(s % 8) * 100, float(s / 8), "%s", text);
            font->render(urender::font::rm_normal, 0);
            backend_mt.kickoff(false);
        });
        on.device.clear();
        backend_mt.vb_restart();
        const double plain = bench::thread_time([&] {
            plain_quads(reference.data(), table, text);
            benchmark::DoNotOptimize(reference.data());
        });
        times.add(work, plain);
    }
    state.counters["glyphs"] = double(strings * glyphs);
    state.counters["ratio"] = times.ratio();
    font.reset();
    library.release_all();
}

BENCHMARK(font_strings)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
