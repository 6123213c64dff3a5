// 1,000 strings of 60 glyphs queued on a font and drawn (batched quads in
// the recorder's dynamic stream, replayed on a device that keeps its
// vertex stream in memory), against a plain loop writing the same vertices
// into a std::vector. The ratio of the least processor times of the two is
// the counter "ratio"; the aim is 1.5 or less.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../tests/uRender/backend/device_double.h"
#include "core/archive/u_archive.h"
#include "font_writer.h"
#include "thread_clock.h"
#include "uRender/fonts/font_library.h"
#include "uRender/fonts/font_renderer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

namespace {

constexpr u32 strings = 1000;
constexpr u32 glyphs = 60;

// The reference: the quads of the same glyphs, written one after another.
void plain_quads(std::vector<urender::font_vertex>& out, const char* text)
{
    out.clear();
    for (u32 s = 0; s < strings; ++s) {
        float x = float(s % 8) * 100, y = float(s / 8);
        for (const char* c = text; *c; ++c) {
            const float u = float(u8(*c) % 16) / 16, v = float(u8(*c) / 16) / 16;
            out.push_back({x, y + 14, 0, 0xFFFFFFFF, u, v + 14.0f / 256});
            out.push_back({x, y, 0, 0xFFFFFFFF, u, v});
            out.push_back({x + 10, y + 14, 0, 0xFFFFFFFF, u + 10.0f / 256, v + 14.0f / 256});
            out.push_back({x + 10, y, 0, 0xFFFFFFFF, u + 10.0f / 256, v});
            x += 11;
        }
    }
}

void font_strings(benchmark::State& state)
{
    static int native = 0;
    engine.window().initialize(1024, 768, true, &native, &native);
    const vfx::bytes file = vfx::font_file(vfx::demo_fonts());
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(file.data(), s32(file.size())));
    urender::font_library library;
    library.load_descriptions(*create_u_archive_stream(reader));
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
    std::vector<urender::font_vertex> reference;
    reference.reserve(strings * glyphs * 4);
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
            plain_quads(reference, text);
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
