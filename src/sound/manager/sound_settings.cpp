// The sound system's console variables and commands.

#include "sound/manager/sound_settings_local.h"

#include <algorithm>
#include <cstdio>

#include "core/strings/sz.h"
#include "sound/manager/sound_manager_impl.h"
#include "vEdiroz/console/variables.h"

namespace {

constexpr u8 sound_var_flags = uconsole::command::flag_enabled | uconsole::command::flag_lower_case;
// The volumes add a flag to the common set and the saved ones add one more, so a change to
// sound_var_flags reaches every variable and command here.
constexpr u8 sound_volume_flags = sound_var_flags | uconsole::command::flag_16;
constexpr u8 saved_volume_flags = sound_volume_flags | uconsole::command::flag_saved;

uconsole::c_fp s_master_headroom("s_master_headroom", sound_var_flags, 0.0f, 1.0f, 0.9f);
uconsole::c_fp s_hdr_lmin_top("s_hdr_lmin_top", sound_var_flags, 0.0f, 1000.0f, 85.0f);
uconsole::c_fp s_hdr_release_speed("s_hdr_release_speed", sound_var_flags, 0.0f, 1000.0f, 200.0f);
uconsole::c_fp s_hdr_lsize("s_hdr_lsize", sound_var_flags, 0.0f, 1000.0f, 75.0f);
// Registered so that configurations which set them are understood; the
// mix reads none of them.
uconsole::c_fp s_hdr_cutoff("s_hdr_cutoff", sound_var_flags, 0.0f, 1000.0f, 10.0f);
uconsole::c_int s_hdr_graph("s_hdr_graph", sound_var_flags, 0, 1, 0);
uconsole::c_int s_dbg_portals("s_dbg_portals", sound_var_flags, 0, 1, 0);
uconsole::c_int s_dbg_peak_meter("s_dbg_peak_meter", sound_var_flags, 0, 1, 0);

// A bus's user volume: the float command's range with its 0.001 slack,
// printed with two decimals, offered in steps of 5 %. The value is the
// update's: it is stored under the update lock.
class cmd_sound_volume final : public uconsole::cmd_float {
public:
    // The base works on the float it is given, not on a copy: `volume` must point into the
    // manager's state and live as long as the command does.
    cmd_sound_volume(const char* name, u8 flags, sound_manager& manager, float* volume)
        : cmd_float(name, flags, volume, 0.0f, 1.0f), m_manager(manager)
    {
    }

    void execute(const char* arguments) override
    {
        // Taken before the base parses and stores, so an update under the same lock works with one
        // volume from start to end. The mutex is recursive: a console line run by a thread that
        // already holds it does not block on itself.
        threading::scoped_lock<threading::mutex> hold(m_manager.update_lock());
        cmd_float::execute(arguments);
    }

    void status(uconsole::status_text& text) override { sz_printf(text, uconsole::status_size, "%0.2f", *m_value); }
    u32 enum_values(u_vector<uconsole::enum_value>& values) override
    {
        // Counting whole percents keeps rounding errors from adding up as a float step of 0.05
        // would. The loop gives 21 entries, both ends included; k = 35 becomes the value "0.35"
        // with the caption "35". The value has the two decimals that status prints, so the current
        // setting can match an entry's text.
        for (u32 k = 0; k <= 100; k += 5) {
            char value[16];
            char caption[16];
            sz_printf(value, sizeof(value), "%0.2f", float(k) / 100.0f);
            sz_printf(caption, sizeof(caption), "%u", k);
            // An entry that cannot be added ends the list: the caller keeps those that went in
            // before it.
            if (!values.push_back(uconsole::enum_value{str_shared(value), str_shared(caption)}))
                break;
        }
        return values.size();
    }

private:
    sound_manager& m_manager;
};

// The requested sound language; it takes effect when the manager applies it.
class cmd_lang_sound final : public uconsole::command {
public:
    explicit cmd_lang_sound(sound_manager& manager)
        : command("lang_sound", sound_var_flags | uconsole::command::flag_saved), m_manager(manager)
    {
    }

    void execute(const char* arguments) override
    {
        // Null arguments leave the requested language as it was.
        if (arguments)
            m_manager.language(arguments);
    }
    void status(uconsole::status_text& text) override
    {
        // Prints the requested language, which differs from the one in use until the manager has
        // applied the request.
        sz_printf(text, uconsole::status_size, "%s", m_manager.language_target().c_str());
    }
    void info(uconsole::status_text& text) override { sz_printf(text, uconsole::status_size, "<language_sound #>"); }

private:
    sound_manager& m_manager;
};

} // namespace

// Declared outside the unnamed namespace because the header names it. Holding the commands as
// members ties them together: they are made in one step and go in one step.
class sound_commands {
public:
    // The index into the user volumes is 0 for the master, 1 for music, 2 for effects and 3 for
    // dialogs. "volume" and "s_master_volume" share the float at index 0, so setting either
    // changes what both print; only the second carries the saved flag.
    explicit sound_commands(sound_manager& manager)
        : volume("volume", sound_volume_flags, manager, &manager.m_buses.user[0]),
          master("s_master_volume", saved_volume_flags, manager, &manager.m_buses.user[0]),
          music("s_music_volume", saved_volume_flags, manager, &manager.m_buses.user[1]),
          effects("s_effects_volume", saved_volume_flags, manager, &manager.m_buses.user[2]),
          dialogs("s_dialogs_volume", saved_volume_flags, manager, &manager.m_buses.user[3]), language(manager)
    {
    }

    cmd_sound_volume volume;
    cmd_sound_volume master;
    cmd_sound_volume music;
    cmd_sound_volume effects;
    cmd_sound_volume dialogs;
    cmd_lang_sound language;
};

// The delete has to stand where sound_commands is a complete type. Code that sees only the
// header's forward declaration could not run the members' destructors.
void sound_commands_deleter::operator()(sound_commands* commands) const
{
    delete commands;
}

// The commands hold a reference to the manager and pointers into its buses, so the returned
// pointer must be reset before the manager's state goes.
sound_commands_ptr make_sound_commands(sound_manager& manager)
{
    return sound_commands_ptr(new sound_commands(manager));
}

namespace sound_settings {

float master_headroom()
{
    return s_master_headroom.get_value();
}

float hdr_lmin_top()
{
    return s_hdr_lmin_top.get_value();
}

float hdr_release_speed()
{
    return s_hdr_release_speed.get_value();
}

float hdr_lsize()
{
    // The variable's range begins at 0, so the floor is applied on reading: 0.25 gives 1, while 75
    // stays 75.
    return std::max(s_hdr_lsize.get_value(), 1.0f);
}

} // namespace sound_settings
