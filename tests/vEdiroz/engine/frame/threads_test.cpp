// The two engine threads: start and stop of the secondary thread, the frame
// halves meeting each frame, the view that jobs beside the game half read,
// and the loader taking the secondary half while a map loads.

#include <atomic>
#include <string>
#include <thread>

#include "frame_fixture.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/loader_local.h"
#include "vEdiroz/engine/waiter.h"

namespace {

using namespace frame_test;

// The name the secondary thread gets, as the system keeps it.
const std::string secondary_name = std::string("vEdiroz :: Secondary").substr(0, 15);

// Waits (a bounded while) for the detached secondary thread to be gone: it
// clears the exit request just before it returns.
bool secondary_thread_gone()
{
    for (int tries = 0; tries < 5000; ++tries) {
        if (threads_named(secondary_name) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_F(engine_frame, prepare_and_unprepare_start_and_stop_one_secondary_thread_each_time)
{
    for (int cycle = 0; cycle < 2; ++cycle) {
        engine.run_prepare();
        EXPECT_EQ(tid_primary, this_thread());
        EXPECT_EQ(game.app_starts, cycle + 1);
        // Once a frame has run, the thread has surely named itself.
        engine.run_primary();
        EXPECT_EQ(threads_named(secondary_name), 1) << "cycle " << cycle;
        engine.run_unprepare();
        EXPECT_EQ(game.app_ends, cycle + 1);
        EXPECT_TRUE(secondary_thread_gone()) << "cycle " << cycle;
    }
    EXPECT_EQ(game.frames, 2);
}

TEST_F(engine_frame, unprepare_stops_a_secondary_thread_that_ran_no_frame)
{
    engine.run_prepare();
    engine.run_unprepare();
    EXPECT_TRUE(secondary_thread_gone());
    EXPECT_EQ(game.frames, 0);
}

TEST_F(running_frames, each_frame_runs_both_halves_once_on_their_threads_and_they_meet)
{
    constexpr int frames = 5;
    for (int i = 0; i < frames; ++i) {
        const u32 before = engine.frame();
        frame(16);
        EXPECT_EQ(engine.frame(), before + 1);
        EXPECT_TRUE(engine.frame_halves_met());
        // Both halves are over when run_primary returns.
        EXPECT_EQ(game.serials, i + 1);
        EXPECT_EQ(game.frames, i + 1);
        EXPECT_EQ(game.frame_ends, i + 1);
        EXPECT_EQ(mt_thread_marker, engine.frame());
    }
    EXPECT_EQ(game.frames_with_halves_met, 0);
    EXPECT_EQ(game.wrong_end_tags, 0);
    EXPECT_EQ(game.serial_thread, this_thread());
    EXPECT_EQ(game.frame_thread, tid_secondary);
    EXPECT_NE(tid_secondary, tid_primary);
    EXPECT_EQ(engine.timing().engine_time(), engine_timing::start_ms + frames * 16);
}

TEST_F(running_frames, a_job_queued_by_the_game_half_has_run_when_the_halves_meet)
{
    static std::atomic<int> ran{0};
    ran = 0;
    struct queuing_game final : public igame {
        void menu_mode(bool) override {}
        void on_next_level(const char*) override {}
        void save_player(const str_shared&) override {}
        void save_only_player(const str_shared&) override {}
        void on_frame_end(const char*) override
        {
            for (int i = 0; i < 8; ++i)
                engine.pool().add(threading::taskpool::job(+[] { ++ran; }));
        }
    } queuing;
    g_game = &queuing;
    frame(16);
    frame(16);
    g_game = &game;
    EXPECT_EQ(ran, 16);
    EXPECT_TRUE(engine.pool().idle());
}

TEST_F(running_frames, jobs_beside_the_game_half_read_the_view_the_last_game_half_left)
{
    static std::atomic<float> seen{-1};
    // Each game half queues a job that reads the published view, then moves
    // the camera to the frame's number.
    struct moving_game final : public igame {
        void menu_mode(bool) override {}
        void on_next_level(const char*) override {}
        void save_player(const str_shared&) override {}
        void save_only_player(const str_shared&) override {}
        void on_frame_end(const char*) override
        {
            engine.pool().add(threading::taskpool::job(+[] { seen = engine.frame_view().position.x; }));
            engine.camera().position.x = float(engine.frame());
        }
    } moving;
    g_game = &moving;
    frame(16);
    const float first = float(engine.frame());
    frame(16);
    const _vector published = engine.frame_view().position;
    g_game = &game;
    EXPECT_EQ(seen, first) << "the job read the camera as the game half before left it";
    EXPECT_EQ(published.x, first) << "the view is published at the frame's start, not while it runs";
    EXPECT_EQ(engine.camera().position.x, float(engine.frame()));
}

// Records which thread built which map.
struct recording_entities final : entities_core {
    bool map_setup(const char* map, const char*) override
    {
        built = map;
        ++builds;
        thread = this_thread();
        return true;
    }
    std::string built;
    std::atomic<int> builds{0};
    std::atomic<u32> thread{0};
};

TEST_F(running_frames, while_a_map_loads_the_secondary_thread_runs_the_loader_not_the_game_half)
{
    recording_entities entities;
    g_entities = &entities;
    g_map_loader.phase = "frame_test_map";
    engine.set_state(cengine::state_loading);

    frame(16);

    EXPECT_EQ(entities.builds, 1);
    EXPECT_EQ(entities.built, "frame_test_map");
    EXPECT_EQ(entities.thread, tid_secondary);
    EXPECT_EQ(game.frames, 0);
    EXPECT_EQ(game.frame_ends, 0);
    // The main thread still ran its own half.
    EXPECT_EQ(game.serials, 1);
    // The load ended by installing its waiter.
    EXPECT_EQ(engine.state(), cengine::state_waiting);
    EXPECT_EQ(engine.current_waiter(), &any_key_waiter);

    engine.waiter(nullptr);
    while (!engine.pause_stack().empty())
        engine.pop_pause(engine.pause_stack().back());
    g_entities = nullptr;
    g_map_loader.phase = "";
    frame(16);
    EXPECT_EQ(entities.builds, 1);
    EXPECT_EQ(game.frames, 1);
}

TEST_F(running_frames, the_run_request_moves_the_state_to_running_before_the_secondary_step)
{
    recording_entities entities;
    g_entities = &entities;
    engine.set_state(cengine::state_loading);
    engine.request_run();

    frame(16);

    EXPECT_EQ(engine.state(), cengine::state_running);
    EXPECT_EQ(entities.builds, 0);
    EXPECT_EQ(game.frames, 1);
    g_entities = nullptr;
}

} // namespace
