/*
 * Creates the SDL window or adopts a host's, derives the back-buffer size from it and reacts to
 * focus changes. Initialisation runs in a fixed order: choose the size, make or adopt the window,
 * read the real size back if windowed, then apply supersampling. The back-buffer fields are both
 * input and output of that last step, so a size change must store the window size there first.
 * Focus events go through a latch in m_data to the host and then to two free functions, which find
 * the window through s_window.
 */
#include "vEdiroz/window/window.h"

#include <cmath>
#include <cstdint>

#include <SDL2/SDL.h>

#include "core/log/log.h"
#include "vEdiroz/console/variables.h"

// Last: on this platform it brings in the X11 headers and their macros.
#include <SDL2/SDL_syswm.h>

namespace {

constexpr const char* window_title = "VEdiroz";
constexpr const char* data_key = "userdata";

// SDL 2.0 window flags: 0x106 windowed, 0x117 full-screen.
constexpr Uint32 windowed_flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_GRABBED;
constexpr Uint32 fullscreen_flags = windowed_flags | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS;

// Where a regained focus puts the mouse, in window coordinates.
constexpr int focus_mouse_x = 100;
constexpr int focus_mouse_y = 100;

// A scale this close to 0 cannot size a back buffer.
constexpr float smallest_scale = 0.0000001f;

constexpr u8 supersample_flags = uconsole::command::flag_enabled |
                                 uconsole::command::flag_lower_case |
                                 uconsole::command::flag_saved;

// An area factor: sides scale by its square root, so 4 doubles both sides and 0.25 halves them.
float s_supersample = 1.0f;
uconsole::cmd_float s_supersample_var("r_supersample", supersample_flags, &s_supersample, 0.25f,
                                      4.0f);

// The window the focus functions act on: the one initialised last.
cwindow* s_window = nullptr;

// The base destructor is protected, so a plain window_host cannot be a static object; this empty
// derived class can.
struct default_window_host final : window_host {};
default_window_host s_default_host;

// A zero height would divide by zero, so the caller's fallback, mostly the previous aspect, is
// returned instead.
float side_ratio(u32 width, u32 height, float fallback)
{
    return height ? float(width) / float(height) : fallback;
}

// The platform's handle of the SDL window, null where SDL cannot tell (the
// offscreen driver).
const void* native_handle(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL reads the version from the structure to learn which layout the caller was built with, so
    // it must be filled in before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info))
        return nullptr;
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11:
        // An X11 window is an integer id, not an address. The pointer only carries the number:
        // convert it back, never dereference it.
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(info.info.x11.window));
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    case SDL_SYSWM_WAYLAND:
        return info.info.wl.surface;
#endif
    default:
        return nullptr;
    }
}

// Joining counts a reference; SDL_VideoInit would first shut down a running
// video subsystem, windows and contexts included.
void join_video()
{
    // A failure is only logged. The display count then yields no display either, and a full-screen
    // request falls back to windowed.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        rlog("! [window] video init failed: %s", SDL_GetError());
}

// The OpenGL attributes of the window: a 3.2 core-profile context sharing
// with the current one, double-buffered, 8-bit colour without alpha, depth
// or stencil (the renderer draws into its own targets).
void set_gl_attributes()
{
    // SDL picks the pixel format while creating the window, so these have to be set before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // No vertical sync: applies when a context is current already (a window
    // made again after destroy); the backend sets it on its own context.
    SDL_GL_SetSwapInterval(0);
}

} // namespace

// ---- default host ---------------------------------------------------------

bool window_host::very_first_start()
{
    return false;
}

bool window_host::benchmark()
{
    return false;
}

bool window_host::render_backend_initialized()
{
    // While this is false both activation functions return early, so no full-screen switching
    // happens.
    return false;
}

bool window_host::renderer_supersampling(float&)
{
    // The factor is left unwritten; supersampling_factor sees false and uses the console variable.
    return false;
}

void window_host::capture_context() {}

void window_host::app_active(bool) {}

// ---- arithmetic -----------------------------------------------------------

float cwindow::scale_for_factor(float factor)
{
    // sqrt of a negative factor (or a NaN) would be NaN, which no size can
    // be made of.
    if (!(factor > 0) || !std::isfinite(factor))
        return 1;
    const float scale = std::sqrt(factor);
    // A tiny positive factor, below about 1e-14, also ends up as scale 1.
    return std::fabs(scale) < smallest_scale ? 1 : scale;
}

