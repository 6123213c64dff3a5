// The game's game object in the real engine: made by the class registry,
// its frame-end barrier in the two-thread frame loop, the level change with
// the next level's name checked against the content, the kill history and
// the weapon class list.
//
// The engine is created once for this binary over a package holding a few
// level folders (the "Oska" edition).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "core/u_core.h"
#include "game/cgame/cgame.h"
#include "game/cgame/hit_stats.h"
#include "game/game_actions.h"
#include "game/ugame_libinit.h"
#include "game/world/lamp.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/level/igame_level.h"
#include "loading_screen_content.h"
#include "network/net_core.h"
#include "formats/package_writer.h"
#include "support/engine_environment.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "formats/type_record_writers.h"
#include "objects/spawning/clsid.h"
#include "objects/vs/vs_object_factory.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/services/xbox_state.h"
#include "physics/world/hit_info.h"
#include "vs_blocks/triggers/vs_entity_event_triggers.h"

namespace {

using support::log_capture;

// The "level" files that make a level folder exist for the next-level test. Adding a folder named
// l99_nowhere here would break the refusal row of that test.
const char* const level_files[] = {
    "content\\maps\\Oska\\000\\level",
    "content\\maps\\Oska\\l02_market\\level",
    "content\\maps\\Oska\\l36_ostankino\\level",
    "content\\maps\\Tuvo\\l20_d6_defense\\level",
    "content\\maps\\Tuvo\\l21_epilogue\\level",
};

// A package holding the level folders and a configuration file with the
// demo type tables.
bool write_content(const std::string& root)
{
    std::vector<vfx::content_file> files;
    // Three bytes are enough for a level file: the next-level test looks only for its presence,
    // and its change_map is replaced by a recorder, so nothing loads it.
    for (const char* path : level_files)
        files.push_back({path, {1, 2, 3}, false});
    vfx::chunk_file config;
    // The exact names and values that the start-up test expects come from these demo tables, so
    // the two change together.
    vfx::add_demo_type_tables(config);
    loading_screen_content::add(config);
    files.push_back({"content\\config.bin", config.get(), true});
    vfx::package_writer writer(root);
    return writer.write_base({{"content0", {}, files}});
}

// The variable exists for the registration that its initialiser performs while statics are set up,
// before the test program runs. GoogleTest takes ownership of the environment, so nothing here
// deletes it.
const auto* const s_engine = ::testing::AddGlobalTestEnvironment(new support::engine_environment(write_content));

// A hand-driven clock. At 1000 ticks a second one tick is a millisecond, so adding 33 makes a
// frame of 33 ms, and time stands still until a test adds to it.
struct step_clock final : timing_host {
    u64 counter() override { return now; }
    u64 frequency() override { return 1000; }

    u64 now = 50000;
};

// Counts the frame-end work: it tells the input whether the thumbsticks
// are swapped once per run.
class counting_input final : public cinput_manager_core {
public:
    void swap_left_right_thumbs(int swapped) override
    {
        ++frame_end_works;
        cinput_manager_core::swap_left_right_thumbs(swapped);
    }
    // Atomic because the queued job may run on a pool thread while the test thread resets or reads
    // the count.
    std::atomic<int> frame_end_works{0};
};

// A flares manager that notes what is done to it.
class noted_flares final : public flares::manager {
public:
    // Keeps a reference only: the list has to outlive the manager, whose destructor writes the
    // last note into it.
    explicit noted_flares(std::vector<std::string>& notes) : m_notes(notes) {}
    ~noted_flares() override { m_notes.push_back("deleted"); }
    void load() override { m_notes.push_back("load"); }
    void unload() override { m_notes.push_back("unload"); }

private:
    std::vector<std::string>& m_notes;
};

// The renderer's frame reports its party of the frame end, and then one
// more call, which must queue nothing. Its flares managers note their life.
class reporting_renderer final : public urender::server {
public:
    flares::manager* create_flares_manager() override
    {
        flare_notes.push_back("made");
        // Handed over as a plain pointer. The game takes it on and deletes it in on_app_end, which
        // the start-up test sees as the note "deleted".
        return new noted_flares(flare_notes);
    }
    std::vector<std::string> flare_notes;

    void render(u32) override
    {
        // The engine can draw while no game object exists, and then there is no barrier to report
        // to.
        if (!g_game)
            return;
        g_game->on_frame_end("crender::render/1");
        // With a level this makes more than four reports in a frame, so a barrier that fired on
        // every report from the fourth on would count too many. Without a level the engine and the
        // two calls here give three, still one short.
        g_game->on_frame_end("crender::render/extra");
    }
};

// Life is a plain flag here, so the next-level test can take it away without going through a real
// death.
class alive_player final : public cplayer {
public:
    bool is_alive() const override { return alive; }
    bool alive = true;
};

// A level reduced to what the game asks of it: its name, the next level's name, the controlled
// object and a signal that is counted instead of acted on.
class test_level final : public igame_level {
public:
    const str_shared& name() const override { return level_name; }
    uobject* controlled_entity() const override { return controlled; }
    dialog_mode& dialog() override { return m_dialog; }
    const str_shared& next_level() const override { return next; }
    void process_on_next_level() override { ++next_level_signals; }

