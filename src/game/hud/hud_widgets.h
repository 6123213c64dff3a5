#pragma once
// The HUD manager's widgets that have no behaviour of their own yet: each is
// its class with the operations the manager calls, and every operation does
// nothing or gives the neutral answer (inactive, nothing shown, no input
// taken). A widget's own work lands in its class here, or in a header of its
// own that replaces its entry below; the manager's calls stay as they are.
//
// Their configuration sections are read by the manager, which takes each
// section and drops it until the widget has a loader (chudmanager_config.cpp).
//
// Threads: those of the manager's operations that call them (game thread for
// events and updates, main thread for drawing).

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "game/hud/chud_sounds.h"
#include "game/hud/cui_shells.h"
#include "game/hud/effects/hit_effects.h"
#include "game/hud/hit_marks.h"
#include "game/hud/hud_fade.h"
#include "game/hud/weapon_widget/cui_weapon.h"

class human;
class inventory_item;
class uobject;
class cui_weapon_background;

class cui_popup_gpad_menu {
public:
    bool active() const { return false; }
    bool has_keys() const { return false; }
    // The menu's current opacity (0..1), which dims the weapon widget's
    // pop-ups and the shell counters.
    float current_alpha() const { return 0; }
    void activate(cui_weapon_background* background, bool civil, void* owner)
    {
        (void)background, (void)civil, (void)owner;
    }
    void deactivate(int how) { (void)how; }
    void set_render_enabled(bool on) { (void)on; }
    void set_civil_mode(bool civil) { (void)civil; }
    void update() {}
    int get_key_id(int action) const { (void)action; return -1; }
    void show_action(u32 kind, int flag, bool highlight, int state) { (void)kind, (void)flag, (void)highlight, (void)state; }
    bool translate(int& action, int& key, int& pressed, u8 source)
    {
        (void)action, (void)key, (void)pressed, (void)source;
        return false;
    }
    bool translate_pad(const float (&axes)[6], int& action, int& key, int& pressed)
    {
        (void)axes, (void)action, (void)key, (void)pressed;
        return false;
    }
    void draw(bool plain, int weapon_result) { (void)plain, (void)weapon_result; }
};


