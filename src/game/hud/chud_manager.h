#pragma once
// chud_manager: the game's HUD manager (class id "HUD_MNGR"), the one
// igame_hud of the game and g_hud_manager while it lives. It draws nothing
// yet: every query gives the neutral answer (no weapon, no trade view, no
// popup, the cursor at the origin, input not consumed). It keeps the two
// counters that game camera tracks raise while they play, and saves them
// with the game.
//
// Main thread; the counters are changed from the thread that updates the
// camera manager as well, so they are atomic.

#include <atomic>

#include "vEdiroz/game/hud_manager.h"
#include "vEdiroz/game/igame_hud.h"

class chud_manager : public igame_hud, public chudmanager {
public:
    chud_manager() = default;
    chud_manager(const chud_manager&) = delete;
    chud_manager& operator=(const chud_manager&) = delete;
    ~chud_manager() override;

    iconstructable* _construct() override;
    void reload() override {}
    void render_cursor() override {}
    void render_ui() override {}
    void render_post(gather_context&, const engine_camera&) override {}
    void render_forward(gather_context&, const engine_camera&) override {}
    bool is_need_hide_menu() override { return false; }
    void start_game_news(gtl::weak_ptr<uobject>) override {}
    void end_game_news() override {}
    void add_game_news(const str_shared&) override {}
    int get_popup_key_id(int) override { return -1; }
    void full_reset() override {}
    void on_map() override {}
    void allow_inventory(int, int) override {}
    void update(bool, human*, const engine_camera&) override {}
    bool process_mouse_move(int, float, human*) override { return false; }
    bool on_key_press(int, int, u32, human*) override { return false; }
    bool on_key_hold(int, int, u32) override { return false; }
    bool on_key_release(int, int, u32) override { return false; }
    _vec2<float> get_cursor_pos_i() const override { return {0, 0}; }
    _vec2<float> get_cursor_pos_p() const override { return {0, 0}; }
    _vec2<float> get_hotspot_offset() const override { return {0, 0}; }
    void update_cursor_move() override {}
    void retranslate() override {}
    bool is_weapon_active() override { return false; }
    bool is_weapon_enabled() override { return false; }
    bool weapon_shown() override { return false; }
    bool is_trade_show() override { return false; }
    void force_menu_particles(engine_camera&) override {}
    void load_active(u_archive& archive, u16 version) override;
    void save_active(u_archive& archive) const override;
    void play_menu_particles(const str_shared&, const _vector*) override {}
    void stop_menu_particles(const str_shared&) override {}
    void stop_all_menu_particles(u8, bool) override {}
    void wipe_hud_particles() override {}
    void play_track_particles(const str_shared&, u8, int) override {}
    void stop_track_particles(const str_shared&, bool) override {}
    void stop_all_hud_particles(u8, bool) override {}
    void add_hud_draw_disabled(int delta) override { add(m_hud_draw_disabled, delta); }
    void add_floating(int delta) override { add(m_floating, delta); }

    u32 hud_draw_disabled() const { return m_hud_draw_disabled.load(std::memory_order_relaxed); }
    u32 floating() const { return m_floating.load(std::memory_order_relaxed); }

private:
    static void add(std::atomic<u32>& counter, int delta);

    std::atomic<u32> m_hud_draw_disabled{0};
    std::atomic<u32> m_floating{0};
};
