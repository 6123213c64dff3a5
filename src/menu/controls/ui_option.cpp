/*
 * Builds the option controls with their icons on the control's own page, and loads an arrowed
 * control's icons together with its button part.
 */
#include "menu/controls/ui_option.h"

namespace umainmenu {

ui_arrowed_control::ui_arrowed_control(ui_menu* page) : ui_option(page), left_arrow(page), right_arrow(page) {}

void ui_arrowed_control::force_load()
{
    left_arrow.force_load();
    right_arrow.force_load();
    ui_button::force_load();
}

ui_progress_control::ui_progress_control(ui_menu* page) : ui_arrowed_control(page), segment(page) {}

ui_check_control::ui_check_control(ui_menu* page) : ui_option(page), checked_item(page), unchecked_item(page) {}

} // namespace umainmenu
