/*
 * Runs the weapon trade screen by forwarding updates, draws and input to whichever bar current_bar
 * points at, on top of what trade_base does. activate opens it on the player's own bar, and
 * deactivate undoes that and forgets the trigger. A load leaves no bar current, so a freshly
 * loaded screen has nothing to forward to until activate runs. Keys are offered to the level
 * before the bar, while mouse positions are turned from design units into pixels on the way.
 */
#include "game/items/trade/trade_screens.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/items/trade/trade_local.h"
#include "menu/menu_manager.h"
#include "objects/base/uobject.h"
#include "objects/vs/itrigger_trade.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"

namespace {

// The player's bar's timer calls. They are plain callbacks, which no save
// holds: a saved entry of one of these codes loads empty and never runs.
const bool s_single_bar_registered = [] {
    using single = trade_wpn_bar_single;
    // The registration runs during static initialisation. The && chain stops at the first append
    // that fails, so later call targets are then not registered either.
    callback_registry& registry = serializable_calltarget_registry_instance();
    const serializable_callback_type kind = serializable_callback::kind_plain;
    return registry.append(single::call_targets[0], serializable_callback::function_of<&single::update_slots>(),
                           kind) &&
           registry.append(single::call_targets[1], &single::handle_menu_call, kind) &&
           registry.append(single::call_targets[2], serializable_callback::function_of<&single::on_after_sell>(),
                           kind);
}();

} // namespace

using trade_local::load_section;
using trade_local::save_section;

void cui_trade_deal::load(u_archive& archive, chudmanager*)
{
    trade_base::load(archive);
    load_section(archive, "base_wpn_bar_single", single_bar);
    load_section(archive, "single_trader_bar", trader_bar);
    load_section(archive, "change_wpn_bar", change_bar);
    load_section(archive, "customization_wpn_bar", customization_bar);
    load_section(archive, "customize_bar", customize_bar);
    // current_bar is not part of the record; activate points it at single_bar again.
    current_bar = nullptr;
    forget_trigger();
    reserve_label_queue(label_room);
    load_section(archive, "background_top", background_top);
    load_section(archive, "background_bottom", background_bottom);
}

void cui_trade_deal::save(u_archive& archive) const
{
    trade_base::save(archive);
    save_section(archive, "base_wpn_bar_single", single_bar);
    save_section(archive, "single_trader_bar", trader_bar);
    save_section(archive, "change_wpn_bar", change_bar);
    save_section(archive, "customization_wpn_bar", customization_bar);
    save_section(archive, "customize_bar", customize_bar);
    save_section(archive, "background_top", background_top);
    save_section(archive, "background_bottom", background_bottom);
}

void cui_trade_deal::activate(vs::itrigger_trade* trigger, cui_weapon_background* background)
{
    current_bar = &single_bar;
    trade_base::activate(trigger, background);
    // The common bar code reads the blink settings and the trigger through the screen, so
    // trade_base::activate comes before this call.
    single_bar.activate(this, nullptr, nullptr, 255);
    capture_input();
    set_active(true);
    close_requested = 0;
    rlog("trade: the trade screen opens: the player's bar holds %s", single_bar.holdings().c_str());
}

void cui_trade_deal::deactivate(bool keep_objects)
{
    // Without a level or an input manager this returns before anything is changed, so the active
    // flag stays set.
    if (!active() || !g_level || !g_input)
        return;
    trade_base::deactivate(keep_objects);
    set_active(false);
    // keep_objects spares only the bar; the trigger is forgotten in both cases. current_bar keeps
    // its value until the next activate or load.
    if (!keep_objects && current_bar)
        current_bar->deactivate();
    forget_trigger();
    rlog("trade: the trade screen closes");
}

void cui_trade_deal::update()
{
    if (!active())
        return;
    trade_base::update();
    if (current_bar)
        current_bar->update();
}

void* cui_trade_deal::bar(u8 index)
{
    // The order of this table is the meaning of the index: 1 gives change_bar, 4 gives null. The
    // player's bar cannot be reached this way.
    trade_wpn_bar* const table[] = {&trader_bar, &change_bar, &customization_bar, &customize_bar};
    return index < std::size(table) ? table[index] : nullptr;
}

gtl::weak_ptr<uobject> cui_trade_deal::storage()
{
    vs::itrigger_trade* offer = trigger();
    return offer ? offer->get_storage_entity() : gtl::weak_ptr<uobject>();
}

void cui_trade_deal::draw(u32 screen_width)
{
    if (active())
        draw_screen(current_bar, screen_width, background_top, background_bottom);
}

void cui_trade_deal::draw_wms_int(const engine_camera& camera)
{
    if (current_bar)
        current_bar->draw_wms(camera);
}

void cui_trade_deal::r_on_key_press(int action, int key, int shift, int repeat)
{
    // When the level takes the key, the bar still receives an Escape with action 0. Its answer is
    // dropped, so this path does not close the screen itself.
    if (g_level && g_level->process_special_keys(action, key, shift, repeat)) {
        // The bar closes what it has open.
        if (active() && current_bar)
            (void)current_bar->r_on_key_press(0, key_escape, shift);
        return;
    }
    if (active())
        route_key_press(current_bar, action, key, shift, repeat);
}

void cui_trade_deal::r_on_key_release(int action, int key, int shift, int repeat)
{
    if (active() && !repeat && current_bar)
        (void)current_bar->r_on_key_release(action, subtitle_manager::adapt_key(key), shift);
}

void cui_trade_deal::r_on_mouse_move(float, float, int wheel, int shift)
{
    if (!active() || !g_game || !g_game->hud)
        return;
    // The HUD cursor has to be moved before it is read, or the bar would get the previous
    // position.
    g_game->hud->update_cursor_move();
    const _vec2<float> cursor = g_game->hud->get_cursor_pos_i();
    // A line each time the cursor has come 16 design units on.
    if (std::fabs(cursor.x - m_cursor_logged.x) >= 16 || std::fabs(cursor.y - m_cursor_logged.y) >= 16) {
        // Stored only when a line is written, so slow movement adds up: from x 100, a move to 110
        // logs nothing and a further one to 116 does.
        m_cursor_logged = cursor;
        rlog("trade: the cursor at %.0f %.0f", double(cursor.x), double(cursor.y));
    }
    // Design units times the screen scale give pixels: a cursor x of 100 at scale 1.5 reaches the
    // bar as 150.
    if (current_bar)
        (void)current_bar->r_on_mouse_move(cursor.x * scale().x, cursor.y * scale().y, wheel, shift);
}

void cui_trade_deal::r_on_pad(float lx, float ly, float rx, float ry, float lt, float rt)
{
    if (active())
        ui_gamepad_analog_event::r_on_pad(lx, ly, rx, ry, lt, rt);
}
