#pragma once
// cui_weapon: the HUD widget through which the player sees and picks what
// he carries ("ui.ui_weapon" of the HUD configuration, owned by the HUD
// manager). Opened (the weapon selection screen) it fades in two
// background bands, the weapon ribbon (up to three weapon slots with their
// models, magazines and rounds, wpn_ribbon.cpp) and the ammunition ribbon
// (the carried ammunition kinds and the money, ammo_ribbon.cpp); the slot
// picked on the ribbon becomes the active weapon when it closes. Closed,
// the ammunition ribbon shows its notices (a kind found but not taken,
// money changes).
//
// Life cycle: activate (input taken; the ribbons are rebuilt from the
// inventory; the gamepad's "reload_key_xpad" is bound to wpn_reload),
// set_render_enabled (opened: subtitles hidden, the camera track, the open
// sound), close (the switch to the picked slot, the close sound) or
// deactivate. Every way out restores the rebound key's binding: a forced
// deactivate (a level reset, no player) would otherwise leave it bound in
// the saved bindings.
//
// Clocks: the engine's real time in milliseconds (unscaled by slow
// motion), compared as unsigned 32-bit differences. A fade time of 0
// completes its fade at once.
//
// Around the ribbons: the quick-throw selector (a cross of four throwable
// slots, picked with the d-pad or mouse gestures while opened), the info
// table (medkits, gas mask, filter time), the closed mode's three pop-ups
// in the top-right corner (active weapon, its ammunition, the quick-throw
// item) and the input operations.
//
// Files: cui_weapon.cpp (configuration, life cycle, shared helpers),
// cui_weapon_draw.cpp (drawing), wpn_ribbon.cpp, ammo_ribbon.cpp,
// fastdrop_switcher.cpp, info_table.cpp, active_popups.cpp,
// weapon_input.cpp.
//
// Threads: loaded on the loading thread; activated, updated and told of
// inventory changes on the game thread; drawn on the main thread while the
// game thread runs its half of the frame: the frame's update (the player,
// the ribbons' slots and fades, the cross, the info table, the pop-ups'
// data), the input operations, activate, the pop-ups' and notices' starts,
// on_map and the draw each hold m_frame_lock; whether the widget is active
// and opened is also read by other draws without it (atomic bytes). The
// draw reads no inventory: the update fills the closed ribbons' slots, as
// the weapons change the inventory on workers while the main thread draws.
// The closed draw applies the player's pending quick-throw placement (two
// bytes the game thread's scripts write). The widget keeps a plain pointer
// to the player's human and never owns it.

#include <atomic>
#include <string>
#include <vector>

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "sound/sound.h"
#include "uRender/front/font.h"
#include "uRender/front/shader.h"
#include "vEdiroz/game/ui_item.h"

class u_archive;
class human;
class inventory;
class inventory_item;
class uobject;
class cui_popup_gpad_menu;

class cui_weapon;

// A part's pointer to its widget, which copies neither take nor give: the
// manager loads the configuration into a copy of the widget and assigns it
// back, and the parts of either keep pointing at their own widget.
class cui_weapon_owner {
public:
    cui_weapon_owner() = default;
    cui_weapon_owner(const cui_weapon_owner&) {}
    cui_weapon_owner& operator=(const cui_weapon_owner&) { return *this; }
    cui_weapon_owner& operator=(cui_weapon* widget)
    {
        m_widget = widget;
        return *this;
    }
    cui_weapon* operator->() const { return m_widget; }
    operator cui_weapon*() const { return m_widget; }

private:
    cui_weapon* m_widget = nullptr;
};

class cui_weapon {
public:
    // The pop-ups of the closed mode, by their start-time index.
    enum active_item : u32 { active_weapon = 1, active_ammo = 2, active_fastdrop = 4 };
    // The notices' bits (shared with the info table).
    enum action_show : u32 {
        show_medkit = 0x1,
        show_gasmask = 0x2,
        show_filter = 0x4,
        show_special_ammo = 0x10,
        show_money = 0x20,
        show_fourth_row = 0x80,
    };
    // The elements of draw_element.
    enum element : u32 { el_primary_frame, el_secondary_frame, el_small_glow, el_small_glow2, el_empty_icon };

