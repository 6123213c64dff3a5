#pragma once
// Engine timing: the engine's clocks, advanced once per frame from the
// performance counter.
//
// Three clocks, each kept as counter ticks and derived from them in
// milliseconds, microseconds and seconds (derived, never accumulated, so
// they cannot drift apart):
//   - game time: scaled by slow motion, frozen while paused, at most 200 ms
//     (5,000 ms in benchmark mode) of scaled time per frame. Its
//     milliseconds are "the engine time" of every other subsystem: timers,
//     messages, schedules and saved remaining times. It starts at
//     1,000,000 ms and is never rewound, not by a new level nor by a load.
//   - real time: unscaled, also frozen while paused (a single step moves
//     both clocks by the step), also starting at 1,000,000 ms.
//   - uptime: milliseconds since initialize, always running.
//
// The time scale is (1 - sick_slowmo) x (game x outer x debug x changers)
// + sick_slowmo, applied as a fixed-point factor with ten fractional bits;
// it is 1 in a network game. The changers are delegates called once per
// frame; the last one's answer becomes the changers' factor of the next
// frame. Every change of a factor hands the new scale to the sound (its
// pitch follows the game's speed).
//
// The timing lives in the engine object with its timer queue. update() runs
// on the main thread while the secondary thread waits at the frame
// hand-over, so the clocks change between game halves, never during one;
// the other threads only read them. A level load is the exception: the main
// thread draws loading frames, and updates the clocks, while the secondary
// thread loads, reads the clocks and sets pauses and slow motion; so the
// clocks, factors and the paused flag are relaxed atomics, each read whole
// (a loading-thread reader may see one frame's time with the next frame's
// delta). The slow-motion changers are registered by objects, also on the
// loading thread while the main thread's update calls them: the list is
// guarded by "engine_timing::changers" (a changer must not register or
// unregister one from inside its call). The engine's pause operations set the
// paused flag; a script's pause request is turned into an engine pause by
// the next update.

#include "core/containers/u_vector.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/mutex.h"
#include "core/threading/relaxed.h"
#include "core/types.h"
#include "vEdiroz/engine/timer_queue.h"

class engine_timing;
class u_archive;

// What the timing asks of the engine around it. The engine object installs
// its own with set_host; this base, the default, serves tools and tests that
// have no engine: SDL's performance counter at the platform's counter
// frequency, a single-player game outside benchmark mode, a pause request
// that only pauses the timing, and no sound to follow the time scale.
class timing_host {
public:
    // The performance counter now.
    virtual u64 counter();
    // Its ticks per second; never 0.
    virtual u64 frequency();
    // The engine's network mode is non-zero: slow motion is ignored.
    virtual bool network_game();
    // g_benchmark: raises the per-frame clamps.
    virtual bool benchmark();
    // The engine's pause(true), for a script's pause request.
    virtual void pause(engine_timing& timing);
    // The sound manager's logical_freq: the time scale for the pitch.
    virtual void logical_freq(float scale);

protected:
    ~timing_host() = default;
};

// Console variables of the timing (flags 3): "engine_step", milliseconds
// that the next paused frame advances once (then reset to 0), and
// "sick_slowmo", the floor of the time scale. Main thread.
extern float g_engine_step;
extern float g_sick_slowmo;

class engine_timing {
public:
    using slowmo_changer = fastdelegate::FastDelegate<float(float)>;

    static constexpr float slowmo_debug_max = 10.0f;
    static constexpr float slowmo_debug_min = 0.01f;
    // The clocks' start, in milliseconds.
    static constexpr u32 start_ms = 1000000;

    // Null restores the default host. Before initialize: the counter
    // frequency is read there. A host's counter may stand anywhere (a
    // test's fixed clock): the clocks go on from where they stand, at the
    // frequency read at initialize.
    void set_host(timing_host* host);
    // The installed host, or the default one.
    timing_host& host();

    // Puts every clock at its start and the factors at 1.
    void initialize();
    // Advances the clocks by one frame. Main thread.
    void update();

    // The current time scale.
    float calc_slowmo();
    // Set one factor, then hand the new scale to the sound.
    void slowmo(float factor);
    void slowmo_outer(float factor);
    void slowmo_debug(float factor);
    // Hands the current scale to the sound.
    void apply_slowmo();
    // The game, outer and changers' factors, and with also_debug the debug
    // factor, back to 1.
    void reset_slowmo(int also_debug);
    // The debug factor's steps: 0.01, 0.03, 0.06, 0.12, 0.25, then by 0.25
    // up to 10.
    void slowmo_debug_increase();
    void slowmo_debug_decrease();
    void slowmo_debug_set_max();
    void slowmo_debug_set_min();

