// The cloth step of a frame: update_cloth_shells over 50 shells of 2,000
// vertices, each handing its vertices to a soft model that copies them as
// the renderer's soft-body model does, against a plain loop placing the
// same vertices by a matrix (xform_vb) and copying them and the indices
// into a model's room, as the shells' models do. Processor time of this thread,
// least of each side taken alternately; the counter "vs_raw" is the
// shells' time in units of the loop's (aim: 1.2 or less).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../../tests/support/temp_folder.h"
#include "core/fs/package_registry.h"
#include "formats/package_writer.h"
#include "physics/cloth/cloth_shell.h"
#include "physics/world/nx_world.h"
#include "models/physics_writers.h"
#include "thread_clock.h"
#include "objects/base/uobject.h"
#include "uRender/models/model.h"

namespace {

// Kept at 50 because both benchmarks count their items in shells and raw_vertices sizes its
// buffers by it.
constexpr u32 shell_count = 50;
// These count cells, so a side has one vertex more than its number; the check on the first shell
// below uses the same (columns + 1) * (rows + 1).
constexpr u32 columns = 39, rows = 49;  // 40 x 50 = 2,000 vertices

// Copies what it is handed into room it has, as model_soft's update does.
class copying_soft final : public urender::model, public urender::soft_data {
public:
    // The room is made once here, so an update in the timed part allocates nothing. 4,096 vertices
    // hold the sheet's 2,000; at two triangles a cell, 39 x 49 cells need 11,466 of the 16,384
    // indices.
    explicit copying_soft(const char* name) : m_name(name), m_vertices(4096), m_indices(16384) {}
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return nullptr; }
    urender::soft_data* s_control() override { return this; }
    bool initialized() override { return true; }
    bool filled() override { return true; }
    void init_data(u32, u32, int) override {}
    // The counts must stay within the room made by the constructor, since the copies go by the
    // counts they are given. Growing columns or rows means growing that room too.
    bool update_data(const vformat::v_soft_vertex* vertices, u32 vertex_count, const u16* indices, u32 index_count,
                     const _aabb3& box) override
    {
        std::memcpy(m_vertices.data(), vertices, vertex_count * sizeof *vertices);
        std::memcpy(m_indices.data(), indices, index_count * sizeof *indices);
        m_box = box;
        return true;
    }
    void release_data() override {}
    u16 engine_material() const override { return 0; }
    u32 readback_vertices(vformat::v_soft_vertex*, u32) override { return 0; }
    _aabb3 cur_aabb() override { return m_box; }

private:
    str_shared m_name;
    std::vector<vformat::v_soft_vertex> m_vertices;
    std::vector<u16> m_indices;
    _aabb3 m_box = {};
};

struct cloth_scene {
    // The order matters: the sheet must be on disk and its folder set before the shells are
    // created, and the world and scene must be there for them. If the write fails, shells stays
    // empty, which both benchmarks test before they measure.
    cloth_scene()
    {
        vfx::package_writer writer(folder.path());
        const std::vector<vfx::content_file> files = {
            {"content\\meshes\\bench\\sheet.sftmdl331",
             vfx::soft_model_bytes(vfx::soft_sheet(columns, rows, 2, 2))}};
        if (!writer.write_base({{"content0", {}, files}}))
            return;
        vfs::set_bundle_folder(folder.path().c_str());
        physics_world_create();
        physics_world_load_cur_scene();
        for (u32 i = 0; i < shell_count; ++i) {
            gtl::intrusive_ptr<uobject> owner(new uobject);
            // The name is the path of the file written above without "content\meshes\" and the
            // extension, so the two have to change together.
            owner->model = gtl::intrusive_ptr<urender::model>(new copying_soft("bench\\sheet"));
            // The owners stand one unit apart along x, from 0 to 49, at height 1.
            owner->xform.c = {float(i), 1, 0, 1};
            shell_create_params params;
            params.owner = owner.get();
            params.type = cphysics_shell::st_cloth;
            // The result is stored even when null, so the size of shells alone does not show that
            // the scene was made.
            shells.push_back(cphysics_shell::create_mt_safe(params, nullptr, 0));
            // params carried a bare pointer; this reference keeps the object alive after the
            // loop's own pointer goes.
            owners.push_back(owner);
        }
    }
    ~cloth_scene()
    {
        // Shells go before the world they were created in. The owners are members, so they are
        // released only after this body ends.
        for (cphysics_shell*& shell : shells)
            cphysics_shell::destroy(shell, 0);
        physics_world_cleanup(true);
        physics_world_destroy();
    }

