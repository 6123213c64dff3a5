// Engine timing driven by a fake counter: scale, clamps, pause, single
// steps, slow-motion factors and changers, and the saved timers.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "core/archive/archive_fixtures.h"
#include "core/archive/callback_targets_fake.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// A counter the test moves by hand; records what the timing tells the
// engine.
struct fake_host final : timing_host {
    u64 counter() override { return now; }
    u64 frequency() override { return ticks_per_second; }
    bool network_game() override { return network; }
    bool benchmark() override { return bench; }
    // The timing asks its host to pause, and the host answers by calling back into the timing, so
    // set_paused() runs inside update() when a request is pending.
    void pause(engine_timing& timing) override
    {
        ++pauses;
        timing.set_paused(true);
    }
    void logical_freq(float scale) override { pitch = scale; }

    // At this rate one tick is a microsecond, so tests that add to `now` directly write 20000 for
    // 20 ms.
    u64 ticks_per_second = 1000000;
    // An arbitrary start: the clocks must count from where the host stood at initialize(), not
    // from its zero.
    u64 now = 123456789;
    bool network = false;
    bool bench = false;
    int pauses = 0;
    // Starts at a value the tests do not expect, so a matching scale later shows that
    // logical_freq() was called.
    float pitch = -1;
};

// The step and the slow-motion floor are globals shared with the other tests, so they are cleared
// on both sides of each test. The host is installed before initialize(), which starts the clocks
// from it, and is declared before the clock so that it outlives it.
class timing : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_engine_step = 0;
        g_sick_slowmo = 0;
        clock.set_host(&host);
        clock.initialize();
    }
    void TearDown() override
    {
        g_engine_step = 0;
        g_sick_slowmo = 0;
    }

    // One frame that took `ms` milliseconds of the counter.
    void frame(double ms)
    {
        // Converts with the host's current rate, dropping any fraction of a tick: 16 ms is 16,000
        // ticks at the default rate, and 5000 ms is 5,000,000,000 at the rate of the fast-counter
        // test.
        host.now += u64(ms * double(host.ticks_per_second) / 1000.0);
        clock.update();
    }

    fake_host host;
    engine_timing clock;
};

} // namespace

TEST_F(timing, starts_every_clock_at_a_thousand_seconds)
{
    EXPECT_EQ(clock.engine_time(), 1000000u);
    EXPECT_EQ(clock.real_ms(), 1000000u);
    EXPECT_EQ(clock.game_us(), 1000000000u);
    EXPECT_EQ(clock.game_seconds(), 1000.0);
    // Uptime is the exception and counts from 0.
    EXPECT_EQ(clock.uptime_ms(), 0u);
    // The seed of the smoothed frame rate, which the first frame is blended into.
    EXPECT_EQ(clock.fps(), 30.0f);
    EXPECT_EQ(clock.calc_slowmo(), 1.0f);
    EXPECT_FALSE(clock.paused());
}

// A host installed mid-run may count from anywhere, ahead of the last one
// or behind it (a test's fixed clock ending after it ran ahead of the wall
// clock): the uptime and the game time go on from where they stood, and
// the next frame takes only its own time.
TEST_F(timing, a_new_host_continues_the_clocks_from_where_they_stand)
{
    frame(10);
    // The first host's counter is near 123 million, so 5 lies behind it and 2^40 far ahead.
    for (const u64 elsewhere : {u64(5), u64(1) << 40}) {
        const u32 uptime = clock.uptime_ms(), game = clock.engine_time();
        fake_host other;
        // Set before the host is installed, since its count at that moment is what the next frame
        // is measured from.
        other.now = elsewhere;
        clock.set_host(&other);
        other.now += 20000;  // 20 ms
        clock.update();
        EXPECT_EQ(clock.uptime_ms(), uptime + 20) << elsewhere;
        EXPECT_EQ(clock.engine_time(), game + 20) << elsewhere;
        EXPECT_EQ(clock.delta_ms(), 20u) << elsewhere;
        // The first host must be back before `other` goes out of scope, or the clock would keep a
        // dangling pointer. Its counter has not moved meanwhile, so the next frame is 30 ms and
        // the uptime gain is 20 + 30.
        clock.set_host(&host);
        frame(30);
        EXPECT_EQ(clock.uptime_ms(), uptime + 50) << elsewhere;
        EXPECT_EQ(clock.delta_ms(), 30u) << elsewhere;
    }
}

