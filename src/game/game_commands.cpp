#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/archive/serializable_callback.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "core/u_core.h"
#include "game/hud/dialog_mode.h"
#include "game/player/player_settings.h"
#include "game/player/ps_actor_flags.h"
#include "game/ugame_libinit.h"
#include "menu/menu_manager.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

s32 p_input_hand = 0;
s32 p_swap_l1r1_l2r2 = 0;

namespace {

using uconsole::command;

constexpr u8 saved_variable = command::flag_enabled | command::flag_lower_case |
                              command::flag_saved;
constexpr u8 switch_command = command::flag_enabled | command::flag_lower_case;
constexpr u8 optional_argument = command::flag_enabled | command::flag_lower_case |
                                 command::flag_empty_arguments;

// Bits 0 and 1 of the HUD's flag word, set at registration.
constexpr u32 hud_flags_at_start = 0x3;

// How long "menu_mode 1" first waits for a main-menu page to go, then how
// often it looks again, in engine milliseconds.
constexpr u32 menu_wait_first_ms = 100;
constexpr u32 menu_wait_again_ms = 1;

// The names are keys of the string table that the option menus show.
const u_token hand_token[] = {
    {"$move_xbox_rstick", 1},
    {"$move_xbox_lstick", 0},
    {nullptr, 0},
};
const u_token swap_l1r1_l2r2_token[] = {
    {"$move_xbox_rstick", 0},
    {"$move_xbox_lstick", 1},
    {nullptr, 0},
};

engine_timing* s_timing = nullptr;

bool main_menu_page_shown()
{
    return mainmenu()->active_menu() != nullptr;
}

// The game, or null after reporting that the command cannot reach it.
igame* game_for(const command& caller)
{
    if (!g_game)
        rlog("~ %s: game not available", caller.name());
    return g_game;
}

// Waits on the engine's timer queue until no main-menu page is shown, then
// runs "menu_mode 1" again as a deferred line. A registered call target, so
// that a pending wait has a name a save can refer to.
class alignas(8) deferred_menu_mode {
public:
    void exec();
    // Queues exec `delay` engine milliseconds from now; false (reported)
    // without the engine's timing.
    bool wait(u32 delay);
};

deferred_menu_mode deferred_menu_mode_inst;

const bool s_deferred_menu_mode_registered = serializable_calltarget_registry_instance().append(
    "deferred_menu_mode:exec", serializable_callback::function_of<&deferred_menu_mode::exec>(),
    serializable_callback::kind_plain);

void deferred_menu_mode::exec()
{
    if (main_menu_page_shown())
        wait(menu_wait_again_ms);
    else
        console()->execute_deferred("menu_mode 1");
}

bool deferred_menu_mode::wait(u32 delay)
{
    if (!s_timing) {
        rlog("~ menu_mode: timer queue not available");
        return false;
    }
    s_timing->queue().add(serializable_callback::bind<&deferred_menu_mode::exec>(this, 0),
                          s_timing->engine_time() + delay);
    return true;
}

class cmd_menu_mode final : public command {
public:
    cmd_menu_mode() : command("menu_mode", switch_command) {}

    void execute(const char* arguments) override
    {
        if (!g_level)
            return;
        if (std::strchr(arguments, '1')) {
            if (main_menu_page_shown()) {
                deferred_menu_mode_inst.wait(menu_wait_first_ms);
                return;
            }
            if (igame* game = game_for(*this))
                game->menu_mode(true);
        } else if (std::strchr(arguments, '0')) {
            if (igame* game = game_for(*this))
                game->menu_mode(false);
        }
    }
};

class cmd_dialog_mode final : public command {
public:
    cmd_dialog_mode() : command("dialog_mode", saved_variable) {}

    void execute(const char* arguments) override
    {
        if (!g_level)
            return;
        if (std::strchr(arguments, '1')) {
            g_level->dialog().activate(str_shared("default_icons"), false, locale(), locale(),
                                       false, false);
            console()->hide();
        } else if (std::strchr(arguments, '0')) {
            g_level->dialog().deactivate();
            console()->hide();
        }
    }
};

// "save_player" and "save_only_player": the same steps, then the game's
// operation of that name.
class cmd_save_player final : public command {
public:
    using save_operation = void (igame::*)(const str_shared& name);

    cmd_save_player(const char* name, save_operation save)
        : command(name, optional_argument), m_save(save)
    {
    }

    void execute(const char* arguments) override
    {
        if (!g_level)
            return;
        str_shared name = arguments[0] ? str_shared(arguments) : g_level->name();
        uobject* entity = g_level->controlled_entity();
        if (!entity || !entity->dcast_cplayer()) {
            rlog("!G save player: cannot find player");
            return;
        }
        if (igame* game = game_for(*this))
            (game->*m_save)(name);
    }

private:
    save_operation m_save;
};

// The difficulty's names, three and again for the harder three.
const u_token game_difficulty_token[] = {
    {"$game_difficulty_easy", 0}, {"$game_difficulty_medium", 1}, {"$game_difficulty_hard", 2},
    {"$game_difficulty_easy", 3}, {"$game_difficulty_medium", 4}, {"$game_difficulty_hard", 5},
    {nullptr, 0},
};

// "g_game_difficulty": the network core's difficulty, which the player's
// balance set follows (the default configuration and a new game set it).
// The stored value is what the user configuration keeps.
class cmd_game_difficulty final : public uconsole::cmd_integer_token {
public:
    cmd_game_difficulty()
        : cmd_integer_token("g_game_difficulty", saved_variable, &m_value, 0, 5, game_difficulty_token)
    {
    }