u32 cwindow::scaled_side(u32 side, float scale)
{
    // Example: side 1920 at scale 0.7071 gives 1357, and (1357 + 15) with the low four bits
    // cleared is 1360. Even at scale 1 a side of 1080 becomes 1088.
    const float scaled = std::floor(float(side) * scale);
    // Written as a negated comparison so that NaN also returns 0.
    if (!(scaled > 0))
        return 0;
    // Checked before the cast, since converting a float beyond the u32 range is undefined. The
    // limit is itself a multiple of 16, so rounding up below it cannot pass it.
    if (scaled >= float(back_buffer_max))
        return back_buffer_max;
    const u32 floored = u32(scaled);
    return (floored + back_buffer_alignment - 1) & ~(back_buffer_alignment - 1);
}

bool cwindow::halves_supersampling(u32 width, u32 height, bool very_first_start, bool benchmark)
{
    return very_first_start && !benchmark && width >= 1920 && height >= 1080;
}

// ---- life -----------------------------------------------------------------

cwindow::~cwindow()
{
    // A window initialised later may have taken over s_window; its registration must survive this
    // one's destruction.
    if (s_window == this)
        s_window = nullptr;
}

void cwindow::set_host(window_host* host)
{
    m_host = host;
}

window_host& cwindow::host() const
{
    return m_host ? *m_host : s_default_host;
}

void cwindow::initialize(u32 width, u32 height, bool windowed, const void* native_window,
                         const void* native_view)
{
    if (m_data.initialized)
        return;
    const bool own_window = !native_window && !native_view;
    // The displays are asked before the window is made: join the video
    // subsystem first, or a full-screen request finds no display.
    if (own_window)
        join_video();
    // Has to precede window creation, which reads the size and m_windowed set here.
    choose_size(width, height, windowed);
    m_data.initialized = true;
    s_window = this;
    if (own_window)
        create_sdl_window();
    else
        use_host_window(native_window, native_view);
    // A full-screen window keeps the display size taken above; a windowed one may have been given
    // another size than asked.
    if (m_windowed)
        read_back_size();

    rlog("* [window] initial config: [%d x %d]", int(m_width), int(m_height));
    update_supersampling();
    m_active = true;
}

void cwindow::choose_size(u32 width, u32 height, bool windowed)
{
    // One zero side replaces both: 1920 x 0 becomes 1280 x 720, never a mix.
    if (!width || !height) {
        width = default_width;
        height = default_height;
    }
    m_width = width;
    m_height = height;
    // Must follow the two stores above: on success take_origin_display overwrites them with the
    // display's size, on failure the asked size remains. A windowed request never asks the
    // displays.
    m_windowed = windowed || !take_origin_display();
    const bool first_start = host().very_first_start();
    // Lowers the area factor, not the sides, to a half: 1920 x 1080 is then drawn at 1360 x 768.
    if (!windowed && halves_supersampling(m_width, m_height, first_start, host().benchmark()))
        s_supersample = 0.5f;
    m_back_width = m_width;
    m_back_height = m_height;
}

void cwindow::use_host_window(const void* native_window, const void* native_view)
{
    m_window = nullptr;
    // Forced even if full-screen was asked, so the focus functions never switch the mode of a
    // window the host owns.
    m_windowed = true;
    m_data.own_window = false;
    m_data.native_window = native_window;
    m_data.native_view = native_view;
}

bool cwindow::take_origin_display()
{
    // A failed query returns a negative count; the loop is then skipped and the result is false.
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0 || bounds.x != 0 || bounds.y != 0)
            continue;
        if (bounds.w <= 0 || bounds.h <= 0)
            continue;
        m_width = u32(bounds.w);
        m_height = u32(bounds.h);
        m_display_aspect = side_ratio(m_width, m_height, 1);
        m_aspect = m_display_aspect;
        return true;
    }
    return false;
}

void cwindow::create_sdl_window()
{
    m_data.own_window = false;
    m_data.native_window = m_data.native_view = nullptr;
    set_gl_attributes();

    const Uint32 flags = m_windowed ? windowed_flags : fullscreen_flags;
    m_window = SDL_CreateWindow(window_title, 0, 0, int(m_width), int(m_height), flags);
    if (!m_window) {
        // A driver may refuse the exact pixel format; let it choose one.
        rlog("! [window] cannot create the window (%s), retrying with the default pixel format",
             SDL_GetError());
        // The reset drops every earlier request, including the context version, so the 3.2 core
        // profile has to be asked for again.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        m_window = SDL_CreateWindow(window_title, 0, 0, int(m_width), int(m_height), flags);
    }
    if (!m_window) {
        rlog("! [window] cannot create the window: %s", SDL_GetError());
        return;
    }

    m_data.own_window = true;
    // The window starts out focused, so a first focus-gained event does not notify the host again.
    m_data.focus_latch = true;
    // SDL keeps this pointer, not a copy: m_data must stay at its address while focus events can
    // arrive.
    SDL_SetWindowData(m_window, data_key, &m_data);
    m_data.native_window = native_handle(m_window);
    m_data.native_view = m_data.native_window;
    SDL_WarpMouseInWindow(m_window, int(m_width / 2), int(m_height / 2));
}

