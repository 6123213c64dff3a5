/*
 * Frees the label records that a status strip owns.
 */
#include "menu/controls/ui_mp_controls.h"

namespace umainmenu {

ui_mp_status::~ui_mp_status()
{
    for (label_record* record : labels)
        delete record;
}

} // namespace umainmenu
