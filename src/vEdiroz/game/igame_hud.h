#pragma once
// igame_hud: the engine-side interface of the in-game HUD.
//
// The game object holds the one HUD (made by the object factory under the
// class id "HUD_MNGR"; the HUD manager implements this interface) and hands
// it out; no global pointer refers to it, and callers must not use it
// before the game has made it. The engine, the game and the level reach the
// HUD only through these operations: the level stops HUD particles when the
// viewed object changes, the game drives the HUD each frame and on input,
// saves and loads its state and asks it about the weapon and trade views.
//
// `flags` is process-wide: the game library's start-up sets bits 0 and 1
// before any HUD exists. It is atomic: the level's loading (the game
// thread), the camera manager's update (the frame's end job) and the HUD's
// draw (the main thread) change and read its bits at the same time.
//
// Main thread, except where the HUD manager says otherwise.

#include <atomic>

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "vEdiroz/game/iconstructable.h"

class chudmanager;
class gather_context;
class human;
class u_archive;
class uobject;
struct engine_camera;

class igame_hud : public iconstructable {
public:
    static std::atomic<u32> flags;

    // The second construction phase and iconstructable's destruction come
    // first, then the destructors.
    iconstructable* _construct() override = 0;
    ~igame_hud() override = default;
    igame_hud* dcast_igame_hud() override { return this; }
    // The game's HUD manager behind the interface, or null.
    virtual chudmanager* dcast_chudmanager() { return nullptr; }

    // Re-reads the HUD configuration.
    virtual void reload() = 0;
    virtual void render_cursor() = 0;
    virtual void render_ui() = 0;
    // Add the HUD's items to the post pass and the forward pass.
    virtual void render_post(gather_context& context, const engine_camera& camera) = 0;
    virtual void render_forward(gather_context& context, const engine_camera& camera) = 0;
    virtual bool is_need_hide_menu() = 0;
    virtual void start_game_news(gtl::weak_ptr<uobject> object) = 0;
    virtual void end_game_news() = 0;
    virtual void add_game_news(const str_shared& line) = 0;
    // The key of a pop-up entry; -1 while the pop-up menu is closed.
    virtual int get_popup_key_id(int action) = 0;
    // Resets every HUD element.
    virtual void full_reset() = 0;
    // The map is opened.
    virtual void on_map() = 0;
    virtual void allow_inventory(int allow, int civil) = 0;
    // The frame's update with the human the player controls.
    virtual void update(bool shown, human* player, const engine_camera& camera) = 0;
    // Input; true when the HUD consumed it.
    virtual bool process_mouse_move(int kind, float amount, human* player) = 0;
    virtual bool on_key_press(int action, int key, u32 modifiers, human* player) = 0;
    virtual bool on_key_hold(int action, int key, u32 modifiers) = 0;
    virtual bool on_key_release(int action, int key, u32 modifiers) = 0;
    // The cursor in the 1024 x 768 design space, in window pixels, and its
    // hot-spot offset.
    virtual _vec2<float> get_cursor_pos_i() const = 0;
    virtual _vec2<float> get_cursor_pos_p() const = 0;
    virtual _vec2<float> get_hotspot_offset() const = 0;
    virtual void update_cursor_move() = 0;
    // Re-reads the localized texts.
    virtual void retranslate() = 0;
    virtual bool is_weapon_active() = 0;
    virtual bool is_weapon_enabled() = 0;
    virtual bool weapon_shown() = 0;
    virtual bool is_trade_show() = 0;
    // Advances and draws the menu particles now.
    virtual void force_menu_particles(engine_camera& camera) = 0;
    // The HUD's state in a saved game.
    virtual void load_active(u_archive& archive, u16 version) = 0;
    virtual void save_active(u_archive& archive) const = 0;
    virtual void play_menu_particles(const str_shared& name, const _vector* position) = 0;
    virtual void stop_menu_particles(const str_shared& name) = 0;
    // Stop every particle effect of the given kinds (the level passes 0xff
    // and false).
    virtual void stop_all_menu_particles(u8 kinds, bool fade) = 0;
    virtual void wipe_hud_particles() = 0;
    virtual void play_track_particles(const str_shared& name, u8 kinds, int flag) = 0;
    virtual void stop_track_particles(const str_shared& name, bool fade) = 0;
    virtual void stop_all_hud_particles(u8 kinds, bool fade) = 0;

    // ---- after the slots: what the game, the level, the renderer, the
    // menus and the entities call ----
    // Counters that game camera tracks raise while they play and lower when
    // they stop: "_hud_draw_disabled" is kept and saved, and the HUD floats
    // with the view (no crosshair, no night-vision indicators) while
    // "_floating" is above 0. Neither goes below 0.
    virtual void add_hud_draw_disabled(int delta) = 0;
    virtual void add_floating(int delta) = 0;
    // A hit mark of the kinds for a hit of `power` dealt from `distance`.
    virtual void show_hitmark(int kinds, float distance, float power) = 0;
    // The input mode: 0 game, 1 menu (cursor shown), 2 dialog.
    virtual void ui_mode(u32 mode) = 0;
    // The factor of camera moves made by the menu cursor: none.
    virtual float camera_move_coef() const { return 0; }
    // Loads the menu's textures ahead (the menu level's loading screen).
    virtual void prefetch_menu_textures() = 0;
    // The serial step (main thread, once a frame, from the level's).
    virtual void on_serial() = 0;
    // The frame step, a task-pool job at the end of the game frame.
    virtual void on_frame() = 0;
    // The game moves to the next level: a dialog shown goes.
    virtual void reset_dialog_mode() = 0;
    // The level's hud pass (first-person models) and its passes of texts
    // on models (forward true: the hud forward pass).
    virtual void render_hud(gather_context& context, const engine_camera& camera) = 0;
    virtual void render_wms(const engine_camera& camera, bool forward) = 0;
};
