#pragma once
// cbackend_OGL: the OpenGL 4 core-profile device behind the command replay,
// the single global `backend_OGL`.
//
// It owns the context-dependent objects of the backend: the vertex array
// object and the vertex declarations, the render-target framebuffer, the
// dynamic vertex stream, the quad index buffer, the occlusion queries and
// the constant blocks' buffers (cbuffer_manager.h), and it makes and feeds
// buffers and textures (ogl_buffer.h, ogl_tex.h). It links effects from the
// shader cache's blobs (shader_cache.h, ogl_effect.h) and keeps the state
// tables the cache fills (render_states.h).
//
// Frame state is a lazy cache: the setters record the wanted technique,
// texture set and geometry and raise dirty bits; each draw applies what is
// dirty (technique, then textures, then geometry), uploads the constant
// blocks the program reads that have been written, and issues one draw
// call. Without a technique (no shader cache) draws draw nothing.
//
// The owner thread is the thread whose context is current for device work.
// GL work asked for on another thread is deferred: delayed_upload queues it
// and the next replay runs it (delayed_process) on the owner thread.
//
// Start-up: hw_start, on the thread whose context is current, loads the
// entry points and makes the device objects; hw_stop releases them while the
// context still lives. Without a started device, resource objects are still
// made (with their main-memory copies) and get their OpenGL objects at their
// first upload once a device runs.
//
// Threads: the replay calls under backend_lock; resource operations may come
// from any thread.

#include <atomic>

#include "core/containers/u_svector.h"
#include "core/containers/u_vector.h"
#include "core/threading/mutex.h"
#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/device/ogl_resource.h"
#include "uRender/backend/device/render_states.h"
#include "uRender/backend/shaders/rshader.h"

struct SDL_Window;

namespace urender {

class cvar_sceneglobals;

class cbackend_OGL final : public cbackend_base {
public:
    // Dirty bits of the lazy state cache.
    static constexpr u32 dirty_textures = 2;
    static constexpr u32 dirty_technique = 4;
    static constexpr u32 dirty_geometry = 8;
    // The user-interface model depth workaround of some drivers.
    static constexpr u32 dirty_ui_model = 0x10;
    static constexpr u32 texture_units = 32;
    static constexpr u32 max_clipplanes = 6;

    // Kinds of deferred work.
    enum upload_kind : u32 {
        upload_texture = 1,
        upload_buffer = 2,
        delete_texture = 3,
        delete_buffer = 4,
    };

    // A vertex declaration: the routine that sets up the attribute arrays
    // and the vertex size it was registered with.
    struct declaration {
        fastdelegate::FastDelegate<void()> plain;
        fastdelegate::FastDelegate<void(u32)> instanced;
        u32 size = 0;
    };
    static constexpr u32 max_declarations = 32;

    cbackend_OGL() = default;
    ~cbackend_OGL() override;

    // ---- buffers ----
    buffer_ref mvb_create(u32 size) override;
    buffer_ref ivb_create(u32 size) override { return mvb_create(size); }
    void* mvb_lock(ogl_buffer* buffer) override;
    void mvb_unlock(ogl_buffer* buffer, u32 offset, u32 size) override;
    // Writes `size` bytes of data into the buffer's copy and uploads it.
    void ivb_update(const void* data, ogl_buffer* buffer, u32 size) override;
    buffer_ref mib_create(u32 size) override;
    buffer_ref iib_create(u32 size) override { return mib_create(size); }
    void* mib_lock(ogl_buffer* buffer) override { return mvb_lock(buffer); }
    void mib_unlock(ogl_buffer* buffer, u32 offset, u32 size) override { mvb_unlock(buffer, offset, size); }
    void iib_update(const void* data, ogl_buffer* buffer, u32 size) override { ivb_update(data, buffer, size); }
    buffer_ref create_immutable_vb(u32 size, const void* data, u32 flag) override;
    buffer_ref create_immutable_ib(u32 size, const void* data, u32 flag) override;
    void readback_vbib(const readback_delegate& function, void* context, ogl_buffer* vb, ogl_buffer* ib) override;

