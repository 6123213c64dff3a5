/*
 * Runs the trader's side of a trade scene: it opens and closes the screen its trade type selects,
 * and answers that screen's questions about the offer. The objects have fixed numbers, but the
 * screens see only `offered`, an ascending list of the numbers that are enabled and linked, or
 * enabled later by a pin. get_object, select_object and current_object therefore use positions in
 * that list, while enable_object and disable_object use object numbers. The list is derived and
 * not saved; it is rebuilt when the output pins are enumerated and when a trigger that is on is
 * linked. The screens keep a plain pointer to the trigger, so it is withdrawn on unlink and on
 * destruction.
 */
#include "vs_blocks/player/vs_trigger_trade.h"

#include <algorithm>
#include <cstdio>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "objects/base/uobject.h"
#include "objects/vs/entity_link_field.h"
#include "vEdiroz/input/input.h"
#include "vs_blocks/player/player_blocks.h"

namespace vs {

namespace {

// The first version whose records hold the trade type and the objects'
// reserved values.
constexpr u16 trade_type_version = 13, reserved_version = 9;
constexpr u32 preset_limit = 0xFFFF;

} // namespace

trigger_trade::trigger_trade()
{
    // The record holds no enabled flags, so each object starts enabled and only the pins change
    // that.
    enabled.fill(true);
}

namespace {

// The screens hold a plain pointer: a trigger that goes is taken from them
// first.
void release_screens(const itrigger_trade* trigger)
{
    if (chudmanager* hud = game_hud()) {
        hud->trade_deal().drop_trigger(trigger);
        hud->bullet_exchange().drop_trigger(trigger);
    }
}

} // namespace

trigger_trade::~trigger_trade() { release_screens(this); }

// Names count from 1 and indices from 0, so "Enable Object 1" is enable_inputs[0]. Only the first
// object_count entries become pins, which means the table has to be sized before its pins are
// enumerated.
void trigger_trade::enumerate_input_pins(input_enumerator each)
{
    trigger_abstract::enumerate_input_pins(each);
    each(preset_up, "Trade preset +");
    each(preset_down, "Trade preset -");
    char name[32];
    for (u32 i = 0; i < object_count; ++i) {
        std::snprintf(name, sizeof name, "Enable Object %u", i + 1);
        each(enable_inputs[i], name);
        std::snprintf(name, sizeof name, "Disable Object %u", i + 1);
        each(disable_inputs[i], name);
    }
}

void trigger_trade::enumerate_output_pins(output_enumerator each)
{
    // The base's "Event" is not among the trader's pins.
    each(nomoney, "nomoney");
    each(success, "success");
    each(toomany, "toomany");
    each(finish, "finish");
    each(the_same, "the same");
    each(no_buy, "no buy (for ammo)");
    each(no_sell, "no sell (for ammo)");
    char name[40];
    for (u32 i = 0; i < object_count; ++i) {
        std::snprintf(name, sizeof name, "Object %u activate", i + 1);
        each(object_activate[i], name);
        std::snprintf(name, sizeof name, "Object %u deactivate", i + 1);
        each(object_deactivate[i], name);
    }
    each(reserved, "");
    each(storage_target, "target");
    each(customize_start, "customize start");
    each(customize_finish, "customize finish");
    each(customize_point, "customize point");
    each(object_browse, "object browse");
    each(customize_browse, "customize browse");
    each(context_browse, "context browse");
    each(trade_start, "trade start");
    each(trade_finish, "trade finish");
    each(customize_cat_browse, "customize cat browse");
    for (u32 i = 0; i < object_count; ++i) {
        std::snprintf(name, sizeof name, "Object %u", i + 1);
        each(objects[i], name);
    }
    each(customize_price_entity, "customize price entity");
    // The offer depends on which object outputs have links, so it is worked out again once the
    // pins have been listed.
    rebuild_offered();
}

// ---- the offered list --------------------------------------------------------------------------

void trigger_trade::rebuild_offered()
{
    // Walking the numbers upwards leaves the list sorted, which the binary search in enable_object
    // relies on. If the list cannot grow, the offer stays with the entries added so far.
    offered.clear();
    for (u32 i = 0; i < object_count; ++i)
        if (enabled[i] && objects[i].size() && !grown(offered.push_back(i), "trade trigger's offer"))
            return;
}

// Takes an object number and inserts it in order: with {0, 2, 5} on offer, enabling 3 gives {0, 2,
// 3, 5}, and enabling 2 again changes nothing. Positions after the insertion move up by one.
void trigger_trade::enable_object(u32 index)
{
    if (index >= object_count)
        return;
    enabled[index] = true;
    u32* at = std::lower_bound(offered.begin(), offered.end(), index);
    if (at != offered.end() && *at == index)
        return;
    (void)grown(offered.insert(u32(at - offered.begin()), index), "trade trigger's offer");
}

void trigger_trade::disable_object(u32 index)
{
    // No range check is needed, because the index is used only after it has matched an entry of
    // the list.
    for (u32 i = 0; i < offered.size(); ++i)
        if (offered[i] == index) {
            offered.erase(i);
            enabled[index] = false;
            return;
        }
}

void trigger_trade::on_preset_up()
{
    // The preset stops at both ends and does not wrap: 65535 stays 65535 here, and 0 stays 0 in
    // on_preset_down.
    trade_preset = std::min(trade_preset + 1, preset_limit);
}

void trigger_trade::on_preset_down()
{
    if (trade_preset > 0)
        --trade_preset;
}

// ---- opening and closing -----------------------------------------------------------------------

void trigger_trade::on_activate()
{
    trigger_abstract::on_activate();
    customising = false;
    chudmanager* hud = game_hud();
    if (!hud)
        return;
    // trade_type picks the screen here and again in on_deactivate, so it must not change while a
    // screen is open, or the wrong one would be hidden.
    if (trade_type)
        hud->bullet_exchange_show(this);
    else
        hud->trade_deal_show(this);
    if (g_input)
        g_input->deactivate_vibration();
}

void trigger_trade::on_deactivate()
{
    if (!is_on())
        return;
    chudmanager* hud = game_hud();
    if (hud) {
        if (trade_type)
            hud->bullet_exchange_hide();
        else
            hud->trade_deal_hide();
    }
    // Outside the HUD test on purpose of order: vibration comes back even when there is no HUD,
    // and the weapons are refreshed only after the screen is hidden.
    if (g_input)
        g_input->activate_vibration();
    if (hud)
        hud->update_player_weapons(level_cplayer());
}

void trigger_trade::deactivate_trigger()
{
    if (is_on())
        on_deactivate();
}

void trigger_trade::unlink()
{
    // The screens let go of the trigger before the base takes its links apart.
    release_screens(this);
    trigger_abstract::unlink();
}

void trigger_trade::link()
{
    // Links may differ from those the list was built with, so a trigger that is already on
    // refreshes its offer before the base links.
    if (is_on())
        rebuild_offered();
    trigger_abstract::link();
}

// ---- what the screens ask ----------------------------------------------------------------------

gtl::weak_ptr<uobject> trigger_trade::get_object(u32 index)
{
    // `index` is a position on offer: with {0, 2, 5}, index 1 gives the object linked to "Object
    // 3". Past the end the result is empty.
    if (index >= offered.size())
        return {};
    return target_ref::get_target(objects[offered[index]], 0, 0, 0);
}

void trigger_trade::select_object(u32 index)
{
    if (index >= offered.size())
        return;
    // The list may have become shorter since the last selection, so the remembered position is
    // checked before it is used.
    if (current_object != none && current_object < offered.size())
        object_deactivate[offered[current_object]].signal();
    current_object = index;
    object_activate[offered[index]].signal();
}

gtl::weak_ptr<uobject> trigger_trade::get_storage_entity()
{
    return target_ref::get_target(storage_target, 0, 0, 0);
}

gtl::weak_ptr<uobject> trigger_trade::get_customize_entity()
{
    return target_ref::get_target(customize_point, 0, 0, 0);
}

gtl::weak_ptr<uobject> trigger_trade::get_custom_price_entity()
{
    gtl::weak_ptr<uobject> linked = target_ref::get_target(customize_price_entity, 0, 0, 0);
    // A live linked entity wins over the one stored in the record, which serves as the fall-back.
    return linked.get() ? linked : custom_price.object();
}

void trigger_trade::activate_signal(u32 code)
{
    // The position is the outcome code the screens pass: 0 toomany, 1 success, 2 the same, 3
    // nomoney, 4 no buy, 5 no sell. Reordering the array would send outcomes to the wrong pins.
    // Codes from 6 up are ignored.
    const pin_output* outputs[] = {&toomany, &success, &the_same, &nomoney, &no_buy, &no_sell};
    if (code < std::size(outputs))
        fire_while_on(*outputs[code]);
}

void trigger_trade::start_customize()
{
    customize_start.signal();
    // Stays true until end_customize or the next activation clears it.
    customising = true;
}

void trigger_trade::end_customize()
{
    customize_finish.signal();
    customising = false;
}

void trigger_trade::save_weapon_item_id(u16 id)
{
    // Each id is kept once, in the order of first arrival.
    if (std::find(saved_ids.begin(), saved_ids.end(), id) == saved_ids.end())
        (void)grown(saved_ids.push_back(id), "trade trigger's saved ids");
}

// ---- the record --------------------------------------------------------------------------------

void trigger_trade::resize_table(u32 count, const char* key, bool& told)
{
    if (count > max_objects) {
        if (!told)
            rlog("!G trade trigger [%s]: '%s' of %u is more than its %u objects: the table keeps %u", dbg_script(), key,
                 count, max_objects, max_objects);
        told = true;
        count = max_objects;
    }
    // Entries that come into use are reset, so a table that shrank and grows again shows no old
    // values. Growing from 3 to 5 resets entries 3 and 4 and leaves 0 to 2 alone.
    for (u32 i = object_count; i < count; ++i) {
        enabled[i] = true;
        reserved_values[i] = 0;
    }
    object_count = count;
    // The list may name objects beyond the new count, so it is emptied here and stays empty until
    // the next rebuild_offered or enable_object.
    offered.clear();
}

void trigger_trade::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    if (version >= trade_type_version) {
        const u8 type = in.r_u8(0, "trade_type");
        if (type >= 2 && !in.failed())
            rlog("!G trade trigger [%s]: trade type %u reads as 0 (the weapon trade)", dbg_script(), type);
        // Types other than 0 and 1 become 0. Records before version 13 have no such field, and the
        // member keeps the value it had.
        trade_type = type < 2 ? type : 0;
    }
    current_object = in.r_u32(0, "current_object");
    const u32 pre = in.r_u32(0, "objects_count_pre");
    trade_preset = in.r_u32(0, "trade_preset");
    sell_attaches = in.r_bool(0, "can_sell_attaches");
    attach_needed = in.r_bool(0, "need_attach");
    bool told = false;
    if (!in.failed())
        resize_table(pre, "objects_count_pre", told);
    // Reads as many values as were stored, even beyond the table, so that "objects_count" is found
    // where it belongs. A read failure ends the loop, which bounds a damaged count.
    if (version >= reserved_version)
        for (u32 i = 0; i < pre && !in.failed(); ++i) {
            const u32 value = in.r_u32(0, "reserved");
            if (i < object_count)
                reserved_values[i] = value;
        }
    const u32 count = in.r_u32(0, "objects_count");
    // Sizes the table a second time, and this count is the one that stays. Sharing `told` keeps an
    // excessive pair of counts to one log line.
    if (!in.failed())
        resize_table(count, "objects_count", told);
    custom_price = read_entity_link(in, "custom price");
    charity_mode = in.r_bool(0, "charity_mode");
    allow_exchange = in.r_bool(0, "allow_exchange");
    track_accrue = in.r_fp32(0, "cam_track_accrue");
    track_falloff = in.r_fp32(0, "cam_track_falloff");
}

void trigger_trade::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_u8(0, "trade_type", "u8", trade_type);
    out.w_u32(0, "current_object", "u32", current_object);
    // Written from the same member as "objects_count" below; it tells the load how many reserved
    // values follow, so it must match the loop.
    out.w_u32(0, "objects_count_pre", "u32", object_count);
    out.w_u32(0, "trade_preset", "u32", trade_preset);
    out.w_bool(0, "can_sell_attaches", "bool", sell_attaches);
    out.w_bool(0, "need_attach", "bool", attach_needed);
    for (u32 i = 0; i < object_count; ++i)
        out.w_u32(0, "reserved", "u32", reserved_values[i]);
    out.w_u32(0, "objects_count", "u32", object_count);
    // This method is const, so the writer is handed a local copy of the link and the member stays
    // untouched.
    u_link link = custom_price;
    write_entity_link(out, "custom price", link);
    out.w_bool(0, "charity_mode", "bool", charity_mode);
    out.w_bool(0, "allow_exchange", "bool", allow_exchange);
    out.w_fp32(0, "cam_track_accrue", "fp32", track_accrue);
    out.w_fp32(0, "cam_track_falloff", "fp32", track_falloff);
}

} // namespace vs