    str_shared level_name{"Oska\\l02_market"};
    str_shared next;
    // Not owned. The tests point it at objects on their own stack, and TearDown clears g_level
    // before the next test begins.
    uobject* controlled = nullptr;
    int next_level_signals = 0;

private:
    support::quiet_dialog m_dialog;
};

// Takes a console command's place while it lives and records its lines.
class recording_command final : public uconsole::command {
public:
    // The list is held by reference so that two recorders can write into one list, which keeps the
    // order between save_player and change_map visible.
    recording_command(const char* name, std::vector<std::string>& lines)
        : command(name, flag_enabled | flag_empty_arguments), m_lines(lines)
    {
    }
    // A recorded line is the name, one space and the arguments, for example "change_map
    // Tuvo\l21_epilogue". The next-level rows are spelt in this form.
    void execute(const char* arguments) override { m_lines.push_back(std::string(name()) + " " + arguments); }

private:
    std::vector<std::string>& m_lines;
};

// Puts the test's clock, input and renderer in the place of the engine's globals for one test,
// then puts the former ones back. The engine itself is shared by the whole binary, so whatever a
// test changes in it has to be undone.
class cgame_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        core.choose_edition();
        // The clock is set before initialize, so that timing starts out on the test's clock and
        // not on the machine's.
        engine.timing().set_host(&clock);
        engine.timing().initialize();
        engine.set_state(cengine::state_running);
        g_application_must_quit = false;
        m_previous_input = g_input;
        g_input = &input;
        m_previous_render = g_render;
        g_render = &renderer;
        g_level = nullptr;
    }
    void TearDown() override
    {
        console()->execute_commit();
        // From here the globals are led back to what SetUp found. The clock, input, renderer and
        // level are members of the fixture, so a pointer left behind would outlive its object.
        g_level = nullptr;
        g_render = m_previous_render;
        g_input = m_previous_input;
        engine.timing().set_host(nullptr);
    }
    // Runs the jobs the frame ends queued.
    static void drain_pool()
    {
        threading::taskpool& pool = engine.pool();
        // The test thread works jobs off itself until the pool is idle. Only after that is a count
        // made by those jobs final.
        while (!pool.idle())
            pool.help();
    }

    step_clock clock;
    counting_input input;
    reporting_renderer renderer;
    test_level level;
    // Declared last of these members and so destroyed first, while the renderer with its flare
    // notes, the input and the level still exist.
    cgame game;

private:
    cinput_manager_core* m_previous_input = nullptr;
    urender::server* m_previous_render = nullptr;
};

TEST_F(cgame_test, the_class_registry_makes_the_game_object_under_its_class_id)
{
    log_capture log;
    // The version, the game pointer and the block registry are all emptied first. What the checks
    // find afterwards can then only come from making the object.
    core.set_version("");
    g_game = nullptr;
    const u32 class_id = class_id_of("G_PERSIS");
    const u32 static_id = 0xFFFFFFFF;
    vs_object_factory_destroy();
    iconstructable* made = engine.factory_create(&class_id, &static_id);
    ASSERT_NE(made, nullptr);
    // Making the game object fills the block registry.
    EXPECT_NE(vs_object_factory().find(u_identifier("actions/gateway").value()), nullptr);
    ASSERT_NE(g_game, nullptr);
    // The comparison below goes back through cgame to the iconstructable base, because an object
    // with several bases can have a different address for each of them.
    auto* created = static_cast<cgame*>(g_game);
    EXPECT_EQ(made, static_cast<iconstructable*>(created));
    EXPECT_STREQ(core.version(), "PC_2013_05_14");
    EXPECT_STREQ(created->build_version(), get_svn_version_persist());
    EXPECT_TRUE(log.has("uGame :: Trelvane SVN version PC_2013_05_14"));
    EXPECT_EQ(input.get_action_names(), game_actions);
    // Destruction has two steps: _destruct on the still complete object, then delete. After both
    // g_game has to be null, not a pointer to the dead object.
    created->_destruct();
    delete created;
    EXPECT_EQ(g_game, nullptr);
    // The fixture's own game is named again, since it is the one that lives on until the end of
    // the test.
    g_game = &game;
}

