// The two-thread frame loop.
//
// The main thread runs the serial half alone, releases the secondary thread
// and draws the frame while the secondary thread runs the game half; they
// meet again at the secondary-to-main semaphore. Every wait of either thread
// runs task-pool jobs instead of sleeping, so with no workers the two engine
// threads run all jobs.

#include <SDL2/SDL.h>

#include "core/fs/streaming.h"
#include "core/log/debug.h"
#include "core/log/log.h"
#include "core/threading/thread.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/engine/waiter.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/xbox_state.h"
#include "vEdiroz/window/window.h"

u32 tid_primary = 0;
u32 tid_secondary = 0;
u32 mt_thread_marker = 0;

namespace {

// The test walk plays each level this long before it moves on.
constexpr u32 test_level_ms = 10000;

// A job beside the game half, which moves the camera meanwhile: it reads
// the published view.
void particles_task()
{
    const camera_view& camera = engine.frame_view();
    engine_timing& timing = engine.timing();
    g_shell_particles->update(camera.view, camera.position, camera.direction, timing.delta_ms(),
                              timing.raw_delta_ms());
}

// The window's own focus latch, kept by the window as its "userdata".
void handle_window_event(const SDL_WindowEvent& event)
{
    SDL_Window* window = SDL_GetWindowFromID(event.windowID);
    if (!window)
        return;
    switch (event.event) {
    case SDL_WINDOWEVENT_RESIZED:
        SDL_SetWindowGrab(window, SDL_TRUE);
        engine.window().on_resized(u32(event.data1), u32(event.data2));
        console()->execute_deferred("r_reset");
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        SDL_SetWindowGrab(window, SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        force_gamma = true;
        SDL_RaiseWindow(window);
        SDL_SetRelativeMouseMode(SDL_TRUE);
        break;
    case SDL_WINDOWEVENT_ENTER:
        SDL_SetWindowGrab(window, SDL_TRUE);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        engine.window().on_focus_event(event);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        if (window == engine.window().handle())
            engine.window().on_closed();
        SDL_DestroyWindow(window);
        console()->execute_deferred("quit");
        break;
    default:
        break;
    }
}

} // namespace

void wait_mtrpc_completition()
{
    threading::taskpool& pool = engine.pool();
    while (!pool.idle())
        pool.help();
}

void cengine::process_sdl_event(SDL_Event* event)
{
    if (event->type == SDL_WINDOWEVENT)
        handle_window_event(event->window);
    else if (event->type == SDL_QUIT)
        // SDL turns SIGINT and SIGTERM into this: the process must still end
        // cleanly when it is asked to from outside.
        console()->execute_deferred("quit");
}

void cengine::run()
{
    SDL_Event event;
    while (!g_application_must_quit) {
        while (SDL_PollEvent(&event))
            process_sdl_event(&event);
        run_primary();
    }
}

void cengine::run_primary()
{
    if (!m_created) {
        threading::yield(1);
        return;
    }
    run_serial();

    m_frame_halves = false;
    m_to_secondary.signal();
    m_pool.add(threading::taskpool::job(&particles_task));
    g_shell_scheduler->commit_sync();

    const bool active = m_window->active() || network_mode != 0;
    if (active)
        g_shell_render->render(frame_presentation);
    else if (g_streamer)
        g_streamer->commit(2);
    g_shell_render->update_viewentity(true);

    wait_mtrpc_completition();
    m_pool.wait_signal(m_to_main);
    wait_mtrpc_completition();
    m_frame_halves = true;

    if (network_mode != 0)
        g_shell_network->update_net_input();
    if (!m_window->active())
        threading::yield(1);
    test_walk();
}

void cengine::run_serial()
{
    run_oa_tests();
    next_frame();
    // The last frame's jobs have all run and the game half waits: the one
    // point of the frame where the view other threads read may change.
    publish_frame_view();
    if (xbox_state::instance) {
        xbox_state::instance->peek_message();
        xbox_state::instance->update();
    }
    storage_icon();
    check_language_change();
    console()->execute_commit();
    if (!g_shell_render->is_video_async())
        m_timing.update();
    if (g_game)
        g_game->on_serial();
    if (state() != state_running || !g_level) {
        if (g_input)
            g_input->update(nullptr);
        g_shell_entities->update_output();
    }
    if (m_waiter)
        m_waiter->on_frame();
    g_shell_entities->garbage_collect();
    g_shell_network->update_serial();
    g_shell_render->update();
    g_shell_render->update_viewentity(false);
    g_shell_scheduler->commit();
}

void cengine::run_secondary()
{
    if (g_game && g_game->serial_state == igame::serial_save_requested)
        g_game->perform_save();
    mt_thread_marker = frame();
    g_shell_scheduler->commit_sync();
    if (g_level && !g_shell_render->is_video_async())
        g_level->sound_wait();
    m_timing.queue().execute(m_timing.engine_time());
    g_shell_menu->on_frame();
    if (g_game) {
        g_game->on_frame();
        g_game->on_frame_level();
    }
    if (console()->visible())
        console()->on_frame();
    g_shell_physics->on_frame();
    if (g_game)
        g_game->on_frame_end("game_finish");
    g_shell_spatial->commit();
    while (m_pool.execute_nrm()) {
    }
}

void cengine::thread_secondary(void*)
{
    tid_secondary = gtl::intrusive_base::current_thread_id();
    for (;;) {
        m_pool.wait_signal(m_to_secondary);
        if (m_secondary_exit)
            break;
        if (m_run_request.exchange(false))
            set_state(state_running);
        switch (state()) {
        case state_loading:
            loader_secondary();
            break;
        case state_quick_loading:
            loader_secondary_QL();
            break;
        default:
            run_secondary();
            break;
        }
        wait_mtrpc_completition();
        m_to_main.signal();
    }
}

void cengine::run_prepare()
{
    threading::name("vEdiroz :: Primary");
    tid_primary = gtl::intrusive_base::current_thread_id();
    m_timing.update();
    m_secondary_exit = false;
    m_frame_halves = true;
    quick_load_parity = false;
    m_secondary = threading::spawn_joinable(5, fastdelegate::MakeDelegate<&cengine::thread_secondary>(this),
                                            "vEdiroz :: Secondary", 262144, nullptr);
    // The frame cannot be run by half: the main thread would wait for ever.
    uassert_msg(m_secondary, "the secondary engine thread could not start");
    if (g_game)
        g_game->on_app_start();
}

void cengine::run_unprepare()
{
    if (g_game)
        g_game->on_app_end();
    m_pool.exitworkers();
    if (!m_secondary)
        return;
    m_secondary_exit = true;
    m_to_secondary.signal();
    threading::join(m_secondary);
    m_secondary = nullptr;
}

void cengine::test_walk()
{
    if (g_test_run == 0)
        return;
    const u32 now = m_timing.engine_time();
    if (g_test_run == -1) {
        g_test_run = s32(now + test_level_ms);
        return;
    }
    if (u32(g_test_run) >= now)
        return;
    if (g_level && g_level->next_level().size()) {
        console()->execute("memstat");
        console()->execute_deferred("nextlevel");
        g_test_run = -1;
    } else {
        g_test_run = 0;
    }
}
