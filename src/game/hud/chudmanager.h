#pragma once
// chudmanager: the game's one HUD manager, made once at start-up by the
// class registry (class id "HUD_MNGR", alias chudmanager_kind in
// hud_kinds.h) and kept by the game as its igame_hud (g_game->hud) until the
// application ends; levels come and go underneath it.
//
// It owns every in-game widget (hud_widgets.h, the trade screens of
// game/items), the HUD's two particle layers and its fonts, switches the
// HUD's input mode (game, menu, dialog) with the hud-disabled counter, keeps
// the HUD's switches (igame_hud::flags) and its part of the saved game, and
// draws the two-dimensional HUD over the finished frame.
//
// The hud-disabled counter is the HUD's switch for input and widgets: the
// ui modes 1 and 2 hold one count each while active; reset_dialog_mode,
// full_reset and the benchmark move it too. It never goes below 0. Every
// rise from 0 releases the held keys, every return to 0 re-sends the keys
// still held, so game input neither sticks nor is lost across modes.
//
// Files: chudmanager.cpp (lifecycle, modes, per-frame steps),
// chudmanager_config.cpp (configuration file and saved record),
// chudmanager_events.cpp (game events and input), chudmanager_draw.cpp
// (drawing), hud_benchmark.cpp (the benchmark overlay).
//
// Threads: update, full_reset, load_active and the game-event operations run
// on the game thread ("vEdiroz :: Secondary"); on_frame runs as a task-pool
// job at the end of the game frame while the main thread waits for it;
// on_serial and every draw run on the main thread ("vEdiroz :: Primary")
// between frames' game halves. The three counters (hud disabled, hud draw
// disabled, floating) are atomic: the modes, the benchmark's frame step and
// the camera manager's tracks change them on their threads while the draw
// reads them. So are what `update` writes and the draw reads (shown,
// crosshair wanted, target dispersion): the viewed human's transform step
// calls `update` on an update worker while the main thread draws. The
// level's frame count (load_state) is counted by the game thread while the
// main thread draws: on_serial, while the game thread waits, copies it for
// the benchmark overlay's draw, which reads only the copy. The shown
// dispersion is advanced by the draw while a save on the game thread writes
// it out: atomic as well, like the frame of the crosshair's last draw,
// which the player's crosshair update reads. Nothing else is
// locked: the phases of the frame keep the threads apart.

#include <atomic>

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/hud/items/chud_item_registry.h"
#include "game/hud/cui_crosshair.h"
#include "game/hud/cui_game_news.h"
#include "game/hud/cui_mouse_cursor.h"
#include "game/hud/cui_weapon_background.h"
#include "game/hud/ext_particles.h"
#include "game/hud/hud_nested.h"
#include "game/hud/hud_widgets.h"
#include "game/hud/prompts/cui_dialog.h"
#include "game/hud/prompts/cui_use_icons.h"
#include "game/items/trade/trade_screens.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/game/ui_item.h"

class cplayer;
class gasmask;
struct hit_info;
class inventory_item;
namespace urender {
class font;
}

class chudmanager : public igame_hud {
public:
    enum ui_modes : u32 {
        ui_game = 0,
        ui_menu = 1,
        ui_dialog = 2,
        ui_none = 3,
    };

    chudmanager();
    chudmanager(const chudmanager&) = delete;
    chudmanager& operator=(const chudmanager&) = delete;
    ~chudmanager() override;

    chudmanager* dcast_chudmanager() override { return this; }

    // ---- igame_hud, in slot order ----
    // Reads the configuration (reload), returns itself.
    iconstructable* _construct() override;
    void reload() override;
    void render_cursor() override;
    void render_ui() override;
    void render_post(gather_context& context, const engine_camera& camera) override;
    void render_forward(gather_context& context, const engine_camera& camera) override;
    bool is_need_hide_menu() override { return false; }
    // Hangs the object at the named HUD point (a locator of the hud items'
    // models) with the offset, replacing its earlier HUD attachment;
    // `owner` tags the record (the script block that asked). Game thread.
    bool attach(const gtl::weak_ptr<uobject>& object, const str_shared& attp, const matrix_43T& offset,
                const void* owner = nullptr)
    {
        return m_hud_items.attach(object, attp, offset, owner);
    }
    bool detach(const gtl::weak_ptr<uobject>& object) { return m_hud_items.detach(object); }