    static constexpr u32 never = 0xFFFFFFFF;
    static constexpr u8 no_slot = 255;
    static constexpr u8 knife_slot = 11;
    // The inventory's "no quick-throw slot".
    static constexpr u8 no_fastdrop = 22;
    // The input action the gamepad's reload key is bound to while active.
    static constexpr int wpn_reload_action = 31;

    // ---- the weapon ribbon (wpn_ribbon.cpp) ----
    class wpn_slot {
    public:
        enum sel_state : u8 { unselected = 0, selected = 1, fading_in = 2, fading_out = 3 };

        void load(u_archive& archive);
        void save(u_archive& archive) const;
        // 0 fades out a selected slot, 1 fades in an unselected one (its
        // sound unless `silent`); other values reset it.
        void set_state(u32 state, int silent);
        void update();
        void update_ammo(const human* player);
        // The same from the player's inventory (null: none).
        void refresh_ammo(inventory* items);
        void draw(float k, int with_frame, int active, float alpha);
        float draw_icon(ui_item* item, float t, int frame_mode, float alpha, int active);
        bool shows(u8 state) const { return m_state == state; }
        bool chosen() const { return m_state == selected || m_state == fading_in; }

        cui_weapon_owner owner;
        u8 m_state = unselected;
        u8 visible = 1;
        u8 slot_id = 0;
        u8 slot_idx = 0;
        _vec4<float> wpn_area{0, 0, 0, 0};
        float alpha_from = 0, alpha_to = 0, alpha = 0;
        float t = 0;
        float scale_from = 1, scale_to = 1, scale = 1;
        u32 fade_time = 0;
        u32 fade_start = 0;
        _vec2<float> position{0, 0};
        _vec2<float> size{0, 0};
        u32 loaded = 0;
        u32 carried = 0;
        float fill = 0;
        _vec2<float> ammo_loaded_off{0, 0};
        _vec2<float> ui_offset{0, 0};
        float ui_scale = 1;
        // The item's object, for its model; null without one.
        gtl::weak_ptr<uobject> object;
        u8 empty = 0;
    };

    class wpn_ribbon {
    public:
        static constexpr u32 max_slots = 3;

        void load(u_archive& archive);
        void save(u_archive& archive) const;
        void update_slots(const human* player, const inventory_item* active, ui_item* frame);
        void update();
        void update_ammo(const human* player);
        _vec2<float> get_center_slot_pos();
        void select_slot(u32 index);
        // The new slot's slot_id, or 255 (too soon, nothing to pick).
        u8 select_slot_dir(int dir, int use_delay);
        void force_change(u8 slot_id);
        bool change_active() const;
        u8 get_active_slot() const;
        wpn_slot* get_active_wpn_slot();
        void draw(float alpha, int hints);
        static bool pred_slots(const wpn_slot& a, const wpn_slot& b) { return a.slot_idx < b.slot_idx; }

        cui_weapon_owner owner;
        wpn_slot slots[max_slots];
        u16 count = 0;
        s32 selected = -1;
        s32 remembered = -1;
        _vec2<float> center{0, 0};
        u32 last_step = 0;

        _vec2<float> base_position{0, 0};
        _vec2<float> slot_size{0, 0};
        float min_alpha_mark = 0, max_alpha_mark = 1;
        float min_slot_scale = 1, max_slot_scale = 1;
        float slots_space = 0;
        u32 change_time = 0;
        _vec2<float> ammo_loaded_off{0, 0};
        float font_size = 0;
        u32 change_ctrl_delay = 0;
        ui_item stick_icon, stick_icon_ps, stick_icon_right, stick_icon_ps_right, selector;
        float selector_offset = 0;
        _vec2<float> base_ctrl_pos{0, 0};
        usound::sound sound;

    private:
        void select_index(u32 index);
        void draw_stick_hint(float alpha);
    };

    // ---- the ammunition ribbon (ammo_ribbon.cpp) ----
    struct ammo_slot {
        u32 sdata = never;
        u32 count = 0;
        float fraction = 0;
        ui_item icon;
        u32 select_start = 0;
        std::string count_text = "0";
        u32 ammo_type = never;
        u32 full_time = never;
        u8 id = 0;
        u8 idx = 0;
        u8 selected = 0;
        u8 fading_in = 0;
        u8 is_money = 0;
        // The inventory lacked the kind at the last refresh: logged once
        // until its item appears (the message would repeat every frame).
        u8 missing_logged = 0;
    };

