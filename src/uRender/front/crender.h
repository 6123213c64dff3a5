#pragma once
// crender: the render front, the renderer behind g_render once the render
// library is initialised (urender_libinit installs the one instance, rimpl,
// and registers the renderer's console variables).
//
// Start-up (create, main thread, after the window exists) logs its loader
// steps "init_configuration", "backend-init", "color-anim",
// "particles-load", "stable-load", "fonts-load", "backend-start" in that
// order (loading the colour animations through canim_lib and the particle
// definitions on the way), starts the skeleton library and builds the
// renderer's servers; when the OpenGL device cannot start it answers false
// after "backend-init" and builds nothing more.
// destroy ends a video still playing and takes everything down again in
// the reverse order.
//
// The frame (crender_frame.cpp): the engine's main thread calls update
// (frame rate, the commit of the game's light and model changes, the frame
// camera, the HUD projection, draw_context), update_viewentity(false),
// render(0) and update_viewentity(true); the loader calls render(-1). The
// game half on the secondary thread calls update_sync before it touches
// lights or models: it returns once update's commit is done. Work that must
// wait for a frame with a level (a context reset, the full shader update,
// a shader reload) is requested by a flag and done there, at most one a
// frame. Every frame commits two finished streaming items, so their
// results (textures, packed saves, written files) reach the main thread
// whatever is drawn.
//
// The main view's passes (crender_passes.cpp) queue the frame's analysis
// (render_analysis.h) on the task pool after the depth pre-pass and wait
// for it before the lights: it reports drawn objects to the engine, bounds
// the far sun cascade's receivers and picks the motion-blur items.
//
// While a video plays the video thread owns the recorder: the frame only
// lets the texture server work. Video playback (crender_video.cpp) plays
// the playlist on the "video" thread.
//
// Before create() and after destroy() every frame operation but the
// streaming commit does nothing, so an engine made without a device
// (tests) runs its frames unharmed.
//
// Threads: the frame, start-up, tear-down and resets on the main thread,
// never concurrently; update_sync on the game's thread; resources on any
// thread (the servers they call lock).

#include <atomic>
#include <memory>
#include <vector>

#include "core/math/frustum.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/mutex.h"
#include "uRender/backend/textures/rtexture.h"
#include "uRender/effects/wmark_slot.h"
#include "uRender/fonts/font_library.h"
#include "uRender/front/render_analysis.h"
#include "uRender/front/render_options.h"
#include "uRender/front/render_owner.h"
#include "uRender/front/server.h"
#include "uRender/gather/render_items.h"
#include "uRender/lights/sun_renderer.h"
#include "uRender/models/mesh_server.h"
#include "uRender/sectors/sector_server.h"
#include "vEdiroz/engine/engine_camera.h"

class uobject;
class rshader;
namespace uspatial {
class entity;
}

namespace urender {

class light_server;
class rlight;
class rtx_server_pc;
class r_skybox;
class wmark_server;
class r_water;
class instancer;
class model_base;

// What the model drawing reads of the frame: written by update and by the
// HUD drawing, main thread.
// The object the camera views in a frame, held (one count, owner_hold) from
// the frame's start to its end, with its render part and spatial entry: the
// drawing reads these. Main thread.
class view_hold {
public:
    // Holds `viewed` (null: nothing) in place of what was held.
    void hold(irender_owner* viewed);
    explicit operator bool() const { return m_part != nullptr; }
    renderable* part() const { return m_part; }
    uspatial::entity* spatial() const { return m_spatial; }

private:
    owner_hold m_owner;
    renderable* m_part = nullptr;
    uspatial::entity* m_spatial = nullptr;
};

// Written by update (main thread) and, for the HUD projection, by the HUD
// drawing; read by the model drawing on the recording thread.
struct draw_context_t {
    _vector camera_position = {0, 0, 0, 1};
    _matrix hud_projection{};
    _matrix camera_projection{};
    u32 screen_width = 0;
    u32 screen_height = 0;
    // The mesh server's shared buffers, counted: the renderer's tear-down
    // releases them before the buffers go.
    urender::buffer_ref shared_vertices;
    urender::buffer_ref shared_indices;
    u32 particle_time_global = 0;
    u32 particle_time_async = 0;
};

class crender : public server {
public:
    crender();
    ~crender() override;

    // The back buffer's colour at every frame start.
    _vector clear_colour = {0, 0, 0, 1};

