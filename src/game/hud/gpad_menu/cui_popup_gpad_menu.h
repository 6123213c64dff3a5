#pragma once
// cui_popup_gpad_menu: the device menu a gamepad player opens while holding
// the device-menu input ("ui.ui_popup_gpad_menu" of the HUD configuration).
// Two controls, the d-pad on the left and the face buttons on the right,
// each surrounded by action icons; while the menu is open the keys and
// stick directions of the current pop-up preset (the console's
// "gamepad_preset" names it) become device actions (popup_menu), and each
// icon shows whether its action is on, off or unavailable. While closed,
// the menu shows short notifications: one icon that fades in and out or
// blinks (a medkit taken, the battery low).
//
// The HUD manager owns one. The player's input opens it
// (chudmanager::activate_popup_devices), lets it draw after its delay
// (show_popup_devices), translates key presses and releases and stick
// values through it and closes it (deactivate(0)); the manager resets it at
// once (deactivate(1)) in its full reset and when the inventory is locked,
// updates it each HUD update, draws it after the weapon widget and routes
// device notifications to it in gamepad mode. The weapon widget reads its
// current opacity to fade under it.
//
// Files: gpad_menu.cpp (configuration, opening and closing, translation,
// notifications, update), popup_menu.cpp (the menu's actions, their
// translation and states), gpad_menu_draw.cpp (drawing).
//
// Threads: the player's input (the game thread) translates; the HUD update
// (game thread) and the draw (main thread) read. The notification list is
// guarded by m_notice_lock, the pop-up's action list by popup_menu::lock
// (spin locks); drawing copies each list under its lock and works on the
// copy. The translation log, the open flags, the fades and the tables are
// written only by the game thread between frames' halves (the draw reads
// them while the game thread waits), so they are not locked.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "menu/ui_caption.h"
#include "sound/sound_manager.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/services/locale.h"

class chudmanager;
class cui_weapon_background;
class u_archive;
namespace urender {
class font;
}

class cui_popup_gpad_menu {
public:
    // Colours of the notifications' flags.
    static constexpr u32 notice_green = 0xFF1BD61A;
    static constexpr u32 notice_red = 0xFFD61B1A;

    // The pictures an action's icon takes by state (0 unavailable, 1 on,
    // 2 off).
    struct action_icon {
        ui_item icon, off_icon, disable_icon;
        str_shared action;
        // The input action id of `action`; -1 for an empty name.
        s32 action_id = -1;
        u8 id = 0;
        // The icon's notifications are not drawn while the weapon HUD shows.
        bool hide_if_wpn_active = false;
    };

    // A framed value: the filter time or the medkit count.
    struct info_table {
        void load(u_archive& archive);
        void save(u_archive& archive) const;
        // "%.2d:%.2d" of seconds / 60 and seconds mod 60 with `as_time`,
        // else the number.
        void set_value(u32 seconds, bool as_time);
        void draw(float opacity) const;

        _vec2<float> position{0, 0}, size{0, 0}, text_offset{0, 0};
        float font_size = 0;
        u32 font_color = 0xFFFFFFFF;
        str_shared font_name;
        gtl::intrusive_ptr<urender::font> font;
        ui_item icon, frame;
        u32 frame_color = 0xFFFFFFFF;
        locale value;
    };

    // The menu proper ("devices_popup"): one action per bind of the pop-up
    // preset.
    class popup_menu {
    public:
        // Stick directions as key-in ids: the top bit and the d-pad code.
        static constexpr u32 pad_bit = 0x80000000u;
        static constexpr float stick_threshold = 0.6f;

        struct action {
            str_shared key_in, action_in, action_out, key_out;
            u32 key_in_id = 0, action_in_id = 0, key_out_id = 0, action_out_id = 0;
            // Game time of a press while the action was unavailable (its
            // blink); 0 none.
            u32 press_time = 0;
            u8 align = 0;
            u8 base = 0;
            bool bound() const { return key_in.size() && action_out.size(); }
        };

