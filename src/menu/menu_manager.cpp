#include "menu/menu_manager.h"

#include "core/log/log.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The menus until the menu library installs its manager: no page is ever
// shown.
class no_menus final : public umainmenu::menu_manager {};
no_menus s_no_menus;

s32 g_show_game_ui = 1;
uconsole::cmd_integer s_show_game_ui("show_game_ui", 3, &g_show_game_ui, 0, 1);

// The page kind of quick hints, refused while they are off.
constexpr u8 hints_page_type = 3;

} // namespace

bool umainmenu::quick_hints_enabled()
{
    const uconsole::cmd_integer* variable = console() ? console()->get_integer("g_quick_hints") : nullptr;
    return !variable || variable->get_value() != 0;
}

umainmenu::menu_manager* g_mainmenu = &s_no_menus;

namespace umainmenu {

menu_manager* menu_manager::instance()
{
    return g_mainmenu;
}

ui_menu* menu_manager::show(const str_shared& menu, const gtl::weak_ptr<uobject>& owner)
{
    ui_menu* page = find(menu);
    if (!page) {
        rlog("!G menu '%s' is missing", menu.c_str());
        return nullptr;
    }
    if (page->type() == hints_page_type && !umainmenu::quick_hints_enabled())
        return nullptr;
    open_page(*page, owner);
    return page;
}

void menu_manager::hide(const str_shared& menu)
{
    const ui_menu* page = find(menu);
    if (page && page == active_menu())
        hide_active_menu();
}

bool menu_manager::is_overlay(const ui_menu* page) const
{
    for (const ui_menu* overlay : m_overlays)
        if (overlay == page)
            return true;
    return false;
}

void menu_manager::show_icon(const str_shared& menu, const gtl::weak_ptr<uobject>& owner)
{
    (void)owner;
    ui_menu* page = find(menu);
    if (page && !is_overlay(page))
        (void)grown(m_overlays.push_back(page), "menu overlays");
}

void menu_manager::hide_icon(const str_shared& menu)
{
    const ui_menu* page = find(menu);
    for (u32 i = 0; i < m_overlays.size(); ++i)
        if (m_overlays[i] == page) {
            m_overlays.erase(i);
            return;
        }
}

bool menu_manager::shown_page(str_shared& name, u8& flags)
{
    const ui_menu* active = active_menu();
    if (!active)
        return false;
    name = active->name;
    flags = active->flags;
    return true;
}

void menu_manager::set_resp_data(u32 time, bool locked, bool allowed, bool finished, bool buy, u32 cost,
                                 float buy_time, u8 buy_coeff, float buy_cost_coeff, bool ctf, u32 max_time)
{
    if (locked && !resp.locked) {
        resp_purchases = 0;
        resp_locked_at = engine.timing().engine_time();
    }
    resp = {time, locked, allowed, finished, buy, cost, buy_time, buy_coeff, buy_cost_coeff, ctf, max_time};
}

void menu_manager::set_resp_allow(bool allow, const char* caller)
{
    resp_allow = allow;
    if (respawn_screen_in_use())
        rlog("Allow respawn [%d], called from [%s]", int(allow), caller ? caller : "");
}

void install(menu_manager* menus)
{
    g_mainmenu = menus ? menus : &s_no_menus;
    urender::install_menu_drawing(menus);
}

void destroy() {}
void release_render_resources() {}

} // namespace umainmenu

bool is_game_ui_enabled()
{
    return g_show_game_ui != 0;
}
