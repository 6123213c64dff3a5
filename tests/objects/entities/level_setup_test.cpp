// A level's set-up and tear-down by the server registry, with the game and
// level doubles: the order of the steps around the level, the player carried
// over (or not) under the special level names and the edition, the move of
// a campaign's first player into the player range, a save that cannot be
// loaded, and the player's network output.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "animation/manager/skeleton_manager.h"
#include "core/fs/package_fixture.h"
#include "core/u_core.h"
#include "objects/kinds/effect_doubles.h"
#include "objects/scheduler/entity_scheduler.h"
#include "level/entity_list_writer.h"
#include "network/net_core.h"
#include "objects/base/object_doubles.h"
#include "objects/entities/entities_server.h"
#include "support/default_services.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

using support::crate;
using support::crate_class;
using support::hero;
using support::hero_class;
using support::journal;
using support::log_capture;
using support::note;

// The doubles write a line into the common journal instead of doing the work. As the game and the
// level write to the same journal, one comparison covers the order of calls across the skeletons,
// the renderer, the network and the level.
class journal_skeletons final : public skeleton_manager {
public:
    void mpf_prefetch_sync() override { note("skeleton mpf_prefetch_sync"); }
    void mpf_begin() override { note("skeleton mpf_begin"); }
    void mpf_clear_as_models() override { note("skeleton mpf_clear_as_models"); }
    void mpf_request_int() override { note("skeleton mpf_request_int"); }
    void clean_unused() override { note("skeleton clean_unused"); }
    // The argument is part of the line, so a set-up that passes the wrong value fails the
    // comparison as well as one that leaves the call out.
    void mpf_prefetch_begin(bool wait) override { note(wait ? "skeleton mpf_prefetch_begin 1" : "skeleton mpf_prefetch_begin 0"); }
    void on_map() override { note("skeleton on_map"); }
    void on_disconnect() override { note("skeleton on_disconnect"); }
};

class journal_render final : public urender::server {
public:
    void level_postload() override { note("render level_postload"); }
    void level_unload() override { note("render level_unload"); }
};

class journal_net final : public net_core {
public:
    void clear_events() override { note("net clear_events"); }
};

vfx::entity_fields record(u32 class_id, u16 id, const char* name, u16 parent = 0xFFFF)
{
    // A player's record needs more than a plain object's, so it is built by a helper of its own.
    // The parent is set afterwards because that helper is not given one.
    if (class_id == hero_class) {
        constexpr float at[3] = {0, 0, 0};
        vfx::entity_fields player = vfx::player_entity(class_id, id, name, at);
        player.spawn.parent_id = parent;
        return player;
    }
    vfx::entity_fields fields;
    fields.spawn = {.class_id = class_id, .id = id, .parent_id = parent};
    fields.object = {.name = name};
    return fields;
}

// The player 300 carrying a gun 301 with a scope 302, and a crate 400.
const std::vector<vfx::entity_fields> level_list = {record(hero_class, 300, "hero"),
                                                    record(crate_class, 301, "gun", 300),
                                                    record(crate_class, 302, "scope", 301),
                                                    record(crate_class, 400, "crate")};

std::string main_bin(const char* level)
{
    // The result has to match the path the registry asks the game for, character by character:
    // "Tuvo\\l02" becomes content\maps\Tuvo\l02\level.bin.
    return std::string("content\\maps\\") + level + "\\level.bin";
}

class level_setup : public package_test::content_root {
protected:
    void SetUp() override
    {
        g_render = &render;
        g_skeleton = &skeletons;
        g_spatial_space = &database;
        unet = &net;
    }
    void TearDown() override
    {
        // The tear-down of a level still calls the network, the skeletons and the renderer, so it
        // must run while the doubles are in place. Putting the defaults back first would send
        // those calls elsewhere, and unet would already be null.
        registry->disconnect();
        unet = nullptr;
        g_spatial_space = nullptr;
        g_skeleton = support::default_skeleton;
        g_render = support::default_render;
        engine.network_mode = 0;
        g_entity_scheduler.destroy();
    }

