#pragma once
// The HUD's two trading screens: the trade deal (buying and selling with a
// trader) and the ammunition exchange. The HUD manager owns one of each,
// updates them every game frame and draws them over the HUD.
//
// Only their operations are here yet, each doing nothing or answering
// "inactive"; the trade subsystem fills them in. Their configuration sections
// are taken and dropped by the HUD until they have loaders.
//
// Both are driven by mouse or gamepad: each holds the cursor picture it
// draws (ui_mouse_cursor) and takes stick pushes as d-pad presses
// (ui_gamepad_analog_event).
//
// Threads: update, activate and deactivate on the game thread; the draws on
// the main thread.

#include "core/types.h"
#include "menu/ui_mouse_cursor.h"

class cui_weapon_background;
struct engine_camera;

namespace vs {
class itrigger_trade;
}

class cui_trade_deal : public ui_gamepad_analog_event {
public:
    bool active() const { return false; }
    void update() {}
    void draw(u32 screen_width) { (void)screen_width; }
    void draw_wms(const engine_camera& camera) { (void)camera; }
    void activate(vs::itrigger_trade* trigger, cui_weapon_background* background) { (void)trigger, (void)background; }
    // Nothing while the screen is inactive.
    void deactivate(bool force) { (void)force; }
    // Drops the per-level lists.
    void on_map() {}

    ui_mouse_cursor cursor;
};

class cui_bullet_exchange : public ui_gamepad_analog_event {
public:
    bool active() const { return false; }
    void update() {}
    void draw(u32 screen_width) { (void)screen_width; }
    void draw_wms(const engine_camera& camera) { (void)camera; }
    void activate(vs::itrigger_trade* trigger, cui_weapon_background* background) { (void)trigger, (void)background; }
    void deactivate() {}
    void on_map() {}

    ui_mouse_cursor cursor;
};