TEST_F(timing, a_frame_advances_every_clock)
{
    frame(16);
    EXPECT_EQ(clock.engine_time(), 1000016u);
    EXPECT_EQ(clock.real_ms(), 1000016u);
    EXPECT_EQ(clock.delta_ms(), 16u);
    EXPECT_EQ(clock.delta_us(), 16000u);
    EXPECT_EQ(clock.game_us(), 1000016000u);
    EXPECT_FLOAT_EQ(clock.delta(), 0.016f);
    EXPECT_EQ(clock.raw_delta_ms(), 16u);
    EXPECT_EQ(clock.raw_delta_us(), 16000u);
    EXPECT_EQ(clock.uptime_ms(), 16u);
    EXPECT_DOUBLE_EQ(clock.game_seconds(), 1000.016);
    // A 16 ms frame is 62.5 frames per second; one part in a hundred of it is blended into the 30
    // at the start, giving 30.325.
    EXPECT_FLOAT_EQ(clock.fps(), 0.99f * 30 + 0.01f * 62.5f);
    frame(10);
    EXPECT_FLOAT_EQ(clock.previous_delta(), 0.016f);
    EXPECT_FLOAT_EQ(clock.delta(), 0.010f);
    // The counter moves 5 ms without an update. uptime_now() reads it directly and gives 16 + 10 +
    // 5 = 31, while uptime_ms() stays at the last frame's 26.
    host.now += 5000;
    EXPECT_EQ(clock.uptime_now(), 31u);
    EXPECT_EQ(clock.uptime_ms(), 26u);
}

TEST_F(timing, the_time_scale_slows_the_game_clock_only)
{
    struct row {
        const char* what;
        float slowmo, outer, debug, sick;
        bool network;
        u32 game_ms;  // of a 100 ms frame
    };
    // The three factors multiply: 0.5 * 0.5 * 2 = 0.5, so 50 ms. The two floor rows fit sick + (1
    // - sick) * slowmo: 0.25 + 0.75 * 0 = 0.25 and 0.5 + 0.5 * 0.5 = 0.75.
    const row rows[] = {
        {"normal", 1, 1, 1, 0, false, 100},
        {"half", 0.5f, 1, 1, 0, false, 50},
        {"factors multiply", 0.5f, 0.5f, 2, 0, false, 50},
        {"floor with the game factor at 0", 0, 1, 1, 0.25f, false, 25},
        {"floor blends", 0.5f, 1, 1, 0.5f, false, 75},
        {"network ignores slow motion", 0.1f, 0.1f, 0.1f, 0.5f, true, 100},
        {"a negative scale stops the clock", -1, 1, 1, 0, false, 0},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        host.network = each.network;
        g_sick_slowmo = each.sick;
        clock.slowmo(each.slowmo);
        clock.slowmo_outer(each.outer);
        clock.slowmo_debug(each.debug);
        const u32 game = clock.engine_time();
        const u32 real = clock.real_ms();
        frame(100);
        // The factor has ten fractional bits.
        EXPECT_NEAR(double(clock.engine_time() - game), double(each.game_ms), 1.0);
        EXPECT_EQ(clock.real_ms() - real, 100u);
        // In a network game the host is told 1.0 whatever the factors are.
        EXPECT_FLOAT_EQ(host.pitch, each.network ? 1.0f : clock.calc_slowmo());
        clock.reset_slowmo(1);
    }
}

