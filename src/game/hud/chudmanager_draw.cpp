// The HUD's drawing: the game UI pass (render_ui, render_game_ui), the
// cursor, the hud models' and on-model texts' passes and the particle
// layers. Main thread, inside the renderer's frame; the game thread has
// left the widgets' state as it was at the end of its half.

#include "game/hud/chudmanager.h"
#include "game/player/ps_actor_flags.h"
#include "menu/menu_manager.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Menu pages the HUD stays drawn under: hints and overlays.
constexpr u8 page_hints = 3;
constexpr u8 page_overlay = 7;
// The difficulty at which the weapon widget draws only with the map.
constexpr u8 difficulty_map_only = 5;

// What the draw takes of the level's player: drawn for only when it is a
// human; its player part (difficulty, balance) when it is a cplayer.
struct drawn_player {
    human* body = nullptr;
    cplayer* player = nullptr;
};

drawn_player level_player_for_draw()
{
    uobject* object = g_level ? g_level->player() : nullptr;
    human* body = object ? object->dcast_human() : nullptr;
    if (!body)
        return {};
    return {body, object->dcast_cplayer()};
}

} // namespace

void chudmanager::render_ui()
{
    umainmenu::menu_manager* menu = mainmenu();
    if (menu && menu->visible()) {
        const umainmenu::ui_menu* page = menu->active_menu();
        if (page && page->type() != page_hints && page->type() != page_overlay)
            return;
    }
    if (is_game_ui_enabled())
        render_game_ui();
    subtitle_manager::render_subtitles();
}

void chudmanager::render_cursor()
{
    if (gamepad_mode() || !g_render)
        return;
    g_render->switch_to_2d(nullptr);
    const umainmenu::menu_manager* menu = mainmenu();
    if (m_ui_mode != ui_menu && !(menu && menu->visible()))
        return;
    m_cursor.draw(0);
}

void chudmanager::render_game_ui()
{
    if (!g_render)
        return;
    g_render->switch_to_2d(nullptr);
    const drawn_player drawn = level_player_for_draw();
    if (!drawn.body)
        return;
    if (g_benchmark) {
        draw_benchmark();
        if (m_font[2])
            m_font[2]->render(urender::font::rm_normal, 0);
        return;
    }
    if (m_ui_mode == ui_menu)
        return;
    // The third-person view and the night-vision device's power land with
    // the player: until then the view is first-person and the power good.
    const bool third_person = false;
    if ((igame_hud::flags & 0x8) && floating() == 0 && !third_person)
        m_nv_light.draw();

    const u8 difficulty = drawn.player ? drawn.player->difficulty_id() : 0;
    const bool plain = !(drawn.player && drawn.player->ranger_difficulty());
    if (plain && (ps_actor_flags & ps_actor::hit_marks)) {
        m_cross_hitmark.draw(1.0f, m_depth);
        m_attach_hitmark.draw(1.0f, m_depth);
        m_friend_hitmark.draw(1.0f, m_depth);
    }
    bool shells_drawn = false;
    if (m_hud_disabled == 0) {
        draw_inventory_widgets(plain, difficulty, shells_drawn);
        draw_aim_widgets(plain, difficulty, third_person, true);
    }
    if (m_font[1])
        m_font[1]->render(urender::font::rm_normal, 0);
    if (!shells_drawn && plain && m_dialog.active() && m_dialog.wants_shells() && m_inventory_allowed)
        m_shells.draw();
    const u32 width = engine.window().width();
    m_trade_deal.draw(width);
    m_bullet_exchange.draw(width);
    // The question goes over the widgets, its labels' texts with theirs.
    if (m_dialog.visible())
        m_dialog.draw(true, false);
    for (const gtl::intrusive_ptr<urender::font>& font : {m_font[0], m_font[1]})
        if (font)
            font->render(urender::font::rm_normal, 0);
    subtitle_manager::render_hint();
}

void chudmanager::draw_inventory_widgets(bool plain, u8 difficulty, bool& shells_drawn)
{
    if (!m_inventory_allowed)
        return;
    bool weapon_drawn = false;
    if (difficulty != difficulty_map_only || m_map_popup_shown) {
        const int drawn = m_weapon.draw(plain);
        weapon_drawn = true;
        if (!m_weapon.opened())
            m_popup.draw(plain, drawn);
        if (plain) {
            m_shells.draw();
            shells_drawn = true;
        }
    }
    if (!is_weapon_active() &&
        ((difficulty != difficulty_map_only && plain && weapon_drawn) || m_ammo_money.always()))
        m_ammo_money.draw();
}

void chudmanager::draw_aim_widgets(bool plain, u8 difficulty, bool third_person, bool crosshair_flag)
{
    if (!plain) {
        if (difficulty != difficulty_map_only)
            m_use_icons.draw(m_depth, 0);
        return;
    }
    m_milestone.draw(1.0f, -1.0f);
    advance_crosshair();
    const bool prompt = m_use_icons.showing();
    if (prompt && !is_weapon_active() && !m_popup.active()) {
        m_use_icons.draw(m_depth, 1);
    } else if (floating() == 0 && m_need_crosshair && !third_person && (ps_actor_flags & ps_actor::crosshair)) {
        m_last_crosshair_frame.store(engine.frame(), std::memory_order_relaxed);
        if (crosshair_flag)
            m_crosshair.draw(m_disp, m_crosshair_alpha, m_depth);
    }
    m_hitmarker.draw();
}

void chudmanager::render_hud(gather_context& context, const engine_camera&)
{
    draw_hud_items(context);
}

void chudmanager::render_wms(const engine_camera& camera, bool forward)
{
    render_hud_items_wms(camera, forward);
    if (forward) {
        m_game_news.draw(camera);
        return;
    }
    m_trade_deal.draw_wms(camera);
    m_bullet_exchange.draw_wms(camera);
}

void chudmanager::render_forward(gather_context& context, const engine_camera& camera)
{
    m_track_particles.render(context, camera);
}

void chudmanager::render_post(gather_context& context, const engine_camera& camera)
{
    m_menu_particles.render(context, camera);
}

void chudmanager::force_menu_particles(engine_camera& camera)
{
    if (g_render)
        g_render->switch_to_2d(nullptr);
    m_menu_particles.update(camera);
    m_menu_particles.on_serial();
    u32 count = 0;
    m_menu_particles.render_single(camera, count);
}
