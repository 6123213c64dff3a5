#pragma once
// The device room (uRender/backend/device): the OpenGL device and what it
// is made of. It holds the device interface below and its OpenGL
// implementation (backend_OGL.h and its context, draw, effect and video
// halves), the OpenGL entry points (gl_api.h), the fixed-function state
// tables (render_states.h), the pixel formats (pformat.h), the occlusion
// queries, the vertex declarations and the backend's matrix helpers
// (matrix4.h). The replay (stream/) drives it; the resources it binds are
// the buffers', textures' and shaders' rooms'. The context and every OpenGL
// call belong to the thread that owns the context; the rest of the engine
// reaches the device only through the command stream, or through resource
// operations that take the backend lock.
//
// The render device: the object that owns the graphics context and receives
// every call of the command replay.
//
// cbackend_base is the device interface (77 operations, in the order below)
// with the device-independent half: the draw-call count, the owned
// sub-objects (occlusion queries, dynamic vertex stream), the quad index
// buffer, the base render targets, and the transform state (world, view and
// projection with their inverses and products). The OpenGL device
// cbackend_OGL (backend_OGL.h) derives from it; a test double may derive
// from it too.
//
// Operations this base leaves empty do nothing on every device unless one
// overrides them.
//
// Threads: the replay calls the device under backend_lock (backend_replay.h)
// on the thread that owns the context; resource operations may come from
// any thread and take the lock themselves.

#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/backend/device/pformat.h"
#include "uRender/backend/shaders/ogl_effect.h"
#include "uRender/backend/textures/ogl_tex.h"

class rshader;
class utextureset;
class _occlusion_query_server;

namespace urender {

class _vertex_stream;
struct video_context;

// A texture request: width, height, depth or kind (-6 a cube map, above 1 the
// depth of a 3D texture) and whether the full level chain is wanted.
struct texture_dims {
    static constexpr s32 cube = -6;

    u32 width = 0;
    u32 height = 0;
    s32 depth_or_kind = 1;
    bool mipmapped = false;
    // A mipmapped texture's level count; 0 for the full chain.
    u32 levels = 0;
};

// A render target: the texture to sample and the object to render into
// (the same texture on OpenGL).
struct render_target_pair {
    texture_ref texture;
    texture_ref target;
};

// A screen resolution as listed by the device.
struct resolution {
    u32 width;
    u32 height;
};

class cbackend_base {
public:
    // (vertex copy, index copy, context) of readback_vbib.
    using readback_delegate = fastdelegate::FastDelegate<void(void*, void*, void*)>;
    // (pixels, bytes per row) of a video frame.
    using video_fill_delegate = fastdelegate::FastDelegate<void(void*, u32)>;
    using video_after_delegate = fastdelegate::FastDelegate<void()>;

    cbackend_base();
    cbackend_base(const cbackend_base&) = delete;
    cbackend_base& operator=(const cbackend_base&) = delete;