    // ---- start-up (crender.cpp) ----
    bool create() override;
    void destroy() override;
    bool created() const { return m_created; }
    // Around a change of the OpenGL context (the backend's context
    // handling): the light server's queries and lists, and the render
    // targets' own sizes.
    void reset_begin() override;
    void reset_end() override;
    // Copies the live render options into the renderer after refreshing
    // the supersampling factor and the vertical-sync switch.
    void init_configuration();
    const _render_options& options() const { return m_options; }
    // The option lists of the options menu, built on the first call.
    u_vector<enum_roption>* enumerate_options() override;

    // ---- the frame (crender_frame.cpp) ----
    void update() override;
    void update_viewentity(bool clear) override;
    void update_sync() override;
    void serialize() override;
    void render(presentation_mode mode) override;
    void reset_deffered() override;
    void reset_immediately() override;
    void mega_uber_update() override;
    void capture_context() override;
    float fps_measure(int* quality) override;
    float fps_current() override { return m_fps; }
    void switch_to_2d(const _matrix* matrix) override;
    void get_2d_matrix(_matrix& matrix) override;
    void ui_model(const _aabb3& bounds, const _matrix& transform, float scale, bool facing,
                  const gtl::intrusive_ptr<model>& model, const shader_ptr& shader, const _vector& colour,
                  const _vec4<float>& rectangle, float multiplier) override;
    // The commit of update alone (after a level's objects are loaded).
    void update_mt();
    // The render phase the drawing code reads: 0 main view, 1 reflection,
    // 2 and 3 shadow maps, 4 depth only. The flag does not change drawing.
    void phase(u32 value, bool flag);
    u32 phase() const { return m_phase; }
    // Switches the projection to the HUD's perspective and back; the
    // arguments keep the HUD and camera projections in between.
    void _setup_hud_matrices(_matrix& saved_hud, _matrix& saved_camera);
    void _discard_hud_matrices(const _matrix& saved_hud, const _matrix& saved_camera);
    // The frame's cameras: this frame's and the previous one's.
    const engine_camera& frame_camera() const { return m_camera; }
    const engine_camera& previous_camera() const { return m_camera_prev; }
    const _matrix& hud_projection() const { return m_hud_projection; }
    // Draws through the recorder's dynamic vertices (nothing without a
    // device or a shader).
    void draw_screen_quad(const shader_ptr& shader, const str_shared& technique,
                          const screen_vertex (&vertices)[4]) override;
    // The "ui" shaders of interface items, one per texture name, made on
    // first use and kept until destroy.
    bool ui_texture(const str_shared& texture, u32& width, u32& height) override;
    // The particle rules (uber_shader.h) over the effect's shader and texture
    // names; null when the cache has no such effect (particle_render_host.cpp).
    shader_ptr create_particles_shader(const str_shared& effect, const str_shared& texture) override;
    void draw_ui_quad(const str_shared& texture, const screen_vertex (&vertices)[4]) override;
    u32 ui_texture_resident(const str_shared& texture) override;
    void set_ui_params(const _vector& params) override;
    // The frames this renderer has drawn (videos excluded), and among them
    // the loading frames.
    u32 frames_drawn() const { return m_frames; }
    u32 loading_frames_drawn() const { return m_loading_frames; }

    // ---- gathering ----
    // Adds the model to the gathering with the owner's transform (its axes
    // normalised), tested against the context's frustum unless all_planes;
    // hud_mark tags it as a HUD model.
    void add_model(gather_context& context, const matrix_43T* transform, const gtl::intrusive_ptr<model>& model,
                   bool all_planes, bool hud_mark, renderable* owner) override;
    using server::add_model;
    // The main view's gathering job: the level adds its HUD models.
    void gather_hud(gather_context& context);
    // The spatial entry of the object the camera views this frame, or null.
    uspatial::entity* view_spatial() const { return m_view_entity.spatial(); }

