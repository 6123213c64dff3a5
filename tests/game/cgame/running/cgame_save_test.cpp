// Saving and loading games through the game object, over a level double
// whose state is three numbers (one per part of a save): the checkpoint
// road with its skip line, packing, the safe zone and the queued files;
// loads in place, at once by name and by record, and from the map set-up;
// the refusals of damaged, newer and foreign saves; the names and console
// lines a save may produce.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fs/os_file.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/fs/streaming.h"
#include "core/u_core.h"
#include "game/cgame/cgame.h"
#include "game/saves/save_names.h"
#include "game/saves/save_queue.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/level/igame_level.h"
#include "game_data/save_writer.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/services/save_content.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

using support::log_capture;

class living_player final : public cplayer {
public:
    bool is_alive() const override { return alive; }
    bool alive = true;
};

// The level's whole state: a value in the header's level chunks, one in the
// objects' dynamic data and one in their active data.
struct level_state {
    u32 level = 0;
    u32 dynamic = 0;
    u32 active = 0;
    bool operator==(const level_state&) const = default;
};

class saving_level final : public igame_level {
public:
    const str_shared& name() const override { return level_name; }
    uobject* controlled_entity() const override { return const_cast<living_player*>(&player_object_double); }
    dialog_mode& dialog() override { return m_dialog; }
    void on_start(bool reset) override { restarts += reset ? 1 : 0; }
    void unload_dynamic() override { state = level_state{}; }

    void save_level(u_archive& out) const override { out.w_u32(0, "value", "u32", state.level); }
    void save_level_active(u_archive& out) const override { out.w_u32(0, "active", "u32", 7); }
    void load_level(u_archive& in) override { state.level = in.r_u32(0, "value"); }
    void load_level_active(u_archive& in, u16, int& input_state, u_vector<int>&) override
    {
        input_state = s32(in.r_u32(0, "active"));
    }
    void save_spawns_active_bin(const u32*, u_vector<task_result>& out) const override
    {
        task_result& result = *out.emplace_back();
        result.dynamic = new vfs::istorage;
        result.dynamic->w_u32(state.dynamic);
        result.active = new vfs::istorage;
        result.active->w_u32(state.active);
    }
    void load_spawns_bin_dynamic(const u32*, vfs::ireader& in) override { state.dynamic = in.r_u32(); }
    void load_spawns_bin_active(vfs::ireader& in, u16) override { state.active = in.r_u32(); }
    void player_save(vfs::istorage& out, int) override { out.w_u32(state.dynamic); }
    int player_load(vfs::ireader& in, int) override
    {
        carried = in.r_u32();
        return 1;
    }

    str_shared level_name{"Oska\\l02_market"};
    level_state state;
    living_player player_object_double;
    int restarts = 0;
    u32 carried = 0;

private:
    support::quiet_dialog m_dialog;
};

// Records the lines of one console command while it lives; the command it
// replaced is given its name back by the caller.
class line_recorder final : public uconsole::command {
public:
    explicit line_recorder(const char* name) : command(name, flag_enabled | flag_empty_arguments) {}
    void execute(const char* arguments) override { lines.push_back(std::string(name()) + " " + arguments); }

    std::vector<std::string> lines;
};

class game_save : public ::testing::Test {
protected:
    void SetUp() override
    {
        core.choose_edition();
        core.set_version(cgame::version);
        m_saved_folder = core.user_data_folder();
        ASSERT_TRUE(core.set_user_data_folder(m_folder.path().c_str()));
        engine.set_state(cengine::state_running);
        g_level = &level;
        g_game = &game;
    }
    void TearDown() override
    {
        console()->execute_commit();
        drain_streamer();
        engine.timing().queue().remove(
            serializable_callback::bind<&igame::serial_safe_save_zone_reached>(&game, 0));
        g_level = nullptr;
        core.set_user_data_folder(m_saved_folder.c_str());
        while (!engine.pause_stack().empty())
            engine.pop_pause(engine.pause_stack()[0]);
    }
    static void drain_streamer()
    {
        if (!g_streamer)
            return;
        while (!g_streamer->empty())
            g_streamer->commit(100);
    }
    // gamesave to the end of the safe zone: the checkpoint stands and its
    // file is queued.
    void checkpoint(const char* name)
    {
        game.gamesave(name);
        ASSERT_EQ(game.serial_state, igame::serial_save_requested);
        game.perform_save();
        drain_streamer();
        ASSERT_EQ(game.serial_state, igame::serial_save_packed);
        game.serial_safe_save_zone_reached();
        ASSERT_EQ(game.serial_state, igame::serial_save_ready);
        game.on_serial();
        ASSERT_EQ(game.serial_state, igame::serial_idle);
    }
    // Writes every queued file.
    void write_queue()
    {
        while (save_content_wi* item = game.pop_pending_wi()) {
            item->process();
            delete item;
        }
    }
    // The serial steps until the machine idles.
    void run_serial_steps()
    {
        for (int step = 0; step < 40 && game.serial_state != igame::serial_idle; ++step) {
            ++level.frames;
            game.on_serial();
        }
    }