// Each row: the parties reported per frame (a serial step between frames)
// and the frame-end work that runs in all.
TEST_F(cgame_test, the_fourth_party_of_a_frame_queues_the_frame_end_work_once)
{
    // Each element of the list is one frame with that many reports; works is the total over all
    // frames of the row.
    struct row {
        std::vector<int> parties_per_frame;
        int works;
    };
    // The row {3, 3} proves the reset: were the count carried over, the second frame's first
    // report would be the fourth and one work would run. The row {6} proves that the fifth and
    // sixth reports queue nothing more.
    const row rows[] = {
        {{3}, 0},
        {{4}, 1},
        {{6}, 1},
        {{4, 4, 4}, 3},
        // Frames without a level report two parties: nothing runs, and the
        // count starts again at the next frame.
        {{2, 2, 2}, 0},
        {{2, 4}, 1},
        {{3, 3}, 0},
    };
    for (const row& each : rows) {
        // A new barrier for each row starts its count at zero, so no row depends on the one before
        // it.
        cgame barrier;
        input.frame_end_works = 0;
        for (int parties : each.parties_per_frame) {
            for (int i = 0; i < parties; ++i)
                barrier.on_frame_end("party");
            // The jobs finish before the serial step, so none of them can land in the count of a
            // later row.
            drain_pool();
            barrier.on_serial();
            // The serial step clears the count whether or not four parties came, as the frames
            // with two or three show.
            EXPECT_EQ(barrier.frame_end_count(), 0);
        }
        EXPECT_EQ(input.frame_end_works.load(), each.works) << each.parties_per_frame.size() << " frames";
    }
}

TEST_F(cgame_test, the_frame_loop_runs_the_frame_end_work_once_per_frame_with_a_level)
{
    // The test has no window to be active in: the renderer draws anyway in
    // a network game.
    const auto network_mode = engine.network_mode;
    // The engine outlives the test, so the mode saved above is put back before the test ends.
    engine.network_mode = 1;
    engine.run_prepare();
    clock.now += 33;
    engine.run_primary();  // the first frame's serial half precedes its game half
    // The opening frame serves only to get the loop going; whatever it added is dropped, and the
    // five frames below are counted from zero.
    input.frame_end_works = 0;
    g_level = &level;
    constexpr int frames = 5;
    for (int frame = 0; frame < frames; ++frame) {
        clock.now += 33;
        engine.run_primary();
    }
    // Without a level only the engine and the renderer report.
    g_level = nullptr;
    // These three frames must add nothing: the total stays 5, where counting them too would give
    // 8.
    for (int frame = 0; frame < 3; ++frame) {
        clock.now += 33;
        engine.run_primary();
    }
    // The loop is shut down first and the pool emptied after it, so the last frame's job has run
    // before the count is read.
    engine.run_unprepare();
    drain_pool();
    engine.network_mode = network_mode;
    EXPECT_EQ(input.frame_end_works.load(), frames);
}

TEST_F(cgame_test, the_final_level_of_each_edition_carries_no_player_over)
{
    struct row {
        const char* edition;
        const char* level;
        bool final;
    };
    // A level is final only for an edition that contains it. "Tuvo" ends with l20_d6_defense and
    // "Oska" with l36_ostankino, while "Oska_Tuvo" ends with either. Another edition's last level
    // is an ordinary one.
    const row rows[] = {
        {"Tuvo", "Tuvo\\l20_d6_defense", true},   {"Tuvo", "Oska\\l36_ostankino", false},
        {"Oska", "Oska\\l36_ostankino", true},    {"Oska", "Tuvo\\l20_d6_defense", false},
        {"Oska_Tuvo", "Tuvo\\l20_d6_defense", true}, {"Oska_Tuvo", "Oska\\l36_ostankino", true},
        {"", "Oska\\l36_ostankino", true},        {"Tuvo", "Tuvo\\l19_dead_end", false},
    };
    for (const row& each : rows)
        EXPECT_EQ(is_final_level(str_shared(each.edition), str_shared(each.level)), each.final)
            << each.edition << " " << each.level;
}

