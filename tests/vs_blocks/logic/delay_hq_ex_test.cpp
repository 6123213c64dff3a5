// The reporting countdown: intermediate outputs fired once each at the
// game's next processing point after their time, steps that end when the
// next output is due, "delta +" and "delta -", reports to the HUD timer of
// the controlled player or of every network player of a team, and its
// level and save data with the stored counts checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "countdown_world.h"
#include "vs_blocks/flow_graph.h"
#include "vs_blocks/logic_graph.h"
#include "level/script_writer.h"
#include "support/log_capture.h"
#include "vs_blocks/logic/vs_delay_hq_ex.h"

namespace {

using countdown_test::stamp;
using countdown_test::strings;

// Builds countdowns whose firings are noted by stamps: `fired` for "out" and one entry of
// `records` for each record's output, in the order of the records. Stamps hold engine times, so
// the helpers turn them into times since a start.
class delay_hq_ex_test : public countdown_test::countdown_world {
protected:
    // A countdown whose records are at `times`, "out" linked to `fired`
    // and each record's output to a stamp of its own.
    vs::delay_hq_ex& countdown(std::vector<u32> times)
    {
        vs::core& graph = graph_of(nullptr);
        auto& made = add(graph, new vs::delay_hq_ex);
        EXPECT_TRUE(made.outs.resize(u32(times.size())));
        for (u32 i = 0; i < times.size(); ++i) {
            made.outs[i].set_time(times[i]);
            // Entries pile up over calls: a test that builds several countdowns with records must
            // clear `records` first, or records[0] still means the first countdown's stamp.
            records.push_back(&add(graph, new stamp));
            link(made.outs[i].out, *records.back());
        }
        link(made.out, fired);
        return made;
    }
    // The engine time of each record's firing, relative to `start`.
    std::vector<std::vector<u32>> record_times(u32 start) const
    {
        std::vector<std::vector<u32>> found;
        for (const stamp* each : records) {
            found.emplace_back();
            for (u32 time : each->times)
                found.back().push_back(time - start);
        }
        return found;
    }
    // The remaining times the player was told, in order.
    static std::vector<u32> told_times(const countdown_test::hud_player& player)
    {
        std::vector<u32> found;
        // A line counts when it begins with "time ", five characters that are cut off before the
        // number is read: "time 5000" gives 5000, "boost 2.00" is passed over.
        for (const std::string& line : player.journal)
            if (line.rfind("time ", 0) == 0)
                found.push_back(u32(std::stoul(line.substr(5))));
        return found;
    }
    // Makes the conditions of a report to the HUD timer hold together: the object is the level's
    // controlled one, it is the countdown's target, and reports are on. The level is given a plain
    // pointer, so the caller must hold the returned player while the countdown runs.
    countdown_test::hud_player_ptr controlled_player(vs::delay_hq_ex& timer)
    {
        auto player = spawn_player(300, "player");
        level.controlled = player.get();
        target(timer.target, *player);
        timer.out2timer_on = true;
        return player;
    }