    // ---- textures ----
    texture_ref create_mutable_texture(u32 format, const texture_dims& dims, const void* data) override;
    render_target_pair create_renderable_tex(u32 format, const texture_dims& dims) override;
    void copy_resource(ogl_resource* destination, ogl_resource* source) override;
    // Copies at most the level's size.
    void load_surface_from_RAM(ogl_tex* texture, u32 level, u32 ignored, const void* data, u32 length) override;
    void load_surface_from_surface(ogl_tex* destination, u32 destination_level, ogl_tex* source,
                                   u32 source_level, bool swap) override;
    u32 load_surface_partial(ogl_tex* texture, u32 layer, u32 level, const void* data, u32 length,
                             u32 offset) override;
    // Holds backend_lock until unlock_surface; null (and no lock) for a
    // texture without read-back buffer.
    void* lock_surface(ogl_tex* texture, bool read, bool read_write, u32& pitch) override;
    void unlock_surface(ogl_tex* texture) override;
    void load_surface_region(ogl_tex* texture, u32 x, u32 y, u32 width, u32 height, const u32* bgra) override;

    // ---- shader constants (cbuffer_manager.h) ----
    void cvar_set_matrix(u32 index, const _matrix& m) override;
    void cvar_set_vector(u32 index, const _vector& v) override;
    void cvar_set_array(u32 index, const _vector* rows, u32 count) override;
    void cvar_set_int(u32 index, s32 value) override;

    // ---- transforms: the base's state, then the matrix constants ----
    void set_w(const matrix_43T& rows) override;
    void set_w(const _matrix& w) override;
    void set_v(const _matrix& v) override;
    void set_p(const _matrix& p) override;

    // ---- effects (ogl_effect.h) ----
    // One record per technique of the blob, not linked yet; a damaged blob
    // gives an effect without techniques.
    effect_ref effect_create(const gtl::intrusive_ptr<vfs::ireader>& blob, u_vector<utechnique>& techniques) override;
    // Each slot's handle: the location of the first sampler uniform named
    // like the slot ("t_x", "s_x" or "s_x_local") with bit 31 set; 0 when
    // there is none or the slot name came earlier in the list.
    void effect_maphandles(const effect_ref& effect, const technique_record* record, texture_slot* slots,
                           u32 count) override;
    void effects_destroy(const u_vector<effect_ref>& effects) override;
    // Links the technique's program unless it is linked already, under
    // backend_lock. Called where a technique is first used: its texture set
    // is mapped or it is applied for a draw. A thread without an OpenGL
    // context of its own (the level loader's) links in the device's link
    // context (made by hw_start); false, nothing linked, without one.
    bool link_on_first_use(const technique_record& record);

    // ---- frame state ----
    float pixel_offset() override { return 0.0f; }
    bool lmblur_support() override { return true; }
    // The technique the next draw applies; the same one again changes
    // nothing. `ui_model`: the shader's name holds "ui_model".
    void select_technique(const technique_record* technique, bool ui_model);
    // The shader's technique `index`; a technique without a record (or no
    // shader) leaves the device without one, and draws draw nothing.
    void set_effect(rshader* shader, s32 index) override;
    const technique_record* technique() const { return m_technique; }
    void set_textures(utextureset* textures, float value) override;
    void enable_culling(bool on) override;
    void set_viewport(s32 x, s32 y, s32 width, s32 height, float min_depth, float max_depth) override;
    // The depth-bounds limit of the light shading: pixels whose stored
    // depth lies outside the light volume's interval are not shaded.
    // `near_depth` and `far_depth` are projected depths (0 at the near
    // plane, 1 at the far), taken to the window's depths; setting turns the
    // limit on, enable_depth_range(false) off. Without the extension both
    // do nothing.
    void enable_depth_range(bool on) override;
    void set_depth_range(float near_depth, float far_depth) override;
    void set_clipplane(u32 count, const _plane* planes) override;
    void set_rtargets(ogl_tex* colour0, ogl_tex* colour1, ogl_tex* colour2, ogl_tex* depth) override;
    void clear_rtv(const _vector& colour) override;
    void clear_dsv(float depth, u8 stencil) override;
    void draw_indexed(u32 primitive, u32 base_vertex, u32 vertex_count, u32 first_index,
                      u32 primitive_count) override;
    void draw_nonindexed(u32 primitive, u32 first_vertex, u32 primitive_count) override;
    void draw_instanced(u32 primitive, u32 base_vertex, u32 vertex_count, u32 first_index, u32 primitive_count,
                        u32 instance_count, u32 instance_offset, u32 instance_stride, bool flag) override;
    // Stores the declaration and references to the buffers; binding happens
    // at the next draw.
    void set_geometry(u32 declaration, ogl_buffer* vb, ogl_buffer* ib) override;
    void delayed_process() override;

