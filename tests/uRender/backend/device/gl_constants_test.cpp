// Constant blocks and occlusion queries on the OpenGL device.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "support/gl_device.h"
#include "uRender/backend/buffers/cbuffer_manager.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/occlusion_query.h"
#include "uRender/backend/stream/backend_layer.h"

namespace {

using namespace gl;
using test_backend::gl_device_test;

// Reads a block back from its GL buffer. The row count comes from the buffer's present size, 16
// bytes to a four-float row, so it also tells how much the last upload sent. The buffer stays
// bound to GL_UNIFORM_BUFFER.
std::vector<_vector> uniform_rows(u32 block)
{
    GLint size = 0;
    glBindBuffer(GL_UNIFORM_BUFFER, g_cbuffers.buffer(block));
    glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
    std::vector<_vector> rows(u32(size) / 16);
    glGetBufferSubData(GL_UNIFORM_BUFFER, 0, size, rows.data());
    return rows;
}

using gl_constants = gl_device_test;

// Values are recorded on backend_mt, played back by kickoff, and reach the GL buffers at
// commit_data, whose mask has one bit per block: here 3, 8 and 10.
TEST_F(gl_constants, recorded_constants_reach_their_uniform_blocks)
{
    _matrix m;
    // Fills the matrix row by row with 1 to 16, so i is 1..4 and j is 5..8. Transposed, the first
    // uploaded row is 1, 5, 9, 13, which is why misc[9].y is 5.
    float* f = &m.i.x;
    for (int i = 0; i < 16; ++i)
        f[i] = float(i + 1);
    _vector bones[10];
    for (int i = 0; i < 10; ++i)
        bones[i] = {float(i), float(i), float(i), 1};
    backend_mt.set_ui_params({0.5f, 0.25f, 0.125f, 1});
    backend_mt.cvar_set_matrix(13, m);  // "m_screen", four rows
    backend_mt.cvar_set_int(57, 5);
    backend_mt.cvar_set_array(16, bones, 10);
    backend_mt.kickoff(false);
    g_cbuffers.commit_data(1u << 3 | 1u << 8 | 1u << 10);

    const std::vector<_vector> misc = uniform_rows(3);
    ASSERT_EQ(misc.size(), 17u);
    EXPECT_EQ(misc[8].x, 0.5f);   // "g_color"
    EXPECT_EQ(misc[8].z, 0.125f);
    EXPECT_EQ(misc[9].x, 1.0f);   // "m_screen", transposed
    EXPECT_EQ(misc[9].y, 5.0f);
    EXPECT_EQ(misc[12].w, 16.0f);

    // The bone palette uploads only the step row and the ten bones written.
    const std::vector<_vector> palette = uniform_rows(8);
    ASSERT_EQ(palette.size(), 11u);
    EXPECT_EQ(palette[10].x, 9.0f);

    const std::vector<_vector> particles = uniform_rows(10);
    // The row holds integers in float storage, so the bits are copied out instead of converted.
    // The one value written appears in the first and the last lane.
    u32 lanes[4];
    std::memcpy(lanes, &particles[4], 16);
    EXPECT_EQ(lanes[0], 5u);
    EXPECT_EQ(lanes[3], 5u);

    // Without an end mark the whole block goes up again.
    g_cbuffers.commit_data(1u << 8);
    EXPECT_EQ(uniform_rows(8).size(), 241u);
}

// The block's bit is in the mask, but nothing marked it dirty, so its buffer still has GL's
// initial size of 0. Starting size at -1 tells that apart from a query that failed and wrote
// nothing.
TEST_F(gl_constants, only_dirty_blocks_of_the_program_are_uploaded)
{
    g_cbuffers.commit_data(1u << 12);  // "cb_light", never written
    GLint size = -1;
    glBindBuffer(GL_UNIFORM_BUFFER, g_cbuffers.buffer(12));
    glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 0);
}

using gl_queries = gl_device_test;