TEST_F(timing, a_long_frame_is_clamped)
{
    frame(1000);
    EXPECT_EQ(clock.delta_ms(), 200u);
    // The clamp holds back the game clock alone; real time takes the full second.
    EXPECT_EQ(clock.real_ms(), 1001000u);
    EXPECT_EQ(clock.raw_delta_ms(), 1000u);
    host.bench = true;
    frame(1000);
    // Benchmark mode raises the limit from 200 to 5000 ms, so this second passes whole and the 20
    // s frame below is cut.
    EXPECT_EQ(clock.delta_ms(), 1000u);
    frame(20000);
    EXPECT_EQ(clock.delta_ms(), 5000u);
    EXPECT_EQ(clock.max_delta_ms(), 5000u);
    EXPECT_EQ(clock.max_delta_f(), 5.0f);
    host.bench = false;
    // The limit follows the host's mode at once, without an update in between.
    EXPECT_EQ(clock.max_delta_ms(), 200u);
    EXPECT_EQ(clock.max_delta_f(), 0.2f);
}

TEST_F(timing, pause_freezes_game_and_real_time_but_not_uptime)
{
    frame(16);
    const float fps = clock.fps();
    clock.set_paused(true);
    for (int i = 0; i < 3; ++i)
        frame(16);
    EXPECT_EQ(clock.engine_time(), 1000016u);
    EXPECT_EQ(clock.real_ms(), 1000016u);
    EXPECT_EQ(clock.delta_ms(), 0u);
    EXPECT_EQ(clock.delta(), 0.0f);
    // 16 ms before the pause and three paused frames of 16.
    EXPECT_EQ(clock.uptime_ms(), 64u);
    EXPECT_EQ(clock.raw_delta_ms(), 16u);
    // Frames without time leave the frame rate as it was, finite.
    EXPECT_EQ(clock.fps(), fps);
    EXPECT_TRUE(std::isfinite(clock.fps()));
    clock.set_paused(false);
    frame(16);
    // The 48 ms spent paused are not made up afterwards.
    EXPECT_EQ(clock.engine_time(), 1000032u);
}

TEST_F(timing, engine_step_moves_both_clocks_once_while_paused)
{
    clock.set_paused(true);
    g_engine_step = 16;
    // The frame lasts 40 ms, but the clocks move by the 16 ms of the step. Taking the step sets
    // the variable back to 0, so the next frame stands still.
    frame(40);
    EXPECT_TRUE(clock.step());
    EXPECT_EQ(clock.engine_time(), 1000016u);
    EXPECT_EQ(clock.real_ms(), 1000016u);
    EXPECT_EQ(g_engine_step, 0.0f);
    frame(40);
    EXPECT_FALSE(clock.step());
    EXPECT_EQ(clock.engine_time(), 1000016u);
    // Outside a pause the step waits.
    clock.set_paused(false);
    g_engine_step = 16;
    frame(10);
    EXPECT_FALSE(clock.step());
    // The frame's own 10 ms are added, not the waiting 16.
    EXPECT_EQ(clock.engine_time(), 1000026u);
    EXPECT_EQ(g_engine_step, 16.0f);
}

TEST_F(timing, a_pause_request_pauses_the_engine_at_the_next_update)
{
    clock.request_pause();
    // The request is merely noted here; the host is called from the next update.
    EXPECT_EQ(host.pauses, 0);
    frame(16);
    EXPECT_EQ(host.pauses, 1);
    EXPECT_TRUE(clock.paused());
    // The pause takes hold before that frame's time is added, so its 16 ms never reach the game
    // clock.
    EXPECT_EQ(clock.engine_time(), 1000000u);
    frame(16);
    EXPECT_EQ(host.pauses, 1);
}

