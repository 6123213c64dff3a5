#pragma once
// Driving the real engine frame by frame inside a test process (after
// vediroz_initialize), as tools/demo_save does: these processes run without
// the OpenGL device, so each frame also does what the renderer's level frame
// and the loading screen would: it commits finished streaming items (the
// packing of a save among them), counts the warm-up down and ends the
// loader's pause at the loading screen's end.
//
//   console()->execute_deferred("map 000");
//   ASSERT_TRUE(support::frames_until(support::level_running, 20000));
//
// A test that saves calls end_start_up_profile_load first.

#include <atomic>
#include <chrono>
#include <string>

#include "core/fs/os_file.h"
#include "core/fs/streaming.h"
#include "demo/demo_frames.h"
#include "game/startup/startup.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace support {

// Engine time that moves by a fixed step at each frame() and never by
// itself, for a scope: a case that must meet a motion between two of its
// tags cannot then have one long frame of a loaded machine carry it past
// both (slowed_time cannot promise that: a frame still moves up to 200 ms).
// The engine's own host answers everything but the counter (a script's
// pause still pauses the engine, the sound still hears the time scale), and
// is installed again when the scope ends; the clocks go on from where the
// scope left them, whether its steps ran ahead of the wall clock or behind
// it. A scope inside another steps by its own step until it ends. Moved by
// the main thread; other threads may read it.
class fixed_frame_time final : public timing_host {
public:
    explicit fixed_frame_time(u32 step_ms)
        : m_previous(engine.timing().host()), m_outer(s_current),
          m_step(m_previous.frequency() * step_ms / 1000), m_now(m_previous.counter())
    {
        s_current = this;
        engine.timing().set_host(this);
    }
    ~fixed_frame_time()
    {
        engine.timing().set_host(&m_previous);
        s_current = m_outer;
    }
    fixed_frame_time(const fixed_frame_time&) = delete;
    fixed_frame_time& operator=(const fixed_frame_time&) = delete;

    u64 counter() override { return m_now.load(std::memory_order_relaxed); }
    u64 frequency() override { return m_previous.frequency(); }
    bool network_game() override { return m_previous.network_game(); }
    bool benchmark() override { return m_previous.benchmark(); }
    void pause(engine_timing& timing) override { m_previous.pause(timing); }
    void logical_freq(float scale) override { m_previous.logical_freq(scale); }

    // The one installed now, or null; frame() moves it before each frame.
    static void step_current()
    {
        if (s_current)
            s_current->m_now.fetch_add(s_current->m_step, std::memory_order_relaxed);
    }

private:
    inline static fixed_frame_time* s_current = nullptr;
    timing_host& m_previous;
    fixed_frame_time* const m_outer;
    const u64 m_step;
    std::atomic<u64> m_now;
};

inline void frame()
{
    fixed_frame_time::step_current();
    vediroz_frame();
    if (g_streamer)
        g_streamer->commit(2);
    if (engine.warmup[0] > 0)
        --engine.warmup[0];
    vfx::end_loader_pause();
}

inline void frames(int count)
{
    for (int i = 0; i < count; ++i)
        frame();
}

// Runs frames for at least `span` of wall time: the engine's clock moves
// on with it, so that what the timer queue holds for a moment after now
// comes due (frames alone may all fall within one millisecond).
inline void frames_for(std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    do
        frame();
    while (std::chrono::steady_clock::now() < end);
}

// Runs frames until `done` answers true; false after `limit` frames, but
// never before `least_wait` has passed: what a frame waits for (a save's
// packing, a streamed file) runs on other threads, which a loaded machine
// may starve while this thread's frames run on.
inline constexpr std::chrono::seconds least_wait{60};

template <class Done>
bool frames_until(Done done, int limit)
{
    const auto start = std::chrono::steady_clock::now();
    for (int count = 0; count < limit || std::chrono::steady_clock::now() - start < least_wait; ++count) {
        if (done())
            return true;
        frame();
    }
    return done();
}

// Game time slowed for a scope: at a tenth a frame of a quiet machine moves
// the world by a millisecond or two. A frame is still clamped only after the
// slowing, to 200 ms: a loaded machine's two-second frame moves it that far
// (fixed_frame_time does not).
struct slowed_time {
    explicit slowed_time(float factor) { engine.timing().slowmo(factor); }
    ~slowed_time() { engine.timing().slowmo(1.0f); }
    slowed_time(const slowed_time&) = delete;
    slowed_time& operator=(const slowed_time&) = delete;
};

// A level runs, and no save or load is under way.
inline bool level_running()
{
    return g_level && engine.state() == cengine::state_running && g_game && g_game->serial_state == igame::serial_idle;
}

// A level runs and its loading screen has gone: while the screen shows, the
// frame shows it rather than the level and the player's keys never reach the
// player.
inline bool level_shown()
{
    return level_running() && g_game->maploader_hidden();
}

// The step of engine time while a level starts: its loading screen stays
// up for a second of the engine's clock, hundreds of quick frames on the
// wall clock and some thirty of these.
inline constexpr u32 loading_step_ms = 33;

// Starts the demo level ("map 000") unless a level runs, and waits until it
// has run more than `frames` frames; false when it does not start.
inline bool start_demo_level(u32 frames)
{
    if (level_running())
        return true;
    const fixed_frame_time steps(loading_step_ms);
    console()->execute_deferred("map 000");
    return frames_until([frames] { return level_running() && g_level->frames > frames; }, 20000);
}

// Waits for a saved game's file: a save is written once the game has run
// 5 s of engine time past its packing, in frames of loading_step_ms here.
inline bool save_file_written(const std::string& file)
{
    const fixed_frame_time steps(loading_step_ms);
    return frames_until([&] { return vfs::exist_safe(file.c_str()); }, 60000);
}

// A checkpoint asked for now is kept: the level runs and the start-up
// profile load has ended. `profile_loaded` is set when that load starts;
// its end, when the streaming thread's list of profile files reaches the
// game some frames later, drops a save still pending, and clears the
// level's profile-loading mark.
inline bool save_ready()
{
    return level_running() && g_game->profile_loaded && !g_level->loading_profile_data();
}

// Lets the start-up profile load end before a test that saves starts its
// level. That load runs on the menu level's first start and, when it ends,
// drops a save still pending; so the demo level starts once for it and is
// left again (as "change_map" leaves it) once the load has ended. The level
// the test then starts runs after it: what the test times from the level's
// start (script delays, a pass sent just before the save) cannot race the
// load, however slowly a loaded machine finishes it.
inline bool end_start_up_profile_load()
{
    const fixed_frame_time steps(loading_step_ms);
    console()->execute_deferred("map 000");
    if (!frames_until(save_ready, 20000))
        return false;
    console()->execute_deferred("disconnect 1");
    return frames_until([] { return g_entities == nullptr; }, 20000);
}

// The start of a suite that saves on the demo level: the start-up profile
// load ends, then "map 000" starts and runs its first frames.
inline bool start_demo_level_for_saves()
{
    if (!end_start_up_profile_load())
        return false;
    return start_demo_level(8);
}

} // namespace support
