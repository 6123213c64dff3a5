/*
 * Switches the HUD between game, menu and dialog mode, keeps the disabled count that goes with
 * them, and runs the HUD's per-frame steps. update stores what the widgets should show, on_serial
 * takes the copies that drawing relies on, and on_frame moves particles, item poses, shells and
 * subtitles. advance_crosshair then eases the shown dispersion towards the target that update
 * left. Hits and news are passed on to the widgets, particle layers and sounds, while full_reset
 * closes the widgets and clears the counts.
 */
#include "game/hud/chudmanager.h"
#include "game/hud/prompts/hud_dialog_mode.h"

#include <algorithm>

#include "core/log/log.h"
#include "game/items/gasmask.h"
#include "game/name_tables.h"
#include "game/items/inventory.h"
#include "game/items/player_items.h"
#include "game/weapons/weapon.h"
#include "menu/menu_manager.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/base/uobject.h"
#include "physics/world/hit_info.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The stop of every particle group when the gas mask comes off.
constexpr u8 gas_mask_particles = 254;
// The inventory slot of the worn gas mask.
constexpr u32 gas_mask_slot = 4;

void release_held_keys()
{
    if (g_input) {
        g_input->release_all();
        g_input->resend_key_press();
    }
}

void resend_held_keys()
{
    if (g_input)
        g_input->resend_key_press();
}

} // namespace

bool chudmanager::gamepad_mode()
{
    return g_input && g_input->gamepad_mode();
}

// ---- lifecycle ------------------------------------------------------------------------

chudmanager* game_hud() { return g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr; }

chudmanager::chudmanager()
{
    g_hud_items = &m_hud_items;
    igame_hud::flags |= 0x10;
    // Without a renderer the three fonts stay null.
    if (g_render) {
        const str_shared regular("regular"), menu("menu");
        m_font[0] = g_render->create_font(regular);
        m_font[1] = g_render->create_font(regular);
        m_font[2] = g_render->create_font(menu);
    }
}

chudmanager::~chudmanager()
{
    // Another registry may have been installed since, and that one must stay.
    if (g_hud_items == &m_hud_items)
        g_hud_items = nullptr;
}

iconstructable* chudmanager::_construct()
{
    reload();
    return this;
}

human* chudmanager::level_human()
{
    uobject* player = g_level ? g_level->player() : nullptr;
    return player ? player->dcast_human() : nullptr;
}

void chudmanager::add(std::atomic<s32>& counter, int delta)
{
    s32 value = counter.load(std::memory_order_relaxed);
    for (;;) {
        // The 64-bit sum cannot overflow, so it can be held between 0 and 0x7FFFFFFF: 0 with delta
        // -1 stays 0. When another thread changed the counter in between, the failed exchange
        // reloads value and the clamp is worked out again from it.
        const s64 next = s64(value) + delta;
        const s32 clamped = next < 0 ? 0 : next > 0x7FFFFFFF ? 0x7FFFFFFF : s32(next);
        if (counter.compare_exchange_weak(value, clamped, std::memory_order_relaxed))
            return;
    }
}

void chudmanager::on_map()
{
    m_weapon.on_map();
}

void chudmanager::full_reset()
{
    m_inventory_allowed = true;
    m_civil_mode = false;
    m_map_popup_shown = false;
    gas_mask_on(false);
    igame_hud::flags &= ~0x8u;
    // The menu is left before the count is read below, so was_disabled holds what remains after
    // any change menu_mode makes to it.
    if (m_ui_mode == ui_menu && g_game)
        g_game->menu_mode(false);
    const s32 was_disabled = m_hud_disabled;
    // The count is cleared directly and not through lower_hud_disabled, however many holders it
    // had, so the held keys have to be sent again here.
    m_hud_disabled = 0;
    m_hud_draw_disabled.store(0, std::memory_order_relaxed);
    if (was_disabled)
        resend_held_keys();
    m_hitmarker.clear();
    m_track_particles.on_map();
    m_menu_particles.on_map();
    m_shells.hide_all();
    m_weapon.hide_action(16);
    m_weapon.deactivate(level_human(), 1);
    m_dialog.deactivate();
    m_trade_deal.on_map();
    m_trade_deal.deactivate(true);
    m_bullet_exchange.on_map();
    m_bullet_exchange.deactivate();
    m_cross_hitmark.deactivate();
    m_attach_hitmark.deactivate();
    m_friend_hitmark.deactivate();
    if (umainmenu::menu_manager* menu = mainmenu()) {
        menu->hide();
        menu->deactivate_all();
        menu->force_nickname(false);
    }
    m_popup.deactivate(1);
    m_ammo_money.deactivate();
    m_hud_items_drawable = false;
    m_hud_items.reset();
    if (m_popup.active())
        m_popup.set_civil_mode(m_civil_mode);
}

