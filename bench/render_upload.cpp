// Uploads of the OpenGL device against raw OpenGL doing the same work in the
// same run, on the headless context (SDL_VIDEODRIVER=offscreen). Every
// iteration ends with glFinish, so the driver's work is counted too. The
// backend keeps a main-memory copy of every buffer and texture level, so
// about one extra copy is its expected price.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../tests/support/gl_context.h"
#include "uRender/backend/backend_OGL.h"
#include "uRender/backend/backend_layer.h"
#include "uRender/backend/cbuffer_manager.h"
#include "uRender/backend/gl_api.h"
#include "uRender/backend/ogl_buffer.h"
#include "uRender/backend/ogl_tex.h"
#include "uRender/backend/pformat.h"

using namespace gl;

namespace {

constexpr u32 buffer_bytes = 64 * 1024;

// Since 31 is odd, the byte values run through all 256 before they repeat: 0, 31, 62 and so on up
// to 248, then 279 wraps to 23. The uploads therefore carry varied bytes rather than one constant.
std::vector<u8> filler(u32 size)
{
    std::vector<u8> bytes(size);
    for (u32 i = 0; i < size; ++i)
        bytes[i] = u8(i * 31);
    return bytes;
}

void BM_backend_buffer_lock_unlock(benchmark::State& state)
{
    const std::vector<u8> data = filler(buffer_bytes);
    // Created once, before the timed loop, so an iteration covers only the lock, the copy, the
    // unlock and the finish. The reference keeps the buffer for the whole loop.
    urender::buffer_ref vb = backend_OGL.mvb_create(buffer_bytes);
    for (auto _ : state) {
        std::memcpy(backend_OGL.mvb_lock(vb.get()), data.data(), buffer_bytes);
        backend_OGL.mvb_unlock(vb.get(), 0, buffer_bytes);
        glFinish();
    }
    state.SetBytesProcessed(state.iterations() * buffer_bytes);
}
BENCHMARK(BM_backend_buffer_lock_unlock);

void BM_raw_buffer_subdata(benchmark::State& state)
{
    const std::vector<u8> data = filler(buffer_bytes);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // The null pointer allocates storage without filling it. Because this happens outside the
    // loop, glBufferSubData below times a copy into an existing store and no allocation.
    glBufferData(GL_ARRAY_BUFFER, buffer_bytes, nullptr, GL_DYNAMIC_DRAW);
    for (auto _ : state) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, buffer_bytes, data.data());
        glFinish();
    }
    glDeleteBuffers(1, &buffer);
    state.SetBytesProcessed(state.iterations() * buffer_bytes);
}
BENCHMARK(BM_raw_buffer_subdata);

// Both stream benchmarks write 10,000 triangles of 36 bytes, 360,000 bytes an iteration. That has
// to stay below the 0x100000 (1,048,576) bytes the raw peer allocates, as its offset is not
// checked against the end.
constexpr u32 reservations = 10000;
constexpr u32 vertex_bytes = 12;