    // ---- material-sorted drawing (gather/rsg_draw.cpp) ----
    using item_operation = fastdelegate::FastDelegate<void(r_item_std&)>;
    using batch_step = fastdelegate::FastDelegate<void()>;
    // Batched: at most the 5,120 heaviest items, in chunks of 512, grouped
    // by shader, technique, HUD mode, kind and placement, then material.
    // Empties and frees the list.
    void rsg_render_normal(r_item_list& list);
    // Item by item, heaviest first, between the environment-lit and the
    // normal ambient. Empties and frees the list.
    void rsg_render_sorted(r_item_list& list);
    // One item at once with `shader` (null: its model's).
    void rsg_render_single(r_item_std& item, rshader* shader);
    // A particle system's effects as HUD elements under the HUD projection;
    // false while a texture of theirs is not fully resident. Any other
    // model, or a system without effects, draws nothing and answers true.
    bool rsg_render_single_system(const matrix_43T* transform, const gtl::intrusive_ptr<model>& model) override;
    void _5D_sort_and_render(r_item_std* items, u32 count, bool primary);
    void _5D_sort_and_render_sorted(r_item_std* items, u32 count);
    void _5D_process_matching_materials(r_item_std* items, u32 count, const batch_step& begin,
                                        const item_operation& each, const batch_step& end);
    void _5D_process_matching_materials_and_compact(r_item_std* items, u32& count, const item_operation& each);
    // Moves the items not yet processed to the front, in order; the new end.
    static r_item_std* _5D_clean(r_item_std* items, u32 count);
    // One world box per item not yet processed, appended to `out`
    // (gather/rsg_volume_desc.cpp): the model's box, for an item with a
    // transform turned by its rotation (scale left out) and moved. Unless
    // `no_reserve`, room for every item is made first. A list that cannot
    // grow keeps the boxes it holds.
    static void rsg_gen_volume_desc(u_vector<_aabb3>& out, const r_item_list& items, bool no_reserve);
    void commit_level(r_item_std& item);
    void commit_dynamic_simple(r_item_std& item);
    void commit_dynamic_primary(r_item_std& item);
    void draw_setup(model_base* model, int instanced);
    void draw_setup_and_draw(model_base* model, int instanced);
    void draw_model(model_base* model);
    instancer& instancing() { return *m_instancer; }

    // ---- levels ----
    // ---- levels (crender_level.cpp) ----
    // On the loading thread: the wall marks, the material map, the light
    // map, the geometry and models, the sectors and the texture prefetch of
    // the level object's level, in this order.
    void level_load(const gtl::intrusive_ptr<vfs::ireader>& level) override;
    void level_postload() override;
    void level_unload() override;
    void unload_dynamic() override;
    void load_decals(const gtl::intrusive_ptr<vfs::ireader>& reader) override;
    // Attaches the decal in every sector whose geometry box it overlaps, to
    // the smallest hierarchy node that holds that part of it; sets its
    // flags 0x9000. False (flags unchanged) without sectors or when no
    // node holds it.
    bool add_decal(const gtl::intrusive_ptr<model>& decal) override;
    // To the level's wall-mark server; nothing without a level. Any
    // thread: the level's unload waits for an add in progress.
    void add_bulletmark(u16 frame, const _vector& point, const _vector& normal, float size, bool aligned,
                        const gtl::weak_ptr<uobject>& target, u16 bone, float angle, const _vector& extra) override;
    // The level's wall-mark server (null without a level), for the tests.
    wmark_server* wall_marks() const { return m_wmarks.server(); }
    const str_shared& level_folder() const { return m_level_folder; }

    // ---- models (crender_level.cpp) ----
    // `name` is a base name, optionally '@', a preset and ',' a modifier.
    // A model read from its file with presets makes the model of each of
    // its modificators as well (kept by the mesh server's cache).
    gtl::intrusive_ptr<model> model_create(const str_shared& name, const gtl::intrusive_ptr<vfs::ireader>& reader,
                                           u32 flags) override;
    mesh_server& meshes() { return m_meshes; }
    sector_server& sectors() { return m_sectors; }