    // The edition whose menu levels the content holds: "Oska", "Tuvo" or
    // both ("Oska_Tuvo").
    void choose_edition(const std::string& edition)
    {
        std::vector<vfx::content_file> menus;
        // The edition is searched for each name, so "Oska_Tuvo" matches twice and puts both menu
        // levels into the content, while "Tuvo" puts in just its own.
        for (const char* one : {"Oska", "Tuvo"})
            if (edition.find(one) != std::string::npos)
                menus.push_back({std::string("content\\maps\\") + one + "\\000\\level", {1}, false});
        ASSERT_TRUE(writer.write_base({{"content0", {}, menus}})) << writer.error();
        // The order matters: the written content is loaded again before the edition is chosen,
        // because the choice depends on which menu levels are found there. Choosing first would go
        // by the content of the row before.
        reload();
        core.choose_edition();
        ASSERT_EQ(std::string(core.edition().c_str()), edition);
    }
    // Objects are looked up by name because their ids may have changed during the set-up.
    uobject* named(const char* name) { return registry->e_find(str_shared(name)).get(); }

    journal_skeletons skeletons;
    journal_render render;
    journal_net net;
    object_test::counting_database database;
    // The session is declared after the doubles, so it is destroyed before them. The two members
    // below are initialised from it and therefore have to stay behind it.
    support::level_session session;
    support::game_double& game = session.game;
    entities_server* const registry = session.registry;
};

TEST_F(level_setup, set_up_and_tear_down_run_in_order_around_the_level)
{
    log_capture log;
    choose_edition("Tuvo");
    game.files[main_bin("Tuvo\\l02")] = vfx::entity_list(level_list);
    registry->map_setup("Tuvo\\l02", nullptr);
    // The steps before "level made" take down a previous level and run even when there is none, as
    // here. That is why no line of a level stands among them, while the same steps in the
    // tear-down below are mixed with on_start, unload and _destruct. Both files are asked for
    // although just level.bin exists, and the patch base comes last, once everything is loaded.
    const std::vector<std::string> set_up = {
        "game check_save Tuvo\\l02",
        "net clear_events",
        "game on_map_end",
        "skeleton on_disconnect",
        "render level_unload",
        "level made",
        "skeleton mpf_begin",
        "skeleton mpf_clear_as_models",
        "level load_static Tuvo\\l02",
        "game load_level_bin content\\maps\\Tuvo\\l02\\level.bin",
        "game load_level_bin content\\maps\\Tuvo\\l02\\level.add.bin",
        "level load_dynamic_bin main",
        "game e_perform_defs 0",
        "game e_perform_defs 1",
        "level show_points_info",
        "skeleton mpf_request_int",
        "skeleton clean_unused",
        "skeleton mpf_prefetch_begin 1",
        "render level_postload",
        "skeleton mpf_prefetch_sync",
        "skeleton on_map",
        "game on_serial",
        "level create_patch_base",
    };
    EXPECT_EQ(journal(), set_up);
    EXPECT_EQ(core.load_progress.load(), 83u);
    ASSERT_NE(support::current_level(), nullptr);
    EXPECT_EQ(g_level->player(), named("hero"));
    EXPECT_EQ(registry->size(), 4u);
    EXPECT_EQ(named("scope")->parent.get(), named("gun"));
    for (const char* line : {"- connect", "- motions", "- skeleton+fx", "- callbacks & patchbase"})
        EXPECT_TRUE(log.has(line)) << line;

    // Emptied so that the second comparison sees the tear-down alone.
    journal().clear();
    const entities_core::object_ref crate_ref(named("crate"));
    registry->disconnect();
    const std::vector<std::string> tear_down = {
        "net clear_events", "level on_start 0",       "game on_map_end",     "level unload",
        "skeleton on_disconnect", "render level_unload", "level _destruct",
    };
    EXPECT_EQ(journal(), tear_down);
    EXPECT_EQ(g_level, nullptr);
    EXPECT_EQ(crate_ref.get(), nullptr);
    EXPECT_EQ(registry->size(), 0u);
    EXPECT_EQ(registry->id_check(300), 300) << "the ids went back";
}

