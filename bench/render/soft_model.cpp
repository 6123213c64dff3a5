// A soft body's geometry of 10,000 vertices (a 100 x 100 sheet) through
// the soft-body model, update_data and the upload of its next frame's
// draw, against raw OpenGL writing the same bytes with glBufferSubData, on
// the headless context (SDL_VIDEODRIVER=offscreen). Every iteration ends
// with glFinish; "vs_raw" is the least wall time of the model's way over
// the least of raw OpenGL's (aim: 1.25 or less). The model copies the data
// once more than raw OpenGL (update_data keeps a copy so that the physics
// side never waits for the GPU), and its buffers keep their main-memory
// copies, as every buffer of the backend does.

#include <benchmark/benchmark.h>

#include <vector>

#include "gl_bench.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/models/model_soft.h"
#include "thread_clock.h"

using namespace gl;

namespace {

constexpr u32 side = 100;
constexpr u32 vertex_count = side * side;
constexpr u32 index_count = (side - 1) * (side - 1) * 6;

struct sheet_data {
    sheet_data() : vertices(vertex_count)
    {
        for (u32 i = 0; i < vertex_count; ++i)
            vertices[i] = {float(i % side), float(i / side), 0, 0, {0, 0, 1}, s16(i % side), s16(i / side)};
        for (u32 row = 0; row + 1 < side; ++row)
            for (u32 column = 0; column + 1 < side; ++column) {
                const u16 a = u16(row * side + column);
                indices.insert(indices.end(), {a, u16(a + 1), u16(a + side), u16(a + side), u16(a + 1),
                                               u16(a + side + 1)});
            }
    }
    std::vector<vformat::v_soft_vertex> vertices;
    std::vector<u16> indices;
    const _aabb3 box = {{0, 0, 0, 0}, {float(side), float(side), 0, 0}};
};

class soft_upload {
public:
    soft_upload()
    {
        urender::model_soft::init_vbibs();
        m_model = urender::model_soft::mem_allocate(nullptr);
        m_model->init_data(index_count, vertex_count, 0);
        urender::model_soft::update_vbibs();
        m_model->init_data(index_count, vertex_count, 0);
        glGenBuffers(2, m_raw);
        glBindBuffer(GL_ARRAY_BUFFER, m_raw[0]);
        glBufferData(GL_ARRAY_BUFFER, vertex_count * sizeof(vformat::v_soft_vertex), nullptr, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_raw[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, index_count * 2, nullptr, GL_DYNAMIC_DRAW);
    }
    ~soft_upload()
    {
        backend_mt.kickoff(false);
        m_model->release_data();
        m_model->mem_deallocate();
        urender::model_soft::deinit_vbibs();
        glDeleteBuffers(2, m_raw);
    }
    bool ready() const { return m_model->initialized(); }

    void ours()
    {
        m_model->update_data(m_data.vertices.data(), vertex_count, m_data.indices.data(), index_count, m_data.box);
        m_model->draw(++m_frame);
        backend_mt.kickoff(false);
        glFinish();
    }
    void raw()
    {
        glBindBuffer(GL_ARRAY_BUFFER, m_raw[0]);
        glBufferSubData(GL_ARRAY_BUFFER, 0, vertex_count * sizeof(vformat::v_soft_vertex), m_data.vertices.data());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_raw[1]);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, index_count * 2, m_data.indices.data());
        glFinish();
    }
    static s64 bytes() { return vertex_count * sizeof(vformat::v_soft_vertex) + index_count * 2; }

private:
    sheet_data m_data;
    urender::model_soft* m_model = nullptr;
    u32 m_frame = 0;
    GLuint m_raw[2] = {};
};

void BM_soft_update_and_upload(benchmark::State& state)
{
    soft_upload work;
    if (!work.ready()) {
        state.SkipWithError("the soft model got no buffers");
        return;
    }
    for (auto _ : state)
        work.ours();
    state.SetBytesProcessed(state.iterations() * soft_upload::bytes());
}
BENCHMARK(BM_soft_update_and_upload);

void BM_raw_buffer_sub_data(benchmark::State& state)
{
    soft_upload work;
    for (auto _ : state)
        work.raw();
    state.SetBytesProcessed(state.iterations() * soft_upload::bytes());
}
BENCHMARK(BM_raw_buffer_sub_data);

void BM_soft_update_and_upload_vs_raw(benchmark::State& state)
{
    soft_upload work;
    if (!work.ready()) {
        state.SkipWithError("the soft model got no buffers");
        return;
    }
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::wall_time([&] { work.ours(); });
        times.add(ours, bench::wall_time([&] { work.raw(); }));
        state.SetIterationTime(ours);
    }
    state.counters["vs_raw"] = times.ratio();
    state.SetBytesProcessed(state.iterations() * soft_upload::bytes());
}
BENCHMARK(BM_soft_update_and_upload_vs_raw)->UseManualTime();

} // namespace

int main(int argc, char** argv) { return bench::run_gl_benchmarks(argc, argv); }
