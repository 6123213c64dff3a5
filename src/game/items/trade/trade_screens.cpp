#include "game/items/trade/trade_screens.h"

#include <algorithm>

#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"

namespace {

// The player's bar's timer calls. They are plain callbacks, which no save
// holds: a saved entry of one of these codes loads empty and never runs.
const bool s_single_bar_registered = [] {
    using single = trade_wpn_bar_single;
    callback_registry& registry = serializable_calltarget_registry_instance();
    const serializable_callback_type kind = serializable_callback::kind_plain;
    return registry.append(single::call_targets[0], serializable_callback::function_of<&single::update_slots>(),
                           kind) &&
           registry.append(single::call_targets[1], &single::handle_menu_call, kind) &&
           registry.append(single::call_targets[2], serializable_callback::function_of<&single::on_after_sell>(),
                           kind);
}();

} // namespace

void cui_trade_deal::load(u_archive& archive)
{
    trade_base::load(archive);
    if (u_archive_ptr section = archive.do_r_section(0, "base_wpn_bar_single"))
        single_bar.load(*section);
}

void cui_trade_deal::save(u_archive& archive) const
{
    trade_base::save(archive);
    if (u_archive_ptr section = archive.do_w_section(0, "base_wpn_bar_single", "section"))
        single_bar.save(*section);
}

void cui_trade_deal::activate(vs::itrigger_trade* trigger, cui_weapon_background* background)
{
    trade_base::activate(trigger, background);
    single_bar.activate(this, nullptr, nullptr, 255);
    set_active(true);
    close_requested = 0;
    capture_input();
    rlog("trade: the trade screen opens");
}

void cui_trade_deal::deactivate(bool keep_objects)
{
    if (!active())
        return;
    trade_base::deactivate(keep_objects);
    set_active(false);
    if (!keep_objects)
        single_bar.deactivate();
    forget_trigger();
    rlog("trade: the trade screen closes");
}

void cui_trade_deal::update()
{
    if (!active())
        return;
    trade_base::update();
    single_bar.update();
}

void cui_trade_deal::draw(u32 screen_width)
{
    if (!active())
        return;
    draw_forward();
    const u32 right = charity_mode() ? screen_width : u32(std::max(money_plate().left_edge, 0.0f));
    single_bar.draw(right);
    draw_label(label_exit);
    commit_labels();
    draw_finally();
    ui_mouse_cursor::draw(1.0f);
}

void cui_trade_deal::r_on_key_press(int action, int key, int shift, int repeat)
{
    if (!active() || repeat)
        return;
    if (single_bar.r_on_key_press(action, key, shift))
        return;
    // The next update closes the screen.
    if (key == key_escape || key == key_mouse1)
        close_requested = 1;
}

void cui_trade_deal::r_on_key_release(int action, int key, int shift, int repeat)
{
    if (active() && !repeat)
        (void)single_bar.r_on_key_release(action, key, shift);
}

void cui_trade_deal::r_on_mouse_move(float, float, int wheel, int shift)
{
    if (!active() || !g_game || !g_game->hud)
        return;
    g_game->hud->update_cursor_move();
    const _vec2<float> cursor = g_game->hud->get_cursor_pos_i();
    (void)single_bar.r_on_mouse_move(cursor.x * scale().x, cursor.y * scale().y, wheel, shift);
}