    support::temp_folder m_folder;
    std::string m_saved_folder;
    // Writes and reads hold its storage mutex.
    xbox_state platform;
    saving_level level;
    cgame game;
};

TEST(save_names, names_of_saves_and_player_files)
{
    struct row {
        const char* name;
        const char* save;    // make_save_name("Oska", name); "" refused
        const char* player;  // make_level_save_name(name); "" refused
    };
    const row rows[] = {
        {nullptr, "Oska_auto_save", ""},
        {"", "Oska_auto_save", ""},
        {"auto_save", "Oska_auto_save", "auto_save.player"},
        {"Oska\\l01_hunter", "", "Oska_l01_hunter.player"},
        {"demo.1", "Oska_demo.1", "demo.1.player"},
        {"../../etc/passwd", "", ""},
        {"a/b", "", ""},
        {"c:x", "", ""},
        {"~x", "Oska_~x", ""},
        {"x\ny", "", ""},
        {"..", "", ""},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.name ? each.name : "(null)");
        EXPECT_STREQ(make_save_name("Oska", each.name).c_str(), each.save);
        EXPECT_STREQ(make_level_save_name(each.name).c_str(), each.player);
    }
    EXPECT_FALSE(save_file_name_allowed("~home"));
}

TEST(save_names, what_may_become_a_console_line)
{
    core.choose_edition();
    struct row {
        const char* level;
        bool allowed;
    };
    const row levels[] = {
        {"Oska\\000", true},           {"Oska\\l02_market", true},      {"Oska\\l99_missing", false},
        {"Oska\\\\000", false},        {"\\Oska\\000", false},          {"Oska\\000\\", false},
        {"Oska\\000 -save x", false},  {"Oska\\000;quit", false},       {"Oska/000", false},
        {"", false},
    };
    for (const row& each : levels)
        EXPECT_EQ(save_level_allowed(each.level), each.allowed) << each.level;
    for (const char* good : {"demo", "auto_save", "a.b", "Q1"})
        EXPECT_TRUE(save_name_allowed(good)) << good;
    for (const char* bad : {"", "a b", "a;quit", "a\\b", "..", "a..b", "a/b", "a\nquit"})
        EXPECT_FALSE(save_name_allowed(bad)) << bad;
    // Every short name allowed makes a full one; one too long for that is
    // refused before it reaches a console line.
    const std::string longest(168, 'n');
    EXPECT_TRUE(save_name_allowed(longest.c_str()));
    EXPECT_NE(make_save_name("Oska", longest.c_str()).size(), 0u);
    EXPECT_FALSE(save_name_allowed((longest + "n").c_str()));
}

TEST_F(game_save, the_queue_replaces_only_what_writes_the_same_file)
{
    log_capture log;
    save_queue queue;
    const gtl::intrusive_ptr<vfs::istorage> data(new vfs::istorage);
    const auto item = [&](const char* file, s32 mode) {
        return new save_content_wi(str_shared(file), str_shared("l"), data, nullptr, mode);
    };
    queue.push(item("user.cfg", save_content_wi::mode_storage), true);
    queue.push(item("user.cfg", save_content_wi::mode_storage), true);
    EXPECT_EQ(queue.size(), 1u);
    queue.push(item("a", save_content_wi::mode_checkpoint), false);
    queue.push(item("b", save_content_wi::mode_checkpoint), false);
    queue.push(item("c", save_content_wi::mode_checkpoint), false);
    ASSERT_EQ(queue.size(), 4u);
    // A fifth item of another file: nothing queued is lost.
    queue.push(item("d", save_content_wi::mode_checkpoint), false);
    EXPECT_EQ(queue.size(), 5u);
    EXPECT_TRUE(log.has_error("save queue: 4 writes wait, d is queued behind them"));
    // A newer item of a queued file takes its place.
    queue.push(item("b", save_content_wi::mode_level_save), false);
    ASSERT_EQ(queue.size(), 5u);
    std::vector<std::string> order;
    for (u32 i = 0; i < queue.size(); ++i)
        order.push_back(queue.at(i)->file_name().c_str());
    EXPECT_EQ(order, (std::vector<std::string>{"user.cfg", "a", "c", "d", "b"}));
    // Every item is ready: pop takes the newest.
    save_content_wi* popped = queue.pop();
    ASSERT_NE(popped, nullptr);
    EXPECT_STREQ(popped->file_name().c_str(), "b");
    delete popped;
}