    // ---- resources ----
    int quality_level() override;
    float cur_ssaa() override { return m_options.supersample; }
    texture_ptr create_texture_as_array(const char* name, u32 format, u32 width, u32 height, u32 layers,
                                        const void* data) override;
    texture_ptr create_texture_as_rt(const char* name, u32 format, u32 width, u32 height, u32 flags) override;
    void set_envmap(const char* name, const float colour[4]);
    void set_envmap(const str_shared& name, const _vec4<float>& factor) override;
    void get_envmap(str_shared& name, _vec4<float>& factor) const override;
    void set_color_cube(const str_shared& name, u32 unused) override;
    gtl::intrusive_ptr<light_proxy> create_light() override;
    void set_dao_base(float value) override;
    void set_player_light(const gtl::intrusive_ptr<light_proxy>& light) override;
    gtl::intrusive_ptr<font> create_font(const str_shared& name) override;
    gtl::intrusive_ptr<font> create_font_ext(const str_shared& name, const str_shared& second) override;
    void reload_fonts() override;
    void unload_fonts_ext() override;
    gtl::intrusive_ptr<model> model_create_particles(const str_shared& name) override;
    void model_destroy(model* dying) override;
    env_effect_base* create_env_effect(u32 kind) override;
    // The water zone's patch of this frame (any thread): registered unless
    // the sector is 0xFFFF, or names no sector of a level that has sectors
    // (a level without sectors is one space, its patches drawn as such).
    void add_water(u16 sector, _vec3<float>* polygon, water_config& config) override;
    // A new instance through the game's flares manager; null without one.
    gtl::intrusive_ptr<flares::instance> create_flares(const str_shared& name) override;
    // A new flares::renderer, owned by the caller.
    flares::manager* create_flares_manager() override;
    u16 sectors_count() override { return m_sectors.count(); }
    u32 get_level_portals(u_vector<portal_def>& portals) override { return m_sectors.level_portals(portals); }
    int portals_linked() override { return m_sectors.linked(); }
    void portal_throughput(u32 portal, float throughput) override { m_sectors.set_throughput(portal, throughput); }
    u16 get_sector_at_position(uspatial::collider& collider, const _vector& point) override;
    int is_stereo() override { return m_stereo; }
    void release_context() override;

    // ---- videos (crender_video.cpp) ----
    void play_video(const char* name) override;
    bool is_video_playing() override;
    bool is_video_async() override;
    void skip_video() override;
    void stop_video() override;

    // ---- the passes (crender_passes.cpp) ----
    // The main view's passes, from the depth pre-pass to the game's UI,
    // recorded between the frame's scene begin and end, for the main view's
    // gathering.
    void render_scene(gather_context& context);
    // The sun's cascades: their gatherings started (2, 1, 0) and later
    // drawn (2, 1, 0), leaving the frame camera's transforms set.
    void render_smap_sun_spawn();
    void render_smap_sun();
    void rpass_combine_setup();
    // Matrix constants 29 to 31: the cascades seen from the view.
    void set_sun_shadow_constants();
    void rpass_accum_sun();
    void rpass_combine_main();
    // The main view's opaque level geometry into depth first (gather/
    // rsg_draw.cpp).
    void rpass_zpass(gather_context& context);
    void rpass_forward(gather_context& context);
    // The player light's constants (33, 34, 37) for the forward pass; the
    // light, held, or null when none is set or committed.
    gtl::intrusive_ptr<rlight> set_player_light_constants();
    void rpass_distort(gather_context& context);
    // The per-object motion blur: the items sorted by weight, heaviest
    // first, drawn with their "lmblur" technique into "$acc" over the
    // camera's velocities. Empties and frees the list.
    void rpass_lmblur(r_item_list& items);
    void rpass_bloom();
    void rpass_postprocess();
    void rpass_gameui();
    // The user-interface passes of render_ui_and_stuff and render_loader.
    void rpass_mainmenu();
    void rpass_maploader(engine_camera& camera);
    void rpass_menu_maploader(engine_camera& camera);
    void rpass_console();
    void rpass_system_ui();

    // ---- the main view's analysis (render_analysis.h) ----
    // The job: the frame's copy of the main view's normal items through
    // the analyzer of this frame's sun and motion blur, its forward items
    // through the plain one, then the pending count down. Task pool.
    void r_analyze_primary();
    // Set while the frame's primary analysis job runs.
    bool analysis_pending() const { return m_analysis_pending.load(std::memory_order_acquire) != 0; }
    // Returns once the frame's analysis has ended, running queued jobs of
    // the engine's task pool meanwhile. Main thread.
    void wait_analysis();
    // The analysis' findings: read them after wait_analysis. The far
    // cascade crops to analysis().sun_receiver_bounds (valid when
    // receivers_valid()), in the space of the far cascade fit set below
    // before the job was queued.
    const analysis_result& analysis() const { return m_analysis; }
    // World to the far cascade's orthographic fit, which the next analysis
    // clips receivers into (identity until the far cascade sets it).
    void far_cascade_fit(const _matrix& fit) { m_analysis_frame.far_cascade = fit; }
    sun_renderer& sun() { return m_sun; }
    // Null before create and after destroy.
    r_water* water() const { return m_water.get(); }
    r_skybox* sky() const { return m_sky.get(); }
    // The servers: null before create and after destroy.
    light_server* lights() const { return m_lights.get(); }
    rtx_server_pc* targets() const { return m_targets.get(); }

private:
    // ---- frame stages (crender_frame.cpp) ----
    void render_internal(presentation_mode mode);
    void render_without_level();
    void render_level_frame();
    bool run_deferred_work();
    u32 main_view_mask() const;
    void render_ui_and_stuff(gather_context& context);
    u32 draw_instanced_run(r_item_std* items, u32 first, u32 count);
    bool draw_hud_effect(const matrix_43T* transform, model_base* effect);
    void render_loader();
    // After a model's file load: the model of each of its modificators,
    // made with the same reader and load parameters.
    void make_modificator_variants(const char* base, const char* preset, const gtl::intrusive_ptr<vfs::ireader>& reader,
                                   load_params& params);
    // Records a quad of four 28-byte vertices from the dynamic stream with
    // the shader (technique by name, or the first for null).
    void record_quad(rshader* shader, const str_shared* technique, const screen_vertex (&vertices)[4]);
    void record_scene_end();
    void measure_frame_rate();
    void copy_engine_camera();
    void build_hud_projection();
    void fill_draw_context();
    // The live options' supersampling factor and vertical-sync switch from
    // the console and the window, then the copy.
    void refresh_options();

