// Texture streaming costs.
//
// cache_update / plain_update: the texture server's per-frame promotion
// passes (update) over both caches full of streamable textures, against a
// plain loop over std::vector<float> that computes the same effective
// priorities and chooses the same candidates and victims. The priorities
// keep every layer's occupants above the smaller layer's, so no transfer
// starts and every pass scans every slot. "ratio" on cache_update is its
// time over the plain loop's in the same run (aim: at most 1.5).
//
// crn_decode / lz4_unpack: one 1024 x 1024 DXT5 slot file (a noisy picture,
// so that the palettes are large) unpacked by the crunch decoder on the
// streaming thread's path (unpack_crn_slot: checks, "file-buffer" block,
// level 0), beside LZ4 unpacking of the same blocks stored as packets, as a
// package entry of the plain file would be. Both report the slot bytes made
// per second and the stored size.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fs/compression.h"
#include "core/fs/os_file.h"
#include "core/fs/package_registry.h"
#include "graphics/crn_writer.h"
#include "formats/package_writer.h"
#include "graphics/texture_writers.h"
#include "uRender/backend/textures/slot_files.h"
#include "uRender/backend/textures/texture_server.h"
#include "vEdiroz/engine/cengine.h"

namespace {

struct slot_fixture {
    std::vector<u8> slot = vfx::slot_file(vfx::pattern_image(1024, 1024, 17), 1024, true);
    std::vector<u8> crn = vfx::crn_slot_file(slot, 1024, true);
    std::vector<u8> lz4 = vfx::pack_lz4(slot.data(), slot.size());
    std::vector<u8> output = std::vector<u8>(slot.size());
};

slot_fixture& slots()
{
    static slot_fixture f;
    return f;
}

void crn_decode(benchmark::State& state)
{
    slot_fixture& f = slots();
    for (auto _ : state) {
        gtl::intrusive_ptr<vfs::ireader> out =
            textures::unpack_crn_slot(f.crn.data(), u32(f.crn.size()), 1024, true, "bench");
        benchmark::DoNotOptimize(out.get());
        if (!out)
            state.SkipWithError("the crunch file did not unpack");
    }
    state.SetBytesProcessed(s64(state.iterations()) * s64(f.slot.size()));
    state.counters["stored_bytes"] = double(f.crn.size());
}

void lz4_unpack(benchmark::State& state)
{
    slot_fixture& f = slots();
    for (auto _ : state) {
        const u32 consumed = compression::decompress::lz4_stream(f.lz4.data(), f.output.data(), u32(f.lz4.size()),
                                                                 u32(f.output.size()));
        benchmark::DoNotOptimize(consumed);
    }
    state.SetBytesProcessed(s64(state.iterations()) * s64(f.slot.size()));
    state.counters["stored_bytes"] = double(f.lz4.size());
}

// ---- the promotion passes ----

// One layer as the plain loop sees it.
struct plain_layer {
    u32 size;
    std::vector<float> priority;
    std::vector<u32> time;       // priority time, real-time milliseconds
    std::vector<u8> quarter;     // type 1
    std::vector<u16> occupant_size;
    std::vector<u16> slot_size;
};

float plain_effective(const plain_layer& l, u32 i, u32 now)
{
    const float e = l.priority[i] / (float(now - l.time[i]) / 1000.0f + 1.0f);
    return l.quarter[i] && l.priority[i] < 1 ? e * 0.25f : e;
}

// The same decision as update_layer: the candidate's value, or -1 when no
// transfer starts.
float plain_pass(const plain_layer& source, const plain_layer& target, float threshold, u32 now,
                 float& candidate_value)
{
    s32 candidate = -1;
    candidate_value = threshold;
    for (u32 i = 0; i < source.priority.size(); ++i) {
        if (source.occupant_size[i] < target.size || source.slot_size[i] > source.size)
            continue;
        const float e = plain_effective(source, i, now);
        if (e > candidate_value) {
            candidate = s32(i);
            candidate_value = e;
        }
    }
    if (candidate < 0)
        return -1;
    s32 victim = -1;
    float lowest = 0;
    for (u32 i = 0; i < target.priority.size(); ++i) {
        const float e = plain_effective(target, i, now);
        if (victim < 0 || e < lowest) {
            victim = s32(i);
            lowest = e;
        }
    }
    return candidate_value > lowest + 0.05f * lowest ? float(victim) : -1.0f;
}

// Both caches full: the layers of 2048, 1024, 512 and 64 hold textures whose
// priorities fall with the layer, so nothing is promoted.
struct cache_fixture {
    std::string root;
    std::vector<rtexture_ref> textures;
    plain_layer plain[2][4];
    bool ready = false;

    cache_fixture()
    {
        char pattern[] = "/tmp/vediroz_bench_XXXXXX";
        if (!mkdtemp(pattern))
            return;
        root = std::string(pattern) + "/";
        if (!write_descriptions())
            return;
        engine.timing().initialize();
        vfs::set_bundle_folder(root.c_str());
        vfs::registry_destroy();
        g_texture_manager->load_all();
        fill();
        ready = true;
    }
    ~cache_fixture() { std::system(("rm -rf " + root).c_str()); }

