#pragma once
// The codes of the events that the main menu's pages and the trade screens
// hand to the level's menu-event triggers (clevel::on_menu_event). The
// pages name their own codes; the level passes them on unread.

namespace umainmenu {

enum emenu_events : int {};

} // namespace umainmenu
