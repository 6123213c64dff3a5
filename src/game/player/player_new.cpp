/*
 * Turns the player's movement and weapon state into one 16-bit word and plays that word on the
 * body's animation graph. A locally driven player builds the word from live state in
 * player_animation; a peer's copy takes it from load_network, which only stores it until
 * network_animation corrects it by measured speed. Both paths end in apply_state, which requests
 * body motions, feeds the graph's parameters and stores the result in net_word. That field is both
 * what the next call compares against and what the network and save records write. The shot and
 * reload counters travel inside the word, and remote_weapon_effects replays their changes on the
 * copy's weapon.
 */
#include "game/player/player_new.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/ai_brain_unit.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "core/math/object_math.h"
#include "game/items/device_actions.h"
#include "game/items/inventory.h"
#include "game/items/inventory_item_object.h"
#include "game/player/cplayer_movement.h"
#include "game/weapons/weapon.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/motion/npc_physics.h"
#include "u_character/mov_control.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace {

namespace bs = player_body_state;

// Half a turn in radians.
constexpr float body_half_turn = 3.1415927f;
// The speed above which the body moves.
constexpr float moving_speed = 0.1f;
// The record's tail after cplayer's: the state word and the inventory byte.
constexpr s32 tail_bytes = 3;

float body_angle(float angle)
{
    return object_math::wrapped_angle(angle);
}

// A rate of 1 lands on the target and a larger one would overshoot, so callers cap it at 1.
float approach(float current, float target, float rate)
{
    return current + (target - current) * rate;
}

float frame_seconds()
{
    return float(engine.timing().delta_ms()) / 1000.0f;
}

// Null while the body has no skeleton or the skeleton has no model; both parameter helpers below
// rely on that check.
const uskeleton::skeleton_value* body_definition(const uobject& body)
{
    const uskeleton::skeleton* control = body.skeleton();
    return control && control->model ? control->model->skeleton.get() : nullptr;
}

} // namespace

// The inventory must be created first: the worn devices are restored from it.
void player_new::init_control()
{
    dcast_inventory_owner()->create_inventory_player();
    if (const ::inventory* items = player_inventory())
        device_actions::restore_worn(*items);
}

// Several action numbers share a name, so a changed action does not always mean a new motion;
// apply_state compares the translated name for that reason. The table needs an entry for every
// value the mask lets through.
const char* player_new::body_action_name(u16 action)
{
    static const char* const names[] = {"idle", "idle", "move", "move", "move", "landing", "landing", "evade"};
    return names[action & bs::action_mask];
}

// Names live in the skeleton's definition and values in the graph, matched by index. The loop
// stops at the shorter of the two, and a name that is not found gives the fallback.
float player_new::body_value(const str_shared& name, float fallback) const
{
    const uskeleton::skeleton_value* definition = body_definition(*this);
    if (!definition)
        return fallback;
    const auto& values = const_cast<player_new*>(this)->graph_values();
    for (u32 i = 0; i < definition->params.size() && i < values.size(); ++i)
        if (definition->params[i].name == name)
            return values[i].fp32();
    return fallback;
}

// Writes the first parameter of that name; a graph without it is left unchanged, so callers need
// not check which model is in use.
void player_new::body_param(const str_shared& name, float value)
{
    const uskeleton::skeleton_value* definition = body_definition(*this);
    if (!definition)
        return;
    auto& values = graph_values();
    for (u32 i = 0; i < definition->params.size() && i < values.size(); ++i)
        if (definition->params[i].name == name) {
            values[i] = uskeleton::variant_t<6>::number(value);
            return;
        }
}