// ---- modes and switches ---------------------------------------------------------------

void chudmanager::raise_hud_disabled()
{
    // Only the first holder releases the keys. Going 0, 1, 2 releases them once, at the step to 1;
    // going back 2, 1, 0 sends them again once, at the step to 0.
    if (m_hud_disabled++ == 0)
        release_held_keys();
}

void chudmanager::lower_hud_disabled()
{
    // A second "menu_mode 0" must not hide the HUD for good.
    if (m_hud_disabled == 0)
        return;
    if (--m_hud_disabled == 0)
        resend_held_keys();
}

void chudmanager::ui_mode(u32 mode)
{
    // Asking for the mode already current changes no count.
    if (mode == m_ui_mode)
        return;
    // The dialog is closed while it is still the current mode, whichever mode follows.
    if (m_ui_mode == ui_dialog) {
        m_dialog.deactivate();
        m_dialog.in_dialog_mode = false;
    }
    m_ui_mode_last = m_ui_mode;
    m_ui_mode = mode;
    switch (mode) {
    case ui_game:
        m_cursor.deactivate();
        lower_hud_disabled();
        break;
    case ui_menu:
    case ui_dialog:
        if (mode == ui_menu)
            m_cursor.activate();
        else
            m_cursor.deactivate();
        raise_hud_disabled();
        break;
    default:
        break;
    }
}

void chudmanager::ui_mode_restore()
{
    // ui_mode records the mode being left as the last one, so clearing m_ui_mode_last has to come
    // after the call.
    ui_mode(m_ui_mode_last);
    m_ui_mode_last = ui_none;
}

void chudmanager::reset_dialog_mode()
{
    // A pause the dialog pushed goes with it, shown or not.
    release_dialog_pause();
    // Without an active dialog there is no count to give back; lowering anyway could take one held
    // by the menu or the benchmark.
    if (!m_dialog.active())
        return;
    lower_hud_disabled();
    m_dialog.unload();
}

void chudmanager::on_hud_enabled()
{
    resend_held_keys();
}

void chudmanager::on_hud_disabled()
{
    release_held_keys();
}

void chudmanager::gas_mask_on(bool on)
{
    // A repeated request ends here, so the particles are stopped and the mask blinks only on a
    // real change. Flag 0x4 and m_gas_mask_on are changed together and must stay equal.
    if (((igame_hud::flags & 0x4) != 0) == on)
        return;
    m_gas_mask_on = on;
    if (on)
        igame_hud::flags |= 0x4;
    else
        igame_hud::flags &= ~0x4u;
    if (!on)
        stop_all_hud_particles(gas_mask_particles, false);
    if (gasmask* mask = worn_gas_mask()) {
        float length = 0;
        mask->blink(length);
    }
}

gasmask* chudmanager::worn_gas_mask()
{
    uobject* object = g_level ? g_level->player() : nullptr;
    const cplayer* player = object ? object->dcast_cplayer() : nullptr;
    const ::inventory* items = player ? player->player_inventory() : nullptr;
    inventory_item* item = items ? items->get_item(gas_mask_slot, 1) : nullptr;
    return item ? item->dcast_gasmask() : nullptr;
}

void chudmanager::nightvision_on(bool on)
{
    if (on)
        igame_hud::flags |= 0x8;
    else
        igame_hud::flags &= ~0x8u;
}

