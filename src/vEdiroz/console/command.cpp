#include "vEdiroz/console/command.h"

#include "core/fs/storage.h"
#include "core/strings/sz.h"
#include "vEdiroz/console/console.h"

namespace uconsole {

command::command(const char* name, u8 flags) : m_name(name)
{
    set_flags(flags);
    console()->command_add(this);
}

// Looks at g_console rather than console(): a command destroyed after the
// console must not make a new one.
command::~command()
{
    if (g_console)
        g_console->command_remove(this);
}

void command::status(status_text& text)
{
    text[0] = 0;
}

void command::info(status_text& text)
{
    sz_printf(text, status_size, "no arguments");
}

u32 command::enum_values(u_vector<enum_value>& values)
{
    return values.size();
}

void command::save(const gtl::intrusive_ptr<vfs::istorage>& storage)
{
    if (!(m_flags & flag_saved) || !storage)
        return;
    status_text text;
    status(text);
    if (text[0])
        storage->w_printf("%s %s\r\n", m_name, text);
}

bool command::enabled() const
{
    return (m_flags & flag_enabled) != 0;
}

} // namespace uconsole