TEST_F(cgame_test, the_next_level_runs_its_console_lines_only_for_an_existing_plain_level_folder)
{
    std::vector<std::string> lines;
    // The real commands are looked up before the recorders take their names; afterwards the same
    // search would find the recorders.
    uconsole::command* real_save = console()->command_find("save_player");
    uconsole::command* real_change = console()->command_find("change_map");
    alive_player player;
    level.controlled = &player;
    g_level = &level;
    struct row {
        const char* current;
        const char* argument;
        const char* parameter;
        std::vector<std::string> expected;
    };
    // The expected lists are compared in order, so the player must be saved before the map
    // changes. l20_d6_defense ends the "Tuvo" edition but not "Oska", which is why leaving it
    // still saves the player. In the refused rows a semicolon or line break could start a second
    // command, and a space or quote could split or join the argument.
    const row rows[] = {
        {"Oska\\l02_market", "Oska\\l36_ostankino", "",
         {"save_player Oska\\l36_ostankino", "change_map Oska\\l36_ostankino"}},
        // An empty name takes the level's parameter.
        {"Oska\\l02_market", "", "Tuvo\\l21_epilogue",
         {"save_player Tuvo\\l21_epilogue", "change_map Tuvo\\l21_epilogue"}},
        // The content is the "Oska" edition: its final level carries no player.
        {"Oska\\l36_ostankino", "Tuvo\\l20_d6_defense", "", {"change_map Tuvo\\l20_d6_defense"}},
        {"Tuvo\\l20_d6_defense", "Tuvo\\l21_epilogue", "",
         {"save_player Tuvo\\l21_epilogue", "change_map Tuvo\\l21_epilogue"}},
        // Refused: no such folder, or characters that would change the lines.
        {"Oska\\l02_market", "Oska\\l99_nowhere", "", {}},
        {"Oska\\l02_market", "", "Oska\\l36_ostankino; quit", {}},
        {"Oska\\l02_market", "", "Oska\\l36_ostankino\nquit", {}},
        {"Oska\\l02_market", "Oska\\l36 ostankino", "", {}},
        {"Oska\\l02_market", "\"Oska\\l36_ostankino\"", "", {}},
        {"Oska\\l02_market", "", "", {}},
    };
    {
        // The recorders live in this inner block only, so that they are gone before the real
        // commands are added again.
        recording_command save("save_player", lines), change("change_map", lines);
        for (const row& each : rows) {
            lines.clear();
            // A new capture for each row, so a refusal logged by an earlier row cannot satisfy the
            // check below.
            log_capture log;
            level.level_name = str_shared(each.current);
            level.next = str_shared(each.parameter);
            game.on_next_level(each.argument);
            EXPECT_EQ(lines, each.expected) << each.argument << " / " << each.parameter;
            // The message and the console lines exclude each other: a refused name is logged and
            // runs nothing, an accepted one runs its lines and logs no refusal.
            EXPECT_EQ(log.has("!G next level"), each.expected.empty()) << each.argument << " / " << each.parameter;
            // The recorded change_map does nothing, so the flag could be raised here only by
            // on_next_level itself, which must leave it alone.
            EXPECT_FALSE(level.level_change);
        }
        // Nothing without a living controlled object.
        lines.clear();
        // Taken before the two calls, since the rows above may have raised it. Neither a dead
        // player nor a missing one may signal the level.
        const int signals = level.next_level_signals;
        player.alive = false;
        game.on_next_level("Oska\\l36_ostankino");
        level.controlled = nullptr;
        game.on_next_level("Oska\\l36_ostankino");
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(level.next_level_signals, signals);
    }
    // Registered again for the tests that follow, which share this console.
    console()->command_add(real_save);
    console()->command_add(real_change);
}

// A network core with two players: the objects `first` and `second`.
class two_players final : public net_core {
public:
    // The second player sits in slot 3, not 1, so code that confuses a slot with a position in a
    // list is noticed. 0xFFFFFFFF is the answer for an object that is no player, such as the
    // crate.
    u32 find_player_idx(const gtl::weak_ptr<uobject>& object) const override
    {
        if (object.get() == first)
            return 0;
        if (object.get() == second)
            return 3;
        return 0xFFFFFFFF;
    }
    // The identity differs from the slot, 0x40 for slot 0 and 0x43 for slot 3, so the two halves
    // of a player_id cannot be swapped unnoticed.
    u8 player_identity(u32 slot) const override { return u8(0x40 + slot); }
    str_shared player_name(u32 slot) const override { return str_shared(slot == 0 ? "ann" : "bob"); }

    const uobject* first = nullptr;
    const uobject* second = nullptr;
};

// Notes how long both histories were at the moment of the call. That shows whether the game
// records a kill before or after it tells the triggers.
class counting_trigger final : public vs::itrigger_die_info {
public:
    explicit counting_trigger(u32 limit) : limit(limit) {}
    u32 time_limit() const override { return limit; }
    void trigger(const gtl::weak_ptr<uobject>&, const gtl::weak_ptr<uobject>&, const hit_stats&,
                 u_vector16<die_info>& dies, u_vector16<kill_info>& kills) override
    {
        ++calls;
        seen_dies = dies.size();
        seen_kills = kills.size();
    }
    u32 limit;
    int calls = 0;
    u32 seen_dies = 0, seen_kills = 0;
};

