// Map and quick loads across the two engine threads: a load without a level
// subsystem, the wait for a level's package (arrival and cancel), loads
// under a video, quick-load failure and success, and the window events that
// arrive meanwhile.

#include <SDL.h>

#include "core/fs/package_fixture.h"
#include "core/u_core.h"
#include "loader_fixture.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/loader_local.h"
#include "vEdiroz/engine/shell_services.h"

namespace {

using namespace loader_test;
using package_test::content_root;

// Both the name the package lists and the one the loader is asked for. write_content stores the
// level's file under the same path, content\maps\Tuvo\005\level, so the two literals must change
// together.
constexpr char level[] = "Tuvo\\005";

class map_load : public loader_fixture_t<content_root> {
protected:
    void SetUp() override
    {
        loader_fixture_t<content_root>::SetUp();
        core.choose_edition();
    }
    // A package that lists the level; `present`: its file is on disk.
    void write_content(bool present)
    {
        const vfx::content_file file{"content\\maps\\Tuvo\\005\\level", {1, 2, 3}, false};
        ASSERT_TRUE(writer.write_base({{"content0", {level}, {file}}})) << writer.error();
        if (!present) {
            // The bytes are kept before the file goes, so that deliver can put back the identical
            // package. The reload below comes after the removal and therefore runs with content0
            // already absent.
            m_package = package_test::read_os_file(at("content0"));
            ASSERT_EQ(std::remove(at("content0").c_str()), 0);
        }
        reload();
    }
    void deliver() { package_test::write_os_file(at("content0"), m_package); }

