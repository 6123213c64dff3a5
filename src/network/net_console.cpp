/*
 * Holds the player name, the friendly-fire switch and the port in file-local variables, which the
 * console commands write and the accessor functions read. The accessors give the defaults until a
 * command changes them, even before register_commands has run.
 */
#include "network/net_console.h"

#include <cstdio>

#include "network/net_core.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/variables.h"

namespace {

constexpr u8 saved_flags = uconsole::command::flag_enabled | uconsole::command::flag_saved;

str_shared s_name("noname");
s32 s_friendly_fire = 1;
s32 s_port = net_console::protocol_port;

// "name <text>": stores the text and names the local player with it; an
// empty line changes nothing.
class c_net_name final : public uconsole::command {
public:
    c_net_name() : command("name", saved_flags) {}

    void execute(const char* arguments) override
    {
        if (!arguments[0])
            return;
        s_name = str_shared(arguments);
        // Without a core the name is just kept, and name() still returns it later.
        if (unet)
            unet->net_name(s_name);
    }
    void status(uconsole::status_text& text) override { std::snprintf(text, sizeof(text), "%s", s_name.c_str()); }
    void info(uconsole::status_text& text) override { std::snprintf(text, sizeof(text), "network player name"); }
};

} // namespace

namespace net_console {

void register_commands()
{
    static c_net_name s_name_command;
    static uconsole::cmd_integer s_friendly_fire_var("net_friendly_fire", saved_flags, &s_friendly_fire, 0, 1);
    // The range 1 to 65535 given here is what lets port() narrow to u16 without loss. Unlike the
    // other two, this name lacks flag_saved.
    static uconsole::cmd_integer s_port_var("net_port", uconsole::command::flag_enabled, &s_port, 1, 65535);
}

str_shared name()
{
    return s_name;
}

bool friendly_fire()
{
    return s_friendly_fire != 0;
}

u16 port()
{
    return u16(s_port);
}

} // namespace net_console
