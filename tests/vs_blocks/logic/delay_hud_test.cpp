// The respawn timer: which machine runs it, what the respawn screen is told
// at every step, locking, unlocking and allowing the respawn, moving the
// end by "Delta +" and "Delta -", and its level and save data, through the
// real timer queue on a clock moved by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "countdown_world.h"
#include "vs_blocks/logic_graph.h"
#include "level/script_writer.h"
#include "support/log_capture.h"
#include "vs_blocks/logic/vs_delay_hud.h"

namespace {

using countdown_test::resp_report;
using countdown_test::strings;

// Pairs each timer with the stamp `fired`, so a test can compare when "out" fired with what the
// world's menu was told.
class delay_hud_test : public countdown_test::countdown_world {
protected:
    // A timer of `ms` in a graph of its own, "out" linked to `fired`.
    vs::delay_hud& timer(u32 ms, bool respawn_time = true)
    {
        auto& made = add(graph_of(nullptr), new vs::delay_hud);
        // `max` keeps its default, so nothing random is added and the wait is exactly `ms`.
        made.min = ms;
        made.respawn_time = respawn_time;
        link(made.out, fired);
        return made;
    }
    void local_player(uobject* entity, net_player::eteam team = net_player::team_red)
    {
        add_network_player(entity, team);
        // The slot is the index of the player just added, so the last call decides who is local.
        // After the players are cleared, the next one added gets slot 0.
        network.slot = s32(network.players.size() - 1);
    }

