#include "menu/menu_manager.h"

#include "vEdiroz/console/variables.h"

namespace {

// The menus until the menu library installs its manager: no page is ever
// shown.
class no_menus final : public umainmenu::menu_manager {};
no_menus s_no_menus;

s32 g_show_game_ui = 1;
uconsole::cmd_integer s_show_game_ui("show_game_ui", 3, &g_show_game_ui, 0, 1);

} // namespace

umainmenu::menu_manager* g_mainmenu = &s_no_menus;

namespace umainmenu {

menu_manager* menu_manager::instance()
{
    return g_mainmenu;
}

void destroy() {}
void release_render_resources() {}

} // namespace umainmenu

bool is_game_ui_enabled()
{
    return g_show_game_ui != 0;
}