    class ammo_ribbon {
    public:
        // At most this many kinds are kept; records past it are skipped.
        static constexpr u32 max_slots = 32;

        void load(u_archive& archive);
        void save(u_archive& archive) const;
        void update_slots(cui_weapon* widget, const human* player);
        void update(const human* player);
        void update_ammo(const human* player);
        // mode 0 the full row, 0x10 the money slot alone, 0x40 the "full"
        // flashes.
        void draw(float alpha, u8 mode, const human* player, int ribbon_drawn);
        void draw_actions(const human* player);
        void show_action(const human* player, u32 bits);
        void hide_action(u32 bits);
        void show_full(u32 kind);
        // Present slots by the player's class (the layout of draw), in
        // order; their count.
        u32 present_slots(const human* player, u32 (&out)[max_slots]) const;
        bool may_switch() const { return m_may_switch != 0; }
        u32 notice_bits() const { return m_notice; }

        cui_weapon_owner owner;
        ammo_slot slots[max_slots];
        u32 count = 0;

        u32 action_show_time = 0, special_action_show_time = 0, action_show_fade = 0;
        ui_item frame;
        _vec2<float> slot_size{0, 0};
        _vec2<float> slot_base{0, 0};
        float slot_indent = 0;
        u32 select_speed = 0;
        float font_size = 0;
        _vec2<float> font_position{0, 0};
        u32 font_color = 0xFFFFFFFF;
        _vec2<float> icon_offset{0, 0};
        u32 selected_color = 0xFFFFFFFF, unselected_color = 0xFF808080;
        float gold_indent = 0;
        str_shared action_reload, action_reload_cont;
        u32 action_back_color = 0xFFFFFFFF;

    private:
        // The item of a slot's kind; logs its absence once.
        inventory_item* slot_item(ammo_slot& slot, const inventory& items) const;
        float notice_alpha(u32 elapsed) const;
        void draw_action(const _vec4<float>& rect);

        u8 m_may_switch = 0;
        u32 m_notice = 0;
        u32 m_notice_start = 0;
        u32 m_notice_show = 0;
        _vec4<float> m_hint_rect{0, 0, 0, 0};
    };

    // ---- the quick-throw selector (fastdrop_switcher.cpp) ----
    // A cross of four directions (0 up, 1 down, 2 left, 3 right), one
    // throwable slot each. The configured slots may be more than four: per
    // level one slot per direction is chosen (the real slots), which a
    // placement request of the player may move during play.
    class fastdrop_switcher {
    public:
        // Records past these are refused with a "!" line (the ones read
        // are kept).
        static constexpr u32 max_slots = 16;
        static constexpr u32 max_level_names = 16;
        static constexpr u32 directions = 4;
        static constexpr u32 none = 0xFFFFFFFF;
        // An empty pick repeats its sound at most this often while held.
        static constexpr u32 empty_repeat_ms = 100;

        struct fast_slot {
            usound::sound sound;
            ui_item icon;
            u32 empty_time = 0;
            _vec2<float> text_offset{0, 0};
            _vec2<float> icon_offset{0, 0};
            // Names of the levels in which this slot wins its direction.
            std::vector<str_shared> dlcs;
            u32 full_time = never;
            u8 slot_id = 0;
            u8 slot_position = 0;
            u8 slot_idx = 0;
            u8 hidden = 0;
        };
        struct real_fast_slot {
            u32 count = 0;
            u32 switch_time = 0;
            u32 empty_time = 0;
            str_shared count_text;
            u32 full_time = never;
            u8 direction = 0;
            u8 selected = 0;
            u32 index = 0;
        };

        void load(u_archive& archive);
        void save(u_archive& archive) const;
        // The level's choice of one slot per direction by its name.
        void on_map(const str_shared& level_name);
        void update_slots(cui_weapon* widget, const human* player);
        void update();
        // A pick by key code (the d-pad's 257 to 260); whether it was taken.
        bool action(int key, const human* player, int held, int probe);
        void activate_slot(u32 index, const human* player);
        void deactivate_current();
        // Steps to the next (forward) or previous slot with items.
        void switch_linear(int forward, const human* player);
        u32 get_slot_from_pos(u8 direction) const;
        void show_full(u8 slot_id);
        void init_real_slot(u32 index, real_fast_slot& slot) const;
        u32 get_fade_out_time() const;
        // Applies the player's pending placement (a direction and a slot
        // id, 255 each when none) and resets it.
        void apply_placement(u8& direction, u8& slot_id);
        void draw(float alpha, int compact);
        // The real slot of an inventory slot id, or null.
        const real_fast_slot* real_of(u8 slot_id) const;
        const fast_slot& configured(const real_fast_slot& slot) const { return slots[slot.index]; }
        s32 current() const { return m_current; }
        u32 switch_lock() const { return m_lock; }

