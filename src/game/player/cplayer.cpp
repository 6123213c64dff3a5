/*
 * Builds, resets and unloads the player and applies its parameter record. current_params keeps the
 * record and copies out the balance values of the current difficulty, so a change of difficulty
 * takes effect on them only when it is applied again, as load_game_difficulty does. The movement
 * tests read the real state bits, while clear_state zeroes both those and the target bits.
 * Difficulty and the automove walk each have a save and a load side that must agree on the
 * property slot or the field order.
 */
#include "objects/base/cplayer.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "game/cgame/hit_stats.h"
#include "game/items/inventory.h"
#include "game/items/player_items.h"
#include "game/player/sight/cplayer_pickup.h"
#include "game/player/player_brain_unit.h"
#include "game/player/player_static_params.h"
#include "game/player/player_stealth.h"
#include "network/net_core.h"
#include "objects/base/parent_context.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

camera_manager* game_cameras() { return g_game ? g_game->cameras : nullptr; }

} // namespace

const char* const cplayer::link_names[link_count] = {"players_hands", "players_knife", "players_torch",
                                                     "players_heap",  "players_timer", "players_timer_Oska"};

cplayer::cplayer()
    : m_stealth(std::make_unique<stealth_inputs>(*this)), m_items(std::make_unique<player_items>(this)),
      m_pickup(std::make_unique<player_pickup>())
{
    random15 = u16(urandom::game.draw());
    mouse_inert = mouse_inert_tgt = def_player_moust_inert();
    if (statistics.capacity() <= statistics_reserve - 1)
        (void)statistics.reserve(statistics_reserve);
}

cplayer::~cplayer()
{
    // The frame callback and the track listener both refer to this player, so they are withdrawn
    // before its memory goes.
    pickup_stop();
    stealth_stop();
    remove_key_timers();
    cancel_texture_update();
    if (camera_manager* cameras = game_cameras())
        cameras->remove_track_listener(this);
}

iconstructable* cplayer::_construct()
{
    brain(std::make_unique<player_brain_unit>());
    iconstructable* made = human::_construct();
    if (camera_manager* cameras = game_cameras())
        if (!cameras->add_track_listener(this))
            rlog("!G player: the camera manager holds no more track listeners");
    return made;
}

// Keeps a pointer to the record, not a copy, so the record must outlive its use here. The balance
// values are copies and do not follow a later change of difficulty.
void cplayer::current_params(const static_params& record)
{
    params = &record;
    m_params = &record;
    m_items->current_params(record.items);
    const static_params::balance_set_rec& set = record.balance_set(difficulty_id());
    wound_power = set.wound_power;
    friendly_fire_damage = set.friendly_fire_damage;
    loot = set.loot;
    loot_money = set.loot_money;
}

const cplayer::balance_set_rec* cplayer::balance_set(u8 difficulty) const
{
    if (!m_params)
        return nullptr;
    const static_params::balance_set_rec& set = m_params->balance_set(difficulty);
    // The result points at one member that each call overwrites, so a caller comparing two
    // difficulties must copy the first answer before asking for the second.
    m_price_balance = {set.filters_cost_mod, set.weapon_cost, set.ammo_cost};
    return &m_price_balance;
}

bool cplayer::can_use_medkit() const
{
    return m_params && health < m_params->boost_threshold;
}

bool cplayer::ranger_difficulty() const
{
    return m_params && m_params->balance_set(difficulty_id()).ranger_mode;
}

// Exactly one of the two timers is worn after this call, whichever way the mode goes.
void cplayer::load_survival_mode(bool on)
{
    m_items->timer_Oska().worn = on;
    m_items->timer().worn = !on;
}

void cplayer::health_particles_stop()
{
    for (str_shared& name : health_particles)
        name = str_shared();
}

void cplayer::clear_state(int)
{
    state_target = 0;
    state_real = 0;
    weapon_lowered_for_friend = false;
    // Masks out only the named bits; the other flags in flags2, and in flags0 below, survive the
    // reset.
    flags2 &= u8(~(player_flags2::movement_a | player_flags2::movement_b));
    jump_cooldown_time = 0;
    automove_dt = 0;
    flags0 &= u8(~(player_flags0::pad_moving | player_flags0::pad_walk | player_flags0::ignore_cam_rot |
                   player_flags0::invert_mouse | player_flags0::script_move | player_flags0::rnd_ctrls));
    joy_x = joy_y = move_x = move_y = 0;
    speed_current = vs_speed();
    speed_target = vs_speed();
    vs_speed_blend = 0;
    vs_speed_blending = false;
    mouse_inert = mouse_inert_tgt = def_player_moust_inert();
    hit_dir = 0xFFFFFFFF;
    view_target.clear();
    friend_idle_wait = false;
    auto_movement = false;
    mouse_inertion_factor = 1.0f;
    delta_time_smooth = 0.05f;
    rnd_ctrls_deact = 0;
    last_dir = 0;
    use_target = {};
    nearest_item = {};
    movement_brake = 1.0f;
    movement_brake_decr = 0;
}

