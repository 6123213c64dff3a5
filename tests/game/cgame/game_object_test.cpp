// The game object's base in the real engine: its game data read from a
// packed "content\config.bin", its deferred-callback lists fed from task-pool
// workers and run at their steps of the two-thread frame loop, the lists in a
// saved game, and the serial machine's load steps.
//
// The engine is created once for this binary over content written by the
// tools' writers (the game data with the demo presets and four named
// interface items) and destroyed at the end.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "formats/content_writers.h"
#include "core/archive/u_archive_storage.h"
#include "game/cgame/itrigger_autosave_info.h"
#include "menu/menu_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/level/igame_level.h"
#include "formats/package_writer.h"
#include "support/engine_environment.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "formats/table_writers.h"
#include "core/archive/callback_targets_fake.h"
#include "core/archive/callback_targets_fake.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/input/receiver.h"

namespace {

// One count is one millisecond, since the frequency is 1000 a second. Time moves only when a test
// adds to now, so a frame step of 33 is exactly 33 ms for the engine.
struct step_clock final : timing_host {
    u64 counter() override { return now; }
    u64 frequency() override { return 1000; }

    u64 now = 50000;
};

// Each interface item of the game data carries its section's name as its
// texture, so a test sees which section filled which item.
void write_named_item(u_archive& out, const char* section)
{
    vfx::ui_item_record item;
    item.texture = section;
    item.texture_rect = {4, 8, 60, 30};
    item.window_rect = {10, 20, 64, 32};
    // These three values end up packed in the item's flags word: scale as the fit mode,
    // h_alignment as the alignment bits and flip_tc as the two lowest bits. The flag_real_time bit
    // that the test also expects comes from none of the fields set here.
    item.scale = 2;
    item.h_alignment = 1;
    item.flip_tc = 3;
    vfx::write_ui_item_record(out, item);
}

// The data is nested twice: the game data table is a chunk inside the configuration, and the
// configuration is a file inside the package "content0". The chunk is found by an id made from the
// script's path, so the path here has to match the one the game asks for.
bool write_game_content(const std::string& root)
{
    vfx::chunk_file config;
    config.chunk(vfx::config_chunk_id("content\\scripts\\gamedata.bin"),
                 vfx::gamedata_table(vfx::demo_control_presets(), write_named_item));
    vfx::package_writer writer(root);
    return writer.write_base({{"content0", {}, {{"content\\config.bin", config.get(), true}}}});
}

// Registration has to happen before the tests run, which the initializer of a namespace-scope
// variable achieves. GoogleTest owns the environment and deletes it; the pointer is kept only so
// that there is something to initialize.
const auto* const s_engine =
    ::testing::AddGlobalTestEnvironment(new support::engine_environment(write_game_content));

// Records the thread each of its calls ran on.
struct alignas(8) thread_probe {
    void on_frame_step() { frame_runs.push_back(std::this_thread::get_id()); }
    void on_serial_step() { serial_runs.push_back(std::this_thread::get_id()); }

    // No lock guards the lists. The callbacks of one step append to one list, and the test reads
    // both after run_unprepare.
    std::vector<std::thread::id> frame_runs, serial_runs;
};

class test_game final : public igame {
public:
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}

    void on_frame() override
    {
        // The id is stored before the base's step runs, so it is set by the time the base does its
        // own work in this frame.
        frame_thread = std::this_thread::get_id();
        igame::on_frame();
    }

    // Atomic because the frame's thread writes it and the test's thread reads it.
    std::atomic<std::thread::id> frame_thread{};
};

class test_level final : public igame_level {
public:
    const str_shared& name() const override { return level_name; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }

    str_shared level_name{"l01"};

private:
    support::quiet_dialog m_dialog;
};

class game_object : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host goes in before initialize, so that the timing takes its starting point from
        // this clock and not from the platform's.
        engine.timing().set_host(&clock);
        engine.timing().initialize();
        engine.set_state(cengine::state_running);
        g_application_must_quit = false;
        g_game = &game;
        g_level = nullptr;
    }
    void TearDown() override
    {
        // Comes first, while g_game and g_level still point at this fixture's objects, which die
        // right after TearDown.
        console()->execute_commit();
        g_game = nullptr;
        g_level = nullptr;
        // The engine outlives the fixture, so it must let go of the clock that is a member here.
        engine.timing().set_host(nullptr);
    }

    step_clock clock;
    test_game game;
    test_level level;
};

