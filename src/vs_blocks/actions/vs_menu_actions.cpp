/*
 * Opens and closes menu pages for a level graph through the menu manager, finding pages by name
 * each time and keeping no page pointer. A page shown as the active one holds a pointer back to
 * its block as hide listener, so the block withdraws it on deactivation, on unlink and on
 * destruction. The death page block prepares the tips first and then shows its fixed page.
 */
#include "vs_blocks/actions/vs_menu_actions.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "menu/ui_random_hint.h"
#include "objects/base/uobject.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

const str_shared& death_page()
{
    static const str_shared name("die_in_game");
    return name;
}

} // namespace

// ---- show menu -----------------------------------------------------------------------

action_show_menu::~action_show_menu()
{
    // A page can outlive the block and would otherwise keep a pointer to a destroyed listener.
    stop_listening();
}

gtl::weak_ptr<uobject> action_show_menu::get_entity() const
{
    return target_ref::get_target(target, 0, 0, 0);
}

void action_show_menu::on_activate()
{
    const gtl::weak_ptr<uobject> object = get_entity();
    if (show_only_menu) {
        mainmenu()->show_icon(menu_name, object);
        return;
    }
    // show may give no page; then nothing is listened to and no close can fire finish.
    if (umainmenu::ui_menu* page = mainmenu()->show(menu_name, object))
        page->set_hide_listener(this);
}

void action_show_menu::on_deactivate()
{
    if (show_only_menu)
        mainmenu()->hide_icon(menu_name);
    else
        mainmenu()->hide(menu_name);
    // Comes after hide, so a close reported during that call still reaches on_hide_menu and fires
    // finish.
    stop_listening();
}

void action_show_menu::stop_listening()
{
    // The page is looked up by menu_name, so the name must still be the one used in on_activate.
    umainmenu::ui_menu* page = mainmenu()->find(menu_name);
    // If another block has since become the page's listener, its registration is left alone.
    if (page && page->hide_listener() == this)
        page->set_hide_listener(nullptr);
}

void action_show_menu::unlink()
{
    stop_listening();
    action::unlink();
}

void action_show_menu::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const bool only = in.r_bool(0, "show_only_menu");
    const str_shared name = in.r_str(0, "menu_name");
    if (in.failed()) {
        rlog("!G script [%s]: damaged show menu, defaults kept", dbg_script());
        return;
    }
    show_only_menu = only;
    menu_name = name;
}

void action_show_menu::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool(0, "show_only_menu", "bool", show_only_menu);
    out.w_str(0, "menu_name", "stringz", menu_name);
}

// ---- show death menu -----------------------------------------------------------------

void action_show_death_menu::on_activate()
{
    umainmenu::menu_manager* menus = mainmenu();
    // A missing page, a missing control or one of another type skips only the tips; the show call
    // below still runs.
    if (umainmenu::ui_menu* page = menus->find(death_page()))
        if (umainmenu::ui_control* control = page->get_control_by_name(str_shared("random_hints_00")))
            if (umainmenu::ui_random_hint* tips = control->dcast_ui_random_hint()) {
                // The tips are dealt and one activated before the page opens.
                tips->init(hint_prefix, hint_range);
                tips->activate();
            }
    menus->show(death_page(), gtl::weak_ptr<uobject>());
}

void action_show_death_menu::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const str_shared prefix = in.r_str(0, "hint_prefix");
    const u8 range = in.r_u8(0, "hint_range");
    if (in.failed()) {
        rlog("!G script [%s]: damaged show death menu, defaults kept", dbg_script());
        return;
    }
    hint_prefix = prefix;
    hint_range = range;
}

void action_show_death_menu::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_str(0, "hint_prefix", "stringz", hint_prefix);
    out.w_u8(0, "hint_range", "u8", hint_range);
}

} // namespace vs
