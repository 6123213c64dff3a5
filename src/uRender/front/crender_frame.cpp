// The renderer's frame: update, the view entity, the game half's wait for
// the commit, render's stages, the deferred resets and reloads, the frame
// rate, the HUD matrices, screen-space drawing and ui_model.
//
// One engine frame on the main thread: update (the commit of lights and
// models between sync_commit_frame 0 and 1), update_viewentity(false),
// render, update_viewentity(true). Meanwhile the game half on the secondary
// thread waits in update_sync until the commit is done, helping the task
// pool. Everything else here runs on the main thread.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/fs/streaming.h"
#include "core/log/log.h"
#include "core/strings/u_string.h"
#include "core/threading/taskpool.h"
#include "core/threading/thread.h"
#include "particles/particle_manager.h"
#include "sound/sound_manager.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/stream/backend_replay.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/effects/r_skybox.h"
#include "uRender/effects/r_water.h"
#include "uRender/effects/ssa.h"
#include "uRender/front/crender.h"
#include "uRender/front/frame_math.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/front/texture.h"
#include "uRender/gather/gather_context.h"
#include "uRender/gather/render_items.h"
#include "uRender/gather/rsg_draw.h"
#include "uRender/lights/light_server.h"
#include "uRender/models/model_base.h"
#include "uRender/models/model_soft.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/window/window.h"

