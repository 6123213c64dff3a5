#pragma once
// The main menu: the pages of the front end and of the in-game pause menu.
//
// Only what the engine shell asks of it is declared here yet; the menus fill
// in the rest. The manager is a singleton reached through mainmenu(), null
// until the menus exist: callers check it, and a missing manager shows no
// page.
//
// Threads: the main menu runs in the game half; its queries are plain reads.

#include "core/strings/str_shared.h"

namespace umainmenu {

// A page of the main menu.
class ui_menu {
public:
    str_shared name;
};

class menu_manager {
public:
    // The page currently shown, or null.
    virtual ui_menu* active_menu() = 0;

protected:
    ~menu_manager() = default;
};

} // namespace umainmenu

// Set by the menus when they are made, cleared before they go.
extern umainmenu::menu_manager* g_mainmenu;

inline umainmenu::menu_manager* mainmenu()
{
    return g_mainmenu;
}
