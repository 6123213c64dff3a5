// The hand grenade's explosion seen by the player: the camera track whose
// strength follows the distance, the screen particles of a nearby blast
// (delayed by the distance, from the direction the blast lies in, repeated
// by the explosion stages after a cooldown) and the track stopped at the
// end.

#include <cmath>
#include <numbers>

#include "core/math/matrix4.h"
#include "game/throwables/grenades/dynamite.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr float half_turn = std::numbers::pi_v<float>;

// An angle kept in 16 bits of a turn, as the network and saves carry it.
float quantised(float radians)
{
    const u32 steps = u32(s32(radians * 10430.378f)) & 0xFFFFu;
    return float(steps) * 9.58738e-5f;
}

// Into [-pi, pi).
float signed_angle(float radians)
{
    float a = std::fmod(radians + half_turn, 2 * half_turn);
    if (a < 0)
        a += 2 * half_turn;
    return a - half_turn;
}

float heading_of(float x, float z) { return x == 0 && z == 0 ? 0 : std::atan2(x, z); }

camera_manager* cameras() { return g_game ? g_game->cameras : nullptr; }

const str_shared& on_explosion_name()
{
    static const str_shared name("on_explosion");
    return name;
}

} // namespace

u32 dynamite::expl_particles_delay(float distance, float dist_exp_particles, u32 dist_exp_particles_msec)
{
    // A speed of 0 (either value 0) would divide by zero: no delay.
    if (dist_exp_particles <= 0 || dist_exp_particles_msec == 0 || !std::isfinite(distance) || distance <= 0)
        return 0;
    const double delay = double(distance) / (double(dist_exp_particles) / double(dist_exp_particles_msec));
    return delay >= 4294967295.0 ? 0xFFFFFFFFu : u32(delay);
}

float dynamite::expl_particles_angle(const _vector& to_grenade, const _vector& forward)
{
    const float g = signed_angle(quantised(heading_of(to_grenade.x, to_grenade.z)));
    const float h = signed_angle(quantised(heading_of(forward.x, forward.z)));
    const float degrees = signed_angle(g - h) * (180.0f / half_turn);
    return degrees >= 180.0f ? degrees - 360.0f : degrees;
}

void dynamite::play_expl_particles()
{
    cplayer* player = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    if (!player)
        return;
    const static_params& r = record();
    const _vector to = {xform.c.x - player->xform.c.x, xform.c.y - player->xform.c.y, xform.c.z - player->xform.c.z,
                        0};
    const float d = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    if (!(d <= r.dist_exp_particles))
        return;
    const u32 delay = expl_particles_delay(d, r.dist_exp_particles, r.dist_exp_particles_msec);
    const float angle = expl_particles_angle(to, player->xform.k);
    const bool in_water = in_water_state != 0 && water_zone.get();
    const engine_camera& camera = engine.camera();
    _vector point;
    const explosion_dir_sets_rec& set = r.explosion_dir_set(
        angle, matrix4::mul(camera.view_matrix, camera.projection), r_near_plane, point);
    const str_shared& names = in_water ? set.particles_water : set.particles_ground;
    const str_shared& names_gm = in_water ? set.particles_water_gm : set.particles_ground_gm;
    player->player_play_exp_particles(names, names_gm, (in_water ? 1u : 0u) | 2u,
                                      r.explosion_dir_addpos ? &point : nullptr, delay);
}

void dynamite::on_before_explosion()
{
    cexplosive::on_before_explosion();
    stop_burn(0);
    const static_params& r = record();
    if (camera_manager* manager = cameras()) {
        if (!r.track_explosion_single_inst)
            (void)manager->stop_tracks(on_explosion_name(), -1.0f);
        if (icamera_track* track = manager->play_track(r.track_explosion, r.track_explosion_single_inst, 0.0f,
                                                       object_ref(), 0, 0.0f)) {
            track->factor(object_ref(static_cast<uobject*>(this)), 1.0f, r.track_explosion_dist,
                          r.track_explosion_target, false);
            track->name = on_explosion_name();
        }
    }
    play_expl_particles();
    last_part_time = now_ms();
}

void dynamite::on_stage_hit()
{
    const u32 cooldown = record().explosion_particles_cooldown;
    if (cooldown == no_time)
        return;
    const u32 now = now_ms();
    // Past the end of the clock's range the stage never repeats them.
    if (last_part_time > no_time - cooldown || now < last_part_time + cooldown)
        return;
    play_expl_particles();
    last_part_time = now;
}

void dynamite::on_after_explosion()
{
    cexplosive::on_after_explosion();
    if (camera_manager* manager = cameras())
        (void)manager->stop_tracks(record().track_explosion, -1.0f);
}
