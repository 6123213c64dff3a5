/*
 * Defines the console commands that start, leave, load and save the game, plus the settings and
 * debug switches that go with them. register_engine_commands builds them as function-local
 * statics; afterwards they work on shared globals such as g_entities, g_level, g_game and engine.
 * Larger commands are put together from smaller ones by running console lines: change_map runs
 * disconnect and then map, and map runs server when there is no session. Lines given to
 * execute_deferred run later, which new_game and gameload use to carry on after a level change.
 * save_deferred and setup_ai_options are also open to callers outside the console.
 */
#include "game/startup/engine_commands.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "objects/base/ai_engine.h"
#include "core/fs/package_registry.h"
#include "core/log/log.h"
#include "core/strings/sz.h"
#include "core/u_core.h"
#include "menu/menu_manager.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "uRender/front/server.h"
#include "game/world/materials/material_effects.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/config.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/host.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/console/vibration_wi.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/environment.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/leaderboard.h"
#include "vEdiroz/services/save_content.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

using uconsole::command;
using uconsole::status_text;

// The flag sets shared by the commands below. flags_3 is the base; flags_7 adds empty arguments,
// for commands that can be typed bare; flags_11 adds saving, for settings; flags_15 has both.
constexpr u8 flags_3 = command::flag_enabled | command::flag_lower_case;
constexpr u8 flags_7 = flags_3 | command::flag_empty_arguments;
constexpr u8 flags_11 = command::flag_enabled | command::flag_lower_case | command::flag_saved;
constexpr u8 flags_15 = flags_7 | command::flag_saved;

// A command's service is missing at run time (no menus, renderer, game or
// profile state yet): it answers and changes nothing, so lines from
// content and scripts stay harmless.
void unavailable(const command& item, const char* service)
{
    // Returns void so that an execute method can answer and leave in one statement, "return
    // unavailable(...)".
    rlog("~ %s: %s not available", item.name(), service);
}

bool is_menu_level(const str_shared& name)
{
    // An empty menu level name matches nothing; without the size test a level with an empty name
    // would pass for the menu when no menu level is set.
    const str_shared menu = core.menu_level();
    return menu.size() && name == menu;
}

class cmd_quit final : public command {
public:
    cmd_quit() : command("quit", flags_7) {}

    void execute(const char*) override
    {
        console()->hide();
        // Pending saves are finished first, while the session they belong to is still up; the
        // disconnect below deletes the registry and its objects.
        if (g_game)
            g_game->finish_saves();
        // Without a host this is no benchmark run, so the configuration is saved. A benchmark run
        // leaves the saved configuration as it was.
        const bool benchmark = uconsole::g_host && uconsole::g_host->benchmark();
        if (!benchmark)
            console()->execute("config_save_exit");
        console()->execute("disconnect");
        log_flush();
        // Only a flag is set, so this call still returns to the console normally. It comes last,
        // after the session has ended and the log is flushed.
        g_application_must_quit = true;
    }
};

class cmd_quit_menu final : public command {
public:
    cmd_quit_menu() : command("quit_menu", flags_7) {}

    void execute(const char*) override
    {
        console()->hide();
        // change_map does the leaving: it ends the session with reason 1 and then loads the menu
        // level.
        console()->execute("change_map %s", menu_level_name().c_str());
    }
};

class cmd_mainmenu final : public command {
public:
    cmd_mainmenu() : command("mainmenu", flags_7) {}

    void execute(const char* arguments) override
    {
        console()->hide();
        char menu[uconsole::status_size];
        // Only the first word counts, so "mainmenu options now" shows "options", and a bare
        // "mainmenu" shows "default".
        sz_item(arguments, 0, menu, sizeof(menu), ' ', "", false);
        mainmenu()->show(str_shared(menu[0] ? menu : "default"), gtl::weak_ptr<uobject>());
    }
};

class cmd_hidemenu final : public command {
public:
    cmd_hidemenu() : command("hidemenu", flags_7) {}

    void execute(const char*) override
    {
        console()->hide();
        mainmenu()->hide_active_menu();
    }
};

class cmd_notification final : public command {
public:
    cmd_notification() : command("notification", flags_7) {}

