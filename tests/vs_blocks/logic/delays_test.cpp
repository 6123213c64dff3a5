// The delays on the engine's real timer queue driven by a hand-moved clock:
// the draw and the game generator, starts accepted or ignored, stop,
// restart, repetition and its period changes, clones, unlinking, level and
// save data with remaining times; and the countdowns on the server clock of
// a test network core: steps, boost, pause and continue, the clock going
// back, speeds from damaged saves, and fresh countdowns.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive_fields.h"
#include "core/archive/archive_fixtures.h"
#include "core/math/urandom.h"
#include "objects/entities/entities_server.h"
#include "objects/vs/graph_owner.h"
#include "objects/vs/vs_entity.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vs_blocks/call_targets.h"
#include "vs_blocks/flow_graph.h"
#include "vs_blocks/logic/vs_delay.h"
#include "vs_blocks/logic/vs_delay_net.h"
#include "vs_blocks/reference_world.h"
#include "vs_blocks/refs/entity_refs.h"

namespace delays_test {

using bytes = std::vector<u8>;
using times = std::vector<u32>;

u32 now()
{
    return engine.timing().engine_time();
}

timer_queue& queue()
{
    return engine.timing().queue();
}

// Notes the engine time of every call of its input, from an origin.
class out_log : public vs::block {
public:
    vs::pin_input in{this, vs::on<&out_log::note>{}};
    void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }
    void note()
    {
        // The firing is noted before the hook runs, so a hook that looks at `fired` finds the
        // current firing already counted.
        fired.push_back(now() - origin);
        if (on_fire)
            on_fire();
    }

    u32 origin = 0;
    times fired;
    std::function<void()> on_fire;
};

class delays : public ref_test::world {
protected:
    void SetUp() override
    {
        world::SetUp();
        clock = std::make_unique<level_test::manual_clock>();
        graph = &graph_of(nullptr);
        // Read only after the hand-moved clock is in place, so that firings are measured on its
        // time.
        log.origin = now();
    }
    void TearDown() override
    {
        // The queue belongs to the engine, not to the test. Waits left in it are dropped while the
        // blocks they refer to still exist, before the world goes.
        queue().clear();
        clock.reset();
        world::TearDown();
    }

    template <class T>
    T& make()
    {
        T& item = add(*graph, new T);
        EXPECT_TRUE(item.out.link(&log.in));
        return item;
    }

    // Moves the engine time on by `ms` in frames of `frame` ms, running the
    // timer queue after each as the secondary frame thread does.
    void run_for(u32 ms, u32 frame = 1)
    {
        while (ms > 0) {
            // The last frame is cut to what is left: 250 ms in frames of 100 run as 100, 100 and
            // 50.
            const u32 step = std::min(ms, frame);
            clock->advance(step);
            // An entry runs once its time has passed, not when it is just reached: in frames of 1
            // ms a wait of 1000 fires at 1001. The expected times in these tests carry that extra
            // millisecond for each wait.
            queue().execute(now());
            ms -= step;
        }
    }
    u32 since_origin() const { return now() - log.origin; }

    std::unique_ptr<level_test::manual_clock> clock;
    vs::core* graph = nullptr;
    out_log log;
};

// ---- the delay ----

TEST_F(delays, pins_enumerate_in_the_order_graph_files_link_them)
{
    using strings = std::vector<std::string>;
    const strings delay_inputs = {"start", "activate", "deactivate", "stop", "restart"};
    strings ex_inputs = delay_inputs;
    ex_inputs.insert(ex_inputs.end(), {"continue", "mul", "div", "inc", "dec"});
    strings hq_inputs = delay_inputs;
    hq_inputs.insert(hq_inputs.end(), {"continue", "boost +", "boost -", "show bar", "hide bar"});
    struct pin_case {
        std::unique_ptr<vs::block> item;
        strings inputs, outputs;
    };
    pin_case cases[] = {
        {std::make_unique<vs::delay>(), delay_inputs, {"out"}},
        {std::make_unique<vs::delay_ex>(), ex_inputs, {"out"}},
        {std::make_unique<vs::delay_hq>(), hq_inputs, {"out", "target"}},
    };
    // Whole lists are compared, since stored links depend on the order: a pin added in the middle
    // would shift those behind it.
    for (pin_case& c : cases) {
        EXPECT_EQ(flow_test::input_names(*c.item), c.inputs);
        EXPECT_EQ(flow_test::output_names(*c.item), c.outputs);
    }
}