    package_test::bytes m_package;
    // Declared last, so it is destroyed first: its thread is joined while the game and renderer it
    // may call through the globals still exist.
    secondary_driver secondary;
};

TEST_F(map_load, without_entity_registry_the_load_still_reaches_its_waiter)
{
    write_content(true);
    // With no key asked for, time alone ends the wait: further down the clock jumps 1001 ms and a
    // single on_frame brings the state back to running.
    game.screen.press_any_key = 0;

    // SetUp left g_entities null, so the build has nothing to work with. The result is still true;
    // false is what a cancelled wait gives.
    EXPECT_TRUE(engine.loader_execute(level, 0));
    EXPECT_EQ(engine.state(), cengine::state_waiting);
    EXPECT_EQ(engine.current_waiter(), &any_key_waiter);
    EXPECT_TRUE(logged("! [loader] no entity registry"));
    EXPECT_FALSE(logged("* [loader] map loaded in")) << "a load that failed says so and nothing else";
    EXPECT_TRUE(logged("maploader_resources"));
    ASSERT_EQ(game.begun.size(), 1u);
    EXPECT_EQ(game.begun[0], level);
    EXPECT_EQ(g_commonflags & (commonflags::loading | commonflags::loading_screen), 0u);

    let_time_pass(1001);
    engine.current_waiter()->on_frame();
    EXPECT_EQ(engine.state(), cengine::state_running);
    EXPECT_TRUE(engine.pause_stack().empty());
}

TEST_F(map_load, a_level_that_cannot_be_set_up_is_not_reported_loaded)
{
    write_content(true);
    fake_entities entities;
    // map_setup records the name before it returns this, so `built` proves the setup was reached
    // and refused, not skipped.
    entities.succeeds = false;
    g_entities = &entities;
    EXPECT_TRUE(engine.loader_execute(level, 0));
    EXPECT_EQ(entities.built, level);
    EXPECT_FALSE(logged("* [loader] map loaded in"));
}

TEST_F(map_load, a_missing_package_is_awaited_until_it_arrives)
{
    write_content(false);
    // A non-zero download_wait shows that the loader is already waiting. Delivering earlier would
    // let it find the file at once, and the wait would go untested.
    std::thread delivery([this] {
        while (core.download_wait == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        deliver();
    });
    EXPECT_TRUE(engine.loader_execute(level, 0));
    delivery.join();
    EXPECT_EQ(core.download_wait, 0u);
    EXPECT_EQ(engine.state(), cengine::state_waiting);
    EXPECT_GT(render.loading_frames, 0);
}

TEST_F(map_load, a_level_no_package_lists_is_reported_not_awaited)
{
    write_content(true);
    game.screen.press_any_key = 0;
    // The package lists only Tuvo\005. No helper thread delivers or cancels here, so the call can
    // return only if the loader does not wait for this name.
    EXPECT_TRUE(engine.loader_execute("Tuvo\\404", 0));
    EXPECT_TRUE(logged("! [loader] no package holds the level 'Tuvo\\404'"));
    EXPECT_EQ(core.download_wait, 0u);
    EXPECT_EQ(engine.state(), cengine::state_waiting);
}

TEST_F(map_load, a_cancelled_wait_returns_to_the_menu_level)
{
    write_content(false);
    console_test::recorder change_map("change_map", uconsole::command::flag_enabled);
    secondary.run_request = true;  // what the loader's request does on the secondary thread
    std::thread player([] {
        while (core.download_wait == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Set only once the wait has begun. The loader has to clear it again, as checked below, or
        // the flag would carry over into the next wait.
        g_map_loader.download.cancel = true;
    });
    EXPECT_FALSE(engine.loader_execute(level, 0));
    player.join();
    EXPECT_EQ(engine.state(), cengine::state_running);
    EXPECT_FALSE(paused_for("loader"));
    EXPECT_FALSE(g_map_loader.download.cancel);
    // The command is only queued by the load; the recorder receives it when the console commits.
    console()->execute_commit();
    ASSERT_EQ(change_map.received.size(), 1u);
    EXPECT_EQ(change_map.received[0], core.menu_level().c_str());
}

TEST_F(map_load, under_a_video_the_level_builds_and_a_quit_is_kept)
{
    write_content(true);
    fake_entities entities;
    entities.build_time = std::chrono::milliseconds(200);
    g_entities = &entities;
    // SDL accepts pushed events only while its event subsystem runs, so this precedes
    // SDL_PushEvent and is paired with the SDL_QuitSubSystem at the end.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    console_test::recorder quit("quit", uconsole::command::flag_enabled | uconsole::command::flag_empty_arguments);
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    render.video = true;
    std::thread video_end([this] {
        while (engine.state() == cengine::state_loading)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        render.video = false;
    });

    EXPECT_TRUE(engine.loader_execute(level, 0));
    video_end.join();
    EXPECT_EQ(entities.built, level);
    EXPECT_TRUE(logged("* [loader] map loaded in"));
    EXPECT_EQ(engine.state(), cengine::state_waiting);
    EXPECT_EQ(g_hack_black_title_screen, 0);
    // The quit is delivered only here, after the load has finished and its state has been checked.
    console()->execute_commit();
    EXPECT_EQ(quit.received.size(), 1u);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

using quick_load = map_load;

TEST_F(quick_load, a_failed_load_finishes_at_once_with_100_warm_up_frames)
{
    const bool parity = engine.quick_load_parity;
    // name_loads is 0 by default, which the loader takes as a failed load.
    engine.loader_execute_QL("missing_save", nullptr, 0);
    EXPECT_EQ(engine.state(), cengine::state_running);
    EXPECT_EQ(engine.current_waiter(), nullptr);
    // fake_render takes one off warmup[0] for each frame it draws, so exactly 100 also shows that
    // none was drawn after the count was set.
    EXPECT_EQ(engine.warmup[0], 100u);
    EXPECT_EQ(engine.warmup[1], 100u);
    EXPECT_FALSE(paused_for("qloader"));
    EXPECT_EQ(game.ended, 1);
    EXPECT_NE(engine.quick_load_parity, parity);
    EXPECT_TRUE(logged("quick load of 'missing_save' failed"));
    EXPECT_EQ(g_commonflags & commonflags::loading, 0u);
}

TEST_F(quick_load, a_loaded_save_waits_for_a_key_or_respawns_in_a_network_game)
{
    fake_net net;
    unet = &net;
    game.name_loads = 1;
    const struct {
        s32 network_mode;
        u32 connected;
        const iwaiter* waiter;
    } cases[] = {{0, 0, &any_key_waiter}, {1, 0, &any_key_waiter}, {1, 1, &respawn_waiter}};
    for (const auto& c : cases) {
        engine.network_mode = c.network_mode;
        net.connected = c.connected;
        engine.loader_execute_QL("save", nullptr, 0);
        EXPECT_EQ(engine.state(), cengine::state_waiting);
        EXPECT_EQ(engine.current_waiter(), c.waiter) << c.network_mode << " " << c.connected;
        // The first two cases expect the same waiter, so one left over from the first would hide a
        // second load that set none.
        engine.waiter(nullptr);
    }
    // The counter runs on across the cases: one postload for each of the three loads.
    EXPECT_EQ(render.postloads, 3);
}

TEST_F(quick_load, window_events_are_handled_once_each_while_it_runs)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    console_test::recorder quit("quit", uconsole::command::flag_enabled | uconsole::command::flag_empty_arguments);
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    SDL_PushEvent(&event);
    game.name_loads = 1;
    // gameload_at_once sleeps this long, keeping the load in progress while the two queued events
    // are there to be handled.
    game.load_time = std::chrono::milliseconds(300);
    engine.loader_execute_QL("save", nullptr, 0);
    console()->execute_commit();
    // Two identical events make both errors visible: a lost one would give 1, a repeated one 3 or
    // more.
    EXPECT_EQ(quit.received.size(), 2u);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace
