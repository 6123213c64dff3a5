// The player takes hits and dies: the scaling of a hit for the player (the
// ramp after a load, the difficulty, the apply speed, bullets flying by),
// the body's pipeline and the player's answer to it, the damage lists of a
// network game, and the steps of death, the end of dying and revival.

#include <algorithm>
#include <cmath>

#include "core/log/log.h"
#include "game/cgame/cgame.h"
#include "game/cgame/hit_stats.h"
#include "game/hud/chudmanager.h"
#include "game/player/player_static_params.h"
#include "game/player/ps_actor_flags.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "sound/sound_manager.h"
#include "objects/base/object_sounds.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

u32 hits_now()
{
    return engine.timing().engine_time();
}

bool single_play()
{
    return engine.network_mode == 0;
}

bool controls(const cplayer& player)
{
    return g_level && g_level->controlled_entity() == &player;
}

// The weapons whose hits are shotgun hits (the apply-speed floor).
bool shotgun_class(u32 class_id)
{
    static constexpr u32 shotguns[] = {
        CLSID_WEAPON_DUPLET, CLSID_WEAPON_DUPLET_2B, CLSID_WEAPON_DUPLET_3B, CLSID_WEAPON_DUPLET_4B,
        CLSID_WEAPON_ABZAC,  CLSID_WEAPON_UBOYNICHEG, CLSID_WEAPON_ASHOT,    CLSID_WEAPON_SAIGA,
        CLSID_WEAPON_NOOB_SHOTGUN, CLSID_WEAPON_BIGUN,
    };
    return std::find(std::begin(shotguns), std::end(shotguns), class_id) != std::end(shotguns);
}

// The current difficulty's balance, the defaults (every factor 1) before
// the class record is attached.
const cplayer::static_params::balance_set_rec& hit_balance(const cplayer& player)
{
    static const cplayer::static_params::balance_set_rec defaults;
    const cplayer::static_params* record = player.player_params();
    return record && !record->balance_sets.empty() ? record->balance_set(player.difficulty_id()) : defaults;
}

const uobject* living_target(const gtl::weak_ptr<uobject>& object)
{
    const uobject* found = object.get();
    return found && found->is_alive() ? found : nullptr;
}

chudmanager* game_hud_manager()
{
    return g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
}

} // namespace

bool cplayer::hit(hit_info& h)
{
    if (h.has(hit_info::forced))
        return base_hit(h);
    const u32 now = hits_now();
    const u32 ramp_end = after_load_damage_restore;
    if (single_play() && now < ramp_end && m_params) {
        // The damage grows from nothing to full over the ramp after a load.
        const u32 ramp = std::max(m_params->after_load_damage_restore_timeout, 1u);
        const u32 left = ramp_end - now;
        h.power *= left >= ramp ? 0.0f : float(ramp - left) / float(ramp);
    }
    uobject* initiator = h.initiator.get();
    const bool initiator_alive = initiator && initiator->is_alive();
    if (initiator_alive && initiator->dcast_cplayer())
        return base_hit(h);
    if ((single_play() || engine.network_mode == 3) && !process_flyby(h))
        return false;
    if (!h.has(hit_info::scripted)) {
        const auto& balance = hit_balance(*this);
        const bool monster = initiator_alive && initiator->use_monster_hit_power();
        h.power *= float(monster ? balance.monster_power : balance.hit_power) / 128.0f;
        if (single_play()) {
            // The brain's hit-handling stamp stays 0: the factor follows the
            // engine time from its start.
            const float floor = shotgun_class(h.weapon_class) ? 0.8f : 0.1f;
            const float speed = float(balance.hit_apply_speed) / 128.0f * float(now) * 0.001f;
            h.power *= std::clamp(speed, floor, 1.0f);
        }
    }
    return base_hit(h);
}

bool cplayer::process_flyby(hit_info& h)
{
    if (h.type != hit_info::type_bullet || h.has(hit_info::scripted))
        return true;
    if (flyby_random.unit() >= float(hit_balance(*this).bullets) / 128.0f)
        return true;
    usound::sound& flyby = sounds[snd_bullet_fly_by];
    usound::play_feedback* last = flyby.feedback.get();
    if (last && !last->finished()) {
        const float total = last->time_total();
        if (total > 0 && last->time_current() / total > 0.15f)
            last->stop(0);
    }
    if (!last || last->finished()) {
        _vec3<float> at = {0, 0, 0};
        if (g_game && g_game->cameras)
            at = {g_game->cameras->_position.x, g_game->cameras->_position.y, g_game->cameras->_position.z};
        at.x += urandom::game.range(-0.75f, 0.75f);
        at.y += urandom::game.range(-0.75f, 0.75f);
        at.z += urandom::game.range(-0.75f, 0.75f);
        usound::play_params params = free_play_params(object_ref(this), at, 0, 0, 0.0f);
        params.flags |= usound::play_flag::positioned;
        params.position = at;
        g_sound->play(flyby, params);
    }
    notify_hit_triggers(h, 1);
    return false;
}

bool cplayer::base_hit(hit_info& h)
{
    uobject* initiator = h.initiator.get();
    if (initiator && initiator->is_alive())
        initiator->trans_hit_type(h.type);
    const float before = health;
    if (!base_npc::hit(h))
        return false;
    if (std::fabs(health - before) >= 1e-7f && m_params)
        regen_pending = m_params->health_restore_pending;
    const float weak_limit = h.type == hit_info::type_bullet && !single_play() ? 0.005f : 0.05f;
    const bool counts = h.power >= weak_limit;
    if (!is_alive())
        return counts;
    if (!counts)
        return false;
    if (controls(*this) || before <= 0 || !initiator)
        return true;
    // Another player object hears the hit: the voice reactions.
    if (!is_friend(initiator) && g_level && initiator != g_level->controlled_entity())
        initiator->danger_activity(16, 0, 0);
    else if (is_friend(initiator) && g_level && initiator == g_level->controlled_entity())
        danger_activity(23, 0, 0);
    else if (std::fabs(before - 1.0f) < 1e-5f)
        danger_activity(18, 0, 0);
    else if (health < 0.4f)
        danger_activity(19, 0, 0);
    return true;
}

void cplayer::reduce_health(const hit_info& h, float& value)
{
    const float dealt = std::min(h.power, value);
    const bool was_alive = is_alive() && !is_dying();
    base_npc::reduce_health(h, value);
    const uobject* initiator = living_target(h.initiator);
    if (single_play() || !was_alive || !initiator || initiator == this)
        return;
    if (!received_damage)
        received_damage = std::make_unique<hit_stats>();
    received_damage->add(h.initiator, dealt);
    if (cplayer* shooter = h.initiator.get()->dcast_cplayer()) {
        if (!shooter->dealt_damage)
            shooter->dealt_damage = std::make_unique<hit_stats>();
        shooter->dealt_damage->add(gtl::weak_ptr<uobject>(this), dealt);
    }
}

void cplayer::on_hit(float old_health, float new_health, u16 bone, u32 dir, const hit_info& h)
{
    human::on_hit(old_health, new_health, bone, dir, h);
    if (!is_alive() || !m_params)
        return;
    hit_dir = dir;
    if (const static_params::health_set_rec* band = m_params->current_health_set(new_health)) {
        if (old_health > band->threshold && band->sound_health.size())
            play_free_sound(band->sound_health, 0, "cplayer:on_hit");
        if (band->sound_hit.size())
            play_free_sound(band->sound_hit, 0, "cplayer:on_hit");
    }
    tell_hud_of_hit(h);
}

void cplayer::tell_hud_of_hit(const hit_info& h)
{
    chudmanager* hud = controls(*this) ? game_hud_manager() : nullptr;
    if (!hud)
        return;
    // The direction marker for hits that count: not forced in a single
    // play (forced in a network game), strong enough or a bullet's.
    const bool marker = h.has(hit_info::forced) != single_play() &&
                        (h.power >= 0.05f || h.type == hit_info::type_bullet);
    hud->on_hit_player(h, marker, hit_dir, gtl::weak_ptr<uobject>(this), {h.point.x, h.point.y, h.point.z, 1});
}

int cplayer::check_immortal(int log) const
{
    if (regen_state == 2) {
        if (log)
            rlog("VS regen state is ON");
        return 1;
    }
    return base_npc::check_immortal(0);
}

bool cplayer::can_be_killed(const hit_info&) const
{
    return (ps_actor_flags & ps_actor::cannot_be_killed) == 0;
}