void cwindow::read_back_size()
{
    if (m_window) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(m_window, &width, &height);
        // If SDL reports no usable size, the asked one stands.
        if (width > 0 && height > 0) {
            m_width = u32(width);
            m_height = u32(height);
        }
    }
    m_back_width = m_width;
    m_back_height = m_height;
    m_aspect = side_ratio(m_width, m_height, m_aspect);
}

void cwindow::destroy()
{
    // Only the flag changes; m_window and s_window keep their values until the next initialize
    // replaces them.
    m_data.initialized = false;
}

// ---- sizes ----------------------------------------------------------------

float cwindow::supersampling_factor()
{
    float factor = 0;
    return host().renderer_supersampling(factor) ? factor : s_supersample;
}

void cwindow::update_supersampling()
{
    // Running this twice without storing the window size in between would take the scaled, rounded
    // size for the window's: 1080 would turn into 1088.
    m_width = m_back_width;
    m_height = m_back_height;
    const float ratio = side_ratio(m_width, m_height, m_aspect);
    if (m_windowed) {
        m_aspect = ratio;
        m_aspect_ratio = 1;
    } else {
        // Full-screen keeps the display's aspect and records how far the window's departs from it:
        // 1280 x 720 on a 16:10 display gives 1.778 / 1.6, about 1.11.
        m_aspect = m_display_aspect;
        m_aspect_ratio = m_display_aspect > 0 ? ratio / m_display_aspect : 1;
    }
    m_scale = scale_for_factor(supersampling_factor());
    m_back_width = scaled_side(m_width, m_scale);
    m_back_height = scaled_side(m_height, m_scale);
}

void cwindow::resize(u32 width, u32 height, bool)
{
    // Both pairs are set because update_supersampling reads the window size from the back-buffer
    // fields.
    m_back_width = m_width = width;
    m_back_height = m_height = height;
    if (m_window)
        SDL_SetWindowSize(m_window, int(width), int(height));
    update_supersampling();
}

void cwindow::on_resized(u32 width, u32 height)
{
    // No scaling happens here: the back buffer equals the window size until update_supersampling
    // next runs.
    m_back_width = m_width = width;
    m_back_height = m_height = height;
    m_aspect = side_ratio(width, height, m_aspect);
}

void cwindow::set_back_buffer_size(u32 width, u32 height)
{
    m_back_width = width;
    m_back_height = height;
}

// ---- focus ----------------------------------------------------------------

bool cwindow::on_focus_event(const SDL_WindowEvent& event)
{
    if (!m_window || event.type != SDL_WINDOWEVENT || event.windowID != SDL_GetWindowID(m_window))
        return false;
    if (event.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        focus_gained();
        return true;
    }
    if (event.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        focus_lost();
        return true;
    }
    return false;
}

void cwindow::focus_gained()
{
    auto* data = static_cast<data_block*>(SDL_GetWindowData(m_window, data_key));
    // The latch guards only the notifications. Grab, mouse position and cursor below are applied
    // again on each gained event, even a repeated one.
    if (data && !data->focus_latch) {
        m_active = true;
        host().app_active(true);
        on_render_window_activate();
        data->focus_latch = true;
    }
    SDL_SetWindowGrab(m_window, SDL_TRUE);
    SDL_WarpMouseInWindow(m_window, focus_mouse_x, focus_mouse_y);
    SDL_ShowCursor(SDL_DISABLE);
}

void cwindow::focus_lost()
{
    auto* data = static_cast<data_block*>(SDL_GetWindowData(m_window, data_key));
    // Without data or with the latch already clear, only the cursor is restored.
    if (data && data->focus_latch) {
        m_active = false;
        host().app_active(false);
        on_render_window_deactivate();
        data->focus_latch = false;
    }
    SDL_ShowCursor(SDL_ENABLE);
}

void on_render_window_activate()
{
    cwindow* window = s_window;
    // Returning here leaves m_activated_once false, so an activation before the backend is ready
    // does not count as the first.
    if (!window || !window->host().render_backend_initialized())
        return;
    if (!window->m_activated_once) {
        window->m_activated_once = true;
    } else if (!window->m_windowed) {
        // Has to come before the full-screen switch below, so that the renderer holds the context
        // when the window changes mode.
        window->host().capture_context();
    }
    if (!window->m_windowed && window->m_window)
        SDL_SetWindowFullscreen(window->m_window, SDL_WINDOW_FULLSCREEN);
}

void on_render_window_deactivate()
{
    cwindow* window = s_window;
    if (!window || !window->host().render_backend_initialized())
        return;
    // Flag 0 returns the SDL window to windowed mode; m_windowed stays false, which lets the next
    // activation restore full-screen.
    if (!window->m_windowed && window->m_window)
        SDL_SetWindowFullscreen(window->m_window, 0);
}