    stamp fired;
    std::vector<stamp*> records;
};

TEST_F(delay_hq_ex_test, records_fire_at_the_processing_point_after_the_step_that_reaches_them)
{
    vs::delay_hq_ex& timer = countdown({0, 3000, 3000});
    auto player = controlled_player(timer);
    const u32 start = now();
    timer.on_start(10000);
    EXPECT_TRUE(records[0]->times.empty()); // deferred, not inside the step
    run_for(10100);

    const auto fired_at = record_times(start);
    // Record 0 is due at once, but its signal waits for the next processing point, which the first
    // millisecond of the run brings.
    EXPECT_EQ(fired_at[0], std::vector<u32>{1});
    ASSERT_EQ(fired_at[1].size(), 1u);
    EXPECT_EQ(fired_at[2], fired_at[1]);
    EXPECT_GE(fired_at[1][0], 3000u);
    EXPECT_LE(fired_at[1][0], 3010u);
    ASSERT_EQ(fired.times.size(), 1u);
    EXPECT_NEAR(double(fired.times[0] - start), 10000.0, 20.0);
    // Every step is about a second long: the records at 3000 fall on a
    // step's end.
    const std::vector<u32> told = told_times(*player);
    // The last step fires "out" without a further start: nothing after the
    // last second is reported.
    ASSERT_EQ(told.size(), 10u);
    for (u32 step = 0; step < 10; ++step)
        EXPECT_NEAR(double(told[step]), 10000.0 - 1000.0 * step, 12.0) << step;
    EXPECT_EQ(player->delay_timer.time, told.back());
}

TEST_F(delay_hq_ex_test, steps_end_when_the_earliest_record_not_yet_done_is_due)
{
    // The later record comes first in the list: the end of a step has to follow the earliest time
    // not yet done, not the list order, so 500 fires before 2500.
    vs::delay_hq_ex& timer = countdown({2500, 500});
    auto player = controlled_player(timer);
    const u32 start = now();
    timer.on_start(10000);
    run_for(3600);

    const auto fired_at = record_times(start);
    ASSERT_EQ(fired_at[0].size(), 1u);
    ASSERT_EQ(fired_at[1].size(), 1u);
    EXPECT_LT(fired_at[1][0], fired_at[0][0]);
    EXPECT_NEAR(double(fired_at[1][0]), 500.0, 5.0);
    EXPECT_NEAR(double(fired_at[0][0]), 2500.0, 5.0);
    const std::vector<u32> told = told_times(*player);
    ASSERT_GE(told.size(), 5u);
    // The second record cuts the first step to 500, then whole seconds follow, and the record at
    // 2500 falls on such an end. told[0] is the report of the start, so the end of step i is read
    // from told[i + 1].
    const u32 ends[] = {500, 1500, 2500, 3500};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_NEAR(double(10000 - told[i + 1]), double(ends[i]), 6.0) << i;
}

TEST_F(delay_hq_ex_test, delta_moves_the_rest_and_records_reached_by_it_fire)
{
    struct delta_case {
        const char* name;
        bool add;
        u32 delta;
        u32 expected_left; // after the delta
        u32 expected_t0;
        bool records_fire; // the record at 9000, not yet reached by time
    } cases[] = {
        {"plus", true, 5000, 7000, 3000, false},
        {"plus beyond the total", true, 9000, 11000, 0xFFFFFFFFu - 999, true},
        {"minus beyond the rest", false, 5000, 0, 10000, true},
    };
    for (const delta_case& each : cases) {
        records.clear();
        fired.times.clear();
        vs::delay_hq_ex& timer = countdown({9000});
        timer.delta = each.delta;
        // A total of 10000 with 2000 left means 8000 counted. Plus 5000 leaves 7000, so _t0 is
        // 3000. Plus 9000 leaves 11000, more than the total, and _t0 wraps to 2^32 - 1000. Minus
        // 5000 stops at 0 left, so _t0 is 10000.
        timer._total_time = 10000; // 8 s into a 10 s countdown
        timer.on_start(2000);
        (each.add ? timer.delta_inc : timer.delta_dec)();
        EXPECT_EQ(timer._t0, each.expected_t0) << each.name;
        EXPECT_EQ(timer._total_time, 10000u) << each.name;
        // One millisecond brings the deferred record signals to their processing point. The
        // wrapped _t0, read as unsigned, lies beyond 9000, so that record fires although "out" is
        // still 11000 ms away.
        run_for(1);
        EXPECT_EQ(records[0]->times.size(), each.records_fire ? 1u : 0u) << each.name;
        EXPECT_EQ(fired.times.empty(), each.expected_left != 0) << each.name;
    }
}

TEST_F(delay_hq_ex_test, reports_go_to_the_controlled_player_or_to_a_teams_network_players)
{
    auto red = spawn_player(301, "red");
    auto green = spawn_player(302, "green");
    add_network_player(red.get(), net_player::team_red);
    add_network_player(green.get(), net_player::team_green);
    // A network player without an object has nobody to tell and must be passed over when team
    // green is reported to.
    add_network_player(nullptr, net_player::team_green);
    struct report_case {
        const char* name;
        bool out2timer;
        s32 network_mode;
        u8 team;
        bool red_told;
        bool green_told;
    } cases[] = {
        {"single player", true, 0, 0, false, false},
        {"network, every team", true, 1, 0, true, true},
        {"network, team 2", true, 1, 2, false, true},
        {"reports off", false, 1, 0, false, false},
    };
    // No target is linked here, so network mode and team decide: in mode 0 the network players
    // hear nothing, team 0 reaches both teams, team 2 only green. With reports off nobody is told
    // in either mode.
    for (const report_case& each : cases) {
        red->journal.clear();
        green->journal.clear();
        engine.network_mode = each.network_mode;
        vs::delay_hq_ex& timer = countdown({});
        timer.out2timer_on = each.out2timer;
        timer.team = each.team;
        timer.timer_on();
        EXPECT_EQ(!red->journal.empty(), each.red_told) << each.name;
        EXPECT_EQ(!green->journal.empty(), each.green_told) << each.name;
    }
    engine.network_mode = 0;
}

TEST_F(delay_hq_ex_test, a_linked_target_is_told_only_when_it_is_the_living_controlled_object)
{
    vs::delay_hq_ex& timer = countdown({});
    auto player = controlled_player(timer);
    // Boost values are hundredths: 100 adds 1.0 to the speed, which gives the 2.00 told to the
    // player.
    timer._add_val = 100;
    timer.timer_on();
    timer.on_start(5000);
    timer.boost_up();
    timer.timer_off();
    // The boost closes the running step and begins another. The clock has not moved in between, so
    // 5000 is told a second time before the new speed.
    EXPECT_EQ(player->journal, (strings{"on 1", "time 5000", "time 5000", "boost 2.00", "on 0"}));
    EXPECT_FALSE(player->delay_timer.on);
    EXPECT_FLOAT_EQ(player->delay_timer.speed, 2.0f);

    player->journal.clear();
    player->alive = false;
    timer.timer_on();
    player->alive = true;
    level.controlled = nullptr;
    engine.network_mode = 1; // a linked target never goes to the network players
    timer.timer_on();
    engine.network_mode = 0;
    EXPECT_TRUE(player->journal.empty());
}

TEST_F(delay_hq_ex_test, a_destroyed_countdown_leaves_no_record_signal_queued)
{
    vs::delay_hq_ex* timer = new vs::delay_hq_ex;
    ASSERT_TRUE(timer->outs.resize(2));
    timer->on_start(1000);
    // Both records have the default time 0 and are due at the start, so each queues one signal.
    // The signals belong to outputs inside the countdown and must go when it is deleted.
    EXPECT_EQ(game.frame_callbacks.pending(), 2u);
    delete timer;
    EXPECT_EQ(game.frame_callbacks.pending(), 0u);
    engine.timing().queue().clear();
}

TEST_F(delay_hq_ex_test, a_clone_keeps_records_their_links_and_done_flags)
{
    vs::delay_hq_ex& timer = countdown({0, 700});
    timer.outs[0].done = true;
    vs::delay_hq_ex copy(timer);
    ASSERT_EQ(copy.outs.size(), 2u);
    EXPECT_TRUE(copy.outs[0].done);
    EXPECT_FALSE(copy.outs[1].done);
    EXPECT_STREQ(copy.outs[1].name, "700");
    EXPECT_EQ(copy.outs[1].out.size(), 1u);
}

// ---- level and save data ----

vfx::bytes hq_ex_record(const vfx::delay_hq_ex_settings& settings)
{
    return ref_test::block_record(vfx::delay_hq_ex_block(settings));
}

// The names of the record outputs, after "out" and "target".
strings record_names(vs::delay_hq_ex& timer)
{
    strings names = flow_test::output_names(timer);
    EXPECT_GE(names.size(), 2u);
    // The check above does not end the test, so the erase is limited to the names that exist;
    // going past the end would be undefined.
    names.erase(names.begin(), names.begin() + std::min<size_t>(2, names.size()));
    return names;
}

TEST_F(delay_hq_ex_test, level_data_writes_the_count_twice_and_names_outputs_by_signed_time)
{
    vfx::delay_hq_ex_settings settings;
    settings.base.add_val = 50;
    // Times are stored unsigned but named as signed numbers, so 0xFFFFFFFF gives the output name
    // "-1".
    settings.times = {5000, 0xFFFFFFFFu, 0};
    settings.out2timer = true;
    settings.delta = 1500;
    settings.team = 2;
    const vfx::bytes data = hq_ex_record(settings);
    vs::delay_hq_ex timer;
    timer.load_dynamic(*ref_test::reader_of(data), 20);

    EXPECT_EQ(record_names(timer), (strings{"5000", "-1", "0"}));
    EXPECT_EQ(logic_test::pin_names(timer),
              (strings{"in start", "in activate", "in deactivate", "in stop", "in restart", "in continue",
                       "in boost +", "in boost -", "in show bar", "in hide bar", "in delta +", "in delta -",
                       "in timer on", "in timer off", "out out", "out target", "out 5000", "out -1", "out 0"}));
    EXPECT_TRUE(timer.out2timer_on);
    EXPECT_EQ(timer.delta, 1500u);
    EXPECT_EQ(timer.team, 2);
    EXPECT_EQ(timer._add_val, 50u);
    EXPECT_TRUE(timer.ignore_while_pending);
    // Loading leaves this flag set whatever the data says, so the record expected from the save
    // must have it set too.
    settings.base.base.ignore_while_pending = true;
    EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { timer.save_dynamic(out); }), hq_ex_record(settings));
}

