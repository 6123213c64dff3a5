// The map loader: a level is built on the secondary thread while the main
// thread shows the loading screen.
//
// The main thread (loader_execute, loader_execute_QL) puts the engine in
// state 1 (map) or 4 (quick load), hands the work to the secondary thread
// through the main-to-secondary semaphore and then only draws loading
// frames, pumps the network and the platform messages and helps the task
// pool until the state leaves 1 or 4; it then takes the secondary thread's
// end-of-frame signal. The secondary thread (loader_secondary,
// loader_secondary_QL, stepped by the frame loop for those states) builds
// the level and installs a waiter (waiter.h), whose start moves the state to
// 2; from then on the ordinary frames run and the waiter ends the load.
//
// Three ways into a map load, chosen by whether a video plays:
//   - plain: no video. The loading screen is set up first; when the level's
//     package is not on disk yet, the loader waits for it (a short-lived
//     thread polls the package registry) until it arrives or the player
//     cancels, which goes back to the menu level;
//   - video: a game level loads under a video; the level builds while the
//     video plays, the loading screen follows only if it is still needed;
//   - start-up: the menu level loads under the title video; at the very
//     first start the introduction video follows.
//
// Window events that arrive while the loader pumps them itself are not
// dropped: the window's own events go to cengine::process_sdl_event (a
// close queues "quit") and a quit event queues "quit", so a player who
// closes the window during a load is obeyed once the load is done.

#include <SDL.h>

#include "core/fs/package_registry.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/threading/thread.h"
#include "core/u_core.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/loader_local.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/engine/waiter.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/xbox_state.h"

map_loader_state g_map_loader;

