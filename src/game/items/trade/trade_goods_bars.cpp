/*
 * Runs the goods bars that open as children of another bar: the base bar does the work, and a back
 * key closes the list and tells the parent.
 */
#include "game/items/trade/trade_goods_bars.h"

#include "core/archive/u_archive.h"
#include "game/items/trade/trade_local.h"

void trade_goods_bar::load(u_archive& archive)
{
    trade_wpn_bar::load(archive);
    add_info = 1;
}

void trade_goods_bar::activate(trade_base* on_screen, trade_wpn_bar* parent, inventory_item* for_item, u8 group)
{
    trade_wpn_bar::activate(on_screen, parent, for_item, group);
    active = 1;
}

bool trade_goods_bar::r_on_key_press(int action, int key, int extra)
{
    if (key != key_escape && key != key_mouse1 && key != key_pad_b)
        return trade_wpn_bar::r_on_key_press(action, key, extra);
    // Read before deactivate, so that closing cannot lose it. The answer is true, which a parent
    // passing keys on returns as its own, so the screen does not take this for its own closing.
    trade_wpn_bar* parent = parent_bar;
    deactivate();
    if (parent)
        parent->child_closed();
    return true;
}

void trade_ammo_bar::load(u_archive& archive)
{
    trade_goods_bar::load(archive);
    trade_local::load_section(archive, "ammo_wpn_bar", weapon_bar);
    ammo_bue_delay = archive.r_u32(0, "ammo_bue_delay");
}

void trade_ammo_bar::save(u_archive& archive) const
{
    trade_wpn_bar::save(archive);
    trade_local::save_section(archive, "ammo_wpn_bar", weapon_bar);
    archive.w_u32(0, "ammo_bue_delay", "u32", ammo_bue_delay);
}