    // A script's two handcars for a speed display; there is none, so it
    // does nothing.
    void debug_speed_bars(const gtl::weak_ptr<uobject>& left, const gtl::weak_ptr<uobject>& right)
    {
        (void)left, (void)right;
    }
    void start_game_news(gtl::weak_ptr<uobject> object) override;
    void end_game_news() override;
    void add_game_news(const str_shared&) override {}
    int get_popup_key_id(int action) override;
    void full_reset() override;
    void on_map() override;
    void allow_inventory(int allow, int civil) override;
    void update(bool shown, human* player, const engine_camera& camera) override;
    bool process_mouse_move(int code, float value, human* player) override;
    bool on_key_press(int action, int key, u32 pressed, human* player) override;
    bool on_key_hold(int, int, u32) override { return false; }
    bool on_key_release(int, int, u32) override { return false; }
    _vec2<float> get_cursor_pos_i() const override { return m_cursor.design_position(); }
    _vec2<float> get_cursor_pos_p() const override { return m_cursor.pixel_position(); }
    _vec2<float> get_hotspot_offset() const override { return m_cursor.hotspot_offset(); }
    void update_cursor_move() override { m_cursor.update_move(); }
    // Every shown map makes its texts again (the render copy's).
    void retranslate() override;
    bool is_weapon_active() override;
    bool is_weapon_enabled() override;
    bool weapon_shown() override;
    bool is_trade_show() override;
    void force_menu_particles(engine_camera& camera) override;
    void load_active(u_archive& archive, u16 version) override;
    void save_active(u_archive& archive) const override;
    void play_menu_particles(const str_shared& name, const _vector* position) override;
    void stop_menu_particles(const str_shared& name) override;
    void stop_all_menu_particles(u8 group, bool fade) override;
    void wipe_hud_particles() override;
    void play_track_particles(const str_shared& name, u8 group, int flag) override;
    void stop_track_particles(const str_shared& name, bool fade) override;
    void stop_all_hud_particles(u8 group, bool fade) override;
    // ---- igame_hud's operations after its slots ----
    void add_hud_draw_disabled(int delta) override { add(m_hud_draw_disabled, delta); }
    void add_floating(int delta) override { add(m_floating, delta); }
    void show_hitmark(int kinds, float distance, float power) override;
    // The scripts' screen textures (in the background or over the view):
    // the HUD draws none, so both do nothing.
    void vs_screen_tex_change(bool background, const str_shared& name) { (void)background, (void)name; }
    void vs_screen_tex_deactivate(bool background) { (void)background; }
    void ui_mode(u32 mode) override;
    void prefetch_menu_textures() override { m_cursor.draw(1); }
    void on_serial() override;
    void on_frame() override;
    void reset_dialog_mode() override;
    void render_hud(gather_context& context, const engine_camera& camera) override;
    void render_wms(const engine_camera& camera, bool forward) override;

    // ---- configuration and saved state (chudmanager_config.cpp) ----
    void load(u_archive& archive);
    void save(u_archive& archive) const;

    // ---- modes and switches ----
    void ui_mode_restore();
    u32 current_ui_mode() const { return m_ui_mode; }
    u32 last_ui_mode() const { return m_ui_mode_last; }
    void gas_mask_on(bool on);
    void nightvision_on(bool on);
    void update_nightvision_lum(u8 mode) { m_nv_light.update(mode); }
    void on_hud_enabled();
    void on_hud_disabled();
    void activate_cursor() { m_cursor.activate(); }
    void deactivate_cursor() { m_cursor.deactivate(); }