TEST_F(delays, the_draw_steps_the_game_generator_only_for_a_span_and_stays_within_32767_above_min)
{
    struct draw_case {
        const char* name;
        u32 min, max;
    };
    const draw_case cases[] = {
        {"the defaults: exactly min", 100, 0},
        {"max equal to min", 250, 250},
        {"a span of 100", 200, 300},
        {"a span wider than the generator", 0, 100000},
        {"max below min", 500, 20},
    };
    for (const draw_case& c : cases) {
        SCOPED_TRACE(c.name);
        vs::delay& timer = make<vs::delay>();
        timer.min = c.min;
        timer.max = c.max;
        // A copy taken before the start predicts the draw without moving the real generator.
        // Comparing the seeds afterwards shows whether the start drew at all.
        urandom::simple expected_generator = urandom::game;
        // The offset stays below max - min, so 200 to 300 waits 200 to 299 ms. With a span of
        // 100000 it is still no more than 32767, the generator's largest value.
        const u32 offset = c.max > c.min ? expected_generator.draw() % (c.max - c.min) : 0;
        timer.start();
        EXPECT_EQ(urandom::game.seed, expected_generator.seed) << "stepped once exactly when max exceeds min";
        EXPECT_EQ(timer.next_time - now(), c.min + offset);
        EXPECT_LE(offset, 32767u);
        timer.stop();
    }
}

TEST_F(delays, a_zero_wait_fires_inside_the_start_signal_without_a_queue_entry)
{
    vs::delay& timer = make<vs::delay>();
    timer.min = 0;
    timer.start();
    EXPECT_EQ(log.fired, times{0});
    EXPECT_EQ(timer.next_time, 0u);
    EXPECT_EQ(queue().size(), 0u);
}

TEST_F(delays, starts_while_pending_queue_their_own_waits_unless_ignored)
{
    struct pending_case {
        bool ignore_while_pending;
        times fired;
    };
    // Without the flag the starts at 0 and 10 each wait their own 1000 ms and fire at 1001 and
    // 1011, and next_time holds the later end, 1010. With it the second start changes nothing.
    const pending_case cases[] = {{false, {1001, 1011}}, {true, {1001}}};
    for (const pending_case& c : cases) {
        SCOPED_TRACE(c.ignore_while_pending);
        log.fired.clear();
        log.origin = now();
        vs::delay& timer = make<vs::delay>();
        timer.min = 1000;
        timer.ignore_while_pending = c.ignore_while_pending;
        timer.start();
        run_for(10);
        timer.start();
        EXPECT_EQ(timer.next_time, c.ignore_while_pending ? log.origin + 1000 : log.origin + 1010);
        run_for(1100);
        EXPECT_EQ(log.fired, c.fired);
        EXPECT_EQ(timer.next_time, 0u);
    }
}

TEST_F(delays, stop_restart_and_deactivate_withdraw_every_pending_wait)
{
    vs::delay& timer = make<vs::delay>();
    timer.min = 1000;
    timer.start();
    run_for(10);
    timer.start();
    ASSERT_EQ(queue().size(), 2u);
    timer.stop();
    EXPECT_EQ(queue().size(), 0u);
    EXPECT_EQ(timer.next_time, 0u);

    timer.start();
    timer.deactivate();
    EXPECT_EQ(queue().size(), 0u);
    EXPECT_FALSE(timer.is_active());
    bool state = true;
    EXPECT_TRUE(timer.e_get_active_state(state));
    EXPECT_FALSE(state);

    // Inactive: a start is dropped but still steps the generator, and a
    // restart only cancels.
    timer.max = 2000;
    // max is above min now, so an accepted start would draw. The seed shows that a dropped one
    // uses up a number as well, which shifts the draws of whatever uses the generator next.
    const u32 seed = urandom::game.seed;
    timer.start();
    EXPECT_EQ(urandom::game.seed, urandom::simple::step(seed));
    EXPECT_EQ(queue().size(), 0u);
    timer.restart();
    EXPECT_EQ(queue().size(), 0u);
    run_for(3000, 50);
    EXPECT_TRUE(log.fired.empty());

    timer.activate();
    EXPECT_EQ(queue().size(), 0u) << "activate starts nothing";
    // Back to exactly 1000 ms. The restart comes 500 ms in, when the first wait has about as long
    // to go, so a single firing in the last millisecond of the run shows that the old wait was
    // withdrawn.
    timer.max = 0;
    timer.start();
    run_for(500);
    timer.restart();
    run_for(1001);
    ASSERT_EQ(log.fired.size(), 1u);
    EXPECT_EQ(log.fired[0], since_origin()) << "the restarted wait, a full 1000 ms after the restart";
}

