#pragma once
// The HUD manager: the game's object that draws the in-level interface. It
// is made by the game (class id "HUD_MNGR") and reached through
// g_hud_manager, null while there is none.
//
// Main thread.

#include "core/math/vector.h"

class chudmanager {
public:
    virtual ~chudmanager() = default;
    // Takes the HUD's texts again after a change of the string table.
    virtual void retranslate() {}
    // Shows a hit mark of the kind for a hit of `power` dealt from
    // `distance`.
    virtual void show_hitmark(int kind, float distance, float power) { (void)kind, (void)distance, (void)power; }
    // The menu cursor in window pixels, and in the 1024 x 768 design space.
    virtual _vec2<float> get_cursor_pos_i() const { return {0, 0}; }
    virtual _vec2<float> get_cursor_pos_p() const { return {0, 0}; }
    // Moves the menu cursor by the mouse's latest motion.
    virtual void update_cursor_move() {}
    // Enters (non-zero) or leaves the HUD's interface mode.
    virtual void ui_mode(int on) { (void)on; }
    // The factor of camera moves made by the menu cursor.
    virtual float camera_move_coef() const { return 1; }
    // Loads the menu's textures ahead (the menu level's loading screen).
    virtual void prefetch_menu_textures() {}
};

extern chudmanager* g_hud_manager;