        // "base_lctrl_pos", "base_rctrl_pos", "labels_indent",
        // "fade_in_time", "fade_out_time"; the action list is emptied.
        void load(u_archive& archive);
        void save(u_archive& archive) const;

        // Rebuilds the action list from the preset "gamepad_preset" names
        // (an empty list for a status that is not a number or names no
        // preset).
        void activate(cui_popup_gpad_menu* owner, const ui_item& dpad, const ui_item& buttons, bool civil,
                      const ui_item& dpad_back, const ui_item& buttons_back);
        // Every action's press time := 0.
        void deactivate();
        // The first action whose key-in id is `key`: action and key become
        // its outgoing pair; an unavailable action starts its blink.
        bool translate(int& action, int& key);
        // Stick deflections past 0.6 as d-pad directions; no latch.
        bool translate_pad(float x, float y, int& action, int& key, int& handled);
        int get_key_id(int action) const;
        static u32 get_pad_key(const str_shared& name);
        // 0 unavailable, 1 on, 2 off, for the level's player; `value` and
        // `as_time` are written only for the medkit and the filter.
        static u8 check_action(int action, u32& value, bool* as_time);
        // The index of the preset the console's "gamepad_preset" names, or
        // -1 for a status that is not a decimal number.
        static s32 preset_index(const char* status);

        // A copy of the action list, taken under the lock.
        void copy_actions(u_vector<action>& out) const;
        // The longest remaining disable blink (ms), 0 without one.
        u32 get_fade_out_time(u32 now) const;
        // Draws the whole menu (only -1) or the action whose action-out id
        // is `only`; colours, when given, replace the icon's and the label's.
        void draw(float opacity, int only, const u32* colour, const u32* label_colour) const;

        _vec2<float> base_lctrl_pos{0, 0}, base_rctrl_pos{0, 0};
        ui_item dpad, buttons, dpad_back, buttons_back;
        float labels_indent = 0;
        u32 fade_in_time = 0, fade_out_time = 0;
        bool civil = false;
        cui_popup_gpad_menu* owner = nullptr;

    private:
        friend class cui_popup_gpad_menu;
        mutable threading::spin_lock m_lock;
        u_vector<action> m_actions;
    };

    struct notification {
        u32 action_id = 0;
        u32 start = 0;
        u8 kind = 0;
        u8 warning = 0, red = 0, green = 0;
    };

    struct translation {
        s32 action_in = 0, key_in = 0, action_out = 0, key_out = 0;
    };

    cui_popup_gpad_menu() = default;
    cui_popup_gpad_menu(const cui_popup_gpad_menu&) = delete;
    cui_popup_gpad_menu& operator=(const cui_popup_gpad_menu&) = delete;

    // The section's ten steps in order; the state comes back closed.
    void load(u_archive& archive);
    void save(u_archive& archive) const;

    void activate(cui_weapon_background* background, bool civil, chudmanager* manager);
    void set_render_enabled(bool on);
    void set_civil_mode(bool civil);
    // 0: close() (the fade out); otherwise an immediate reset.
    void deactivate(int how);
    void close();
    // Mode 0 a press (translated while open, logged while rendering), mode
    // 2 a release (translated by the log, open or not).
    bool translate(int& action, int& key, int& pressed, u8 mode);
    bool translate_pad(const float (&axes)[6], int& action, int& key, int& handled);
    int get_key_id(int action) const;
    void show_action(u8 kind, bool warning, bool red, bool green);
    // Kind 23 removes every notification.
    void hide_action(u8 kind);
    void init_action_icons();
    void update();
    // `plain`: the plain HUD is shown; `weapon_hud`: the weapon HUD is.
    void draw(int plain, int weapon_hud);
    void draw_actions(int weapon_hud);
    // The icon of `action` by state at `anchor`, its drawn rectangle into
    // `out` (left as it was when no icon stands for the action).
    void draw_action_icon(const _vec2<float>& anchor, int action, float opacity, u32 colour, ui_corners& out,
                          u8 state) const;