    void execute(const char* arguments) override
    {
        console()->hide();
        mainmenu()->init();
        // Unlike mainmenu, this takes the whole argument as the name, spaces included.
        mainmenu()->notification(str_shared(arguments[0] ? arguments : "not_implemented_yet"));
    }
};

// "server" and "connect": a new session. An address starts with a digit,
// one of :;<=>?@ or a letter; anything else makes a local session.
class cmd_connect final : public command {
public:
    // The name is a parameter because one class serves two commands. "server" is normally typed
    // bare and so makes a local session, while "connect" is given an address.
    explicit cmd_connect(const char* name) : command(name, flags_7) {}

    void execute(const char* arguments) override
    {
        g_entity_scheduler.commit_sync();
        if (g_entities)
            console()->execute("disconnect");
        // disconnect clears g_entities before it returns. If the pointer is still set, the line
        // did not do its work, and storing a new registry over it would lose the running one.
        if (g_entities) {
            rlog("! %s: the running session could not be ended", name());
            return;
        }
        if (!g_entities_server_factory)
            return unavailable(*this, "entity registry");
        g_entities = g_entities_server_factory();
        // A null address asks for a local session. Without a network core the registry is still
        // made, and the game runs on it alone.
        if (unet)
            unet->connect(is_address(arguments[0]) ? arguments : nullptr);
    }

private:
    static bool is_address(char first)
    {
        // The range from '0' to '@' is unbroken in ASCII and covers the digits and the seven signs
        // after them. The cast is needed because isalpha is undefined for negative values, which a
        // signed char can hold.
        return (first >= '0' && first <= '@') || std::isalpha(static_cast<unsigned char>(first));
    }
};

// Leaves the session: the player's statistics and the scores are settled,
// the registry ends its requests and is deleted (its objects die with it),
// then the network core is told, with the reason digit of the argument.
class cmd_disconnect final : public command {
public:
    cmd_disconnect() : command("disconnect", flags_7) {}

    void execute(const char* arguments) override
    {
        // Leaving without a session is no error, which lets change_map, host and join run
        // disconnect without testing first.
        if (!g_entities) {
            rlog("Client already disconnected!");
            return;
        }
        // Statistics and scores must be settled here: the player dies with the registry in
        // end_registry further down.
        if (uobject* player = g_level ? g_level->player() : nullptr)
            player->ammo_stats_save();
        if (cleaderboard* scores = cleaderboard::running())
            scores->reset_score();
        g_entity_scheduler.commit_sync();
        if (umainmenu::menu_manager* menus = mainmenu())
            menus->hide();

        // The clock starts after the statistics, the scheduler and the menus, so the logged time
        // covers the loader, the registry and the network core.
        const auto started = std::chrono::steady_clock::now();
        // A load still waiting (the menu level's, held while its main menu
        // is up) ends as a load ends, with its pause reasons: dropping only
        // its waiter left the loader's reason on the stack, and the next
        // level played paused for good.
        if (engine.state() == cengine::state_waiting)
            engine.loader_finish();
        else
            engine.waiter(nullptr);
        end_registry();
        // One digit is read: "disconnect 1" gives reason 1, "disconnect 12" also gives 1, and a
        // bare "disconnect" or a word gives 0.
        if (unet)
            unet->disconnect(arguments[0] >= '0' && arguments[0] <= '9' ? u32(arguments[0] - '0') : 0);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        rlog("* disconnected in %f sec", took.count());
        memory()._dump();
    }
    void info(status_text& text) override { std::strcpy(text, "[reason digit]"); }

private:
    // g_entities is null before the objects die, so nothing they do on the
    // way reaches the registry that is going.
    static void end_registry()
    {
        // The registry's own disconnect still runs with g_entities set; the pointer is cleared
        // between that call and the delete. The local copy is what keeps the registry reachable
        // for the delete.
        entities_core* doomed = g_entities;
        doomed->disconnect();
        g_entities = nullptr;
        delete doomed;
    }
};

// Without the network core the local player is always player 0 and the
// game is never a network game.
class cmd_change_map final : public command {
public:
    cmd_change_map() : command("change_map", flags_3) {}

