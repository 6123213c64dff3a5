// The player's vitals, once a frame: the health bands restore the health
// and play their camera track, a medkit or a script boosts the restore, low
// health slows the game down (and death lets it come back), the stamina
// follows the movement, and the light on the player becomes its light
// level and the HUD's meter level. The camera tracks the vitals and the
// movement start are played for the level's control entity only.
#include <algorithm>
#include <cmath>

#include "game/hud/chudmanager.h"
#include "game/player/cplayer_movement.h"
#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

const str_shared& slowmo_track_tag()
{
    static const str_shared tag("slowmo_effect");
    return tag;
}

// The game's camera manager when `p` is the level's control entity.
camera_manager* tracks_of(const cplayer& p)
{
    if (!g_game || !g_level || g_level->controlled_entity() != &p)
        return nullptr;
    return g_game->cameras;
}

float stored_balance(u16 stored) { return float(stored) / 128.0f; }

} // namespace

void cplayer::update_stats(float dt)
{
    health_restore(dt);
    update_slowmo();
    player_movement::update_stamina(*this, dt);
    update_luminocity();
    if (m_params && state_climb() && !is_track_started(m_params->ladder_camera_track))
        start_track(m_params->ladder_camera_track, 0, -1);
}

void cplayer::health_restore(float dt)
{
    if (!is_alive() || !m_params)
        return;
    const static_params& c = *m_params;
    const static_params::health_set_rec* band = c.current_health_set(health);
    if (band && player_movement::is_local(*this) && !is_track_started(band->track)) {
        for (const static_params::health_set_rec& each : c.health_sets)
            stop_track(each.track, -1);
        start_track(band->track, 0, -1);
        health_track = band->track;
        health_particles_stop();
    } else if (!band && health_track.size() != 0) {
        if (player_movement::is_local(*this) && is_track_started(health_track))
            stop_track(health_track, -1);
        health_track = str_shared();
        health_particles_stop();
    }
    const float rate = band ? band->restore_rate : def_restore_rate;
    if (regen_pending > 0) {
        regen_pending -= dt;
        if (regen_state == 0 || c.health_restore_pending_medkit)
            return;
    }
    const auto& set = c.balance_set(difficulty_id());
    float gain = 0;
    switch (regen_state) {
    case 2:
        if (std::fabs(health - 1.0f) < 1e-7f)
            regen_state = 0;
        gain = dt * regen_boost_factor;
        break;
    case 1:
        regen_boost_time -= dt;
        if (regen_boost_time < 0)
            regen_state = 0;
        gain = stored_balance(set.health_restore) * rate * regen_boost_factor * dt;
        break;
    default: gain = stored_balance(set.health_regeneration) * rate * dt; break;
    }
    gain_health(std::clamp(health + gain, 0.0f, 1.0f), str_shared());
}

void cplayer::boost_regeneration(float time, float factor)
{
    if (!is_alive())
        return;
    regen_state = 1;
    regen_boost_time = time;
    regen_boost_factor = factor;
    if (m_params && health < m_params->health_critical)
        gain_health(m_params->health_critical, str_shared());
}

void cplayer::vs_regen_state(u32 ms)
{
    if (!is_alive())
        return;
    if (ms <= 100) {
        gain_health(1.0f, str_shared());
        regen_state = 0;
        return;
    }
    const float missing = std::max(0.0f, 1.0f - health);
    if (missing < 0.001f)
        return;
    regen_boost_factor = missing / (float(ms) / 1000.0f);
    regen_state = 2;
}

// A class without a slow-motion health or a way back after death keeps the
// game at its normal speed (the rule would divide by 0).
void cplayer::update_slowmo()
{
    if (!m_params)
        return;
    const static_params& c = *m_params;
    const float current = engine.timing().slowmo_factor();
    float target = 1.0f;
    if (is_alive()) {
        const float ratio = c.slowmo_health > 0 ? std::clamp(health / c.slowmo_health, 0.1f, 1.0f) : 1.0f;
        target = std::max(std::min(1.0f, std::pow(ratio, c.slowmo_speed)), c.slowmo_min);
    } else if (c.slowmo_after_death_restore != 0) {
        target = std::clamp(current + 1.0f / float(c.slowmo_after_death_restore), 0.1f, 1.0f);
    }
    apply_slowmo(current, target);
}

void cplayer::apply_slowmo(float current, float target)
{
    if (std::fabs(current - target) < 1e-5f)
        return;
    engine.timing().slowmo(target);
    if (target < 1.0f) {
        if (m_params)
            start_track(m_params->slowmo_camera_track, true, slowmo_track_tag(), 1.0f - target);
    } else if (player_movement::is_local(*this)) {
        stop_track(slowmo_track_tag(), -1);
    }
}

float cplayer::luminocity(int second) const
{
    const float shot = m_params && engine.timing().engine_time() < timer_last_shot ? m_params->fire_luminocity_level
                                                                                   : 0.0f;
    return std::max(shot, light[second ? 1 : 0].luminosity * suit_luminocity) * vs_luminocity;
}

void cplayer::update_luminocity()
{
    if (!m_params)
        return;
    const static_params& c = *m_params;
    light_level = luminocity(0) * (1.0f - c.lightmeter_coeff);
    light_meter = light_level >= c.red_border ? 3 : light_level >= c.yellow_border ? 2 : light_level >= c.green_border ? 1 : 0;
    if (!player_movement::is_local(*this) || !g_game || !g_game->hud)
        return;
    if (chudmanager* hud = g_game->hud->dcast_chudmanager())
        hud->update_nightvision_lum(light_meter);
}

// ---- camera tracks ----

icamera_track* cplayer::start_track(const str_shared& name, u32 flags, float speed)
{
    camera_manager* tracks = tracks_of(*this);
    icamera_track* track = tracks ? tracks->play_track(name, false, 0, gtl::weak_ptr<uobject>(this), flags, 0) : nullptr;
    if (track && speed >= 0)
        track->force_speed(speed);
    return track;
}

icamera_track* cplayer::start_track(const str_shared& name, bool reuse, const str_shared& tag, float factor)
{
    camera_manager* tracks = tracks_of(*this);
    if (!tracks)
        return nullptr;
    icamera_track* track = reuse ? tracks->find_track(tag) : nullptr;
    if (!track)
        track = tracks->play_track(name, false, 0, gtl::weak_ptr<uobject>(this), 0, 0);
    if (!track)
        return nullptr;
    track->name = tag;
    track->factor(factor);
    return track;
}

icamera_track* cplayer::start_track(const str_shared& name, float factor)
{
    camera_manager* tracks = tracks_of(*this);
    icamera_track* track = tracks ? tracks->play_track(name, false, 0, gtl::weak_ptr<uobject>(this), 0, 0) : nullptr;
    if (track)
        track->factor(factor);
    return track;
}

void cplayer::stop_track(const str_shared& name, float fade)
{
    if (camera_manager* tracks = tracks_of(*this))
        tracks->stop_tracks(name, fade);
}

bool cplayer::is_track_started(const str_shared& name) const
{
    camera_manager* tracks = g_game ? g_game->cameras : nullptr;
    return tracks && name.size() != 0 && tracks->find_track(name) != nullptr;
}