    // ---- context, start-up and frames (backend_OGL_context.cpp) ----
    // The whole start-up on the engine's window (main thread, once): the
    // context, the OpenGL 4.0 check, hw_start, the default shader, the
    // start-up videos, the shader manager and texture server, then every
    // cached effect linked while "plwait" plays. A context below 4.0, an
    // unreadable version or vendor, or a missing entry point logs
    // start_failure_text as a "!" line (and shows it in a box when a
    // display exists) and ends the process with a non-zero status.
    u32 initialize() override;
    // After a display or window change: texture reset, swap interval from
    // the renderer's vsync setting, the renderer's reset round the
    // supersampling, under backend_lock.
    void capture_context(u32 ignored) override;
    // The renderer's tear-down: hw_stop.
    void destroy() override { hw_stop(); }
    // Under backend_lock, at the start of each frame: the main context back
    // on the window after a video, the dynamic stream from 0, the default
    // shader, the scene constants.
    bool scene_begin() override;
    // The recorded end of a frame: gamma when changed, engine bookkeeping,
    // the buffer swap.
    void scene_end() override;
    // Main thread: a context for the video thread that shares this one's
    // objects, with the "$video" texture array and the "video" shader. The
    // main context moves to a hidden 1x1 window (it links and uploads
    // there) until the next scene_begin, leaving the window to the video
    // context. Null when no context can be made.
    video_context* video_context_create(u32 width, u32 height) override;
    // On the video thread before its first frame: the video context current
    // on the window (swap interval 0), the calling thread the owner, a
    // vertex array of its own.
    void video_context_enter(video_context* context) override;
    // On the video thread after its last frame: its vertex array deleted,
    // the context released, the previous owner restored.
    void video_context_leave(video_context* context) override;
    // Any thread, after leave: the shader, the texture and the context go.
    void video_context_destroy(video_context* context) override;
    // On the video thread (backend_OGL_video.cpp): fills the "$video"
    // texture through `fill`, draws it over the back buffer with the
    // "video" shader, calls `after` (subtitles) and presents the frame.
    bool video_render(video_context* context, const video_fill_delegate& fill,
                      const video_after_delegate& after) override;
    // The aspect factor the video shader letterboxes with: the screen's
    // aspect over the video's 16:9. 16:9 itself gives 0.9, as does every
    // factor from 0.9 up: no bars; wider screens stay below 1, so that the
    // factor remains the fraction of the depth value it travels in.
    static float video_aspect_factor(float screen_aspect);

    // The start-up checks on the strings the driver reports.
    // True for "major.minor..." at least 4.0 (any number of digits).
    static bool version_supported(const char* version);
    // "ATI Technologies Inc." or a vendor that begins with "ATI ".
    static bool ati_vendor(const char* vendor);
    // Mesa's software rasterisers: a renderer string that names "llvmpipe"
    // or "softpipe".
    static bool software_renderer(const char* renderer);
    static constexpr const char* start_failure_title = "Velda: Halvern";
    static constexpr const char* start_failure_text =
        "OpenGL 4.0 or later has not been found. Please make sure that your video card and driver support "
        "OpenGL 4.0";