TEST_F(game_object, reads_its_game_data_from_the_packed_configuration)
{
    // Each test builds its own game, so these two globals have to point at the data of the game
    // built last.
    EXPECT_EQ(g_environment, game.environment);
    EXPECT_EQ(g_control_presets, &game.gamedata.controls);
    EXPECT_EQ(game.gamedata.controls.get_gamepad_presets_count(), vfx::demo_control_presets().gamepad.size());
    EXPECT_EQ(game.gamedata.controls.get_keyboard_defaults().size(),
              vfx::demo_control_presets().keyboard_defaults.size());
    const std::pair<const ui_item*, const char*> items[] = {
        {game.gamedata.ui_disk_reading, "ui.ui_disk_reading"},
        {game.gamedata.ui_disk_writing, "ui.ui_disk_writing"},
        {game.gamedata.ui_disk_bg_icon, "ui.ui_disk_bg_icon"},
        {game.gamedata.ui_disable_save, "ui.ui_disable_save"},
    };
    for (const auto& [item, section] : items) {
        EXPECT_EQ(item->texture, str_shared(section));
        EXPECT_EQ(item->rect.width, 64.0f);
        EXPECT_EQ(item->rect.height, 32.0f);
        // Corners of the texels: 4 + 60, 8 + 30.
        EXPECT_EQ(item->texture_rect.z, 64);
        EXPECT_EQ(item->texture_rect.w, 38);
        const u16 fit_mode_2 = 2 << ui_item::flag_fit_shift;
        const u16 right_aligned = 1 << ui_item::flag_h_alignment_shift;
        EXPECT_EQ(item->flags, fit_mode_2 | right_aligned | 3 | ui_item::flag_real_time);
    }
}

TEST_F(game_object, callbacks_queued_by_workers_run_at_their_steps_of_the_frame)
{
    thread_probe probe;
    struct queuer {
        // One job adds one callback to each list, so four jobs must give four runs on each side.
        void queue()
        {
            game->frame_callbacks.add(serializable_callback::bind<&thread_probe::on_frame_step>(probe, 0));
            game->serial_callbacks.add(serializable_callback::bind<&thread_probe::on_serial_step>(probe, 0));
        }
        igame* game;
        thread_probe* probe;
    } jobs{&game, &probe};
    engine.run_prepare();
    // All four jobs share one queuer and only read its pointers; the concurrent calls meet in the
    // two add functions of the callback lists.
    for (int i = 0; i < 4; ++i)
        engine.pool().add(fastdelegate::MakeDelegate<&queuer::queue>(&jobs));
    // A worker may add its callbacks after a frame has begun, and those then wait for a later
    // frame. That is why several frames run and only the totals are checked.
    for (int frame = 0; frame < 4; ++frame) {
        clock.now += 33;
        engine.run_primary();
    }
    // The loop has to be shut down before the probe's lists are read, because they are filled
    // without a lock.
    engine.run_unprepare();
    ASSERT_EQ(probe.frame_runs.size(), 4u);
    ASSERT_EQ(probe.serial_runs.size(), 4u);
    for (const std::thread::id& each : probe.frame_runs)
        EXPECT_EQ(each, game.frame_thread.load());
    for (const std::thread::id& each : probe.serial_runs)
        EXPECT_EQ(each, std::this_thread::get_id());
    // Without this check the two loops above would also pass if both steps ran on the same thread.
    EXPECT_NE(game.frame_thread.load(), std::this_thread::get_id());
}

TEST_F(game_object, a_saved_game_restores_the_frame_and_serial_lists_by_code)
{
    callback_test::world world;
    callback_test::toy lamp("lamp", 12), door("door", 40);
    world.add(&lamp);
    world.add(&door);
    game.frame_callbacks.add(lamp.timer());
    game.serial_callbacks.add(door.timer());
    game.serial_callbacks.add(serializable_callback::bind<&callback_test::toy::on_other>(&lamp, 2));
    game.link_callbacks.add(door.timer());  // not saved

    u_archive_storage_ptr archive = create_u_archive_storage(nullptr, 1, 0x10, nullptr);
    game.save_active(*archive);
    // The same archive serves both directions, so it has to be turned round between save_active
    // and load_active.
    archive->reset_for_reading(nullptr);
    // A second game starts with empty lists, so whatever is pending in it afterwards came out of
    // the archive.
    test_game loaded;
    loaded.load_active(*archive, 30);
    EXPECT_FALSE(archive->failed());
    EXPECT_EQ(loaded.frame_callbacks.pending(), 1u);
    EXPECT_EQ(loaded.serial_callbacks.pending(), 2u);
    EXPECT_EQ(loaded.link_callbacks.pending(), 0u);
    // The frame list runs first, which fixes the expected order: the lamp's timer, then the door's
    // timer and the lamp's other callback in the order they were added. The door's timer appears
    // once, as its link callback was not restored.
    loaded.frame_callbacks.process();
    loaded.serial_callbacks.process();
    EXPECT_EQ(callback_test::calls(), (std::vector<std::string>{"lamp:on_timer", "door:on_timer", "lamp:on_other"}));
}

