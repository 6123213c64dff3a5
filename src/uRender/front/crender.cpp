#include "uRender/front/crender.h"

#include <cstring>

#include "core/fs/streaming.h"
#include "core/log/log.h"
#include "core/strings/sz.h"
#include "core/u_core.h"
#include "uRender/backend/backend_OGL.h"
#include "uRender/backend/backend_layer.h"
#include "uRender/backend/backend_replay.h"
#include "uRender/backend/shader_manager.h"
#include "uRender/backend/texture_server.h"
#include "uRender/front/render_settings.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"

urender::crender rimpl;

namespace urender {

namespace {

// Finished streaming items the renderer commits each frame, as the frame of
// an inactive application does.
constexpr s32 frame_commits = 2;

// The renderer is one of the four parties that end the game's frame.
void report_frame_end(const char* label)
{
    if (g_game)
        g_game->on_frame_end(label);
}

} // namespace

void crender::create()
{
    if (m_created)
        return;
    backend_mt.start();
    backend_mt.device()->initialize();
    m_created = true;
}

void crender::destroy()
{
    if (!m_created)
        return;
    m_created = false;
    // A video still playing (a start-up video when a configuration quits at
    // once) draws from its own thread: it ends before the device goes.
    stop_video();
    gres_texture()->wait_generate();
    backend_OGL.hw_stop();
    backend_mt.stop();
}

// While a video plays the video thread owns the recorder: the frame only lets
// the texture server work. Every frame commits two of the streaming server's
// finished items (more when many wait), so that their results (textures,
// packed saves, written files) reach the main thread whether or not anything
// is drawn.
void crender::render(u32 presentation_mode)
{
    (void)presentation_mode;
    if (g_streamer)
        g_streamer->commit(frame_commits);
    if (!m_created)
        return;
    gres_texture()->update();
    if (is_video_playing()) {
        report_frame_end("crender::render/V");
        return;
    }
    // The first frame after a video that ended by itself takes back its
    // pause; later frames find it stopped and do nothing.
    stop_video();
    {
        threading::scoped_lock<threading::mutex> hold(backend_lock);
        backend_OGL.scene_begin();
    }
    backend_mt.set_rtargets(nullptr, nullptr, nullptr, nullptr);
    backend_mt.clear_color(clear_colour);
    if (presentation_mode == loading_frame)
        draw_loading_screen();
    backend_mt.call(backend_layer::call_delegate::bind<&cbackend_OGL::scene_end>(&backend_OGL));
    backend_mt.kickoff(true);
    ++m_frames;
    report_frame_end("crender::render/2");
}

// The renderer's loading pass: the game's screen, or the menu level's fade.
void crender::draw_loading_screen()
{
    if (!g_game)
        return;
    engine_camera& camera = engine.camera();
    g_game->maploader_draw_map(camera);
    g_game->maploader_draw_text(camera);
    g_game->maploader_draw_particles(camera);
    if (g_game->maploader_need_draw_for_menu_level())
        g_game->maploader_draw_for_menu_level(camera);
}

void crender::draw_screen_quad(const shader_ptr& shader, const str_shared& technique,
                               const screen_vertex (&vertices)[4])
{
    if (!m_created || !shader)
        return;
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
    backend_mt.st_shader(static_cast<rshader*>(shader.get()), &technique);
    backend_mt.st_geometry(quad_format, backend_mt.vs_buffer(), backend_mt.r_quad_ib());
    backend_mt.dp_indexed(triangle_list, first, count, 0, 2);
}

void crender::capture_context()
{
    if (m_created)
        backend_OGL.capture_context(0);
}

void crender::level_load(const char* folder)
{
    m_level_folder = str_shared(folder ? folder : "");
    if (!m_created)
        return;
    const str_shared menu = core.menu_level();
    gres_texture()->set_menu_level(menu.c_str()[0] && std::strstr(m_level_folder.c_str(), menu.c_str()));
    gres_texture()->load_lmap(m_level_folder.c_str());
    gres_texture()->prefetch(m_level_folder.c_str());
}

void crender::level_postload()
{
    if (!m_created)
        return;
    gres_shader()->cleanup(false, false);
    gres_texture()->cleanup();
}

rtexture_ref crender::create_texture_as_rt(const char* name, u32 format, u32 width, u32 height, u32 flags)
{
    (void)flags;
    rtexture_ref texture = gres_texture()->create_texture(name);
    texture->allocate_rt(format, width, height, 1);
    return texture;
}

rtexture_ref crender::create_texture_as_array(const char* name, u32 format, u32 width, u32 height, u32 layers,
                                              const void* data)
{
    rtexture_ref texture = gres_texture()->create_texture(name);
    texture->allocate(format, width, height, layers, data);
    return texture;
}

void crender::set_envmap(const char* name, const float colour[4]) { gres_texture()->set_envmap(name, colour); }

void crender::set_envmap(const str_shared& name, const _vec4<float>& factor)
{
    m_envmap = name;
    m_envmap_factor = factor;
    set_envmap(name.c_str(), &factor.x);
}

void crender::get_envmap(str_shared& name, _vec4<float>& factor) const
{
    name = m_envmap;
    factor = m_envmap_factor;
}

void crender::set_color_cube(const char* name) { gres_texture()->load_colorgrade(name); }

u32 crender::quality_level() const { return g_render_settings.quality_level; }

} // namespace urender
