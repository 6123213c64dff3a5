/*
 * Turns type numbers into control objects and moves a control list between memory and an archive.
 * Loading reads a record's type, has create_control make the object and lets that object read the
 * rest of the same record. Saving sorts a copy of the list by name and writes each type ahead of
 * the control's own fields. The type has to come first, because it decides which class reads what
 * follows.
 */
#include "menu/controls/control_factory.h"

#include <cstring>
#include <new>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "menu/controls/ui_button.h"
#include "menu/controls/ui_frame.h"
#include "menu/controls/ui_group_control.h"
#include "menu/controls/ui_hint.h"
#include "menu/controls/ui_icon.h"
#include "menu/controls/ui_label.h"
#include "menu/controls/ui_local_label.h"
#include "menu/controls/ui_quad_frame.h"
#include "menu/ui_menu.h"

namespace umainmenu {

// A row here does not mean that create_control makes the kind: "buttons" (3) is made,
// "bind_buttons" (8) is not.
const control_kind menu_controls[] = {
    {"labels", 1},        {"bind_labels", 2},    {"buttons", 3},         {"checks", 4},
    {"lists", 5},         {"progress", 6},       {"icons", 7},           {"bind_buttons", 8},
    {"hints", 9},         {"hints_pages", 10},   {"hint_frames", 13},    {"random_hints", 14},
    {"timers", 15},       {"groups", 19},        {"scrollers", 20},      {"ammo_infos", 23},
    {"bars", 25},         {"local_labels", 29},  {"faded_labels", 30},   {"menu_sounds", 31},
    {"text_inputs", 32},  {"timer_buttons", 33}, {"list_box", 34},       {"mp_status", 35},
    {"mp_friends", 36},   {"mp_chat", 37},       {"mp_summary", 38},     {"gamma_icon_bars", 43},
    {nullptr, 0},
};

namespace {

// A null page and a null name both give the empty string, since the result goes to a %s, which
// must not get a null.
const char* page_name(const ui_menu* page)
{
    return page && page->name.c_str() ? page->name.c_str() : "";
}

// The numbers already reported for one list, so that each is logged once.
class reported_types {
public:
    // True the first time the number is seen.
    bool first(u32 type)
    {
        for (u32 seen : m_types)
            if (seen == type)
                return false;
        (void)grown(m_types.push_back(type), "menu control types");
        // A number that could not be stored still counts as new, so it may be logged again.
        return true;
    }

private:
    u_vector<u32> m_types;
};

const char* name_of(const ui_control* control)
{
    const char* text = control->name().c_str();
    return text ? text : "";
}

} // namespace

// Null comes back for an unlisted number and also for a failed allocation; load_controls handles
// both as a kind that is not made.
ui_control* create_control(ui_menu* page, ui_control::control_type type)
{
    switch (type) {
    case ui_label::type_number:
        return new (std::nothrow) ui_label(page);
    case ui_bind_label::type_number:
        return new (std::nothrow) ui_bind_label(page);
    case ui_button::type_number:
        return new (std::nothrow) ui_button(page);
    case ui_icon::type_number:
        return new (std::nothrow) ui_icon(page);
    case ui_hint_frame::type_number:
        return new (std::nothrow) ui_hint_frame(page);
    case ui_hint::type_number:
        return new (std::nothrow) ui_hint(page);
    case ui_group_control::type_number:
        return new (std::nothrow) ui_group_control(page);
    case ui_quad_frame::type_number:
        return new (std::nothrow) ui_quad_frame(page);
    case ui_local_label::type_number:
        return new (std::nothrow) ui_local_label(page);
    case ui_faded_label::type_number:
        return new (std::nothrow) ui_faded_label(page);
    default:
        return nullptr;
    }
}

void load_controls(ui_menu* page, u_vector<ui_control*>& list, u_archive& archive)
{
    auto rows = archive.r_array(0, "controls", "rec_%04d");
    if (!rows)
        return;
    reported_types reported;
    for (auto* row = rows->next(); *row; row = rows->next()) {
        const u32 type = (**row).r_u32(0, "type");
        ui_control* control = create_control(page, type);
        if (!control) {
            if (rows->current_is_parent()) {
                rlog("! menu page '%s': control type %u is not made here and its record cannot be skipped; "
                     "the controls after it are not read",
                     page_name(page), type);
                return;
            }
            if (reported.first(type))
                rlog("! menu page '%s': control type %u is not made here, its records are skipped", page_name(page),
                     type);
            continue;
        }
        control->load(**row);
        if (!list.push_back(control)) {
            rlog("! menu page '%s': more than %u controls, the rest are not read", page_name(page),
                 unsigned(list.size()));
            // The list did not take the control, so it still belongs to this function and would
            // leak without the delete.
            delete control;
            return;
        }
    }
}

void save_controls(const u_vector<ui_control*>& list, u_archive& archive)
{
    u_vector<ui_control*> sorted;
    // When the copy fails nothing is written, not even an empty array.
    if (!grown(sorted.assign(list.begin(), list.end()), "menu controls"))
        return;
    // Only the copy is reordered. With 15 controls the gaps are 13, 4 and 1, with 14 they are 4
    // and 1. The long jumps can make controls of equal names change places.
    shell_sort(sorted.data(), sorted.size(),
               [](const ui_control* a, const ui_control* b) { return std::strcmp(name_of(a), name_of(b)) < 0; });
    auto rows = archive.w_array(0, "controls", "rec_%04d", sorted.size());
    for (ui_control* control : sorted) {
        u_archive& row = **rows->next();
        row.w_u32(0, "type", "u32", control->type());
        control->save(row);
    }
}

} // namespace umainmenu
