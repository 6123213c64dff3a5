#pragma once
// The game's single window: an SDL window prepared for an OpenGL core-profile
// context, borderless full-screen or windowed, and the size of the back
// buffer the renderer draws into.
//
// The engine object holds the one window. Start-up calls initialize once,
// before input, sound and the renderer; the render backend then makes its
// OpenGL context on handle(). The back buffer may be smaller or larger than
// the window (supersampling): its sides are the window's scaled by the
// square root of the supersampling factor (the renderer's current factor, or
// the console variable "r_supersample" while there is no renderer) and
// rounded up to a multiple of 16.
//
// Focus: the window starts active. Each focus change of its SDL window is
// passed on once (a latch in the data block attached to the SDL window as
// "userdata"), to the active flag, the game and the full-screen switching: a
// full-screen window leaves full-screen while another application has the
// focus and returns when the focus comes back.
//
// Failures of SDL are logged and never stop start-up: a window that could not
// be made leaves handle() null and the sizes as asked.
//
// Threads: the main thread only, but for the aspect and its ratio to the
// display's, which the camera manager reads on the game thread while the
// main thread's frame output stores them again: relaxed atomics (each a value
// of its own; nothing is read in step with another field).

#include <atomic>

#include "core/types.h"

// The engine embeds the window, so most of it includes this header: SDL's
// own headers stay with the sources that call SDL.
struct SDL_Window;
struct SDL_WindowEvent;

// What the window asks of the engine and the renderer around it. The engine
// installs its own with cwindow::set_host; this base, the default, serves
// tools and tests without an engine: not the very first start, not benchmark
// mode, no render backend, no renderer and no game to tell.
class window_host {
public:
    // cengine::is_very_first_start: no user configuration exists yet.
    virtual bool very_first_start();
    // g_benchmark is set.
    virtual bool benchmark();
    // The render backend exists and reports itself initialised; the focus
    // handling changes nothing before that.
    virtual bool render_backend_initialized();
    // The renderer's current supersampling factor (an area factor); false
    // while there is no renderer.
    virtual bool renderer_supersampling(float& factor);
    // The renderer takes the OpenGL context back to its thread; asked before
    // a full-screen window is restored.
    virtual void capture_context();
    // The game's on_app_activate (true) or on_app_deactivate (false).
    virtual void app_active(bool active);

protected:
    ~window_host() = default;
};

class cwindow {
public:
    // Attached to the SDL window under the key "userdata".
    struct data_block {
        // 1 while the window counts as focused; each change passes it once.
        bool focus_latch = false;
        bool initialized = false;
        // The SDL window was made here (not supplied by a host).
        bool own_window = false;
        const void* native_window = nullptr;
        const void* native_view = nullptr;
    };

    // The size a width or height of 0 stands for.
    static constexpr u32 default_width = 1280;
    static constexpr u32 default_height = 720;
    // Back-buffer sides are whole multiples of this.
    static constexpr u32 back_buffer_alignment = 16;
    // No side of the back buffer exceeds this, whatever factor is asked.
    static constexpr u32 back_buffer_max = 16384;

    cwindow() = default;
    cwindow(const cwindow&) = delete;
    cwindow& operator=(const cwindow&) = delete;
    // Stops being the window the focus functions act on. The SDL window is
    // left alone: the process ends without destroying it.
    ~cwindow();

    // Null restores the default host; the host must outlive the window.
    void set_host(window_host* host);

    // Makes the window, unless it is already initialised. A width or height
    // of 0 means 1280 x 720. windowed false asks for full-screen on the
    // display at (0, 0), at that display's size (windowed at the asked size
    // when there is none). Native handles mean a host supplies its own
    // window: no SDL window is made and the asked size stands.
    void initialize(u32 width, u32 height, bool windowed, const void* native_window,
                    const void* native_view);
    // The back-buffer fields hold the window size on entry (whoever changes
    // the size stores it there first); they become the window size, and the
    // back buffer is computed from it.
    void update_supersampling();
    // Sets the window and back-buffer sizes, resizes the SDL window and
    // recomputes the back buffer. The bool is not used.
    void resize(u32 width, u32 height, bool);
    // The SDL window was resized (its resize event): the window and
    // back-buffer sizes become the new size and the aspect width / height.
    void on_resized(u32 width, u32 height);
    // The SDL window was destroyed (its close event): its handle is
    // forgotten, so nothing uses it again.
    void on_closed() { m_window = nullptr; }
    // Clears the initialised flag, so a second initialize makes a new window;
    // the SDL window is not destroyed.
    void destroy();
    void show_cursor(bool) {}

