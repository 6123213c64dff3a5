// The player's vitals, once a frame: the health bands restore the health
// and play their camera track, a medkit or a script boosts the restore, low
// health slows the game down (and death lets it come back), the stamina
// follows the movement, and the light on the player becomes its light
// level and the HUD's meter level. The camera tracks the vitals and the
// movement start are played for the level's control entity only.
#include <algorithm>
#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "core/math/matrix4.h"
#include "game/hud/chudmanager.h"
#include "game/items/battery/charger.h"
#include "game/items/battery/nightvision.h"
#include "game/items/inventory.h"
#include "game/items/player_items.h"
#include "game/items/player_timer_entity.h"
#include "network/net_core.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "game/player/sight/cplayer_pickup.h"
#include "game/world/lamp.h"
#include "game/world/torchlight.h"
#include "objects/base/object_sounds.h"
#include "sound/sound_manager.h"
#include "vEdiroz/console/engine_commands.h"
#include "game/player/cplayer_movement.h"
#include "game/player/player_cameras.h"
#include "game/player/player_stealth.h"
#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"
#include "core/threading/taskpool.h"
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

// The band's four screen-edge particles become the player's and play at the
// middles of the screen's edges (top, right, bottom, left), through the
// HUD's track particles.
void health_particles_play(cplayer& player, const cplayer::static_params::health_set_rec& band)
{
    const str_shared* names[4] = {&band.particles_top, &band.particles_right, &band.particles_bottom,
                                  &band.particles_left};
    for (u32 i = 0; i < 4; ++i)
        player.health_particles[i] = *names[i];
    chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    if (!hud)
        return;
    // The middles of the edges on the near plane, taken back through the
    // base field of view's projection and the current view.
    const engine_camera& camera = engine.camera();
    const float t = std::tan(r_base_fov * 3.14159265f / 180.0f * 0.5f);
    const float far = camera.far_distance, near = r_near_plane;
    const float q = far > near ? far / (far - near) : 1.0f;
    const float aspect = camera.aspect > 0 ? camera.aspect : 1.0f;
    const _matrix projection = {
        {1.0f / (t * aspect), 0, 0, 0}, {0, 1.0f / t, 0, 0}, {0, 0, q, 1}, {0, 0, -near * q, 0}};
    const _matrix unproject = matrix4::inverse(matrix4::mul(camera.view_matrix, projection));
    const float edges[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (u32 i = 0; i < 4; ++i) {
        if (names[i]->size() == 0)
            continue;
        const _vector seen = transform4(_vector{edges[i][0], edges[i][1], near, 1}, unproject);
        const _vector world = seen.w != 0 ? _vector{seen.x / seen.w, seen.y / seen.w, seen.z / seen.w, 1} : seen;
        hud->track_particles().play(*names[i], 0, true, false, 0, seen.w != 0 ? &world : nullptr, {});
    }
}


} // namespace

