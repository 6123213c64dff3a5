// The magazine weapon's firing cycle: burst and pause bounds drawn from the
// game's random generator, the fire state a start enters, the per-frame
// fire step with its shot timer, the shot's pellets, the shot's
// presentation, the dry click and script fire.

#include "game/weapons/magazined/weapon_magazined.h"

#include <algorithm>
#include <cmath>

#include "core/log/log.h"
#include "core/math/object_math.h"
#include "core/math/urandom.h"
#include "game/weapons/attachments/weapon_item.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// min, or min + r mod (max - min) with one draw when they differ.
u32 drawn_between(u32 min, u32 max)
{
    return min == max ? min : min + urandom::game.draw() % (max - min);
}

} // namespace

// ---- bursts ---------------------------------------------------------------------------------

void weapon_magazined::queue_size(u32 min_count, u32 max_count)
{
    if (min_count == burst_min && max_count == burst_max)
        return;
    max_count = std::max(min_count, max_count);
    if (s32(min_count) <= 0)
        min_count = 1;
    if (s32(max_count) <= 0)
        max_count = 1;
    burst_min = min_count;
    burst_max = max_count;
    queue_length = drawn_between(burst_min, burst_max);
}

void weapon_magazined::queue_interval(u32 min_ms, u32 max_ms)
{
    if (min_ms == pause_min && max_ms == pause_max)
        return;
    pause_min = min_ms;
    pause_max = std::max(min_ms, max_ms);
}

void weapon_magazined::gen_queue_size()
{
    queue_length = drawn_between(burst_min, burst_max);
}

// ---- starting and ending fire ---------------------------------------------------------------

void weapon_magazined::fire_start()
{
    if (!sp_can_switch_fire() && !mp_mode())
        return;
    cshooting_object::fire_start();
    if (hud_item())
        cweapon_magazined_hud_item::on_shot_begin(*this);
    gen_queue_size();
    const u8 s = current_state(), t = target_state();
    u8 fire = 0;
    if (is_aimed() || s == 2)
        fire = t == 8 ? 8 : 7;
    else if (t == 48)
        fire = 48;
    else if (s == 31 || s == 33 || s == 34 || s == 50 || s == 52 || s == 53 || s == 54)
        fire = 33;
    else if (s == 51)
        fire = 53;
    else if (tube_flag)
        fire = 33;
    else if (s == 35)
        fire = 36;
    else if (s == 26)
        fire = 28;
    else if (is_left_hand_state())
        fire = 38;
    else if (is_left_hand_out())
        fire = 40;
    else if (s == 4)
        fire = 47;
    else if (s == 60)
        fire = 63;
    else
        fire = t == 6 ? 6 : 5;
    do_state_switch(fire, 1);
}

void weapon_magazined::fire_end()
{
    weapon::fire_end();
    if (hud_item())
        cweapon_magazined_hud_item::on_shot_end(*this);
}

// ---- the fire step --------------------------------------------------------------------------

void weapon_magazined::state_fire(float)
{
    // A weapon without owner counts as the player's while the level has none.
    const bool players = parent.get() ? owner_is_level_player() : !(g_level && g_level->player());
    if (players && ammo_loaded() == 0)
        return;
    _vector point, direction, side;
    calc_fire_params(point, direction, side);
    if (shot_num == 0) {
        start_pos = point;
        start_dir = direction;
        start_right = side;
    }
    if (mp_mode())
        ammo_loaded(magazine_size());
    while (shot_timer <= 0) {
        if (long_fire() || (!shot_request && !script_fire) || (queue_length != 0 && shot_num >= queue_length))
            break;
        shot_request = false;
        shot_timer += rpm();
        if (track_queue_id != 0xFFFF)
            track_queue(u16(track_queue_id + 1));
        ++shot_num;
        if (shots_enabled || vs_ignore_ammo()) {
            fire_trace(point, direction, side, 0);
            on_shot(1, 0);
        }
        tell_owner_of_shot();
        // A shot interval of 0 would never let the timer rise.
        if (rpm() <= 0)
            break;
    }
    if (shot_num < queue_length)
        return;
    // Automatic fire (length 0) ends no burst, so no pause follows: pushing
    // the next burst time forward at every step would keep a weapon with
    // pause bounds from ever firing again.
    if (queue_length != 0) {
        const u32 pause = drawn_between(pause_min, pause_max);
        const u64 next = u64(engine.timing().engine_time()) + pause;
        next_burst_time = next > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(next);
        // A request taken before the burst ended would fire one shot
        // through the pause.
        shot_request = false;
    }
    gen_queue_size();
    shot_num = 0;
}