    void execute(const char* arguments) override
    {
        // The session has to end first, because map refuses to load while g_level is set. The 1 is
        // the reason digit that disconnect hands to the network core.
        console()->execute("disconnect 1");
        // "map" resolves "000" to the menu level itself: handing it the
        // menu level's name would lose its case to map's lower-casing.
        console()->execute("map %s", arguments);
    }
    void info(status_text& text) override { std::strcpy(text, "level name"); }
};

// The same two steps as change_map under a second name; a change to how levels are switched
// belongs in both.
class cmd_change_map_cl final : public command {
public:
    cmd_change_map_cl() : command("change_map_cl", flags_3) {}

    void execute(const char* arguments) override
    {
        console()->execute("disconnect 1");
        console()->execute("map %s", arguments);
    }
    void info(status_text& text) override { std::strcpy(text, "level name"); }
};

class cmd_restart final : public command {
public:
    cmd_restart() : command("restart", flags_7) {}

    void execute(const char*) override
    {
        // Without a level there is nothing to restart, and the session is left alone.
        if (g_level)
            console()->execute("change_map %s", g_level->name().c_str());
    }
};

class cmd_host final : public command {
public:
    cmd_host() : command("host", flags_3) {}

    void execute(const char* arguments) override
    {
        console()->execute("disconnect");
        const str_shared menu = menu_level_name();
        if (std::strcmp(arguments, menu.c_str()) == 0)
            console()->execute("map %s", menu.c_str());
    }
    void info(status_text& text) override { std::strcpy(text, "level name"); }
};

class cmd_join final : public command {
public:
    cmd_join() : command("join", flags_3) {}

    void execute(const char* arguments) override
    {
        console()->execute("disconnect");
        console()->execute("connect %s", arguments);
    }
    void info(status_text& text) override { std::strcpy(text, "address"); }
};

class cmd_join_xbox final : public command {
public:
    cmd_join_xbox() : command("join_xbox", flags_7) {}

    void execute(const char*) override { console()->execute("disconnect"); }
    void info(status_text& text) override { std::strcpy(text, "<gametype> <map>"); }
};

class cmd_stop_video final : public command {
public:
    cmd_stop_video() : command("stop_video", flags_7) {}

    void execute(const char*) override
    {
        g_render->stop_video();
    }
};

class cmd_skip_video final : public command {
public:
    cmd_skip_video() : command("skip_video", flags_7) {}

    void execute(const char*) override
    {
        g_render->skip_video();
    }
};

// "name[,blend seconds[,force]]"; any other item count looks for an empty
// name, which no descriptor has.
class cmd_environment final : public command {
public:
    cmd_environment() : command("environment", flags_3) {}

    void execute(const char* arguments) override
    {
        if (!g_environment)
            return unavailable(*this, "environment");
        const u32 items = sz_item_count(arguments, ',');
        char name[uconsole::status_size] = "";
        char item[uconsole::status_size];
        float blend = 10.0f;
        int force = 0;
        // A missing item keeps its default: "rain" blends over 10 seconds, "rain,2.5" over 2.5
        // seconds, and "rain,2.5,1" also forces the change. Text that is no number reads as 0, as
        // atof and atoi do.
        if (items >= 1 && items <= 3) {
            sz_item(arguments, 0, name, sizeof(name), ',', "", false);
            if (items >= 2)
                blend = float(std::atof(sz_item(arguments, 1, item, sizeof(item), ',', "", false)));
            if (items == 3)
                force = std::atoi(sz_item(arguments, 2, item, sizeof(item), ',', "", false));
        }
        const str_shared desc(name);
        // The name is looked up before anything is set, so an unknown one logs a line and leaves
        // the present environment in place.
        if (g_environment->desc_exist(desc))
            g_environment->set_desc(desc, blend, force != 0, serializable_callback());
        else
            rlog("!G environment '%s' not found.", name);
    }
    void status(status_text& text) override
    {
        text[0] = 0;
        if (!g_environment)
            return;
        const ienvironment::blend_state blend = g_environment->blend_status();
        // Text appears only when both ends of the blend have a name, for instance 'clear'/'rain' :
        // 0.250; otherwise the status stays the empty string set above.
        if (blend.from.size() && blend.to.size())
            sz_printf(text, uconsole::status_size, "'%s'/'%s' : %1.3f", blend.from.c_str(), blend.to.c_str(),
                      double(blend.weight));
    }
    void info(status_text& text) override
    {
        std::strcpy(text, "<environment, name>, <blend time, sec>, <force, [0,1]>");
    }
};

