#pragma once
// A list box of a main-menu page (type 34, a label): a list of items, each
// a caption, a hint and an argument, of which one is selected.
//
// Only what the game fills in is here yet; the menus draw and drive it.
// Main thread, with the menus.

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "menu/controls/ui_label.h"
#include "vEdiroz/services/locale.h"

namespace umainmenu {

class ui_list_box : public ui_label {
public:
    // Bits of list_item::flags.
    static constexpr u32 item_new = 0x01;
    // Drawn at half alpha; the selection skips it.
    static constexpr u32 item_disabled = 0x02;
    // Drawn with the list box's second font.
    static constexpr u32 item_second_font = 0x20;

    struct list_item {
        locale caption;
        locale hint;
        str_shared argument;
        u32 flags = item_new;
    };

    static constexpr control_type type_number = 34;

    explicit ui_list_box(ui_menu* page = nullptr) : ui_label(page) {}

    control_type type() const override { return type_number; }
    ui_list_box* dcast_ui_list_box() override { return this; }
    // The list was filled anew (and the page opens): the base's activation.
    bool on_activate() override { return ui_label::on_activate(); }
    virtual void select_item(u32 position) { (void)position; }

    u_vector<list_item> items;
};

} // namespace umainmenu