    // ---- the device interface, in slot order ----
    virtual void set_ui_params(const _vector&) {}
    // 4x3 form: three rows holding the transposed first three columns.
    virtual void set_w(const matrix_43T& rows);
    virtual void set_w(const _matrix& w);
    virtual void set_v(const _matrix& v);
    virtual void set_p(const _matrix& p);
    // Shader constants by scene-constant index (cbuffer_manager.h).
    virtual void cvar_set_matrix(u32, const _matrix&) {}
    virtual void cvar_set_vector(u32, const _vector&) {}
    virtual void cvar_set_array(u32, const _vector*, u32) {}
    virtual void cvar_set_int(u32, s32) {}
    // Vertex and index buffers (ogl_buffer.h).
    virtual buffer_ref mvb_create(u32) { return nullptr; }
    virtual buffer_ref ivb_create(u32) { return nullptr; }
    virtual void* mvb_lock(ogl_buffer*) { return nullptr; }
    virtual void mvb_unlock(ogl_buffer*, u32, u32) {}
    virtual void ivb_update(const void*, ogl_buffer*, u32) {}
    virtual buffer_ref mib_create(u32) { return nullptr; }
    virtual buffer_ref iib_create(u32) { return nullptr; }
    virtual void* mib_lock(ogl_buffer*) { return nullptr; }
    virtual void mib_unlock(ogl_buffer*, u32, u32) {}
    virtual void iib_update(const void*, ogl_buffer*, u32) {}
    virtual buffer_ref create_immutable_vb(u32, const void*, u32) { return nullptr; }
    virtual buffer_ref create_immutable_ib(u32, const void*, u32) { return nullptr; }
    // Textures (ogl_tex.h).
    virtual texture_ref create_mutable_texture(u32, const texture_dims&, const void*) { return nullptr; }
    virtual render_target_pair create_renderable_tex(u32, const texture_dims&) { return {}; }
    virtual u32 pformat_translate(u32 format) { return pformat::translate(format); }
    virtual u32 pformat_bytesize(u32 format) { return pformat::bytesize(format); }
    virtual ogl_resource* create_sbuffer(u32) { return nullptr; }
    virtual void set_sbuffer(u32, ogl_resource*) {}
    virtual void copy_resource(ogl_resource*, ogl_resource*) {}
    virtual void load_surface_from_RAM(ogl_tex*, u32, u32, const void*, u32) {}
    virtual void load_surface_from_surface(ogl_tex*, u32, ogl_tex*, u32, bool) {}
    virtual u32 load_surface_partial(ogl_tex*, u32, u32, const void*, u32, u32) { return 0; }
    virtual void* lock_surface(ogl_tex*, bool, bool, u32& pitch)
    {
        pitch = 0;
        return nullptr;
    }
    virtual void unlock_surface(ogl_tex*) {}
    // Writes BGRA pixels (`width` a row) into a rectangle of a texture's
    // first level, cut to the texture; on the context's thread.
    virtual void load_surface_region(ogl_tex*, u32, u32, u32, u32, const u32*) {}
    // Effects (ogl_effect.h, effect_blob.h): the linked effect of a cache
    // blob with exactly 18 technique entries; the sampler-uniform handles of
    // texture slots for one technique record; the programs of the listed
    // effects deleted (before a reload).
    virtual effect_ref effect_create(const gtl::intrusive_ptr<vfs::ireader>&, u_vector<utechnique>&)
    {
        return nullptr;
    }
    // Effects are never compiled from source: always null.
    virtual effect_ref effect_compile(vfs::ireader*, void*) { return nullptr; }
    virtual void effect_maphandles(const effect_ref&, const technique_record*, texture_slot*, u32) {}
    virtual void shader_disassemble() {}
    virtual void effects_reset_begin() {}
    virtual void effects_reset_end() {}
    virtual void shaders_reset() {}
    virtual void effects_destroy(const u_vector<effect_ref>&) {}
    virtual void readback_vbib(const readback_delegate&, void*, ogl_buffer*, ogl_buffer*) {}
    virtual float pixel_offset() { return 0.5f; }
    virtual bool lmblur_support() { return false; }
    // The immediate form of the recorder's set_shader: technique 0 for a null
    // name (or, with "!P", a name no technique has).
    virtual void set_shader(rshader* shader, const str_shared* technique_name);
    // Frame state and drawing.
    virtual void set_rtargets(ogl_tex*, ogl_tex*, ogl_tex*, ogl_tex*) {}
    virtual void set_effect(rshader*, s32) {}
    virtual void set_textures(utextureset*, float) {}
    // The key is passed by the address of its two words in the block.
    virtual void set_texture(const void*, ogl_tex*) {}
    virtual void set_clipplane(u32, const _plane*) {}
    virtual void set_viewport(s32, s32, s32, s32, float, float) {}
    virtual void set_filtering(s32, float) {}
    virtual void set_stencilref(s32) {}
    virtual void set_geometry(u32, ogl_buffer*, ogl_buffer*) {}
    // (primitive, base vertex, vertex count, first index, primitive count,
    // instance count, instance data offset, instance record size, flag)
    virtual void draw_instanced(u32, u32, u32, u32, u32, u32, u32, u32, bool) {}
    // (primitive, base vertex, vertex count, first index, primitive count)
    virtual void draw_indexed(u32, u32, u32, u32, u32) {}
    // (primitive, first vertex, primitive count)
    virtual void draw_nonindexed(u32, u32, u32) {}
    virtual void draw_squad(float) {}
    virtual void clear_rtv(const _vector&) {}
    virtual void clear_dsv(float, u8) {}
    // Device start-up; the base only marks the device initialised.
    virtual u32 initialize();
    virtual void release_context() {}
    virtual void capture_context(u32) {}
    virtual void destroy() {}
    virtual bool scene_begin() { return true; }
    virtual void scene_end() {}
    virtual video_context* video_context_create(u32, u32) { return nullptr; }
    // The video thread takes the video context before its first frame and
    // gives it back after its last one.
    virtual void video_context_enter(video_context*) {}
    virtual void video_context_leave(video_context*) {}
    virtual void video_context_destroy(video_context*) {}
    virtual bool video_render(video_context*, const video_fill_delegate&, const video_after_delegate&)
    {
        return true;
    }
    virtual void enable_depth_range(bool) {}
    virtual void set_depth_range(float, float) {}
    virtual u32 hw_id() { return 0; }
    virtual void list_resolutions(u_vector<resolution>&) {}
    virtual bool is_lockable_pformat(u32 format) { return pformat::lockable(format); }
    virtual ~cbackend_base();
    virtual u32 is_initialized() { return m_initialized; }

    // ---- outside the device interface ----
    // The replay's culling switch: false turns culling off for the next
    // indexed or instanced draw, true withdraws a request not yet used (the
    // light accumulation ends each light so).
    virtual void enable_culling(bool) {}
    // The uploads other threads asked for since the last replay; run first
    // by every block replay.
    virtual void delayed_process() {}

    u32 draw_calls() const { return m_draw_calls; }
    _occlusion_query_server* query_server() const { return m_queries; }
    _vertex_stream* vertex_stream() const { return m_stream; }
    ogl_buffer* quad_ib() const { return m_quad_ib.get(); }

    const _matrix& w() const { return m_w; }
    const _matrix& v() const { return m_v; }
    const _matrix& p() const { return m_p; }
    const _matrix& inv_w() const { return m_inv_w; }
    const _matrix& inv_v() const { return m_inv_v; }
    const _matrix& inv_p() const { return m_inv_p; }
    const _matrix& wv() const { return m_wv; }
    const _matrix& vp() const { return m_vp; }
    const _matrix& wvp() const { return m_wvp; }

    // The shared quad index buffer: for each of 2,048 quads with first vertex
    // v the indices v, v+1, v+2, v+3, v+2, v+1 (16 bits each).
    static constexpr u32 quad_count = 2048;
    static constexpr u32 quad_index_bytes = quad_count * 6 * 2;
    static void fill_quad_indices(u16* indices);

protected:
    // Makes the quad index buffer through create_immutable_ib.
    void create_qib();

    u32 m_draw_calls = 0;
    _occlusion_query_server* m_queries = nullptr;
    _vertex_stream* m_stream = nullptr;
    buffer_ref m_quad_ib;
    texture_ref m_back_buffer;
    texture_ref m_base_dsv;
    _matrix m_w, m_v, m_p;
    _matrix m_inv_w, m_inv_v, m_inv_p;
    _matrix m_wv, m_vp, m_wvp;
    u32 m_initialized = 0;
};

} // namespace urender