    // ---- game events and input (chudmanager_events.cpp) ----
    void show_weapon();
    void show_ammo();
    void show_fastdrop();
    void hide_weapon();
    void hide_fastdrop();
    void check_gold_ammo(human* player);
    void show_ammo_full(u32 ammo) { m_weapon.show_ammo_full(ammo); }
    void show_fastdrop_full(u8 slot) { m_weapon.show_fastdrop_full(slot); }
    void on_money_changed();
    void on_fire_money();
    void on_inventory_action(human* player) { m_weapon.on_inventory_action(player); }
    void force_next_weapon() { force_weapon(1); }
    void force_prev_weapon() { force_weapon(0); }
    void force_next_fastdrop() { m_weapon.prev_fastdrop(level_human()); }
    void force_prev_fastdrop() { m_weapon.next_fastdrop(level_human()); }
    bool change_wpn_slot(int action, u32 pressed, human* player, int flag);
    void change_weapon_xmode(float x, float y, bool mouse);
    void show_gasmask(u8 kind, bool highlight);
    void show_medkit(bool force, bool highlight);
    void show_nightvision(bool highlight);
    void show_filter_remainder(bool highlight) { device_notice(2, highlight); }
    void on_low_battery() { m_popup.show_action(16, 1, false, 0); }
    void on_full_battery() { m_popup.show_action(16, 1, false, 1); }
    // Ammunition the level's player took (whoever `taker` is): the sound
    // unless `silent`, the shell counter for a non-zero count, and the
    // money listeners hear of money ammunition.
    void on_ammo_taken(const gtl::weak_ptr<uobject>& taker, const inventory_item* item, u32 count, bool silent);
    void on_wpn_taken(const gtl::weak_ptr<uobject>& taker, u8 kind);
    // `item_kind` is the missile's kind number (0 knife, 3, 9, 13, 18
    // grenades, 10 and 14 objects, 15 none, 17 arrows); a count of all ones
    // shows the item's own units.
    void on_missile_taken(const gtl::weak_ptr<uobject>& taker, const inventory_item* item, u32 item_kind, u32 count);
    void on_filter_taken(const gtl::weak_ptr<uobject>& taker, u32 count, bool silent);
    void on_medkit_taken(const gtl::weak_ptr<uobject>& taker, u32 count);
    void on_unknown_taken(const gtl::weak_ptr<uobject>& taker);
    void play_useless_item_sound() { m_sounds.play(chud_sounds::cant_use, 1.0f); }
    void set_default_crosshair() { m_crosshair.set_style(0); }
    void set_enemy_crosshair() { m_crosshair.set_style(1); }
    void set_friend_crosshair() { m_crosshair.set_style(2); }
    void activate_popup_weapons();
    void show_popup_weapons();
    void deactivate_popup_weapons();
    void activate_popup_devices();
    void show_popup_devices();
    void deactivate_popup_devices();
    bool is_popup_active() const { return m_popup.active(); }
    bool popup_has_keys() const { return m_popup.has_keys(); }
    bool can_activate_popup() const { return !m_popup.active() || !m_popup.has_keys(); }
    bool popup_translate_action(int& action, int& key, int& pressed, u8 source)
    {
        return m_popup.translate(action, key, pressed, source);
    }
    bool popup_translate_pad(const float (&axes)[6], int& action, int& key, int& handled)
    {
        return m_popup.translate_pad(axes, action, key, handled);
    }
    void show_map_popup();
    void hide_map_popup();
    void activate_use_icon(const str_shared& action1, const str_shared& action2, int mode)
    {
        m_use_icons.activate(action1, action2, mode);
    }
    void deactivate_use_icon();
    void show_weapon_to_replace(const gtl::weak_ptr<uobject>& weapon) { m_use_icons.activate_replace_wpn(weapon); }
    void show_gold(bool show, int amount, bool always);
    void on_milestone_refresh() { m_milestone.activate(false); }
    // A hit on the level's player (its control entity's on_hit): with
    // `marker`, the direction marker toward the hit's initiator (its centre
    // while it exists, else `position`, the hit's point).
    // A hit on the level's player: the hit effects' particles and track,
    // and with `marker` (a significant hit) the direction marker.
    // `direction` is the player's hit direction index.
    void on_hit_player(const hit_info& hit, bool marker, u32 direction, const gtl::weak_ptr<uobject>& player,
                       const _vector& position);
    void deactivate_all();
    void trade_deal_show(vs::itrigger_trade* trigger) { m_trade_deal.activate(trigger, &m_weapon_background); }
    void bullet_exchange_show(vs::itrigger_trade* trigger) { m_bullet_exchange.activate(trigger, &m_weapon_background); }
    void trade_deal_hide() { m_trade_deal.deactivate(false); }
    void bullet_exchange_hide() { m_bullet_exchange.deactivate(); }
    // Told when a trade scene changed or may change the player's weapons;
    // the weapon displays read the inventory as they draw, so there is
    // nothing to refresh.
    void update_player_weapons(cplayer* player) { (void)player; }
    // Called by the magazine weapons' hud items and script blocks; nothing
    // to do.
    void on_reload_finished() {}
    void on_reload_break() {}

    // ---- what the level's player sees: written and read by its update
    // (the game thread) ----
    struct player_sight {
        // The pickup finds nothing while set.
        bool pickup_block = false;
        bool enemy_under_crosshair = false;
        // The crosshair distance the player's crosshair last gave (m).
        float crosshair_distance = 0;
        // The aim-assist target and the aim point in the target's own space
        // (all zero without a target).
        gtl::weak_ptr<uobject> aim_assist_target;
        _vector aim_assist_point = {0, 0, 0, 0};
    };
    player_sight sight;

