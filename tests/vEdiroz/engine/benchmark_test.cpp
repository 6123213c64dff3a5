// The benchmark driver: switches, track names, run statistics, and whole
// runs stepped frame by frame with the console lines they issue.

#include <gtest/gtest.h>

#include <string>

#include "core/log/log.h"
#include "game/hud/dialog_mode.h"
#include "support/default_services.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/console_fixture.h"
#include "vEdiroz/engine/benchmark.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using console_test::recorder;

// igame_level::dialog() returns a reference, so the fake level needs a real object to hand out.
// Its overrides are empty, which keeps dialogs out of the runs.
struct no_dialog final : dialog_mode {
    void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
    void deactivate() override {}
};

struct fake_level final : igame_level {
    const str_shared& name() const override { return m_name; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }
    const str_shared& next_level() const override { return m_name; }
    str_shared m_name;
    no_dialog m_dialog;
};

// The flag starts false, so a test that installs this renderer must raise video itself to hold
// back the end of a run.
struct fake_render final : urender::server {
    bool is_video_playing() override { return video; }
    bool video = false;
};

class benchmark : public console_test::console_fixture {
protected:
    // The benchmark state lives in globals that outlast a test, so it is reset here. Writing a
    // terminator to the first character is enough to empty cur_benchmark.
    void SetUp() override
    {
        console_fixture::SetUp();
        bench_state = bench::state_off;
        g_bench_run = 0;
        g_bench_runs_cnt = bench::default_runs;
        cur_benchmark[0] = 0;
        delta_frames.release();
    }
    // g_level may point at this fixture's own level and g_render at a renderer local to a test.
    // Both are put back before the base teardown, so that later code does not follow them to
    // objects that have ended.
    void TearDown() override
    {
        bench_state = bench::state_off;
        g_level = nullptr;
        g_render = support::default_render;
        g_benchmark = 0;
        console_fixture::TearDown();
    }

    // Counts the lines that begin with the prefix. rfind with position 0 can match at the start
    // only, and each comparison adds 0 or 1.
    static int logged(const char* prefix)
    {
        int found = 0;
        for (const std::string& line : console_test::g_logged)
            found += line.rfind(prefix, 0) == 0;
        return found;
    }
    // One serial frame half as far as the benchmark sees it.
    static void frame()
    {
        // The step comes before the commit, so console lines that the step leaves queued are run
        // before the next frame looks at the state.
        engine.run_oa_tests();
        console()->execute_commit();
    }
    static void frames_until(s32 state)
    {
        // The limit of 100 frames turns a run that gets stuck into a failed assertion instead of a
        // hang. A failed ASSERT leaves this helper, not the test that called it.
        for (int i = 0; i < 100 && bench_state != state; ++i)
            frame();
        ASSERT_EQ(bench_state, state);
    }

    // The recorders take the place of the real commands and keep the arguments of each call, so a
    // test can count them without loading a map or ending the process. change_map alone lacks
    // flag_empty_arguments, as it needs a map name.
    recorder server{"server", uconsole::command::flag_enabled | uconsole::command::flag_empty_arguments};
    recorder change_map{"change_map", uconsole::command::flag_enabled};
    recorder disconnect{"disconnect", uconsole::command::flag_enabled | uconsole::command::flag_empty_arguments};
    recorder quit{"quit", uconsole::command::flag_enabled | uconsole::command::flag_empty_arguments};
    fake_level level;
};

TEST_F(benchmark, switches_give_the_map_and_a_bounded_run_count)
{
    // A count of 0 gives 2, the same as no count at all, and 100 is the upper bound. 300 is tried
    // beside 250 because it does not fit in eight bits: cut to a byte it would pass as 44. The
    // quoted rows show that stray or unpaired quotes and the order of the switches do not matter.
    const struct {
        const char* params;
        const char* map;
        u32 runs;
    } cases[] = {
        {" -benchmark levels/l01 -bench_runs 0 ", "levels/l01", 2},
        {" -benchmark levels/l01 -bench_runs 250 ", "levels/l01", 100},
        {" -benchmark levels/l01 -bench_runs 300 ", "levels/l01", 100},
        {" -bench_runs 7 \"-benchmark\" l02", "l02", 7},
        {" \"-benchmark l03 \"-bench_runs 1", "l03", 1},
        {" -benchmark", "", 2},  // no name follows
    };
    for (const auto& c : cases) {
        // Without this reset a case would inherit what the one before it set. The last row, which
        // gives neither name nor count, would still see "l03" and 1.
        g_bench_runs_cnt = bench::default_runs;
        cur_benchmark[0] = 0;
        bench::read_switches(c.params);
        EXPECT_STREQ(cur_benchmark, c.map) << c.params;
        EXPECT_EQ(g_bench_runs_cnt, c.runs) << c.params;
    }
}

TEST_F(benchmark, a_map_name_longer_than_its_buffer_is_refused)
{
    // The buffer also holds the terminator, so a name of map_name_size characters is one too long.
    // It is refused whole, not cut short, and cur_benchmark stays empty.
    const std::string params = " -benchmark " + std::string(bench::map_name_size, 'x') + " ";
    bench::read_switches(params.c_str());
    EXPECT_STREQ(cur_benchmark, "");
    EXPECT_EQ(logged("! BENCH: map name of 260 characters refused"), 1);

    const std::string fits = " -benchmark " + std::string(bench::map_name_size - 1, 'y');
    bench::read_switches(fits.c_str());
    EXPECT_EQ(std::string(cur_benchmark), std::string(bench::map_name_size - 1, 'y'));
}