TEST_F(cgame_test, kills_between_network_players_are_counted_and_told_to_the_triggers)
{
    gtl::intrusive_ptr<uobject> ann(new uobject), bob(new uobject), crate(new uobject);
    two_players network;
    network.first = ann.get();
    network.second = bob.get();
    net_core* previous = unet;
    // The network core lives on this test's stack, so the former one must return before the test
    // ends.
    unet = &network;
    counting_trigger short_memory(5000), long_memory(10000);
    hit_stats stats;

    // No history wanted: the kill is counted, no die info kept.
    ASSERT_TRUE(game.die_info_triggers.push_back(&short_memory));
    // The list holds pointers, so a changed limit is there at once, but the game works with it
    // only after update_time_limit.
    short_memory.limit = 0;
    game.update_time_limit();
    game.add_die_info(ann, bob, stats);
    // A limit of 0 switches off the die history alone; the count for the pair of players goes on
    // and the trigger is still called.
    EXPECT_EQ(game.die_infos().size(), 0u);
    ASSERT_EQ(game.kill_infos().size(), 1u);
    EXPECT_EQ(short_memory.calls, 1);

    // Not a network player, or a player killing itself: nothing at all.
    game.add_die_info(ann, crate, stats);
    // Three ways to be ignored: the victim is no network player, the killer is none, or both are
    // the same player. The unchanged call count shows that the triggers are not told either.
    game.add_die_info(crate, bob, stats);
    game.add_die_info(bob, bob, stats);
    EXPECT_EQ(short_memory.calls, 1);
    EXPECT_EQ(game.kill_infos().size(), 1u);

    short_memory.limit = 5000;
    ASSERT_TRUE(game.die_info_triggers.push_back(&long_memory));
    game.update_time_limit();
    // The game keeps history for the most demanding trigger: of 5000 and 10000 the larger counts.
    EXPECT_EQ(game.die_info_time_limit(), 10000u);
    game.add_die_info(ann, bob, stats);
    // 70 steps of 100 ms make 7000 ms. The kill before them is then too old for a limit of 5000
    // but not for 10000, which is what the rest of the test turns on.
    for (int step = 0; step < 70; ++step) {  // 7 seconds of game time
        clock.now += 100;
        engine.timing().update();
    }
    game.add_die_info(bob, ann, stats);
    // Two entries although three kills counted: the very first one fell while the limit was 0 and
    // left no die info.
    ASSERT_EQ(game.die_infos().size(), 2u);
    const auto& first = game.die_infos()[0];
    EXPECT_EQ(first.killer, (vs::itrigger_die_info::player_id{0, 0x40}));
    EXPECT_EQ(first.victim, (vs::itrigger_die_info::player_id{3, 0x43}));
    EXPECT_EQ(first.killer_name, str_shared("ann"));
    EXPECT_EQ(first.victim_name, str_shared("bob"));
    ASSERT_EQ(game.kill_infos().size(), 2u);
    // Direction matters in the kill list. Ann killing bob twice is one record with a count of 2,
    // and bob killing ann opens a second record.
    EXPECT_EQ(game.kill_infos()[0].count, 2);
    EXPECT_EQ(game.kill_infos()[0].second_count, 2);
    // The longer trigger joined after the first kill and so heard two of the three. It saw both
    // kill records, so the kill is entered before the triggers are called.
    EXPECT_EQ(long_memory.calls, 2);
    EXPECT_EQ(long_memory.seen_kills, 2u);

    // The longer trigger leaves: the history older than 5 seconds goes.
    game.die_info_triggers.pop_back();
    // Recomputing the limit also trims the history. At 5000 ms the entry 7000 ms old goes, and the
    // fresh one, with bob as the killer, stays.
    game.update_time_limit();
    EXPECT_EQ(game.die_info_time_limit(), 5000u);
    ASSERT_EQ(game.die_infos().size(), 1u);
    EXPECT_EQ(game.die_infos()[0].killer_name, str_shared("bob"));

    game.clear_map_data();
    EXPECT_EQ(game.die_info_time_limit(), 0u);
    EXPECT_TRUE(game.die_infos().empty());
    EXPECT_TRUE(game.kill_infos().empty());
    unet = previous;
}

// Keeps the helpers as bare addresses with their shares, only to compare them; it does not keep
// the players alive.
class assist_log final : public vs::itrigger_die_assist {
public:
    void trigger(const gtl::weak_ptr<uobject>& assistant, float share) override
    {
        heard.push_back({assistant.get(), share});
    }
    std::vector<std::pair<const uobject*, float>> heard;
};

// A death-report trigger: what the game's death list tells it.
class death_log final : public vs::entity_events::trigger_df_base {
public:
    // The dead object may be null, as the first test below passes it, so the pointer is stored and
    // never followed.
    void trigger(uobject* dead, const hit_info& hit, int a, int b) override
    {
        heard.push_back({dead, hit.power});
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
    }
    std::vector<std::pair<const uobject*, float>> heard;
};