    // Called in registration order every frame with the frame's real
    // seconds (at most max_delta_f()). Any thread.
    void register_slowmo_changer(const slowmo_changer& changer);
    // Removes the first equal one.
    void unregister_slowmo_changer(const slowmo_changer& changer);
    // Calls every changer with x; the last answer (1 with none) becomes the
    // changers' factor.
    void update_slowmo_changers(float x);

    // The per-frame clamp: 5,000 ms in benchmark mode, else 200.
    u32 max_delta_ms();
    float max_delta_f();

    // The timing's part of a save game: its timer queue, with remaining
    // times relative to the engine time.
    void load_active(u_archive& archive, u16 version);
    void save_active(u_archive& archive);

    // Set and cleared by the engine's pause operations.
    void set_paused(bool paused) { m_paused = paused; }
    bool paused() const { return m_paused; }
    // This frame is a single step taken while paused.
    bool step() const { return m_step; }
    // A script asks for a pause; the next update pauses the engine.
    void request_pause() { m_pause_request = true; }

    timer_queue& queue() { return m_queue; }

    // The engine time: game milliseconds.
    u32 engine_time() const { return m_game_ms; }
    u32 real_ms() const { return m_real_ms; }
    // Milliseconds since initialize, as of the last update.
    u32 uptime_ms() const { return m_uptime_ms; }
    // Milliseconds since initialize, read from the counter now.
    u32 uptime_now();
    u64 game_us() const { return m_game_us; }
    double game_seconds() const { return m_game_seconds; }
    // This frame's game delta.
    float delta() const { return m_delta; }
    float previous_delta() const { return m_previous_delta; }
    u32 delta_ms() const { return m_delta_ms; }
    u64 delta_us() const { return m_delta_us; }
    // This frame's unscaled counter delta.
    u32 raw_delta_ms() const { return m_raw_delta_ms; }
    u32 raw_delta_us() const { return m_raw_delta_us; }
    // Frames per second, smoothed over about a hundred frames.
    float fps() const { return m_fps; }

    float slowmo_factor() const { return m_slowmo; }
    float slowmo_outer_factor() const { return m_slowmo_outer; }
    float slowmo_debug_factor() const { return m_slowmo_debug; }
    float slowmo_changers_factor() const { return m_slowmo_changers; }

private:
    // The scale in fixed point with ten fractional bits; 0 while paused.
    u64 scale_fixed();
    // The game ticks of this frame from its raw counter ticks.
    u64 game_delta_ticks(u64 raw, u64 scale);
    void advance_clocks(u64 game_delta, u64 raw);

    timer_queue m_queue;
    threading::mutex m_changers_lock{"engine_timing::changers"};
    u_vector<slowmo_changer> m_changers;
    // Both set on the main thread (set_host, initialize) and read by
    // uptime_now on any thread: relaxed atomics.
    threading::relaxed<timing_host*> m_host = nullptr;
    threading::relaxed<bool> m_paused = false;
    threading::relaxed<bool> m_step = false;
    bool m_pause_request = false;
    threading::relaxed<float> m_slowmo = 1;
    threading::relaxed<float> m_slowmo_outer = 1;
    threading::relaxed<float> m_slowmo_debug = 1;
    threading::relaxed<float> m_slowmo_changers = 1;
    u64 m_frequency = 1;
    u64 m_game_ticks = 0;
    u64 m_real_ticks = 0;
    threading::relaxed<float> m_previous_delta = 0;
    threading::relaxed<float> m_delta = 0;
    threading::relaxed<u32> m_delta_ms = 0;
    threading::relaxed<u64> m_delta_us = 0;
    threading::relaxed<u32> m_game_ms = start_ms;
    threading::relaxed<u32> m_real_ms = start_ms;
    threading::relaxed<u32> m_uptime_ms = 0;
    threading::relaxed<u64> m_game_us = u64(start_ms) * 1000;
    threading::relaxed<double> m_game_seconds = 1000.0;
    threading::relaxed<u32> m_raw_delta_ms = 0;
    threading::relaxed<u32> m_raw_delta_us = 0;
    threading::relaxed<float> m_fps = 30;
    u64 m_counter = 0;
    threading::relaxed<u64> m_counter_start = 0;
};