    // Declared first and so destroyed last: the files outlive the shells, the owners and the
    // world.
    support::temp_folder folder;
    std::vector<gtl::intrusive_ptr<uobject>> owners;
    std::vector<cphysics_shell*> shells;
};

// The loop's input: the model's vertices, placed afresh every run.
struct raw_vertices {
    // Takes its own copy of the model's arrays and sizes the outputs for all shells at once: 2,000
    // vertices x 50 = 100,000.
    explicit raw_vertices(const cloth_model& model)
        : source(model.header.vertices.begin(), model.header.vertices.end()),
          indices(model.header.indices.begin(), model.header.indices.end()),
          placed(source.size() * shell_count),
          model_vertices(source.size() * shell_count),
          model_indices(indices.size() * shell_count)
    {
    }
    void run()
    {
        // A move by (3, 1, 0) with no turn, held in the fourth row; the same one serves each
        // shell.
        const _matrix m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 1, 0, 1}};
        for (u32 s = 0; s < shell_count; ++s) {
            // Each shell has its own stretch of the buffer, so shell 2 starts at vertex 4,000.
            vformat::v_soft_vertex* out = placed.data() + size_t(s) * source.size();
            // xform_vb works in place, so the vertices are restored first; otherwise every run
            // would move them a further (3, 1, 0).
            std::memcpy(out, source.data(), source.size() * sizeof *out);
            xform_vb(out, u32(source.size()), m);
            std::memcpy(model_vertices.data() + size_t(s) * source.size(), out, source.size() * sizeof *out);
            std::memcpy(model_indices.data() + size_t(s) * indices.size(), indices.data(),
                        indices.size() * sizeof indices[0]);
        }
        // Nothing reads these buffers afterwards, so without these calls the optimizer could drop
        // the work being timed.
        benchmark::DoNotOptimize(placed.data());
        benchmark::DoNotOptimize(model_vertices.data());
        benchmark::DoNotOptimize(model_indices.data());
    }
    // source and indices must stay ahead of the other vectors: members are initialised in
    // declaration order, and the later sizes are read from these two.
    std::vector<vformat::v_soft_vertex> source;
    std::vector<u16> indices;
    std::vector<vformat::v_soft_vertex> placed;
    std::vector<vformat::v_soft_vertex> model_vertices;
    std::vector<u16> model_indices;
};

void BM_update_cloth_shells(benchmark::State& state)
{
    cloth_scene scene;
    // Covers an early return from the scene, a null first shell and shells that were created but
    // not counted as cloth.
    if (scene.shells.size() != shell_count || !scene.shells[0] || cloth_shell_count() != shell_count) {
        state.SkipWithError("the cloth scene was not made");
        return;
    }
    for (auto _ : state)
        update_cloth_shells();
    state.SetItemsProcessed(state.iterations() * shell_count);
}
BENCHMARK(BM_update_cloth_shells);

void BM_update_cloth_shells_vs_raw(benchmark::State& state)
{
    cloth_scene scene;
    cloth_shell* first = scene.shells.empty() || !scene.shells[0] ? nullptr : scene.shells[0]->dcast_cloth_shell();
    // The vertex count is checked as well, so that the loop and the shells are compared over the
    // same 2,000 vertices each.
    if (!first || !first->cloth() || first->vertices().size() != (columns + 1) * (rows + 1)) {
        state.SkipWithError("the cloth scene was not made");
        return;
    }
    // One model is enough as input, because all the shells were made from the same sheet.
    raw_vertices raw(*first->cloth());
    bench::paired_times times;
    // Both sides run inside the iteration, so the framework's own time and item rate cover the
    // loop too; the counter is the figure to compare.
    for (auto _ : state) {
        const double ours = bench::thread_time([] { update_cloth_shells(); });
        times.add(ours, bench::thread_time([&raw] { raw.run(); }));
    }
    state.counters["vs_raw"] = times.ratio();
    state.SetItemsProcessed(state.iterations() * shell_count);
}
BENCHMARK(BM_update_cloth_shells_vs_raw);

} // namespace

BENCHMARK_MAIN();
