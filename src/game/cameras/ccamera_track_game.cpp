/*
 * Applies a camera track's side effects to the HUD, the input, the level and the controlled body,
 * and takes them back when the track ends. start reads the record's flags and notes each effect it
 * applies as a bit in m_applied; undo_effects reverts just the noted ones and clears the bits.
 * stop does this at once unless the track's word marks it as deferred, and the destructor does it
 * for whatever is still noted. Apart from that, update_factor holds a linked interest weight at 0
 * until trigger is called, then fades it out.
 */
#include "game/cameras/ccamera_track_game.h"

#include <algorithm>

#include "core/log/log.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

int dbg_cameratrack = 0;

namespace {

uconsole::cmd_integer s_dbg_cameratrack_var("dbg_cameratrack",
                                            uconsole::command::flag_enabled | uconsole::command::flag_lower_case,
                                            &dbg_cameratrack, 0, 1);

// The interest fade waits this long after the trigger, then takes as long.
constexpr u32 interest_delay_ms = 1000;
constexpr float interest_fade_ms = 1000;

igame_hud* game_hud() { return g_game ? g_game->hud : nullptr; }

// A missing record has no flags, so tests for an absent flag succeed on it.
bool has(const camera_track_data* record, u16 flag) { return record && (record->flags & flag) != 0; }

} // namespace

// Covers a track destroyed while it runs or after a deferred stop; after a completed stop no bits
// are left and this does nothing.
ccamera_track_game::~ccamera_track_game() { undo_effects(); }

void ccamera_track_game::start(float fade, float position)
{
    ccamera_track::start(fade, position);
    if (dbg_cameratrack)
        rlog("[%d] start track [%s][%f]", int(engine.frame()), name.c_str(), double(fade));
    const camera_track_data* record = data();
    base_npc* body = controlled_body();
    // The m_applied test keeps a repeated start from raising the counter twice, since undo_effects
    // lowers it only once. The other effects below follow the same pattern.
    if (has(record, track_third_person_view) && body && !(m_applied & applied_third_person)) {
        ++body->third_person_view;
        m_applied |= applied_third_person;
    }
    if (has(record, track_disable_moving) && g_level && !(m_applied & applied_input_disable)) {
        // Only the stop needs a player; input is disabled for any other controlled object too.
        if (cplayer* player = controlled_player())
            player->stop(false);
        if (g_input)
            g_input->release_all();
        g_level->disable_input();
        m_applied |= applied_input_disable;
    }
    if (has(record, track_force_enable_use) && g_level && !(m_applied & applied_force_use)) {
        g_level->force_use(true);
        m_applied |= applied_force_use;
    }
    if (cplayer* player = controlled_player()) {
        // This flag works by its absence: the mask is switched unless the record asks to keep it,
        // so a missing record switches it as well.
        if (!has(record, track_enable_gasmask) && !(m_applied & applied_gasmask_off)) {
            player->switch_gasmask(0, 0);
            m_applied |= applied_gasmask_off;
        }
        if (has(record, track_disable_nightvision) && !(m_applied & applied_nightvision_off)) {
            player->switch_nightvision(false);
            m_applied |= applied_nightvision_off;
        }
    }
    igame_hud* hud = game_hud();
    if (has(record, track_disable_hud) && hud && !(m_applied & applied_hud_disabled)) {
        rlog("Hud disable called from 'CAMERA_TRACK_GAME");
        hud->add_hud_draw_disabled(1);
        m_applied |= applied_hud_disabled;
    }
    // A relative track without third person leaves the HUD alone, one with third person only adds
    // floating, and a track that is not relative also hides the HUD.
    const bool only_relative = has(record, track_relative) && !has(record, track_third_person_view);
    if (g_level && hud && !only_relative && !(m_applied & applied_floating)) {
        hud->add_floating(1);
        m_applied |= applied_floating;
        if (!has(record, track_relative)) {
            // A record that also has track_disable_hud raises this count twice; the separate bit
            // lets undo_effects lower it twice.
            hud->add_hud_draw_disabled(1);
            m_applied |= applied_floating_hidden;
        }
    }
}