TEST_F(delays, the_handlers_of_out_may_start_the_delay_again)
{
    vs::delay& timer = make<vs::delay>();
    timer.min = 300;
    // The hook starts the delay from inside its own firing, so each wait runs from the frame of
    // the last firing: 301, 602, 903. The limit of three keeps it from going on.
    log.on_fire = [&] {
        if (log.fired.size() < 3)
            timer.start();
    };
    timer.start();
    run_for(1500);
    EXPECT_EQ(log.fired, (times{301, 602, 903}));
}

TEST_F(delays, a_clone_of_a_waiting_delay_starts_idle_and_accepts_a_start)
{
    vs::delay_ex& source = make<vs::delay_ex>();
    source.min = 700;
    // With this flag a clone that took over next_time would refuse its own start for a wait it
    // never queued, so the copy has to begin with 0.
    source.ignore_while_pending = true;
    source._mul_val = 3;
    source._add_val = 9;
    source.start();
    ASSERT_NE(source.next_time, 0u);
    std::unique_ptr<vs::delay_ex> clone(new vs::delay_ex(source));
    EXPECT_EQ(clone->next_time, 0u);
    EXPECT_EQ(clone->min, 700u);
    EXPECT_EQ(clone->_cur_time, 700u);
    EXPECT_EQ(clone->_mul_val, 3u);
    EXPECT_EQ(clone->_add_val, 9u);
    EXPECT_EQ(queue().size(), 1u) << "the source's wait is not copied";
    EXPECT_EQ(clone->out.size(), 1u);
    clone->start();
    EXPECT_EQ(queue().size(), 2u);
    // A delay withdraws only waits of its own: the source's entry outlasts both the clone's
    // deactivate and its destruction.
    clone->deactivate();
    EXPECT_EQ(queue().size(), 1u);
    clone.reset();
    EXPECT_EQ(queue().size(), 1u);
}

TEST_F(delays, a_destroyed_delay_leaves_nothing_queued)
{
    // The countdown is in no graph, so the reset destroys it with its wait pending. An entry left
    // in the queue would later call a destroyed object.
    std::unique_ptr<vs::delay_hq> timer(new vs::delay_hq);
    timer->min = 5000;
    timer->start();
    ASSERT_EQ(queue().size(), 1u);
    timer.reset();
    EXPECT_EQ(queue().size(), 0u);
}

// An entity reference that unlinks a block while the graph refreshes the
// references, as a relink inside the refresh would.
class unlinking_ref : public vs::entity_t<vs::ref> {
public:
    using entity::get_target_entity;
    object_ref get_target_entity(vs::pin_input* pin) const override
    {
        (void)pin;
        // Runs in the middle of the graph's refresh, which is the moment under test. Without a
        // victim this is just a reference that finds no object.
        if (victim)
            victim->unlink();
        return {};
    }
    vs::block* victim = nullptr;
};

TEST_F(delays, unlinking_the_graph_cancels_waits_but_not_during_the_reference_refresh)
{
    vs::delay& timer = make<vs::delay>();
    vs::delay_hq& countdown = make<vs::delay_hq>();
    unlinking_ref& refresher = add(*graph, new unlinking_ref);
    timer.min = countdown.min = 1000;
    timer.start();
    countdown.start();
    ASSERT_EQ(queue().size(), 2u);

    refresher.victim = &timer;
    clock->advance(1);
    graph->touch_entity_refs();
    EXPECT_NE(timer.next_time, 0u) << "a refresh's unlink is no stop";
    refresher.victim = &countdown;
    clock->advance(1);
    graph->touch_entity_refs();
    EXPECT_EQ(countdown.next_time, 0u) << "the countdown stops whenever it is unlinked";
    EXPECT_EQ(queue().size(), 1u);

    // With the victim cleared, the direct call below is the only unlink. Outside a refresh it does
    // cancel the plain delay's wait.
    refresher.victim = nullptr;
    timer.unlink();
    EXPECT_EQ(queue().size(), 0u);
}

// ---- the repeating delay ----