    countdown_test::stamp fired;
};

TEST_F(delay_hud_test, a_countdown_tells_the_screen_every_second_and_zero_finished_after_out)
{
    vs::delay_hud& hud = timer(10000);
    const u32 start = now();
    hud.start();
    run_for(10100);

    ASSERT_EQ(fired.times.size(), 1u);
    EXPECT_NEAR(double(fired.times[0] - start), 10000.0, 20.0);
    // One report at the start and one after each of the first nine steps, from 10000 down to about
    // 1000 left, then the closing one with 0 and `finished` set.
    ASSERT_EQ(menu.reports.size(), 11u);
    for (u32 step = 0; step < 10; ++step) {
        EXPECT_NEAR(double(menu.reports[step].time), 10000.0 - 1000.0 * step, 12.0) << "step " << step;
        EXPECT_FALSE(menu.reports[step].finished);
    }
    EXPECT_EQ(menu.reports.back(), (resp_report{0, false, false, true}));
    EXPECT_EQ(menu.resp.max_time, 10000u);
    EXPECT_EQ(hud.next_time, 0u);
}

TEST_F(delay_hud_test, without_reports_it_counts_down_and_never_calls_the_menu)
{
    timer(3000, false).start();
    run_for(3100);
    EXPECT_EQ(fired.times.size(), 1u);
    EXPECT_TRUE(menu.reports.empty());
}

TEST_F(delay_hud_test, the_screen_hears_only_the_team_it_shows_to)
{
    struct team_case {
        u8 team_vis;
        net_player::eteam local_team;
        bool told;
    } cases[] = {
        {0, net_player::team_green, true},
        {1, net_player::team_red, true},
        {2, net_player::team_red, false},
    };
    // "out" fires in each case; only the reports depend on the team. Value 0 shows to any team,
    // here green, 1 shows to red, and 2 leaves red out. The cases share one world, so players,
    // reports and firings are cleared first.
    for (const team_case& each : cases) {
        network.players.clear();
        menu.reports.clear();
        fired.times.clear();
        local_player(nullptr, each.local_team);
        vs::delay_hud& hud = timer(500);
        hud.team_vis = each.team_vis;
        hud.start();
        run_for(600);
        EXPECT_EQ(fired.times.size(), 1u) << int(each.team_vis);
        EXPECT_EQ(!menu.reports.empty(), each.told) << int(each.team_vis);
    }
}

TEST_F(delay_hud_test, check_entity_follows_the_target_the_local_player_and_its_spawn_flag)
{
    auto mine = spawn_player(300, "mine");
    auto other = spawn_player(301, "other");
    local_player(mine.get());
    enum class linked { none, mine, other, vanished };
    // A target that exists decides first: the local player's own living object runs the timer,
    // another object does so only while the local player has the spawn flag. Without an existing
    // target the timer runs unless ctf_logic is set.
    struct entity_case {
        bool ctf;
        linked target;
        bool mine_alive;
        bool spawn_flag;
        bool runs;
    } cases[] = {
        {false, linked::none, true, false, true},     {true, linked::none, true, false, false},
        {false, linked::mine, true, false, true},     {true, linked::mine, true, false, true},
        {false, linked::other, true, false, false},   {false, linked::other, true, true, true},
        {true, linked::mine, false, false, false},    {true, linked::other, true, true, true},
        {false, linked::vanished, true, false, true}, {true, linked::vanished, true, false, false},
    };
    for (const entity_case& each : cases) {
        auto gone = spawn(302, "gone");
        vs::delay_hud& hud = timer(1000);
        hud.ctf_logic = each.ctf;
        if (each.target == linked::mine)
            target(hud.target, *mine);
        else if (each.target == linked::other)
            target(hud.target, *other);
        else if (each.target == linked::vanished)
            target(hud.target, *gone);
        // The object goes only after it has been linked, so the reference is left without an
        // object, and the results equal those of no target. Destroying it on each pass also lets
        // the next one spawn id 302 again.
        destroy(gone);
        mine->alive = each.mine_alive;
        network.players[0].flags = each.spawn_flag ? net_player::spawn_flag_bit : 0;
        EXPECT_EQ(hud.check_entity(), each.runs) << "ctf " << each.ctf << " target " << int(each.target)
                                                 << " alive " << each.mine_alive << " flag " << each.spawn_flag;
    }
    // Without a level the check fails even for a plain timer with no target, which the first case
    // lets run.
    g_level = nullptr;
    EXPECT_FALSE(timer(1000).check_entity());
}

TEST_F(delay_hud_test, a_ctf_timer_without_target_does_nothing_at_all)
{
    vs::delay_hud& hud = timer(1000);
    hud.ctf_logic = true;
    hud.start();
    run_for(1100);
    EXPECT_TRUE(fired.times.empty());
    EXPECT_TRUE(menu.reports.empty());
    // The refusal comes before a countdown begins: next_time stays 0 and no wait is queued, so
    // there is nothing to stop later.
    EXPECT_EQ(hud.next_time, 0u);
    EXPECT_EQ(engine.timing().queue().size(), 0u);
}

TEST_F(delay_hud_test, a_step_on_another_machine_ends_the_countdown_silently_and_keeps_it_pending)
{
    auto mine = spawn_player(300, "mine");
    auto other = spawn_player(301, "other");
    add_network_player(mine.get(), net_player::team_red);
    add_network_player(other.get(), net_player::team_red);
    vs::delay_hud& hud = timer(3000);
    target(hud.target, *mine);
    hud.start();
    run_for(500);
    // The step in progress ends about half a second after this change. It then fails the test for
    // this machine and queues no further step, while next_time keeps its value, so the timer still
    // counts as pending.
    network.slot = 1; // the timer is no longer this machine's
    run_for(3000);

    EXPECT_TRUE(fired.times.empty());
    EXPECT_NE(hud.next_time, 0u);
    const size_t told = menu.reports.size();
    hud.stop();
    EXPECT_NE(hud.next_time, 0u); // a stop that fails the test clears nothing
    network.slot = 0;
    hud.start(); // ignored while pending
    EXPECT_EQ(menu.reports.size(), told);
    // Only a stop on the timer's own machine clears next_time. After it a start is accepted again
    // and gives one more report.
    hud.stop();
    EXPECT_EQ(hud.next_time, 0u);
    hud.start();
    EXPECT_EQ(menu.reports.size(), told + 1);
}

TEST_F(delay_hud_test, unlocking_ends_the_countdown_at_once)
{
    vs::delay_hud& hud = timer(10000);
    hud.start();
    run_for(4000);
    const u32 at = now();
    hud.lock();
    hud.unlock();
    ASSERT_EQ(fired.times, std::vector<u32>{at});
    EXPECT_EQ(menu.reports.back(), (resp_report{0, false, false, true}));
    EXPECT_FALSE(hud.timer_locked);
    EXPECT_EQ(hud.lock_count, 0u);
    // 4000 + 7000 goes past the original end at 10000, so a wait left in the queue by the unlock
    // would fire a second "out" here.
    run_for(7000);
    EXPECT_EQ(fired.times.size(), 1u);
}

TEST_F(delay_hud_test, the_first_lock_while_the_local_player_is_dead_allows_the_respawn)
{
    auto mine = spawn_player(300, "mine");
    local_player(mine.get());
    struct lock_case {
        bool alive;
        strings allows;
    } cases[] = {
        {false, {"delay hud. line 1696", "delay hud. line 1696"}},
        {true, {}},
    };
    // With the player dead, three locks give two allows: the first lock gives one, the second adds
    // none, and the lock after the unlock gives the other. One unlock therefore clears the count
    // of 2 as a whole.
    for (const lock_case& each : cases) {
        menu.allows.clear();
        mine->alive = each.alive;
        vs::delay_hud& hud = timer(1000);
        hud.lock();
        hud.lock();
        EXPECT_EQ(hud.lock_count, 2u);
        EXPECT_TRUE(hud.timer_locked);
        hud.unlock();
        hud.lock();
        EXPECT_EQ(menu.allows, each.allows) << each.alive;
    }
    network.players.clear();
    menu.allows.clear();
    timer(1000).lock(); // no local player: nobody alive
    EXPECT_EQ(menu.allows, strings{"delay hud. line 1696"});
}

TEST_F(delay_hud_test, allow_respawn_needs_reports_and_a_lock)
{
    struct allow_case {
        bool respawn_time;
        bool locked;
        bool allowed;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const allow_case& each : cases) {
        menu.allows.clear();
        vs::delay_hud& hud = timer(1000, each.respawn_time);
        hud.timer_locked = each.locked;
        hud.allow();
        EXPECT_EQ(hud.respawn_allowed, each.allowed);
        EXPECT_EQ(menu.allows, each.allowed ? strings{"delay_hud. line 1722"} : strings{});
    }
}

TEST_F(delay_hud_test, delta_moves_the_end_of_the_countdown)
{
    struct delta_case {
        const char* name;
        u32 run_before; // 0: no countdown
        bool add;
        u32 expected_left; // at the delta; 0: "out" at once
    } cases[] = {
        {"plus while 3 s remain", 7000, true, 8000},
        {"plus with none pending", 0, true, 5000},
        {"minus while 8 s remain", 2000, false, 3000},
        {"minus while 3 s remain", 7000, false, 0},
    };
    // With 10000 to run and a delta of 5000: after 7000, 3000 + 5000 = 8000 are left; after 2000,
    // 8000 - 5000 = 3000; and 3000 - 5000 stops at 0 and fires at once. With none pending, plus
    // begins a countdown of the delta itself.
    for (const delta_case& each : cases) {
        fired.times.clear();
        vs::delay_hud& hud = timer(10000);
        hud.delta = 5000;
        if (each.run_before) {
            hud.start();
            run_for(each.run_before);
        }
        const u32 at = now();
        (each.add ? hud.delta_inc : hud.delta_dec)();
        run_for(each.expected_left + 100);
        // A single firing also means the old wait is gone: in the first case it would have fired
        // 3000 ms after the delta, well inside the run.
        ASSERT_EQ(fired.times.size(), 1u) << each.name;
        EXPECT_NEAR(double(fired.times[0] - at), double(each.expected_left), 20.0) << each.name;
    }
}

TEST_F(delay_hud_test, delta_zero_does_nothing)
{
    vs::delay_hud& hud = timer(1000);
    hud.delta_inc();
    hud.delta_dec();
    EXPECT_EQ(hud.next_time, 0u);
    EXPECT_TRUE(fired.times.empty());
}

// ---- level and save data ----

vfx::bytes hud_record(const vfx::delay_hud_settings& settings)
{
    return ref_test::block_record(vfx::delay_hud_block(settings));
}

TEST_F(delay_hud_test, level_data_is_read_with_the_pending_flag_forced_and_written_back_alike)
{
    vfx::delay_hud_settings settings;
    // The third value is the pending flag: written as false, it is still read as true, so the
    // record expected on the way back is given true below.
    settings.base = {2000, 5000, false, true};
    settings.delta = 700;
    settings.priority = 3;
    // 0.5 becomes the byte 0x80, the two channels left at their defaults 0xFF and the last one 0,
    // packed as 0x0080FFFF. Writing turns 0x80 into 128 / 255, not 0.5, so the expected record is
    // changed to that.
    settings.font_color[0] = 0.5f;
    settings.font_color[3] = 0.0f;
    settings.team_vis = 2;
    settings.respawn_time = true;
    settings.timer_locked = true;
    settings.buy_respawn = true;
    settings.cost_respawn = 250;
    settings.buy_time = 7.5f;
    settings.buy_coeff = 4;
    settings.buy_cost_coeff = 30.0f;
    settings.ctf_logic = true;
    const vfx::bytes data = hud_record(settings);
    vs::delay_hud hud;
    hud.lock_count = 5;
    hud.load_dynamic(*ref_test::reader_of(data), 20);

    EXPECT_EQ(hud.min, 2000u);
    EXPECT_EQ(hud.max, 5000u);
    EXPECT_TRUE(hud.ignore_while_pending);
    EXPECT_EQ(hud.delta, 700u);
    EXPECT_EQ(hud.font_color, 0x0080FFFFu);
    EXPECT_EQ(hud.team_vis, 2);
    EXPECT_TRUE(hud.respawn_time && hud.timer_locked && hud.buy_respawn && hud.ctf_logic);
    EXPECT_EQ(hud.cost_respawn, 250u);
    EXPECT_FLOAT_EQ(hud.buy_time, 7.5f);
    EXPECT_EQ(hud.buy_coeff, 4);
    EXPECT_EQ(hud.lock_count, 0u);

    settings.base.ignore_while_pending = true;
    settings.font_color[0] = 128.0f / 255.0f;
    const vfx::bytes written = vfx::archive_bytes(0, [&](u_archive& out) { hud.save_dynamic(out); });
    // Comparing bytes also covers the fields without a check of their own, such as the priority
    // and buy_cost_coeff.
    EXPECT_EQ(written, hud_record(settings));
}

TEST_F(delay_hud_test, font_colour_channels_of_any_value_pack_into_one_byte_each)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct color_case {
        float channel;
        u32 byte;
    } cases[] = {{0.0f, 0}, {1.0f, 255}, {0.5f, 128}, {-0.5f, 0}, {nan, 0}, {1e30f, 255}, {inf, 255}, {-inf, 0}};
    // The first channel lands in bits 16 to 23, the third in the lowest byte, the fourth in the
    // top one. 0.5 * 255 = 127.5 goes up to 128. NaN and values out of range have to be settled
    // before the conversion, since turning such a float into an integer is undefined in C++.
    for (const color_case& each : cases) {
        EXPECT_EQ(vs::pack_color({each.channel, 0.0f, 0.0f, 1.0f}), 0xFF000000u | each.byte << 16) << each.channel;
        EXPECT_EQ(vs::pack_color({0.0f, 0.0f, each.channel, 0.0f}), each.byte) << each.channel;
    }
}

