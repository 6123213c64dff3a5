#pragma once
// cengine: the one engine object, reached through the global `engine`.
//
// It owns what more than one subsystem reads: the engine state and frame
// counter, the pause stack, the text language with its background reload,
// the on-screen message and pop-up, the storage ("saving") icon, the chunked
// configuration "content\config.bin" and the object-creation hooks; and it
// embeds the window, the engine material factory, the timing with its timer
// queue, the view camera, the task pool and the two semaphores of the frame
// loop. The entity scheduler is the object model's (g_entity_scheduler,
// objects/scheduler); the frame reaches its commits through
// vEdiroz/engine/shell_services.h, as it reaches every service.
//
// Its work is spread over several units of this folder: cengine.cpp (the
// object and its services), frame.cpp (the two-thread frame loop),
// loader.cpp (map and quick loads; its working state is loader_local.h's),
// benchmark.cpp and entrypoint.cpp (the first step of the start-up, whose
// rest creates every service and lives above them, game/startup/startup.h).
//
// Life: constructed before main, made ready by create() during start-up
// (inside vediroz_initialize), taken down by destroy() during shut-down;
// the destructor never runs (the process ends with _exit).
//
// Threads: the frame halves run on the main thread ("vEdiroz :: Primary")
// and the secondary thread ("vEdiroz :: Secondary"), which meet at the two
// frame semaphores. The pause stack, message and pop-up have no lock:
// callers on the two engine threads must not use them at the same moment.
// The storage icon has its own spin lock and may be used from any thread.

#include <atomic>
#include <memory>

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/threading/taskpool.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/services/locale.h"
#include "vEdiroz/types/user_data_rec.h"

class cwindow;
class engine_material_factory;
class iconstructable;
class iwaiter;
class rendered_objects;
class ui_item;
struct save_data;
union SDL_Event;

namespace localization {
class stable;
}
namespace ushell {
class message_font;
}
namespace vfs {
class ireader;
}

// A record of the language table "language_type": the head, then "props"
// (bool8: bit 0 enabled, bit 1 the second property).
struct language_type_rec : user_data_rec {
    bool enabled = false;
    bool second_property = false;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

class cengine {
public:
    enum e_state : s32 {
        state_loading = 1,        // a map load runs
        state_waiting = 2,        // the map is loaded; a waiter holds the loading screen
        state_quick_loading = 4,  // a save is being loaded
        state_running = 8,
        state_starting = 16,      // start-up; no map was asked for yet
    };

    using create_hook = iconstructable* (*)(const u32* class_id, const u32* static_id);
    using destroy_hook = void (*)(iconstructable* object);

    cengine();
    ~cengine();
    cengine(const cengine&) = delete;
    cengine& operator=(const cengine&) = delete;

    // ---- creation (cengine.cpp) ----
    // The streaming server, the libraries' registrations, the object hooks
    // and the language list; sets the created flag.
    void create();
    void destroy();
    bool created() const { return m_created; }

    // ---- pause ----
    // The stack of pause reasons: paused while it is not empty. Duplicates
    // are kept; a pop removes the topmost equal reason.
    void push_pause(const str_shared& reason);
    void pop_pause(const str_shared& reason, int unused = 0);
    // Timing, sound and input paused or resumed without touching the stack.
    void pause(bool on);
    const u_vector<str_shared>& pause_stack() const { return m_pause_stack; }

    // ---- the engine message and the pop-up ----
    // duration all ones: until hidden.
    void show_message(const locale& text, u32 duration);
    void show_message(const gtl::intrusive_ptr<ushell::message_font>& font, float x, float y, float scale,
                      u32 color, const locale& text, u32 duration);
    // An empty key hides whatever message shows.
    void hide_message(const str_shared& key);
    void show_popup(const locale& text, bool flag, u32 duration);
    void hide_popup(const str_shared& key);

    struct message_state {
        locale text;
        u32 until = 0;
        float x = 0, y = 0, scale = 0;
        u32 color = 0;
        gtl::intrusive_ptr<ushell::message_font> font;
    };
    struct popup_state {
        locale text;
        bool flag = false;
        u32 start = 0;
        u32 duration = 0;
    };
    const message_state& message() const { return m_message; }
    const popup_state& popup() const { return m_popup; }