TEST_F(delays, the_repeating_delay_keeps_its_period_until_deactivated_or_brought_to_zero)
{
    // Firings are listed up to 2250 ms. A change reaches only periods that begin after it: with
    // mul 2 the pending 500 still ends at 501, then 501 + 1001 = 1502, and the next end, 2503,
    // lies beyond the run. Div gives 501 + 251 = 752 and so on.
    struct period_case {
        const char* name;
        u32 mul_val, add_val;
        // Fired at 250 ms, after the first period began.
        void (vs::delay_ex::*change)();
        times fired;
        u32 cur_time;
    };
    const period_case cases[] = {
        {"unchanged", 2, 0, nullptr, {501, 1002, 1503, 2004}, 500},
        {"mul doubles the following periods", 2, 0, &vs::delay_ex::on_mul, {501, 1502}, 1000},
        {"div halves them", 2, 0, &vs::delay_ex::on_div, {501, 752, 1003, 1254, 1505, 1756, 2007}, 250},
        {"div by 0 changes nothing", 0, 0, &vs::delay_ex::on_div, {501, 1002, 1503, 2004}, 500},
        {"inc lengthens them", 1, 100, &vs::delay_ex::on_inc, {501, 1102, 1703}, 600},
        {"dec below 0 ends the repetition after the pending period", 1, 900, &vs::delay_ex::on_dec, {501}, 0},
    };
    for (const period_case& c : cases) {
        SCOPED_TRACE(c.name);
        log.fired.clear();
        log.origin = now();
        vs::delay_ex& timer = make<vs::delay_ex>();
        timer.min = 500;
        timer._mul_val = c.mul_val;
        // In the last case 500 - 900 stops at 0 instead of wrapping to a huge period, and a period
        // of 0 is not repeated.
        timer._add_val = c.add_val;
        timer.start();
        run_for(250);
        if (c.change)
            (timer.*c.change)();
        EXPECT_EQ(timer.next_time, log.origin + 500) << "the pending wait keeps its length";
        run_for(2250 - 250);
        EXPECT_EQ(log.fired, c.fired);
        EXPECT_EQ(timer._cur_time, c.cur_time);
        timer.deactivate();
        run_for(2000, 100);
        EXPECT_EQ(log.fired, c.fired);
    }
}

TEST_F(delays, continue_begins_a_full_period_or_nothing_without_one)
{
    vs::delay_ex& timer = make<vs::delay_ex>();
    timer.min = 400;
    timer.cont();
    EXPECT_EQ(queue().size(), 0u) << "no period yet";

    timer.start();
    run_for(300);
    // Continue does not resume the 100 ms that were left but waits a whole period from now: 300 +
    // 401 = 701, then 701 + 401 = 1102.
    timer.cont();
    EXPECT_EQ(queue().size(), 1u) << "the pending period is replaced";
    run_for(900);
    EXPECT_EQ(log.fired, (times{701, 1102}));

    // A "stop" from a block behind "out" does not end the repetition.
    log.on_fire = [&] { timer.stop(); };
    run_for(400);
    EXPECT_EQ(log.fired.size(), 3u);
    EXPECT_EQ(queue().size(), 1u);
}

TEST_F(delays, a_zero_start_of_a_repeating_delay_fires_and_repeats_the_old_period)
{
    vs::delay_ex& timer = make<vs::delay_ex>();
    timer.min = 300;
    timer.start();
    run_for(301);
    ASSERT_EQ(log.fired.size(), 1u);
    // A wait of 0 fires inside the restart, and the next period is queued while _cur_time is still
    // 300. Only then does _cur_time become 0, so that period brings the third firing and none
    // follows.
    timer.min = 0;
    timer.restart();
    EXPECT_EQ(log.fired.size(), 2u) << "fired inside the restart";
    EXPECT_EQ(timer._cur_time, 0u) << "set after the firing";
    run_for(1000);
    EXPECT_EQ(log.fired.size(), 3u) << "the old period ran once more";
}

// ---- level and save data ----

