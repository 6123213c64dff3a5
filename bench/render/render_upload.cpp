// Uploads of the OpenGL device against raw OpenGL doing the same work in the
// same run, on the headless context (SDL_VIDEODRIVER=offscreen). Every
// iteration ends with glFinish, so the driver's work is counted too; the
// "backend_vs_raw_" runs time both ways in each iteration and print the
// ratio as the counter "vs_raw". The backend keeps a main-memory copy of
// every buffer and texture level (the master copy that uploads read from),
// so about one extra copy is its expected price: where the driver copies
// too (Mesa has no client storage), a refill or level upload costs two
// copies to raw OpenGL's one.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gl_bench.h"
#include "uRender/backend/buffers/cbuffer_manager.h"
#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/device/pformat.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/ogl_tex.h"
#include "thread_clock.h"

using namespace gl;

namespace {

constexpr u32 buffer_bytes = 64 * 1024;

std::vector<u8> filler(u32 size)
{
    std::vector<u8> bytes(size);
    for (u32 i = 0; i < size; ++i)
        bytes[i] = u8(i * 31);
    return bytes;
}

// Each case is a fixture with the backend's way (ours) and raw OpenGL's way
// (raw) of one piece of work, both ending in glFinish.

// A 64 KB vertex buffer refilled: lock, copy, unlock against
// glBufferSubData.
class buffer_refill {
public:
    buffer_refill() : m_data(filler(buffer_bytes)), m_vb(backend_OGL.mvb_create(buffer_bytes))
    {
        glGenBuffers(1, &m_buffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glBufferData(GL_ARRAY_BUFFER, buffer_bytes, nullptr, GL_DYNAMIC_DRAW);
    }
    ~buffer_refill() { glDeleteBuffers(1, &m_buffer); }

    void ours()
    {
        std::memcpy(backend_OGL.mvb_lock(m_vb.get()), m_data.data(), buffer_bytes);
        backend_OGL.mvb_unlock(m_vb.get(), 0, buffer_bytes);
        glFinish();
    }
    void raw()
    {
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, buffer_bytes, m_data.data());
        glFinish();
    }
    s64 bytes() const { return buffer_bytes; }
    s64 items() const { return 0; }

private:
    std::vector<u8> m_data;
    urender::buffer_ref m_vb;
    GLuint m_buffer = 0;
};

constexpr u32 reservations = 10000;
constexpr u32 vertex_bytes = 12;

// 10,000 triangles through the dynamic stream against the same triangles
// gathered in 32 KB and sent with glBufferSubData.
class stream_reservations {
public:
    stream_reservations() : m_staging(32 * 1024) { glGenBuffers(1, &m_buffer); }
    ~stream_reservations() { glDeleteBuffers(1, &m_buffer); }

    void ours()
    {
        backend_mt.vb_restart();
        for (u32 i = 0; i < reservations; ++i) {
            u32 first = 0;
            std::memcpy(backend_mt.vb_lock(3, vertex_bytes, first), triangle, sizeof(triangle));
            backend_mt.vb_unlock(3, vertex_bytes);
        }
        backend_mt.vb_commit();
        glFinish();
    }
    void raw()
    {
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glBufferData(GL_ARRAY_BUFFER, 0x100000, nullptr, GL_STREAM_DRAW);
        u32 offset = 0, filled = 0;
        for (u32 i = 0; i < reservations; ++i) {
            if (filled + sizeof(triangle) > m_staging.size()) {
                glBufferSubData(GL_ARRAY_BUFFER, offset, filled, m_staging.data());
                offset += filled;
                filled = 0;
            }
            std::memcpy(m_staging.data() + filled, triangle, sizeof(triangle));
            filled += sizeof(triangle);
        }
        glBufferSubData(GL_ARRAY_BUFFER, offset, filled, m_staging.data());
        glFinish();
    }
    s64 bytes() const { return 0; }
    s64 items() const { return reservations; }

private:
    static constexpr float triangle[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    std::vector<u8> m_staging;
    GLuint m_buffer = 0;
};

// One level of a texture: format 2 (RGBA) 512 x 512 or format 1 (DXT5)
// 1024 x 1024.
struct level_case {
    u32 format;
    u32 side;
};
constexpr level_case rgba_512 = {2, 512};
constexpr level_case dxt5_1024 = {1, 1024};

template <const level_case& Case>
class level_upload {
public:
    level_upload()
        : m_size(urender::ogl_tex::level_size(Case.format, Case.side, Case.side)), m_data(filler(m_size)),
          m_texture(backend_OGL.create_mutable_texture(Case.format,
                                                       urender::texture_dims{Case.side, Case.side, 1, false}, nullptr))
    {
        glGenTextures(1, &m_raw);
    }
    ~level_upload() { glDeleteTextures(1, &m_raw); }