    // A text that is no number reads as 0. A network game hands the value
    // to its core as it stands (cut to the core's byte); otherwise it is
    // limited to 5, kept, and stored with the level's player for its save.
    void execute(const char* arguments) override
    {
        if (!arguments || !arguments[0])
            return;
        const unsigned long value = std::strtoul(arguments, nullptr, 10);
        if (engine.network_mode != 0) {
            net_core::net_difficulty(u8(std::min(value, 255ul)));
            return;
        }
        m_value = s32(std::min(value, 5ul));
        net_core::net_difficulty(u8(m_value));
        if (g_level && g_level->loading_profile_data())
            return;
        keep_difficulty(u32(m_value));
    }
    // The difficulty in play, the network core's.
    void status(uconsole::status_text& text) override { std::snprintf(text, sizeof text, "%d", int(net_core::net_difficulty())); }
    void save(const gtl::intrusive_ptr<vfs::istorage>& storage) override
    {
        if (storage)
            storage->w_printf("%s %d\r\n", name(), int(m_value));
    }

private:
    // The level's player keeps it as its network property; with no player
    // (a new game's line, the configurations at start-up) the network
    // core's local record does, which the next level's player reads.
    static void keep_difficulty(u32 difficulty)
    {
        uobject* player = g_level ? g_level->player() : nullptr;
        if (cplayer* the_player = player ? player->dcast_cplayer() : nullptr)
            the_player->save_game_difficulty(difficulty);
        else if (unet && !player)
            unet->net_prop({}, cplayer::difficulty_property, int(difficulty));
    }

    s32 m_value = 1;
};

// "g_survival_mode": the network core's survival mode, switched only
// between levels (in the menu level or with none loaded).
class cmd_survival_mode final : public command {
public:
    cmd_survival_mode() : command("g_survival_mode", saved_variable) {}

    // Only the first character counts: "0..." is off, anything else on.
    void execute(const char* arguments) override
    {
        if (!arguments || !arguments[0])
            return;
        if (g_level && !(g_level->name() == core.menu_level())) {
            rlog("!G Switch survival mode do not work properly in realtime!");
            return;
        }
        m_value = arguments[0] != '0';
        net_core::net_survival_mode(m_value);
    }
    void status(uconsole::status_text& text) override { std::snprintf(text, sizeof text, "%d", int(net_core::net_survival_mode())); }
    void save(const gtl::intrusive_ptr<vfs::istorage>& storage) override
    {
        if (storage)
            storage->w_printf("%s %d\r\n", name(), int(m_value));
    }

private:
    bool m_value = false;
};

class cmd_nextlevel final : public command {
public:
    cmd_nextlevel() : command("nextlevel", optional_argument) {}

    void execute(const char* arguments) override
    {
        if (igame* game = game_for(*this))
            game->on_next_level(arguments);
    }
};

} // namespace

void ugame_set_timing(engine_timing* timing)
{
    s_timing = timing;
}

void cmd_register_commands()
{
    static uconsole::cmd_mask show_crosshair("g_show_crosshair", saved_variable, &ps_actor_flags,
                                             ps_actor::crosshair);
    static uconsole::cmd_mask toggle_aim("g_toggle_aim", saved_variable, &ps_actor_flags,
                                         ps_actor::toggle_aim);
    static uconsole::cmd_mask show_hitmarks("g_show_hitmarks", saved_variable, &ps_actor_flags,
                                            ps_actor::hit_marks);
    static uconsole::cmd_token input_hand("g_input_hand", saved_variable, &p_input_hand,
                                          hand_token);
    static uconsole::cmd_token swap_l1r1_l2r2("g_swap_l1r1_l2r2", saved_variable,
                                              &p_swap_l1r1_l2r2, swap_l1r1_l2r2_token);
    igame_hud::flags |= hud_flags_at_start;
    static cmd_menu_mode menu_mode;
    static cmd_dialog_mode dialog_mode;
    static cmd_save_player save_player("save_player", &igame::save_player);
    static cmd_save_player save_only_player("save_only_player", &igame::save_only_player);
    static cmd_nextlevel nextlevel;
    static cmd_game_difficulty game_difficulty;
    static cmd_survival_mode survival_mode;
    player_register_settings();
    // The game object's sound debugging switch; nothing reads it.
    static uconsole::c_int sound_debug_volume("snd_dbg_volume", switch_command, 0, 1, 0);

    command* const commands[] = {
        &show_crosshair, &toggle_aim, &show_hitmarks, &input_hand, &swap_l1r1_l2r2,
        &menu_mode,      &dialog_mode, &save_player,  &save_only_player, &nextlevel,
        &sound_debug_volume, &game_difficulty, &survival_mode,
    };
    for (command* item : commands)
        console()->command_add(item);
}