// Builds the posture, pace and action bits only; player_animation adds the counters and weapon
// bits. It is not a pure query, since starting an evade also records the command.
u16 player_new::movement_word(u32 state, u32 environment, float yaw_difference)
{
    namespace ps = player_state;
    u16 word = state & ps::crouch ? bs::crouched : 0;
    u16 speed = 0;
    // Pace is 0 standing, 1 walking, 2 running, 3 sprinting. Sprint counts only together with
    // forward, so a sideways sprint falls back to 2 or 1.
    if (state & ps::moving)
        speed = (state & ps::sprint) && (state & ps::forward) ? 3 : is_running() ? 2 : 1;
    word |= u16(speed << bs::speed_shift);
    u16 action = state & ps::moving ? bs::move : bs::idle;
    const bool airborne = environment == mov_control::env_fall || environment == mov_control::env_jump;
    // Both the environment and a state bit must say airborne. A landing outranks a fall and a fall
    // outranks a jump, since several of these bits may be set at once.
    if (airborne && (state & (ps::jump | ps::fall | ps::soft_landing | ps::hard_landing))) {
        action = state & ps::soft_landing ? bs::soft_landing
                 : state & ps::hard_landing ? bs::hard_landing
                 : state & ps::fall         ? bs::fall
                                            : bs::jump;
    } else if (evade_state != 2 && (state & (ps::back | ps::left | ps::right)) && (state & ps::sprint_held) &&
               std::fabs(yaw_difference) > 1.55f) {
        // Reached only when the movement heading is more than 1.55 radians, about 89 degrees, off
        // the body's. The command is taken while none is held, so changing keys during an evade
        // does not replace it.
        action = bs::evade;
        if (evade_cur_command == 0)
            evade_cur_command = state & 0x100E;
    }
    return u16(word | action);
}

void player_new::player_animation(u32 state, float speed, float yaw, float angle)
{
    if (!is_alive())
        return;
    // The body's heading on the 16-bit grid the network carries.
    const float turn = 65536.0f / (2 * body_half_turn);
    // The mask also folds negative angles into one positive turn: a yaw of -1.571 becomes about
    // 49152 on the grid and reads back as about 4.712. The difference below is wrapped again, so
    // the fold does not matter there.
    const float body_yaw = float(s32(body_angles.y * turn) & 0xFFFF) / turn;
    const float difference = body_angle(yaw - body_yaw);
    const u32 environment = slow_mov_control() ? slow_mov_control()->env() : 0;
    u16 word = movement_word(state, environment, difference);
    // The counters are the human's, which its weapon's shots and reloads
    // advance.
    word |= net_word & bs::fast_stab;
    // Reloads take bits 8 and 9, shots bits 13 to 15. Both wrap: a ninth shot is sent as 1, so a
    // receiver can only use differences.
    word |= u16(u32(net_reloads() & 0x3) << 8 | u32(net_shots() & 0x7) << 13);
    if (weapon* gun = active_weapon(0)) {
        word |= gun->net_aiming() ? bs::aiming : 0;
        word |= gun->net_pump() ? bs::pump : 0;
        word |= gun->net_add() ? bs::add : 0;
    }
    apply_state(word, 22, speed, difference, angle, 0, 0);
}

// Does nothing unless interpolation is on and a speed and angle can be measured from the body's
// motion.
void player_new::network_animation(const _matrix& xform_now)
{
    float speed = 0, yaw = 0, angle = 0;
    if (!network_interp || !network_speed_angle(xform_now, speed, yaw, angle))
        return;
    namespace ps = player_state;
    const u16 w = received_state;
    // The posture and pace bits are rebuilt from the received word and the other bits stay. The
    // word carries no direction, so each pace above 0 is taken as forward.
    u32 state = state_real & ~(ps::moving | ps::walk | ps::ladder | ps::sprint | ps::crouch);
    state |= w & bs::crouched ? ps::crouch : 0;
    switch ((w & bs::speed_mask) >> bs::speed_shift) {
    case 3: state |= ps::sprint | ps::forward; break;
    case 2: state |= ps::forward; break;
    case 1: state |= ps::forward | ps::walk; break;
    default: break;
    }
    // Goes before apply_state, which reads state_real to choose the sprint transition time.
    apply_state_real(state);
    // The measured speed overrules the received action between idle and move, so the legs match
    // the motion on screen. A body received as idle but measured at 0.5 plays move; at exactly 0.1
    // it counts as standing. Other actions pass unchanged.
    u16 word = w;
    const u16 action = w & bs::action_mask;
    if (action == bs::idle && speed > moving_speed)
        word = u16((word & ~bs::action_mask) | bs::move);
    else if (action == bs::move && speed <= moving_speed)
        word = u16((word & ~bs::action_mask) | bs::idle);
    const float aim_yaw = body_angle(head.y - body_angles.y);
    const float aim_pitch = body_angle(head.x - body_angles.x);
    // The low five bits of the inventory byte are the slot in hand.
    apply_state(word, u8(received_inventory & 0x1F), speed, yaw, angle, aim_yaw, aim_pitch);
}