void weapon_magazined::tell_owner_of_shot()
{
    human* holder = owner_human();
    if (!holder)
        return;
    // The statistic, the low-magazine notice and the money notice are the
    // player's; other humans only have the ammunition-spend triggers.
    cplayer* player = owner_player();
    const inventory_item* box = ammo_item.get() ? ammo_item.get()->dcast_inventory_item() : nullptr;
    if (box && player)
        player->update_statistic(u8(box->ammo_type() | 0x80), engine.timing().engine_time(), 4, 1);
    const u32 loaded = ammo_loaded();
    holder->notify_ammo_spend(loaded);
    if (!player)
        return;
    if (const u32 least = weapon_data().min_ammo_show; loaded <= least) {
        player->notify_low_ammo(loaded == least);
        player->on_low_ammo();
    }
    if (box && box->is_money())
        player->on_fire_money();
}

void weapon_magazined::fire_trace(const _vector& point, const _vector& direction, const _vector& side, int flag)
{
    // In tube mode the working under-barrel add-on's shot is the whole shot.
    if (in_tube_mode())
        if (weapon_item* addon = noobe(true)) {
            addon->fire_trace(point, direction, side, u32(flag));
            return;
        }
    weapon::fire_trace(point, direction, side, flag);
    const u32 loaded = ammo_loaded();
    const ccartridge shot_cartridge = cartridge();
    weapon_params shot;
    on_get_shot_params(shot);
    const float dispersion = fire_dispersion(true);
    const float scatter = weapon_data().bullet_start_disp;
    const bool scattered = std::fabs(scatter) >= 0.0000001f;
    const _vector up = scattered ? object_math::cross(direction, side) : _vector{0, 0, 0, 0};
    const float half = scatter / 2;
    const u32 pellets = shot_pellets(shot_cartridge);
    for (u32 i = 0; i < pellets; ++i) {
        const float spread = i == 0 && shot_cartridge.buck_shot > 1 ? 0.0f : dispersion;
        _vector start = point;
        if (i > 0 && scattered) {
            const float r1 = float(urandom::game.draw()), r2 = float(urandom::game.draw());
            const float a = r1 / 32767.0f * scatter - half, b = r2 / 32767.0f * scatter - half;
            start = {start.x + up.x * a + side.x * b, start.y + up.y * a + side.y * b, start.z + up.z * a + side.z * b,
                     start.w};
        }
        fire_bullet(start, direction, side, spread, shot_cartridge, shot, hit_initiator(), object_ref(this),
                    net_aiming(), flag, i == 0);
    }
    if (!(shot_cartridge.flags & no_spend_flag) && loaded != 0)
        ammo_loaded(loaded - std::min(loaded, ammo_to_fire()));
    on_ammo_check();
    on_empty_click();
}

u32 weapon_magazined::shot_pellets(const ccartridge& shot_cartridge) const
{
    // In 64 bits: a record's product never wraps into another count.
    const s64 asked = s64(shot_cartridge.buck_shot) * s64(ammo_to_fire());
    if (asked <= 0)
        return 0;
    if (asked <= s64(shot_bullet_cap))
        return u32(asked);
    if (!firearm_record().pellets_capped_told) {
        firearm_record().pellets_capped_told = true;
        rlog("!G firearm: a shot of %lld bullets (\"buck_shot\" %d): %u fired", static_cast<long long>(asked),
             shot_cartridge.buck_shot, shot_bullet_cap);
    }
    return shot_bullet_cap;
}

void weapon_magazined::on_shot(int flag, int silent)
{
    if (silent)
        return;
    on_play_snd_shoot(flag, 0, 1);
    if (need_drop_shell())
        on_play_snd_shell();
    play_anim_shoot();
    refresh_fire_deps(1);
    show_shot();
    if (hud_item())
        cweapon_magazined_hud_item::on_shot_make(*this);
}

void weapon_magazined::show_shot()
{
    on_shell_drop(shell_xform().c);
    start_flame_particles();
    start_smoke_particles();
}

// ---- the empty weapon -----------------------------------------------------------------------

void weapon_magazined::on_empty_click()
{
    if (m_first_empty_click <= 1 && ammo_loaded() == 0) {
        if (!ammo_available() || aimed_empty_click())
            empty_event();
        first_empty_click(2);
    }
    weapon2_reload();
}

void weapon_magazined::empty_event()
{
    play_sound(7, weapon_record().snd_ignore_ai_type, 0, 1, "magazined::empty_click", 0);
    on_empty_weapon_fire();
}

// ---- triggers and script fire ---------------------------------------------------------------

bool weapon_magazined::check_triggered(int a, int b, int tube, int gun) const
{
    if (in_tube_mode())
        return (tube && noobetube_visible()) || (gun && noobegun_visible());
    return is_triggered(a, b);
}

int weapon_magazined::vs_fire(const vs::iaction_fire*, int on, int)
{
    script_fire = on != 0;
    update_once();
    return 1;
}

int weapon_magazined::vs_one_shot(int flag, int silent)
{
    update_once();
    if (ammo_loaded() == 0)
        ammo_loaded(1);
    refresh_fire_deps(1);
    fire_trace(fire_deps.fire_point, fire_deps.fire_direction, fire_deps.fire_side, flag == 0);
    on_shot(flag, silent);
    return 1;
}