// A linked death trigger stands once in the game's death list, however
// often it links; it hears each death, and leaves the list when it unlinks,
// turns off or goes.
TEST_F(cgame_test, death_triggers_hear_every_reported_death_while_linked)
{
    // Linking goes through g_game, so the pointer names the fixture's game before any trigger
    // links and until the last one is gone.
    igame* previous = std::exchange(g_game, &game);
    hit_info hit;
    hit.power = 40;
    {
        // The inner block ends the lives of both triggers before the list is checked. One of them
        // is still linked then, which tests that destruction unlinks.
        death_log listener, other;
        listener.link();
        listener.link();
        other.link();
        // Three calls of link, two entries: the second link of the same trigger changes nothing.
        ASSERT_EQ(game.death_listeners.size(), 2u);
        game.report_death(nullptr, hit);
        ASSERT_EQ(listener.heard.size(), 1u);
        EXPECT_FLOAT_EQ(listener.heard[0].second, 40);
        EXPECT_EQ(other.heard.size(), 1u);
        listener.unlink();
        game.report_death(nullptr, hit);
        EXPECT_EQ(listener.heard.size(), 1u);
        EXPECT_EQ(other.heard.size(), 2u);
        listener.state = vs::trigger_abstract::state_off;
        listener.link();
        // The one entry left is the other trigger. The first had unlinked, and linking again while
        // it is off has no effect.
        EXPECT_EQ(game.death_listeners.size(), 1u) << "an off trigger does not join";
    }
    EXPECT_TRUE(game.death_listeners.empty()) << "a trigger that goes leaves the list";
    g_game = previous;
}

// A lamp that dies tells the death list, with the killing hit.
TEST_F(cgame_test, a_dying_lamp_is_reported_to_the_death_triggers)
{
    igame* previous = std::exchange(g_game, &game);
    gtl::intrusive_ptr<lamp> bulb(new lamp);
    bulb->health = 1.0f;
    death_log listener;
    listener.link();
    hit_info hit;
    hit.power = 70;
    EXPECT_TRUE(bulb->die(hit));
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].first, bulb.get());
    EXPECT_FLOAT_EQ(listener.heard[0].second, 70);
    // Unlinked while g_game still names the game whose list it joined; the trigger itself lives on
    // to the end of the test.
    listener.unlink();
    g_game = previous;
}

class sided_player final : public cplayer {
public:
    // Two players with the same value here are friends. The victims below have side 1, so sides 2
    // and 3 are enemies.
    explicit sided_player(u32 side) { friend_type = side; }
};

// A player's death reports every enemy that hurt it besides the killer,
// with its share of the damage; a friend's damage counts in the sum only;
// a friend's kill or one without damage reports none.
TEST_F(cgame_test, a_players_death_reports_the_enemies_that_helped_kill_it)
{
    igame* previous = std::exchange(g_game, &game);
    assist_log assists;
    ASSERT_TRUE(game.die_assist_triggers.push_back(&assists));
    const struct {
        u32 killer_side;
        bool damaged;
        u32 reports;
        const char* what;
    } cases[] = {
        {2, true, 2, "an enemy's kill"},
        {1, true, 0, "a friend's kill"},
        {2, false, 0, "no damage received"},
    };
    // The killer's side decides first: when the killer is a friend of the victim nothing is
    // reported, even though two enemies did damage.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        assists.heard.clear();
        gtl::intrusive_ptr<sided_player> victim(new sided_player(1)), killer(new sided_player(c.killer_side)),
            helper(new sided_player(3)), friend_(new sided_player(1)), other(new sided_player(2));
        for (cplayer* p : {victim.get(), killer.get(), helper.get(), friend_.get(), other.get()})
            p->health = 1;
        // In the last case the list is never made, so die also has to cope with a null
        // received_damage.
        if (c.damaged) {
            victim->received_damage = std::make_unique<hit_stats>();
            // The amounts add up to 1, so each share equals its amount: 0.25 / 1 for the helper
            // and 0.125 / 1 for the other enemy. The friend's 0.125 is part of that sum but is not
            // reported, and neither is the killer's 0.5.
            victim->received_damage->add(killer, 0.5f);
            victim->received_damage->add(helper, 0.25f);
            victim->received_damage->add(friend_, 0.125f);
            victim->received_damage->add(other, 0.125f);
        }
        hit_info h;
        h.initiator = killer;
        h.power = 2;
        ASSERT_TRUE(victim->die(h));
        ASSERT_EQ(assists.heard.size(), c.reports);
        if (c.reports) {
            // Reports come in the order in which the damage was added. The other player has the
            // killer's side and still counts, because what matters is being an enemy of the
            // victim.
            EXPECT_EQ(assists.heard[0].first, helper.get());
            EXPECT_FLOAT_EQ(assists.heard[0].second, 0.25f);
            EXPECT_EQ(assists.heard[1].first, other.get());
            EXPECT_FLOAT_EQ(assists.heard[1].second, 0.125f);
        }
        EXPECT_EQ(victim->received_damage, nullptr) << "the lists go with the death";
    }
    // The game holds only a pointer to this local trigger, so it is taken out before the trigger
    // goes.
    game.die_assist_triggers.pop_back();
    g_game = previous;
}

