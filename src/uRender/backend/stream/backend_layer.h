#pragma once
// The stream room (uRender/backend/stream): the command stream the render
// front records (this header) and the replay that plays it into the device,
// with the backend lock (backend_replay.h). The front records on the
// threads that draw; a closed block is replayed on the thread that owns the
// context, under the lock.
//
// The render command stream and its recorder.
//
// The renderer never calls OpenGL while it walks the scene: every decision
// of a frame (targets, effects, textures, matrices, shader constants,
// geometry, draws, queries, callbacks) is written as 32-bit words into a
// command block by the recorder, the global backend_layer `backend_mt`.
// When a block is full, or when the caller asks (kickoff), the block is
// closed with the end word and replayed (backend_replay.h) into the device.
//
// Stream format. A block is 8,192 words (0x8000 bytes, 16-byte aligned, tag
// "render-buffer"); at most 32 blocks are ever allocated. A command is an
// opcode word (rcmd::base + n, n = 0 to 0x2B, table below) followed by its
// operands: 32-bit integers, floats stored bit for bit, 64-bit values
// (pointers, delegate words) as two words low half first, and packed draw
// words (bit 31 a flag, bits 24 to 30 the primitive type, bits 0 to 23 the
// primitive count). A command never straddles two blocks. The matrix and
// constant-array commands carry rows of four floats that the replay reads
// with aligned loads: pad words (rcmd::pad) before their opcode put the
// first payload word at a multiple of 4 words.
//
// Pointers are raw: the recorder takes no reference on the objects it names.
// The caller keeps them alive until the block is replayed; the replay takes
// its own reference around the calls that pass buffers and textures.
//
// The recorder also keeps the world, view and projection matrices with
// world-view and view-projection, and the dynamic vertex data (vb_lock and
// relatives): small reservations are gathered in a 32 KB staging block and
// committed to the device's 1 MB stream in one copy; large ones map the
// stream directly. The stream restarts at 0 at every frame begin and every
// overflow.
//
// Only serial mode exists: every kickoff replays its block at once on the
// recording thread under backend_lock, and the same block is reused.
//
// Threads: recording is single-threaded (the rendering thread). Requests
// that cannot be met (a reservation larger than the stream, a constant array
// larger than a block) are refused with a "!P" line and nothing recorded.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "uRender/backend/device/backend_base.h"

namespace rcmd {

enum : u32 {
    base = 0x70000000,
    end = base + 0x00,
    pad = base + 0x01,
    clear_color = base + 0x02,          // 4 floats
    clear_depth_stencil = base + 0x03,  // float depth, u32 stencil (low byte)
    set_rtargets = base + 0x04,         // 4 texture pointers
    set_effect = base + 0x05,           // shader pointer, s32 technique
    set_textures = base + 0x06,         // texture-set pointer, float streaming value
    set_texture = base + 0x07,          // 64-bit key, texture pointer
    set_clipplanes = base + 0x08,       // u32 n, n planes
    clear_clipplanes = base + 0x09,
    set_viewport = base + 0x0A,         // s32 x, y, w, h; float min, max depth
    set_filtering = base + 0x0B,        // s32 mode, float value
    set_stencilref = base + 0x0C,       // s32
    set_geometry = base + 0x0D,         // u32 declaration, vb pointer, ib pointer
    draw_instanced = base + 0x0E,       // draw word, base vertex, vertex count, first index, offset, count | size << 16
    draw_indexed = base + 0x0F,         // draw word, base vertex, vertex count, first index
    draw = base + 0x10,                 // draw word, first vertex
    draw_squad = base + 0x11,           // float depth
    set_w = base + 0x13,                // 12 floats, aligned
    set_v = base + 0x14,                // 16 floats, aligned
    set_p = base + 0x15,                // 16 floats, aligned
    set_constant_matrix = base + 0x16,  // u32 index, 16 floats aligned
    set_constant_vector = base + 0x17,  // u32 index, 4 floats
    set_constant_array = base + 0x18,   // u32 index, u32 n, n rows aligned
    set_constant_int = base + 0x19,     // u32 index, s32
    query_begin = base + 0x1A,          // query pointer
    query_end = base + 0x1B,            // query pointer
    predicate_begin = base + 0x1C,      // u32
    predicate_end = base + 0x1D,        // u32
    conditional_begin = base + 0x1E,    // u32
    conditional_end = base + 0x1F,
    reserved_20 = base + 0x20,          // three words, ignored
    reserved_21 = base + 0x21,
    culling = base + 0x23,              // u32: 1 keeps culling
    copy_resource = base + 0x24,        // destination, source
    reserved_25 = base + 0x25,
    call = base + 0x26,                 // delegate: object, function, adjustment
    reserved_28 = base + 0x28,          // two words, ignored
    reserved_29 = base + 0x29,
    depth_range_switch = base + 0x2A,   // u32
    set_depth_range = base + 0x2B,      // float near, far
    last = set_depth_range,
};

constexpr u32 block_words = 8192;
constexpr u32 block_bytes = block_words * 4;
// Words a block may hold, its end word included.
constexpr u32 block_limit = 8191;
constexpr u32 max_blocks = 32;
// The most clip planes a command carries.
constexpr u32 max_clipplanes = 6;

// The packed draw word.
constexpr u32 draw_word(u32 primitive, u32 primitive_count, bool flag = false)
{
    return (flag ? 0x80000000u : 0u) | ((primitive & 0x7F) << 24) | (primitive_count & 0xFFFFFF);
}

} // namespace rcmd