// Each row is a complete set-up, and the backpack and the hero's id tell what it did. The backpack
// exists in the carried list alone, so finding it means that the list was loaded. A hero with id 0
// means that the player was moved into the player range.
TEST_F(level_setup, the_carried_player_and_the_campaign_start_follow_the_level_names)
{
    xbox_state profile;
    struct row {
        const char* what;
        const char* edition;
        const char* level;
        const char* save;
        s32 network;
        bool profile_data;
        bool pending_data;
        bool carried;
        bool moved;
    };
    // The move happens at a campaign's first level and only if its name belongs to the chosen
    // edition; at such a level offered player data is left aside. Under the other edition the same
    // name is an ordinary level: the player is carried and keeps its id. Upper and lower case make
    // no difference. No row has both carried and moved set.
    const row rows[] = {
        {"an ordinary level takes the profile's player", "Tuvo", "Tuvo\\l02", nullptr, 0, true, false, true, false},
        {"no player data, nothing carried", "Tuvo", "Tuvo\\l02", nullptr, 0, false, false, false, false},
        {"the game's pending data comes first", "Tuvo", "Tuvo\\l02", nullptr, 0, false, true, true, false},
        {"an empty save name is a fresh start", "Tuvo", "Tuvo\\l02", "", 0, true, false, true, false},
        {"a save carries nothing", "Oska", "Oska\\l01_hunter", "slot", 0, true, true, false, false},
        {"a network game carries nothing", "Tuvo", "Tuvo\\l02", nullptr, 1, true, true, false, false},
        {"the menu level carries nothing", "Tuvo", "Tuvo\\000", nullptr, 0, true, true, false, false},
        {"Oska's campaign start under Oska", "Oska", "Oska\\l01_hunter", nullptr, 0, true, true, false, true},
        {"a lower-cased name is the same level", "Oska", "oska\\l01_hunter", nullptr, 0, true, true, false, true},
        {"Tuvo's lower-cased intro", "Tuvo", "tuvo\\l00_intro_1", nullptr, 0, true, false, false, true},
        {"Oska's names do not count under Tuvo", "Tuvo", "Oska\\l01_hunter", nullptr, 0, true, false, true, false},
        {"Tuvo's names do not count under Oska", "Oska", "Tuvo\\l00_intro_1", nullptr, 0, true, false, true, false},
        {"both editions' names count together", "Oska_Tuvo", "Tuvo\\l00_intro_1", nullptr, 0, true, true, false, true},
        {"Oska's intro carries nothing and moves nothing", "Oska", "Oska\\l00_intro", nullptr, 0, true, true, false,
         false},
    };
    const vfx::bytes carried_list = vfx::entity_list({record(crate_class, 5, "backpack")});
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        choose_edition(r.edition);
        engine.network_mode = r.network;
        // Both maps are emptied for each row, since a player file left over from an earlier row
        // would turn a case without data into one with data.
        game.files.clear();
        game.files[main_bin(r.level)] = vfx::entity_list(level_list);
        game.player_files.clear();
        if (r.profile_data)
            game.player_files[std::string(r.level) + ".player"] = carried_list;
        if (r.pending_data) {
            game.pending_player = new vfs::istorage;
            game.pending_player->w(carried_list.data(), u32(carried_list.size()));
        }

        registry->map_setup(r.level, r.save);
        EXPECT_EQ(named("backpack") != nullptr, r.carried);
        EXPECT_EQ(game.pending_player.get(), nullptr) << "dropped in every case";
        // Pending data is taken straight from the game, so this check is limited to rows where the
        // profile was the source.
        if (r.carried && !r.pending_data) {
            EXPECT_NE(game.save_storage.get(), nullptr) << "the profile's data became the save data's storage";
        }
        // A null name and an empty one both mean a fresh start. With a real save name the objects
        // of the spawn files are gone at the end, so the hero is missing and the id checks are
        // skipped for that row.
        const bool from_save = r.save && r.save[0];
        uobject* player = named("hero");
        ASSERT_EQ(player == nullptr, from_save);
        if (!player)
            continue;
        auto* moved_player = static_cast<hero*>(player);
        if (r.moved) {
            EXPECT_EQ(player->id, 0);
            EXPECT_EQ(named("gun")->id, 1);
            EXPECT_EQ(named("scope")->id, 2);
            EXPECT_EQ(named("crate")->id, 400);
            // The player's tree gets the lowest player ids in order: hero 0, gun 1, scope 2. The
            // crate at 400 is not carried and stays where it is. The scope sees the same three
            // pairs as the hero, so each moved object can follow links to the others.
            const std::vector<std::pair<u16, u16>> moves = {{300, 0}, {301, 1}, {302, 2}};
            EXPECT_EQ(moved_player->seen, moves);
            EXPECT_EQ(static_cast<crate*>(named("scope"))->seen, moves);
            EXPECT_EQ(named("scope")->parent.get(), named("gun"));
        } else {
            EXPECT_EQ(player->id, 300);
            // Without a move no pairs reach the object at all.
            EXPECT_TRUE(moved_player->seen.empty());
        }
        // Dropped before the next row, where a storage left from this one would let the check for
        // the profile's data pass without any having been loaded.
        game.save_storage = nullptr;
    }
}