    // The frame loop's handling of the focus sub-events of SDL_WINDOWEVENT
    // (SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST). Gained, when
    // the latch is clear: active, the game's activate hook,
    // on_render_window_activate, latch set; then the input is grabbed, the
    // mouse moved to (100, 100) and the cursor hidden. Lost, when the latch
    // is set: inactive, the game's deactivate hook,
    // on_render_window_deactivate, latch cleared; then the cursor is shown.
    // False (nothing done) for other events and other windows.
    bool on_focus_event(const SDL_WindowEvent& event);

    SDL_Window* handle() const { return m_window; }
    u32 back_buffer_width() const { return m_back_width; }
    u32 back_buffer_height() const { return m_back_height; }
    // The renderer's per-frame output stores the window size here before it
    // calls update_supersampling.
    void set_back_buffer_size(u32 width, u32 height);
    u32 width() const { return m_width; }
    // Sets only the width the interface lays itself out by: the interface
    // passes make it a third on a triple-wide screen while they draw and set
    // it back. The SDL window and the back buffer are untouched.
    void set_width(u32 width) { m_width = width; }
    u32 height() const { return m_height; }
    float display_aspect() const { return m_display_aspect; }
    float aspect() const { return m_aspect.load(std::memory_order_relaxed); }
    float aspect_ratio() const { return m_aspect_ratio.load(std::memory_order_relaxed); }
    // The interface's horizontal aspect factor and whether aligned items
    // ignore it (set from the start: they use 1); the triple-screen flag,
    // set while the window is three screens wide.
    float aspect_factor() const { return m_aspect_factor; }
    void aspect_factor(float factor) { m_aspect_factor = factor; }
    bool ignore_aspect() const { return m_ignore_aspect; }
    void ignore_aspect(bool on) { m_ignore_aspect = on; }
    bool triple_screen() const { return m_triple_screen; }
    void triple_screen(bool on) { m_triple_screen = on; }
    bool active() const { return m_active; }
    bool windowed() const { return m_windowed; }
    float supersampling_scale() const { return m_scale; }
    bool initialized() const { return m_data.initialized; }
    const data_block& data() const { return m_data; }

    // The back-buffer side for a window side and a supersampling scale:
    // floor(side x scale) rounded up to a multiple of 16, at most 16,384.
    static u32 scaled_side(u32 side, float scale);
    // The scale for an area factor: its square root; 1 for a factor that is
    // 0, negative or not a number.
    static float scale_for_factor(float factor);
    // Whether a first start on a display of this size lowers "r_supersample"
    // to 0.5: at least 1920 x 1080, and not in benchmark mode.
    static bool halves_supersampling(u32 width, u32 height, bool very_first_start,
                                     bool benchmark);

private:
    friend void on_render_window_activate();
    friend void on_render_window_deactivate();

    window_host& host() const;
    // The window size of initialize's arguments, and whether it is windowed.
    void choose_size(u32 width, u32 height, bool windowed);
    // Full-screen request: takes the size and aspect of the display at
    // (0, 0); false when no display starts there.
    bool take_origin_display();
    void create_sdl_window();
    void use_host_window(const void* native_window, const void* native_view);
    void read_back_size();
    float supersampling_factor();
    void focus_gained();
    void focus_lost();

    u32 m_back_width = 0;
    u32 m_back_height = 0;
    u32 m_width = 0;
    u32 m_height = 0;
    float m_display_aspect = 1;
    std::atomic<float> m_aspect = 1;
    std::atomic<float> m_aspect_ratio = 1;
    float m_aspect_factor = 1;
    bool m_ignore_aspect = true;
    bool m_triple_screen = false;
    bool m_active = false;
    bool m_windowed = true;
    // The first activation after start-up only switches to full-screen.
    bool m_activated_once = false;
    float m_scale = 1;
    SDL_Window* m_window = nullptr;
    data_block m_data;
    window_host* m_host = nullptr;
};

// The full-screen switching of the focus changes, on the window initialised
// last; nothing until the render backend is initialised, and nothing for a
// windowed window. Gained: the first call after start-up switches to
// full-screen; every later one first lets the renderer take the OpenGL
// context back. Lost: leaves full-screen so another application can be used.
void on_render_window_activate();
void on_render_window_deactivate();