class cmd_map final : public command {
public:
    cmd_map() : command("map", flags_3) {}

    void execute(const char* arguments) override
    {
        char map[uconsole::status_size];
        normalise(arguments, map, sizeof(map));
        if (!map[0])
            return;
        // "000" stands for the menu level. Its name is fetched here and not typed, so it keeps its
        // upper-case letters, which an argument of this command would lose.
        const str_shared name(std::strcmp(map, "000") == 0 ? menu_level_name() : str_shared(map));
        if (g_game)
            g_game->maploader_mp(name);
        console()->execute(engine.network_mode ? "gamepad_preset_mp" : "gamepad_preset");
        g_entity_scheduler.commit_sync();
        // server without an argument makes a local session and sets g_entities at once, so the
        // tests below already see it. If that failed, g_entities is still null and the last branch
        // answers.
        if (!g_entities)
            console()->execute("server");
        // A level still in place means that map was called directly, without the disconnect that
        // change_map runs first. Loading over it is refused.
        if (g_level)
            rlog("!P error: please disconnect/unload first");
        else if (g_entities && g_entities->is_server())
            engine.loader_execute(name.c_str(), 0, 0);
        else
            rlog("!P only server can change levels");
    }
    void info(status_text& text) override { std::strcpy(text, "level name"); }

private:
    // The first word, without leading and trailing '\' and with every run
    // of '\' reduced to one.
    static void normalise(const char* arguments, char* out, u32 size)
    {
        char word[uconsole::status_size];
        sz_copy_first(arguments, word, sizeof(word), ' ');
        u32 length = 0;
        for (const char* at = word; *at && length + 1 < size; ++at) {
            if (*at == '\\' && (length == 0 || out[length - 1] == '\\'))
                continue;
            out[length++] = *at;
        }
        // One cut is enough, since the loop never writes two backslashes in a row.
        if (length && out[length - 1] == '\\')
            --length;
        out[length] = 0;
    }
};

// The checkpoint save a little later: once the level has run ten frames,
// so that its objects are in place. Aligned for the callback's marks.
class alignas(8) deferred_save {
public:
    void queue()
    {
        // The callback keeps the address of this object, so the object must outlive the timing
        // queue's entry; the one instance is a static for that reason. The due time lies past the
        // present engine time, so exec is not due at once.
        engine_timing& timing = engine.timing();
        timing.queue().add(serializable_callback::bind<&deferred_save::exec>(this, 0), timing.engine_time() + 1);
    }
    void exec()
    {
        // The level may have gone while the callback waited. The request then ends here and is not
        // queued again.
        if (!g_level)
            return;
        // Frames 0 to 9 put the callback back in the queue; from the tenth on the save goes ahead.
        if (g_level->frames < 10)
            return queue();
        // Tested when the save is made and not when it is asked for, because another level may be
        // running by then. The menu level is never saved this way.
        if (g_game && !is_menu_level(g_level->name()))
            g_game->gamesave("auto_save");
    }
};

deferred_save s_deferred_save;
// The bool exists only so that its initialiser runs append at program start; nothing reads it,
// hence maybe_unused. The entry ties the text "deferred_save:exec" to the same function that queue
// binds, so the two must change together.
[[maybe_unused]] const bool s_deferred_save_registered = serializable_calltarget_registry_instance().append(
    "deferred_save:exec", serializable_callback::function_of<&deferred_save::exec>(),
    serializable_callback::kind_plain);

class cmd_add_save_cb final : public command {
public:
    cmd_add_save_cb() : command("add_save_cb", flags_7) {}

    void execute(const char*) override { save_deferred(); }
};

class cmd_gamesave final : public command {
public:
    cmd_gamesave() : command("gamesave", flags_7) {}