TEST_F(delays, level_data_round_trips_and_damage_keeps_the_defaults)
{
    // In order: min, max, the pending flag and active. The pending flag is true because countdowns
    // set it on loading, so a false could not come back in the same bytes.
    const vfx::delay_settings settings{40, 90, true, false};
    struct data_case {
        const char* name;
        vfx::script_block record;
        std::function<std::unique_ptr<vs::block>()> make;
    };
    const data_case cases[] = {
        {"delay", vfx::delay_block(settings), [] { return std::make_unique<vs::delay>(); }},
        {"repeating delay", vfx::delay_ex_block(settings, 3, 7), [] { return std::make_unique<vs::delay_ex>(); }},
        {"boosted countdown", vfx::delay_hq_block({settings, 25, true, 0.5f}),
         [] { return std::make_unique<vs::delay_hq>(); }},
    };
    for (const data_case& c : cases) {
        SCOPED_TRACE(c.name);
        const bytes whole = ref_test::block_record(c.record);
        std::unique_ptr<vs::block> item = c.make();
        {
            archive_test::reading in(whole);
            item->load_dynamic(*in, 20);
            EXPECT_FALSE(in->failed());
        }
        EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { item->save_dynamic(out); }), whole);

        // One byte short, so reading fails only at the very end, after the other fields were read.
        // The block must still write the same bytes as a new one: values are taken over only once
        // all have been read.
        const bytes cut(whole.begin(), whole.end() - 1);
        std::unique_ptr<vs::block> fresh = c.make();
        const bytes defaults = vfx::archive_bytes(0, [&](u_archive& out) { fresh->save_dynamic(out); });
        // Hides the fixture's firing log of the same name in this scope.
        support::log_capture log;
        archive_test::reading in(cut);
        fresh->load_dynamic(*in, 20);
        EXPECT_TRUE(log.has("!G"));
        EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { fresh->save_dynamic(out); }), defaults);
    }
}

TEST_F(delays, countdowns_ignore_starts_while_pending_whatever_their_flags_say)
{
    vs::delay_hq countdown;
    archive_test::reading in(ref_test::block_record(vfx::delay_hq_block({{40, 0, false, true}, 0, false, 1.0f})));
    countdown.load_dynamic(*in, 20);
    EXPECT_TRUE(countdown.ignore_while_pending);
    EXPECT_TRUE(countdown.active);
    EXPECT_TRUE(vs::delay_hq().ignore_while_pending);
}

TEST_F(delays, a_wait_saved_300_ms_in_fires_its_remaining_700_ms_after_the_load)
{
    // The queue names the delay by its place in an owned graph.
    support::game_double game;
    g_game = &game;
    entities_server_install(true);
    vs_test::owned_graph scene(*registry, 299, "owner");
    vs::delay_ex& timer = add(*scene.graph, new vs::delay_ex);
    timer.block_clsid(vfx::block_type_id("logic/delay ex"));
    ASSERT_TRUE(timer.out.link(&log.in));
    timer.min = 1000;
    timer.start();
    run_for(300);
    // The queue is written before the delay's own state into one archive, so the load below has to
    // read them in the same order.
    const bytes saved = vfx::archive_bytes(0, [&](u_archive& out) {
        engine.timing().save_active(out);
        timer.save_active(out);
    });
    // Deactivate withdraws the wait and activate starts nothing, so what fires after the load
    // comes from the save alone; clearing _cur_time does the same for the period. The 5000 ms that
    // pass show that the save holds the time remaining, not an engine time.
    timer.deactivate();
    timer.activate();
    timer._cur_time = 0;
    run_for(5000, 100);
    ASSERT_TRUE(log.fired.empty());

    archive_test::reading in(saved);
    engine.timing().load_active(*in, 20);
    timer.load_active(*in, 20);
    ASSERT_FALSE(in->failed());
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_EQ(timer.next_time, now() + 700);
    EXPECT_EQ(timer._cur_time, 1000u);
    log.origin = now();
    run_for(1800);
    // The 700 ms left end at 701, then the loaded period of 1000 runs: 701 + 1001 = 1702.
    EXPECT_EQ(log.fired, (times{701, 1702}));
    timer.deactivate();
    entities_server_install(false);
    // `game` is a local of this test, so the global pointer must not outlive it.
    g_game = nullptr;
}

