#pragma once
// Stand-ins for what the map loader drives (game, renderer, input, network)
// and a thread that plays the secondary engine thread's part of a load:
// woken by the main-to-secondary semaphore, it runs the loader's step for
// the engine state and signals back, as the frame loop does.

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/log/log.h"
#include "game/game_actions.h"
#include "network/net_core.h"
#include "objects/entities/entities_core.h"
#include "support/default_services.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/console_fixture.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/waiter.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"

namespace loader_test {

// The performance counter, moved ahead by hand to let time pass.
struct shifted_clock final : timing_host {
    u64 counter() override { return SDL_GetPerformanceCounter() + shift; }
    u64 frequency() override { return SDL_GetPerformanceFrequency(); }
    std::atomic<u64> shift{0};
};

inline shifted_clock& test_clock()
{
    static shifted_clock clock;
    return clock;
}

struct fake_game final : igame {
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}

    void maploader_begin(const str_shared& map, int) override { begun.push_back(map.c_str()); }
    // As the game does: the loader's pause reasons end with the screen.
    void maploader_end(int& warm) override
    {
        ++ended;
        engine.pop_pause(str_shared("qloader"));
        engine.pop_pause(str_shared("loader"));
        warm = warm_up;
    }
    const maploader_data* mapldr_data() const override { return &screen; }
    int gameload_at_once(const char* name, int) override
    {
        loaded_names.push_back(name);
        std::this_thread::sleep_for(load_time);
        return name_loads;
    }
    int gameload_at_once(const save_data&, int) override { return data_loads; }

    std::vector<std::string> begun;
    std::vector<std::string> loaded_names;
    int ended = 0;
    int warm_up = 0;
    int name_loads = 0;
    int data_loads = 0;
    std::chrono::milliseconds load_time{0};
    // The screen asks for a key press unless a test says otherwise.
    maploader_data screen = [] {
        maploader_data asking;
        asking.press_any_key = 1;
        return asking;
    }();
};

struct fake_render final : urender::server {
    // Draws a warm-up frame as the renderer does.
    void render(u32 mode) override
    {
        if (mode == loading_frame)
            ++loading_frames;
        if (engine.warmup[0] != 0)
            --engine.warmup[0];
    }
    bool is_video_playing() override { return video; }
    void skip_video() override { ++skips; }
    void level_postload() override { ++postloads; }

    std::atomic<bool> video{false};
    std::atomic<int> loading_frames{0};
    int skips = 0;
    int postloads = 0;
};

struct fake_input final : cinput_manager_core {
    void gamepad(bool on)
    {
        set_gamepad_connected(on);
        set_gamepad_mode(on);
    }
};

struct fake_net final : net_core {
    u32 state() const override { return connected; }
    u32 connected = 0;
};

class secondary_driver {
public:
    secondary_driver() : m_thread([this] { loop(); }) {}
    ~secondary_driver()
    {
        m_exit = true;
        engine.to_secondary().signal();
        m_thread.join();
    }
    secondary_driver(const secondary_driver&) = delete;
    secondary_driver& operator=(const secondary_driver&) = delete;

    // Plays the engine's run request on the next wake-up: state 8 before
    // the step.
    std::atomic<bool> run_request{false};

private:
    void loop()
    {
        for (;;) {
            engine.to_secondary().wait();
            if (m_exit)
                return;
            if (run_request.exchange(false))
                engine.set_state(cengine::state_running);
            if (engine.state() == cengine::state_loading)
                engine.loader_secondary();
            else if (engine.state() == cengine::state_quick_loading)
                engine.loader_secondary_QL();
            wait_mtrpc_completition();
            engine.to_main().signal();
        }
    }

    std::atomic<bool> m_exit{false};
    std::thread m_thread;
};

struct fake_entities final : entities_core {
    bool map_setup(const char* map, const char*) override
    {
        built = map;
        std::this_thread::sleep_for(build_time);
        return succeeds;
    }
    std::string built;
    std::chrono::milliseconds build_time{0};
    bool succeeds = true;
};

// The loader's collaborators installed for one test, the log captured.
// `Base` lets a test combine it with another fixture.
template <class Base = ::testing::Test>
class loader_fixture_t : public Base {
protected:
    void SetUp() override
    {
        console()->execute_commit();
        m_log.clear();
        input.set_action_names(game_actions);
        g_game = &game;
        g_render = &render;
        g_input = &input;
        g_entities = nullptr;
        g_benchmark = 0;
        g_test_run = 0;
        engine.benchmark_test = false;
        engine.network_mode = 0;
        engine.warmup[0] = engine.warmup[1] = 0;
        engine.set_state(cengine::state_running);
        engine.timing().set_host(&test_clock());
        engine.timing().initialize();
    }
    void TearDown() override
    {
        engine.waiter(nullptr);
        while (!engine.pause_stack().empty())
            engine.pop_pause(engine.pause_stack().back());
        g_game = nullptr;
        g_render = support::default_render;
        g_input = nullptr;
        g_entities = nullptr;
        unet = nullptr;
        g_benchmark = 0;
    }

    static void let_time_pass(u32 ms) { test_clock().shift += u64(ms) * SDL_GetPerformanceFrequency() / 1000; }
    static bool paused_for(const char* reason)
    {
        for (const str_shared& paused : engine.pause_stack())
            if (paused == str_shared(reason))
                return true;
        return false;
    }
    bool logged(const char* text) const { return m_log.has(text); }

    fake_game game;
    fake_render render;
    fake_input input;
    support::log_capture m_log;
};

using loader_fixture = loader_fixture_t<>;

} // namespace loader_test
