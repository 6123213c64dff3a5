#pragma once
// The control kinds by type number, the factory that makes a control of a
// number, and the control list of page and group records: the array
// "controls" of records "rec_%04d", each the u32 "type" and the kind's
// fields.
//
// The numbers are fixed by the data (menu_controls below). A kind joins
// the factory when its record is built; until then, and for the numbers
// that name only a base (17, 18) or no kind at all, a record of that
// number is skipped whole, logged once per number and page.
//
// Threads: the caller's (a page loads on the thread that reads its file).

#include "core/containers/u_vector.h"
#include "core/types.h"
#include "menu/controls/ui_control.h"

class u_archive;

namespace umainmenu {

class ui_menu;

// A kind's name in the editor's lists and its type number.
struct control_kind {
    const char* name;
    ui_control::control_type type;
};
// Every named kind of the data, ended by a row with a null name.
extern const control_kind menu_controls[];

// A new control of the number for `page` with the kind's defaults; null
// for a number whose kind is not made here.
ui_control* create_control(ui_menu* page, ui_control::control_type type);

// Appends the controls of the array "controls" to `list`, in file order
// (after_load is the caller's). Records of kinds not made are skipped with
// one "!" line per number; the list stops at its 65,535 controls, and
// where a record cannot be skipped (sections in place) it stops there,
// logged.
void load_controls(ui_menu* page, u_vector<ui_control*>& list, u_archive& archive);
// Writes the list sorted by name (byte-wise, a null name as the empty one).
void save_controls(const u_vector<ui_control*>& list, u_archive& archive);

// The Shell sort of the menus (gaps ..., 40, 13, 4, 1; an element moves
// only past strictly greater keys): controls with equal keys keep the order
// it gives them.
template <class Less>
void shell_sort(ui_control** items, u32 count, Less less)
{
    u32 gap = 1;
    while (gap < count / 3)
        gap = gap * 3 + 1;
    for (; gap > 0; gap /= 3)
        for (u32 i = gap; i < count; ++i) {
            ui_control* moving = items[i];
            u32 j = i;
            for (; j >= gap && less(moving, items[j - gap]); j -= gap)
                items[j] = items[j - gap];
            items[j] = moving;
        }
}

} // namespace umainmenu