TEST_F(delays, save_data_stamps_and_damage)
{
    struct state_case {
        const char* name;
        std::function<void(u_archive&)> write;
        bool active;
        u32 next_in; // next_time minus now, or the value itself for 0 and never
        bool stamp_relative;
        bool logged;
    };
    // The stamp is the current time minus the end, in 32 bits, so 400 ms left are written as -400.
    // Two values are kept apart from this: 0xFFFFFFFE loads as 0, no wait, and 0xFFFFFFFF comes
    // back unchanged as never.
    const state_case cases[] = {
        {"idle", [](u_archive& out) { vfx::write_delay_state(out, false, 0xFFFFFFFEu); }, false, 0, false, false},
        {"never", [](u_archive& out) { vfx::write_delay_state(out, true, 0xFFFFFFFFu); }, true, 0xFFFFFFFFu, false,
         false},
        {"400 ms left", [](u_archive& out) { vfx::write_delay_state(out, true, u32(-400)); }, true, 400, true, false},
        {"cut short", [](u_archive& out) { out.w_bool(0, "active", "bool", false); }, true, 0, false, true},
    };
    for (const state_case& c : cases) {
        SCOPED_TRACE(c.name);
        support::log_capture log;
        vs::delay timer;
        archive_test::reading in(vfx::archive_bytes(0, c.write));
        timer.load_active(*in, 20);
        // In the cut case `active` was stored as false and could be read, yet the delay stays
        // active: a partial save changes nothing.
        EXPECT_EQ(timer.active, c.active);
        EXPECT_EQ(c.stamp_relative ? timer.next_time - now() : timer.next_time, c.next_in);
        EXPECT_EQ(log.has("!G"), c.logged);
    }
}

TEST_F(delays, the_saved_timer_target_reaches_each_delay_class_own_step)
{
    vs::delay& plain = make<vs::delay>();
    vs::delay_ex& repeating = make<vs::delay_ex>();
    // Set by hand because this delay was never started. With a period of 0 it would fire once and
    // queue nothing, like the plain one.
    repeating._cur_time = 50;
    vs::delay_on_timer(static_cast<vs::block*>(&plain));
    vs::delay_on_timer(static_cast<vs::block*>(&repeating));
    EXPECT_EQ(log.fired.size(), 2u);
    EXPECT_EQ(queue().size(), 1u) << "the repeating delay went on";
    out_log other;
    // A block that is no delay: the call has to return without treating it as one.
    vs::delay_on_timer(static_cast<vs::block*>(&other));
    EXPECT_EQ(plain.timer_callback(), vs_block_step(&plain, &vs::delay_on_timer));
}

// ---- countdowns on the server clock ----

class countdowns : public delays {
protected:
    // `add_val` is the change of speed for one boost, in hundredths: 100 changes it by 1.0, 30 by
    // 0.3.
    vs::delay_hq& countdown(u32 length, u32 add_val = 0)
    {
        vs::delay_hq& made = make<vs::delay_hq>();
        made.min = length;
        made._add_val = add_val;
        return made;
    }
};

TEST_F(countdowns, steps_of_one_second_end_a_ten_second_countdown)
{
    vs::delay_hq& timer = countdown(10000);
    timer.start();
    EXPECT_EQ(timer.next_time, now() + 10000) << "the whole countdown's end at speed 1";
    run_for(1001);
    EXPECT_EQ(timer._delay_time, 10000u - 1001u);
    EXPECT_EQ(timer.last_remaining, timer._delay_time);
    timer.start();
    EXPECT_EQ(queue().size(), 1u) << "a start while counting is ignored";
    run_for(9500, 1);
    // A full step waits 1000 and lasts 1001 ms, and the time that really passed is taken off. Nine
    // steps use 9009 and leave 991, which end 992 later, at 10001. Late steps therefore do not add
    // up to a later end.
    EXPECT_EQ(log.fired, times{10001});
    EXPECT_EQ(timer.last_remaining, 0u);
    EXPECT_EQ(timer.next_time, 0u);
}