void chudmanager::allow_inventory(int allow, int civil)
{
    m_civil_mode = civil != 0;
    // Only allow 0 together with a non-zero civil forbids the inventory: (0, 1) forbids it, while
    // (0, 0), (1, 0) and (1, 1) allow it.
    m_inventory_allowed = !(allow == 0 && civil != 0);
    if (!m_inventory_allowed) {
        m_weapon.deactivate(level_human(), 0);
        m_popup.deactivate(1);
        return;
    }
    m_weapon.civil(m_civil_mode);
    m_popup.set_civil_mode(m_civil_mode);
}

// ---- per frame ------------------------------------------------------------------------

void chudmanager::update(bool shown, human* player, const engine_camera&)
{
    m_game_news.update();
    // Game news has already been updated and so runs in every mode. The rest stops outside game
    // mode, which leaves m_hud_shown, the target dispersion and the crosshair wish at their last
    // values.
    if (m_ui_mode != ui_game)
        return;
    m_hud_shown = shown;
    m_trade_deal.update();
    m_bullet_exchange.update();
    m_popup.update();
    if (cplayer* local = player ? player->dcast_cplayer() : nullptr)
        local->items().update(player);
    if (shown && player) {
        m_weapon.update(player);
        refresh_target_dispersion(*player);
    } else {
        m_need_crosshair = false;
    }
}

void chudmanager::refresh_target_dispersion(const human& player)
{
    // x is the lower limit and y the upper. With limits 1 and 5, a dispersion of 7 becomes 5, and
    // the 0 used without a weapon or scripted crosshair becomes 1.
    const auto within_limits = [this](float d) { return std::max(std::min(d, m_disp_limits.y), m_disp_limits.x); };
    if (const ::weapon* held = player.active_weapon(0)) {
        m_tgt_disp = within_limits(held->fire_dispersion(false));
        m_need_crosshair = player.need_crosshair();
    } else if (player.scripted_crosshair) {
        m_tgt_disp = within_limits(player.scripted_dispersion);
        m_need_crosshair = true;
    } else {
        m_tgt_disp = within_limits(0);
        m_need_crosshair = false;
    }
}

void chudmanager::advance_crosshair()
{
    const float seconds = engine.timing().delta();
    const float shown = m_disp.load(std::memory_order_relaxed);
    // Each draw covers a share of the remaining gap, speed times seconds. From 2 towards 4 at
    // speed 10 and 0.02 s, the share is 0.2 and the result 2.4.
    m_disp.store(shown + (m_tgt_disp - shown) * m_disp_speed * seconds, std::memory_order_relaxed);
    // Flag 0x10, set in the constructor, makes the crosshair fade in, and clearing it makes it
    // fade out. Alpha changes by 1 per second, so a full fade takes one second.
    float alpha = m_crosshair_alpha + ((igame_hud::flags & 0x10) ? seconds : -seconds);
    if (m_drawn_load_state <= 4)
        alpha = 0;
    m_crosshair_alpha = std::clamp(alpha, 0.0f, 1.0f);
}

void chudmanager::on_serial()
{
    // Worked out before the registry's serial copy, which needs the result. Any of a hidden HUD, a
    // non-zero disabled count or a cleared flag 0x1 makes the items undrawable.
    m_hud_items_drawable = m_hud_shown && m_hud_disabled == 0 && (igame_hud::flags & 0x1) != 0;
    m_hud_items.serial_copy(m_hud_items_drawable);
    m_drawn_load_state = g_level ? g_level->load_state() : 0;
    m_track_particles.on_serial();
    m_menu_particles.on_serial();
}

void chudmanager::on_frame()
{
    if (engine.frame_halves_met())
        return;
    // During a benchmark the frame step ends in this block, so particles, item poses, the stored
    // camera position, subtitles and shells are not advanced.
    if (g_benchmark) {
        // The HUD disables itself once for the whole benchmark.
        if (m_hud_disabled == 0) {
            // Setting the count to 1 makes the test above fail on the next frame, so the keys are
            // released and the draw count raised only once while the count stays up.
            m_hud_disabled = 1;
            release_held_keys();
            add(m_hud_draw_disabled, 1);
        }
        return;
    }
    // Without a human as the level's player, update is called from here. It keeps game news
    // running and, in game mode, marks the HUD as hidden and the crosshair as not wanted.
    if (!level_human())
        update(false, nullptr, engine.camera());
    m_track_particles.update(engine.camera());
    m_menu_particles.update(engine.camera());
    pose_hud_items();
    m_camera_position = engine.camera().position;
    subtitle_manager::update();
    m_shells.update();
}