    bool vendor_workaround() const { return m_vendor_workaround; }
    // The context renders in software (Mesa's llvmpipe or softpipe): the
    // samplers then filter without anisotropy (sampler_anisotropy).
    bool software_rasteriser() const { return m_software_rasteriser; }
    // The default shader selected at every scene begin ("_default").
    rshader* default_shader() const { return m_default_shader.get(); }
    // The gamma last applied to the display (0 before the first frame end).
    float applied_gamma() const { return m_applied_gamma; }
    // The main context sits on the hidden window while a video plays.
    bool main_context_parked() const { return m_parked; }
    // The scene constants (null before initialize).
    cvar_sceneglobals* sceneglobals() const { return m_sceneglobals; }
    // Runs at every frame end right before the swap, while the frame is
    // still in the back buffer (screen captures); may be empty.
    void set_present_hook(const fastdelegate::FastDelegate<void()>& hook) { m_present_hook = hook; }

    // ---- start-up ----
    // On the thread whose context is current: entry points, owner thread,
    // constant blocks, vertex array and declarations, framebuffer object,
    // dynamic stream, quad index buffer, occlusion queries. False when an
    // entry point is missing.
    bool hw_start();
    // Releases what hw_start made and every deferred record; the context
    // must still be current.
    void hw_stop();

    // ---- ownership and deferred work ----
    bool owns_context() const;
    bool has_context() const { return m_owner.load(std::memory_order_acquire) != 0; }
    u32 owner_thread() const { return m_owner.load(std::memory_order_acquire); }
    void set_owner_thread(u32 thread) { m_owner.store(thread, std::memory_order_release); }
    void raise_dirty(u32 bits) { m_dirty |= bits; }
    u32 dirty() const { return m_dirty; }

    // Queues deferred work; returns its position in the list. `done`, when
    // given, is set to 1 once the work has run.
    u32 delayed_upload(ogl_resource* resource, u32 kind, u32 a, u32 b, std::atomic<u32>* done);
    // Deletes an OpenGL object now on the owner thread, later from another
    // thread, not at all without a context.
    void release_gl_object(u32 kind, u32 name);
    u32 pending_uploads();

    // ---- vertex declarations ----
    // Fills both declaration tables (once, at start-up).
    void v_register();
    void apply_declaration(u32 id);
    void apply_instanced_declaration(u32 id, u32 instance_offset);
    const declaration& plain_declaration(u32 id) const { return m_plain[id]; }
    u32 plain_count() const { return m_plain_count; }
    u32 instanced_count() const { return m_instanced_count; }
    const declaration& instanced_declaration(u32 id) const { return m_instanced[id]; }

    u32 geometry_declaration() const { return m_geometry_declaration; }
    ogl_buffer* geometry_vb() const { return m_vb.get(); }
    ogl_buffer* geometry_ib() const { return m_ib.get(); }
    u32 vertex_array() const { return m_vertex_array; }
    u32 framebuffer() const { return m_framebuffer; }

    // ---- state tables (render_states.h), filled by the shader cache ----
    u_svector<sampler_record, max_sampler_states>& samplers() { return m_samplers; }
    u_svector<blend_record, max_blend_states>& blends() { return m_blends; }
    u_svector<depth_stencil_record, max_depth_stencil_states>& depth_stencils() { return m_depth_stencils; }
    // Deletes the sampler objects and empties the three tables.
    void clear_state_tables();
    // The texture target last bound on each unit (0: never used).
    const u32* unit_targets() const { return m_unit_targets; }
    void set_vendor_workaround(bool on) { m_vendor_workaround = on; }

private:
    // video_context_create's part under backend_lock: the context itself.
    video_context* video_gl_context_create(u32 width, u32 height);
    struct upload_record {
        gtl::intrusive_ptr<ogl_resource> resource;
        u32 kind;
        u32 a;
        u32 b;
        std::atomic<u32>* done;
    };

