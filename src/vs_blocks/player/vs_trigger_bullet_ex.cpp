/*
 * Keeps a table of numbered exchange objects and turns calls on its query interface into output
 * signals. Selecting an object signals the old one's deactivate output and then the new one's
 * activate output, and closing signals the deactivate output of the one still selected. The
 * objects are sized from the record, whose layout depends on the graph version, and their number
 * also decides how many pins are enumerated. current_object is loaded unchecked, so each use as an
 * index is range-checked first.
 */
#include "vs_blocks/player/vs_trigger_bullet_ex.h"

#include <cstdio>
#include <iterator>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "vEdiroz/input/input.h"

namespace vs {

namespace {

// The last version whose records describe each object, and the first whose
// records hold the objects' reserved values.
constexpr u16 described_version = 11, exchange_reserved_version = 13;

} // namespace

// The pin names count from 1 while the table counts from 0: objects[0] is "Object 1 activate".
void trigger_bullet_ex::enumerate_output_pins(output_enumerator each)
{
    // The base's "Event" is not among the exchange's pins.
    each(nomoney, "nomoney");
    each(success, "success");
    each(toomany, "toomany");
    each(finish, "finish");
    each(no_buy, "no buy (for ammo)");
    each(no_sell, "no sell (for ammo)");
    char name[40];
    for (u32 i = 0; i < objects.size(); ++i) {
        std::snprintf(name, sizeof name, "Object %u activate", i + 1);
        each(objects[i].activated, name);
        std::snprintf(name, sizeof name, "Object %u deactivate", i + 1);
        each(objects[i].deactivated, name);
    }
    each(storage_target, "target");
}

void trigger_bullet_ex::on_activate()
{
    trigger_abstract::on_activate();
    if (g_input)
        g_input->deactivate_vibration();
}

void trigger_bullet_ex::on_deactivate()
{
    if (!is_on())
        return;
    // The `none` value is far above the table's largest size, so this one test covers both no
    // selection and a stale index. current_object itself is kept, and get_selected_object still
    // reports it after closing.
    if (current_object < objects.size())
        objects[current_object].deactivated.signal();
    if (chudmanager* hud = game_hud())
        hud->bullet_exchange_hide();
    if (g_input)
        g_input->activate_vibration();
}

void trigger_bullet_ex::deactivate_trigger()
{
    if (is_on())
        on_deactivate();
}

// An index past the table leaves the old selection alone. Choosing the current object again
// signals its deactivate and then its activate output.
void trigger_bullet_ex::select_object(u32 index)
{
    if (index >= objects.size())
        return;
    if (current_object < objects.size())
        objects[current_object].deactivated.signal();
    current_object = index;
    objects[index].activated.signal();
}

void trigger_bullet_ex::activate_signal(u32 code)
{
    // The position in this array is the outcome code: 0 success, 1 nomoney, 2 toomany. The trade
    // trigger orders its codes differently, so the two tables are not interchangeable. Other codes
    // are ignored.
    const pin_output* outputs[] = {&success, &nomoney, &toomany};
    if (code < std::size(outputs))
        fire_while_on(*outputs[code]);
}

// ---- the record --------------------------------------------------------------------------------

bool trigger_bullet_ex::resize_table(u32 count, const char* key, bool& told)
{
    // `told` is shared by both counts of one load, so a record with two excessive counts logs
    // once.
    if (count > max_objects) {
        if (!told)
            rlog("!G bullet exchange [%s]: '%s' of %u is more than its %u objects: the table keeps %u", dbg_script(),
                 key, count, max_objects, max_objects);
        told = true;
        count = max_objects;
    }
    return grown(objects.resize(count), "bullet exchange's objects");
}

void trigger_bullet_ex::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    current_object = in.r_u32(0, "current_object");
    const u32 pre = in.r_u32(0, "objects_count_pre");
    bool told = false;
    // Without a table the rest of the record is left unread.
    if (in.failed() || !resize_table(pre, "objects_count_pre", told))
        return;
    char name[40];
    // Each record read stops at the end of the data, so a count larger than
    // the data ends at the failure.
    const bool per_object = version <= described_version || version >= exchange_reserved_version;
    // Runs to the stored count, not the table's size, so that surplus records are consumed and
    // "objects_count" is read from its right place. With 1030 stored, 1024 values are kept and 6
    // are read and dropped.
    for (u32 i = 0; per_object && i < pre && !in.failed(); ++i) {
        if (version <= described_version) {
            std::snprintf(name, sizeof name, "object_%u_descr", i + 1);
            (void)in.r_str(0, name);
            std::snprintf(name, sizeof name, "object_%u_name", i + 1);
            (void)in.r_str(0, name);
            std::snprintf(name, sizeof name, "object_%u_cost", i + 1);
            (void)in.r_u16(0, name);
            continue;
        }
        std::snprintf(name, sizeof name, "object_%u_reserved", i + 1);
        const u32 value = in.r_u32(0, name);
        if (i < objects.size())
            objects[i].reserved = value;
    }
    // This second count has the last word on the size: 3 before and 5 here leaves five objects,
    // the last two without a stored value.
    const u32 count = in.r_u32(0, "objects_count");
    if (!in.failed())
        (void)resize_table(count, "objects_count", told);
}

void trigger_bullet_ex::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_u32(0, "current_object", "u32", current_object);
    // Has to equal the number of reserved values written below, because the load reads that many.
    out.w_u32(0, "objects_count_pre", "u32", objects.size());
    char name[40];
    for (u32 i = 0; i < objects.size(); ++i) {
        std::snprintf(name, sizeof name, "object_%u_reserved", i + 1);
        out.w_u32(0, name, "u32", objects[i].reserved);
    }
    out.w_u32(0, "objects_count", "u32", objects.size());
}

} // namespace vs