void player_new::apply_state(u16 word, u8 slot, float speed, float yaw, float angle, float, float)
{
    const u16 body_bits = bs::action_mask | bs::speed_mask | bs::crouched | bs::torch;
    // Only a change in the body bits can request a motion, so a shot or a reload does not restart
    // the walk. A playing global motion keeps the body to itself.
    if (global_motion.size() == 0 && is_alive() && (word & body_bits) != (net_word & body_bits)) {
        const char* prefix = word & bs::crouched ? "crouch_" : "";
        char name[32];
        std::snprintf(name, sizeof name, "%s%s", prefix, body_action_name(word & bs::action_mask));
        const str_shared action = trans_action(str_shared(name));
        if (!(action == m_body_action)) {
            m_body_action = action;
            direct_request(action);
        }
    }
    // Only a copy of another peer's player repeats the word's weapon
    // state: the level's own player (also while the control is elsewhere)
    // made that state itself.
    if (is_alive() && !player_movement::is_local(*this) && g_level->controlled_entity() != this)
        remote_weapon_effects(word, slot);
    // Stored only now, because the body comparison and the reload check in remote_weapon_effects
    // need the previous word. That method may also have rewritten the shot bits.
    net_word = word;

    static const str_shared move_speed_name("move_speed"), move_yaw_name("move_yaw"), ang_speed_name("ang_speed"),
        crouch_name("crouch"), player_aim_name("player_aim");
    const float dt = frame_seconds();
    // These are the values the graph still holds from the last call, so the tests below compare
    // the old motion with the new one.
    const float m = body_value(move_speed_name, 0), y = body_value(move_yaw_name, 0);
    const bool stop = m > moving_speed && speed <= moving_speed;
    // A heading change of more than a quarter turn counts as a stop: with the graph at yaw 0, a
    // new yaw of 2.0 exceeds 1.57.
    const bool turn = m > moving_speed && speed > moving_speed && std::fabs(body_angle(y - body_angle(yaw))) > body_half_turn / 2;
    if (brain_anim_state() == 0)
        stop_flag = false;
    // Once the speed is written as 0, the next call reads m as 0 and both tests fail, so only
    // stop_flag keeps the body stopping. It is released when the brain's animation state is 0, by
    // the walk2idle signals or by resurrect. The old yaw is kept meanwhile.
    if (stop_flag || stop || turn) {
        body_param(move_speed_name, 0);
        body_param(move_yaw_name, y);
        stop_flag = true;
    } else {
        body_param(move_speed_name, speed);
        body_param(move_yaw_name, yaw);
    }
    // At 16 ms a frame covers 0.16 of the remaining way; from 100 ms on the cap lands it on the
    // target.
    const float rate = std::min(10 * dt, 1.0f);
    body_param(ang_speed_name, approach(body_value(ang_speed_name, 0), angle * 180.0f / body_half_turn, rate));
    body_param(crouch_name, approach(body_value(crouch_name, 0), word & bs::crouched ? 1.0f : 0.0f, rate));
    body_param(player_aim_name, approach(body_value(player_aim_name, 0), word & bs::aiming ? 1.0f : 0.0f, rate));

    weapon* item = active_weapon(0);
    if (!item || !player_params())
        return;
    // The two calls differ only in the last flag: r is the running speed and s the sprinting one.
    const float r = player_movement::movement_speed(*this, true, false, false, false, false);
    const float s = player_movement::movement_speed(*this, true, false, false, false, true);
    const float current = static_cast<const weapon&>(*item).hud_anim_param(move_speed_name, 0.0f);
    // Above r the weapon's speed parameter moves linearly over the weapon's own transition time;
    // below it, it is eased. The 0.001 margins let it cross: easing aims just above r to enter
    // this branch, and the ramp may sink just below r to leave it.
    if (s > r && current > r + 1e-7f && speed > 0) {
        const bool sprinting = (state_real & player_state::sprint) && (state_real & player_state::forward);
        const u32 t = sprinting ? item->item_params().run2sprint_time : item->item_params().sprint2run_time;
        // A transition time of 0 reaches the target at once.
        const float target = std::max(r - 0.001f, speed);
        float value = target;
        if (t != 0) {
            // With r 4, s 6, t 500 and a 20 ms frame the step is 0.08, so the whole span takes 25
            // frames.
            const float step = (s - r) / (float(t) * 0.001f) * dt;
            value = current + std::clamp(target - current, -step, step);
        }
        item->hud_anim_param(move_speed_name, value);
    } else {
        item->hud_anim_param(move_speed_name, approach(current, std::min(r + 0.001f, speed), rate));
    }
}