    void run_record(const upload_record& record);
    // The device's own constants, looked up once at start-up.
    enum constant : u32 {
        c_w, c_v, c_p, c_iw, c_iv, c_ip, c_wv, c_vp, c_wvp, c_ivp, c_surf_params, c_surf_color, c_clipplanes,
        constant_count
    };
    void look_up_constants();
    // Applies what is dirty; false (nothing to draw with) without a technique.
    bool prepare_draw();
    void commit_constants();
    // Consumes the one-shot no-culling flag: culling is off until the caller
    // enables it again after its draw.
    bool take_no_culling();
    void apply_technique();
    u32 choose_unit(u32 next, u32 target);
    void attach_depth(ogl_tex* depth);
    void apply_blend(const technique_record& technique);
    void apply_depth_stencil(const technique_record& technique);
    void bind_textures();
    void bind_geometry();
    void write_inverse_vp();
    buffer_ref create_buffer(u32 target, u32 size);
    buffer_ref create_filled(u32 target, u32 size, const void* data);

    // Steps of initialize.
    bool create_context();
    void apply_swap_interval(bool vsync);
    void check_driver();
    void create_device_objects();
    void create_default_shaders();
    void start_resources();
    void precompile_effects();
    [[noreturn]] void start_failure(bool leave_fullscreen);
    void apply_gamma();
    void unpark_main_context();
    // The link context: made on the main thread while the main context is
    // current (so that the two share their objects), on a hidden 1x1 window
    // of its own; taken by one thread at a time under backend_lock.
    void make_link_context();
    void release_link_context();

    void* m_context = nullptr;
    u32 m_main_thread = 0;
    cvar_sceneglobals* m_sceneglobals = nullptr;
    fastdelegate::FastDelegate<void()> m_present_hook;
    // The hidden 1x1 window the main context sits on during a video.
    SDL_Window* m_park_window = nullptr;
    bool m_parked = false;
    SDL_Window* m_link_window = nullptr;
    void* m_link_context = nullptr;
    // The linked programs by their pair of compiled shaders, under
    // backend_lock: techniques that differ only by their states (blend,
    // depth, stencil, culling, samplers) draw with one program, linked once
    // (the driver keeps about 1 MB per program); `users` counts the linked
    // records, the last one given back deletes the program.
    struct shared_program {
        u32 generation = 0;
        u32 shaders[2] = {};
        u32 program = 0;
        u32 users = 0;
    };
    u_vector<shared_program> m_programs;
    // The program for the record's shaders, linked unless shared; under
    // backend_lock, in a current context.
    u32 program_for(const technique_record& record);
    void link_technique(const technique_record& record);
    void give_back_program(u32 program);
    float m_applied_gamma = 0;
    rshader_ref m_default_shader;
    std::atomic<u32> m_owner{0};
    const technique_record* m_technique = nullptr;
    utextureset* m_textures = nullptr;
    float m_texture_value = 0;
    u_svector<sampler_record, max_sampler_states> m_samplers;
    u_svector<blend_record, max_blend_states> m_blends;
    u_svector<depth_stencil_record, max_depth_stencil_states> m_depth_stencils;
    u32 m_unit_targets[texture_units] = {};
    _matrix m_ivp;
    u32 m_constants[constant_count] = {};
    bool m_no_culling = false;
    bool m_vendor_workaround = false;
    bool m_software_rasteriser = false;
    u32 m_dirty = 0;
    u32 m_geometry_declaration = 0;
    buffer_ref m_vb;
    buffer_ref m_ib;
    declaration m_plain[max_declarations];
    u16 m_plain_count = 0;
    declaration m_instanced[max_declarations];
    u16 m_instanced_count = 0;
    u32 m_framebuffer = 0;
    u32 m_vertex_array = 0;
    threading::spin_lock m_upload_lock;
    u_vector<upload_record> m_uploads;
};

} // namespace urender

extern urender::cbackend_OGL backend_OGL;