    // ---- drawing (chudmanager_draw.cpp) ----
    void render_game_ui();

    // ---- state the tests and the draw read ----
    s32 hud_disabled() const { return m_hud_disabled; }
    s32 hud_draw_disabled() const { return m_hud_draw_disabled.load(std::memory_order_relaxed); }
    s32 floating() const { return m_floating.load(std::memory_order_relaxed); }
    bool inventory_allowed() const { return m_inventory_allowed; }
    bool civil_mode() const { return m_civil_mode; }
    bool hud_shown() const { return m_hud_shown; }
    bool hud_items_drawable() const { return m_hud_items_drawable; }
    // Drawable with at least one hud item registered: what the pick-up and
    // device notices wait for (no view model, no notice over it).
    bool hud_items_shown() const { return m_hud_items_drawable && !m_hud_items.items().empty(); }
    s32 drawn_load_state() const { return m_drawn_load_state; }
    bool map_popup_shown() const { return m_map_popup_shown; }
    bool gas_mask() const { return m_gas_mask_on; }
    bool need_crosshair() const { return m_need_crosshair; }
    float dispersion() const { return m_disp; }
    float target_dispersion() const { return m_tgt_disp; }
    float crosshair_alpha() const { return m_crosshair_alpha; }
    // The distance from the eye to what lies under the crosshair (m); the
    // grenade's view model pulls its throw back when it is short.
    static constexpr float default_crosshair_distance = 10.0f;
    float crosshair_distance() const { return m_depth; }
    // Set by what measures the view's depth under the crosshair (and tests).
    void crosshair_distance(float metres) { m_depth = metres; }
    // The engine frame of the crosshair's last draw (the HUD's frame
    // number): written by the draw, read by the player's crosshair update.
    u32 crosshair_frame() const { return m_last_crosshair_frame.load(std::memory_order_relaxed); }
    // One drawn frame (the game UI pass) of the shown dispersion's
    // smoothing and the crosshair's fade. Main thread; the level's state
    // is the serial step's copy.
    void advance_crosshair();
    _vec2<float> dispersion_limits() const { return m_disp_limits; }
    u32 ammo_show_delay() const { return m_ammo_show_delay; }
    u32 hit_sound_due() const { return m_timer_hit_sound; }
    const pause_label& pause() const { return m_pause_label; }
    const nv_light_indicator& light_indicator() const { return m_nv_light; }
    // The owned widgets.
    cui_crosshair& crosshair() { return m_crosshair; }
    cui_hitmarker& hitmarker() { return m_hitmarker; }
    cui_weapon& weapon() { return m_weapon; }
    cui_shells& shells() { return m_shells; }
    cui_use_icons& use_icons() { return m_use_icons; }
    cui_base_game_icon& milestone() { return m_milestone; }
    chud_sounds& hud_sounds() { return m_sounds; }
    cui_mouse_cursor& cursor() { return m_cursor; }
    cui_dialog& dialog() { return m_dialog; }
    ui_element& helsing_arrow() { return m_arrow_icon; }
    cui_trade_deal& trade_deal() { return m_trade_deal; }
    cui_bullet_exchange& bullet_exchange() { return m_bullet_exchange; }
    cui_crosshitmark& crosshitmark() { return m_cross_hitmark; }
    cui_crosshitmark& attachhitmark() { return m_attach_hitmark; }
    cui_crosshitmark& friendhitmark() { return m_friend_hitmark; }
    hit_effects& effects() { return m_hit_effects; }
    cui_ammo_money& ammo_money() { return m_ammo_money; }
    ui_item& nightvision() { return m_nightvision; }
    ui_item_ca& nightvision_lowbat() { return m_nightvision_lowbat; }
    cui_popup_gpad_menu& popup() { return m_popup; }
    cui_weapon_background& weapon_background() { return m_weapon_background; }
    ext_particles& track_particles() { return m_track_particles; }
    ext_particles& menu_particles() { return m_menu_particles; }
    // The hud items on screen (installed as g_hud_items while the manager
    // lives).
    chud_item_registry& hud_items() { return m_hud_items; }
    // The engine camera's position row as the last frame step (or load) saw it.
    const _vector& camera_position() const { return m_camera_position; }

private:
    static void add(std::atomic<s32>& counter, int delta);
    // The level's player as a human; null without one.
    static human* level_human();
    // The last input came from the gamepad.
    static bool gamepad_mode();
    void raise_hud_disabled();
    void lower_hud_disabled();
    void force_weapon(int forward);
    void device_notice(u32 kind, bool highlight);
    // Steps of the configuration file (chudmanager_config.cpp): false when
    // the step's data is cut short (the manager keeps its values).
    bool load_root_keys(u_archive& archive);
    void save_root_keys(u_archive& archive) const;
    bool load_section(u32 step, u_archive& section);
    void save_section(u32 step, u_archive& section) const;
    void draw_inventory_widgets(bool plain, u8 difficulty, bool& shells_drawn);
    void draw_aim_widgets(bool plain, u8 difficulty, bool third_person, bool crosshair_flag);
    // The gas mask in the level player's mask slot, or null.
    static gasmask* worn_gas_mask();
    // The crosshair's wanted flag and target dispersion from the human's
    // weapon in the hands, else its script's crosshair, else none.
    void refresh_target_dispersion(const human& player);
    void draw_benchmark();