TEST_F(cgame_test, the_weapon_class_list_holds_the_registered_weapons_sorted_by_class_id)
{
    u_identifier_typed<1> out;
    // The free function and the game's member answer differently: the launcher passes the first
    // and fails the second. One cannot stand in for the other.
    EXPECT_TRUE(is_weapon(u_identifier_typed<1>("WEAPON_LAUNCHER")));
    EXPECT_FALSE(game.is_weapon(u_identifier_typed<1>("WEAPON_LAUNCHER"), out));
    EXPECT_FALSE(game.is_weapon(u_identifier_typed<1>("WEAPON_AK74"), out));
    EXPECT_TRUE(game.is_weapon(u_identifier_typed<1>("WEAPON_DUPLET"), out));
    EXPECT_EQ(out.value(), class_id_of("WEAPON_DUPLET"));
    EXPECT_TRUE(cgame::is_npc(u_identifier_typed<1>("PLAYER"), out));
    EXPECT_FALSE(cgame::is_npc(u_identifier_typed<1>("NOSACH"), out));
    EXPECT_FALSE(cgame::is_npc(u_identifier_typed<1>(0u), out));

    game.update_clsid_tokens();
    const u_vector16<cgame::clsid_rec>& list = game.weapon_classes();
    ASSERT_GE(list.size(), 6u);
    // The sorted list opens with an entry for class id 0 and index 0, which is no weapon; the loop
    // below lets it pass for that reason.
    EXPECT_EQ(list[0].class_id, 0u);
    EXPECT_EQ(list[0].index, 0u);
    // Checks that the indices are a rearrangement of 0 to size - 1. Every index is in range and
    // every place gets marked, so with as many entries as places none can occur twice.
    std::vector<bool> seen(list.size(), false);
    for (u32 i = 0; i < list.size(); ++i) {
        if (i > 0) {
            // Strictly less, so the list is sorted and holds no class id twice.
            EXPECT_LT(list[i - 1].class_id, list[i].class_id);
        }
        ASSERT_LT(list[i].index, list.size());
        seen[list[i].index] = true;
        EXPECT_TRUE(list[i].class_id == 0 || game.is_weapon(u_identifier_typed<1>(list[i].class_id), out));
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), std::ptrdiff_t(list.size()));
    bool dshk = false;
    for (const cgame::clsid_rec& each : list)
        dshk |= each.class_id == class_id_of("WEAPON_DSHK");
    EXPECT_TRUE(dshk);
    const u32 size = list.size();
    // A second update rebuilds the list and does not append to it, so the size stays the same.
    game.update_clsid_tokens();
    EXPECT_EQ(game.weapon_classes().size(), size);
}

TEST_F(cgame_test, money_and_the_ranger_mode_go_to_the_controlled_player_only)
{
    class rich_player final : public cplayer {
    public:
        void money_change(u32 amount, u8 flag) override { changes.push_back({amount, flag}); }
        bool ranger_difficulty() const override { return true; }
        std::vector<std::pair<u32, u8>> changes;
    };
    rich_player player;
    uobject crate;
    EXPECT_FALSE(game.is_ranger_mode_active());
    // Without a level the money is dropped without a failure, and the same holds below while the
    // level controls an object that is no player. Only the 70 arrives, and both sums of 50 are
    // lost.
    game.get_gold(50);
    g_level = &level;
    level.controlled = &crate;
    game.get_gold(50);
    EXPECT_FALSE(game.is_ranger_mode_active());
    level.controlled = &player;
    game.get_gold(70);
    EXPECT_TRUE(game.is_ranger_mode_active());
    EXPECT_EQ(player.changes, (std::vector<std::pair<u32, u8>>{{70, 1}}));
}

