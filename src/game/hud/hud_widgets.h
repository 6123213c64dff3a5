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
#include "game/hud/effects/hit_effects.h"
#include "game/hud/hit_marks.h"
#include "game/hud/hud_fade.h"

class human;
class inventory_item;
class uobject;
class cui_weapon_background;

class cui_crosshair {
public:
    // 0 default, 1 enemy, 2 friend.
    void set_style(u32 style) { (void)style; }
    void draw(float dispersion, float alpha, float depth) { (void)dispersion, (void)alpha, (void)depth; }
};

class cui_popup_gpad_menu {
public:
    bool active() const { return false; }
    bool has_keys() const { return false; }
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

class cui_weapon {
public:
    explicit cui_weapon(cui_popup_gpad_menu* popup) : m_popup(popup) {}
    cui_popup_gpad_menu* popup() const { return m_popup; }
    bool active() const { return false; }
    bool opened() const { return false; }
    void on_map() {}
    void on_load_active() {}
    void update(human* player) { (void)player; }
    // What the pop-up menu's draw is given; 0 while nothing is drawn.
    int draw(bool plain) { (void)plain; return 0; }
    void activate(human* player, int mode) { (void)player, (void)mode; }
    void deactivate(human* player, int force) { (void)player, (void)force; }
    void set_render_enabled(bool on, bool civil) { (void)on, (void)civil; }
    void civil(bool on) { m_civil = on; }
    bool civil() const { return m_civil; }
    void show_active_item(human* player, u32 kind) { (void)player, (void)kind; }
    void hide_active_item(u32 kind) { (void)kind; }
    void show_action(human* player, u32 kind, bool highlight) { (void)player, (void)kind, (void)highlight; }
    void hide_action(u32 kind) { (void)kind; }
    void change_weapon(human* player, int forward, int& result) { (void)player, (void)forward, result = 2; }
    void next_fastdrop(human* player) { (void)player; }
    void prev_fastdrop(human* player) { (void)player; }
    bool action(int action, u32 pressed, human* player, int flag)
    {
        (void)action, (void)pressed, (void)player, (void)flag;
        return false;
    }
    void process_mouse(human* player, float x, float y) { (void)player, (void)x, (void)y; }
    void process_pad(human* player, float x, float y) { (void)player, (void)x, (void)y; }
    void on_inventory_action(human* player) { (void)player; }
    void show_ammo_full(u32 ammo) { (void)ammo; }
    void show_fastdrop_full(u8 slot) { (void)slot; }

private:
    cui_popup_gpad_menu* m_popup;
    bool m_civil = false;
};

class cui_shells {
public:
    explicit cui_shells(cui_weapon* weapon) : m_weapon(weapon) {}
    cui_weapon* weapon() const { return m_weapon; }
    void hide_all() {}
    void update() {}
    void draw() {}
    void show(const inventory_item* item, u32 count) { (void)item, (void)count; }

private:
    cui_weapon* m_weapon;
};

class cui_ammo_money {
public:
    bool always() const { return false; }
    void activate(int amount, int kind, bool show, bool always) { (void)amount, (void)kind, (void)show, (void)always; }
    void deactivate() {}
    void draw() {}
};