        cui_weapon_owner owner;
        fast_slot slots[max_slots];
        u32 count = 0;
        real_fast_slot real[max_slots];
        u32 real_count = 0;

        ui_item dpad_icon, dpad_icon_ps, mouse_icon, dpad_icon_back, dpad_icon_ps_back, mouse_icon_back;
        ui_item central_segment, central_glow, segment_ver, segment_hor;
        _vec2<float> position{0, 0};
        str_shared switch_color_anim;
        u32 switch_blink_time = 0;
        u32 disabled_color = 0xFFAAAAAA;
        u32 switch_mouse_time = 0;
        str_shared font_name;
        float font_size = 0;
        float offset_segment = 0;
        str_shared disable_color_anim;
        u32 disable_blink_time = 0;
        usound::sound snd_empty;

    private:
        u32 slot_colour(real_fast_slot& slot, float alpha, bool map, u32 now) const;
        // Places an item at a screen point scaled by the cross's scale
        // times `scale`; draws it when `draw` is set; its screen rectangle.
        ui_corners draw_element(const _vec2<float>& pos, float scale, const ui_item& item, float alpha, bool draw,
                                const u32* colour = nullptr) const;

        s32 m_current = -1;
        u32 m_lock = 0;
        gtl::intrusive_ptr<urender::font> m_font;
    };

    // ---- the info table (info_table.cpp) ----
    // Medkits, the gas mask and the filter time under the centre weapon
    // slot; closed, single rows as notices.
    class info_table {
    public:
        // Rows of draw: the notice bits 1, 2, 4 and the frame 8.
        static constexpr u8 row_medkit = 1, row_gasmask = 2, row_filter = 4, row_frame = 8;

        void load(cui_weapon* widget, u_archive& archive);
        void save(u_archive& archive) const;
        void update(const human* player);
        void draw(float alpha, u8 rows, int with_frame, bool highlight);
        void draw_actions();
        void show_action(u32 bits, bool highlight);
        void hide_action(u32 bits);
        bool any_notice() const;
        // The notice start (0 none) of a row: 0 medkit, 1 gas mask, 2
        // filter, 3 the fourth row.
        u32 notice_start(u32 row) const { return m_start[row]; }
        s32 medkits() const { return m_medkits; }
        s32 filter_seconds() const { return m_seconds; }
        const std::string& filter_text() const { return m_filter_text; }
        const str_shared& medkit_text() const { return m_medkit_text; }

        cui_weapon_owner owner;
        u32 action_show_time = 0, special_action_show_time = 0, action_show_fade = 0;
        ui_item health, filter;
        _vec2<float> frame_pos{0, 0}, frame_size{0, 0};
        _vec2<float> medkit_pos{0, 0}, filter_pos{0, 0}, gasmask_pos{0, 0};
        str_shared font_name;
        float font_size = 0;
        u32 color = 0xFFFFFFFF;
        float text_indent = 0;
        ui_item gasmask, gasmask_empty;

    private:
        enum notice : u32 { n_medkit, n_gasmask, n_filter, n_fourth };
        float notice_alpha(u32 elapsed) const;
        // An icon at a row's place at the table's icon height; its right
        // edge's x for the text.
        float draw_icon(const ui_item& icon, const _vec2<float>& offset, float x0, float y0, float fh, float opacity,
                        u32 colour) const;

        s32 m_medkits = -1;
        str_shared m_medkit_text;
        s32 m_seconds = -1;
        std::string m_filter_text;
        str_shared m_filter_shown;
        u8 m_gasmask = 0;
        u32 m_start[4] = {0, 0, 0, 0};
        u8 m_highlight[4] = {0, 0, 0, 0};
        u32 m_show = 0;
        gtl::intrusive_ptr<urender::font> m_font;
    };