    // Drawn after the finished frame's scene, before the two-dimensional
    // HUD: the serial copy of the hud items under the HUD's projection.
    void draw_hud_items(gather_context& context);
    // The render copy's shown items draw their own screen content in the
    // pass they ask for (chud_item::forward_rendering).
    void render_hud_items_wms(const engine_camera& camera, bool forward);
    // The frame step's pose of the hud items (while the HUD is shown).
    void pose_hud_items();

    chud_item_registry m_hud_items;
    // Fonts: two "regular" (rendered at the end of every HUD frame), the
    // benchmark overlay's "menu".
    gtl::intrusive_ptr<urender::font> m_font[3];
    _vector m_camera_position{0, 0, 0, 0};
    pause_label m_pause_label;
    u32 m_ammo_show_delay = 1000;
    // The track layer starts its particle systems with the HUD flag 1.
    ext_particles m_track_particles{1};
    ext_particles m_menu_particles{0};
    bool m_inventory_allowed = true;
    bool m_civil_mode = false;
    std::atomic<bool> m_hud_shown = false;
    bool m_single_hit_sound = false;
    bool m_hud_items_drawable = false;
    // The level's load_state as on_serial found it (0 without a level).
    s32 m_drawn_load_state = 0;
    // Moved by the modes (game thread, the console's on the main thread)
    // and by the benchmark's frame step (task pool) while the draw reads it.
    std::atomic<s32> m_hud_disabled{0};
    std::atomic<s32> m_hud_draw_disabled{0};
    std::atomic<s32> m_floating{0};
    std::atomic<bool> m_need_crosshair = false;
    bool m_gas_mask_on = false;
    bool m_map_popup_shown = false;
    u32 m_ui_mode = ui_game;
    u32 m_ui_mode_last = ui_none;

    // Widgets, made in this order and destroyed in the reverse one: the
    // weapon widget keeps the pop-up menu and the shell counters the weapon
    // widget, so each is made after what it keeps and goes before it.
    cui_crosshair m_crosshair;
    cui_hitmarker m_hitmarker;
    cui_popup_gpad_menu m_popup;
    cui_weapon m_weapon{&m_popup, &m_map_popup_shown};
    cui_shells m_shells{&m_weapon};
    ui_item m_nightvision;
    ui_item_ca m_nightvision_lowbat;
    nv_light_indicator m_nv_light;
    cui_use_icons m_use_icons;
    cui_base_game_icon m_milestone;
    chud_sounds m_sounds;
    cui_mouse_cursor m_cursor;
    cui_dialog m_dialog;
    ui_element m_arrow_icon;
    cui_trade_deal m_trade_deal;
    cui_bullet_exchange m_bullet_exchange;
    cui_crosshitmark m_cross_hitmark;
    cui_crosshitmark m_attach_hitmark;
    cui_crosshitmark m_friend_hitmark;
    hit_effects m_hit_effects;
    cui_game_news m_game_news;
    cui_weapon_background m_weapon_background;
    cui_ammo_money m_ammo_money;

    float m_crosshair_alpha = 0;
    float m_depth = default_crosshair_distance;
    std::atomic<u32> m_last_crosshair_frame = 0;
    std::atomic<float> m_disp = 0;
    float m_disp_speed = 0;
    std::atomic<float> m_tgt_disp = 0;
    _vec2<float> m_disp_limits{0, 0};
    u32 m_hit_sound_cooldown = 0;
    float m_hit_sound_distance = 0;
    float m_hit_sound_volume_above = 0;
    float m_hit_sound_volume_below = 0;
    u32 m_timer_hit_sound = 0;
};

// The running game's HUD manager; null without a game or HUD.
chudmanager* game_hud();
