#pragma once
// The HUD manager: the game's object that draws the in-level interface. It
// is made by the game (class id "HUD_MNGR") and reached through
// g_hud_manager, null while there is none.
//
// Main thread.

class chudmanager {
public:
    virtual ~chudmanager() = default;
    // Takes the HUD's texts again after a change of the string table.
    virtual void retranslate() {}
    // Shows a hit mark of the kind for a hit of `power` dealt from
    // `distance`.
    virtual void show_hitmark(int kind, float distance, float power) { (void)kind, (void)distance, (void)power; }
    // Loads the menu's textures ahead (the menu level's loading screen).
    virtual void prefetch_menu_textures() {}
};

extern chudmanager* g_hud_manager;
