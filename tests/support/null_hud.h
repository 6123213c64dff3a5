#pragma once
// A HUD that does nothing, for tests that need the game to have one: a
// test derives from it and overrides what it watches.

#include "vEdiroz/game/igame_hud.h"

namespace support {

class null_hud : public igame_hud {
public:
    iconstructable* _construct() override { return this; }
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
    void load_active(u_archive&, u16) override {}
    void save_active(u_archive&) const override {}
    void play_menu_particles(const str_shared&, const _vector*) override {}
    void stop_menu_particles(const str_shared&) override {}
    void stop_all_menu_particles(u8, bool) override {}
    void wipe_hud_particles() override {}
    void play_track_particles(const str_shared&, u8, int) override {}
    void stop_track_particles(const str_shared&, bool) override {}
    void stop_all_hud_particles(u8, bool) override {}
};

} // namespace support