// ---- particles ------------------------------------------------------------------------

void chudmanager::play_track_particles(const str_shared& name, u8 group, int flag)
{
    m_track_particles.play(name, group, flag != 0, false, 0, nullptr, {});
}

void chudmanager::play_menu_particles(const str_shared& name, const _vector* position)
{
    m_menu_particles.play(name, 0, true, false, 0, position, {});
}

void chudmanager::stop_track_particles(const str_shared& name, bool fade)
{
    m_track_particles.stop(name, fade);
}

void chudmanager::stop_menu_particles(const str_shared& name)
{
    m_menu_particles.stop(name, false);
}

// The HUD's particles are the track layer; the menu layer has its own stop and keeps playing.
void chudmanager::stop_all_hud_particles(u8 group, bool fade)
{
    m_track_particles.stop(group, fade);
}

void chudmanager::stop_all_menu_particles(u8 group, bool fade)
{
    m_menu_particles.stop(group, fade);
}

void chudmanager::wipe_hud_particles()
{
    m_track_particles.play_wipe_out();
}

// ---- game news and hit marks ------------------------------------------------------

void chudmanager::start_game_news(gtl::weak_ptr<uobject> object)
{
    m_game_news.activate(object);
}

void chudmanager::end_game_news()
{
    m_game_news.deactivate();
}

void chudmanager::on_hit_player(const hit_info& hit, bool marker, u32 direction,
                                const gtl::weak_ptr<uobject>& player, const _vector& position)
{
    // Particles and camera tracks are played for each hit, with or without a marker; only the
    // direction marker depends on it.
    m_hit_effects.play_hit_particles(hit, marker, direction, m_gas_mask_on, m_track_particles);
    if (g_game && g_game->cameras)
        m_hit_effects.play_hit_tracks(hit, direction, player, *g_game->cameras);
    if (!marker)
        return;
    const uobject* attacker = hit.initiator.get();
    m_hitmarker.hit(hit.initiator, attacker ? attacker->center() : position);
}

void chudmanager::show_hitmark(int kinds, float distance, float power)
{
    const auto* names = ::hud_sounds();
    const str_shared* sound = nullptr;
    // Bit 2 wins over bit 4, for the mark as well as the sound. Bit 1 adds the cross mark to
    // either, but its own sound is used only when neither was set: kinds 3 shows the friend and
    // cross marks and plays friend_hit.
    if (kinds & 2) {
        m_attach_hitmark.deactivate();
        m_friend_hitmark.activate(-1.0f);
        sound = &names->friend_hit;
    } else if (kinds & 4) {
        m_attach_hitmark.activate(-1.0f);
        sound = &names->attach_hit;
    }
    if (kinds & 1) {
        m_cross_hitmark.activate(power);
        if (!sound)
            sound = &names->hit;
    }
    const str_shared none;
    const str_shared& chosen = sound ? *sound : none;
    const u32 now = engine.timing().engine_time();
    // Waiting silences the sound only when m_single_hit_sound is set; the marks above are shown
    // regardless.
    const bool waiting = now < m_timer_hit_sound || m_sounds.hud_sound_playing(chosen);
    if (!(m_single_hit_sound && waiting))
        m_sounds.play_hud_sound(chosen,
                                distance >= m_hit_sound_distance ? m_hit_sound_volume_above : m_hit_sound_volume_below,
                                {}, false);
    // The sum stops at the largest u32 instead of wrapping to a small time, and the due time never
    // moves back. It moves on even when the sound was skipped: with a cooldown of 200, a hit at
    // 1000 sets it to 1200, and a silent one at 1100 moves it to 1300.
    const u32 due = m_hit_sound_cooldown > ~0u - now ? ~0u : now + m_hit_sound_cooldown;
    m_timer_hit_sound = due > m_timer_hit_sound ? due : m_timer_hit_sound;
}
