/*
 * Holds the engine-wide switches and passes command registration on to g_shell_libraries. The
 * guard in cmd_register() is set before that call, so a nested call returns at once.
 */
#include "vEdiroz/console/engine_commands.h"

#include "core/u_core.h"
#include "vEdiroz/engine/shell_services.h"

u32 g_commonflags = 0x4006;
u32 g_ai_mask = 0;
u32 g_ui_flags = 0;
float r_base_fov = 50.625f;
bool g_application_must_quit = false;
entities_core* (*g_entities_server_factory)() = nullptr;

str_shared menu_level_name()
{
    str_shared level = core.menu_level();
    return level.size() ? level : str_shared("000");
}

void cmd_register()
{
    static bool s_registered = false;
    if (s_registered)
        return;
    s_registered = true;
    g_shell_libraries->register_engine_commands();
}