TEST_F(timing, debug_factor_steps)
{
    struct row {
        float from, up, down;
    };
    // Low factors move along the rungs 0.01, 0.03, 0.06, 0.12 and 0.25, so 0.05 goes up to 0.12 or
    // down to 0.03. From 0.2 upwards an increase adds 0.25, capped at 10. A decrease from above 1
    // drops straight to 1; from 1 down it takes off 0.25 but stops at 0.25, so 0.4 gives 0.25.
    const row rows[] = {
        {0.005f, 0.03f, 0.01f}, {0.01f, 0.03f, 0.01f}, {0.02f, 0.06f, 0.01f},  {0.03f, 0.06f, 0.01f},
        {0.05f, 0.12f, 0.03f},  {0.1f, 0.25f, 0.06f},  {0.2f, 0.45f, 0.12f},   {0.25f, 0.5f, 0.12f},
        {0.4f, 0.65f, 0.25f},   {0.5f, 0.75f, 0.25f},  {1.0f, 1.25f, 0.75f},   {3.0f, 3.25f, 1.0f},
        {9.9f, 10.0f, 1.0f},    {10.0f, 10.0f, 1.0f},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.from);
        clock.slowmo_debug(each.from);
        clock.slowmo_debug_increase();
        EXPECT_FLOAT_EQ(clock.slowmo_debug_factor(), each.up);
        EXPECT_FLOAT_EQ(host.pitch, each.up);
        // Set again so that the decrease starts from the row's value, not from the raised one.
        clock.slowmo_debug(each.from);
        clock.slowmo_debug_decrease();
        EXPECT_FLOAT_EQ(clock.slowmo_debug_factor(), each.down);
    }
    clock.slowmo_debug_set_max();
    EXPECT_EQ(clock.slowmo_debug_factor(), 10.0f);
    clock.slowmo_debug_set_min();
    EXPECT_EQ(clock.slowmo_debug_factor(), 0.01f);
}

TEST_F(timing, reset_slowmo_keeps_the_debug_factor_unless_asked)
{
    clock.slowmo(0.5f);
    clock.slowmo_outer(0.5f);
    clock.slowmo_debug(0.5f);
    clock.reset_slowmo(0);
    // The product was 0.125; with the game and outer factors back at 1, the debug factor's 0.5 is
    // what remains.
    EXPECT_EQ(clock.calc_slowmo(), 0.5f);
    EXPECT_EQ(host.pitch, 0.5f);
    clock.reset_slowmo(1);
    EXPECT_EQ(clock.calc_slowmo(), 1.0f);
    EXPECT_EQ(host.pitch, 1.0f);
    clock.slowmo(0.25f);
    // Overwritten after slowmo() so that the value checked below can come only from
    // apply_slowmo().
    host.pitch = -1;
    clock.apply_slowmo();
    EXPECT_EQ(host.pitch, 0.25f);
}

namespace {

// Returns a fixed factor and records the seconds passed to it at each call.
struct changer {
    float factor;
    std::vector<float> seen;
    float change(float x)
    {
        seen.push_back(x);
        return factor;
    }
};

} // namespace

TEST_F(timing, changers_set_the_next_frames_factor)
{
    frame(10);
    EXPECT_EQ(clock.slowmo_changers_factor(), 1.0f);
    changer first{0.25f, {}}, second{0.5f, {}};
    // The delegate holds a plain pointer to the changer, which must therefore live until it is
    // unregistered.
    const auto first_delegate = engine_timing::slowmo_changer::bind<&changer::change>(&first);
    const auto second_delegate = engine_timing::slowmo_changer::bind<&changer::change>(&second);
    clock.register_slowmo_changer(first_delegate);
    clock.register_slowmo_changer(second_delegate);
    frame(100);
    // This frame still ran at full speed; the last changer wins.
    EXPECT_EQ(clock.delta_ms(), 100u);
    EXPECT_EQ(clock.slowmo_changers_factor(), 0.5f);
    EXPECT_EQ(first.seen, std::vector<float>{0.1f});
    frame(300);
    // The factor applies before the clamp: 300 ms at 0.5 is 150, below the limit of 200. Clamping
    // first would give 100.
    EXPECT_EQ(clock.delta_ms(), 150u);
    // The changers see the frame's real seconds, clamped.
    EXPECT_EQ(second.seen.back(), 0.2f);
    clock.unregister_slowmo_changer(second_delegate);
    frame(100);
    EXPECT_EQ(clock.slowmo_changers_factor(), 0.25f);
    clock.unregister_slowmo_changer(first_delegate);
    // Removing a delegate that is no longer in the list must do nothing.
    clock.unregister_slowmo_changer(first_delegate);
    frame(100);
    // With the list empty the factor returns to 1 instead of keeping the last changer's value.
    EXPECT_EQ(clock.slowmo_changers_factor(), 1.0f);
}