// Replays a peer's shots, reloads and weapon flags on this copy. The word is changed in place, so
// that net_word ends up with the shot count the copy itself holds.
void player_new::remote_weapon_effects(u16& word, u8 slot)
{
    const u8 own = net_shots() & 0x7;
    const u8 wanted = u8((word & bs::shots_mask) >> 13);
    weapon* gun = active_weapon(0);
    // While the copy holds another slot than the peer, nothing is replayed on its weapon.
    const bool takes = gun && gun->slot != machete_slot && (slot == inventory_item_object::no_slot || slot == gun->slot);
    bool keep = true;
    if (!takes) {
        remote_trigger = false;
    } else {
        // The difference is modulo 8, so a wrapped counter still works: own 6 and wanted 1 give 3
        // shots to fire. Results of 5 to 7 are not fired.
        const u8 d = u8((wanted - own) & 0x7);
        // net_fire presses for 1 to 4 shots and releases otherwise: one
        // press per shot the copy's weapon fires, so a semi-automatic
        // weapon is pressed again and a held press never repeats per frame.
        keep = d >= 1 && d <= 4;
        if (keep && (!remote_trigger || remote_press_shots != own)) {
            if (remote_trigger)
                (void)gun->net_fire(0);
            (void)gun->net_fire(d);
            remote_trigger = true;
            remote_press_shots = own;
        } else if (!keep && remote_trigger) {
            (void)gun->net_fire(0);
            remote_trigger = false;
        }
        // The counter's change matters, not its size: going from 1 to 3 still gives one reload.
        if ((word ^ net_word) & bs::reloads_mask) {
            gun->net_reloads();
            on_reload();
        }
        const u32 aiming = inventory_item_object::aiming_flag;
        gun->flags_active = word & bs::aiming ? gun->flags_active | aiming : gun->flags_active & ~aiming;
        gun->net_pump((word & bs::pump) != 0);
        gun->net_add((word & bs::add) != 0);
    }
    // While shots are still owed, or no weapon takes them, the copy's own count stays in the word.
    // Otherwise the peer's count is adopted without firing, and the upper bits of the full counter
    // are kept: 13 received against 14 leaves 13.
    if (keep)
        word = u16((word & ~bs::shots_mask) | u32(own) << 13);
    else
        net_shots(u8((net_shots() & ~0x7u) | wanted));
}

void player_new::on_fire_trace()
{
    static const str_shared shoot("player_shoot");
    if (is_alive())
        direct_request(shoot);
}

// Also called from remote_weapon_effects, so a peer's reload shows on the copy's body.
void player_new::on_reload()
{
    static const str_shared reload("player_reload");
    if (is_alive())
        direct_request(reload);
}