void ccamera_track_game::stop(float fade)
{
    ccamera_track::stop(fade);
    // Read after the base call, so a change the base makes to the word is taken into account.
    const bool deferred = (word() & bit_deferred) != 0;
    if (dbg_cameratrack)
        rlog("[%d] track stop [%s][%f] deff [%s]", int(engine.frame()), name.c_str(), double(fade),
             deferred ? "Y" : "N");
    // Effects and their bits stay in place, and a later stop that is not deferred, or the
    // destructor, reverts them.
    if (deferred)
        return;
    undo_effects();
    remove_interest();
}

void ccamera_track_game::remove_interest()
{
    const weight_t& w = weight();
    const u8 linked = weight_t::flag_direction | weight_t::flag_interest;
    uobject* object = w.object.get();
    centity* entity = object ? object->dcast_centity() : nullptr;
    // Both flags are required: a direction link without interest, or an object that is no entity,
    // has nothing to remove.
    if ((w.flags & linked) != linked || !entity)
        return;
    if (base_npc* body = controlled_body())
        body->vs_remove_interest(entity, this);
}

void ccamera_track_game::undo_effects()
{
    igame_hud* hud = game_hud();
    if (hud) {
        if (m_applied & applied_hud_disabled)
            hud->add_hud_draw_disabled(-1);
        if (m_applied & applied_floating)
            hud->add_floating(-1);
        if (m_applied & applied_floating_hidden)
            hud->add_hud_draw_disabled(-1);
    }
    if (base_npc* body = controlled_body(); body && (m_applied & applied_third_person))
        --body->third_person_view;
    if (cplayer* player = controlled_player()) {
        if (m_applied & applied_gasmask_off)
            player->switch_gasmask(1, 0);
        if (m_applied & applied_nightvision_off)
            player->switch_nightvision(true);
    }
    if (g_level) {
        if (m_applied & applied_input_disable)
            g_level->enable_input();
        if (m_applied & applied_force_use)
            g_level->force_use(false);
    }
    // Clearing the bits makes a second call harmless: counters are not lowered again and input is
    // not enabled twice.
    m_applied = 0;
}

base_npc* ccamera_track_game::controlled_body()
{
    uobject* controlled = g_level ? g_level->controlled_entity() : nullptr;
    return controlled ? controlled->dcast_base_npc() : nullptr;
}

cplayer* ccamera_track_game::controlled_player()
{
    uobject* controlled = g_level ? g_level->controlled_entity() : nullptr;
    return controlled ? controlled->dcast_cplayer() : nullptr;
}

void ccamera_track_game::factor(const gtl::weak_ptr<uobject>& object, float target, float max_distance, bool a,
                                bool b)
{
    ccamera_track::factor(object, target, max_distance, a ? 1.0f : 0.0f, b);
    // A new link forgets an earlier trigger, so its interest weight stays at 0 until trigger is
    // called again.
    m_trigger_time = no_trigger;
}

void ccamera_track_game::trigger() { m_trigger_time = engine.timing().engine_time(); }

void ccamera_track_game::update_factor(float dt)
{
    // The base goes first because the code below overrides or scales the weight it leaves.
    ccamera_track::update_factor(dt);
    weight_t& w = weight();
    const u8 linked = weight_t::flag_direction | weight_t::flag_interest;
    // Weights without both flags or without a live object keep the base's value.
    if ((w.flags & linked) != linked || !w.object.get())
        return;
    if (m_trigger_time == no_trigger) {
        w.value = 0;
        return;
    }
    const u32 now = engine.timing().engine_time();
    // The first test guards the unsigned subtraction: a clock behind the trigger time would wrap
    // to a huge difference and end the fade at once.
    if (now < m_trigger_time || now - m_trigger_time < interest_delay_ms)
        return;
    // At 1500 ms after the trigger e is 0.5 and the base's weight is halved; from 2000 ms on it is
    // 0.
    const float e = std::clamp(float(now - m_trigger_time - interest_delay_ms) / interest_fade_ms, 0.0f, 1.0f);
    w.value *= 1 - e;
}
