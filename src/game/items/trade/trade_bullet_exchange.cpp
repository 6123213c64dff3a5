/*
 * Runs a trade screen on top of trade_base in which group_bar gets the input, the updates and the
 * 2D drawing, while its child bar draws in the scene. Three more bars are loaded with it and
 * handed out by index. The base's active flag gates the whole flow: it is set last on opening and
 * cleared after the base has closed, and input, update and draw do nothing without it.
 */
#include <iterator>

#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "core/log/log.h"
#include "game/items/trade/trade_local.h"
#include "game/items/trade/trade_screens.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/input/input.h"

using trade_local::load_section;
using trade_local::save_section;

void cui_bullet_exchange::load(u_archive& archive)
{
    trade_base::load(archive);
    load_section(archive, "base_trader_bar", group_bar);
    load_section(archive, "ammo_trader_bar", ammo_bar);
    load_section(archive, "fast_trader_bar", fastdrop_bar);
    load_section(archive, "surv_trader_bar", survival_bar);
    load_section(archive, "background_top", background_top);
    load_section(archive, "background_bottom", background_bottom);
    m_sell_hint = archive.r_str(0, "sell_label_hint");
    m_buy_hint = archive.r_str(0, "buy_label_hint");
    forget_trigger();
    reserve_label_queue(8);
}

void cui_bullet_exchange::save(u_archive& archive) const
{
    trade_base::save(archive);
    save_section(archive, "base_trader_bar", group_bar);
    save_section(archive, "ammo_trader_bar", ammo_bar);
    save_section(archive, "fast_trader_bar", fastdrop_bar);
    save_section(archive, "surv_trader_bar", survival_bar);
    save_section(archive, "background_top", background_top);
    save_section(archive, "background_bottom", background_bottom);
    archive.w_str(0, "sell_label_hint", "stringz", m_sell_hint);
    archive.w_str(0, "buy_label_hint", "stringz", m_buy_hint);
}

void cui_bullet_exchange::activate(vs::itrigger_trade* trigger, cui_weapon_background* background)
{
    trade_base::activate(trigger, background);
    capture_input();
    group_bar.activate(this, nullptr, nullptr, 255);
    // Set after the bar is open, so that a draw on the main thread, which tests this flag, does
    // not meet a half-opened bar.
    set_active(true);
    rlog("trade: the exchange screen opens with %u groups", group_bar.slots.size());
}

void cui_bullet_exchange::deactivate(bool)
{
    if (!active())
        return;
    // The argument is ignored and the base gets false. The flag and the trigger are cleared only
    // afterwards, because the base does nothing on a closed screen.
    trade_base::deactivate(false);
    set_active(false);
    forget_trigger();
    rlog("trade: the exchange screen closes");
}

void cui_bullet_exchange::update()
{
    if (!active())
        return;
    trade_base::update();
    // Tested again because the base's update may have closed the screen on a close request.
    if (active())
        group_bar.update();
}

void* cui_bullet_exchange::bar(u8 index)
{
    // The pointers become trade_wpn_bar* before void*, so a caller must cast back to that type.
    // group_bar has no index.
    trade_wpn_bar* const table[] = {&ammo_bar, &fastdrop_bar, &survival_bar};
    return index < std::size(table) ? table[index] : nullptr;
}

void cui_bullet_exchange::draw(u32 screen_width)
{
    if (active())
        draw_screen(&group_bar, screen_width, background_top, background_bottom);
}

void cui_bullet_exchange::draw_wms_int(const engine_camera& camera)
{
    if (group_bar.child_bar)
        group_bar.child_bar->draw_wms(camera);
}

void cui_bullet_exchange::add_custom_price(const wms_price& price)
{
    // Overwrites the visible entries of the same object and appends nothing; an invisible price
    // changes nothing. The lock is free between copy and replacement, which holds because only the
    // game thread changes the list.
    u_vector<wms_price> list = prices_copy();
    for (wms_price& shown : list)
        if (shown.visible && price.visible && shown.object.get() == price.object.get())
            shown = price;
    replace_prices(list);
}

void cui_bullet_exchange::r_on_key_press(int action, int key, int shift, int repeat)
{
    if (active())
        route_key_press(&group_bar, action, key, shift, repeat);
}

void cui_bullet_exchange::r_on_key_release(int action, int key, int shift, int)
{
    if (active())
        (void)group_bar.r_on_key_release(action, subtitle_manager::adapt_key(key), shift);
}

void cui_bullet_exchange::r_on_mouse_move(float, float, int wheel, int shift)
{
    if (!active() || (g_input && g_input->gamepad_mode()) || !g_game || !g_game->hud)
        return;
    g_game->hud->update_cursor_move();
    // Read after the update above, then scaled to pixels: 512 at a scale of 1.875 is 960.
    const _vec2<float> cursor = g_game->hud->get_cursor_pos_i();
    (void)group_bar.r_on_mouse_move(cursor.x * scale().x, cursor.y * scale().y, wheel, shift);
}

void cui_bullet_exchange::r_on_pad(float lx, float ly, float rx, float ry, float lt, float rt)
{
    // Named explicitly, since trade_base's own r_on_pad is empty.
    if (active())
        ui_gamepad_analog_event::r_on_pad(lx, ly, rx, ry, lt, rt);
}
