// The crosshair: the wall pull-in factor of the first-person weapon, the
// main and offset ray picks, the target's relation to the player and the
// crosshair's look; the console variables of the pickup and crosshair.

#include "game/player/sight/cplayer_crosshair.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/math/matrix.h"
#include "core/math/matrix4.h"
#include "game/hud/chudmanager.h"
#include "game/player/player_static_params.h"
#include "game/player/sight/cplayer_pickup.h"
#include "game/weapons/weapon.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/base/cplayer.h"
#include "objects/kinds/centity.h"
#include "physics/forms/cform.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"

s32 g_enable_lins = 0;
s32 g_enable_auto_lins = 0;
s32 g_disable_hud_fov_coll = 0;
float player_cross_angle = 0.8f;

namespace {

constexpr float deg = 3.14159265358979f / 180.0f;
// The crosshair distance shown for a live creature that is not static.
constexpr float creature_distance = 10.0f;
// Query options of the crosshair: dynamic and static forms; entry only.
constexpr u32 crosshair_options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
constexpr u32 crosshair_kind = uspatial::ray_defs::flag_entry_only;
// A hit this near a remote player's head (squared, m²) is taken as that
// player's own position.
constexpr float net_head_radius_sq = 0.09f;

// Null without a game or without its HUD, so callers check the result before use.
chudmanager* crosshair_hud() { return g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr; }

} // namespace

_vector crosshair_net_point(const uobject* owner, const _vector& point)
{
    const net_player* record = owner && unet ? unet->find_player(gtl::weak_ptr<uobject>(const_cast<uobject*>(owner)))
                                             : nullptr;
    if (!record)
        return point;
    const _vector& head = record->camera_position;
    const float dx = head.x - point.x, dy = head.y - point.y, dz = head.z - point.z;
    // Squared lengths spare the root. A hit off the head by (0.2, 0.2, 0) gives 0.08 and becomes
    // the stored position; (0.3, 0.1, 0) gives 0.10 and stays as it is.
    return dx * dx + dy * dy + dz * dz < net_head_radius_sq ? record->stored_position : point;
}

// The commands are function statics: the first call builds them, later calls do nothing. Each is
// given the address of its global, so those variables must outlive them.
void player_register_pickup_settings()
{
    constexpr u8 plain = uconsole::command::flag_enabled | uconsole::command::flag_lower_case;
    static uconsole::cmd_integer lins("g_enable_lins", plain, &g_enable_lins, 0, 1);
    static uconsole::cmd_integer auto_lins("g_enable_auto_lins", plain, &g_enable_auto_lins, 0, 1);
    static uconsole::cmd_integer fov_coll("g_disable_hud_fov_coll", plain, &g_disable_hud_fov_coll, 0, 1);
    static uconsole::cmd_float cross_angle("player_cross_angle", plain, &player_cross_angle, 0.3f, 10);
}

float crosshair_pull_in(float& range_smooth, float crosshair_distance, float last, float dt)
{
    // The blend weight is capped at 1, so a frame of 0.1 s or longer jumps straight to the new
    // value instead of overshooting.
    const float d = std::clamp(10.0f * dt, 0.0f, 1.0f);
    range_smooth = std::min(crosshair_distance, 1.2f) * d + range_smooth * (1 - d);
    const float f = std::clamp(range_smooth, 0.2f, 0.5f);
    // Growing is blended a second time, shrinking is not, so the weapon comes in faster than it
    // goes back out. With last 0.4, range_smooth 0.5, distance 5 and dt 0.02, d is 0.2,
    // range_smooth becomes 0.64, f is 0.5 and the result is 2 * (0.1 + 0.16) = 0.52.
    if (f > last * 0.5f)
        return 2 * (d * f + (1 - d) * last * 0.5f);
    return 2 * f;
}

// Unsigned subtraction keeps this right over the wrap: engine frame 0 after HUD frame 0xFFFFFFFF
// gives 1. A HUD frame ahead of the engine's gives a huge difference, hence false.
bool crosshair_hud_current(u32 engine_frame, u32 hud_frame) { return engine_frame - hud_frame <= 1; }

