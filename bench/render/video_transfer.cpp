// Filling the video texture from a decoded picture.
//
// transfer_frame: one 1920 x 1080 4:2:0 picture packed into the mapped
// video texture (four bytes a texel, Y, U and V in one word), against
// memcpy of the texture's 8,294,400 bytes in the same run. "ratio" on
// transfer_frame is its time over the copy's (aim: at most 3).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "formats/content_writers.h"
#include "uRender/backend/video/video_decoder.h"
#include "formats/video_writer.h"

namespace {

using urender::video_decoder;

// Bytes from one row to the next, with no padding: 1920 * 4 = 7680. The size_t cast below widens
// the product before it is multiplied by the height.
constexpr u32 pitch = video_decoder::max_width * 4;
constexpr size_t texture_bytes = size_t(pitch) * video_decoder::max_height;

struct video_fixture {
    video_decoder decoder;
    std::vector<u8> texture = std::vector<u8>(texture_bytes);
    std::vector<u8> source = std::vector<u8>(texture_bytes, 0x5A);
    // True only if the file was written, loaded and gave one decoded picture; the && chain stops
    // at the first step that fails.
    bool ready = false;

    video_fixture()
    {
        vfx::video_spec spec;
        spec.width = video_decoder::max_width;
        spec.height = video_decoder::max_height;
        spec.frames = 1;
        spec.colours = {{81, 90, 240}};
        // The process id keeps runs side by side from sharing a file. The path goes to load()
        // without the ".ogv" that the written file carries.
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("vediroz_bench_video_" + std::to_string(getpid()));
        ready = vfx::write_file(path.string() + ".ogv", vfx::ogv_file(spec)) && decoder.load(path.c_str()) &&
                decoder.decode_frame(1) == 1;
        std::filesystem::remove(path.string() + ".ogv");
        decoder.show_next_frame();
    }
};

video_fixture& fixture()
{
    // Built on the first call, which both benchmarks make before they read the clock, so encoding
    // and decoding stay out of the times.
    static video_fixture f;
    return f;
}

// Seconds a copy, 0 until copy_texture has run. The library may call a benchmark several times
// with growing iteration counts; the last call's mean stays.
double copy_seconds = 0;

void copy_texture(benchmark::State& state)
{
    video_fixture& f = fixture();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(f.texture.data(), f.source.data(), texture_bytes);
        // Makes the compiler treat the written texture as read, so it can't drop the copies.
        benchmark::ClobberMemory();
    }
    copy_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   double(state.iterations());
    state.SetBytesProcessed(s64(state.iterations()) * s64(texture_bytes));
}

void transfer_frame(benchmark::State& state)
{
    video_fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("no decoded picture");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        f.decoder.transfer_frame(f.texture.data(), pitch);
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           double(state.iterations());
    state.SetBytesProcessed(s64(state.iterations()) * s64(texture_bytes));
    if (copy_seconds > 0)
        state.counters["ratio"] = seconds / copy_seconds;
}

} // namespace

// Registered first because transfer_frame divides by its result; if a filter leaves it out, no
// "ratio" is reported.
BENCHMARK(copy_texture)->Unit(benchmark::kMicrosecond);
BENCHMARK(transfer_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
