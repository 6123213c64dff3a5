#include "vEdiroz/console/engine_commands.h"

#include <cstring>

#include "core/log/log.h"
#include "core/strings/sz.h"
#include "core/u_core.h"
#include "game/level/igame_level.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/config.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/host.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/input/input.h"

u32 g_commonflags = 0x4006;
u32 g_ai_mask = 0;
u32 g_ui_flags = 0;
float r_base_fov = 50.625f;
bool g_application_must_quit = false;

namespace {

using uconsole::command;
using uconsole::status_text;

constexpr u8 flags_3 = command::flag_enabled | command::flag_lower_case;
constexpr u8 flags_7 = flags_3 | command::flag_empty_arguments;
constexpr u8 flags_11 = command::flag_enabled | command::flag_lower_case | command::flag_saved;
constexpr u8 flags_15 = flags_7 | command::flag_saved;

// The menu level's name, "000" when the edition has none.
str_shared menu_level_name()
{
    str_shared level = core.menu_level();
    return level.size() ? level : str_shared("000");
}

// A command whose service is not part of the running program: it answers
// and changes nothing, so lines from content and scripts stay harmless.
class cmd_unavailable final : public command {
public:
    cmd_unavailable(const char* name, u8 flags, const char* service)
        : command(name, flags), m_service(service)
    {
    }

    void execute(const char*) override { rlog("~ %s: %s not available", name(), m_service); }

private:
    const char* m_service;
};

class cmd_quit final : public command {
public:
    cmd_quit() : command("quit", flags_7) {}

    void execute(const char*) override
    {
        console()->hide();
        const bool benchmark = uconsole::g_host && uconsole::g_host->benchmark();
        if (!benchmark)
            console()->execute("config_save_exit");
        console()->execute("disconnect");
        log_flush();
        g_application_must_quit = true;
    }
};

class cmd_quit_menu final : public command {
public:
    cmd_quit_menu() : command("quit_menu", flags_7) {}

    void execute(const char*) override
    {
        console()->hide();
        console()->execute("change_map %s", menu_level_name().c_str());
    }
};

// No entity registry exists in this program yet, so there is never a
// session to leave.
class cmd_disconnect final : public command {
public:
    cmd_disconnect() : command("disconnect", flags_7) {}

    void execute(const char*) override { rlog("Client already disconnected!"); }
    void info(status_text& text) override { std::strcpy(text, "[reason digit]"); }
};

// Without the network core the local player is always player 0 and the
// game is never a network game.
class cmd_change_map final : public command {
public:
    cmd_change_map() : command("change_map", flags_3) {}

    void execute(const char* arguments) override
    {
        console()->execute("disconnect 1");
        if (std::strcmp(arguments, "000") == 0)
            console()->execute("map %s", menu_level_name().c_str());
        else
            console()->execute("map %s", arguments);
    }
    void info(status_text& text) override { std::strcpy(text, "level name"); }
};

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

// Strength steps of the gamepad vibration, by the digit that selects them.
constexpr float vibration_steps[] = {0.0f, 0.5f, 0.75f, 1.0f};

class cmd_vibration final : public command {
public:
    cmd_vibration() : command("vibration", flags_15) {}

    void execute(const char* arguments) override
    {
        if (!g_input)
            return;
        const char digit = arguments[0];
        if (digit >= '0' && digit <= '3')
            g_input->set_vibration_koef(vibration_steps[digit - '0']);
    }
    void status(status_text& text) override
    {
        if (!g_input) {
            text[0] = 0;
            return;
        }
        const float koef = g_input->get_vibration_koef();
        const char* digit = koef == 0.0f ? "0" : koef < 0.51f ? "1" : koef < 0.76f ? "2" : "3";
        std::strcpy(text, digit);
    }
    u32 enum_values(u_vector<uconsole::enum_value>& values) override
    {
        static const char* const captions[] = {"$vibration_off", "$weak", "$fairly_strong", "$strong"};
        const char* const digits[] = {"0", "1", "2", "3"};
        for (u32 i = 0; i < 4; ++i)
            values.push_back(uconsole::enum_value{str_shared(digits[i]), str_shared(captions[i])});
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
        console()->execute("profiler_graph_clear");
        m_on = arguments[0] != '0';
        if (m_on) {
            console()->execute_deferred("profiler_graph_rect 450,50,1200,200");
            console()->execute_deferred("st_profiler 1");
            console()->execute_deferred("profiler_graph 1");
            console()->execute_deferred("profiler_graph_append 0,1,0xff00ff00");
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
        values.push_back(uconsole::enum_value{str_shared("0"), str_shared("0")});
        values.push_back(uconsole::enum_value{str_shared("1"), str_shared("1")});
        return values.size();
    }
    bool enabled() const override { return true; }

private:
    bool m_on = false;
};

class cmd_help final : public command {
public:
    cmd_help() : command("help", flags_7) {}