TEST_F(countdowns, boosts_pauses_and_continues)
{
    struct timing_case {
        const char* name;
        std::function<void(vs::delay_hq&, const std::function<void(u32)>&)> script;
        times fired;
    };
    const timing_case cases[] = {
        {"boost + doubles the speed at 4 s: out about 3 s later",
         [](vs::delay_hq& t, const std::function<void(u32)>& run) {
             // Steps ended at 1001, 2002 and 3003, leaving 6997. The 997 ms since then count
             // double, which leaves 5003. Steps still wait in real time: 3001 are left at 5001 and
             // 999 at 6002, and these are waited in full, so "out" comes at 7002.
             run(4000);
             t.boost_up();
             EXPECT_FLOAT_EQ(t._cur_coeff, 2.0f);
         },
         {7002}},
        {"stop at 4 s and continue at 6 s: 6 s left",
         [](vs::delay_hq& t, const std::function<void(u32)>& run) {
             run(4000);
             t.stop();
             // 3003 from ended steps plus 997 of the running one. The pause does not count: from
             // 6000 five steps reach 11005 with 995 left, and 11005 + 996 = 12001.
             EXPECT_EQ(t._t0, 4000u);
             run(2000);
             t.cont();
         },
         {12001}},
        {"continue after out does nothing",
         [](vs::delay_hq& t, const std::function<void(u32)>& run) {
             run(10500);
             t.cont();
         },
         {10001}},
        {"continue while a step is pending starts a second chain: out twice",
         [](vs::delay_hq& t, const std::function<void(u32)>& run) {
             // The last step ended at 1001 with 8999 left. Continue counts from there again, so
             // the 499 ms since then are lost: 1500 + 8999 + 1 = 10500. Both chains work on the
             // same state and end in the same frame.
             run(1500);
             t.cont();
         },
         {10500, 10500}},
        {"speed 0 holds the countdown, speed 1 again goes on",
         [](vs::delay_hq& t, const std::function<void(u32)>& run) {
             run(2000);
             t.boost_down();
             run(5000);
             EXPECT_EQ(t._total_time - t._t0, 8999u) << "the step's 999 ms count at the new speed";
             // While held, steps go on ending with nothing taken off, the last at 6004. The 996 ms
             // since then count at speed 1 now, which leaves 8003: 7000 + 8003 + 1 = 15004.
             t.boost_up();
         },
         {15004}},
        {"a negative speed ends it at the next step",
         [](vs::delay_hq& t, const std::function<void(u32)>& run) {
             run(2000);
             // The first boost brings the speed to 0, the second to -1. The step begun at 2000
             // still waits its full second and fires at 3001.
             t.boost_down();
             t.boost_down();
         },
         {3001}},
        {"deactivate then start: a fresh countdown at speed 1",
         [](vs::delay_hq& t, const std::function<void(u32)>& run) {
             run(2000);
             t.boost_up();
             t.deactivate();
             EXPECT_EQ(t._total_time, 0u);
             t.activate();
             t.min = 3000;
             t.start();
             EXPECT_EQ(t._total_time, 3000u);
             EXPECT_FLOAT_EQ(t._cur_coeff, 1.0f);
         },
         {5001}},
    };
    for (const timing_case& c : cases) {
        SCOPED_TRACE(c.name);
        log.fired.clear();
        log.origin = now();
        vs::delay_hq& timer = countdown(10000, 100);
        timer.start();
        c.script(timer, [this](u32 ms) { run_for(ms); });
        // Runs to 20000 after the origin whatever the script used up, so a further firing long
        // after the expected one would be noted too.
        run_for(20000 - since_origin(), 1);
        EXPECT_EQ(log.fired, c.fired);
        timer.deactivate();
    }
}

TEST_F(countdowns, boost_on_a_countdown_that_is_not_counting_fires_at_once)
{
    vs::delay_hq& fresh = countdown(10000, 50);
    fresh.boost_up();
    EXPECT_EQ(log.fired.size(), 1u) << "nothing to count: out at once";

    vs::delay_hq& stopped = countdown(100000, 50);
    stopped.start();
    run_for(10);
    stopped.stop();
    stopped.boost_up();
    EXPECT_EQ(log.fired.size(), 2u) << "the server time since 0 is more than was left";
}

TEST_F(countdowns, a_server_clock_that_goes_back_gives_the_time_back)
{
    // A client hearing from a server that runs at its pace, stamped every
    // 100 ms.
    u32 server = 50000;
    the_network.server_time_stamp(server, now());
    const auto serve = [&](u32 ms) {
        // `ms` must be a multiple of 100: the count is unsigned and would wrap past 0 otherwise.
        for (; ms > 0; ms -= 100) {
            run_for(100);
            server += 100;
            the_network.server_time_stamp(server, now());
        }
    };
    vs::delay_hq& timer = countdown(3000);
    timer.start();
    EXPECT_EQ(timer._net_start_time, 50000u);
    serve(500);
    // The server goes from 50500 back to 49000. When the step ends at 1001 the server time is
    // 49501, which is 499 before the step's start at 50000, so 3000 + 499 = 3499 are left.
    server -= 1500;
    the_network.server_time_stamp(server, now());
    serve(500);
    run_for(1);
    EXPECT_EQ(timer._delay_time, 3000u + 499u) << "the step ended 499 ms of server time before it began";
    // `server` was not moved on for the single millisecond above, so the next stamp sets the clock
    // back by 1. That is why "out" comes at 4502 and not at 1001 + 3499 + 1 = 4501.
    serve(6000);
    EXPECT_EQ(log.fired, times{4502}) << "about 3.5 s after the step that gave the time back";
}

