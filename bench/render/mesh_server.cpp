// The mesh server's hot paths against their plain-memory peers, each as the
// ratio of the least thread times over the iterations (counter "ratio",
// work / reference; "share" its inverse):
// - meshes_gc after every second of 10,000 meshes died, against one memmove
//   per live run of the same buffers (aim: 1.2);
// - a 50,000-vertex model read from a memory reader, against memcpy of the
//   file's bytes (aim: 2);
// - the level geometry's fast path over a 32 MB "level.geom_pc" handed in
//   from memory, against memcpy of the file (aim: 1.1; the file system's
//   own read is measured by vfs_read).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/fs/reader.h"
#include "core/memory/u_memory.h"
#include "level/level_render_writer.h"
#include "models/model_writer.h"
#include "thread_clock.h"
#include "uRender/models/mesh_server.h"

namespace {

using urender::mesh_server;

// The server is constructed on the first call only, by the initializer of the static. All three
// benchmarks then work on the same object, so what one leaves in it is still there for the next.
mesh_server& server()
{
    static mesh_server& made = []() -> mesh_server& {
        urender::meshes()._construct();
        return urender::meshes();
    }();
    return made;
}

// Gives each caller a reader over its own copy, so the same bytes can be wrapped again in every
// iteration. The size is narrowed to u32 for the block and to s32 for the reader, so the data must
// stay below 2 GB.
urender::reader_ptr reader_of(const vfx::bytes& data)
{
    // Empty data still asks for one byte, while the reader below gets length 0.
    void* copy = memory().main_realloc(nullptr, u32(data.size() ? data.size() : 1), 16, "bench");
    if (!data.empty())
        std::memcpy(copy, data.data(), data.size());
    return urender::reader_ptr(new vfs::autofree_reader(copy, s32(data.size())));
}

// At 32 bytes a vertex and 2 bytes an index, a mesh has 8 * 32 = 256 bytes of vertices and 36 * 2
// = 72 bytes of indices.
constexpr u32 gc_meshes = 10000;
constexpr u32 gc_vertices = 8;
constexpr u32 gc_indices = 36;

void meshes_gc_vs_memmove(benchmark::State& state)
{
    mesh_server& meshes = server();
    std::vector<u8> vertices(gc_vertices * 32, 1);
    std::vector<u16> indices(gc_indices, 0);
    // The peer buffers are filled with zeros here, so their memory is already written to before
    // the first timed pass.
    std::vector<u8> peer_v(size_t(gc_meshes) * gc_vertices * 32), peer_i(size_t(gc_meshes) * gc_indices * 2);
    bench::paired_times times;
    for (auto _ : state) {
        std::vector<urender::mesh_ptr> held;
        for (u32 i = 0; i < gc_meshes; ++i) {
            urender::mesh_ptr mesh = meshes.mesh_alloc_begin(str_shared("gc"));
            mesh->vertex_count = gc_vertices;
            mesh->triangle_count = gc_indices / 3;
            meshes.mesh_fill_vb(*mesh, vertices.data());
            meshes.mesh_fill_ib(*mesh, indices.data());
            meshes.mesh_alloc_end(mesh);
            // Moved, not copied: `held` has the only reference this function keeps, so clearing an
            // entry below really gives the mesh up.
            held.push_back(std::move(mesh));
        }
        // Dropping the even entries leaves 5,000 odd ones with no two adjacent, so in the peer
        // each live run is a single mesh.
        for (u32 i = 0; i < gc_meshes; i += 2)
            held[i] = nullptr;
        const double work = bench::thread_time([&] { meshes.meshes_gc(); });
        const double reference = bench::thread_time([&] {
            for (u32 run = 1; run < gc_meshes; run += 2) {
                // Packs the survivors to the front: run 1 goes to place 0, run 3 to 1, run 9999 to
                // 4999. The target is always below the source, so no run is overwritten before it
                // has moved.
                const u32 to = run / 2;
                std::memmove(peer_v.data() + size_t(to) * gc_vertices * 32,
                             peer_v.data() + size_t(run) * gc_vertices * 32, gc_vertices * 32);
                std::memmove(peer_i.data() + size_t(to) * gc_indices * 2, peer_i.data() + size_t(run) * gc_indices * 2,
                             gc_indices * 2);
            }
            benchmark::DoNotOptimize(peer_v.data());
        });
        times.add(work, reference);
        // Only the collection is reported; allocating and filling the 10,000 meshes stays out of
        // the time.
        state.SetIterationTime(work);
        // The survivors are released and collected untimed, so they do not add to the next
        // iteration's measured collection.
        held.clear();
        meshes.meshes_gc();
    }
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
}

void model_load_vs_memcpy(benchmark::State& state)
{
    mesh_server& meshes = server();
    vfx::render_model_file file = vfx::box_model(1.0f);
    file.vertices.resize(50000);
    file.indices.resize(150000);
    // The highest index is 49,999, which fits in u16. The 150,000 indices go through the vertices
    // three times.
    for (u32 i = 0; i < file.indices.size(); ++i)
        file.indices[i] = u16(i % 50000);
    const vfx::bytes data = vfx::render_model_bytes(file);
    std::vector<u8> peer(data.size());
    bench::paired_times times;
    for (auto _ : state) {
        // A new reader each time, since loading reads through it; its copy of the file is made
        // before the clock starts.
        const urender::reader_ptr reader = reader_of(data);
        urender::load_params params;
        params.flags = 0;
        // Declared outside the timed lambda so that the model outlives it and its release is not
        // measured.
        urender::model_ptr made;
        const double work = bench::thread_time([&] { made = meshes.create_model(str_shared("big"), reader, params); });
        if (!made)
            state.SkipWithError("the model did not load");
        const double reference = bench::thread_time([&] {
            std::memcpy(peer.data(), data.data(), data.size());
            benchmark::DoNotOptimize(peer.data());
        });
        times.add(work, reference);
        state.SetIterationTime(work);
        made = nullptr;
        meshes.meshes_gc();
    }
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
}

void fast_geometry_vs_memcpy(benchmark::State& state)
{
    mesh_server& meshes = server();
    vfx::level_geometry geometry;
    geometry.vertices.resize((24u << 20) / 32);
    // 8 MB of u16 is 4,194,304 indices; dividing and multiplying by 3 rounds that down to
    // 4,194,303, a whole number of triangles.
    geometry.indices.resize((8u << 20) / 2 / 3 * 3);
    vfx::geometry_layout layout;
    // Must come before the prefetch text, which is built from the layout filled in here.
    const vfx::bytes file = vfx::geometry_bytes(geometry, &layout);
    const std::string pf = vfx::prefetch_text({}, &layout);
    std::vector<u8> peer(file.size());
    const urender::reader_ptr level = reader_of({});
    bench::paired_times times;
    for (auto _ : state) {
        // The override, level names and material map are set again before each load, outside the
        // timed part.
        meshes.geometry_override(reader_of(file));
        meshes.set_level(str_shared("bench"), str_shared("bench\\"));
        meshes.load_mtlmap(level);
        const urender::reader_ptr prefetch = reader_of(vfx::bytes(pf.begin(), pf.end()));
        const double work = bench::thread_time([&] { meshes.load(level, prefetch); });
        if (!meshes.level_mesh())
            state.SkipWithError("no level mesh");
        const double reference = bench::thread_time([&] {
            std::memcpy(peer.data(), file.data(), file.size());
            benchmark::DoNotOptimize(peer.data());
        });
        times.add(work, reference);
        state.SetIterationTime(work);
        // Unloaded untimed, so each iteration measures a load that follows an unload, not one on
        // top of the previous level.
        meshes.unload();
    }
    // The server outlives this function, so the override is taken off it at the end.
    meshes.geometry_override(nullptr);
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
}

} // namespace

// UseManualTime makes the library report the values given to SetIterationTime, not the whole loop
// body with its setup and reference copy.
BENCHMARK(meshes_gc_vs_memmove)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(model_load_vs_memcpy)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(fast_geometry_vs_memcpy)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_MAIN();