bool cplayer::is_target() const
{
    return (ps_actor_flags & ps_actor::no_target) == 0;
}

void cplayer::on_collision(const _vec3<float>& push, int react, const str_shared& sound,
                           const str_shared& camera_track, u32 interval_ms)
{
    const u32 now = hits_now();
    // Compared in 64 bits: a late collision time never wraps into the past.
    if (!react || (last_collision != no_collision && u64(last_collision) + interval_ms >= now))
        return;
    last_collision = now;
    if (sound.size())
        play_free_sound(sound, 0, "cplayer:on_collision");
    if (camera_track.size())
        start_track(camera_track, 0, -1.0f);
    bool landed = false;
    float landing_speed = 0;
    hit_info collision;
    physics_body()->move(push, 0, 1.0f, false, landed, landing_speed, collision);
}

bool cplayer::die(const hit_info& h)
{
    const bool controlled = !g_level || controls(*this);
    uobject* killer = h.initiator.get();
    uobject* control = g_level ? g_level->controlled_entity() : nullptr;
    if (!controlled && control && control->dcast_cplayer() && control->is_alive() && killer && killer->is_alive() &&
        !is_friend(killer) && killer != control)
        killer->danger_activity(17, 0, 0);
    if (!human::die(h))
        return false;
    state_target &= ~player_state::moving;
    if (controlled)
        apply_state_real(state_real & ~player_state::moving);
    chudmanager* hud = game_hud_manager();
    if (controlled && hud)
        hud->deactivate_all();
    notify_dead(h);
    stop_vs_sounds(nullptr, 0, 0);
    if (regen_state == 1)
        regen_boost_time = 0;
    report_kill_assists(killer);
    received_damage.reset();
    dealt_damage.reset();
    if (hud)
        hud->nightvision_on(false);
    if (controlled && m_params)
        for (const static_params::health_set_rec& band : m_params->health_sets)
            if (band.track.size())
                stop_track(band.track, -1.0f);
    return true;
}

void cplayer::report_kill_assists(const uobject* killer) const
{
    cgame* game = g_game ? g_game->dcast_cgame() : nullptr;
    if (!game || game->die_assist_triggers.empty() || !received_damage)
        return;
    const auto& stats = received_damage->stats();
    float sum = 0;
    for (const hit_stats::hit_stat& entry : stats)
        sum += entry.value;
    if (sum < 1e-7f || !killer || !killer->is_alive() || killer == this || !is_enemy(killer))
        return;
    for (const hit_stats::hit_stat& entry : stats) {
        const uobject* helper = entry.object.get();
        if (!helper || helper == killer || !is_enemy(helper))
            continue;
        for (vs::itrigger_die_assist* trigger : game->die_assist_triggers)
            trigger->trigger(entry.object, entry.value / sum);
    }
}

bool cplayer::remove_die_end_listener(die_end_listener* listener)
{
    for (u32 i = 0; i < die_end_listeners.size(); ++i)
        if (die_end_listeners[i] == listener) {
            die_end_listeners.erase(i);
            return true;
        }
    return false;
}

void cplayer::die_end()
{
    // A listener may leave the list from its call: the walk goes over the
    // list as it was, and calls only those still listed.
    const u_vector16<die_end_listener*> listed = die_end_listeners;
    for (die_end_listener* listener : listed)
        if (std::find(die_end_listeners.begin(), die_end_listeners.end(), listener) != die_end_listeners.end())
            listener->on_player_die_end(*this);
    reviving = !die_end_listeners.empty();
    if (!reviving)
        die_end_final();
    human::die_end();
}

void cplayer::die_end_final()
{
    // The heap that models the dropped money goes to the peers as a copy at
    // the dead player; its money and indices come with the heap's kind.
    const gtl::weak_ptr<uobject>& heap_model = links[cplayer::heap].object;
    if (heap_model.get() && g_level)
        g_level->add_serial_clone(heap_model, gtl::weak_ptr<uobject>(this), 1, 0, 1);
}

bool cplayer::resurrect()
{
    reviving = false;
    if (!human::resurrect())
        return false;
    clear_state(0);
    return true;
}

void cplayer::update_state(u32 dt)
{
    human::update_state(dt);
    if (reviving && die_end_listeners.empty()) {
        reviving = false;
        die_end_final();
    }
    update_timer_device(dt);
}