void cplayer::update_stats(float dt)
{
    health_restore(dt);
    update_slowmo();
    player_movement::update_stamina(*this, dt);
    update_voltage(dt);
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
        health_particles_play(*this, *band);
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
    notify_medkit();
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

// ---- the battery ----

void cplayer::update_voltage(float dt)
{
    charger* battery = charger_item();
    const float voltage = battery ? battery->voltage() : 0.0f;
    const float discharge = m_params ? stored_balance(m_params->balance_set(difficulty_id()).discharge) : 1.0f;
    uobject* torch_object = links[torch].object.get();
    torchlight* lit = torch_object && torch_object->is_alive() ? torch_object->dcast_torchlight() : nullptr;
    if (lit && lit->enabled()) {
        if (battery)
            battery->consume_voltage(torchlight::power_consumption_ex * dt, discharge, this);
        lit->update_power(voltage);
    }
    if (nightvision* vision = nightvision_item(); vision && vision->is_activated()) {
        if (battery)
            battery->consume_voltage(vision->consumption() * dt, discharge, this);
        vision->update_power(battery ? battery->charge() : 0.0f);
    }
}

float cplayer::luminocity(int second) const
{
    const float shot = m_params && engine.timing().engine_time() < timer_last_shot ? m_params->fire_luminocity_level
                                                                                   : 0.0f;
    return std::max(shot, light(second).luminosity * suit_luminocity) * vs_luminocity;
}

void cplayer::update_luminocity()
{
    if (!m_params)
        return;
    const static_params& c = *m_params;
    light_level = luminocity(0) * (1.0f - c.lightmeter_coeff);
    light_meter = light_level >= c.red_border ? 3 : light_level >= c.yellow_border ? 2 : light_level >= c.green_border ? 1 : 0;
    (void)items().timer().update_lightmeter(light_meter);
    (void)items().timer_Oska().update_lightmeter(light_meter);
    if (player_timer_entity_base* device = timer_device(); device && device->update_lightmeter(light_meter))
        if (uobject* object = links[player_movement::worn_timer_link()].object.get())
            g_entity_scheduler.run_once(centityscheduler::object_ref(object));
    if (!player_movement::is_local(*this) || !g_game || !g_game->hud)
        return;
    if (chudmanager* hud = g_game->hud->dcast_chudmanager())
        hud->update_nightvision_lum(light_meter);
}

// ---- the torch on an NPC ----

bool cplayer::is_lighting(const uobject* npc, float near_radius, float far_radius, float range, bool& in_cone) const
{
    in_cone = false;
    const lamp* torch = torch_lamp();
    // A range of 0 or less (or not a number) lights nothing: the cone's
    // radius would divide by it.
    if (!torch || !torch->enabled() || !(range > 0))
        return false;
    // The brain answers what the player sees: only with all its memory.
    base_brain_unit* unit = const_cast<cplayer*>(this)->base_brains();
    base_visual_memory_manager* visual = unit && unit->memory.complete() ? unit->visual_memory() : nullptr;
    if (!visual)
        return false;
    const _vector d = player_dir(gtl::weak_ptr<uobject>(const_cast<cplayer*>(this)));
    const _vector o = eye_position();
    const _vector c = npc ? npc->center() : o;
    const _vec3<float> v = {c.x - o.x, c.y - o.y, c.z - o.z};
    const float t = d.x * v.x + d.y * v.y + d.z * v.z;
    const float r = near_radius + (far_radius - near_radius) / range * t;
    const _vec3<float> off = {o.x + t * d.x - c.x, o.y + t * d.y - c.y, o.z + t * d.z - c.z};
    const float v2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (r * r <= off.x * off.x + off.y * off.y + off.z * off.z || range * range <= v2)
        return false;
    if (npc == pickup().crosshair_target.get())
        return true;
    if (!visual->visible(npc))
        return false;
    const float cone = torch->light ? std::cos(torch->light->data.cone) : 1.0f;
    in_cone = unit->in_aim_cone({c.x, c.y, c.z}, cone);
    return true;
}

// ---- gas-mask breathing ----

void cplayer::on_gasmask_update_state(float previous, float current)
{
    const u32 band = current > 2.0f / 3 ? 3 : current > 1.0f / 3 ? 2 : current > 0 ? 1 : 0;
    const float volume = std::max(1.0f - current, 0.33f);
    usound::sound& breathing = sounds[snd_breathe_00 + band];
    const gtl::weak_ptr<uobject> self(this);
    // live() lets a finished play go first.
    if (!breathing.live()) {
        g_sound->play(breathing, obj_play_params(self, 0, 0, 0.0f));
        if (band == 0 && m_params)
            start_track(m_params->suffocation_track, 0, -1);
    }
    if (breathing.live())
        breathing.feedback->volume(volume);
    if (previous > 2.0f / 3 && current < 2.0f / 3)
        g_sound->play(sounds[snd_border_66_33], obj_play_params(self, 0, 0, 0.0f));
    else if (previous > 1.0f / 3 && current < 1.0f / 3)
        g_sound->play(sounds[snd_border_33_00], obj_play_params(self, 0, 0, 0.0f));
}

// ---- the timer device ----

u32 cplayer::gasmask_time() const
{
    // Whole seconds; a mask's time that is not a number or below 0 shows 0
    // (the float-to-integer conversion of either is undefined).
    const float seconds = current_filter_time();
    if (!(seconds > 0))
        return 0;
    return seconds >= 4294967295.0f ? 0xFFFFFFFFu : u32(seconds);
}

player_timer_entity_base* cplayer::timer_device() const
{
    uobject* object = links[player_movement::worn_timer_link()].object.get();
    return object && object->is_alive() ? object->dcast_player_timer_entity_base() : nullptr;
}

void cplayer::render_forward(const engine_camera& camera)
{
    if (player_timer_entity_base* device = timer_device())
        device->render_wms(camera);
}

void cplayer::update_timer_device(u32 delta_ms)
{
    // Worked out once a frame: the script's countdown runs down in it.
    u32 seconds = 0, mode = 0;
    bool spend = false;
    update_timer_info(delta_ms, seconds, spend, mode);
    items().set_time(seconds, spend, delta_ms, mode);
    if (player_timer_entity_base* device = timer_device())
        device->set_time(seconds, spend, delta_ms, mode);
}

// ---- the stealth job ----

void cplayer::queue_stealth_update()
{
    perception_world& safe_point = perception_world::instance();
    // Still waiting for a safe point (no game frame ran since): that one
    // measures.
    if (safe_point.deferred(m_stealth.get()))
        return;
    // The last job's inputs and its pair are rewritten only once it ended.
    stealth_jobs.wait(engine.pool());
    stealth_jobs.queued();
    if (!safe_point.defer(m_stealth.get()))
        stealth_jobs.finished();
}

void cplayer::stealth_inputs::at_safe_point()
{
    env = luminosity_env::current();
    measured[0] = owner.stealth_query({stealth_base::no_point, 0, 0}, query[0]);
    // A point of largest floats means none.
    second = owner.luminocity_alt.x < stealth_base::no_point;
    measured[1] = second && owner.stealth_query(owner.luminocity_alt, query[1]);
}

void cplayer::stealth_inputs::start_job()
{
    if (g_entities)
        g_entities->ser_share(1);
    if (perception_world::instance().serial)
        owner.stealth_update();
    else
        engine.pool().add(fastdelegate::MakeDelegate<&cplayer::stealth_update>(&owner));
}

bool cplayer::stealth_query(const _vec3<float>& point, luminosity_query& out) const
{
    if (stealth_base::trace_query(this, point, 3.0f, out))
        return true;
    // A player without a visual (a first-person body alone) is measured
    // as its standing body, 1.8 m tall, so that its meter still reads the
    // light it stands in.
    luminosity_query& q = out;
    q = luminosity_query();
    q.position = point.x < stealth_base::no_point ? point : _vec3<float>{xform.c.x, xform.c.y, xform.c.z};
    q.centre = {q.position.x, q.position.y + standing_radius, q.position.z};
    q.radius = standing_radius;
    q.sector = entry().sector;
    q.rate = 3.0f;
    q.dt = engine.timing().delta();
    q.self = gtl::weak_ptr<uobject>(const_cast<cplayer*>(this));
    return true;
}

void cplayer::stealth_update()
{
    // Only this job writes the index, and one runs at a time.
    const u32 published = light_index.load(std::memory_order_relaxed);
    light_sample* next = light_pairs[1 - published];
    for (u32 i = 0; i < 2; ++i) {
        if (i == 1 && !m_stealth->second) {
            next[1] = light_pairs[published][1];
            continue;
        }
        stealth_base& meter = m_stealth->meter[i];
        if (m_stealth->measured[i])
            meter.update(m_stealth->env, m_stealth->query[i]);
        next[i] = {meter.colour, meter.direction, meter.sound_level, meter.luminosity};
    }
    light_index.store(1 - published, std::memory_order_release);
    if (g_entities)
        g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
    // The player may go once this is told: it comes last.
    stealth_jobs.finished();
}

void cplayer::stealth_stop()
{
    threading::taskpool& pool = engine.pool();
    if (perception_world::instance().withdraw(m_stealth.get()))
        stealth_jobs.finished();
    const u32 blanked = stealth_jobs.withdraw(pool, fastdelegate::MakeDelegate<&cplayer::stealth_update>(this));
    if (blanked && g_entities)
        g_entities->ser_jobs.fetch_sub(s32(blanked), std::memory_order_release);
    stealth_jobs.wait(pool);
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
