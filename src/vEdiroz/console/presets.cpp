// The control-preset commands of the configuration: gamepad bindings, the
// gamepad pop-up preset, the gamepad sensitivity preset and the keyboard
// defaults.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/strings/sz.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/config.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/game/control_presets.h"
#include "vEdiroz/input/input.h"

namespace uconsole {

namespace {

constexpr u8 preset_flags = command::flag_enabled | command::flag_lower_case |
                            command::flag_empty_arguments | command::flag_saved;

// A command that remembers the chosen preset as its decimal text.
class preset_command : public command {
public:
    void status(status_text& text) override { sz_printf(text, status_size, "%s", m_value.c_str()); }

protected:
    explicit preset_command(const char* name) : command(name, preset_flags), m_value("0") {}

    // The first digit of the arguments, or the stored number without them,
    // limited to [0, count - 1] (a negative number becomes the last index).
    s32 chosen(const char* arguments, u32 count) const
    {
        const s32 wanted = arguments[0] ? s32(arguments[0] - '0') : std::atoi(m_value.c_str());
        const s32 last = s32(count) - 1;
        return wanted < 0 || wanted > last ? last : wanted;
    }
    void store(s32 value)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%d", value);
        m_value = str_shared(text);
    }
    static u32 numbered_values(u_vector<enum_value>& values, u32 count)
    {
        char value[16];
        char caption[16];
        for (u32 i = 0; i < count; ++i) {
            std::snprintf(value, sizeof(value), "%u", i);
            std::snprintf(caption, sizeof(caption), "$%u", i + 1);
            if (!grown(values.push_back(enum_value{str_shared(value), str_shared(caption)}), "console values"))
                break;
        }
        return values.size();
    }

private:
    str_shared m_value;
};

// "gamepad_preset" for a single game, "gamepad_preset_mp" for a network
// game: each keeps its own choice from the one list of gamepad presets.
class cmd_gamepad_preset final : public preset_command {
public:
    explicit cmd_gamepad_preset(const char* name) : preset_command(name) {}

    void execute(const char* arguments) override
    {
        if (!g_input || !g_control_presets)
            return;
        const s32 index = chosen(arguments, g_control_presets->get_gamepad_presets_count());
        if (index < 0)
            return;
        for (const bind_storage::key_bind& pair : g_control_presets->get_gamepad_preset(u32(index)))
            g_input->bind_action(g_input->key_to_id(pair.key.c_str()), g_input->action_to_id(pair.action.c_str()));
        store(index);
    }
    u32 enum_values(u_vector<enum_value>& values) override
    {
        return numbered_values(values, g_control_presets ? g_control_presets->get_gamepad_presets_count() : 0);
    }
};

// The HUD's pop-up menu reads the chosen preset; only the number is kept.
class cmd_popup_preset final : public preset_command {
public:
    cmd_popup_preset() : preset_command("popup_preset") {}

    void execute(const char* arguments) override
    {
        if (!g_input || !g_control_presets)
            return;
        const s32 index = chosen(arguments, g_control_presets->get_popup_presets_count());
        if (index >= 0)
            store(index);
    }
    u32 enum_values(u_vector<enum_value>& values) override
    {
        return numbered_values(values, g_control_presets ? g_control_presets->get_popup_presets_count() : 0);
    }
};

// The four values that each sensitivity preset keeps.
constexpr const char* sensitivity_values[] = {"aim_assist", "auto_aim_border", "joy_sens_x", "joy_sens_aiming_x"};

// The fixed settings of each preset, run after its four values.
constexpr const char* preset_lines[2][12] = {
    {"auto_aim_time 200", "auto_aim_speed 15", "joy_boost_max 1.5", "joy_boost_speed 0.99",
     "joy_sens_adhersion 0.5", "joy_sens_frict 0.4", "joy_sens_linear 0", "joy_sens_y_scale 0.75",
     "joy_slowdown 0.3", "joy_zone_boost 0.7", "joy_zone_peak 0.9", "joy_zone_slow 0.3"},
    {"auto_aim_time 500", "auto_aim_speed 15", "joy_boost_max 2.7", "joy_boost_speed 2",
     "joy_sens_adhersion 0.7", "joy_sens_frict 0.8", "joy_sens_linear 1", "joy_sens_y_scale 0.9",
     "joy_slowdown 0.3", "joy_zone_boost 0.9", "joy_zone_peak 0.9", "joy_zone_slow 0.17"},
};

class cmd_gamepad_sens_preset final : public preset_command {
public:
    cmd_gamepad_sens_preset() : preset_command("_gamepad_preset_sens") {}

    void execute(const char* arguments) override
    {
        char stored[status_size];
        status(stored);
        s32 preset = std::atoi(arguments[0] ? arguments : stored);
        if (preset != 0 && preset != 1)
            preset = 1;
        use_preset(preset);
        store(preset);
    }
    u32 enum_values(u_vector<enum_value>& values) override
    {
        if (grown(values.push_back(enum_value{str_shared("0"), str_shared("1")}), "console values"))
            grown(values.push_back(enum_value{str_shared("1"), str_shared("2")}), "console values");
        return values.size();
    }

private:
    static bool sensitivity_menu_active()
    {
        const char* menu = g_shell_menu->active_menu_name();
        return menu && std::strncmp(menu, "gamepad_sensetivity_menu", 24) == 0;
    }

    // Runs "<to> %f" with the value of `from`; nothing when `from` is not a
    // float variable (the player code registers them).
    static void copy_value(const char* to, const char* from)
    {
        const cmd_float* source = console()->get_float(from);
        if (source)
            console()->execute("%s %f", to, double(source->get_value()));
    }

    // Keeps the current values as the other preset, then loads this one.
    static void use_preset(s32 preset)
    {
        if (!sensitivity_menu_active())
            return;
        const s32 other = 1 - preset;
        char name[64];
        for (const char* value : sensitivity_values) {
            std::snprintf(name, sizeof(name), "preset%d_%s", other, value);
            copy_value(name, value);
        }
        for (const char* value : sensitivity_values) {
            std::snprintf(name, sizeof(name), "preset%d_%s", preset, value);
            copy_value(value, name);
        }
        for (const char* line : preset_lines[preset])
            console()->execute("%s", line);
    }
};

class cmd_set_keyboard_defs final : public command {
public:
    cmd_set_keyboard_defs() : command("keyboard_defaults", flag_enabled | flag_lower_case | flag_empty_arguments) {}

    void execute(const char*) override
    {
        if (!g_input || !g_control_presets)
            return;
        for (const bind_storage::key_bind& pair : g_control_presets->get_keyboard_defaults()) {
            const int action = g_input->action_to_id(pair.action.c_str());
            g_input->unbind_action(action, true);
            g_input->bind_action(g_input->key_to_id(pair.key.c_str()), action);
        }
    }
};

} // namespace

void cmd_register_presets()
{
    static cmd_gamepad_preset s_gamepad_preset("gamepad_preset");
    static cmd_gamepad_preset s_gamepad_preset_mp("gamepad_preset_mp");
    static cmd_popup_preset s_popup_preset;
    static cmd_gamepad_sens_preset s_gamepad_sens_preset;
    static cmd_set_keyboard_defs s_keyboard_defaults;
}

} // namespace uconsole
