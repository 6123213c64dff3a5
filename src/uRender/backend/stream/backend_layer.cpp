/*
 * Records render commands as 32-bit words in one block and replays them on the OpenGL device when
 * the block is full or a kickoff is asked for. The recording methods reserve words through command
 * or aligned_command and fill them in at once. Small vertex reservations gather in a staging
 * block, while large ones are written straight into the device's vertex stream. A kickoff uploads
 * the staged vertices before it replays the draws that read them. Stream positions between
 * m_committed and m_write are the part not yet uploaded.
 */
#include "uRender/backend/stream/backend_layer.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "core/log/debug.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "uRender/backend/buffers/vertex_stream.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/stream/backend_replay.h"
#include "uRender/backend/textures/texture_server.h"

// The constructor allocates both blocks during static initialisation, so memory() has to work that
// early.
backend_layer backend_mt;

namespace {

// Counts the blocks handed out. Relaxed ordering is enough because the counter guards no other
// data.
std::atomic<u32> s_blocks_allocated{0};

// Keeps the bits of the float rather than its numeric value: 1.0f becomes 0x3F800000, not 1.
u32 as_word(float value)
{
    return std::bit_cast<u32>(value);
}

// Works for any multiple except 0, not just powers of two: 100 rounded to 12 gives 108. Vertex
// strides rely on that.
u32 round_up(u32 value, u32 multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

} // namespace

u32* backend_alloc()
{
    // Serial mode keeps its blocks for good: running out means a block is
    // asked for outside the recorder's own two.
    const u32 index = s_blocks_allocated.fetch_add(1, std::memory_order_relaxed);
    uassert_msg(index < rcmd::max_blocks, "every render-buffer block is in use");
    // The caller owns the block. Its 16-byte alignment is what lets aligned_command align a
    // payload by counting words from the start of the block.
    void* block = memory().main_realloc(nullptr, rcmd::block_bytes, 16, "render-buffer");
    uassert_msg(block, "out of memory for a render-buffer block");
    return static_cast<u32*>(block);
}

void backend_kickoff()
{
    backend_mt.kickoff(false);
}

u32 backend_layer::blocks_allocated()
{
    return s_blocks_allocated.load(std::memory_order_relaxed);
}

backend_layer::backend_layer()
    : m_w(urender::identity()), m_v(urender::identity()), m_p(urender::identity()), m_wv(urender::identity()),
      m_vp(urender::identity()), m_device(&backend_OGL)
{
    m_block = backend_alloc();
    m_staging = reinterpret_cast<u8*>(backend_alloc());
}

// Commands still waiting in the block are dropped, not replayed; a caller that needs them has to
// kick off first.
backend_layer::~backend_layer()
{
    memory().main_realloc(m_block, 0, 16, "render-buffer");
    memory().main_realloc(m_staging, 0, 16, "render-buffer");
}

void backend_layer::start()
{
    rlog("* [render] backend: %s", "serial");
}

// ---- the recorder interface ------------------------------------------------

urender::ogl_buffer* backend_layer::r_quad_ib()
{
    return m_device->quad_ib();
}

u32 backend_layer::r_dips()
{
    return m_device->draw_calls();
}

urender::ogl_buffer* backend_layer::vs_buffer()
{
    urender::_vertex_stream* stream = m_device->vertex_stream();
    return stream ? stream->buffer() : nullptr;
}

void backend_layer::st_geometry(u32 declaration, urender::ogl_buffer* vb, urender::ogl_buffer* ib)
{
    // One word for the opcode, one for the declaration and two for each 64-bit pointer.
    u32* words = command(6);
    words[0] = rcmd::set_geometry;
    words[1] = declaration;
    put_pointer(words + 2, vb);
    put_pointer(words + 4, ib);
}

void backend_layer::dp_indexed(u32 primitive, u32 base_vertex, u32 vertex_count, u32 first_index,
                               u32 primitive_count)
{
    u32* words = command(5);
    words[0] = rcmd::draw_indexed;
    words[1] = rcmd::draw_word(primitive, primitive_count);
    words[2] = base_vertex;
    words[3] = vertex_count;
    words[4] = first_index;
}

void backend_layer::dp_nonindexed(u32 primitive, u32 first_vertex, u32 primitive_count)
{
    u32* words = command(3);
    words[0] = rcmd::draw;
    words[1] = rcmd::draw_word(primitive, primitive_count);
    words[2] = first_vertex;
}

// ---- writing commands ------------------------------------------------------

u32* backend_layer::command(u32 words)
{
    // The extra word is kept for the end opcode that kickoff writes. The returned pointer must be
    // filled before the next command is recorded, since that one may replay the block and start it
    // over.
    if (m_count + words + 1 > rcmd::block_limit)
        kickoff(false);
    u32* at = m_block + m_count;
    m_count += words;
    return at;
}

// Places the payload at a word index divisible by 4, which is a 16-byte boundary. With 6 words
// recorded and a header of 1, the payload starts at word 8, the opcode goes to word 7 and word 6
// becomes padding.
u32* backend_layer::aligned_command(u32 opcode, u32 header, u32 payload, u32 tail)
{
    u32 position = round_up(m_count + header, 4);
    // After a kickoff the block is empty and the position is worked out afresh. A payload has to
    // fit an empty block, or this loop would not end; cvar_array_rows limits its rows for that
    // reason.
    while (position + payload + tail > rcmd::block_limit) {
        kickoff(false);
        position = round_up(m_count + header, 4);
    }
    // The skipped words may hold leftovers of an earlier recording, so they are overwritten with
    // the pad opcode.
    for (u32 i = m_count; i < position - header; ++i)
        m_block[i] = rcmd::pad;
    u32* at = m_block + position - header;
    at[0] = opcode;
    m_count = position + payload;
    return at;
}

// The low half goes first. Only the address is recorded and no reference is taken, so the object
// has to live until the replay.
void backend_layer::put_pointer(u32* at, const void* pointer)
{
    const u64 value = reinterpret_cast<uintptr_t>(pointer);
    at[0] = u32(value);
    at[1] = u32(value >> 32);
}

void backend_layer::put_matrix(u32* at, const _matrix& m)
{
    std::memcpy(at, &m, sizeof(m));
}

// A null shader records a null effect with technique 0. When the technique has no texture set, no
// texture command is recorded.
void backend_layer::set_shader(rshader* shader, const str_shared* technique_name)
{
    const u32 index = shader ? shader->choose_technique(technique_name) : 0;
    set_effect(shader, s32(index));
    if (utextureset* textures = shader ? shader->technique_textures(index) : nullptr)
        set_textures(textures, 20.0f);
}

void backend_layer::set_w(const _matrix& w)
{
    // The matrix is stored before the product is formed from it. Only the world matrix itself is
    // recorded, as twelve words; the product stays in the recorder.
    m_w = w;
    m_wv = urender::mul(m_w, m_v);
    const matrix_43T columns = urender::to_43T(w);
    u32* at = aligned_command(rcmd::set_w, 1, 12, 1);
    std::memcpy(at + 1, &columns, sizeof(columns));
}

void backend_layer::set_v(const _matrix& v)
{
    // Both products contain the view matrix, so both are renewed here; set_p has to renew only
    // m_vp.
    m_v = v;
    m_wv = urender::mul(m_w, m_v);
    m_vp = urender::mul(m_v, m_p);
    put_matrix(aligned_command(rcmd::set_v, 1, 16, 1) + 1, v);
}

void backend_layer::set_p(const _matrix& p)
{
    m_p = p;
    m_vp = urender::mul(m_v, m_p);
    put_matrix(aligned_command(rcmd::set_p, 1, 16, 1) + 1, p);
}

void backend_layer::clear_color(const _vector& colour)
{
    u32* words = command(5);
    words[0] = rcmd::clear_color;
    std::memcpy(words + 1, &colour, sizeof(colour));
}

void backend_layer::clear_depth_stencil(float depth, u32 stencil)
{
    u32* words = command(3);
    words[0] = rcmd::clear_depth_stencil;
    words[1] = as_word(depth);
    words[2] = stencil;
}

void backend_layer::set_rtargets(urender::ogl_tex* colour0, urender::ogl_tex* colour1, urender::ogl_tex* colour2,
                                 urender::ogl_tex* depth)
{
    u32* words = command(9);
    words[0] = rcmd::set_rtargets;
    put_pointer(words + 1, colour0);
    put_pointer(words + 3, colour1);
    put_pointer(words + 5, colour2);
    put_pointer(words + 7, depth);
}

void backend_layer::set_effect(rshader* shader, s32 technique)
{
    u32* words = command(4);
    words[0] = rcmd::set_effect;
    put_pointer(words + 1, shader);
    words[3] = u32(technique);
}

void backend_layer::set_textures(utextureset* textures, float streaming_value)
{
    u32* words = command(4);
    words[0] = rcmd::set_textures;
    put_pointer(words + 1, textures);
    words[3] = as_word(streaming_value);
}

void backend_layer::set_clipplanes(u32 count, const _plane* planes)
{
    // Tested before any words are reserved, so a refused call leaves no half-written command in
    // the block.
    if (count > rcmd::max_clipplanes) {
        rlog("!P [render] %u clip planes asked for, at most %u: not recorded", count, rcmd::max_clipplanes);
        return;
    }
    u32* words = command(2 + 4 * count);
    words[0] = rcmd::set_clipplanes;
    words[1] = count;
    std::memcpy(words + 2, planes, count * sizeof(_plane));
}

void backend_layer::clear_clipplanes()
{
    command(1)[0] = rcmd::clear_clipplanes;
}

void backend_layer::set_viewport(s32 x, s32 y, s32 width, s32 height, float min_depth, float max_depth)
{
    u32* words = command(7);
    words[0] = rcmd::set_viewport;
    words[1] = u32(x);
    words[2] = u32(y);
    words[3] = u32(width);
    words[4] = u32(height);
    words[5] = as_word(min_depth);
    words[6] = as_word(max_depth);
}

void backend_layer::set_filtering(s32 mode, float value)
{
    u32* words = command(3);
    words[0] = rcmd::set_filtering;
    words[1] = u32(mode);
    words[2] = as_word(value);
}

void backend_layer::draw_instanced(u32 primitive, u32 base_vertex, u32 vertex_count, u32 first_index,
                                   u32 primitive_count, u32 instance_offset, u32 instance_count,
                                   u32 instance_size, bool flag)
{
    u32* words = command(7);
    words[0] = rcmd::draw_instanced;
    words[1] = rcmd::draw_word(primitive, primitive_count, flag);
    words[2] = base_vertex;
    words[3] = vertex_count;
    words[4] = first_index;
    words[5] = instance_offset;
    // Two 16-bit halves share the word: 100 instances of size 64 give 0x00400064. Both values have
    // to stay below 65536; a larger count would lose its upper bits.
    words[6] = (instance_count & 0xFFFF) | (instance_size << 16);
}

void backend_layer::cvar_set_matrix(u32 index, const _matrix& m)
{
    u32* at = aligned_command(rcmd::set_constant_matrix, 2, 16, 1);
    at[1] = index;
    put_matrix(at + 2, m);
}

void backend_layer::cvar_set_vector(u32 index, const _vector& v)
{
    u32* words = command(6);
    words[0] = rcmd::set_constant_vector;
    words[1] = index;
    std::memcpy(words + 2, &v, sizeof(v));
}

void backend_layer::cvar_set_array(u32 index, const _vector* rows, u32 count)
{
    // Too many rows yield a null pointer, and the copy is then skipped.
    if (void* at = cvar_array_rows(index, count))
        std::memcpy(at, rows, count * sizeof(_vector));
}

// Reserves room that the caller fills itself, saving a copy. The rows have to be written before
// the next command is recorded, because that may replay the block.
void* backend_layer::cvar_array_rows(u32 index, u32 count)
{
    if (count > max_array_rows) {
        rlog("!P [render] constant array of %u rows for constant %u, at most %u: not recorded", count, index,
             max_array_rows);
        return nullptr;
    }
    u32* at = aligned_command(rcmd::set_constant_array, 3, 4 * count, 3);
    at[1] = index;
    at[2] = count;
    return at + 3;
}

void backend_layer::cvar_set_int(u32 index, s32 value)
{
    u32* words = command(3);
    words[0] = rcmd::set_constant_int;
    words[1] = index;
    words[2] = u32(value);
}

void backend_layer::query_begin(_occlusion_query* query)
{
    u32* words = command(3);
    words[0] = rcmd::query_begin;
    put_pointer(words + 1, query);
}

void backend_layer::query_end(_occlusion_query* query)
{
    u32* words = command(3);
    words[0] = rcmd::query_end;
    put_pointer(words + 1, query);
}

void backend_layer::culling(bool keep)
{
    u32* words = command(2);
    words[0] = rcmd::culling;
    words[1] = keep ? 1 : 0;
}

void backend_layer::copy_resource(urender::ogl_resource* destination, urender::ogl_resource* source)
{
    u32* words = command(5);
    words[0] = rcmd::copy_resource;
    put_pointer(words + 1, destination);
    put_pointer(words + 3, source);
}

// The delegate is stored as raw bytes in words 1 to 4. Whatever it is bound to has to exist until
// the replay runs it.
void backend_layer::call(const call_delegate& function)
{
    u32* words = command(7);
    words[0] = rcmd::call;
    static_assert(sizeof(function) == 16, "a delegate is two 64-bit words");
    std::memcpy(words + 1, static_cast<const void*>(&function), sizeof(function));
    words[5] = 0;
    words[6] = 0;
}

void backend_layer::set_depth_range(float near_depth, float far_depth)
{
    u32* words = command(3);
    words[0] = rcmd::set_depth_range;
    words[1] = as_word(near_depth);
    words[2] = as_word(far_depth);
}

void backend_layer::enable_depth_range(bool on)
{
    u32* words = command(2);
    words[0] = rcmd::depth_range_switch;
    words[1] = on ? 1 : 0;
}

// Covers the whole clip square with a single triangle: the edge from (3, -1) to (-1, 3) passes
// exactly through the corner (1, 1).
void backend_layer::draw_squad(float depth)
{
    u32 first = 0;
    float* vertices = static_cast<float*>(vb_lock(3, 12, first));
    const float triangle[9] = {-1, -1, depth, 3, -1, depth, -1, 3, depth};
    // The vertices are complete before the next command is recorded, as recording may trigger a
    // kickoff that uploads the staging block.
    std::memcpy(vertices, triangle, sizeof(triangle));
    vb_unlock(3, 12);
    st_geometry(8, vs_buffer(), nullptr);
    dp_nonindexed(4, first, 1);
}

// ---- kickoff -----------------------------------------------------------------

void backend_layer::kickoff(bool)
{
    // With no commands recorded nothing happens at all, and staged vertices stay where they are.
    if (m_count == 0)
        return;
    // The draws about to be replayed read these vertices. The upload also has to come before
    // replay_lock, because vb_commit takes backend_lock itself.
    vb_commit();
    m_block[m_count] = rcmd::end;
    m_count = 0;
    replay_lock hold;
    cb_replay(m_block, *m_device);
}

// Runs the function at once on the calling thread instead of recording it, so it comes before the
// commands still waiting in the block.
void backend_layer::task(const call_delegate& function)
{
    replay_lock hold;
    function();
}

// The order is fixed: global_shading_mutex first, then backend_lock. Code that needs both has to
// follow it, or two threads could wait for each other forever.
replay_lock::replay_lock()
{
    global_shading_mutex.lock();
    backend_lock.lock();
}

replay_lock::~replay_lock()
{
    backend_lock.unlock();
    global_shading_mutex.unlock();
}

// ---- dynamic vertex data ---------------------------------------------------

void* backend_layer::vb_lock_slow(u32 count, u32 stride, u32& first)
{
    // The product is taken in 64 bits, so a large count cannot wrap around and pass the size test.
    const u64 bytes = u64(count) * stride;
    if (stride == 0 || bytes > stream_capacity - stride) {
        rlog("!P [render] vertex reservation of %u x %u bytes does not fit the stream", count, stride);
        first = 0;
        return nullptr;
    }
    // One stride of room is kept back, because aligning the start to a whole vertex can skip up to
    // stride - 1 bytes.
    if (bytes >= staging_bytes - stride)
        return vb_large_lock(count, stride, first);
    // The start is counted in vertices, so a draw can use it directly as a vertex index. With
    // m_write at 100 and a stride of 12 it is 9, which is byte 108.
    u32 start = (m_write + stride - 1) / stride;
    u32 end = stride * start + u32(bytes);
    // A full staging block is uploaded, while a full stream is replayed and begun again. Both move
    // m_write, so the start has to be worked out again.
    while (end - m_committed >= staging_bytes || end >= stream_capacity) {
        if (end - m_committed >= staging_bytes)
            vb_commit();
        else
            vb_overflow();
        start = (m_write + stride - 1) / stride;
        end = stride * start + u32(bytes);
    }
    m_write = stride * start;
    first = start;
    m_locked = u32(bytes);
    // The staging block mirrors the stream from m_committed on, so the distance from there is the
    // offset within it.
    void* at = m_staging + (m_write - m_committed);
    m_write = end;
    m_last_stride = stride;
    m_last_end = end;
    m_last_next = start + count;
    return at;
}

void* backend_layer::vb_large_lock(u32 count, u32 stride, u32& first)
{
    u32 start;
    for (;;) {
        // Staged bytes have to go up first, since this reservation bypasses the staging block and
        // writes directly to the stream.
        vb_commit();
        start = round_up(m_write, stride) / stride;
        // After an overflow the start is 0, where the size test in vb_lock_slow has already made
        // sure the vertices fit. The loop therefore restarts the stream at most once.
        if (u64(stride) * (start + count) <= stream_capacity - 1)
            break;
        vb_overflow();
    }
    m_write = stride * start;
    first = start;
    m_locked = count * stride;
    urender::_vertex_stream* stream = m_device->vertex_stream();
    return stream ? stream->lock(m_write, count * stride) : nullptr;
}

// Needs the same count and stride as the lock, because m_write still stands at the start of the
// reservation and moves past it only here.
void backend_layer::vb_large_unlock(u32 count, u32 stride)
{
    if (urender::_vertex_stream* stream = m_device->vertex_stream())
        stream->unlock();
    m_write = round_up(m_write + count * stride, 16);
    // With both positions equal, the next commit does not upload staging bytes over the vertices
    // just written.
    m_committed = m_write;
}

void backend_layer::vb_commit()
{
    if (m_write == m_committed)
        return;
    if (urender::_vertex_stream* stream = m_device->vertex_stream()) {
        threading::scoped_lock<threading::mutex> hold(backend_lock);
        stream->update(m_staging, m_committed, m_write - m_committed);
    }
    // The next upload starts on a 16-byte boundary: a write position of 100 moves to 112. Equal
    // positions mean that the staging block is empty.
    m_write = round_up(m_write, 16);
    m_committed = m_write;
}

void backend_layer::vb_overflow()
{
    // Recorded draws still refer to the current contents of the stream, so they are replayed
    // before new vertices may take those places.
    kickoff(false);
    vb_restart();
}

void backend_layer::vb_restart()
{
    m_committed = 0;
    m_write = 0;
    if (urender::_vertex_stream* stream = m_device->vertex_stream())
        stream->on_frame();
}
