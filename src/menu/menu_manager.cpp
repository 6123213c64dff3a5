#include "menu/menu_manager.h"

#include "vEdiroz/console/variables.h"

umainmenu::menu_manager* g_mainmenu = nullptr;

namespace {

s32 g_show_game_ui = 1;
uconsole::cmd_integer s_show_game_ui("show_game_ui", 3, &g_show_game_ui, 0, 1);

} // namespace

namespace umainmenu {

void destroy() {}
void release_render_resources() {}

} // namespace umainmenu

bool is_game_ui_enabled()
{
    return g_show_game_ui != 0;
}