    static u32 slot_total(u32 c)
    {
        textures::server& server = *gres_texture();
        textures::cache& cache = c ? server.dxt5() : server.dxt1();
        u32 total = 0;
        for (u32 l = 0; l < textures::cache::layer_count; ++l)
            total += cache[l].slot_count();
        return total;
    }

    bool write_descriptions()
    {
        vfx::content_package package;
        package.name = "content0";
        for (u32 c = 0; c < 2; ++c)
            for (u32 i = 0; i < slot_total(c); ++i) {
                vfx::texture_description d;
                d.width = d.height = 2048;
                d.streamable = true;
                d.format = u8(c);
                d.type = i % 7 == 0 ? 1 : 0;
                char name[40];
                std::snprintf(name, sizeof(name), "content\\textures\\c%u_%04u.bin", c, i);
                package.files.push_back({name, vfx::description_file(d), false});
            }
        vfx::package_writer writer(root);
        return writer.write_base({package});
    }

    void fill()
    {
        textures::server& server = *gres_texture();
        const u32 now = texture_real_ms();
        for (u32 c = 0; c < 2; ++c) {
            textures::cache& cache = c ? server.dxt5() : server.dxt1();
            u32 next = 0;
            for (u32 l = 0; l < textures::cache::layer_count; ++l) {
                textures::layer& layer = cache[l];
                plain_layer& mirror = plain[c][l];
                mirror.size = layer.size();
                for (u32 s = 0; s < layer.slot_count(); ++s, ++next) {
                    char name[16];
                    std::snprintf(name, sizeof(name), "c%u_%04u", c, next);
                    textures.push_back(server.create_texture(name));
                    rtexture& texture = *textures.back();
                    layer.slot(s).connect(&texture);
                    // Higher layers hold higher priorities, each a little
                    // older than now so that the decay is computed.
                    const float p = 1000.0f / float(1u << (2 * l)) * (1.0f + float(s % 13) * 0.01f);
                    texture.set_priority(p, now - (s % 5) * 100);
                    mirror.priority.push_back(p);
                    mirror.time.push_back(now - (s % 5) * 100);
                    mirror.quarter.push_back(texture.description()->type() == 1);
                    mirror.occupant_size.push_back(layer.slot(s).occupant_size());
                    mirror.slot_size.push_back(u16(layer.size()));
                }
            }
        }
    }
};

cache_fixture& caches()
{
    static cache_fixture f;
    return f;
}

// The plain loop's three pass pairs, as update() runs them.
float plain_update(cache_fixture& f)
{
    const u32 now = texture_real_ms();
    float value = 0, sum = 0;
    bool p[4];
    p[0] = plain_pass(f.plain[0][3], f.plain[0][2], 0, now, value) >= 0;
    sum += value;
    p[1] = plain_pass(f.plain[1][3], f.plain[1][2], 0, now, value) >= 0;
    sum += value;
    const float t = p[0] || p[1] ? 15.0f : 0.0f;
    p[2] = plain_pass(f.plain[0][2], f.plain[0][1], t, now, value) >= 0;
    sum += value;
    p[3] = plain_pass(f.plain[1][2], f.plain[1][1], t, now, value) >= 0;
    sum += value;
    const float u = p[0] || p[1] || p[2] || p[3] ? 15.0f : 0.0f;
    plain_pass(f.plain[0][1], f.plain[0][0], u, now, value);
    sum += value;
    plain_pass(f.plain[1][1], f.plain[1][0], u, now, value);
    return sum + value;
}

double plain_seconds = 0;

void plain_update_bench(benchmark::State& state)
{
    cache_fixture& f = caches();
    if (!f.ready) {
        state.SkipWithError("no content for the caches");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(plain_update(f));
    plain_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                    double(state.iterations());
}

void cache_update(benchmark::State& state)
{
    cache_fixture& f = caches();
    if (!f.ready) {
        state.SkipWithError("no content for the caches");
        return;
    }
    textures::server& server = *gres_texture();
    // Both loops see the same candidates and start no transfer.
    server.update();
    const u32 now = texture_real_ms();
    bool same = true;
    for (u32 c = 0; c < 2; ++c) {
        textures::cache& cache = c ? server.dxt5() : server.dxt1();
        for (u32 l = 3; l > 0; --l) {
            float plain_value = 0;
            same &= plain_pass(f.plain[c][l], f.plain[c][l - 1], 0, now, plain_value) < 0;
            same &= !cache[l - 1].pending();
            same &= std::abs(cache[l].waiting_priority() - plain_value) < 0.001f;
        }
    }
    if (!same) {
        state.SkipWithError("the plain loop chooses differently");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        server.update();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           double(state.iterations());
    if (plain_seconds > 0)
        state.counters["ratio"] = seconds / plain_seconds;
}

} // namespace

BENCHMARK(plain_update_bench)->Name("plain_update")->Unit(benchmark::kMicrosecond);
BENCHMARK(cache_update)->Unit(benchmark::kMicrosecond);
BENCHMARK(crn_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(lz4_unpack)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