    bool active() const { return m_open; }
    bool render_enabled() const { return m_render_enabled; }
    bool has_keys() const { return !m_log.empty(); }
    // The opacity of the last menu draw; 0 when it was not drawn.
    float current_alpha() const { return m_current_alpha.load(std::memory_order_relaxed); }
    u32 fade_start() const { return m_fade_start; }
    popup_menu& popup() { return m_popup; }
    const popup_menu& popup() const { return m_popup; }
    const u_vector<action_icon>& action_icons() const { return m_icons; }
    const u_vector<translation>& translation_log() const { return m_log; }
    u_vector<notification> notifications() const;
    const info_table& gas_table() const { return m_gas_table; }
    const info_table& health_table() const { return m_health_table; }
    const ui_item& central_glow() const { return m_central_glow; }
    const ui_item& central_segment() const { return m_central_segment; }
    u32 color_on() const { return m_color_on; }
    u32 color_off() const { return m_color_off; }
    u32 color_disable() const { return m_color_disable; }
    u32 disable_blink_time() const { return m_disable_blink_time; }
    const str_shared& disable_color_anim() const { return m_disable_color_anim; }
    u32 devices_draw_delay() const { return m_devices_draw_delay; }
    const usound::sound& open_sound() const { return m_open_sound; }
    const usound::sound& close_sound() const { return m_close_sound; }
    const usound::sound& warning_sound() const { return m_warning_sound; }
    // The opacity of a plain notification `elapsed` ms after its start.
    float notice_opacity(u32 elapsed) const;
    // The warning colour `elapsed` ms after its start, red and green of the
    // animation swapped with `swap`.
    u32 warning_colour(u32 elapsed, bool swap) const;
    // The icon colour of a state, with the blink of a pressed unavailable
    // action.
    u32 state_colour(u8 state, u32 press_time, u32 now) const;
    // A pressed unavailable action still blinking at `now`.
    bool blinking(const popup_menu::action& a, u32 now) const;

private:
    friend class popup_menu;
    // The ten pictures in the section's order.
    ui_item& picture(u32 index);
    // The array "action_icons" (its writer closes before the next key).
    void save_icons(u_archive& archive) const;
    void refresh_tables();
    void refresh_gas_table();
    bool any_blink(u32 now) const;
    void draw_label(const str_shared& text, const _vec2<float>& at, int h_align, int v_align, u32 colour,
                    float opacity) const;

    bool m_open = false;
    bool m_render_enabled = false;
    chudmanager* m_manager = nullptr;
    usound::sound m_open_sound, m_close_sound;
    cui_weapon_background* m_background = nullptr;
    ui_item m_central_segment, m_central_glow, m_dpad_icon, m_dpad_icon_back, m_dpad_icon_ps, m_dpad_icon_ps_back,
        m_buttons_icon, m_buttons_icon_back, m_buttons_icon_ps, m_buttons_icon_ps_back;
    mutable threading::spin_lock m_notice_lock;
    u32 m_action_show_time = 0, m_action_show_fade = 0, m_warning_blink_time = 0;
    str_shared m_warning_color_anim;
    usound::sound m_warning_sound;
    u32 m_fade_in = 0, m_fade_out = 0;
    u32 m_fade_start = 0;
    u32 m_color_on = 0xFFFFFFFF, m_color_off = 0xFFFFFFFF, m_color_disable = 0xFFFFFFFF,
        m_disable_blink_color = 0xFFFFFFFF;
    u32 m_disable_blink_time = 0;
    gtl::intrusive_ptr<urender::font> m_font;
    u32 m_font_color = 0xFFFFFFFF;
    float m_font_size = 0, m_text_offset = 0;
    str_shared m_font_name;
    str_shared m_disable_color_anim;
    u32 m_devices_draw_delay = 0;
    u32 m_delay_start = 0;
    std::atomic<float> m_current_alpha = 0;
    u_vector<notification> m_notices;
    info_table m_gas_table, m_health_table;
    ui_item m_table_frame;
    u_vector<action_icon> m_icons;
    u_vector<translation> m_log;
    umainmenu::ui_caption m_desc_label;
    popup_menu m_popup;
};
