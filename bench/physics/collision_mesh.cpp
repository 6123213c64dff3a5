// Collision meshes against their floor, in the same run:
//   level_file     a 100,000-triangle level file read from memory (stream,
//                  records, blob checks, the layer's mesh and its tree), vs
//                  btBvhTriangleMeshShape built from the same arrays
//   swapped_floats 1 MB of byte-swapped floats read through the binary
//                  collection stream, vs a plain __builtin_bswap32 loop
// Each iteration times both in the thread's processor time; the counter
// "vs_floor" is the ratio of the least times (aims: 1.15 and 1.1).

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cstring>
#include <vector>

#include "physics/collection/nxu_binary_stream.h"
#include "physics/forms/cnx_mesh.h"
#include "physics/world/nx_world.h"
#include "models/physics_writers.h"
#include "thread_clock.h"

namespace {

using bench::thread_time;

constexpr u32 grid_cells = 224; // 224 x 224 x 2 = 100,352 triangles

struct grid_arrays {
    std::vector<float> vertices;
    std::vector<int> indices;
};

// The arrays the blob holds, as Bullet takes them.
grid_arrays arrays_of(const vfx::bytes& blob)
{
    u32 vertex_count, triangle_count;
    std::memcpy(&vertex_count, blob.data() + 8, 4);
    std::memcpy(&triangle_count, blob.data() + 12, 4);
    grid_arrays a;
    a.vertices.resize(size_t(vertex_count) * 3);
    a.indices.resize(size_t(triangle_count) * 3);
    std::memcpy(a.vertices.data(), blob.data() + 20, a.vertices.size() * 4);
    std::memcpy(a.indices.data(), blob.data() + 20 + a.vertices.size() * 4, a.indices.size() * 4);
    return a;
}

double read_level_file(const vfx::bytes& file)
{
    return thread_time([&] {
        const ph_file_data block{file.data(), u32(file.size())};
        NxuInputStream* stream = NxuStreamFactory::getInputStream(nxu_binary, nullptr, 0, &block);
        gtl::intrusive_ptr<cnx_mesh_data> data = cnx_mesh_data::read_file(*stream, str_shared("level"), true);
        NxuStreamFactory::releaseStream(stream);
        benchmark::DoNotOptimize(data.get());
    });
}

double build_in_bullet(grid_arrays& a)
{
    return thread_time([&] {
        btTriangleIndexVertexArray arrays(int(a.indices.size() / 3), a.indices.data(), 3 * sizeof(int),
                                          int(a.vertices.size() / 3), a.vertices.data(), 3 * sizeof(float));
        btBvhTriangleMeshShape shape(&arrays, true);
        benchmark::DoNotOptimize(&shape);
    });
}

void BM_level_file(benchmark::State& state)
{
    physics_world_create();
    vfx::collision_mesh_file file;
    file.level = true;
    vfx::collision_mesh_record record;
    record.material = "concrete";
    record.cooked = vfx::cooked_grid(grid_cells, 200);
    grid_arrays arrays = arrays_of(record.cooked);
    file.meshes = {record};
    const vfx::bytes bytes = vfx::nxcform_file(file);
    bench::paired_times times;
    for (auto _ : state) {
        const double elapsed = read_level_file(bytes);
        times.add(elapsed, build_in_bullet(arrays));
        state.SetIterationTime(elapsed);
    }
    state.counters["vs_floor"] = times.ratio();
    state.counters["triangles"] = double(arrays.indices.size() / 3);
    physics_world_destroy();
}

void BM_swapped_floats(benchmark::State& state)
{
    constexpr u32 count = 1 << 18; // 1 MB of floats
    vfx::bytes file{0, 0, 0, 0x1B, 0xDF};
    for (u32 i = 0; i < count; ++i) {
        const float value = float(i) * 0.25f;
        u32 bits;
        std::memcpy(&bits, &value, 4);
        file.insert(file.end(), {u8(bits >> 24), u8(bits >> 16), u8(bits >> 8), u8(bits)});
    }
    std::vector<float> out(count);
    std::vector<u32> plain(count);
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = thread_time([&] {
            NxuBinaryStream stream;
            const ph_file_data block{file.data(), u32(file.size())};
            (void)stream.openFile(nullptr, 0, &block);
            stream.readFloatBuffer(out.data(), count * 4, "values");
            benchmark::DoNotOptimize(out.data());
        });
        const double floor = thread_time([&] {
            const u8* from = file.data() + 5;
            for (u32 i = 0; i < count; ++i) {
                u32 bits;
                std::memcpy(&bits, from + size_t(i) * 4, 4);
                plain[i] = __builtin_bswap32(bits);
            }
            benchmark::DoNotOptimize(plain.data());
        });
        times.add(ours, floor);
        state.SetIterationTime(ours);
    }
    state.counters["vs_floor"] = times.ratio();
    state.SetBytesProcessed(int64_t(state.iterations()) * count * 4);
}

} // namespace

BENCHMARK(BM_level_file)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_swapped_floats)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

BENCHMARK_MAIN();
