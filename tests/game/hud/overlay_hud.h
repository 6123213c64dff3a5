/*
 * Wraps one HUD in another by plain delegation: construction publishes the wrapper through
 * g_game->hud, calls made through that pointer arrive here and go on to the wrapped HUD with the
 * same arguments, and destruction puts the wrapped HUD back. Drawing the UI is the one operation
 * that gains a step, the optional callback. The wrapper keeps no HUD state of its own, so whatever
 * a call changes stays with the wrapped HUD after the scope ends. The game object must exist at
 * both ends of that scope.
 */
#pragma once
// A HUD for the real-engine cases that draw something of their own in the
// HUD's game-UI pass: it stands in the game's HUD pointer for the scope of
// the object, forwards every operation to the game's HUD manager, and
// after the manager's game-UI pass (on the drawing thread) calls `overlay`.

#include <functional>
#include <utility>

#include "game/hud/chudmanager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"

namespace hud_engine_cases {

class overlay_hud final : public igame_hud {
public:
    // Pass the HUD that g_game->hud currently points at: the previous pointer is not saved, and
    // the destructor restores this argument instead.
    explicit overlay_hud(igame_hud& inner) : m_inner(inner) { g_game->hud = this; }
    // The restore is unconditional, so nested wrappers must end in reverse order: with B around A,
    // B's end puts A back and then A's end puts the wrapped HUD back.
    ~overlay_hud() override { g_game->hud = &m_inner; }
    // A copy's destructor would take the original out of g_game->hud while it was still in scope.
    overlay_hud(const overlay_hud&) = delete;
    overlay_hud& operator=(const overlay_hud&) = delete;

    // Answers with the wrapper, not the wrapped HUD, so the object handed out still runs the
    // overlay.
    iconstructable* _construct() override { return this; }
    // The wrapper is no chudmanager, so callers get the wrapped HUD's answer; what they then call
    // on that manager goes past this class, and a render_ui made that way does not reach the
    // overlay.
    chudmanager* dcast_chudmanager() override { return m_inner.dcast_chudmanager(); }
    float camera_move_coef() const override { return m_inner.camera_move_coef(); }
    void render_ui() override
    {
        // The wrapped HUD goes first so that the overlay's drawing is issued after the game's own
        // UI.
        m_inner.render_ui();
        // Calling an empty std::function throws std::bad_function_call; the check lets the wrapper
        // work with no overlay set.
        if (overlay)
            overlay();
    }
    void reload() override { m_inner.reload(); }
    void render_cursor() override { m_inner.render_cursor(); }
    void render_post(gather_context& context, const engine_camera& camera) override
    {
        m_inner.render_post(context, camera);
    }
    void render_forward(gather_context& context, const engine_camera& camera) override
    {
        m_inner.render_forward(context, camera);
    }
    bool is_need_hide_menu() override { return m_inner.is_need_hide_menu(); }
    void start_game_news(gtl::weak_ptr<uobject> object) override { m_inner.start_game_news(object); }
    void end_game_news() override { m_inner.end_game_news(); }
    void add_game_news(const str_shared& line) override { m_inner.add_game_news(line); }
    int get_popup_key_id(int action) override { return m_inner.get_popup_key_id(action); }
    void full_reset() override { m_inner.full_reset(); }
    void on_map() override { m_inner.on_map(); }
    void allow_inventory(int allow, int civil) override { m_inner.allow_inventory(allow, civil); }
    void update(bool shown, human* player, const engine_camera& camera) override
    {
        m_inner.update(shown, player, camera);
    }
    // The result is handed back unchanged, here and in the key handlers below, so the caller gets
    // the same answer as without the wrapper.
    bool process_mouse_move(int kind, float amount, human* player) override
    {
        return m_inner.process_mouse_move(kind, amount, player);
    }
    bool on_key_press(int action, int key, u32 modifiers, human* player) override
    {
        return m_inner.on_key_press(action, key, modifiers, player);
    }
    bool on_key_hold(int action, int key, u32 modifiers) override
    {
        return m_inner.on_key_hold(action, key, modifiers);
    }
    bool on_key_release(int action, int key, u32 modifiers) override
    {
        return m_inner.on_key_release(action, key, modifiers);
    }
    _vec2<float> get_cursor_pos_i() const override { return m_inner.get_cursor_pos_i(); }
    _vec2<float> get_cursor_pos_p() const override { return m_inner.get_cursor_pos_p(); }
    _vec2<float> get_hotspot_offset() const override { return m_inner.get_hotspot_offset(); }
    void update_cursor_move() override { m_inner.update_cursor_move(); }
    void retranslate() override { m_inner.retranslate(); }
    bool is_weapon_active() override { return m_inner.is_weapon_active(); }
    bool is_weapon_enabled() override { return m_inner.is_weapon_enabled(); }
    bool weapon_shown() override { return m_inner.weapon_shown(); }
    bool is_trade_show() override { return m_inner.is_trade_show(); }
    // The camera is taken by mutable reference and passed on as such, so changes made by the
    // wrapped HUD reach the caller's camera.
    void force_menu_particles(engine_camera& camera) override { m_inner.force_menu_particles(camera); }
    void load_active(u_archive& archive, u16 version) override { m_inner.load_active(archive, version); }
    void save_active(u_archive& archive) const override { m_inner.save_active(archive); }
    void play_menu_particles(const str_shared& name, const _vector* position) override
    {
        m_inner.play_menu_particles(name, position);
    }
    void stop_menu_particles(const str_shared& name) override { m_inner.stop_menu_particles(name); }
    void stop_all_menu_particles(u8 kinds, bool fade) override { m_inner.stop_all_menu_particles(kinds, fade); }
    void wipe_hud_particles() override { m_inner.wipe_hud_particles(); }
    void play_track_particles(const str_shared& name, u8 kinds, int flag) override
    {
        m_inner.play_track_particles(name, kinds, flag);
    }
    void stop_track_particles(const str_shared& name, bool fade) override
    {
        m_inner.stop_track_particles(name, fade);
    }
    void stop_all_hud_particles(u8 kinds, bool fade) override { m_inner.stop_all_hud_particles(kinds, fade); }
    void add_hud_draw_disabled(int delta) override { m_inner.add_hud_draw_disabled(delta); }
    void add_floating(int delta) override { m_inner.add_floating(delta); }
    void show_hitmark(int kinds, float distance, float power) override
    {
        m_inner.show_hitmark(kinds, distance, power);
    }
    void ui_mode(u32 mode) override { m_inner.ui_mode(mode); }
    void prefetch_menu_textures() override { m_inner.prefetch_menu_textures(); }
    void on_serial() override { m_inner.on_serial(); }
    void on_frame() override { m_inner.on_frame(); }
    void reset_dialog_mode() override { m_inner.reset_dialog_mode(); }
    void render_hud(gather_context& context, const engine_camera& camera) override
    {
        m_inner.render_hud(context, camera);
    }
    void render_wms(const engine_camera& camera, bool forward) override { m_inner.render_wms(camera, forward); }

    // Set it while no render_ui can be running, since nothing here guards it between threads.
    // Whatever it captures by reference has to live until the last call.
    std::function<void()> overlay;

private:
    // Not owned: the wrapped HUD must outlive this object, whose destructor still takes its
    // address.
    igame_hud& m_inner;
};

} // namespace hud_engine_cases
