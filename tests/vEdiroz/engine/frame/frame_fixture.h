#pragma once
// The global engine, created once per test binary on an empty content root,
// with its clock on a counter the tests move (one tick per millisecond) and
// a game that counts the frame hooks it receives and notes the thread and
// the frame-halves flag it saw them with.
//
// `engine_frame` installs the doubles; `running_frames` also starts the
// secondary engine thread (run_prepare) and always stops it again
// (run_unprepare), so no test leaves a thread behind.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/memory/intrusive_ptr.h"
#include "game/hud/dialog_mode.h"
#include "support/engine_environment.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace frame_test {

// The engine's performance counter, moved by hand: 1,000 ticks a second.
struct manual_clock final : timing_host {
    u64 counter() override { return now; }
    u64 frequency() override { return 1000; }

    u64 now = 50000;
};

inline manual_clock& test_clock()
{
    static manual_clock clock;
    return clock;
}

inline u32 this_thread()
{
    return gtl::intrusive_base::current_thread_id();
}

class counting_game final : public igame {
public:
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}

    void on_app_start() override { ++app_starts; }
    void on_app_end() override { ++app_ends; }
    void on_app_activate() override { ++activations; }
    void on_app_deactivate() override { ++deactivations; }
    void on_serial() override
    {
        ++serials;
        serial_thread = this_thread();
        // Bounds a test of the whole loop that would otherwise never end.
        if (stop_loop_after != 0 && serials >= stop_loop_after)
            g_application_must_quit = true;
    }
    void on_frame() override
    {
        ++frames;
        frame_thread = this_thread();
        // The main thread clears the flag before it releases this half.
        if (engine.frame_halves_met())
            ++frames_with_halves_met;
    }
    void on_frame_end(const char* tag) override
    {
        ++frame_ends;
        if (std::string(tag) != "game_finish")
            ++wrong_end_tags;
    }

    std::atomic<int> app_starts{0}, app_ends{0}, activations{0}, deactivations{0};
    std::atomic<int> serials{0}, frames{0}, frame_ends{0};
    std::atomic<int> frames_with_halves_met{0}, wrong_end_tags{0};
    std::atomic<u32> serial_thread{0}, frame_thread{0};
    int stop_loop_after = 0;
};

class no_dialog final : public dialog_mode {
public:
    void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
    void deactivate() override {}
};

// A level whose parameters name `next` as the next level.
class test_level final : public igame_level {
public:
    explicit test_level(const char* next) : m_next(next) {}

    const str_shared& name() const override { return m_name; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }
    const str_shared& next_level() const override { return m_next; }

private:
    str_shared m_name{"test_level"};
    str_shared m_next;
    no_dialog m_dialog;
};

// The engine created over an empty content root: no packages, no
// "content\config.bin", hence no language and empty tables.
inline const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new support::engine_environment);

class engine_frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        console()->execute_commit();
        test_clock().now = 50000;
        engine.timing().set_host(&test_clock());
        engine.timing().initialize();
        engine.set_state(cengine::state_running);
        g_application_must_quit = false;
        g_test_run = 0;
        g_game = &game;
        g_level = nullptr;
    }
    void TearDown() override
    {
        console()->execute_commit();
        g_game = nullptr;
        g_level = nullptr;
        g_test_run = 0;
        g_application_must_quit = false;
        engine.timing().set_host(nullptr);
    }

    counting_game game;
};

class running_frames : public engine_frame {
protected:
    void SetUp() override
    {
        engine_frame::SetUp();
        engine.run_prepare();
    }
    void TearDown() override
    {
        engine.run_unprepare();
        engine_frame::TearDown();
    }

    // One frame after `ms` milliseconds (at most 200, the timing's clamp).
    static void frame(u32 ms)
    {
        test_clock().now += ms;
        engine.run_primary();
    }
};

// Engine threads of this process whose name begins with `prefix` (the
// system keeps the first 15 characters of a thread's name).
inline int threads_named(const std::string& prefix)
{
    int found = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        found += name.compare(0, prefix.size(), prefix) == 0;
    }
    return found;
}

} // namespace frame_test