    // ---- the storage icon (any thread) ----
    void storage_icon_show(const ui_item* icon, const ui_item* background, u32 ttl, float scale);
    // Holds (+1) or lets go (-1); the last release keeps a short save's icon
    // up for three seconds in all.
    void storage_icon_lock(int delta);
    // The holds taken and not let go: every save work item alive holds one.
    s32 storage_icon_users();
    void storage_icon_hide(bool now);
    // Once per serial frame: expires the icon; the icon shown, or null.
    const ui_item* storage_icon();
    void storage_icon_clear();
    // The renderer's interface pass.
    void storage_icon_draw();

    // ---- language ----
    // Switches to an enabled language: its table loads in the background
    // and is installed by check_language_change.
    void lang_text(const char* name, bool force);
    void check_language_change();
    // The renderer's fonts, the subtitles and the HUD take their texts again.
    void retranslate();
    // Waits for a pending table and installs it (renderer's create).
    void wait_for_stable();
    const str_shared& language() const { return m_language; }
    const u_vector<language_type_rec>& languages() const { return m_languages; }
    const u_vector<str_shared>& enabled_languages() const { return m_enabled_languages; }
    bool japanese() const { return m_japanese; }
    bool language_changing() const { return m_language_change; }
    // Set by the sound library when it applies a new speech language; the
    // skeleton manager drops its facial-animation actors at the next
    // disconnect and clears it.
    std::atomic<bool> speech_language_changed{false};

    // ---- other services ----
    // No user configuration exists yet; decided once per process.
    bool is_very_first_start();
    void warmup_rendering(u32 frames);
    // The field of view of HUD models.
    float hud_fov() const;
    float hud_fov_custom(float factor) const;
    // A reader on the chunk of "content\config.bin" named `name` (lower-cased
    // in place; null or empty: chunk 0). Never null: a missing file or
    // chunk gives a reader with no data.
    gtl::intrusive_ptr<vfs::ireader> load_config(char* name);
    // Hook of an editor; this system has none.
    void switch_to_edit_mode() {}

    // ---- the frame loop (frame.cpp) ----
    // Until the quit flag: window events, then one frame.
    void run();
    void run_primary();
    void run_serial();
    void run_secondary();
    void run_prepare();
    void run_unprepare();
    static void process_sdl_event(SDL_Event* event);

    // ---- the map loader (loader.cpp) ----
    void loader_log(const char* phase);
    // A map load from the main thread; false only when the player cancelled
    // the wait for the level's content.
    bool loader_execute(const char* map, int arg, int unused = 0);
    void loader_render_while_loading();
    void core_level_downloaded_thread(void*);
    void loader_secondary();
    void loader_execute_QL(const char* save_name, save_data* data, int arg);
    void loader_secondary_QL();
    void loader_finish();
    // The player gives up the wait for the level's content: the waiting
    // load goes back to the menu level (loader_execute answers false).
    void loader_skip_wait();
    // Stops the current waiter, then starts `waiter` (null: none).
    void waiter(iwaiter* waiter);
    iwaiter* current_waiter() const { return m_waiter; }
    // The loading screen's minimum time has not passed.
    bool mapstate_delayed();
    // The wait's minimum: 1,000 ms, none once the load took a minute.
    u32 min_wait_ms();

    // ---- benchmark (benchmark.cpp) ----
    void prepare_oa_tests();
    void run_oa_tests();

    // ---- state ----
    s32 state() const { return m_state.load(std::memory_order_acquire); }
    void set_state(s32 state) { m_state.store(state, std::memory_order_release); }
    u32 frame() const { return m_frame.load(std::memory_order_relaxed); }
    // The frame counter moves on: the start of a serial frame.
    void next_frame() { m_frame.fetch_add(1, std::memory_order_relaxed); }
    bool frame_halves_met() const { return m_frame_halves; }
    void request_run() { m_run_request = true; }
    s32 network_mode = 0;
    // Non-zero (1 or 2 by the kind of clone) while objects are serialised
    // to be cloned.
    u8 cloning = 0;
    // What is being serialised: 0 nothing, 1 a network clone being applied,
    // 2 level or save data being read or written.
    u8 serialization = 0;
    bool platform_service = false;
    bool benchmark_test = false;
    bool quick_load_parity = false;
    // Set between the render device's scene begin and its frame end.
    bool scene = false;
    // Frame ends until the memory usage is logged (0: none pending).
    u32 memory_log_countdown = 0;

    // Warm-up frames: the renderer counts the first down per drawn frame.
    // Atomic: a quick load sets them on the secondary thread while the main
    // thread draws loading frames that read them.
    std::atomic<u32> warmup[2] = {0, 0};

