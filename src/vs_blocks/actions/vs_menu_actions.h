#pragma once
// The blocks that open pages of the main menu from a level graph.
//
//   "actions/engine/show_menu"  action_show_menu: activation shows the page
//       "menu_name" for the first target, as the active page (listening to
//       it, so every close of the page fires "finish") or, with
//       "show_only_menu", as an overlay that never finishes. Deactivation
//       hides the page the same way and stops listening. Level data
//       "show_only_menu" (bool), "menu_name" (stringz).
//   "actions/engine/show_death_menu"  action_show_death_menu: activation
//       deals the tips "<hint_prefix>_1" .. "<hint_prefix>_<hint_range>" to
//       the page "die_in_game"'s control "random_hints_00", shows one and
//       opens the page. Signals nothing. Level data "hint_prefix"
//       (stringz), "hint_range" (u8).
//
// Damaged level data keeps the defaults, with one "!G" line. Game thread,
// like the menus.

#include "menu/menu_manager.h"
#include "objects/vs/vs_action.h"

namespace vs {

class action_show_menu : public action, public umainmenu::menu_hide_listener {
public:
    str_shared menu_name;
    bool show_only_menu = false;

    action_show_menu() : action(true) {}
    ~action_show_menu() override;

    void on_activate() override;
    void on_deactivate() override;
    void unlink() override;
    void on_hide_menu() override { finish.signal(); }

    // The first object of "target" (empty when there is none).
    gtl::weak_ptr<uobject> get_entity() const;
    block* self() { return this; }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    // Stops the shown page from telling this block of its close.
    void stop_listening();
};

class action_show_death_menu : public action {
public:
    str_shared hint_prefix{"general_hint"};
    u8 hint_range = 10;

    action_show_death_menu() : action(true) {}

    void on_activate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