namespace {

// After a minute of loading the player has waited enough: no minimum time.
constexpr double patience_seconds = 59.0;
constexpr u32 min_wait_default_ms = 1000;
// A loading pass under a video.
constexpr u32 video_pass_sleep_ms = 30;
// A loading frame aims at 16 ms.
constexpr s32 frame_budget_ms = 16;
constexpr u32 content_poll_ms = 100;

const str_shared& reason_loader()
{
    static const str_shared reason("loader");
    return reason;
}

const str_shared& reason_qloader()
{
    static const str_shared reason("qloader");
    return reason;
}

// The content-check thread runs; the main thread waits for it to end before
// it touches the awaited name again.
std::atomic<bool> s_content_check_running{false};

u64 counter_now()
{
    return SDL_GetPerformanceCounter();
}

double seconds_since(u64 start)
{
    return double(counter_now() - start) / double(SDL_GetPerformanceFrequency());
}

u32 ms_since(u64 start)
{
    return u32(seconds_since(start) * 1000.0);
}

void render_loading_frame()
{
    g_shell_render->render(ushell::irender::loading_frame);
}

// One job of the urgent or normal queue and one of the separate queue.
void help_each_queue()
{
    engine.pool().execute_nrm();
    engine.pool().execute_sep();
}

void drain_pool()
{
    while (engine.pool().execute_nrm()) {
    }
    while (engine.pool().execute_sep()) {
    }
}

// Sleeps the rest of a loading frame: three quarters of what is left of
// 16 ms, at least 1 ms.
void sleep_rest_of_frame(u64 pass_start)
{
    const s32 dt = s32(ms_since(pass_start));
    const s32 rest = 3 * (frame_budget_ms - dt) / 4;
    threading::yield(u32(rest > 1 ? rest : 1));
}

void peek_platform_messages()
{
    if (xbox_state::instance)
        xbox_state::instance->peek_message();
}

void update_network()
{
    g_shell_network->update_network_mt();
}

// One loading frame while the secondary thread works: the network, a frame
// drawn, a job of each queue, the rest of the frame's time, the platform's
// messages.
void loading_frame_pass()
{
    const u64 pass_start = counter_now();
    update_network();
    render_loading_frame();
    help_each_queue();
    sleep_rest_of_frame(pass_start);
    peek_platform_messages();
}

// Takes at most one event off SDL's queue and keeps what must not be lost.
void pump_one_event()
{
    SDL_Event event;
    if (SDL_PollEvent(&event))
        cengine::process_sdl_event(&event);
}

// A pass of the loader while a video plays.
void video_loading_pass()
{
    pump_one_event();
    if (g_game)
        g_game->maploader_prepare_textures();
    drain_pool();
    threading::yield(video_pass_sleep_ms);
}

void set_loading(bool on)
{
    if (on)
        g_commonflags |= commonflags::loading;
    else
        g_commonflags &= ~commonflags::loading;
}

void show_game_ui()
{
    if (uconsole::cmd_integer* variable = console()->get_integer("show_game_ui"))
        variable->execute("1");
}

// The loading screen of `map`: its own textures and fonts first.
void loader_init_maploader(const char* map, int arg)
{
    if (g_game)
        g_game->maploader_begin(str_shared(map), arg);
    g_commonflags |= commonflags::loading_screen;
    render_loading_frame();
    while (g_game && !g_game->maploader_has_resources()) {
        g_game->maploader_prepare_textures();
        render_loading_frame();
        threading::yield(1);
    }
    g_commonflags &= ~commonflags::loading_screen;
    engine.loader_log("maploader_resources");
}

// Without a game object nobody ends the loading screen, so the loader's own
// pause reasons are taken back here.
void pop_loader_pauses_without_game()
{
    if (g_game)
        return;
    for (const str_shared* reason : {&reason_loader(), &reason_qloader()})
        for (const str_shared& paused : engine.pause_stack())
            if (paused == *reason) {
                engine.pop_pause(*reason);
                break;
            }
}

void loader_hand_over(cengine& e, const char* map)
{
    g_map_loader.phase = map;
    g_map_loader.ql_save_name = nullptr;
    set_loading(true);
    e.to_secondary().signal();
}

void loader_video_path(cengine& e, const char* map)
{
    loader_hand_over(e, map);
    while (video_playing() && e.state() == cengine::state_loading)
        video_loading_pass();
    set_loading(false);
    if (g_game)
        g_game->maploader_begin(str_shared(map), 0);
    if (e.state() == cengine::state_loading)
        e.loader_render_while_loading();
    else
        e.pool().wait_signal(e.to_main());
    g_hack_black_title_screen = 0;
}

void loader_startup_path(cengine& e, const char* map)
{
    loader_hand_over(e, map);
    const bool first = e.is_very_first_start();
    while (e.state() == cengine::state_loading)
        video_loading_pass();
    set_loading(false);
    e.pool().wait_signal(e.to_main());
    if (!first)
        g_hack_black_title_screen = 0;
    loader_init_maploader(map, 0);
    while (video_playing())
        video_loading_pass();
    if (first)
        console()->execute(core.edition() == str_shared("Tuvo") ? "r_video intro" : "r_video Oska\\intro");
    g_hack_black_title_screen = 0;
}

bool loader_wait_for_content(cengine& e, const char* map)
{
    map_loader_state::download_wait& download = g_map_loader.download;
    download.arrived = false;
    download.level = map;
    download.stop = false;
    s_content_check_running = true;
    if (!threading::spawn(0xFFFFFFFFu, fastdelegate::MakeDelegate<&cengine::core_level_downloaded_thread>(&e),
                          "core_level_downloaded_thread", 0, nullptr)) {
        // Without the thread the passes below poll the registry themselves.
        s_content_check_running = false;
    }

    bool result = true;
    while (!download.arrived) {
        ++core.download_wait;
        if (g_input)
            g_input->update(nullptr);
        loading_frame_pass();
        if (download.cancel) {
            e.pop_pause(reason_loader());
            console()->execute_deferred("change_map %s", core.menu_level().c_str());
            download.cancel = false;
            e.request_run();
            result = false;
            break;
        }
        if (!s_content_check_running && core.level_downloaded(map))
            download.arrived = true;
    }
    core.download_wait = 0;
    // The thread reads the awaited name: it must be gone before the next
    // load may store another.
    download.stop = true;
    while (s_content_check_running)
        threading::yield(1);
    return result;
}

bool loader_plain_path(cengine& e, const char* map, int arg)
{
    e.timing().update();
    g_hack_black_title_screen = 0;
    loader_init_maploader(map, arg);
    g_map_loader.download.cancel = false;
    bool result = true;
    if (!core.level_downloaded(map)) {
        // Content that no package lists will never arrive: waiting for it
        // would hold the loading screen for good.
        if (vfs::registry().level_listed(map))
            result = loader_wait_for_content(e, map);
        else
            rlog("! [loader] no package holds the level '%s'", map);
    }
    loader_hand_over(e, map);
    e.loader_render_while_loading();
    return result;
}

} // namespace

// ---- the log -------------------------------------------------------------------

void cengine::loader_log(const char* phase)
{
    static bool s_first = true;
    static double s_previous_seconds = 0;
    static u32 s_previous_io_ms = 0;
    static u64 s_previous_start = 0;
    static u32 s_previous_io_mark = 0;
    if (s_first) {
        g_map_loader.start = counter_now();
        s_first = false;
    }
    // A map load starts the clock and the IO mark again: its first phase
    // is measured from there, not from the start-up's last line.
    if (g_map_loader.start != s_previous_start) {
        s_previous_start = g_map_loader.start;
        s_previous_seconds = 0;
    }
    if (g_map_loader.io_mark != s_previous_io_mark) {
        s_previous_io_mark = g_map_loader.io_mark;
        s_previous_io_ms = 0;
    }
    const double seconds = seconds_since(g_map_loader.start);
    const u32 io_ms = vfs::rtime.load(std::memory_order_relaxed) - g_map_loader.io_mark;
    rlog("* [loader] progress %f sec total, %f sec IO, last phase: %2.3f / %2.3f - %s", seconds,
         io_ms / 1000.0, seconds - s_previous_seconds, (io_ms - s_previous_io_ms) / 1000.0,
         phase ? phase : "");
    s_previous_seconds = seconds;
    s_previous_io_ms = io_ms;
    g_map_loader.phase = phase ? phase : "";
}

// ---- the map load, main thread ---------------------------------------------------

void cengine::loader_skip_wait()
{
    g_map_loader.download.cancel = true;
}