void BM_backend_stream_reservations(benchmark::State& state)
{
    // Nine floats are 36 bytes, exactly the 3 vertices of vertex_bytes reserved below; changing
    // one without the other would make the copy and the reservation disagree.
    const float triangle[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    for (auto _ : state) {
        backend_mt.vb_restart();
        for (u32 i = 0; i < reservations; ++i) {
            // Filled in by the lock for a caller that draws. Nothing is drawn here, so the value
            // goes unread.
            u32 first = 0;
            std::memcpy(backend_mt.vb_lock(3, vertex_bytes, first), triangle, sizeof(triangle));
            backend_mt.vb_unlock(3, vertex_bytes);
        }
        backend_mt.vb_commit();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * reservations);
}
BENCHMARK(BM_backend_stream_reservations);

void BM_raw_stream_subdata_per_32k(benchmark::State& state)
{
    const float triangle[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    std::vector<u8> staging(32 * 1024);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    for (auto _ : state) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // Respecifying the store with null each iteration lets the driver hand out fresh memory
        // instead of waiting for commands that still use the old contents.
        glBufferData(GL_ARRAY_BUFFER, 0x100000, nullptr, GL_STREAM_DRAW);
        u32 offset = 0, filled = 0;
        for (u32 i = 0; i < reservations; ++i) {
            // Flushes before a triangle that would not fit: 910 triangles fill 32,760 of the
            // 32,768 bytes, so the 911th triggers an upload. With 10,000 triangles this happens
            // ten times.
            if (filled + sizeof(triangle) > staging.size()) {
                glBufferSubData(GL_ARRAY_BUFFER, offset, filled, staging.data());
                offset += filled;
                filled = 0;
            }
            std::memcpy(staging.data() + filled, triangle, sizeof(triangle));
            filled += sizeof(triangle);
        }
        // Uploads the remainder, here 900 triangles (32,400 bytes) at offset 327,600. It is never
        // empty, because every flush in the loop is followed by a copy into the staging block.
        glBufferSubData(GL_ARRAY_BUFFER, offset, filled, staging.data());
        glFinish();
    }
    glDeleteBuffers(1, &buffer);
    state.SetItemsProcessed(state.iterations() * reservations);
}
BENCHMARK(BM_raw_stream_subdata_per_32k);

// One level of a texture: format 2 (RGBA) 512 x 512 or format 1 (DXT5)
// 1024 x 1024.
struct level_case {
    u32 format;
    u32 side;
};
// Both cases come to 1 MiB: 512 x 512 texels at 4 bytes, and 1024 x 1024 texels at 16 bytes per 4
// x 4 block. Their byte rates thus compare equal amounts of data.
constexpr level_case rgba_512 = {2, 512};
constexpr level_case dxt5_1024 = {1, 1024};

// Times loading one level into a texture that already exists. The size comes from the same
// level_size call as in raw_level, so both sides move the same number of bytes.
void backend_level(benchmark::State& state, level_case c)
{
    const u32 size = urender::ogl_tex::level_size(c.format, c.side, c.side);
    const std::vector<u8> data = filler(size);
    urender::texture_ref texture =
        backend_OGL.create_mutable_texture(c.format, urender::texture_dims{c.side, c.side, 1, false}, nullptr);
    for (auto _ : state) {
        backend_OGL.load_surface_from_RAM(texture.get(), 0, 0, data.data(), size);
        glFinish();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void raw_level(benchmark::State& state, level_case c)
{
    const u32 size = urender::ogl_tex::level_size(c.format, c.side, c.side);
    const std::vector<u8> data = filler(size);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    for (auto _ : state) {
        glBindTexture(GL_TEXTURE_2D, texture);
        // OpenGL takes block-compressed data through its own call, which needs the byte size. The
        // uncompressed call derives the size from the dimensions and the BGRA byte layout instead.
        // Either one respecifies the level in every iteration.
        if (pformat::compressed(c.format))
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, pformat::translate(c.format), GLsizei(c.side),
                                   GLsizei(c.side), 0, GLsizei(size), data.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GLint(pformat::translate(c.format)), GLsizei(c.side), GLsizei(c.side), 0,
                         GL_BGRA, GL_UNSIGNED_BYTE, data.data());
        glFinish();
    }
    glDeleteTextures(1, &texture);
    state.SetBytesProcessed(state.iterations() * size);
}

// The second argument only names the case in the report, as in backend_level/rgba_512; the third
// is the level_case passed to the function.
BENCHMARK_CAPTURE(backend_level, rgba_512, rgba_512);
BENCHMARK_CAPTURE(raw_level, rgba_512, rgba_512);
BENCHMARK_CAPTURE(backend_level, dxt5_1024, dxt5_1024);
BENCHMARK_CAPTURE(raw_level, dxt5_1024, dxt5_1024);

// Counts block updates, not draw calls: neither matrix benchmark issues a draw.
constexpr u32 draws = 1000;

// Blocks 0 and 1 (the matrices) changed and committed before every draw.
void BM_backend_commit_matrix_blocks(benchmark::State& state)
{
    _matrix m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The names are looked up once, ahead of the loop, so the lookup is not part of the measured
    // time.
    const u32 world = g_cbuffers.get_handle("m_W");
    const u32 view = g_cbuffers.get_handle("m_V");
    for (auto _ : state) {
        for (u32 i = 0; i < draws; ++i) {
            // Gives each pass a value different from the one before, also across iterations (999,
            // then 0), so no commit repeats the previous contents.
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
    // The row counts must match the 13 * 16 and 22 * 16 bytes uploaded below, 208 and 352 bytes,
    // or glBufferData would read past the vectors.
    std::vector<_vector> rows0(13, _vector{1, 0, 0, 0}), rows1(22, _vector{1, 0, 0, 0});
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    for (auto _ : state) {
        for (u32 i = 0; i < draws; ++i) {
            rows0[0].w = float(i);
            rows1[0].w = float(i);
            // Besides the indexed binding point, this call also sets the general GL_UNIFORM_BUFFER
            // binding, which is the one glBufferData writes to. Each upload must therefore
            // directly follow its own bind.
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

int main(int argc, char** argv)
{
    // The last argument 0 keeps a driver the caller has already set. It has to come before the
    // context is made, as SDL reads the variable when video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    support::gl_context& context = support::gl_context::shared();
    if (!context.ready() || !backend_OGL.hw_start()) {
        std::fprintf(stderr, "no OpenGL device: %s\n", context.failure().c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The device is stopped while its context still exists, and SDL quits last.
    backend_OGL.hw_stop();
    context.close();
    SDL_Quit();
    return 0;
}