TEST_F(level_setup, a_save_that_cannot_be_loaded_ends_the_set_up_at_34)
{
    xbox_state profile;
    log_capture log;
    choose_edition("Tuvo");
    // Makes the game double report that the save did not load.
    game.save_loads = 0;
    EXPECT_FALSE(registry->map_setup("Tuvo\\l02", "broken"));
    // A failed save stops the progress at 34. A missing level stops it at 17 and a complete set-up
    // reaches 83, so the value shows how far it came.
    EXPECT_EQ(core.load_progress.load(), 34u);
    EXPECT_EQ(journal().back(), "game gameload_at_once broken");
    // The save's skipped objects come from the patch base: it is taken from
    // the spawn files before the save is read.
    const std::vector<std::string> before_load(journal().end() - 3, journal().end() - 1);
    EXPECT_EQ(before_load, (std::vector<std::string>{"level load_dynamic_bin", "level create_patch_base"}));
    EXPECT_EQ(registry->size(), 0u) << "the spawn files' objects made way for the save's";
    EXPECT_FALSE(log.has("- motions"));
    EXPECT_TRUE(log.has("! map_setup: the save 'broken' of 'Tuvo\\l02' cannot be loaded"));
    // The registry was not handed this profile, yet the flag is set on it: the state the player
    // returns to the menu with is reached through the live profile object.
    EXPECT_TRUE(profile.find_state_flag(xbox_state::xstate_return_to_menu_corrupt_save));
    EXPECT_NE(g_level, nullptr) << "the level keeps its static part for the loader";
}

TEST_F(level_setup, a_hook_that_makes_no_level_stops_after_connect)
{
    log_capture log;
    const cengine::create_hook level_hook = engine.factory_create;
    // The hook does return an object, but of a type that is no level. The set-up has to check the
    // type and not just for null.
    engine.factory_create = [](const u32*, const u32*) -> iconstructable* { return new iconstructable; };
    registry->map_setup("Tuvo\\l02", nullptr);
    // Put back before the checks, so that the set-ups of later tests make real levels again.
    engine.factory_create = level_hook;
    EXPECT_EQ(g_level, nullptr);
    EXPECT_EQ(core.load_progress.load(), 17u);
    EXPECT_TRUE(log.has("! map_setup: the level class \"G_LEVEL \" makes no level, 'Tuvo\\l02' is not set up"));
    EXPECT_TRUE(log.has("- connect"));
}

TEST_F(level_setup, the_players_input_is_exported_at_the_negated_engine_time)
{
    // The first call comes before there is a level or a player and must get by without them.
    registry->update_output();
    game.files[main_bin("Tuvo\\l02")] = vfx::entity_list(level_list);
    registry->map_setup("Tuvo\\l02", nullptr);
    registry->update_output();
    const auto& exports = static_cast<hero*>(named("hero"))->exports;
    ASSERT_EQ(exports.size(), 1u);
    // The time is read once more after the export, so the check relies on the clock standing still
    // in between. The value is made signed before it is negated: a time of 1500 is exported as
    // -1500.
    EXPECT_EQ(exports[0], -s32(engine.timing().engine_time()));
}

} // namespace

// ---- effects -----------------------------------------------------------------