bool cengine::loader_execute(const char* map, int arg, int)
{
    push_pause(reason_loader());
    g_map_loader.start = counter_now();
    set_state(state_loading);
    core.loading_progress = 0;
    show_game_ui();
    g_shell_network->on_map(map);

    const bool video = video_playing();
    const bool menu = str_shared(map) == core.menu_level();
    g_shell_sound->loader(true);
    g_shell_sound->hold_music(true);

    bool result = true;
    if (video && !menu)
        loader_video_path(*this, map);
    else if (video)
        loader_startup_path(*this, map);
    else
        result = loader_plain_path(*this, map, arg);

    if (benchmark_test || g_test_run != 0) {
        loader_finish();
        g_shell_skeletons->mpf_prefetch(false);
        g_shell_skeletons->mpf_prefetch_sync();
    }
    return result;
}

void cengine::loader_render_while_loading()
{
    while (state() == state_loading)
        loading_frame_pass();
    m_pool.wait_signal(m_to_main);
    set_loading(false);
}

void cengine::core_level_downloaded_thread(void*)
{
    while (!g_map_loader.download.stop) {
        if (core.level_downloaded(g_map_loader.download.level.c_str())) {
            g_map_loader.download.arrived = true;
            break;
        }
        threading::yield(content_poll_ms);
    }
    s_content_check_running = false;
}

// ---- the map load, secondary thread -----------------------------------------------

void cengine::loader_secondary()
{
    g_map_loader.io_mark = vfs::rtime.load(std::memory_order_relaxed);
    bool built = false;
    if (g_shell_entities->present())
        built = g_shell_entities->map_setup(g_map_loader.phase, g_map_loader.ql_save_name);
    else
        rlog("! [loader] no entity registry: '%s' is not built", g_map_loader.phase);
    drain_pool();
    wait_mtrpc_completition();
    g_shell_physics->perform_one_simulation_step();
    // A set-up that failed has said so; it is no loaded map.
    if (built)
        rlog("* [loader] map loaded in %f sec (%f sec spent in IO)", seconds_since(g_map_loader.start),
             (vfs::rtime.load(std::memory_order_relaxed) - g_map_loader.io_mark) / 1000.0);

    if (g_game && g_game->return_to_menu) {
        g_game->return_to_menu = false;
        if (g_game->continue_save.size() != 0 || g_game->loadable_saves != 0) {
            set_state(state_running);
            loader_finish();
        } else {
            waiter(&any_key_waiter);
        }
        return;
    }
    waiter(&any_key_waiter);
    if (g_level && g_input && g_level->name() == core.menu_level())
        g_input->reset_active_user();
}

// ---- the quick load ------------------------------------------------------------

void cengine::loader_execute_QL(const char* save_name, save_data* data, int arg)
{
    push_pause(reason_qloader());
    set_state(state_quick_loading);
    g_map_loader.ql_save_name = save_name;
    g_map_loader.ql_save_data = data;
    g_map_loader.ql_arg = arg;
    set_loading(true);
    m_to_secondary.signal();
    while (state() == state_loading || state() == state_quick_loading) {
        loading_frame_pass();
        pump_one_event();
        peek_platform_messages();
    }
    set_loading(false);
    m_pool.wait_signal(m_to_main);
}

void cengine::loader_secondary_QL()
{
    quick_load_parity = !quick_load_parity;
    int loaded = 0;
    if (g_game && g_map_loader.ql_save_name)
        loaded = g_game->gameload_at_once(g_map_loader.ql_save_name, g_map_loader.ql_arg);
    if (!loaded && g_game && g_map_loader.ql_save_data)
        loaded = g_game->gameload_at_once(*g_map_loader.ql_save_data, g_map_loader.ql_arg);
    if (!loaded) {
        rlog("!G [loader] quick load of '%s' failed",
             g_map_loader.ql_save_name ? g_map_loader.ql_save_name : "(save data)");
        set_state(state_running);
        loader_finish();
        warmup_rendering(100);
        return;
    }
    g_shell_render->level_postload();
    g_shell_physics->perform_one_simulation_step();
    const bool respawn = network_mode != 0 && g_shell_network->state() != 0;
    waiter(respawn ? static_cast<iwaiter*>(&respawn_waiter) : &any_key_waiter);
}

// ---- the end of a load and the waiters --------------------------------------------

void cengine::loader_finish()
{
    waiter(nullptr);
    int warm = 0;
    if (g_game)
        g_game->maploader_end(warm);
    pop_loader_pauses_without_game();
    g_shell_sound->loader(false);
    if (xbox_state::instance)
        xbox_state::instance->activate();
    if (warm != 0)
        warmup_rendering(10);
    g_shell_network->loader_finished();
}

void cengine::waiter(iwaiter* next)
{
    if (m_waiter)
        m_waiter->stop();
    m_waiter = next;
    if (next)
        next->start();
}

u32 cengine::min_wait_ms()
{
    return seconds_since(g_map_loader.start) > patience_seconds ? 0 : min_wait_default_ms;
}

bool cengine::mapstate_delayed()
{
    return m_timing.uptime_now() < g_map_loader.wait_start + min_wait_ms();
}