TEST_F(benchmark, the_track_is_named_after_the_last_part_of_the_map)
{
    // Both slashes end a folder name, and a map without a folder is used as it is.
    EXPECT_STREQ(bench::track_name("levels/l01").c_str(), "levels_tracks\\l01_benchmark");
    EXPECT_STREQ(bench::track_name("Oska\\maps\\l02").c_str(), "levels_tracks\\l02_benchmark");
    EXPECT_STREQ(bench::track_name("l03").c_str(), "levels_tracks\\l03_benchmark");
}

TEST_F(benchmark, a_run_leaves_out_four_frames_at_each_end)
{
    // Of these twelve frames the first four and the last four drop out, leaving 0.5, 0.25, 0.25
    // and 1.0. That makes 2 seconds over 4 frames: average 4 / 2 = 2, minimum 1 / 1.0 = 1, maximum
    // 1 / 0.25 = 4. A single 9 counted by mistake would change the total.
    for (float t : {0.0f, 9.f, 9.f, 9.f, 0.5f, 0.25f, 0.25f, 1.0f, 9.f, 9.f, 9.f, 9.f})
        EXPECT_TRUE(delta_frames.push_back(t));
    ctrack_box.stop_benchmark();
    ASSERT_EQ(logged("BENCH total time"), 1);
    EXPECT_EQ(console_test::g_logged.back(),
              "BENCH total time [2.000000], total frames [4], average fps [2.000000], min fps [1.000000], "
              "max fps [4.000000]");
    EXPECT_EQ(delta_frames.size(), 0u);
    EXPECT_EQ(bench_state, bench::state_stopped);
}

TEST_F(benchmark, a_run_of_eight_frames_or_fewer_logs_zeros)
{
    // Four frames off each end leave nothing of eight, so the averages have no frame and no time
    // to divide by and must come out as plain zeros.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(delta_frames.push_back(0.0f));
    ctrack_box.stop_benchmark();
    EXPECT_EQ(console_test::g_logged.back(),
              "BENCH total time [0.000000], total frames [0], average fps [0.000000], min fps [0.000000], "
              "max fps [0.000000]");
}

TEST_F(benchmark, arming_needs_benchmark_mode)
{
    engine.prepare_oa_tests();
    EXPECT_EQ(bench_state, bench::state_off);
    g_benchmark = 1;
    engine.prepare_oa_tests();
    EXPECT_EQ(bench_state, bench::state_armed);
    EXPECT_TRUE(engine.benchmark_test);
    EXPECT_EQ(logged("BENCH enabled!"), 1);
    // The flag belongs to the global engine and the fixture does not reset it, so the test lowers
    // it itself.
    engine.benchmark_test = false;
}

// No track exists for any map yet, so each run ends with a "!" line as soon
// as its level is there, and the runs still follow each other to the end.
TEST_F(benchmark, two_runs_load_the_map_twice_and_log_two_lines)
{
    bench::read_switches(" -benchmark levels/l01 -bench_runs 2 ");
    bench_state = bench::state_start_run;
    // The first frame moves on to loading, and the run then waits there for as long as g_level is
    // null, without counting a run.
    frame();
    EXPECT_EQ(bench_state, bench::state_loading);
    frame();
    EXPECT_EQ(bench_state, bench::state_loading) << "no level yet";
    EXPECT_EQ(g_bench_run, 0);

    g_level = &level;
    frames_until(bench::state_finished);
    EXPECT_EQ(server.received.size(), 2u);
    ASSERT_EQ(change_map.received.size(), 2u);
    EXPECT_EQ(change_map.received[1], "levels/l01");
    EXPECT_EQ(disconnect.received.size(), 1u);
    EXPECT_EQ(logged("BENCH total time"), 2);
    EXPECT_EQ(logged("! BENCH: no camera track 'levels_tracks\\l01_benchmark'"), 2);
    // The counter ends one past the number of runs: 3 after two runs, and 2 after the single run
    // of the next test.
    EXPECT_EQ(g_bench_run, 3);

    // Without -close_on_finish the finished state is final, so further frames must not issue a
    // quit.
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(bench_state, bench::state_finished);
    EXPECT_TRUE(quit.received.empty());
}

TEST_F(benchmark, close_on_finish_quits_once_no_video_plays)
{
    fake_render render;
    render.video = true;
    g_render = &render;
    g_level = &level;
    bench::read_switches(" -benchmark l01 -bench_runs 1 -close_on_finish ");
    bench_state = bench::state_start_run;
    // state_quit is reached while the video still plays. The frames after it show that the state
    // waits there without sending the command.
    frames_until(bench::state_quit);
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_TRUE(quit.received.empty());
    render.video = false;
    // Two frames are stepped after the video ends, and the count of 1 below shows that quit is not
    // sent again by the second.
    frame();
    frame();
    EXPECT_EQ(quit.received.size(), 1u);
    EXPECT_EQ(bench_state, bench::state_off);
    EXPECT_EQ(g_bench_run, 2);
}

} // namespace