void player_new::on_drop_heap()
{
    static const str_shared drop("player_drop_heap");
    if (is_alive())
        direct_request(drop);
}

u8 player_new::inventory_net_state() const
{
    // Stays 22 without an inventory, the same value load_dynamic gives received_inventory.
    u8 state = 22;
    if (const ::inventory* items = player_inventory())
        items->save_network(state);
    return state;
}

// The word and the byte follow cplayer's part and make up tail_bytes; load_network must read them
// in this order.
void player_new::save_network(const gtl::intrusive_ptr<vfs::istorage>& out, const _vec3<float>& base) const
{
    cplayer::save_network(out, base);
    out->w_u16(net_word);
    out->w_u8(inventory_net_state());
}

bool player_new::load_network(const gtl::intrusive_ptr<vfs::ireader>& in, const _vec3<float>& base, u32 age,
                              network_params& out)
{
    // The base fills a copy, so a record that fails here leaves the caller's parameters untouched.
    network_params read = out;
    if (!cplayer::load_network(in, base, age, read))
        return false;
    // Checked before either field is read, so a short record keeps the last received state.
    if (in->elapsed() < tail_bytes) {
        rlog("! player_new: the network record lacks its state word (%d of %d bytes)", in->elapsed(), tail_bytes);
        return false;
    }
    received_state = in->r_u16();
    received_inventory = in->r_u8();
    if (::inventory* items = player_inventory())
        items->load_network(received_inventory);
    // Without a network or a record for this player the previous camera position stays.
    if (const net_player* record = unet ? unet->find_player(gtl::weak_ptr<uobject>(this)) : nullptr)
        camera_pos = {record->camera_position.x, record->camera_position.y, record->camera_position.z};
    out = read;
    return true;
}

void player_new::load_dynamic(u_archive& in, u16 version)
{
    // Nothing of this class is read from the dynamic record; its network state only starts afresh.
    net_word = received_state = 0;
    received_inventory = 22;
    stop_flag = false;
    camera_pos = {0, 0, 0};
    cplayer::load_dynamic(in, version);
}

void player_new::load_active(u_archive& in, u16 version)
{
    cplayer::load_active(in, version);
    net_word = in.r_u16(0, "state");
    // The counters are restored from the word because player_animation writes those bits from
    // them. A saved 0xA200 gives 5 shots and 2 reloads.
    net_shots(u8(net_word >> 13));
    net_reloads(u8((net_word >> 8) & 0x3));
    global_motion = in.r_str(0, "anim_global_playing");
    serializable_callback::deserialize(in, "global_callback", &global_callback);
    camera_pos = in.r_vec3f(0, "camera_pos");
    dcast_inventory_owner()->load_active(in, version);
}

// Fields are written in the order load_active reads them, with the inventory owner's part last.
void player_new::save_active(u_archive& out)
{
    cplayer::save_active(out);
    out.w_u16(0, "state", "u16", net_word);
    out.w_str(0, "anim_global_playing", "stringz", global_motion);
    serializable_callback::serialize(out, "global_callback", &global_callback);
    out.w_vec3f(0, "camera_pos", "vec3f", camera_pos);
    dcast_inventory_owner()->save_active(out);
}

bool player_new::die(const hit_info& h)
{
    if (!cplayer::die(h))
        return false;
    // Only an accepted death clears the brain's weapon state.
    if (ai_brain_unit* unit = brain())
        unit->weapon_state(0, 0, 0, 0, 0, false);
    return true;
}

bool player_new::resurrect()
{
    // A stop latched before death would otherwise hold the move speed at 0.
    stop_flag = false;
    return cplayer::resurrect();
}

// The left and right walk-to-idle signals end the stop that apply_state latched, so the real speed
// reaches the graph again.
void player_new::on_signal(const str_shared& name)
{
    static const str_shared left("walk2idle_l"), right("walk2idle_r");
    cplayer::on_signal(name);
    if (name == left || name == right)
        stop_flag = false;
}