TEST_F(countdowns, speeds_from_save_data_never_convert_undefined)
{
    const float infinity = std::numeric_limits<float>::infinity();
    struct speed_case {
        const char* name;
        float speed;
        bool ends_at_next_step;
    };
    // In C++ turning a float into a 32 bit integer is undefined for NaN and for values that do not
    // fit, so such speeds have to be settled before the elapsed time is converted. NaN and 0 take
    // nothing off; the others end the countdown.
    const speed_case cases[] = {
        {"NaN holds", std::nanf(""), false},
        {"zero holds", 0.0f, false},
        {"beyond 32 bits saturates and ends", 1e30f, true},
        {"infinity ends", infinity, true},
        {"minus infinity ends", -infinity, true},
        {"negative ends", -3.0f, true},
    };
    for (const speed_case& c : cases) {
        SCOPED_TRACE(c.name);
        log.fired.clear();
        vs::delay_hq& timer = countdown(60000);
        timer.start();
        run_for(300);
        const bytes saved = vfx::archive_bytes(0, [&](u_archive& out) {
            timer.save_active(out);
        });
        archive_test::reading in(saved);
        timer.load_active(*in, 20);
        // Setting the speed and saving again gives save data that carries it; the load after that
        // is the one under test.
        timer._cur_coeff = c.speed;
        const bytes forged = vfx::archive_bytes(0, [&](u_archive& out) { timer.save_active(out); });
        archive_test::reading forged_in(forged);
        timer.load_active(*forged_in, 20);
        ASSERT_FALSE(forged_in->failed());
        run_for(1500, 10);
        EXPECT_EQ(log.fired.size(), c.ends_at_next_step ? 1u : 0u);
        // The firings are already checked. This call sends the unusual speed through the boost as
        // well.
        timer.boost_up();
        timer.deactivate();
    }
}

TEST_F(countdowns, countdown_save_data_round_trips_and_damage_keeps_the_state)
{
    vs::delay_hq& timer = countdown(9000, 30);
    timer.start();
    run_for(1200);
    timer.boost_up();
    const bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { timer.save_active(out); });
    vs::delay_hq copy;
    {
        archive_test::reading in(saved);
        copy.load_active(*in, 20);
        EXPECT_FALSE(in->failed());
    }
    EXPECT_EQ(copy._delay_time, timer._delay_time);
    EXPECT_EQ(copy._net_start_time, timer._net_start_time);
    EXPECT_EQ(copy._t0, timer._t0);
    EXPECT_EQ(copy._total_time, 9000u);
    EXPECT_FLOAT_EQ(copy._boost_time, 0.3f);
    EXPECT_FLOAT_EQ(copy._cur_coeff, 1.3f);
    // The clock stands still between saving and loading, so an end stored relative to the current
    // time comes back as the same engine time.
    EXPECT_EQ(copy.next_time, timer.next_time);

    support::log_capture log;
    vs::delay_hq damaged;
    archive_test::reading in(bytes(saved.begin(), saved.end() - 2));
    damaged.load_active(*in, 20);
    EXPECT_TRUE(log.has("!G"));
    EXPECT_EQ(damaged._total_time, 0u);
    EXPECT_FLOAT_EQ(damaged._cur_coeff, 1.0f);
}

TEST_F(countdowns, activate_is_refused_for_a_living_target_other_than_the_level_player)
{
    auto player = spawn(401, "player");
    auto other = spawn(402, "other");
    the_level.the_player = player.get();
    struct target_case {
        const char* name;
        uobject* target;
        bool activated;
    };
    const target_case cases[] = {
        {"nothing linked", nullptr, true},
        {"the level's player", player.get(), true},
        {"another object", other.get(), false},
    };
    for (const target_case& c : cases) {
        SCOPED_TRACE(c.name);
        vs::delay_hq& timer = countdown(1000);
        // A new countdown is active, so the flag is cleared first; otherwise a refused activate
        // would look like an accepted one.
        timer.active = false;
        if (c.target) {
            vs::entity_ref& ref = add(*graph, new vs::entity_ref);
            ref.e_set_target(c.target == player.get() ? 401 : 402);
            link(timer.target, ref);
        }
        run(*graph);
        timer.activate();
        EXPECT_EQ(timer.active, c.activated);
    }
    // The player is a local of this test, so the level must not keep the pointer after it.
    the_level.the_player = nullptr;
}

} // namespace delays_test