struct _occlusion_query;

namespace urender {

// The recorder's interface, in slot order.
class backend {
public:
    virtual ogl_buffer* r_quad_ib() = 0;
    virtual u32 r_dips() = 0;
    virtual ~backend() = default;
    virtual void* vs_lock(u32 count, u32 stride, u32& first) = 0;
    virtual void vs_unlock(u32 count, u32 stride) = 0;
    virtual ogl_buffer* vs_buffer() = 0;
    virtual void st_geometry(u32 declaration, ogl_buffer* vb, ogl_buffer* ib) = 0;
    virtual void dp_indexed(u32 primitive, u32 base_vertex, u32 vertex_count, u32 first_index,
                            u32 primitive_count) = 0;
    virtual void dp_nonindexed(u32 primitive, u32 first_vertex, u32 primitive_count) = 0;
    virtual float pixel_offset() = 0;
    virtual void set_ui_params(const _vector& v) = 0;
    virtual void st_shader(rshader* shader, const str_shared* technique_name) = 0;
    virtual u32 is_initialized() = 0;
    virtual void list_resolutions(u_vector<resolution>& list) = 0;
};

} // namespace urender

class backend_layer final : public urender::backend {
public:
    using call_delegate = fastdelegate::FastDelegate<void()>;

    static constexpr u32 stream_capacity = 0x100000;
    static constexpr u32 staging_bytes = rcmd::block_bytes;
    // The constant index of "g_color", which set_ui_params sets.
    static constexpr u32 g_color_index = 20;

    backend_layer();
    ~backend_layer() override;

    // The device the blocks are replayed into (backend_OGL unless a test
    // sets another).
    urender::cbackend_base* device() const { return m_device; }
    void set_device(urender::cbackend_base* device) { m_device = device; }

    // ---- the recorder interface ----
    urender::ogl_buffer* r_quad_ib() override;
    u32 r_dips() override;
    void* vs_lock(u32 count, u32 stride, u32& first) override { return vb_lock(count, stride, first); }
    void vs_unlock(u32 count, u32 stride) override { vb_unlock(count, stride); }
    urender::ogl_buffer* vs_buffer() override;
    void st_geometry(u32 declaration, urender::ogl_buffer* vb, urender::ogl_buffer* ib) override;
    void dp_indexed(u32 primitive, u32 base_vertex, u32 vertex_count, u32 first_index,
                    u32 primitive_count) override;
    void dp_nonindexed(u32 primitive, u32 first_vertex, u32 primitive_count) override;
    float pixel_offset() override { return m_device->pixel_offset(); }
    void set_ui_params(const _vector& v) override { cvar_set_vector(g_color_index, v); }
    void st_shader(rshader* shader, const str_shared* technique_name) override { set_shader(shader, technique_name); }
    u32 is_initialized() override { return m_device->is_initialized(); }
    void list_resolutions(u_vector<urender::resolution>& list) override { m_device->list_resolutions(list); }

    // ---- recording ----
    // Records the effect (technique 0 for a null name; a name no technique
    // has gives technique 0 and "!P") and, when the technique carries one,
    // its texture set with the streaming value 20.
    void set_shader(rshader* shader, const str_shared* technique_name);
    // The world matrix: stored, world-view recomputed, recorded as its first
    // three columns.
    void set_w(const _matrix& w);
    void set_v(const _matrix& v);
    void set_p(const _matrix& p);

    void clear_color(const _vector& colour);
    void clear_depth_stencil(float depth, u32 stencil);
    void set_rtargets(urender::ogl_tex* colour0, urender::ogl_tex* colour1, urender::ogl_tex* colour2,
                      urender::ogl_tex* depth);
    void set_effect(rshader* shader, s32 technique);
    void set_textures(utextureset* textures, float streaming_value);
    // At most rcmd::max_clipplanes planes; more is refused with "!P".
    void set_clipplanes(u32 count, const _plane* planes);
    void clear_clipplanes();
    void set_viewport(s32 x, s32 y, s32 width, s32 height, float min_depth, float max_depth);
    void set_filtering(s32 mode, float value);
    void draw_instanced(u32 primitive, u32 base_vertex, u32 vertex_count, u32 first_index,
                        u32 primitive_count, u32 instance_offset, u32 instance_count, u32 instance_size,
                        bool flag);
    void cvar_set_matrix(u32 index, const _matrix& m);
    void cvar_set_vector(u32 index, const _vector& v);
    // At most max_array_rows rows; more is refused with "!P".
    void cvar_set_array(u32 index, const _vector* rows, u32 count);
    // The same command with its `count` rows left for the caller to write
    // (16-byte aligned in the stream, before the next command is recorded),
    // for callers that gather the rows from elsewhere; null when refused.
    void* cvar_array_rows(u32 index, u32 count);
    void cvar_set_int(u32 index, s32 value);
    void query_begin(_occlusion_query* query);
    void query_end(_occlusion_query* query);
    void culling(bool keep);
    void copy_resource(urender::ogl_resource* destination, urender::ogl_resource* source);
    // A callback run by the replay in stream order.
    void call(const call_delegate& function);
    void set_depth_range(float near_depth, float far_depth);
    void enable_depth_range(bool on);
    // A full-screen triangle at `depth` from the dynamic stream (declaration 8).
    void draw_squad(float depth);