namespace {

// An effect that counts the start-up steps its saved callbacks reach.
class startup_recorder : public uobject_effect {
public:
    void play_startup_animation() override
    {
        // Counted first and then passed on to the real step, so the effect starts up as usual and
        // the test can still tell one start from two.
        ++animations;
        uobject_effect::play_startup_animation();
    }
    void play_startup_particles() override
    {
        ++particle_starts;
        uobject_effect::play_startup_particles();
    }
    int animations = 0;
    int particle_starts = 0;
};

using recording_effect = uobject_t<startup_recorder, 1, 25>;
constexpr u32 effect_class = 0x7E571015u;

void install_effect_kind()
{
    // The static makes the registration run once for the whole program, however many tests call
    // this; later calls just check the remembered result.
    static const bool installed =
        obj_factory().register_constructor(new support::shared_record_manager<recording_effect>(effect_class));
    ASSERT_TRUE(installed);
}


TEST_F(level_setup, effects_start_up_from_the_level_and_leave_nothing_aimed_at_them)
{
    install_effect_kind();
    effect_test::heard().clear();
    effect_test::test_sounds sounds;
    g_sound = &sounds;
    choose_edition("Tuvo");
    vfx::entity_fields torch = record(effect_class, 500, "torch");
    torch.is_effect = true;
    torch.effect = {.startup_animation = "burn", .sound = "fire", .particles = "flame", .particle_flags = 1};
    game.files[main_bin("Tuvo\\l02")] = vfx::entity_list({record(hero_class, 300, "hero"), torch});
    registry->map_setup("Tuvo\\l02", nullptr);

    auto* effect = static_cast<recording_effect*>(named("torch"));
    ASSERT_NE(effect, nullptr);
    // The start-up steps ran from the game's callback list, once each.
    EXPECT_EQ(effect->animations, 1);
    EXPECT_EQ(effect->particle_starts, 1);
    // An empty list shows that the callbacks were used up by running, so they cannot start the
    // effect a second time in a later frame.
    EXPECT_EQ(game.frame_callbacks.pending(), 0u);
    // The default sound loops at the effect from the load on.
    ASSERT_EQ(sounds.names, std::vector<std::string>{"fire"});
    EXPECT_EQ(sounds.plays[0].flags, 0x825u);
    EXPECT_EQ(sounds.plays[0].owner, effect);
    // Held by the test, so that the state of the sound can still be read after the effect that
    // played it is gone.
    usound::feedback_ref default_sound = sounds.playing[0];

    // A script sound with its end callback, a queued one and a life time.
    effect_test::test_action talk("talk", "voice", 5);
    effect_test::test_action waiting("waiting", "later", 3, vs::iaction_play_sound::add_params::wait);
    effect->vs_play_sound(&talk, talk.start_cb(), talk.end_cb());
    effect->vs_play_sound(&waiting, waiting.start_cb(), waiting.end_cb());
    // The second sound was added with the wait flag and has not started, so the last one playing
    // is that of talk. The comparison of end callbacks below confirms it.
    usound::feedback_ref script_sound = sounds.playing.back();
    EXPECT_EQ(script_sound->end_callback(), talk.end_cb());
    effect->life_time = 60000;
    // Writing the field alone starts nothing; this call puts the timer for it into the queue.
    effect->on_life_time_changed();
    EXPECT_GT(engine.timing().queue().size(), 0u);

    // The effect goes alone (the level's tear-down would empty the queue
    // anyway): what it added goes with it.
    const entities_core::object_ref gone(effect);
    // Counted before the destruction, because other objects may have timers of their own. The
    // check is for the difference of two and not for an empty queue.
    const u32 timers_before = engine.timing().queue().size();
    registry->e_destroy(gone, 0);
    registry->e_garbage_collect();
    EXPECT_EQ(gone.get(), nullptr);
    EXPECT_EQ(engine.timing().queue().size(), timers_before - 2) << "the check and the life time";
    // 120000 ahead is well past the life time of 60000, so a timer left behind would fire on the
    // dead effect. The second pass catches entries that the first one might add.
    for (int i = 0; i < 2; ++i)
        engine.timing().queue().execute(engine.timing().engine_time() + 120000);
    EXPECT_EQ(game.frame_callbacks.pending(), 0u);
    game.frame_callbacks.process();
    // The script's end callback must be taken off before the sound is stopped for good, or
    // delivering the sound's events below would still call into the action.
    EXPECT_TRUE(script_sound->end_callback().empty());
    EXPECT_TRUE(script_sound->finished());
    EXPECT_TRUE(default_sound->finished());
    sounds.deliver();
    // Only the start of the script sound was heard: no end reached a block
    // after the effect went.
    EXPECT_EQ(effect_test::heard(), std::vector<std::string>{"talk:start"});
    g_sound = support::default_sound;
}

} // namespace