TEST_F(delay_hud_test, damaged_level_or_save_data_keeps_the_block_as_it_was)
{
    // This name hides the fixture's `level`. The loop below compares addresses to choose the
    // loader that belongs to each record.
    const vfx::bytes level = hud_record({});
    const vfx::bytes saved = vfx::archive_bytes(0, [](u_archive& out) {
        vfx::write_delay_net_state(out, true, 0xFFFFFFFEu, 0, 0);
        // True differs from the value of a new block, so a lock taken over from cut data would
        // show.
        out.w_bool(0, "timer_locked", "bool", true);
    });
    for (const vfx::bytes* data : {&level, &saved}) {
        for (size_t cut = 0; cut < data->size(); cut += 3) {
            support::log_capture log;
            vs::delay_hud hud;
            hud.delta = 9;
            hud.min = 4;
            const vfx::bytes part(data->begin(), data->begin() + ptrdiff_t(cut));
            if (data == &level)
                hud.load_dynamic(*ref_test::reader_of(part), 20);
            else
                hud.load_active(*ref_test::reader_of(part), 0);
            EXPECT_EQ(hud.delta, 9u) << cut;
            EXPECT_EQ(hud.min, 4u) << cut;
            EXPECT_FALSE(hud.timer_locked) << cut;
            EXPECT_TRUE(log.has("!G ")) << cut;
        }
    }
}

TEST_F(delay_hud_test, the_lock_is_saved_with_the_game)
{
    vs::delay_hud& hud = timer(1000);
    hud.lock();
    const vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { hud.save_active(out); });
    vs::delay_hud loaded;
    loaded.load_active(*ref_test::reader_of(data), 0);
    EXPECT_TRUE(loaded.timer_locked);
    // Only the flag is saved. The count of 1 left by the lock is not, so the loaded timer is
    // locked with a count of 0.
    EXPECT_EQ(loaded.lock_count, 0u);
}

TEST_F(delay_hud_test, pins_follow_the_level_format_order)
{
    vs::delay_hud hud;
    EXPECT_EQ(logic_test::pin_names(hud), (strings{"in start", "in activate", "in deactivate", "in stop", "in restart", "in Delta +",
                              "in Delta -", "in Lock respawn", "in Unlock respawn", "in Allow respawn", "out out",
                              "out target"}));
}

} // namespace