// Objects made on the loading thread register and unregister changers
// while the main thread's frames call the list.
TEST_F(timing, changers_come_and_go_on_another_thread_while_frames_run)
{
    changer slow{0.5f, {}};
    const auto delegate = engine_timing::slowmo_changer::bind<&changer::change>(&slow);
    std::atomic<bool> done{false};
    std::thread loader([&] {
        // Each round leaves the list as it found it, so frames on the main thread may meet it with
        // or without the changer.
        for (int round = 0; round < 500; ++round) {
            clock.register_slowmo_changer(delegate);
            clock.unregister_slowmo_changer(delegate);
        }
        clock.register_slowmo_changer(delegate);
        // The release pairs with the acquire in the loop below: once the main thread sees the
        // flag, the last registration is visible to it too.
        done.store(true, std::memory_order_release);
    });
    while (!done.load(std::memory_order_acquire))
        frame(1);
    loader.join();
    // The last frame of the loop may have run before the final registration, so one more is needed
    // for its factor to be sure to show.
    frame(1);
    EXPECT_EQ(clock.slowmo_changers_factor(), 0.5f);
    // The changer is a local and the clock belongs to the fixture, so it must leave the list
    // before the test returns.
    clock.unregister_slowmo_changer(delegate);
}

TEST_F(timing, clocks_stay_exact_with_a_fast_counter_after_hours)
{
    host.ticks_per_second = 1000000000;
    // Benchmark mode lets 5 s frames through unclamped, so 4000 of them make up the 20,000 s.
    host.bench = true;
    // Called again after the counter rate changed, so the clocks restart at that rate.
    clock.initialize();
    // 20,000 s of game time: game ticks times a million pass 2^64.
    for (int i = 0; i < 4000; ++i)
        frame(5000);
    // 1000 s at the start plus 20,000 s, exact to the millisecond and, below, to the microsecond.
    EXPECT_EQ(clock.engine_time(), 21000000u);
    EXPECT_EQ(clock.game_us(), 21000000000ull);
    EXPECT_EQ(clock.delta_us(), 5000000u);
    EXPECT_EQ(clock.uptime_ms(), 20000000u);
}

TEST_F(timing, saved_timers_are_relative_to_the_engine_time)
{
    callback_test::world targets;
    callback_test::toy object("a", 1);
    targets.add(&object);
    // Due 1500 ms ahead of the saving clock; that distance is what has to survive the load, not
    // the absolute time.
    clock.queue().add(object.timer(), clock.engine_time() + 1500);
    const archive_test::bytes saved =
        archive_test::write_archive(0x34, [&](u_archive& out) { clock.save_active(out); });

    fake_host later;
    later.now = 5;
    engine_timing loaded;
    loaded.set_host(&later);
    loaded.initialize();
    // These two seconds arrive as one frame and are clamped to 200 ms, so the loading clock stands
    // at 1000200 and the timer falls due at 1001700.
    later.now += 2000000;  // two seconds into the new session
    loaded.update();
    {
        archive_test::reading in(saved);
        loaded.load_active(*in, 0);
    }
    u_vector<u32> due;
    // Looks the timer up in the loading clock's own queue; the original entry is still in the
    // fixture's clock.
    loaded.queue().gettime(object.timer(), due);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0], 1000200u + 1500u);
}

TEST(timing_console, variables_are_registered)
{
    // This test runs without the fixture, so it has to put the globals it changes back itself.
    const float step = g_engine_step;
    console()->execute("engine_step 16");
    EXPECT_EQ(g_engine_step, 16.0f);
    console()->execute("engine_step 2000");  // out of range: kept
    EXPECT_EQ(g_engine_step, 16.0f);
    console()->execute("sick_slowmo 0.5");
    EXPECT_EQ(g_sick_slowmo, 0.5f);
    ASSERT_NE(console()->get_integer("target_fps"), nullptr);
    EXPECT_EQ(console()->get_integer_value("target_fps"), 1000);
    g_engine_step = step;
    g_sick_slowmo = 0;
}