    // `map_popup` is the manager's map pop-up flag, read while drawing and
    // closing.
    cui_weapon(cui_popup_gpad_menu* popup, const bool* map_popup);
    cui_popup_gpad_menu* popup() const { return m_popup; }

    // ---- configuration (cui_weapon.cpp) ----
    void load(u_archive& archive);
    void save(u_archive& archive) const;

    // ---- life cycle ----
    void activate(human* player, int from_hud);
    void deactivate(human* player, int force);
    void close();
    void set_render_enabled(bool shown, bool civil);
    // Per level: the quick-throw slots by the level's name.
    void on_map();
    void on_load_active();
    void update(human* player);
    // Whether a closed-mode pop-up is visible.
    int draw(int hud_allowed);
    void update_slots(human* player, int keep_fastdrop);
    void on_inventory_action(human* player);
    void show_action(human* player, u32 bits, bool highlight);
    void hide_action(u32 bits);
    void show_ammo_full(u32 kind) { m_ammo.show_full(kind); }

    bool active() const { return m_active != 0; }
    bool opened() const { return m_shown != 0; }
    void civil(bool on) { m_civil = on; }
    bool civil() const { return m_civil != 0; }
    float show_fraction() const { return m_fraction; }
    float ribbon_show_speed() const;
    human* player() const { return m_player; }
    // The gamepad key rebound while active (0 none) and the binding it had.
    int reload_key() const { return m_reload_key; }
    u32 reload_key_binding() const { return m_reload_binding; }
    bool reload_key_rebound() const { return m_reload_rebound; }

    // ---- the closed mode's pop-ups (active_popups.cpp) ----
    void show_active_item(human* player, u32 kind);
    void hide_active_item(u32 kind);
    // The start time of a pop-up kind (1, 2, 4), null for other values.
    u32* active_item_time(u32 kind);
    void update_active();
    bool draw_active_weapon();
    bool draw_active_ammo();
    bool draw_active_fastdrop();
    // A pop-up's opacity by its start and full-visibility time; a result
    // below 0 ends it (start = never).
    float active_alpha(u32& start, u32 life) const;
    // Re-triggers a pop-up from the opacity it has reached.
    void update_active_time(u32& start, u32 life) const;
    u32 active_loaded() const { return m_ammo_loaded; }
    u32 active_carried() const { return m_ammo_carried; }
    u32 active_ammo_kind() const { return m_ammo_kind; }
    u8 active_fastdrop_slot() const { return m_fastdrop_slot; }
    u32 active_fastdrop_count() const { return m_fastdrop_count; }

    // ---- input (weapon_input.cpp) ----
    // A key press (held 0) or repeat (held 1); whether it was consumed.
    bool action(int action_id, int key, human* player, int held);
    void process_mouse(human* player, float dx, float dy);
    void process_pad(human* player, float x, float y);
    // Next (dir 1) or previous (dir 0) weapon; `usable` gets the number of
    // ribbon slots without the empty mark.
    void change_weapon(human* player, int dir, unsigned* usable);
    void next_fastdrop(human* player);
    void prev_fastdrop(human* player);
    void show_fastdrop_full(u8 slot) { m_fastdrop.show_full(slot); }
    // Adds a mouse movement to the accumulators and takes at most one
    // gesture from them: the d-pad key code it stands for, or 0.
    static int mouse_gesture(float (&accumulated)[2], float dx, float dy, const _vec2<float>& sens);

    // ---- shared with the ribbons ----
    void calculate_wpn_colors(float t, u32& colour, u32& attachment_colour, float& back_alpha) const;
    void draw_element(u32 kind, const _vec2<float>& pos, const _vec2<float>& size, float alpha, const u32* colour,
                      float blend);
    void draw_text(const _vec2<float>& pos, const char* text, float size, u32 colour, urender::h_alignment h,
                   urender::v_alignment v);
    urender::font* font() const { return m_font.get(); }
    bool map_popup_shown() const;
    static bool ranger_mode(const human* player);
    static inventory* items_of(const human* player);

    wpn_ribbon& weapons() { return m_weapons; }
    ammo_ribbon& ammunition() { return m_ammo; }
    fastdrop_switcher& fastdrop() { return m_fastdrop; }
    info_table& info() { return m_info; }