    float m_fps = 30.0f;
    _render_options m_options;
    _render_options* m_live_options;
    u_vector<enum_roption> m_option_enums;
    gtl::intrusive_ptr<light_proxy> m_player_light;
    // The player light of the last forward pass: "$pl_light" takes a new
    // light's projected texture once. Released with the level.
    gtl::intrusive_ptr<rlight> m_prev_player_light;
    engine_camera m_camera_prev;
    engine_camera m_camera;
    _matrix m_hud_projection{};
    _matrix m_hud_view{};
    view_hold m_view_entity;
    int m_stereo = 0;
    gtl::intrusive_ptr<font> m_console_font;
    struct ui_shader {
        str_shared texture;
        shader_ptr shader;
        texture_ptr image;
    };
    // Looked up by the texture name's handle; an interface uses a handful.
    // The HUD's draw (main thread) and its pop-ups' preloads (the game's
    // thread) look up and add entries under m_ui_shaders_lock; a lookup
    // answers a copy, as a later addition may move the entries.
    u_vector<ui_shader> m_ui_shaders;
    threading::mutex m_ui_shaders_lock{"crender::ui_shaders"};
    ui_shader find_ui_shader(const str_shared& texture);
    frustum m_frustum;
    u32 m_phase = 0;
    // 0 no level, 1 loaded, 2 its first frame logged ("first-frame").
    u8 m_level_loaded = 0;
    // Queues the analysis over copies of the context's normal and forward
    // items.
    void start_analysis(gather_context& context, bool sun);
    // 1 from the analysis' queuing to the end of its job.
    std::atomic<u32> m_analysis_pending{0};
    bool m_analysis_sun = false;
    // The main view's items_normal and items_forward, copied for the
    // frame's analysis.
    r_item_list frame_items;
    r_item_list frame_forward_items;
    analysis_frame m_analysis_frame;
    // The receiver bounds and the items of the per-object motion blur.
    analysis_result m_analysis;
    // Kept by the motion-blur set-up.
    _vec4<float> m_rotation[2] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
    sector_server m_sectors;
    mesh_server m_meshes;
    std::unique_ptr<rtx_server_pc> m_targets;
    std::unique_ptr<r_skybox> m_sky;
    // The level's wall-mark server: adds come from any thread, the unload
    // from the level's.
    wmark_slot m_wmarks;
    std::unique_ptr<r_water> m_water;
    std::unique_ptr<instancer> m_instancer;
    std::unique_ptr<light_server> m_lights;
    sun_renderer m_sun;
    font_library m_fonts;
    str_shared m_level_name;
    str_shared m_level_folder;

    bool m_created = false;
    u32 m_frames = 0;
    u32 m_loading_frames = 0;
    str_shared m_envmap;
    _vec4<float> m_envmap_factor = {0, 0, 0, 0};

    // Colour cubes asked for by set_color_cube from any thread (level
    // graphs change them on the game half); the next level frame loads
    // them in the order asked on the main thread, which owns the grading
    // buffers. Written under m_color_cubes_lock.
    threading::spin_lock m_color_cubes_lock;
    std::vector<str_shared> m_color_cubes;
    void load_asked_color_cubes();
};

// The frame's state shared with the drawing code (main thread).
extern server::presentation_mode g_presentation_mode;
extern draw_context_t draw_context;

} // namespace urender

extern urender::crender rimpl;

// Registers the renderer's console variables and commands (once, from
// urender_libinit).
void u_render_initconsole();