    void execute(const char* arguments) override
    {
        if (!g_game)
            return unavailable(*this, "game");
        // Saves at once, without the ten-frame wait or the menu-level test of add_save_cb.
        g_game->gamesave(arguments[0] ? arguments : "auto_save");
    }
};

class cmd_gameload final : public command {
public:
    cmd_gameload() : command("gameload", flags_7) {}

    void execute(const char* arguments) override
    {
        if (!g_game)
            return unavailable(*this, "game");
        // No autosave level name means no game to go back to, so the command ends without a log
        // line. new_game clears this name.
        if (!g_game->autosave_level_name().size())
            return;
        str_shared level;
        const char* name = arguments;
        // level goes in empty and is read afterwards, so check_save is what fills it in. name is a
        // separate variable, which leaves arguments as typed for the repeated line at the end.
        const bool good = g_game->check_save(level, name, 1);
        const bool running = g_level && level.size() && g_level->name() == level;
        // Two cases load in place: a good save of the running level, and a save that gave no level
        // name. Take a save of level b while a runs: running is false, b is loaded below and the
        // line is repeated; on the second pass level equals the running one and a good save is
        // loaded here.
        if ((good && running) || !level.size())
            return engine.loader_execute_QL(name, nullptr, 0);
        char path[uconsole::status_size];
        sz_printf(path, sizeof(path), "content\\maps\\%s", level.c_str());
        // The level name comes from the save, so its folder is looked up before the loader is
        // given the name. When it is missing, the profile state is told and the running level
        // stays.
        if (!vfs::exists(path)) {
            if (xbox_state::instance)
                xbox_state::instance->on_save_failed();
            return;
        }
        if (running) {
            // Here the right level runs but its save is not good, so the level itself is loaded
            // again. In its first five frames, 0 to 4, the request is dropped, so a level that has
            // just started is not reloaded over and over.
            if (g_level->frames >= 5)
                engine.loader_execute(level.c_str(), 0, 1);
            return;
        }
        // The level comes first; the repeated line then loads the save in
        // place.
        if (engine.loader_execute(level.c_str(), std::strstr(name, "auto_save") ? 1 : 0, 1)) {
            // The line is repeated only when the loader took the level; after a refusal nothing is
            // queued and the game's save state is not touched.
            g_game->cancel_save();
            console()->execute_deferred("gameload %s", arguments);
        }
    }
    void info(status_text& text) override { std::strcpy(text, "save name"); }
};

class cmd_continue_game final : public command {
public:
    cmd_continue_game() : command("continue", flags_7) {}

    void execute(const char*) override
    {
        if (g_game)
            g_game->continue_game();
        else
            unavailable(*this, "game");
    }
};

// "new_game map [video]": the profile's saves go, the video plays while the
// map loads.
class cmd_new_game final : public command {
public:
    cmd_new_game() : command("new_game", flags_7) {}

    void execute(const char* arguments) override
    {
        if (!g_game)
            return unavailable(*this, "game");
        xbox_state* state = xbox_state::instance;
        if (!state)
            return unavailable(*this, "profile state");
        char map[uconsole::status_size];
        sz_item(arguments, 0, map, sizeof(map), ' ', "", false);
        if (!map[0])
            return;
        // Deletes saves, so it stands after the tests for the game, the profile state and the map
        // name: a bare "new_game" loses nothing.
        delete_saves(*state, false);
        // The video line is queued before the change_map line at the end: "new_game l01 intro"
        // queues "r_video intro async" and then "change_map l01". With three or more words no
        // video is played.
        if (sz_item_count(arguments, ' ') == 2) {
            char video[uconsole::status_size];
            console()->execute_deferred("r_video %s async", sz_item(arguments, 1, video, sizeof(video), ' ', "", false));
        }
        if (unet)
            unet->net_props_apply_def();
        // Until a new autosave level is set, gameload finds no name and does nothing, so the old
        // game cannot be reloaded.
        g_game->clear_autosave_level_name();
        // 255 is "none chosen" (a start that passed no difficulty page): the
        // difficulty in play stays, where the variable would clamp 255 to
        // the hardest.
        const u8 difficulty = state->new_game_difficulty;
        // The choice is used up once: a second new_game without a new choice finds 255 and keeps
        // the difficulty in play.
        state->new_game_difficulty = 255;
        if (difficulty != 255)
            console()->execute("g_game_difficulty %d", difficulty);
        // Sent on every new game, 0 included, so a survival setting from an earlier game does not
        // carry over. Like the difficulty it runs at once, ahead of the deferred change_map, so
        // the new map loads with both in place.
        console()->execute("g_survival_mode %d", state->new_game_survival ? 1 : 0);
        console()->execute_deferred("change_map %s", map);
    }
    void info(status_text& text) override { std::strcpy(text, "map [video]"); }
};