TEST_F(delay_hq_ex_test, stored_counts_resize_the_records_and_counts_beyond_the_limit_are_refused)
{
    // 70000 is beyond the limit on counts. When it is refused as the first count, the two records
    // already there stay and take the first two times, so their names become 0 and 1.
    std::vector<u32> many(70000);
    for (u32 i = 0; i < many.size(); ++i)
        many[i] = i;
    // An empty optional leaves the real number of times in that place. The first count sizes the
    // list for the times that are read, the second sizes it again: with times {10} and counts 1
    // and 3, two records become one, then three, and the added ones have time 0.
    struct count_case {
        const char* name;
        std::vector<u32> times;
        std::optional<u32> old_count;
        std::optional<u32> count;
        strings outputs; // the records' names after reading
        bool refused;
        bool second_stays_done; // the second record was kept throughout
    } cases[] = {
        {"equal counts", {10, 20}, {}, {}, {"10", "20"}, false, true},
        {"second count smaller", {10, 20, 30}, {}, 1u, {"10"}, false, false},
        {"second count larger", {10}, {}, 3u, {"10", "0", "0"}, false, false},
        {"first count beyond the limit", many, {}, 2u, {"0", "1"}, true, true},
        {"second count beyond the limit", {10, 20}, {}, 70000u, {"10", "20"}, true, true},
    };
    for (const count_case& each : cases) {
        support::log_capture log;
        vs::delay_hq_ex timer;
        ASSERT_TRUE(timer.outs.resize(2));
        timer.outs[0].set_time(7);
        timer.outs[1].set_time(8);
        // The mark survives only in a record that was kept throughout. With counts 1 and 3 the
        // list again has a second record, but a new one, so the mark is gone.
        timer.outs[1].done = true;
        vfx::delay_hq_ex_settings settings;
        settings.times = each.times;
        settings.old_count = each.old_count;
        settings.count = each.count;
        timer.load_dynamic(*ref_test::reader_of(hq_ex_record(settings)), 20);
        EXPECT_EQ(record_names(timer), each.outputs) << each.name;
        EXPECT_EQ(log.has("!G "), each.refused) << each.name;
        EXPECT_EQ(timer.outs.size() >= 2 && timer.outs[1].done, each.second_stays_done) << each.name;
    }
}

