/*
 * Lets the console edit, list and save the key bindings held by g_input. The commands translate
 * names to ids through the manager and keep no state of their own. Saving writes the bindings as
 * console lines in the same form that bind parses, so running those lines again rebuilds them.
 * Without a manager, the commands do nothing when executed.
 */
#include "vEdiroz/input/input_commands.h"

#include <cstdio>

#include "core/fs/storage.h"
#include "core/log/log.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/input/input.h"

namespace {

using uconsole::command;

// Console binding covers the keyboard and the mouse; controller keys are
// bound by the presets and the option screens.
constexpr int last_console_key = 256;

class cmd_bind final : public command {
public:
    cmd_bind() : command("bind", flag_enabled | flag_lower_case | flag_saved) {}

    void execute(const char* arguments) override
    {
        if (!g_input)
            return;
        char action[256] = {};
        char key_name[256] = {};
        // The width 255 leaves room for the terminator in each 256-byte buffer.
        if (std::sscanf(arguments, "%255s %255s", action, key_name) < 1)
            return;
        const int key = g_input->key_to_id(key_name);
        if (key > last_console_key)
            return;
        // An unknown action name resolves to 0, the value of an unbound key, so the key loses its
        // binding.
        g_input->bind_action(key, g_input->action_to_id(action));
    }

    void save(const gtl::intrusive_ptr<vfs::istorage>& storage) override
    {
        if (!storage)
            return;
        // Written first so that replaying the lines starts from empty bindings; otherwise a key
        // the player had cleared would keep whatever it was bound to before.
        storage->w_printf("unbindall\r\n");
        if (!g_input)
            return;
        u32 count = 0;
        const u32* bindings = g_input->get_bindings(count);
        for (int key = 0; key <= last_console_key && u32(key) < count; ++key)
            if (bindings[key])
                storage->w_printf("bind %s %s\r\n", g_input->id_to_action(int(bindings[key])),
                                  g_input->id_to_key(key));
    }
};

class cmd_unbind final : public command {
public:
    cmd_unbind() : command("unbind", flag_enabled | flag_lower_case | flag_empty_arguments | flag_saved) {}

    void execute(const char* arguments) override
    {
        // False extends this to controller keys, which bind itself does not reach. An unknown name
        // gives action 0 and changes nothing, since only slots already 0 match.
        if (g_input)
            g_input->unbind_action(g_input->action_to_id(arguments), false);
    }
};

class cmd_unbind_all final : public command {
public:
    cmd_unbind_all() : command("unbindall", flag_enabled | flag_lower_case | flag_empty_arguments | flag_saved) {}

    void execute(const char*) override
    {
        if (g_input)
            g_input->unbind_all();
    }
};

class cmd_list_actions final : public command {
public:
    cmd_list_actions() : command("list_actions", flag_enabled | flag_lower_case | flag_empty_arguments | flag_saved)
    {
    }

    void execute(const char*) override
    {
        const u_token* actions = g_input ? g_input->get_action_names() : nullptr;
        if (!actions)
            return;
        for (const u_token* row = actions; row->name; ++row)
            rlog("-%s", row->name);
    }
};

} // namespace

void cmd_register_input()
{
    // Static storage keeps the commands alive after this function returns, as the server is given
    // their addresses. The console must exist by now: its pointer is used unchecked.
    static cmd_bind bind;
    static cmd_unbind unbind;
    static cmd_unbind_all unbind_all;
    static cmd_list_actions list_actions;
    uconsole::server* server = console();
    server->command_add(&bind);
    server->command_add(&unbind);
    server->command_add(&unbind_all);
    server->command_add(&list_actions);
}