    void ours()
    {
        backend_OGL.load_surface_from_RAM(m_texture.get(), 0, 0, m_data.data(), m_size);
        glFinish();
    }
    void raw()
    {
        glBindTexture(GL_TEXTURE_2D, m_raw);
        if (pformat::compressed(Case.format))
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, pformat::translate(Case.format), GLsizei(Case.side),
                                   GLsizei(Case.side), 0, GLsizei(m_size), m_data.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GLint(pformat::translate(Case.format)), GLsizei(Case.side),
                         GLsizei(Case.side), 0, GL_BGRA, GL_UNSIGNED_BYTE, m_data.data());
        glFinish();
    }
    s64 bytes() const { return m_size; }
    s64 items() const { return 0; }

private:
    u32 m_size;
    std::vector<u8> m_data;
    urender::texture_ref m_texture;
    GLuint m_raw = 0;
};

// Bytes for the buffer and level cases, items (reservations) for the stream.
template <class Case>
void report(benchmark::State& state, const Case& work)
{
    if (work.bytes())
        state.SetBytesProcessed(state.iterations() * work.bytes());
    else
        state.SetItemsProcessed(state.iterations() * work.items());
}

// One way alone: the backend's (Ours) or raw OpenGL's.
template <class Case, bool Ours>
void one_way(benchmark::State& state)
{
    Case work;
    for (auto _ : state) {
        if constexpr (Ours)
            work.ours();
        else
            work.raw();
    }
    report(state, work);
}

// Both ways in every iteration, one after the other; the reported time is
// the backend's, and "vs_raw" the least wall time of the backend's way over
// the least of raw OpenGL's (the aim: 1.25 or less).
template <class Case>
void backend_vs_raw(benchmark::State& state)
{
    Case work;
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::wall_time([&] { work.ours(); });
        times.add(ours, bench::wall_time([&] { work.raw(); }));
        state.SetIterationTime(ours);
    }
    state.counters["vs_raw"] = times.ratio();
    report(state, work);
}

#define UPLOAD_CASE(name, type)                                                                                    \
    BENCHMARK(one_way<type, true>)->Name("backend_" name);                                                         \
    BENCHMARK(one_way<type, false>)->Name("raw_" name);                                                            \
    BENCHMARK(backend_vs_raw<type>)->Name("backend_vs_raw_" name)->UseManualTime()

UPLOAD_CASE("buffer_lock_unlock", buffer_refill);
UPLOAD_CASE("stream_reservations", stream_reservations);
UPLOAD_CASE("level_rgba_512", level_upload<rgba_512>);
UPLOAD_CASE("level_dxt5_1024", level_upload<dxt5_1024>);

constexpr u32 draws = 1000;

// Blocks 0 and 1 (the matrices) changed and committed before every draw.
void BM_backend_commit_matrix_blocks(benchmark::State& state)
{
    _matrix m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const u32 world = g_cbuffers.get_handle("m_W");
    const u32 view = g_cbuffers.get_handle("m_V");
    for (auto _ : state) {
        for (u32 i = 0; i < draws; ++i) {
            m.c.x = float(i);
            g_cbuffers.set_matrix(world, m);
            g_cbuffers.set_matrix(view, m);
            g_cbuffers.commit_data(3);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(BM_backend_commit_matrix_blocks);

void BM_raw_buffer_data_matrix_blocks(benchmark::State& state)
{
    std::vector<_vector> rows0(13, _vector{1, 0, 0, 0}), rows1(22, _vector{1, 0, 0, 0});
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    for (auto _ : state) {
        for (u32 i = 0; i < draws; ++i) {
            rows0[0].w = float(i);
            rows1[0].w = float(i);
            glBindBufferBase(GL_UNIFORM_BUFFER, 0, buffers[0]);
            glBufferData(GL_UNIFORM_BUFFER, 13 * 16, rows0.data(), GL_DYNAMIC_DRAW);
            glBindBufferBase(GL_UNIFORM_BUFFER, 1, buffers[1]);
            glBufferData(GL_UNIFORM_BUFFER, 22 * 16, rows1.data(), GL_DYNAMIC_DRAW);
        }
        glFinish();
    }
    glDeleteBuffers(2, buffers);
    state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(BM_raw_buffer_data_matrix_blocks);

} // namespace

int main(int argc, char** argv) { return bench::run_gl_benchmarks(argc, argv); }