    void execute(const char*) override
    {
        rlog("- ---------------------------------------------");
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
        char shown[uconsole::status_size + 2];
        sz_printf(shown, sizeof(shown), "(%s)", status);
        rlog("%-40s %10s : %s", item->name(), shown, info);
    }
};

void register_flow_commands()
{
    static cmd_quit s_quit;
    static cmd_quit_menu s_quit_menu;
    static cmd_unavailable s_mainmenu("mainmenu", flags_7, "main menu");
    static cmd_unavailable s_hidemenu("hidemenu", flags_7, "main menu");
    static cmd_unavailable s_notification("notification", flags_7, "main menu");
    static cmd_unavailable s_server("server", flags_7, "network");
    static cmd_unavailable s_connect("connect", flags_7, "network");
    static cmd_disconnect s_disconnect;
    static cmd_unavailable s_stop_video("stop_video", flags_7, "video");
    static cmd_unavailable s_skip_video("skip_video", flags_7, "video");
    static cmd_unavailable s_environment("environment", flags_3, "environment");
    static cmd_unavailable s_map("map", flags_3, "map loader");
    static cmd_unavailable s_add_save_cb("add_save_cb", flags_7, "game");
    static cmd_unavailable s_gamesave("gamesave", flags_7, "game");
    static cmd_unavailable s_gameload("gameload", flags_7, "game");
    static cmd_unavailable s_continue("continue", flags_7, "game");
    static cmd_unavailable s_new_game("new_game", flags_7, "game");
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
    static cmd_unavailable s_change_storage("change_storage", flags_7, "profile storage");
    uconsole::cmd_register_xbox_state_data();
    static cmd_ps3_profiler_graph s_ps3_profiler_graph;
    uconsole::cmd_register_xbox_net_data();
    uconsole::cmd_register_config();
    static cmd_help s_help;
    static cmd_unavailable s_r_reset("r_reset", flags_15, "renderer");
    static cmd_unavailable s_pause("pause", flags_7, "engine");
}

void register_variables()
{
    using uconsole::cmd_mask;
    static cmd_mask s_stats("stats", flags_11, &g_commonflags, 0x1);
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
    static cmd_mask s_r_texnostreaming("r_texnostreaming", flags_3, &g_commonflags, 0x20);
    static cmd_mask s_fps("fps", flags_11, &g_commonflags, 0x1000);
    static cmd_mask s_invert_y_axis("invert_y_axis", flags_11, &g_commonflags, 0x200);
    static uconsole::cmd_float s_r_base_fov("r_base_fov", flags_11, &r_base_fov, 45.0f, 90.0f);
    static cmd_mask s_ai_vision("ai_dbg_feel_vision", flags_3, &g_ai_mask, 0x1);
    static cmd_mask s_ai_vision_ex("ai_dbg_feel_vision_ex", flags_3, &g_ai_mask, 0x2);
    static cmd_mask s_ranger_mode("ranger_mode_game", flags_11, &g_ui_flags, 0x1);
}

} // namespace

void cmd_register()
{
    static bool s_registered = false;
    if (s_registered)
        return;
    s_registered = true;
    register_flow_commands();
    register_settings_commands();
    register_variables();
}