// Strength steps of the gamepad vibration, by the digit that selects them.
constexpr float vibration_steps[] = {0.0f, 0.5f, 0.75f, 1.0f};
// Milliseconds added to the uptime to give the moment when the test pulse is due to end.
constexpr u32 test_pulse_ms = 1000;

class cmd_vibration final : public command {
public:
    cmd_vibration() : command("vibration", flags_15) {}

    void execute(const char* arguments) override
    {
        if (!g_input)
            return;
        const char digit = arguments[0];
        // The range test also guards the array index. Any other argument, or none, keeps the
        // present strength and still goes on to the pulse.
        if (digit >= '0' && digit <= '3')
            g_input->set_vibration_koef(vibration_steps[digit - '0']);
        // The pulse needs the streaming server to end it again.
        if (g_input->allow_option_vibration() && g_streamer) {
            // The vibration goes on here and the work item carries the time for its end, so the
            // player feels the strength just chosen. Without a streaming server neither step
            // happens, as nothing would stop the pulse.
            g_input->set_option_vibration(true);
            g_streamer->add(new vibration_wi(engine.timing().uptime_now() + test_pulse_ms));
        }
    }
    void status(status_text& text) override
    {
        if (!g_input) {
            text[0] = 0;
            return;
        }
        const float koef = g_input->get_vibration_koef();
        // The limits lie just above the steps, so a strength that comes back slightly off still
        // finds its digit: 0.5 gives "1", 0.75 gives "2" and 1.0 gives "3". The digit is one that
        // execute accepts, so status and execute form a round trip.
        const char* digit = koef == 0.0f ? "0" : koef < 0.51f ? "1" : koef < 0.76f ? "2" : "3";
        std::strcpy(text, digit);
    }
    u32 enum_values(u_vector<uconsole::enum_value>& values) override
    {
        // Captions, digits and vibration_steps go by the same index: entry 2 is "$fairly_strong",
        // digit "2" and strength 0.75. A new step needs a place in all three, and in the limits of
        // status and the digit range of execute.
        static const char* const captions[] = {"$vibration_off", "$weak", "$fairly_strong", "$strong"};
        const char* const digits[] = {"0", "1", "2", "3"};
        for (u32 i = 0; i < 4; ++i)
            if (!grown(values.push_back(uconsole::enum_value{str_shared(digits[i]), str_shared(captions[i])}),
                       "console values"))
                break;
        return values.size();
    }
};

class cmd_ps3_profiler_graph final : public command {
public:
    cmd_ps3_profiler_graph() : command("ps3_profiler_graph", flags_7) {}

    void execute(const char* arguments) override
    {
        if (!arguments[0])
            return;
        // Clearing runs at once, while the lines below are deferred, so the old graphs are gone
        // before the new one is set up.
        console()->execute("profiler_graph_clear");
        // The first character decides: '0' switches off, anything else on.
        m_on = arguments[0] != '0';
        if (m_on) {
            console()->execute_deferred("profiler_graph_rect 450,50,1200,200");
            console()->execute_deferred("st_profiler 1");
            console()->execute_deferred("profiler_graph 1");
            console()->execute_deferred("profiler_graph_append 0,1,0xff00ff00");
            // Bit 0x2 runs opposite to m_on: cleared while the graph is shown, set again when it
            // is switched off.
            g_commonflags &= ~0x2u;
        } else {
            console()->execute_deferred("st_profiler 0");
            console()->execute_deferred("profiler_graph 0");
            g_commonflags |= 0x2u;
        }
    }
    // The state the last call chose.
    void status(status_text& text) override { std::strcpy(text, m_on ? "1" : "0"); }
    u32 enum_values(u_vector<uconsole::enum_value>& values) override
    {
        // "1" is added only after "0" went in, so a failed growth never leaves "1" alone in the
        // list.
        if (grown(values.push_back(uconsole::enum_value{str_shared("0"), str_shared("0")}), "console values"))
            grown(values.push_back(uconsole::enum_value{str_shared("1"), str_shared("1")}), "console values");
        return values.size();
    }
    bool enabled() const override { return true; }

private:
    bool m_on = false;
};