_vec3<float> crosshair_direction(float pitch, float yaw)
{
    return {std::cos(pitch) * std::sin(yaw), -std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
}

// The release decrement pairs with the acquire load in crosshair_cast, which makes hit and result
// visible to the caller once it reads 0.
void crp_task_io::execute()
{
    hit = uspatial::ray_pick(ray, &cache, result, skip);
    // The last step: the caller may leave (and this record go) once it is 0.
    pending->fetch_sub(1, std::memory_order_release);
}

void crosshair_cast(threading::taskpool& pool, const _vec3<float>& origin, float pitch, float yaw, float range,
                    u32 options, bool offsets, float cross_angle, uspatial::ray_cache& cache,
                    const gtl::weak_ptr<uobject>& skip, crp_task_io out[5])
{
    // Stays 0 without offsets, so the wait at the end falls straight through.
    std::atomic<u32> pending{0};
    const auto prepare = [&](crp_task_io& io, float p, float y) {
        io.ray.origin = origin;
        io.ray.dir = crosshair_direction(p, y);
        io.ray.range = range;
        io.ray.options = options;
        io.ray.query_flags = crosshair_kind;
        io.cache = cache;
        io.skip = skip;
        io.pending = &pending;
    };
    if (offsets) {
        const float a = cross_angle * deg;
        // At 0.8 degrees (about 0.014 rad) an offset ray runs some 0.14 m off the main one at 10 m
        // and about 2.1 m off at 150 m.
        const float turns[4][2] = {{a, 0}, {-a, 0}, {0, a}, {0, -a}};
        threading::taskpool::job jobs[4];
        for (u32 i = 0; i < 4; ++i) {
            prepare(out[i + 1], pitch + turns[i][0], yaw + turns[i][1]);
            jobs[i] = fastdelegate::MakeDelegate<&crp_task_io::execute>(&out[i + 1]);
        }
        // Must come before the jobs are added. A job ending earlier would have its decrement
        // overwritten by the 4, and the wait below would never see 0.
        pending.store(4, std::memory_order_relaxed);
        pool.add(jobs, 4, threading::taskpool::urgent);
    }
    prepare(out[0], pitch, yaw);
    out[0].hit = uspatial::ray_pick(out[0].ray, &out[0].cache, out[0].result, skip);
    cache = out[0].cache;
    // The offset records live on the caller's stack: leave only once every
    // job has ended, running pool work meanwhile.
    while (pending.load(std::memory_order_acquire) != 0)
        pool.help();
}

// ---- the player ------------------------------------------------------------------------------

void cplayer::crosshair_update()
{
    player_pickup& p = *m_pickup;
    // The distance used here is the one left by the last crosshair pick, since this frame's pick
    // comes later. The engine's factor is both the previous value and the result.
    if (!g_enable_lins && !g_disable_hud_fov_coll)
        engine.crosshair_factor = crosshair_pull_in(p.range_smooth, p.crosshair_distance, engine.crosshair_factor,
                                                    float(engine.timing().delta_ms()) / 1000.0f);
    else
        engine.crosshair_factor = 1;
    if (!g_enable_lins) {
        crosshair_ray_pick();
        return;
    }
    // Leaning: probe frames and crosshair frames alternate; crouched, the
    // probe frames alternate between the up and the side probe.
    player_lean& lean = p.lean;
    if (lean.probe_frame) {
        if (state_crouch() && lean.up_toggle)
            up_lean_ray_pick();
        else
            side_leans_ray_pick();
        // Standing clears the toggle, so crouching starts with a side probe. Crouched, the frames
        // then run side, crosshair, up, crosshair.
        lean.up_toggle = state_crouch() && !lean.up_toggle;
    } else {
        crosshair_ray_pick();
    }
    lean.probe_frame = !lean.probe_frame;
    leans_update();
    lean_blend_step(float(engine.timing().delta_ms()) / 1000.0f);
}

void cplayer::crosshair_ray_pick()
{
    // While a video plays, the last point, target and HUD state stay as they were.
    if (g_render->is_video_playing())
        return;
    player_pickup& p = *m_pickup;
    const engine_camera& view = engine.camera();
    const float range = std::min(view.far_distance, crosshair_max_range);
    const chudmanager* hud = crosshair_hud();
    crp_task_io rays[5];
    // The rays start at the camera but follow the player's head angles, and the player himself is
    // passed as the object to skip.
    crosshair_cast(engine.pool(), {view.position.x, view.position.y, view.position.z}, head.x, head.y, range,
                   crosshair_options, hud && crosshair_hud_current(engine.frame(), hud->crosshair_frame()),
                   player_cross_angle, p.crosshair_cache,
                   gtl::weak_ptr<uobject>(static_cast<uobject*>(this)), rays);
    const crp_task_io& main = rays[0];
    if (main.hit) {
        const _vec3<float>& o = main.ray.origin;
        const _vec3<float>& d = main.ray.dir;
        const _vector point = {o.x + d.x * main.result.distance, o.y + d.y * main.result.distance,
                               o.z + d.z * main.result.distance, 1};
        const icform* form = main.result.form.get();
        const uobject* owner = form ? form->owner.get() : nullptr;
        p.crosshair_point = owner != this ? crosshair_net_point(owner, point) : point;
    } else {
        // FLT_MAX in each component marks that the main ray hit nothing.
        p.crosshair_point = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    }
    float distance = main.hit ? main.result.distance : range;
    // The rangefinder gets the main ray's distance, before an offset ray can replace it; the cast
    // drops the fraction, so 12.7 is passed as 12.
    if (weapon* gun = active_weapon(0); gun && player_params())
        gun->update_rangefinder(u32(distance * player_params()->rangefinder_coef));
    int enemy = 0, friendly = 0, is_player = 0;
    uobject* target = crosshair_test(main.result, enemy, friendly, is_player);
    // The stored target and the notification come from the main ray alone. The offset rays below
    // change only what crosshair_draw receives.
    p.crosshair_target = gtl::weak_ptr<uobject>(target);
    vs_notify_target(target);
    if (!target || !target->is_alive()) {
        // The strict comparison keeps the lower index on a tie: live targets at 40, 25 and 25 m
        // leave the second. Without offset casts each hit is still false and the loop changes
        // nothing.
        float best = range;
        for (u32 i = 1; i < 5; ++i) {
            if (!rays[i].hit)
                continue;
            int e = 0, f = 0, pl = 0;
            uobject* found = crosshair_test(rays[i].result, e, f, pl);
            if (found && found->is_alive() && rays[i].result.distance < best) {
                best = rays[i].result.distance;
                target = found, enemy = e, friendly = f, is_player = pl;
                distance = best;
            }
        }
    }
    crosshair_draw(enemy, friendly, is_player, distance, target);
}

uobject* cplayer::crosshair_test(const uspatial::rq_result& result, int& enemy, int& friendly, int& is_player) const
{
    // Cleared first, so the early returns report neither enemy, friend nor player.
    enemy = friendly = is_player = 0;
    const icform* form = result.form.get();
    uobject* owner = form ? form->owner.get() : nullptr;
    if (!owner)
        return nullptr;
    uobject* target = owner->dcast_centity();
    // The walk begins at the owner itself and the nearest NPC up the parent chain wins, so hitting
    // something attached to an NPC counts as hitting that NPC. Without one, the owner counts only
    // if it is an entity.
    for (uobject* link = owner; link; link = link->parent.get())
        if (link->dcast_base_npc()) {
            target = link;
            break;
        }
    const centity* entity = target ? target->dcast_centity() : nullptr;
    if (!entity || !(entity->health > 0))
        return nullptr;
    enemy = is_enemy(target);
    friendly = is_friend(target);
    is_player = target->dcast_cplayer() != nullptr;
    return target;
}

void cplayer::crosshair_draw(int enemy, int friendly, int is_player, float distance, uobject* target)
{
    player_pickup& p = *m_pickup;
    const bool creature = target && target->is_alive() && !target->is_static_object();
    p.enemy_under_crosshair = enemy != 0;
    // A live creature close by must not pull the weapon in: 10 is cut to 1.2 in crosshair_pull_in,
    // which settles at factor 1, while a wall at 0.3 m settles at 0.6. This is stored before the
    // HUD check, as the factor is needed without a HUD too.
    p.crosshair_distance = creature ? creature_distance : distance;
    chudmanager* hud = crosshair_hud();
    if (!hud)
        return;
    // In multiplayer another player gets the default look even when hostile; enemy_under_crosshair
    // below still tells the HUD. Enemy is tested before friend, so it wins if both are set.
    if ((is_player && net_core::mp() != 0) || (!enemy && !friendly))
        hud->set_default_crosshair();
    else if (enemy)
        hud->set_enemy_crosshair();
    else
        hud->set_friend_crosshair();
    hud->sight.enemy_under_crosshair = p.enemy_under_crosshair;
    hud->sight.crosshair_distance = p.crosshair_distance;
    // The aim assist pulls towards the view point at the target's distance,
    // kept in the target's own space so that it moves with it.
    if (target && target->is_alive() && enemy) {
        const engine_camera& view = engine.camera();
        // Uses the real distance, not the fixed creature distance. For a target found by an offset
        // ray the point still lies on the view axis, beside the actual hit. The 1 in w lets the
        // inverse transform apply its translation.
        const _vector at = {view.position.x + view.direction.x * distance, view.position.y + view.direction.y * distance,
                            view.position.z + view.direction.z * distance, 1};
        hud->sight.aim_assist_target = gtl::weak_ptr<uobject>(target);
        hud->sight.aim_assist_point = transform_point(at, matrix4::inverse(target->xform));
    } else {
        hud->sight.aim_assist_target.reset();
        hud->sight.aim_assist_point = {0, 0, 0, 0};
    }
}
