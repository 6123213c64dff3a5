// The device's context: start-up on the engine's window, the context capture,
// the frame's begin and end, and the contexts of the video thread.
//
// Contexts and threads. The main context is made on the window by
// initialize. A video gets a second context, made on the main thread while
// the main one is current so that the two share their objects (a context
// made on another thread would share nothing). Only one context may be
// current on a surface, so while the video thread draws into the window the
// main context sits on a hidden 1x1 window; it links and uploads there and
// comes back to the window at the next scene_begin on the main thread.

#include <SDL2/SDL.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/u_core.h"
#include "uRender/backend/buffers/sceneglobals.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/shaders/shader_cache.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/stream/backend_replay.h"
#include "uRender/backend/textures/rtexture.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/backend/video/video_context.h"
#include "uRender/backend/video/video_player.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/window/window.h"

using namespace gl;

namespace {

using backend_hold = threading::scoped_lock<threading::mutex>;

// Bit of the common option flags: vertical synchronisation wanted.
constexpr u32 vsync_flag = 0x10;

u64 engine_ms()
{
    const u64 elapsed = SDL_GetPerformanceCounter() - global_init_timer;
    return elapsed * 1000 / SDL_GetPerformanceFrequency();
}

// The major number of "major.minor...": both numbers must be there.
bool read_major(const char* text, u32& major)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '.' || !std::isdigit(static_cast<unsigned char>(end[1])))
        return false;
    major = u32(value);
    return true;
}

} // namespace

