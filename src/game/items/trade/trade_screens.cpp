#include "game/items/trade/trade_screens.h"

#include "core/log/log.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"

void cui_trade_deal::activate(vs::itrigger_trade* trigger, cui_weapon_background* background)
{
    trade_base::activate(trigger, background);
    set_active(true);
    capture_input();
    rlog("trade: the trade screen opens");
}

void cui_trade_deal::deactivate(bool keep_objects)
{
    if (!active())
        return;
    trade_base::deactivate(keep_objects);
    set_active(false);
    forget_trigger();
    rlog("trade: the trade screen closes");
}

void cui_trade_deal::update()
{
    if (active())
        trade_base::update();
}

void cui_trade_deal::draw(u32 screen_width)
{
    (void)screen_width;
    if (!active())
        return;
    draw_forward();
    draw_label(label_exit);
    commit_labels();
    draw_finally();
    ui_mouse_cursor::draw(1.0f);
}

void cui_trade_deal::r_on_key_press(int, int key, int, int repeat)
{
    // The next update closes the screen (the game thread's side).
    if (!repeat && (key == key_escape || key == key_mouse1))
        close_requested = 1;
}

void cui_trade_deal::r_on_mouse_move(float, float, int, int)
{
    if (active() && g_game && g_game->hud)
        g_game->hud->update_cursor_move();
}