TEST_F(delay_hq_ex_test, done_flags_come_back_from_the_save_and_damage_keeps_them)
{
    vs::delay_hq_ex timer;
    ASSERT_TRUE(timer.outs.resize(3));
    const vfx::bytes saved = vfx::archive_bytes(0, [](u_archive& out) {
        vfx::write_delay_net_state(out, true, 0xFFFFFFFEu, 0, 0);
        vfx::write_delay_hq_state(out, {});
        vfx::write_delay_hq_ex_done(out, {true, false, true});
    });
    timer.load_active(*ref_test::reader_of(saved), 0);
    EXPECT_TRUE(timer.outs[0].done && !timer.outs[1].done && timer.outs[2].done);
    EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { timer.save_active(out); }), saved);

    // Each cut is shorter than the whole save, beginning with no data at all. Even one that falls
    // among the done flags must apply none of them: they are taken together or not at all.
    for (size_t cut = 0; cut < saved.size(); cut += 2) {
        support::log_capture log;
        vs::delay_hq_ex fresh;
        ASSERT_TRUE(fresh.outs.resize(3));
        fresh.load_active(*ref_test::reader_of(vfx::bytes(saved.begin(), saved.begin() + ptrdiff_t(cut))), 0);
        EXPECT_FALSE(fresh.outs[0].done || fresh.outs[2].done) << cut;
        EXPECT_TRUE(log.has("!G ")) << cut;
    }
}

TEST_F(delay_hq_ex_test, damaged_level_data_keeps_the_records)
{
    vfx::delay_hq_ex_settings settings;
    settings.times = {100, 200, 300};
    const vfx::bytes data = hq_ex_record(settings);
    for (size_t cut = 0; cut < data.size(); cut += 5) {
        support::log_capture log;
        vs::delay_hq_ex timer;
        ASSERT_TRUE(timer.outs.resize(1));
        // One record at 42 stands against three in the data, so a count or a time taken over
        // before the whole record has been read would show in the size or the time.
        timer.outs[0].set_time(42);
        timer.load_dynamic(*ref_test::reader_of(vfx::bytes(data.begin(), data.begin() + ptrdiff_t(cut))), 20);
        ASSERT_EQ(timer.outs.size(), 1u) << cut;
        EXPECT_EQ(timer.outs[0].time, 42u) << cut;
        EXPECT_TRUE(log.has("!G ")) << cut;
    }
}

} // namespace