    // ---- configuration, in file order ----
    ui_item primary_frame, secondary_frame, magazine;
    str_shared font_name;
    float font_size = 0;
    u32 font_color = 0xFFFFFFFF;
    _vec2<float> mouse_sens{0, 0};
    ui_item small_glow, small_glow2, empty_icon, active_ammo_frame_icon;
    _vec2<float> active_glow_scale{1, 1};
    float active_right_screen_border = 0, active_border = 0;
    _vec2<float> active_wpn_slot_size{0, 0};
    float active_ammo_icon_height = 0, active_wpn_v_pos = 0;
    u32 active_fadein = 0, active_fadeout = 0, active_life_time = 0, active_short_life_time = 0;
    float ribbon_speed = 1, map_ribbon_speed = 1;
    u32 select_color = 0xFFFFFFFF, unselect_color = 0xFF808080;
    u32 select_att_color = 0xFFFFFFFF, unselect_att_color = 0xFF808080;
    float select_back_alpha = 1, unselect_back_alpha = 0.5f;
    str_shared track, track_civil;
    usound::sound open_sound, close_sound;
    ui_item background_top, background_bottom;
    str_shared reload_key_xpad;
    ui_item light_icon;
    // The slots' and the pop-up's model shaders ("ui_model",
    // "ui_model/dirt2=1").
    urender::shader_ptr model_shader, active_model_shader;

private:
    void adopt_parts();
    // The weapon ribbon from the inventory's active item (the knife leaves
    // it as it is).
    void rebuild_weapons(human* player);
    void draw_closed();
    void reset_after_load();
    void restore_reload_key();
    void stop_tracks();
    void advance_fraction();
    void draw_opened(int hud_allowed);
    void draw_bands(float f);

    cui_popup_gpad_menu* m_popup;
    const bool* m_map_popup;
    wpn_ribbon m_weapons;
    ammo_ribbon m_ammo;
    fastdrop_switcher m_fastdrop;
    info_table m_info;
    gtl::intrusive_ptr<urender::font> m_font;
    // The player the widget last served, held weakly: the body can go (an
    // unload, a test's player) while the widget still draws. Reads as the
    // human it was set to, or null once it is gone.
    struct player_ref {
        gtl::weak_ptr<uobject> object;
        player_ref& operator=(human* player);
        operator human*() const;
        human* operator->() const { return *this; }
    };
    player_ref m_player;
    // Held by update (game thread) and draw (main thread). A copy of the
    // widget (the manager loads into one) starts with a lock of its own.
    struct frame_lock : threading::spin_lock {
        frame_lock() = default;
        frame_lock(const frame_lock&) {}
        frame_lock& operator=(const frame_lock&) { return *this; }
    };
    frame_lock m_frame_lock;
    // A flag that other draws read on the main thread without the frame
    // lock (active(), opened(): the shells' widget, the manager's prompts)
    // while the game thread writes it (activate, deactivate): a relaxed
    // atomic byte, copied by value with the widget.
    struct shared_flag {
        shared_flag() = default;
        shared_flag(const shared_flag& other) : value(u8(other)) {}
        shared_flag& operator=(const shared_flag& other) { return *this = u8(other); }
        shared_flag& operator=(u8 v)
        {
            value.store(v, std::memory_order_relaxed);
            return *this;
        }
        operator u8() const { return value.load(std::memory_order_relaxed); }
        std::atomic<u8> value{0};
    };
    shared_flag m_active;
    shared_flag m_shown;
    u8 m_civil = 0;
    u8 m_opened_by_player = 0;
    u8 m_track_playing = 0;
    float m_fraction = 0;
    u32 m_fraction_time = 0;
    float m_direction = 1;
    float m_mouse[2] = {0, 0};
    u32 m_mouse_frame = 0;
    u32 m_popup_start[3] = {never, never, never};
    u8 m_active_slot_id = no_slot;
    // The active pop-ups' data.
    u32 m_ammo_loaded = 0;
    u32 m_ammo_carried = 0;
    float m_ammo_fill = 0;
    u32 m_ammo_kind = never;
    ui_item m_ammo_icon;
    str_shared m_loaded_text, m_carried_text;
    u8 m_fastdrop_slot = no_fastdrop;
    u32 m_fastdrop_count = 0;
    str_shared m_fastdrop_text;
    int m_reload_key = 0;
    u32 m_reload_binding = 0;
    bool m_reload_rebound = false;
};