namespace urender {

bool cbackend_OGL::version_supported(const char* version)
{
    u32 major = 0;
    return version && std::isdigit(static_cast<unsigned char>(version[0])) && read_major(version, major) &&
           major >= 4;
}

bool cbackend_OGL::ati_vendor(const char* vendor)
{
    return vendor && (std::strcmp(vendor, "ATI Technologies Inc.") == 0 || std::strncmp(vendor, "ATI ", 4) == 0);
}

bool cbackend_OGL::software_renderer(const char* renderer)
{
    return renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
}

// ---- start-up ----------------------------------------------------------------------

u32 cbackend_OGL::initialize()
{
    m_main_thread = gtl::intrusive_base::current_thread_id();
    set_owner_thread(m_main_thread);
    if (!create_context())
        start_failure(false);
    apply_swap_interval(!g_benchmark && (g_commonflags & vsync_flag) && !engine.window().windowed());
    check_driver();
    if (!hw_start())
        start_failure(true);
    g_render_settings.shader_platform = 7;
    m_sceneglobals = new cvar_sceneglobals;
    create_device_objects();
    create_default_shaders();
    if (std::strcmp(core.edition().c_str(), "Oska_Tuvo") != 0)
        g_render->play_video(nullptr);
    start_resources();
    precompile_effects();
    return 1;
}

bool cbackend_OGL::create_context()
{
    SDL_Window* window = engine.window().handle();
    if (!window) {
        rlog("! [render] no window to make the OpenGL context on");
        return false;
    }
    m_context = SDL_GL_CreateContext(window);
    if (!m_context) {
        rlog("! [render] SDL_GL_CreateContext: %s", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window, m_context);
    SDL_GL_SetSwapInterval(0);
    return true;
}

// SDL answers 0 when it accepted an interval.
void cbackend_OGL::apply_swap_interval(bool vsync)
{
    if (!vsync || SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(0);
}

// A version below 4.0 leaves full screen first, so the message is seen.
void cbackend_OGL::check_driver()
{
    using get_string = const GLubyte* (*)(GLenum);
    auto read = reinterpret_cast<get_string>(SDL_GL_GetProcAddress("glGetString"));
    const char* version = read ? reinterpret_cast<const char*>(read(GL_VERSION)) : nullptr;
    if (!version_supported(version)) {
        rlog("! [render] OpenGL version: %s", version ? version : "(none)");
        start_failure(true);
    }
    const char* vendor = reinterpret_cast<const char*>(read(GL_VENDOR));
    if (!vendor) {
        rlog("! [render] OpenGL vendor: (none)");
        start_failure(false);
    }
    const char* renderer = reinterpret_cast<const char*>(read(GL_RENDERER));
    rlog("* [render] OpenGL %s, %s, %s", version, vendor, renderer ? renderer : "(no renderer)");
    m_vendor_workaround = ati_vendor(vendor) && !std::strstr(core.params(), "-no_ati_workarounds");
    m_software_rasteriser = software_renderer(renderer);
}

void cbackend_OGL::start_failure(bool leave_fullscreen)
{
    SDL_Window* window = engine.window().handle();
    if (leave_fullscreen && window)
        SDL_SetWindowFullscreen(window, 0);
    rlog("! %s", start_failure_text);
    // A box only where a person can see it.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, start_failure_title, start_failure_text, window);
    log_flush();
    std::_Exit(1);
}

void cbackend_OGL::create_device_objects()
{
    cwindow& window = engine.window();
    window.resize(window.width(), window.height(), false);
    // The base depth stands for the window's own depth buffer, which the
    // render targets draw with: it takes the render size, known from here on
    // (made before it, it was 1 x 1, and every target bound with it drew
    // into a 1 x 1 viewport until the next reset).
    engine.render_width = window.back_buffer_width();
    engine.render_height = window.back_buffer_height();
    // The server keeps the texture by its name; the device keeps the target.
    const rtexture_ref depth = gres_texture()->create_texture("$base_dsv");
    depth->allocate_rt(6, 1, 1, 1);
    depth->set_flags(depth->flags() | rtexture::flag_bound_externally);
    m_base_dsv = depth->device_texture();
}

void cbackend_OGL::create_default_shaders()
{
    m_default_shader = gres_shader()->create_shader("_default", "null", nullptr, 0xFFFFFFFF, "unknown");
    set_effect(m_default_shader.get(), 0);
    m_dirty = 0;
    // Made once and dropped: the video effect is linked from here on.
    gres_shader()->create_shader("video", "null", nullptr, 0xFFFFFFFF, "unknown");
}

void cbackend_OGL::start_resources()
{
    gres_shader()->hw_initialize();
    rlog("*** gres_shader()->hw_init");
    memory().log_usage(false);
    gres_texture()->hw_initialize();
    rlog("*** gres_texture()->hw_init");
    memory().log_usage(false);
    rlog("*** ...and resources");
    memory().log_usage(false);
}

// Every cached effect gets its template now, behind a video, so that none is
// read during play; a technique's program links at its first use
// (link_on_first_use), where a driver that compiles at link time spends
// only what the frames draw.
void cbackend_OGL::precompile_effects()
{
    const u32 count = g_shader_cache.blob_count();
    bool started_wait = false;
    for (u32 i = 0; i < count; ++i) {
        if (!g_render->is_video_playing()) {
            g_waiting_video.store(true, std::memory_order_release);
            g_render->play_video("plwait");
            started_wait = true;
        }
        gtl::intrusive_ptr<vfs::ireader> blob = g_shader_cache.blob_reader(i);
        if (!blob)
            continue;
        char name[260];
        blob->seek(0);
        blob->r_stringz(name, sizeof(name));
        blob->seek(0);
        gres_shader()->_cache_effect(name);
    }
    g_waiting_video.store(false, std::memory_order_release);
    // The wait video would otherwise play on for ever.
    if (started_wait)
        g_render->stop_video();
}

void cbackend_OGL::capture_context(u32)
{
    replay_lock hold;
    textures::server& textures = *gres_texture();
    textures.reset_begin();
    textures.cleanup();
    apply_swap_interval(g_render_settings.vsync != 0);
    // The renderer takes the window's new size between its two halves, so
    // the textures' reset makes the screen-sized targets at that size.
    g_render->reset_begin();
    engine.window().update_supersampling();
    g_render->reset_end();
    textures.reset_end();
}

// ---- frames ------------------------------------------------------------------------

bool cbackend_OGL::scene_begin()
{
    unpark_main_context();
    backend_mt.vb_restart();
    engine.scene = true;
    set_effect(m_default_shader.get(), 0);
    if (m_sceneglobals)
        m_sceneglobals->update(backend_mt);
    return true;
}

void cbackend_OGL::scene_end()
{
    apply_gamma();
    if (engine.memory_log_countdown != 0 && --engine.memory_log_countdown == 0)
        memory().log_usage(false);
    engine.scene = false;
    if (m_present_hook)
        m_present_hook();
    if (SDL_Window* window = engine.window().handle())
        SDL_GL_SwapWindow(window);
}

void cbackend_OGL::apply_gamma()
{
    if (!force_gamma && std::fabs(r_gamma - m_applied_gamma) < 1e-5f)
        return;
    force_gamma = false;
    m_applied_gamma = r_gamma;
    SDL_Window* window = engine.window().handle();
    if (!window)
        return;
    u16 ramp[256];
    SDL_CalculateGammaRamp(1.0f / r_gamma, ramp);
    // Displays without gamma ramps (headless ones) refuse; nothing else to do.
    SDL_SetWindowGammaRamp(window, ramp, ramp, ramp);
}

// ---- contexts of the video thread --------------------------------------------------

void cbackend_OGL::unpark_main_context()
{
    if (!m_parked || gtl::intrusive_base::current_thread_id() != m_main_thread)
        return;
    if (SDL_Window* window = engine.window().handle())
        SDL_GL_MakeCurrent(window, m_context);
    m_parked = false;
}

// The texture and the shader are made outside backend_lock: the texture
// server and the shader manager take global_shading_mutex and then
// backend_lock, and taking them the other way round here could deadlock
// with a thread that makes shaders while the video starts.
video_context* cbackend_OGL::video_context_create(u32 width, u32 height)
{
    video_context* context = video_gl_context_create(width, height);
    if (!context)
        return nullptr;
    context->texture = gres_texture()->create_texture("$video");
    context->texture->set_flags(context->texture->flags() | rtexture::flag_bound_externally);
    texture_dims dims;
    dims.width = width;
    dims.height = height;
    dims.depth_or_kind = 1;
    context->frame = create_mutable_texture(2, dims, nullptr);
    context->shader = gres_shader()->create_shader("video", "t_image=$video", nullptr, 0xFFFFFFFF, "unknown");
    return context;
}

video_context* cbackend_OGL::video_gl_context_create(u32 width, u32 height)
{
    backend_hold hold(backend_lock);
    SDL_Window* window = engine.window().handle();
    if (!window || !m_context || gtl::intrusive_base::current_thread_id() != m_main_thread)
        return nullptr;
    if (!m_park_window)
        m_park_window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!m_park_window) {
        rlog("! [render] no window to keep the OpenGL context on during a video: %s", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(window, m_context);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext made = SDL_GL_CreateContext(window);
    SDL_GL_MakeCurrent(m_park_window, m_context);
    m_parked = true;
    if (!made) {
        rlog("! [render] no OpenGL context for the video: %s", SDL_GetError());
        return nullptr;
    }
    auto* context = new video_context;
    context->gl_context = made;
    context->width = width;
    context->height = height;
    context->start_ms = engine_ms();
    return context;
}

void cbackend_OGL::video_context_enter(video_context* context)
{
    if (!context)
        return;
    backend_hold hold(backend_lock);
    SDL_GL_MakeCurrent(engine.window().handle(), context->gl_context);
    // The video thread presents as fast as its clock asks.
    SDL_GL_SetSwapInterval(0);
    context->previous_owner = owner_thread();
    set_owner_thread(gtl::intrusive_base::current_thread_id());
    glGenVertexArrays(1, &context->vertex_array);
    glBindVertexArray(context->vertex_array);
    context->texture->set_device_texture(context->frame.get(), nullptr);
    context->entered = true;
}

void cbackend_OGL::video_context_leave(video_context* context)
{
    if (!context)
        return;
    backend_hold hold(backend_lock);
    glDeleteVertexArrays(1, &context->vertex_array);
    context->vertex_array = 0;
    glFinish();
    SDL_GL_MakeCurrent(engine.window().handle(), nullptr);
    set_owner_thread(context->previous_owner);
}

void cbackend_OGL::video_context_destroy(video_context* context)
{
    if (!context)
        return;
    // Released before backend_lock is taken, as they were made. "$video"
    // stays in the texture server's list; the frame, a staging copy and the
    // device's storage of 8 MB each, goes with the video.
    context->shader.reset();
    if (context->entered)
        context->texture->set_device_texture(nullptr, nullptr);
    context->texture.reset();
    context->frame.reset();
    backend_hold hold(backend_lock);
    if (context->gl_context)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context->gl_context));
    delete context;
}

} // namespace urender
