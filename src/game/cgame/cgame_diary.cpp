// The diary page: the open levels of the running edition with their notes.

#include "core/log/log.h"
#include "core/strings/name_tables.h"
#include "core/strings/sz.h"
#include "core/u_core.h"
#include "game/cgame/cgame.h"
#include "menu/menu_manager.h"
#include "menu/ui_list_box.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using list_box = umainmenu::ui_list_box;

// Appends an item; its position, or the list's size when it is full.
u32 add_item(list_box& box, const str_shared& caption, const str_shared& hint, const str_shared& argument,
             u32 flags)
{
    // Read before the push, so it is the index the new item will take.
    const u32 position = box.items.size();
    list_box::list_item item;
    item.caption = locale{caption, 0};
    item.hint = locale{hint, 0};
    item.argument = argument;
    item.flags = flags;
    (void)grown(box.items.push_back(item), "diary page");
    return position;
}

str_shared note_label(u32 k)
{
    // The number shown is one higher than the index: k = 0 gives "diary_note_1". The longest
    // result is 11 characters plus 10 digits and the terminator, 22 bytes, so it fits the buffer.
    char label[32];
    sz_printf(label, sizeof(label), "diary_note_%u", k + 1);
    return str_shared(label);
}

} // namespace

const u_vector<diary_level_rec>& cgame::diary_levels(const str_shared& edition) const
{
    // Every edition other than "Tuvo", an empty one included, gets the first table.
    return edition == str_shared("Tuvo") ? m_diary_second : m_diary_first;
}

void cgame::fill_diary_menu(umainmenu::ui_menu* page) const
{
    // A null page, a page without the list box or a control of another kind ends the call with
    // nothing changed, the pending note request included.
    umainmenu::ui_control* control = page ? page->get_control_by_name(menu_names()->list_box) : nullptr;
    list_box* box = control ? control->dcast_ui_list_box() : nullptr;
    if (!box)
        return;
    if (!g_level) {
        rlog("!P diary: no level, the page is left as it is");
        return;
    }
    const str_shared placeholder("diary_not_collected");
    // Emptied first, because the positions used for the selection are counted from the start of
    // this fill.
    box->items.release();
    const str_shared level = g_level->name();
    // -1 means that no note was added, so there is nothing to jump to and the selection falls back
    // to the running level.
    if (diary_added_note == -1)
        diary_show_request = 0;
    u32 selected = 0;
    const u_vector<diary_level_rec>& table = diary_levels(core.edition());
    // In this mode active_entries gets the placeholder and missing notes are recognised by that
    // text. Otherwise the missing ones are counted and added after the collected ones.
    const bool placeholder_mode = core.edition() == str_shared("Oska");
    u_vector16<str_shared> texts;
    u_vector<u32> ids;
    for (u32 i = 0; i < table.size(); ++i) {
        const diary_level_rec& record = table[i];
        // The first closed level ends the page, so the table's order decides what is listed.
        if (!is_level_open(record.name))
            break;
        const u32 level_item = add_item(*box, record.title, record.text, record.chapter_title, list_box::item_new);
        texts.clear();
        ids.clear();
        u32 count = 0;
        u32 total = 0;
        record.active_entries(texts, ids, count, total, placeholder_mode ? &placeholder : nullptr);
        // Bounded by both arrays as well as the count, since each is indexed with k.
        for (u32 k = 0; k < count && k < texts.size() && k < ids.size(); ++k) {
            const bool missing = texts[k] == placeholder;
            const str_shared label = missing ? placeholder : note_label(k);
            const u32 flags = missing ? list_box::item_new | list_box::item_disabled | list_box::item_second_font
                                      : list_box::item_new | list_box::item_second_font;
            const u32 note_item = add_item(*box, label, texts[k], label, flags);
            if (diary_show_request != 0 && ids[k] == u32(diary_added_note))
                selected = note_item;
        }
        // Used only without a note request. If nothing matches, selected stays 0, the page's first
        // item.
        if (diary_show_request == 0 && level == record.name)
            selected = level_item;
        // With count 2 and total 5 this adds three disabled placeholder lines.
        if (count < total && !placeholder_mode)
            for (u32 k = count; k < total; ++k)
                add_item(*box, placeholder, placeholder, placeholder,
                         list_box::item_new | list_box::item_disabled | list_box::item_second_font);
        // A blank disabled line separates the levels; the table's last record gets none.
        if (i + 1 < table.size())
            add_item(*box, str_shared(), str_shared(), str_shared(), list_box::item_new | list_box::item_disabled);
    }
    (void)box->on_activate();
    box->select_item(selected);
    // Cleared once used, so the next fill selects the running level instead of jumping to the same
    // note again.
    diary_show_request = 0;
    diary_added_note = -1;
}