class cmd_change_storage final : public command {
public:
    cmd_change_storage() : command("change_storage", flags_7) {}

    void execute(const char*) override
    {
        // This only asks for the profile to be loaded; nothing here waits for the result.
        if (xbox_state::instance)
            xbox_state::instance->request_profile_load();
        else
            unavailable(*this, "profile state");
    }
    bool enabled() const override { return true; }
};

class cmd_help final : public command {
public:
    cmd_help() : command("help", flags_7) {}

    void execute(const char*) override
    {
        rlog("- ---------------------------------------------");
        // The console calls list once for each command it enumerates, between the two ruled lines.
        console()->enumerate(fastdelegate::MakeDelegate<&cmd_help::list>(this));
        rlog("- ---------------------------------------------");
    }

private:
    void list(command* item)
    {
        status_text status;
        status_text info;
        item->status(status);
        item->info(info);
        // Two characters larger than a status text, so the brackets fit around even the longest
        // one without cutting it.
        char shown[uconsole::status_size + 2];
        sz_printf(shown, sizeof(shown), "(%s)", status);
        rlog("%-40s %10s : %s", item->name(), shown, info);
    }
};

class cmd_r_reset final : public command {
public:
    cmd_r_reset() : command("r_reset", flags_15) {}

    void execute(const char*) override
    {
        // Before the engine is created the command does nothing, so a saved configuration line run
        // that early is harmless.
        if (engine.created())
            g_render->reset_deffered();
    }
};

// "pause [on|off]": toggles without an argument; anything but "off" and
// "0" pauses.
class cmd_pause final : public command {
public:
    cmd_pause() : command("pause", flags_7) {}

    void execute(const char* arguments) override
    {
        bool on = true;
        // The toggle goes by the timing's paused state, not by a flag kept here, so it also turns
        // round a pause that something else began.
        if (!arguments[0])
            on = !engine.timing().paused();
        else if (std::strcmp(arguments, "off") == 0 || std::strcmp(arguments, "0") == 0)
            on = false;
        engine.pause(on);
        // Reads the state back instead of printing "on", so the line tells what engine.pause
        // really left behind.
        rlog("%s is %s", name(), engine.timing().paused() ? "on" : "off");
    }
    void info(status_text& text) override { std::strcpy(text, "[on/off]"); }
};

// An AI debug switch: the AI engine takes the new switches at once.
template <class Variable>
class ai_command final : public Variable {
public:
    using Variable::Variable;

    void execute(const char* arguments) override
    {
        // The variable must take the argument first: setup_ai_options reads g_ai_mask, and in the
        // other order it would pass on the old switches.
        Variable::execute(arguments);
        setup_ai_options();
    }
};

// Function-local statics are built on the first call, in the order written, and live until the
// program ends. A second call does not build them again.
void register_flow_commands()
{
    static cmd_quit s_quit;
    static cmd_quit_menu s_quit_menu;
    static cmd_mainmenu s_mainmenu;
    static cmd_hidemenu s_hidemenu;
    static cmd_notification s_notification;
    static cmd_connect s_server("server");
    static cmd_connect s_connect("connect");
    static cmd_disconnect s_disconnect;
    static cmd_stop_video s_stop_video;
    static cmd_skip_video s_skip_video;
    static cmd_environment s_environment;
    static cmd_map s_map;
    static cmd_add_save_cb s_add_save_cb;
    static cmd_gamesave s_gamesave;
    static cmd_gameload s_gameload;
    static cmd_continue_game s_continue;
    static cmd_new_game s_new_game;
    static cmd_change_map s_change_map;
    static cmd_change_map_cl s_change_map_cl;
    static cmd_restart s_restart;
    static cmd_host s_host;
    static cmd_join s_join;
    static cmd_join_xbox s_join_xbox;
    uconsole::cmd_register_presets();
}