TEST_F(game_save, a_checkpoint_is_built_packed_kept_and_queued_for_writing)
{
    log_capture log;
    level.state = {11, 22, 33};
    game.gamesave("first");
    EXPECT_STREQ(game.save_name.c_str(), "Oska_first");
    game.gamesave("second");
    EXPECT_TRUE(log.has_error("saving of checkpoint [second] skipped due to acting saving to checkpoint [Oska_first]"));
    EXPECT_STREQ(game.save_name.c_str(), "Oska_first");

    game.perform_save();
    EXPECT_TRUE(log.has("*header* l-dyn"));
    EXPECT_TRUE(log.has("total : gamesave"));
    drain_streamer();
    ASSERT_EQ(game.serial_state, igame::serial_save_packed);
    u_vector<u32> due;
    engine.timing().queue().gettime(
        serializable_callback::bind<&igame::serial_safe_save_zone_reached>(&game, 0), due);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0], engine.timing().engine_time() + 5000);

    game.serial_safe_save_zone_reached();
    game.on_serial();
    EXPECT_EQ(game.serial_state, igame::serial_idle);
    EXPECT_EQ(game.last_checkpoint.save.state, save_data::state_packed);
    EXPECT_EQ(game.last_checkpoint_level, level.level_name);
    EXPECT_EQ(game.pending_save.state, save_data::state_empty);
    write_queue();
    EXPECT_TRUE(vfs::exist_safe("Oska_first"));
}

TEST_F(game_save, the_safe_zone_drops_a_disabled_save_and_waits_for_a_dead_player)
{
    // Saving disabled after the request: built and packed, then dropped.
    game.gamesave("x");
    game.perform_save();
    drain_streamer();
    game.disable_save(true);
    game.serial_safe_save_zone_reached();
    EXPECT_EQ(game.serial_state, igame::serial_idle);
    EXPECT_EQ(game.pending_save.state, save_data::state_empty);
    game.disable_save(false);

    // The player died: no new checkpoint, later requests are skipped.
    checkpoint("old");
    level.player_object_double.alive = true;
    game.gamesave("new");
    game.perform_save();
    drain_streamer();
    level.player_object_double.alive = false;
    game.serial_safe_save_zone_reached();
    EXPECT_EQ(game.serial_state, igame::serial_save_packed);
    level.player_object_double.alive = true;
    log_capture log;
    game.gamesave("later");
    EXPECT_TRUE(log.has_error("skipped due to acting saving to checkpoint [Oska_new]"));
    // The map's end lets the dead player's save go.
    game.on_map_end();
    EXPECT_EQ(game.serial_state, igame::serial_idle);
}

TEST_F(game_save, a_cancel_while_packing_drops_the_save_at_its_commit)
{
    game.gamesave("x");
    game.perform_save();
    ASSERT_EQ(game.serial_state, igame::serial_save_packing);
    game.cancel_save();
    drain_streamer();
    EXPECT_EQ(game.serial_state, igame::serial_idle);
    EXPECT_EQ(game.pending_save.state, save_data::state_empty);
    EXPECT_EQ(game.last_checkpoint.save.state, save_data::state_empty);

    // A map end while packing: the commit does not bring the save back.
    game.gamesave("y");
    game.perform_save();
    game.on_map_end();
    drain_streamer();
    EXPECT_EQ(game.serial_state, igame::serial_idle);
    EXPECT_EQ(game.pending_save.state, save_data::state_empty);
}

TEST_F(game_save, the_player_is_saved_for_the_next_level)
{
    level.state.dynamic = 5;
    g_test_run = -1;
    game.save_player(str_shared("Oska\\l03_next"));
    g_test_run = 0;
    ASSERT_TRUE(game.last_checkpoint.player);
    EXPECT_EQ(game.pop_pending_wi(), nullptr);

    game.save_player(str_shared("Oska\\l03_next"));
    write_queue();
    EXPECT_TRUE(vfs::exist_safe("Oska_l03_next.player"));
    EXPECT_TRUE(vfs::exist_safe("Oska_auto_save"));

    // The map set-up of that level finds the player file.
    str_shared map;
    const char* name = "l03_next.player";
    game.cancel_save();
    EXPECT_FALSE(game.check_save(map, name, 0));
    EXPECT_EQ(name, nullptr);
    EXPECT_STREQ(map.c_str(), "Oska\\l03_next");
    ASSERT_TRUE(game.last_checkpoint.player);

    level.level_name = str_shared("Oska\\l03_next");
    game.load_player(*game.last_checkpoint.player);
    EXPECT_EQ(level.carried, 5u);
    // A player of another level is refused and the level keeps its own.
    log_capture log;
    level.carried = 0;
    level.level_name = str_shared("Oska\\l02_market");
    EXPECT_FALSE(game.load_player_checked(*game.last_checkpoint.player));
    EXPECT_TRUE(log.has("#!failed to load player - there's wrong level OR build version"));
    EXPECT_EQ(level.carried, 0u);
}