TEST_F(cgame_test, start_up_loads_the_type_tables_and_the_weapon_class_list)
{
    log_capture log;
    game.on_app_start();
    // A token table ends at the entry with a null name. A null table gives an empty list, so a
    // table that failed to load shows up as a mismatch and not as a crash.
    const auto names = [](const u_token* tokens) {
        std::vector<std::string> out;
        for (; tokens && tokens->name; ++tokens)
            out.push_back(std::string(tokens->name) + "=" + std::to_string(tokens->value));
        return out;
    };
    using list = std::vector<std::string>;
    EXPECT_EQ(names(game.hit_type_tokens_ext()), (list{"bullet=0", "explosion=1", "fall=2", "melee=3", "any=255"}));
    EXPECT_EQ(names(game.hud_particles_type_tokens_ext()), (list{"All=255", "Controlled=254", "rain=0", "blood=1"}));
    EXPECT_EQ(names(game.interest_type_tokens()), (list{"look=0", "search=1", "guard=2"}));
    EXPECT_EQ(names(game.shape_type_tokens()), (list{"human=0", "monster=1", "vehicle=2"}));
    // This table is ordered by name, not by value: rank=4 stands before score=3. The achievement,
    // location and action tables below follow the same order, while the hit types keep that of
    // their values.
    EXPECT_EQ(names(game.net_prop_tokens()), (list{"kills=0", "notes=1", "rank=4", "score=3", "team=2"}));
    EXPECT_EQ(names(game.damage_handle_tokens()), (list{"human=0", "heavy=1"}));
    EXPECT_EQ(names(game.ammo_type_tokens()), (list{"pistol=0", "rifle=1", "shotgun=2", "money=3"}));
    EXPECT_EQ(names(game.zone_type_tokens()), (list{"common=0", "radiation=1", "fire=2"}));
    EXPECT_EQ(names(game.achievements_icons_tokens()), (list{"first_blood=0", "explorer=1"}));
    EXPECT_EQ(names(game.dlc_tokens()), (list{"base=0", "tower_pack=1"}));
    EXPECT_EQ(names(game.achievement_tokens()), (list{"demo_border=2", "explorer=1", "first_blood=0"}));
    ASSERT_NE(xbox_state::achievement_table(), nullptr) << "the player and the platform state find achievements";
    EXPECT_STREQ(xbox_state::achievement_table()[0].name, "demo_border");
    EXPECT_EQ(xbox_state::achievement_table()[0].id, 2);
    // Three achievements and then a null name, which is where a reader of the table has to stop.
    EXPECT_EQ(xbox_state::achievement_table()[3].name, nullptr);
    EXPECT_EQ(names(game.location_tokens()), (list{"station=0", "surface=2", "tunnel=1"}));
    EXPECT_EQ(names(game.action_tokens()), (list{"fight=1", "talk=2", "walk=0"}));
    EXPECT_GE(names(game.sound_type_tokens()).size(), 23u);
    EXPECT_EQ(game.inner_shape_types().size(), 2u);
    EXPECT_EQ(game.player_props().size(), 2u);
    EXPECT_EQ(game.behaviour_type_tokens()[0].name != nullptr, true);
    EXPECT_FALSE(game.weapon_classes().empty());
    EXPECT_TRUE(log.has("GameMTL init"));
    EXPECT_TRUE(log.has("GameBase init"));
    EXPECT_EQ(renderer.flare_notes, (list{"made", "load"})) << "the renderer's flares manager, loaded";
    EXPECT_NE(game.flares, nullptr);
    // The end takes back what the start published. The platform state must not keep pointing at a
    // freed table, and the flares manager is unloaded before it is deleted.
    game.on_app_end();
    EXPECT_EQ(xbox_state::achievement_table(), nullptr);
    EXPECT_EQ(game.sound_type_tokens(), nullptr);
    EXPECT_EQ(game.hit_type_tokens_ext(), nullptr);
    EXPECT_EQ(renderer.flare_notes, (list{"made", "load", "unload", "deleted"}));
    EXPECT_EQ(game.flares, nullptr);
    EXPECT_EQ(game.game_type(), 0) << "a single-player game";
    game.show_save_complete_message();
}

TEST_F(cgame_test, focus_changes_switch_vibration_unless_paused_and_gamepad_triggers_hear_the_mode)
{
    game.on_app_deactivate();
    EXPECT_FALSE(input.vibration_active());
    // Coming back to the window while the game is paused must not start vibration. Only an
    // activation after the pause has ended turns it on.
    engine.timing().set_paused(true);
    game.on_app_activate();
    EXPECT_FALSE(input.vibration_active()) << "paused";
    engine.timing().set_paused(false);
    game.on_app_activate();
    EXPECT_TRUE(input.vibration_active());

    class mode_trigger final : public vs::itrigger_gamepad {
    public:
        void on_gamepad_mode(int mode) override { modes.push_back(mode); }
        std::vector<int> modes;
    } first, second;
    ASSERT_TRUE(game.gamepad_triggers.push_back(&first));
    ASSERT_TRUE(game.gamepad_triggers.push_back(&second));
    game.notify_gamepad_mode(2);
    EXPECT_EQ(first.modes, std::vector<int>{2});
    EXPECT_EQ(second.modes, std::vector<int>{2});
}

} // namespace