void register_settings_commands()
{
    static cmd_vibration s_vibration;
    static cmd_change_storage s_change_storage;
    uconsole::cmd_register_xbox_state_data();
    static cmd_ps3_profiler_graph s_ps3_profiler_graph;
    uconsole::cmd_register_xbox_net_data();
    uconsole::cmd_register_config();
    static cmd_help s_help;
    static cmd_r_reset s_r_reset;
    static cmd_pause s_pause;
}

void register_variables()
{
    using uconsole::cmd_mask;
    static cmd_mask s_stats("stats", flags_11, &g_commonflags, 0x1);
    // In the st_ switches the middle value is the switch's own bit plus 0x1, the bit of "stats":
    // 0x8 | 0x1 is 0x9, and 0x80000 | 0x1 is 0x80001. A new switch of this family has to keep that
    // relation.
    static cmd_mask s_st_sounds("st_sounds", flags_11, &g_commonflags, 0x8, 0x9, 0x8);
    static cmd_mask s_st_particles("st_particles", flags_11, &g_commonflags, 0x80, 0x81, 0x80);
    static cmd_mask s_st_physics("st_physics", flags_11, &g_commonflags, 0x40000, 0x40001, 0x40000);
    static cmd_mask s_st_profiler("st_profiler", flags_11, &g_commonflags, 0x80000, 0x80001, 0x80000);
    static cmd_mask s_st_tracks("st_tracks", flags_11, &g_commonflags, 0x100000, 0x100001, 0x100000);
    static cmd_mask s_st_motions_hud("st_motions_hud", flags_11, &g_commonflags, 0x200000, 0x200001,
                                     0x200000);
    static cmd_mask s_st_net_props("st_net_props", flags_11, &g_commonflags, 0x400000, 0x400001,
                                   0x400000);
    static cmd_mask s_net_stats("net_stats", flags_11, &g_commonflags, 0x4000);
    // Has flags_3 and not flags_11, so it is not marked as saved, unlike the switches around it;
    // the same goes for the two AI switches below.
    static cmd_mask s_r_texnostreaming("r_texnostreaming", flags_3, &g_commonflags, 0x20);
    static cmd_mask s_fps("fps", flags_11, &g_commonflags, 0x1000);
    static cmd_mask s_invert_y_axis("invert_y_axis", flags_11, &g_commonflags, 0x200);
    static uconsole::cmd_float s_r_base_fov("r_base_fov", flags_11, &r_base_fov, 45.0f, 90.0f);
    // The masks 0x1 and 0x2 are the bits that setup_ai_options tests, so the two places must
    // agree.
    static ai_command<cmd_mask> s_ai_vision("ai_dbg_feel_vision", flags_3, &g_ai_mask, 0x1);
    static ai_command<cmd_mask> s_ai_vision_ex("ai_dbg_feel_vision_ex", flags_3, &g_ai_mask, 0x2);
    static cmd_mask s_ranger_mode("ranger_mode_game", flags_11, &g_ui_flags, 0x1);
    game_material::register_contact_settings();
}

} // namespace

void register_engine_commands()
{
    register_flow_commands();
    register_settings_commands();
    register_variables();
}

void save_deferred()
{
    // Returns at once. Whether a save is made is decided later in exec, so callers cannot take it
    // as done.
    s_deferred_save.queue();
}

void setup_ai_options()
{
    // Without an AI server there is nothing to set, but g_ai_mask keeps the switches, so a later
    // call made once the server exists passes them on.
    if (!g_uai_server)
        return;
    // The two bits are independent, and a cleared bit sends 0 so that switching off takes effect
    // too. A mask of 0x3 gives 1 and 2, a mask of 0x2 gives 0 and 2.
    g_uai_server->option(uai::option_vision_debug, (g_ai_mask & 0x1) ? 1.0f : 0.0f);
    g_uai_server->option(uai::option_vision_debug_ex, (g_ai_mask & 0x2) ? 2.0f : 0.0f);
}
