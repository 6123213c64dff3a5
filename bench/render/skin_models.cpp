// Skinned models, each against a plain peer in the same run; "ratio" is the
// least time of ours over the least of the peer's, both by the thread's
// processor time, taken alternately (thread_clock.h).
//
// skin_bounds: update_visy_mt of 1,000 instances of a skeletal model whose
// skin has 20 bones (each bone's box transform followed by the bone's
// transform, the oriented box merged into an axis-aligned one), against a
// plain loop making the same 20,000 box products and merges. Aim: 1.2.
//
// skin_palette: setup_bones of 80 bones (the skinning transforms copied
// into one padded constant-array command of the backend stream), against
// a memcpy of the same 3,840 bytes into a stream; 1,000 palettes each.
// Aim: 1.5.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "core/fs/reader.h"
#include "models/model_writer.h"
#include "models/skeleton_writer.h"
#include "thread_clock.h"
#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_skeleton.h"
#include "uRender/models/model_skin.h"

namespace {

constexpr u32 instances = 1000;
constexpr u32 skin_bones = 20;
constexpr u32 palettes = 1000;
constexpr u32 bench_crc = 0xB0B05C1Du;

// A skeletal model of one 20-bone skin on a 20-bone chain, read through
// the mesh server.
urender::model_ptr bench_skeletal_model()
{
    vfx::skeleton_file skeleton;
    skeleton.crc = bench_crc;
    skeleton.bones = vfx::bone_chain(skin_bones);
    vfx::model_file model;
    model.embedded_skeleton = vfx::skeleton_bytes(skeleton);
    std::vector<u8> bones;
    for (u32 b = 0; b < skin_bones; ++b)
        bones.push_back(u8(b));
    const float centre[3] = {0, 1, 0};
    model.nested_meshes = {{vfx::render_model_bytes(vfx::skin_mesh_file({vfx::skin_box_model(bones, 0.5f, centre)}, bench_crc))}};
    const vfx::bytes data = vfx::model_bytes(model);
    void* copy = memory().main_realloc(nullptr, u32(data.size()), 16, "bench");
    std::memcpy(copy, data.data(), data.size());
    urender::load_params params;
    params.name = str_shared("bench_skin");
    params.flags = 0;
    return urender::meshes().create_model(params.name, urender::reader_ptr(new vfs::autofree_reader(copy, s32(data.size()))),
                                          params);
}

// Bones turned a little each, so that the products are not trivial.
void pose(cskeleton& skeleton, u32 seed)
{
    for (u32 b = 0; b < skeleton.bone_count(); ++b) {
        const float a = 0.1f * float(b + seed % 7);
        skeleton.bones()[b].model = {{{std::cos(a), -std::sin(a), 0, 0.1f * float(b)},
                                      {std::sin(a), std::cos(a), 0, float(b)},
                                      {0, 0, 1, 0.01f * float(seed % 13)}}};
    }
}

// The peer: the same products and merges in a plain loop.
void plain_bounds(const matrix_43T* boxes, const uskeleton::bone_inst* bones, _aabb3& out)
{
    float low[3] = {3.4e38f, 3.4e38f, 3.4e38f}, high[3] = {-3.4e38f, -3.4e38f, -3.4e38f};
    for (u32 i = 0; i < skin_bones; ++i) {
        const matrix_43T m = uskeleton::mul_43T(boxes[i], bones[i].model);
        for (u32 c = 0; c < 3; ++c) {
            const float extent = std::fabs(m.m[c][0]) + std::fabs(m.m[c][1]) + std::fabs(m.m[c][2]);
            low[c] = std::min(low[c], m.m[c][3] - extent);
            high[c] = std::max(high[c], m.m[c][3] + extent);
        }
    }
    out = {{low[0], low[1], low[2], 0}, {high[0], high[1], high[2], 0}};
}

void skin_bounds(benchmark::State& state)
{
    urender::meshes()._construct(1u << 20, 1u << 20);
    urender::model_ptr model = bench_skeletal_model();
    if (!model) {
        state.SkipWithError("the bench model did not load");
        return;
    }
    std::vector<urender::model_ptr> copies;
    std::vector<urender::model_skin*> skins;
    for (u32 i = 0; i < instances; ++i) {
        copies.emplace_back(model->dcast_model_base()->instance());
        auto* skin = static_cast<urender::model_skin*>(copies.back()->dcast_model_base()->child(0));
        pose(*skin->skeleton(), i);
        skins.push_back(skin);
    }
    std::vector<_aabb3> plain(instances);
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] {
            for (urender::model_skin* skin : skins)
                skin->update_visy_mt(nullptr);
        });
        const double peer = bench::thread_time([&] {
            for (u32 i = 0; i < instances; ++i)
                plain_bounds(skins[i]->bone_boxes(), skins[i]->skeleton()->bones(), plain[i]);
        });
        benchmark::DoNotOptimize(plain.data());
        times.add(ours, peer);
    }
    state.counters["ratio"] = times.ratio();
    skins.clear();
    copies.clear();
    model = nullptr;
    urender::meshes()._destruct();
}
BENCHMARK(skin_bounds)->Unit(benchmark::kMillisecond);

// Every operation of the device is the base's empty one.
class empty_device final : public urender::cbackend_base {
};

void skin_palette(benchmark::State& state)
{
    empty_device device;
    urender::cbackend_base* previous = backend_mt.device();
    backend_mt.set_device(&device);
    urender::model_skin::bone_list bones;
    for (u32 b = 0; b < urender::model_skin::max_bones; ++b)
        (void)bones.push_back(u8(b));
    std::vector<uskeleton::bone_inst> bone_inst(urender::model_skin::max_bones);
    for (u32 b = 0; b < bone_inst.size(); ++b)
        bone_inst[b].render = {{{1, 0, 0, float(b)}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    constexpr u32 palette_bytes = 3 * 16 * urender::model_skin::max_bones;
    std::vector<u8> stream(size_t(palette_bytes) * palettes);
    std::vector<u8> palette(palette_bytes);
    for (u32 b = 0; b < urender::model_skin::max_bones; ++b)
        std::memcpy(palette.data() + b * 48, &bone_inst[b].render, 48);
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] {
            for (u32 p = 0; p < palettes; ++p)
                urender::model_skin::setup_bones(bones, bone_inst.data(), true);
            backend_mt.kickoff(false);
        });
        const double peer = bench::thread_time([&] {
            for (u32 p = 0; p < palettes; ++p)
                std::memcpy(stream.data() + size_t(p) * palette_bytes, palette.data(), palette_bytes);
        });
        benchmark::DoNotOptimize(stream.data());
        times.add(ours, peer);
    }
    state.counters["ratio"] = times.ratio();
    backend_mt.set_device(previous);
}
BENCHMARK(skin_palette)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