TEST_F(game_save, a_save_loads_back_in_place_at_once_and_from_a_record)
{
    level.state = {11, 22, 33};
    checkpoint("demo");
    write_queue();

    // In place, one serial step a frame.
    level.state = {1, 2, 3};
    game.gameload("demo");
    EXPECT_EQ(engine.pause_stack().size(), 1u);
    run_serial_steps();
    EXPECT_EQ(level.state, (level_state{11, 22, 33}));
    EXPECT_EQ(level.restarts, 1);
    EXPECT_TRUE(engine.pause_stack().empty());

    // From the file, at once (the quick loader's road), without the
    // checkpoint in memory.
    game.cancel_save();
    level.state = {1, 2, 3};
    engine.set_state(cengine::state_quick_loading);
    EXPECT_EQ(game.gameload_at_once("demo", 0), 1);
    engine.set_state(cengine::state_running);
    EXPECT_EQ(level.state, (level_state{11, 22, 33}));
    EXPECT_EQ(level.loaded_from_save, 1);
    run_serial_steps();

    // From a record received whole.
    save_data record;
    ASSERT_EQ(igame::load_save_bin(record, "Oska_demo", 0), 1);
    level.state = {1, 2, 3};
    EXPECT_EQ(game.gameload_at_once(record, 0), 1);
    EXPECT_EQ(level.state, (level_state{11, 22, 33}));
    run_serial_steps();

    // The map set-up resolves the name and loads the file at once.
    str_shared map;
    const char* name = "demo";
    EXPECT_TRUE(game.check_save(map, name, 1));
    EXPECT_EQ(map, level.level_name);
    level.state = {};
    engine.set_state(cengine::state_loading);
    EXPECT_EQ(game.gameload_at_once(name, 0), 1);
    engine.set_state(cengine::state_running);
    EXPECT_EQ(level.state, (level_state{11, 22, 33}));
    EXPECT_EQ(level.restarts, 3);  // a map set-up does not restart the level
    run_serial_steps();
}

// Writes a save file of the level (the running one by default) with the
// version given, or with a header that ends after the prefix.
void write_save_file(const char* file, u16 version, bool cut_header, const char* level = "Oska\\l02_market")
{
    const vfx::bytes header =
        cut_header ? vfx::save_prefix(level, cgame::version, version) : vfx::save_header(level, cgame::version, version);
    const vfx::bytes bytes = vfx::save_file({header, {}, {}});
    vfs::istorage out;
    out.w(bytes.data(), u32(bytes.size()));
    ASSERT_TRUE(out.write(file, true));
}

TEST_F(game_save, a_refused_save_leaves_the_running_level_untouched)
{
    write_save_file("Oska_newer", 31, false);
    write_save_file("Oska_cut", 30, true);
    write_save_file("Oska_fine", 30, false);
    write_save_file("Oska_nameless", 30, false, "");
    for (const char* name : {"newer", "cut", "missing", "nameless"}) {
        SCOPED_TRACE(name);
        log_capture log;
        level.state = {1, 2, 3};
        level.restarts = 0;
        engine.set_state(cengine::state_quick_loading);
        EXPECT_EQ(game.gameload_at_once(name, 0), 0);
        engine.set_state(cengine::state_running);
        EXPECT_EQ(level.state, (level_state{1, 2, 3}));
        EXPECT_EQ(level.restarts, 0);
        EXPECT_TRUE(engine.pause_stack().empty());
        EXPECT_TRUE(log.has_error());
    }
    // A save that names no level is no save at all, even to the check that
    // reads only its prefix.
    str_shared map;
    const char* nameless = "nameless";
    EXPECT_FALSE(game.check_save(map, nameless, 0));
    EXPECT_EQ(nameless, nullptr);
    engine.set_state(cengine::state_quick_loading);
    EXPECT_EQ(game.gameload_at_once("fine", 0), 1);
    engine.set_state(cengine::state_running);
    run_serial_steps();
}