    // Room for a command of `words` words (opcode included) at the current
    // position, kicking off first when the block cannot hold it; the caller
    // writes every word.
    u32* command(u32 words);

    // Closes the current block and replays it; nothing when it is empty.
    // `wait` is accepted for the callers' sake: serial mode always waits.
    void kickoff(bool wait);
    // Runs `function` at once under the replay lock.
    void task(const call_delegate& function);
    // Serial mode: no fences; 0, and serialize returns at once.
    u32 fence() { return 0; }
    void serialize(u32) {}
    void start();
    void stop() {}
    u32 serial() const { return 1; }

    // ---- dynamic vertex data ----
    // Reserves count vertices of stride bytes; returns where to write them
    // and sets first to the first vertex's index in units of stride. Null
    // (with "!P") when count x stride exceeds the stream less one stride.
    void* vb_lock(u32 count, u32 stride, u32& first);
    void vb_unlock(u32 count, u32 stride)
    {
        if (stride != 0 && m_locked >= staging_bytes - stride)
            vb_large_unlock(count, stride);
        m_locked = 0;
    }
    // Hands the staged bytes to the stream.
    void vb_commit();
    // Kicks off and restarts the stream at 0.
    void vb_overflow();
    // The frame's start: the stream from 0 again (the device's scene begin).
    void vb_restart();

    // The largest constant array a block can carry.
    static constexpr u32 max_array_rows = (rcmd::block_limit - 4 - 3) / 4;

    // Inspection for the renderer and tests.
    u32 word_count() const { return m_count; }
    const u32* block() const { return m_block; }
    const _matrix& w() const { return m_w; }
    const _matrix& v() const { return m_v; }
    const _matrix& p() const { return m_p; }
    const _matrix& wv() const { return m_wv; }
    const _matrix& vp() const { return m_vp; }
    u32 committed_offset() const { return m_committed; }
    u32 write_offset() const { return m_write; }

    // Blocks allocated in this process so far.
    static u32 blocks_allocated();

private:
    void* vb_lock_slow(u32 count, u32 stride, u32& first);
    void* vb_large_lock(u32 count, u32 stride, u32& first);
    void vb_large_unlock(u32 count, u32 stride);
    // Writes the pads and the opcode of an aligned command whose payload of
    // `payload` words follows `header` words (the opcode included) and
    // returns the payload's place.
    u32* aligned_command(u32 opcode, u32 header, u32 payload, u32 tail);
    void put_pointer(u32* at, const void* pointer);
    void put_matrix(u32* at, const _matrix& m);

    u32* m_block = nullptr;
    u32 m_count = 0;
    _matrix m_w, m_v, m_p, m_wv, m_vp;
    u8* m_staging = nullptr;
    u32 m_committed = 0;
    u32 m_write = 0;
    u32 m_locked = 0;
    // The last small reservation: its stride, its end and the vertex index
    // at that end.
    u32 m_last_stride = 0;
    u32 m_last_end = 0;
    u32 m_last_next = 0;
    urender::cbackend_base* m_device;
};

// The common case inline: a small reservation of the stride of the one
// before it, fitting the staging block and the stream.
inline void* backend_layer::vb_lock(u32 count, u32 stride, u32& first)
{
    const u64 bytes = u64(count) * stride;
    if (stride != 0 && stride == m_last_stride && m_write == m_last_end && bytes < staging_bytes - stride) {
        const u32 end = m_write + u32(bytes);
        if (end - m_committed < staging_bytes && end < stream_capacity) {
            void* at = m_staging + (m_write - m_committed);
            first = m_last_next;
            m_locked = u32(bytes);
            m_write = end;
            m_last_end = end;
            m_last_next += count;
            return at;
        }
    }
    return vb_lock_slow(count, stride, first);
}

extern backend_layer backend_mt;

// Held around every replay, around any longer stretch that replays inside
// it and around device work that calls the texture server: the texture
// server's lock (a texture's first bind loads it, texture_server.h), then
// backend_lock, the order in which the shader manager links effects. Taking
// backend_lock alone and reaching the texture server inside it would invert
// them.
class replay_lock {
public:
    replay_lock();
    ~replay_lock();
    replay_lock(const replay_lock&) = delete;
    replay_lock& operator=(const replay_lock&) = delete;
};

// A block of 0x8000 bytes for commands or staging; at most rcmd::max_blocks.
u32* backend_alloc();
// kickoff(false) on backend_mt.
void backend_kickoff();