void cplayer::unload_dynamic()
{
    // Asked first: the object's own unload lets the level's view go.
    const bool viewed = g_level && g_level->viewed_entity() == this;
    pickup_stop();
    stealth_stop();
    remove_key_timers();
    cancel_texture_update();
    for (entity_link& link : links)
        link = entity_link();
    m_items->unload_dynamic();
    human::unload_dynamic();
    // Every looped sound of the player stops, the 66-99 breathing too: one
    // left playing would go on into the next level.
    for (usound::sound& sound : sounds)
        sound.stop();
    health_particles_stop();
    // The level may already point at another player, so its pointer is cleared only while it still
    // names this one.
    if (g_level && g_level->player_object == this)
        g_level->player_object = nullptr;
    // The mask values sit in the engine's camera, which does not go with the player, so they would
    // stay on screen if not zeroed.
    if (viewed)
        gasmask_screen_values(false);
}

u8 cplayer::difficulty_id() const
{
    return net_core::net_difficulty();
}

const char* cplayer::difficulty_token(u8 difficulty)
{
    static const char* const names[] = {"$game_difficulty_easy", "$game_difficulty_medium", "$game_difficulty_hard"};
    // Ids 3 to 5 reuse the three names: 4 gives 4 % 3 = 1, the medium one. From 6 up the answer is
    // null.
    return difficulty <= 5 ? names[difficulty % 3] : nullptr;
}

void cplayer::save_game_difficulty(u32 difficulty)
{
    net_prop("cplayer::save_game_difficulty", difficulty_property, 0xFFFFFFFF, int(difficulty), str_shared(), 0);
}

// Reads the slot that save_game_difficulty writes. Without a network record the answer is 1; a
// record too short to hold the property gives 0.
s32 cplayer::stored_difficulty() const
{
    const net_player* record = unet ? unet->find_player(object_ref(const_cast<cplayer*>(this))) : nullptr;
    if (!record)
        return 1;
    return record->props.size() > difficulty_property ? record->props[difficulty_property] : 0;
}

void cplayer::load_game_difficulty()
{
    // The command runs before the parameters are applied, because current_params asks
    // difficulty_id() for the set to use.
    console()->execute("g_game_difficulty %d", stored_difficulty());
    if (m_params)
        current_params(*m_params);
}

bool cplayer::state_sprint() const
{
    const u32 sprinting_forward = player_state::sprint | player_state::forward;
    // Both bits must be set: sprint held without forward movement does not count, and run or walk
    // may then answer true instead.
    return (state_real & sprinting_forward) == sprinting_forward;
}

bool cplayer::state_run() const
{
    return !state_sprint() && is_running();
}

bool cplayer::state_walk() const
{
    // Sprint is ruled out here and in state_run, and running here, so at most one of the three
    // holds at a time.
    return !state_sprint() && is_moving() && !is_running();
}

bool cplayer::state_climb() const
{
    // Hanging still on a ladder is not climbing; forward or back must be set as well.
    return (state_real & player_state::ladder) != 0 &&
           (state_real & (player_state::forward | player_state::back)) != 0;
}

void cplayer::reset_achievements()
{
    for (achievement_rec& record : achievement_data)
        record.value = 0;
}

void cplayer::update_statistic(u8 kind, u32 time, u8 category, u32 amount)
{
    // Compares only the newest record, and only by kind and time. A second call with the same pair
    // is dropped even when its category or amount differs.
    if (!statistics.empty() && statistics.back().kind == kind && statistics.back().time == time)
        return;
    (void)grown(statistics.push_back({kind, time, category, amount, u8(checkpoint_counter)}), "player statistics");
}

bool cplayer::is_friend_idle() const
{
    // The lowered weapon counts only while mp() is 0; otherwise friend_idle_wait alone decides.
    if (net_core::mp() == 0 && weapon_lowered_for_friend)
        return true;
    return friend_idle_wait;
}

// Replaces the current walk. A list that is too long is still read through, so that the fields
// after it in the archive are found at their place, but none of its points are kept.
void cplayer::load_automove(u_archive& in)
{
    automove_points.clear();
    const u32 count = in.r_u32(0, "automove");
    const bool fits = count <= decltype(automove_points)::max_count;
    if (!fits)
        rlog("!G player: %u automove points do not fit the list of %u; the walk is dropped", count,
             u32(decltype(automove_points)::max_count));
    // Read point by point, not sized by the count: a count beyond the
    // stream ends where the stream does.
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        automove_point point;
        point.dt = in.r_fp32(0, "dt");
        point.pos = in.r_vec3f(0, "pos");
        if (fits && !in.failed() && !automove_points.push_back(point))
            break;
    }
    // A stream that fails midway may already have filled part of the list; the player must not
    // walk such a fragment.
    if (!fits || in.failed())
        automove_points.clear();
}

void cplayer::save_automove(u_archive& out) const
{
    // The order is fixed by load_automove: the count first, then dt and pos for each point. An
    // empty walk writes just a count of 0.
    out.w_u32(0, "automove", "u32", automove_points.size());
    for (const automove_point& point : automove_points) {
        out.w_fp32(0, "dt", "fp32", point.dt);
        out.w_vec3f(0, "pos", "vec3f", point.pos);
    }
}