TEST_F(game_save, a_save_of_another_level_becomes_a_checked_level_change)
{
    uconsole::command* const real_change_map = console()->command_find("change_map");
    line_recorder change_map("change_map");
    level.state = {11, 22, 33};
    checkpoint("other");
    write_queue();
    game.cancel_save();

    // From another level: that level again.
    level.level_name = str_shared("Oska\\l01_elsewhere");
    game.gameload("other");
    run_serial_steps();
    console()->execute_commit();
    // From the menu level: the save's level with the save.
    level.level_name = core.menu_level();
    game.gameload("other");
    run_serial_steps();
    console()->execute_commit();
    EXPECT_EQ(change_map.lines, (std::vector<std::string>{"change_map Oska\\l01_elsewhere",
                                                          "change_map Oska\\l02_market -save other"}));
    EXPECT_TRUE(engine.pause_stack().empty());
    console()->command_remove(&change_map);
    if (real_change_map)
        console()->command_add(real_change_map);
}

TEST_F(game_save, the_map_set_up_resolves_auto_save_through_the_last_checkpoint)
{
    str_shared map;
    const char* none = nullptr;
    EXPECT_FALSE(game.check_save(map, none, 1));
    const char* unknown = "nothing_here";
    EXPECT_FALSE(game.check_save(map, unknown, 0));
    EXPECT_EQ(unknown, nullptr);

    // A packed checkpoint is loaded by name.
    checkpoint("auto_save");
    const char* name = "auto_save";
    EXPECT_TRUE(game.check_save(map, name, 1));
    EXPECT_STREQ(name, "auto_save");
    EXPECT_EQ(map, level.level_name);

    // A carried player starts the level fresh, with that player.
    game.save_player(str_shared("Oska\\l03_next"));
    name = "auto_save";
    EXPECT_FALSE(game.check_save(map, name, 1));
    EXPECT_EQ(name, nullptr);
    EXPECT_STREQ(map.c_str(), "Oska\\l03_next");
}

TEST_F(game_save, continue_without_a_checkpoint_only_logs)
{
    log_capture log;
    game.continue_game();
    EXPECT_TRUE(log.has("!P: invalid continue"));
}

} // namespace

TEST_F(game_save, a_save_pending_when_the_program_ends_is_written_first)
{
    // The program may end at any step of the road: the save is finished.
    enum class stop { requested, packing, packed, ready };
    for (const stop at : {stop::requested, stop::packing, stop::packed, stop::ready}) {
        SCOPED_TRACE(int(at));
        vfs::delete_safe("Oska_end");
        log_capture log;
        game.gamesave("end");
        if (at != stop::requested)
            game.perform_save();
        if (at == stop::packed || at == stop::ready)
            drain_streamer();
        if (at == stop::ready)
            game.serial_safe_save_zone_reached();
        game.finish_saves();
        EXPECT_EQ(game.serial_state, igame::serial_idle);
        EXPECT_TRUE(vfs::exist_safe("Oska_end"));
        EXPECT_FALSE(log.has_error("Oska_end"));
        EXPECT_EQ(game.pop_pending_wi(), nullptr);
    }
}

TEST_F(game_save, a_save_that_will_not_be_written_says_so_by_name)
{
    struct row {
        const char* what;
        void (*lose)(cgame&, saving_level&);
        const char* line;
    };
    const row rows[] = {
        {"a load", [](cgame& game, saving_level&) { game.gameload("other"); }, "a load was asked for"},
        {"a cancel", [](cgame& game, saving_level&) { game.cancel_save(); }, "it was cancelled"},
        {"a map end", [](cgame& game, saving_level&) { game.on_map_end(); }, "the map ended"},
        {"disabled saving",
         [](cgame& game, saving_level&) {
             game.disable_save(true);
             game.serial_safe_save_zone_reached();
             game.disable_save(false);
         },
         "saving was disabled"},
        {"a dead player at the end",
         [](cgame& game, saving_level& level) {
             level.player_object_double.alive = false;
             game.finish_saves();
             level.player_object_double.alive = true;
         },
         "the program ended"},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        game.on_map_end();
        vfs::delete_safe("Oska_lost");
        game.gamesave("lost");
        game.perform_save();
        drain_streamer();
        ASSERT_EQ(game.serial_state, igame::serial_save_packed);
        log_capture log;
        each.lose(game, level);
        EXPECT_TRUE(log.has_error((std::string("checkpoint [Oska_lost] is not saved: ") + each.line).c_str()));
        game.finish_saves();
        EXPECT_FALSE(vfs::exist_safe("Oska_lost"));
        while (!engine.pause_stack().empty())
            engine.pop_pause(engine.pause_stack()[0]);
    }
}