// One query more than the pool holds: the last gets slot 0, which means no slot. Reading it gives
// no_result, and freeing it must not raise the count above 1536.
TEST_F(gl_queries, slots_come_from_a_fixed_pool_in_creation_order)
{
    _occlusion_query_server* server = backend_OGL.query_server();
    ASSERT_EQ(server->free_count(), 1536u);
    const u32 issued = server->issued();
    std::vector<_occlusion_query> queries(1537);
    for (_occlusion_query& q : queries)
        server->_alloc(q);
    EXPECT_NE(queries[0].slot, 0u);
    EXPECT_EQ(queries[0].sequence, issued + 1);
    EXPECT_EQ(queries[1].slot, queries[0].slot + 1);
    EXPECT_EQ(queries[1536].slot, 0u);
    EXPECT_EQ(server->_get(queries[1536]), _occlusion_query_server::no_result);
    EXPECT_EQ(server->free_count(), 0u);
    for (_occlusion_query& q : queries)
        server->_free(q);
    EXPECT_EQ(server->free_count(), 1536u);
}

// A program drawing one triangle over the whole viewport, from no vertex data.
GLuint full_screen_program()
{
    // The corners are (-1,-1), (3,-1) and (-1,3). The long edge passes through (1,1), so one
    // triangle covers the viewport and no pixel is counted twice along a diagonal.
    const char* vertex = "#version 400 core\n"
                         "void main() {\n"
                         "  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);\n"
                         "  gl_Position = vec4(p, 0.0, 1.0);\n"
                         "}\n";
    const char* fragment = "#version 400 core\nout vec4 colour;\nvoid main() { colour = vec4(1.0); }\n";
    const GLuint program = glCreateProgram();
    for (auto [kind, source] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // An attached shader is only marked for deletion here; it goes when the program does.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // A shader that failed to compile also fails the link, so 0 covers both cases.
    return linked ? program : 0;
}

// The recorded call keeps a pointer to this object, so it must stay alive, with its names filled
// in, until kickoff has run.
struct test_draw {
    GLuint program = 0;
    GLuint vertex_array = 0;
    GLuint framebuffer = 0;

    void draw()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, 32, 16);
        glUseProgram(program);
        // The core profile needs a vertex array bound even when no attribute is read; the device's
        // own one is put back after the draw.
        glBindVertexArray(vertex_array);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(backend_OGL.vertex_array());
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
};

TEST_F(gl_queries, a_query_around_a_draw_counts_its_samples)
{
    test_draw draw;
    draw.program = full_screen_program();
    ASSERT_NE(draw.program, 0u);
    glGenVertexArrays(1, &draw.vertex_array);
    urender::texture_ref target = backend_OGL.create_renderable_tex(2, urender::texture_dims{32, 16}).texture;
    glGenFramebuffers(1, &draw.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, draw.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->name(), 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    _occlusion_query_server* server = backend_OGL.query_server();
    _occlusion_query query;
    server->_alloc(query);
    // Begin, draw and end are recorded in one stream, so playback keeps the draw inside the query.
    backend_mt.query_begin(&query);
    backend_mt.call(backend_layer::call_delegate::bind<&test_draw::draw>(&draw));
    backend_mt.query_end(&query);
    backend_mt.kickoff(false);
    // The target is 32 x 16 and covered once: 512 samples. Fetching the result also gives the slot
    // back, leaving it 0.
    EXPECT_EQ(server->_get(query), 32u * 16);
    EXPECT_EQ(query.slot, 0u);

    glDeleteFramebuffers(1, &draw.framebuffer);
    glDeleteVertexArrays(1, &draw.vertex_array);
    glDeleteProgram(draw.program);
}

TEST_F(gl_queries, results_are_not_waited_for_on_another_thread)
{
    _occlusion_query_server* server = backend_OGL.query_server();
    _occlusion_query query;
    server->_begin(query);
    server->_end(query);
    const u32 slot = query.slot;
    u32 result = 0;
    // The join comes before result is read, so the two threads do not race. The owning thread then
    // gets the real count, 0, as nothing was drawn between begin and end.
    std::thread([&] { result = server->i_get(slot); }).join();
    EXPECT_EQ(result, _occlusion_query_server::no_result);
    EXPECT_EQ(server->_get(query), 0u);
}

} // namespace