TEST_F(game_object, the_serial_machine_finishes_a_load_and_lifts_its_pause)
{
    level.frames = 2;
    g_level = &level;
    engine.push_pause(str_shared("gameload"));
    game.serial_state = igame::serial_load_active;
    game.on_serial();
    EXPECT_EQ(game.serial_state, u32(igame::serial_load_active)) << "the level has run too few frames";
    level.frames = 10;
    // With 10 frames run, three calls bring the machine to the finished state with a delay of 3.
    // Three more calls leave it there, and the fourth makes it idle and takes the "gameload" pause
    // away.
    for (int i = 0; i < 3; ++i)
        game.on_serial();
    EXPECT_EQ(game.serial_state, u32(igame::serial_load_finished));
    EXPECT_EQ(game.serial_delay, 3);
    for (int i = 0; i < 3; ++i)
        game.on_serial();
    EXPECT_EQ(game.serial_state, u32(igame::serial_load_finished));
    game.on_serial();
    EXPECT_EQ(game.serial_state, u32(igame::serial_idle));
    EXPECT_EQ(game.pause_reason, nullptr);
    for (const str_shared& reason : engine.pause_stack())
        EXPECT_NE(reason, str_shared("gameload"));
}

TEST_F(game_object, on_level_start_gives_up_when_no_level_comes)
{
    support::log_capture log;
    // SetUp left g_level null, so this call logs an error and the menu still counts as not shown.
    // The same call with a level clears that flag.
    game.on_level_start();
    EXPECT_TRUE(log.has_error("on_level_start"));
    EXPECT_NE(game.menu_flags & igame::menu_not_shown, 0);

    g_level = &level;
    game.on_level_start();
    EXPECT_EQ(game.menu_flags & igame::menu_not_shown, 0);
}

struct offer_log final : itrigger_autosave_info {
    // Only this text ends in a space, because it is the only one that another call can follow:
    // "dashboard continue".
    void on_start_from_dashboard() override { calls += "dashboard "; }
    void on_continue() override { calls += "continue"; }
    void on_chapters() override { calls += "chapters"; }
    void on_newgame() override { calls += "newgame"; }

    std::string calls;
};

TEST_F(game_object, the_menu_offers_what_the_profile_holds)
{
    struct offer {
        bool guest;
        const char* checkpoint;
        bool opened;
        bool first;
        const char* told;
    };
    // A checkpoint leads to "continue"; without one, an opened level leads to "chapters", and with
    // neither it is "newgame". A guest gets "newgame" even with a checkpoint and an opened level.
    // The dashboard call is added in front while the menu has not been shown.
    const offer cases[] = {
        {false, "l05", true, true, "dashboard continue"},
        {false, "l05", true, false, "continue"},
        {false, "", true, false, "chapters"},
        {false, "", false, false, "newgame"},
        {true, "l05", true, false, "newgame"},
    };
    level.level_name = str_shared("menu");
    g_level = &level;
    for (const offer& each : cases) {
        SCOPED_TRACE(each.told);
        offer_log trigger;
        ASSERT_TRUE(level.autosave_info_triggers.push_back(&trigger));
        game.last_checkpoint_level = str_shared(each.checkpoint);
        game.opened_levels.clear();
        if (each.opened) {
            ASSERT_TRUE(game.opened_levels.push_back(str_shared("l01")));
        }
        game.menu_flags = each.first ? igame::menu_not_shown : 0;
        game.notify_autosave_info(each.guest);
        EXPECT_EQ(trigger.calls, each.told);
        EXPECT_EQ(game.menu_flags & igame::menu_not_shown, 0);
        // The level keeps the address of a trigger that lives for one round of the loop, so the
        // list is emptied before the trigger goes.
        level.autosave_info_triggers.clear();
    }
}

class counting_menus final : public umainmenu::menu_manager {
public:
    void hide() override { ++hides; }

    int hides = 0;
};

TEST_F(game_object, the_pad_confirm_key_closes_the_main_menu_and_nothing_else_does)
{
    counting_menus menus;
    umainmenu::menu_manager* const saved_menus = g_mainmenu;
    g_mainmenu = &menus;
    press_xpad_a_key waiter;
    // Three near misses: the press of another key, then the release and the hold of the right key.
    // Only a press of the right key may hide the menu.
    waiter.r_on_key_press(0, int(uinput::key_pad_b), 0, 0);
    waiter.r_on_key_release(0, int(uinput::key_pad_a), 0, 0);
    waiter.r_on_key_hold(0, int(uinput::key_pad_a), 0);
    EXPECT_EQ(menus.hides, 0);
    waiter.r_on_key_press(0, int(uinput::key_pad_a), 0, 0);
    EXPECT_EQ(menus.hides, 1);
    g_mainmenu = saved_menus;
}

} // namespace
