/*
 * Builds the class rank widget, naming its two labels, which are given no page.
 */
#include "menu/controls/ui_widgets.h"

namespace umainmenu {

ui_net_class_rank::ui_net_class_rank(ui_menu* page) : ui_control(page), rank_label(nullptr), person_label(nullptr)
{
    rank_label.name(str_shared("rank_label"));
    person_label.name(str_shared("person_label"));
}

} // namespace umainmenu