namespace urender {

server::presentation_mode g_presentation_mode = 0;
draw_context_t draw_context;

namespace {

// Finished streaming items the renderer commits each frame, as the frame of
// an inactive application does.
constexpr s32 frame_commits = 2;

// The main view's gathering: sectors (0x4), entities (0x8) and the primary
// view (0x40), with its count hint (primary views keep their counts in
// primary_counters instead).
constexpr u32 main_view_flags = 0x4E;
u16 main_view_hint = 0;

// The frame's camera into the scene inputs, where the scene constants, the
// sky lighting (its coefficients turn into view space) and the light
// server read it.
void publish_scene_view(const engine_camera& camera)
{
    frame_view& view = scene_view();
    view.camera_position = camera.position;
    view.view = camera.view_matrix;
    view.projection = camera.projection;
    view.far_plane = camera.far_distance;
    scene_camera().view = camera.view_matrix;
}

// ---- deferred work: asked for by a flag, done by the next frame with a
// level, at most one a frame ----
bool do_reset = false;
bool do_mega_update = false;
u_string<32> do_shaders_reload;

// 0 while update commits the game's light and model changes. The main
// thread stores with release after the commit, the game half loads with
// acquire, so what the commit wrote is visible to the game once it sees 1.
// It starts at 1: a game half that runs before the first update (a load on
// the secondary thread while the main thread only draws loading frames)
// has no commit to wait for, and waiting would hold both threads.
std::atomic<int> sync_commit_frame{1};

// ---- frame rate ----
constexpr u32 seria_size = 16;
constexpr u32 measure_size = 256;
u32 fps_seria[seria_size] = {};
u32 fps_seria_it = 0;
bool fps_measure1 = false;
float fps_measure_r[measure_size] = {};
u32 fps_measure_it = 0;

// ---- console ----
constexpr u8 variable_flags = uconsole::command::flag_enabled;

s32 r_safe_area = 0;
s32 ui_center = 1;
s32 ui_lod = 1;
uconsole::cmd_integer s_safe_area("r_safe_area", variable_flags, &r_safe_area, 0, 1);
uconsole::cmd_integer s_ui_center("ui_center", variable_flags, &ui_center, 0, 1);
uconsole::cmd_integer s_ui_lod("ui_lod", variable_flags, &ui_lod, 0, 2);

// "r_shaders_reload <filter>": the next frame with a level reloads the
// shaders the filter selects, or all of them for "1".
class cmd_shaders_reload final : public uconsole::command {
public:
    cmd_shaders_reload()
        : command("r_shaders_reload", uconsole::command::flag_enabled | uconsole::command::flag_lower_case)
    {
    }
    void execute(const char* arguments) override { do_shaders_reload = arguments; }
    void status(uconsole::status_text& text) override { text[0] = 0; }
};
cmd_shaders_reload s_shaders_reload;

// "r_mega_update": the next frame with a level updates every shader and,
// when the supersampling or the vertical sync changed, the context.
class cmd_mega_update final : public uconsole::command {
public:
    cmd_mega_update()
        : command("r_mega_update", uconsole::command::flag_enabled | uconsole::command::flag_empty_arguments)
    {
    }
    void execute(const char*) override { do_mega_update = true; }
};
cmd_mega_update s_mega_update;

// The renderer is one of the four parties that end the game's frame.
void report_frame_end(const char* label)
{
    if (g_game)
        g_game->on_frame_end(label);
}

void commit_streaming()
{
    if (g_streamer)
        g_streamer->commit(frame_commits);
}

// The console float "r_supersample", 1.0 when it does not exist.
float console_supersample()
{
    uconsole::cmd_float* variable = console()->get_float("r_supersample");
    return variable ? variable->get_value() : 1.0f;
}

// The vertical-sync switch of the options: on in a full-screen window with
// the "r_vsync" bit of g_commonflags, outside benchmark mode.
u32 vsync_switch()
{
    constexpr u32 vsync_flag = 0x10;
    return !g_benchmark && (g_commonflags & vsync_flag) && !engine.window().windowed() ? 1u : 0u;
}

} // namespace

// ---- options -----------------------------------------------------------------

void crender::refresh_options()
{
    m_live_options->supersample = console_supersample();
    m_live_options->vsync = vsync_switch();
    m_options = *m_live_options;
    // The backend reads the settings record, never the options: it mirrors
    // the copy the frame works with.
    g_render_settings.quality_level = m_options.quality_level;
    g_render_settings.high_anisotropy = m_options.af_level;
    g_render_settings.vsync = m_options.vsync;
}

void crender::init_configuration() { refresh_options(); }

// ---- update ------------------------------------------------------------------

void crender::update()
{
    measure_frame_rate();
    if (m_sky)
        m_sky->update();
    m_meshes.swap_visibility_lists();
    // The skeletal models that asked for their boxes in the last game half,
    // done before the scheduler's commit and the next game half pose their
    // bones again, and before the gathering reads the boxes.
    m_meshes.run_visibility_jobs();
    update_mt();
    engine.camera().approach_step(engine.timing().delta());
    copy_engine_camera();
    build_hud_projection();
    fill_draw_context();
}

void crender::update_mt()
{
    sync_commit_frame.store(0, std::memory_order_relaxed);
    if (m_lights)
        m_lights->commit();
    m_meshes.serial_update();
    sync_commit_frame.store(1, std::memory_order_release);
}

void crender::measure_frame_rate()
{
    fps_seria[fps_seria_it % seria_size] = engine.timing().raw_delta_us();
    ++fps_seria_it;
    u64 sum = 0;
    u32 count = 0;
    for (u32 sample : fps_seria) {
        sum += sample;
        count += sample != 0;
    }
    m_fps = sum ? float(double(count) * 1000000.0 / double(sum)) : 30.0f;
    if (fps_measure1 && count && fps_seria_it % seria_size == 0)
        fps_measure_r[fps_measure_it++ % measure_size] = float(double(sum) / count / 1000.0);
}

void crender::copy_engine_camera()
{
    m_camera_prev = m_camera;
    m_camera = engine.camera();
    if (engine.warmup[0])
        m_camera.build_precache_frame();
    publish_scene_view(m_camera);
}

void crender::build_hud_projection()
{
    m_hud_projection = perspective(engine.hud_fov() * m_camera.fov, m_camera.aspect, r_near_plane,
                                   m_camera.far_distance);
    m_hud_view = identity();
}

void crender::fill_draw_context()
{
    draw_context.camera_position = m_camera.position;
    draw_context.hud_projection = m_hud_projection;
    draw_context.camera_projection = m_camera.projection;
    draw_context.screen_width = engine.window().width();
    draw_context.screen_height = engine.window().height();
    draw_context.shared_vertices = m_meshes.vertex_buffer();
    draw_context.shared_indices = m_meshes.index_buffer();
    draw_context.particle_time_global = g_particles->time_global();
    draw_context.particle_time_async = g_particles->time_async();
}

float crender::fps_measure(int* quality)
{
    if (!quality) {
        fps_measure1 = true;
        fps_measure_it = 0;
        fps_measure_r[0] = 0;
        return 1000.0f;
    }
    fps_measure1 = false;
    *quality = int(m_options.quality_level);
    double sum = 0;
    u32 count = 0;
    for (float sample : fps_measure_r) {
        sum += sample;
        count += sample != 0;
    }
    return count ? float(1000.0 * count / sum) : 1000.0f;
}

// ---- the view entity and the game half's wait ----------------------------------

void view_hold::hold(irender_owner* viewed)
{
    m_owner.hold(viewed);
    m_part = m_owner ? m_owner->owner_renderable() : nullptr;
    m_spatial = m_owner ? m_owner->owner_spatial() : nullptr;
}

void crender::update_viewentity(bool clear)
{
    m_view_entity.hold(!clear && g_level ? g_level->viewed_render_owner() : nullptr);
}

void crender::update_sync()
{
    threading::taskpool& pool = engine.pool();
    while (sync_commit_frame.load(std::memory_order_acquire) == 0) {
        if (!pool.execute_nrm() && !pool.execute_sep())
            threading::yield(0);
    }
}

void crender::serialize() { backend_mt.serialize(backend_mt.fence()); }

// ---- render --------------------------------------------------------------------

void crender::render(presentation_mode mode)
{
    render_internal(mode);
}

// Every frame commits two of the streaming server's finished items, so that
// their results reach the main thread whether or not anything is drawn.
void crender::render_internal(presentation_mode mode)
{
    if (mode == pm_loader) {
        model_soft::update_vbibs();
        render_loader();
        return;
    }
    g_presentation_mode = mode;
    if (!m_created) {
        commit_streaming();
        return;
    }
    if (is_video_playing()) {
        gres_texture()->update();
        commit_streaming();
        threading::yield(10);
        report_frame_end("crender::render/V");
        return;
    }
    // The first frame after a video that ended by itself takes back its
    // pause; later frames find it stopped and do nothing.
    stop_video();
    if (!g_level)
        render_without_level();
    else
        render_level_frame();
}

void crender::record_scene_end()
{
    backend_mt.call(backend_layer::call_delegate::bind<&cbackend_base::scene_end>(backend_mt.device()));
}

// No report to the game: without a level no game frame waits for one.
void crender::render_without_level()
{
    commit_streaming();
    load_asked_color_cubes();
    gres_texture()->update();
    {
        threading::scoped_lock<threading::mutex> hold(backend_lock);
        backend_mt.device()->scene_begin();
    }
    backend_mt.set_rtargets(nullptr, nullptr, nullptr, nullptr);
    backend_mt.clear_color(clear_colour);
    rpass_console();
    record_scene_end();
    backend_mt.kickoff(false);
    serialize();
    ++m_frames;
}

void crender::render_level_frame()
{
    m_sectors.update(m_camera.position, r_near_plane);
    // Every level frame is a warm-up frame, drawn or not: loaders and saved
    // games wait for the count to end.
    if (engine.warmup[0])
        --engine.warmup[0];
    if (m_sectors.current_sector() == sector_server::none && !m_sectors.no_sector) {
        report_frame_end("crender::render/1");
        commit_streaming();
        return;
    }
    m_water->clear_patches();
    m_frustum.do_construct_from_matrix44(m_camera.view_projection, 0x1F);
    m_frustum._finalize();
    update_sync();
    run_deferred_work();
    ssa_initialize_frame();
    gather_context context(main_view_hint, gather_context::kind_main, m_sectors.current(), &m_frustum, m_camera.view_projection,
                           m_camera.position, main_view_flags, main_view_mask(), {});
    backend_mt.task(backend_layer::call_delegate::bind<&gather_context::gather_primary>(&context));
    model_soft::update_vbibs();
    commit_streaming();
    load_asked_color_cubes();
    gres_texture()->update();
    m_lights->update();
    {
        threading::scoped_lock<threading::mutex> hold(backend_lock);
        backend_mt.device()->scene_begin();
    }
    m_lights->flush_loccq();
    backend_mt.set_rtargets(nullptr, nullptr, nullptr, nullptr);
    backend_mt.clear_color(clear_colour);
    if (g_level)
        render_scene(context);
    // A water job the scene did not wait for must not outlive the frame's
    // objects, nor a reflection start gathering once the drawing is done.
    m_water->end_frame();
    backend_mt.kickoff(false);
    render_ui_and_stuff(context);
    record_scene_end();
    backend_mt.kickoff(false);
    report_frame_end("crender::render/2");
    serialize();
    m_view_entity.hold(nullptr);
    ++m_frames;
}

// The main view gathers the sectors' geometry and the objects of the
// spatial database, with the lights when the light server needs them; it
// starts in backend order (gather_primary), not at construction.
u32 crender::main_view_mask() const
{
    constexpr u32 primary_entities = 0x10009;
    constexpr u32 lights = 0x4;
    return primary_entities | (m_lights->need_lights() ? lights : 0);
}

// At most one of the deferred jobs a frame; true when one ran.
bool crender::run_deferred_work()
{
    if (do_mega_update) {
        if (do_reset)
            reset_immediately();
        else
            mega_uber_update();
        do_mega_update = do_reset = false;
        return true;
    }
    if (do_reset) {
        reset_immediately();
        do_mega_update = do_reset = false;
        return true;
    }
    if (do_shaders_reload.length() == 0)
        return false;
    refresh_options();
    const bool all = std::strcmp(do_shaders_reload.c_str(), "1") == 0;
    gres_shader()->shaders_reload(all ? nullptr : do_shaders_reload.c_str());
    do_shaders_reload = "";
    return true;
}

void crender::render_ui_and_stuff(gather_context& context)
{
    rpass_mainmenu();
    rpass_system_ui();
    const bool reduce = ui_item::ef3_reduce_width();
    ui_item::ef3_reduce_width(false);
    if (g_game && g_game->hud)
        g_game->hud->render_cursor();
    ui_item::ef3_reduce_width(reduce);
    // The forward pass emptied items_forward: what it holds now is the
    // HUD's, drawn in the HUD's perspective.
    if (g_game && g_game->hud) {
        g_game->hud->render_post(context, m_camera);
        _matrix saved_hud, saved_camera;
        _setup_hud_matrices(saved_hud, saved_camera);
        rsg_render_sorted(context.items_forward);
        _discard_hud_matrices(saved_hud, saved_camera);
    }
    rpass_console();
    const s32 state = engine.state();
    const bool menu_loader = state != cengine::state_waiting && state != cengine::state_quick_loading &&
                             engine.warmup[0] == 0 && g_game && g_game->maploader_hidden();
    if (menu_loader)
        rpass_menu_maploader(m_camera);
    else
        rpass_maploader(m_camera);
}

void crender::render_loader()
{
    if (!m_created) {
        commit_streaming();
        return;
    }
    gres_texture()->update();
    commit_streaming();
    if (is_video_playing())
        return;
    engine.timing().slowmo(1.0f);
    engine.timing().update();
    // The sound runs on through the loading frames, heard from the origin.
    g_sound->update_end_sync();
    g_sound->update_begin({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, false);
    {
        replay_lock hold;
        backend_mt.device()->scene_begin();
        m_targets->post_begin();
        m_targets->post_end();
        backend_mt.set_rtargets(nullptr, nullptr, nullptr, nullptr);
        backend_mt.clear_color(clear_colour);
        if (engine.state() == cengine::state_starting) {
            rpass_mainmenu();
            rpass_system_ui();
            if (g_game && g_game->hud)
                g_game->hud->force_menu_particles(m_camera);
        } else {
            rpass_maploader(m_camera);
        }
        record_scene_end();
    }
    backend_mt.kickoff(false);
    serialize();
    ++m_frames;
    ++m_loading_frames;
    report_frame_end("crender::render/2");
}

void crender::draw_screen_quad(const shader_ptr& shader, const str_shared& technique,
                               const screen_vertex (&vertices)[4])
{
    if (m_created && shader)
        record_quad(static_cast<rshader*>(shader.get()), &technique, vertices);
}

crender::ui_shader crender::find_ui_shader(const str_shared& texture)
{
    threading::scoped_lock<threading::mutex> hold(m_ui_shaders_lock);
    for (const ui_shader& entry : m_ui_shaders)
        if (entry.texture == texture)
            return entry;
    if (!m_created || texture.size() == 0)
        return {};
    char list[300];
    if (std::snprintf(list, sizeof list, "t_base=%s", texture.c_str()) >= int(sizeof list))
        return {};
    ui_shader entry{texture, create_shader("ui", list, nullptr, new_variation, "ui_item"), nullptr};
    urender::create_as_file(entry.image, texture.c_str());
    if (!m_ui_shaders.push_back(entry))
        return {};
    return entry;
}

bool crender::ui_texture(const str_shared& texture, u32& width, u32& height)
{
    const ui_shader entry = find_ui_shader(texture);
    if (!entry.shader || !entry.image)
        return false;
    u32 resident = 0;
    entry.image->get_bounds(width, height, resident);
    return resident != 0 && width != 0 && height != 0;
}

u32 crender::ui_texture_resident(const str_shared& texture)
{
    const ui_shader entry = find_ui_shader(texture);
    if (!entry.shader || !entry.image)
        return 0;
    u32 width = 0, height = 0, resident = 0;
    entry.image->get_bounds(width, height, resident);
    return resident;
}

void crender::set_ui_params(const _vector& params)
{
    backend_mt.set_ui_params(params);
}

void crender::draw_ui_quad(const str_shared& texture, const screen_vertex (&vertices)[4])
{
    static const str_shared technique("normal");
    if (const ui_shader entry = find_ui_shader(texture); entry.shader)
        draw_screen_quad(entry.shader, technique, vertices);
}

void crender::record_quad(rshader* shader, const str_shared* technique, const screen_vertex (&vertices)[4])
{
    constexpr u32 count = 4;
    constexpr u32 stride = sizeof(screen_vertex);
    constexpr u32 quad_format = 13;
    constexpr u32 triangle_list = 4;
    u32 first = 0;
    void* target = backend_mt.vs_lock(count, stride, first);
    if (!target)
        return;
    std::memcpy(target, vertices, sizeof(vertices));
    backend_mt.vs_unlock(count, stride);
    backend_mt.st_shader(shader, technique);
    backend_mt.st_geometry(quad_format, backend_mt.vs_buffer(), backend_mt.r_quad_ib());
    backend_mt.dp_indexed(triangle_list, first, count, 0, 2);
}

// ---- resets ----------------------------------------------------------------------

void crender::reset_deffered() { do_reset = true; }

void crender::capture_context() { reset_deffered(); }

void crender::reset_immediately()
{
    refresh_options();
    if (m_created)
        backend_mt.device()->capture_context(1);
}

void crender::mega_uber_update()
{
    const float supersample = console_supersample();
    const bool needed = std::fabs(supersample - m_options.supersample) >= 1e-5f ||
                        vsync_switch() != m_live_options->vsync;
    refresh_options();
    gres_shader()->shaders_reload(nullptr);
    if (m_created)
        backend_mt.device()->capture_context(needed ? 1 : 0);
    if (m_options.quality_level <= 1 && m_lights)
        m_lights->render_volumetric();
}

// ---- matrices ----------------------------------------------------------------------

void crender::phase(u32 value, bool flag)
{
    (void)flag;
    m_phase = value;
}

void crender::_setup_hud_matrices(_matrix& saved_hud, _matrix& saved_camera)
{
    saved_hud = draw_context.hud_projection;
    saved_camera = m_camera.projection;
    const float aspect = float(engine.window().width()) / float(std::max(1u, engine.window().height()));
    const _matrix p = perspective(r_base_fov, aspect, r_near_plane, 100.0f);
    m_hud_projection = p;
    m_camera.projection = p;
    draw_context.hud_projection = p;
    backend_mt.set_p(p);
}

void crender::_discard_hud_matrices(const _matrix& saved_hud, const _matrix& saved_camera)
{
    m_hud_projection = saved_hud;
    m_camera.projection = saved_camera;
    draw_context.hud_projection = saved_hud;
    backend_mt.set_p(saved_camera);
}

void crender::get_2d_matrix(_matrix& matrix)
{
    matrix = pixel_to_clip(engine.window().width(), engine.window().height());
}

void crender::switch_to_2d(const _matrix* matrix)
{
    constexpr u32 m_screen = 13;
    _matrix screen;
    if (matrix)
        screen = *matrix;
    else
        get_2d_matrix(screen);
    backend_mt.cvar_set_matrix(m_screen, screen);
}

namespace {

// The meshes a model draws: the model itself when it has no children, else
// those of its children.
void collect_meshes(model_base* model, u_vector<model_base*>& meshes)
{
    const u32 children = model->child_count();
    if (children == 0) {
        if (model->valid_mesh())
            (void)meshes.push_back(model);
        return;
    }
    for (u32 i = 0; i < children; ++i)
        if (model_base* child = model->child(i))
            collect_meshes(child, meshes);
}

} // namespace

void crender::ui_model(const _aabb3& bounds, const _matrix& transform, float scale, bool facing,
                       const gtl::intrusive_ptr<model>& model, const shader_ptr& shader, const _vector& colour,
                       const _vec4<float>& rectangle, float multiplier)
{
    if (!model)
        return;
    const _matrix saved = draw_context.hud_projection;
    const float width = float(std::max(1u, engine.window().width()));
    const float height = float(std::max(1u, engine.window().height()));
    const _matrix ortho = orthographic(width / height, r_near_plane, m_camera.far_distance);
    const _matrix world = mul(transform, ui_model_frame(m_camera.position, m_camera.right, m_camera.up,
                                                        m_camera.direction, scale, facing));
    // The box is fitted where the model stands (one unit ahead of the
    // camera), not at the world's origin, which may lie anywhere on or off
    // the screen.
    const _matrix view_ortho = mul(m_camera.view_matrix, ortho);
    const ui_fit fit = ui_center ? fit_into_rectangle(mul(world, view_ortho), bounds, rectangle) : ui_fit{};
    // The current transform and the previous one, which a UI model never has.
    const matrix_43T placement[2] = {to_43T(world), to_43T(world)};
    backend_mt.cvar_set_vector(backend_layer::g_color_index, colour);
    backend_mt.set_w(identity());
    backend_mt.set_v(m_camera.view_matrix);

    model_base* drawn = model->dcast_model_base();
    const int lod = drawn ? ui_lod_index(ui_lod, drawn->get_lod_count()) : -1;
    if (lod >= 0) {
        urender::model* level = drawn->get_lod(u16(lod));
        drawn = level ? level->dcast_model_base() : nullptr;
    }
    u_vector<model_base*> meshes;
    if (drawn)
        collect_meshes(drawn, meshes);
    rshader* given = static_cast<rshader*>(shader.get());
    // A skinned mesh's integer positions take the shader's second technique
    // ("skin") where it has one.
    const u16 skin_technique = given && given->techniques.size() > 1 && given->techniques[1].record ? 1 : 0;
    for (float offset : {-0.5f, 0.5f}) {
        // The view is set apart (set_v above): the projection starts at the
        // orthographic one, or the view would apply twice.
        draw_context.hud_projection =
            ui_projection(ortho, fit, rectangle, {offset / width, offset / height}, multiplier);
        for (model_base* mesh : meshes) {
            r_item_std item;
            item.model = mesh;
            item.xform = placement;
            item.hud_mode = _HUD_mode_switcher::hud_model;
            item.technique = mesh->kind() == model_kind::skin ? skin_technique : 0;
            rsg_render_single(item, given);
        }
    }
    draw_context.hud_projection = saved;
}

} // namespace urender
