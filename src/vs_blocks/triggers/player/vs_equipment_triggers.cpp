/*
 * Turns reports about the player's mask, night vision, charger and filters into output signals,
 * and answers "check" from what is known now. The gas-mask and night-vision checks feed a 0 or 1
 * to their own trigger(), the charger's goes out through the player's notices, and the filter
 * check uses the mask time kept from the last report. Loaders let the base read first, take their
 * own fields into locals and adopt them together, so a failed read leaves the earlier values;
 * savers write the fields in the same order.
 */
#include "vs_blocks/triggers/player/vs_equipment_triggers.h"

#include <cmath>

#include "core/archive/u_archive.h"
#include "game/items/battery/charger.h"
#include "game/items/battery/nightvision.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "objects/base/cplayer.h"

namespace vs {

namespace {

// "trigger_on_wear" of the gas-mask and night-vision triggers.
bool read_on_wear(block& item, u_archive& in, bool& on_wear, const char* what)
{
    // Read into a local, so that a failed read leaves on_wear as the caller had it.
    const bool read = in.r_bool(0, "trigger_on_wear");
    if (in.failed()) {
        log_damaged_settings(item, what);
        return false;
    }
    on_wear = read;
    return true;
}

} // namespace

// ---- trigger_gasmask ----

void trigger_gasmask::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_gasmask::enumerate_output_pins(output_enumerator each)
{
    each(event, "Event");
    each(target, "Target");
    each(begin, "Begin");
}

void trigger_gasmask::trigger_begin(int value)
{
    // Both sides are bools, so one test serves both modes: with trigger_on_wear clear, value 0
    // gives false == false and fires, while value 1 does not.
    if ((value != 0) == trigger_on_wear)
        fire_while_on(begin);
}

void trigger_gasmask::trigger(int value)
{
    if ((value != 0) == trigger_on_wear)
        fire_while_on(event);
}

void trigger_gasmask::on_check()
{
    const cplayer* player = heard();
    if (!player)
        return;
    // No mask, a mask with no health left and one not activated all count as 0, so with
    // trigger_on_wear clear the check fires "Event" even for a player who has no mask.
    const gasmask* mask = player->gasmask_item();
    trigger(mask && mask->health > 0 && player->gasmask_activated() ? 1 : 0);
}

void trigger_gasmask::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    read_on_wear(*this, in, trigger_on_wear, "gas mask trigger settings");
}

void trigger_gasmask::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_bool(0, "trigger_on_wear", "bool", trigger_on_wear);
}

// ---- trigger_nightvision ----

void trigger_nightvision::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_nightvision::trigger(int value)
{
    if ((value != 0) == trigger_on_wear)
        fire_while_on(event);
}

void trigger_nightvision::on_check()
{
    // Without a player, a device or an inventory there is no answer at all, rather than a 0: a
    // trigger waiting for night vision to go off stays silent for a player who has no device.
    const cplayer* player = heard();
    const nightvision* vision = player ? player->nightvision_item() : nullptr;
    const inventory* items = vision ? player->player_inventory() : nullptr;
    // On as the hands' state says, or as the worn device says when its own
    // action put it on.
    if (items)
        trigger(items->is_nightvision() || (vision->is_activated() && vision->switched()) ? 1 : 0);
}

void trigger_nightvision::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    read_on_wear(*this, in, trigger_on_wear, "night vision trigger settings");
}

void trigger_nightvision::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_bool(0, "trigger_on_wear", "bool", trigger_on_wear);
}

// ---- trigger_charger ----

void trigger_charger::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_charger::enumerate_output_pins(output_enumerator each)
{
    each(at_or_below_min, "<= min");
    each(above_min, "> min");
    each(reached_max, "<= max");
    each(left_max, "> max");
}

void trigger_charger::trigger(float old_voltage, float new_voltage)
{
    if (!is_on())
        return;
    // Each test needs the old and the new voltage on different sides of a bound, so a steady
    // voltage fires nothing. One jump can cross both: with min 0 and max 1, going from 0 to 1
    // fires above_min and then reached_max.
    if (new_voltage <= min && old_voltage > min)
        at_or_below_min.signal();
    if (new_voltage > min && old_voltage <= min)
        above_min.signal();
    if (new_voltage >= max && old_voltage < max)
        reached_max.signal();
    if (new_voltage < max && old_voltage >= max)
        left_max.signal();
}

void trigger_charger::on_check()
{
    cplayer* player = heard();
    const charger* battery = player ? player->charger_item() : nullptr;
    if (!battery)
        return;
    // Two pretended changes, one from each end of the range, make the edge tests in trigger() tell
    // a standing charge. With min 0.2, max 0.8 and charge 0.5, 0 -> 0.5 fires above_min and 1 ->
    // 0.5 fires left_max.
    const float charge = battery->charge();
    player->notify_charger(0, charge);
    player->notify_charger(1, charge);
}

void trigger_charger::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    const float read_min = in.r_fp32(0, "min");
    const float read_max = in.r_fp32(0, "max");
    // Comparisons with NaN are false, so such a bound would silence its outputs; one bad bound
    // rejects the pair.
    if (in.failed() || std::isnan(read_min) || std::isnan(read_max)) {
        log_damaged_settings(*this, "charger trigger bounds");
        return;
    }
    min = read_min;
    max = read_max;
}

void trigger_charger::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_fp32(0, "min", "fp32", min);
    out.w_fp32(0, "max", "fp32", max);
}

// ---- trigger_out_of_filters ----

void trigger_out_of_filters::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_out_of_filters::trigger(u32 filters_time, u32 mask_time)
{
    if (!is_on())
        return;
    // Kept whatever "filter" says, as on_check has no report of its own to take the mask's time
    // from.
    filter_time = mask_time;
    const u32 watched = filter ? mask_time : filters_time;
    // Onto the border from above it: a time that jumps over the border,
    // or one that was on it already, does not fire.
    if (last_time > watched && watched == border_time && last_time > border_time)
        event.signal();
    // Kept even when nothing fired. With the border at 10, 12 then 10 fires, a second 10 does not,
    // and 12 then 9 passes without firing. The starting no_time is above any other value, so a
    // first report of 10 fires too.
    last_time = watched;
}

void trigger_out_of_filters::on_check()
{
    if (filter && border_time == filter_time)
        event.signal();
}

void trigger_out_of_filters::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    const u32 read_border = in.r_u32(0, "border_time");
    const bool read_filter = in.r_bool(0, "filter");
    if (in.failed()) {
        log_damaged_settings(*this, "out of filters trigger settings");
        return;
    }
    border_time = read_border;
    filter = read_filter;
}

void trigger_out_of_filters::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_u32(0, "border_time", "u32", border_time);
    out.w_bool(0, "filter", "bool", filter);
}

void trigger_out_of_filters::load_active(u_archive& in, u16 version)
{
    // These are running values, not settings: without last_time a loaded game would take the next
    // report for the first one and could fire again on a border already reached.
    trigger_abstract::load_active(in, version);
    const u32 read_last = in.r_u32(0, "_last_time");
    const u32 read_filter = in.r_u32(0, "_filter_time");
    if (in.failed()) {
        log_damaged_settings(*this, "out of filters trigger state");
        return;
    }
    last_time = read_last;
    filter_time = read_filter;
}

void trigger_out_of_filters::save_active(u_archive& out) const
{
    trigger_abstract::save_active(out);
    out.w_u32(0, "_last_time", "u32", last_time);
    out.w_u32(0, "_filter_time", "u32", filter_time);
}

} // namespace vs