    // The HUD's view (written by the camera manager and the player).
    _matrix hud_matrix;
    float camera_factor = 1;
    float crosshair_factor = 1;
    // The back buffer's size, set by the render device; screen-relative
    // render targets are made from it.
    u32 render_width = 0;
    u32 render_height = 0;
    // The presentation mode the frame loop draws its frames in: 0, the
    // game's picture, unless a tool shows one of the diagnostic views (main
    // thread).
    u32 frame_presentation = 0;

    // ---- embedded parts ----
    cwindow& window() { return *m_window; }
    engine_timing& timing() { return m_timing; }
    engine_camera& camera() { return m_camera; }
    // The view as the last game half left it, for every thread but the
    // game half's: published by the serial half (main thread) before any
    // job of the frame is queued, and not written again until every job
    // of the frame has run (engine_camera.h).
    const camera_view& frame_view() const { return m_frame_view; }
    // Publishes the camera as it stands: the serial half's first step, and
    // a test's after it placed the camera.
    void publish_frame_view() { m_frame_view = m_camera.published(); }
    engine_material_factory& materials() { return *m_materials; }
    threading::taskpool& pool() { return m_pool; }
    // The objects drawn this frame that asked to be reported
    // (vEdiroz/engine/rendered_objects.h); any thread.
    rendered_objects& rendered() { return *m_rendered; }
    threading::semaphore& to_secondary() { return m_to_secondary; }
    threading::semaphore& to_main() { return m_to_main; }

    create_hook factory_create = nullptr;
    destroy_hook factory_destroy = nullptr;

private:
    class hosts;
    struct storage_icon_state {
        threading::spin_lock lock;
        s32 users = 0;
        const ui_item* icon = nullptr;
        const ui_item* background = nullptr;
        u32 shown_at = 0xFFFFFFFF;
        u32 deadline = 0;
        float scale = 1;
    };

    void load_languages();
    void install_pending_stable();
    // Expires the icon when its deadline has passed; under its lock.
    bool storage_icon_expired(u32 now);
    void storage_icon_clear_locked(u32 now);
    // The test walk, near the end of each run_primary.
    void test_walk();
    void thread_secondary(void*);

    // Written by the IO-process thread, taken by the main thread.
    std::atomic<localization::stable*> m_pending_stable{nullptr};
    u_vector<language_type_rec> m_languages;
    u_vector<str_shared> m_enabled_languages;
    str_shared m_language;
    bool m_japanese = false;
    bool m_language_change = false;
    // The window and the materials are owned and made by the
    // constructor; held by pointer so that this header needs none of their
    // headers.
    std::unique_ptr<cwindow> m_window;
    // Counted by the serial half, read by any thread (the renderer's
    // gathering jobs of the last frame may still be running).
    std::atomic<u32> m_frame{0};
    bool m_created = false;
    std::atomic<bool> m_frame_halves{true};
    std::atomic<bool> m_run_request{false};
    std::atomic<s32> m_state{state_running};
    engine_timing m_timing;
    engine_camera m_camera;
    camera_view m_frame_view;
    std::unique_ptr<engine_material_factory> m_materials;
    std::unique_ptr<rendered_objects> m_rendered;
    message_state m_message;
    popup_state m_popup;
    storage_icon_state m_icon;
    threading::taskpool m_pool;
    threading::semaphore m_to_secondary;
    threading::semaphore m_to_main;
    std::atomic<bool> m_secondary_exit{false};
    // Joined by run_unprepare() once it has left its loop; main thread only.
    SDL_Thread* m_secondary = nullptr;
    iwaiter* m_waiter = nullptr;
    u_vector<str_shared> m_pause_stack;
    gtl::intrusive_ptr<vfs::ireader> m_config;
    s32 m_very_first_start = -1;
};

extern cengine engine;

// Process-wide switches and marks of start-up and the frame loop.
// g_test_run: 0 off, -1 armed, else the engine time of the test walk's next
// step. g_benchmark: 1 in benchmark mode.
extern s32 g_test_run;
extern u32 g_benchmark;
extern u64 global_init_timer;
extern u32 tid_primary;
extern u32 tid_secondary;
// The frame counter at the start of the latest game half.
extern u32 mt_thread_marker;

// Bits of g_commonflags (vEdiroz/console/engine_commands.h): full-screen at
// start-up, a load runs (no texture streaming), the loading screen prepares.
namespace commonflags {
inline constexpr u32 fullscreen = 0x04;
inline constexpr u32 loading = 0x20;
inline constexpr u32 loading_screen = 0x40;
} // namespace commonflags

// Waits until the task pool's urgent and normal queues are empty and no job
// from them runs, running jobs meanwhile.
void wait_mtrpc_completition();
