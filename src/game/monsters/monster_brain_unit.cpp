/*
 * Drives a monster's choices from update to update: its pack role, its place on an orbit round the
 * enemy, its bite and its facing. Script choices reach on_new_scr, which records melee attacks or
 * ends the aggressor's time, and sync_role examines that record before it lets the pack brain
 * assign a role. The update then turns role, fighting time and enemy distance into precondition
 * bits, and the part functions carry out the script that is chosen. Enemy positions come from the
 * brain's own view records rather than from the live object, which other threads may be writing.
 * Nearly every tunable comes from the class record through statics().
 */
#include "game/monsters/monster_brain_unit.h"

#include <cmath>

#include "ai/brain/base_group_brain_unit.h"
#include "ai/squads/brain_group_storage.h"
#include "ai/motors/ai_motor.h"
#include "ai/nav_service.h"
#include "ai/scripts/ai_script.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "physics/world/hit_info.h"
#include "game/monsters/monster.h"
#include "game/name_tables.h"
#include "objects/base/npc_name_tables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// The largest time has two uses: the cap in time_after and, in a save, the mark of a fighting time
// that has already passed.
constexpr u32 no_time = 0xFFFFFFFF;
// Bounds on the candidates a group part tries in one start. When they run out, the approach still
// tries to wander, while the revolve fails at once.
constexpr int approach_attempts = 5, revolve_attempts = 3;

u32 engine_now()
{
    return engine.timing().engine_time();
}

// now + ms, held at the largest time on overflow.
u32 time_after(u32 now, u64 ms)
{
    // The sum is made in 64 bits so that it cannot wrap: 4294967290 + 10 gives 4294967300, above
    // the limit, and is held at 4294967295. A wrapped sum would be a tiny time that had already
    // passed.
    const u64 sum = u64(now) + ms;
    return sum > no_time ? no_time : u32(sum);
}

// Leaves w out, so points (w = 1) and directions (w = 0) can both be passed.
float squared(const _vector& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

float dot(const _vector& a, const _vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Sets the bit when `on`, else clears it, without a branch on `on`: the
// orbit rules write their bits from distance tests that a pack's spread of
// distances would mispredict.
void put_bit(ai::preconds& set, ai::precond bit, bool on)
{
    // Bit 37 is found in word 1 under mask 1 << 5.
    u32& word = set.words[bit / 32];
    const u32 mask = 1u << (bit % 32);
    // 0 - 1 in unsigned arithmetic is all ones and 0 - 0 is all zeros, so the mask passes through
    // whole or not at all after the old bit has been cleared.
    word = (word & ~mask) | ((0u - u32(on)) & mask);
}

// 1 / sqrt(v) by the estimate and one Newton step, y * (3 - v * y * y) / 2.
float reciprocal_sqrt(float v)
{
    // Needs v > 0: at zero the root's reciprocal is infinite and the step below yields no number,
    // so orbit_offset tests first. For v = 4, y is 0.5 and the step returns 0.5 * (3 - 1) * 0.5 =
    // 0.5.
    const float y = 1.0f / std::sqrt(v);
    return y * (3.0f - v * y * y) * 0.5f;
}

// Stands in for the class record while there is no owner. It is a static, so the reference that
// statics() hands out stays valid.
const monster::static_params& no_monster_params()
{
    static const monster::static_params defaults;
    return defaults;
}

} // namespace

// ---- life ---------------------------------------------------------------------------------

monster_scripted_task& monster_brain_unit::task() const
{
    // The cast is unchecked. It relies on construct having filled the slot, and on a task put
    // there earlier being a monster_scripted_task too.
    return *static_cast<monster_scripted_task*>(default_task());
}

void monster_brain_unit::construct(uobject* object, ground::holder* holder)
{
    // An occupied slot is kept, so a derived brain can install its own task before calling this.
    if (!default_task())
        default_task(std::make_unique<monster_scripted_task>());
    // A monster the level places walks the level's navigation graph.
    ai_brain_unit::construct(object, holder ? holder : uai::navigation_service::instance().get_ground_holder());
    // Null for an object that is not a monster; the methods below test for that or go through
    // statics() and owner_alive().
    owner_monster = object ? object->dcast_monster() : nullptr;
    capabilities |= melee_capability;
}

const monster::static_params& monster_brain_unit::statics() const
{
    return owner_monster ? owner_monster->monster_params() : no_monster_params();
}

bool monster_brain_unit::owner_alive() const
{
    return owner_monster && owner_monster->health > 0;
}

// The enemy's own update may be changing its health on another thread:
// its record in the view, taken at the last safe point, says whether it
// lives (enemy_died).
uobject* monster_brain_unit::live_enemy() const
{
    uobject* foe = enemy.get();
    return foe && !enemy_died() ? foe : nullptr;
}

// ---- level data and saves -------------------------------------------------------------------

void monster_brain_unit::load_dynamic(u_archive& in, u16 version)
{
    ai_brain_unit::load_dynamic(in, version);
    group_behaviour = true;
    scr_xform_valid = false;
    overfight = 0;
    stand_lin_vel = in.r_fp32(0, "monster_stand_lin_vel");
    stand_legs_ang_vel = in.r_fp32(0, "monster_stand_legs_ang_vel");
    slow_lin_vel = in.r_fp32(0, "monster_slow_lin_vel");
    slow_legs_ang_vel = in.r_fp32(0, "monster_slow_legs_ang_vel");
    fast_legs_ang_vel = in.r_fp32(0, "monster_fast_legs_ang_vel");
    // The model and radius are placeholders here: on_after_load_dynamic replaces them from the
    // class record, and a save replaces them again in load_active.
    group_model_value = 0;
    group_orbit_radius_value = -1.0f;
    crit_time = 0;
}

void monster_brain_unit::save_dynamic(u_archive& out)
{
    ai_brain_unit::save_dynamic(out);
    out.w_fp32(0, "monster_stand_lin_vel", "fp32", stand_lin_vel);
    out.w_fp32(0, "monster_stand_legs_ang_vel", "fp32", stand_legs_ang_vel);
    out.w_fp32(0, "monster_slow_lin_vel", "fp32", slow_lin_vel);
    out.w_fp32(0, "monster_slow_legs_ang_vel", "fp32", slow_legs_ang_vel);
    out.w_fp32(0, "monster_fast_legs_ang_vel", "fp32", fast_legs_ang_vel);
}

void monster_brain_unit::on_after_load_dynamic()
{
    ai_brain_unit::on_after_load_dynamic();
    if (owner_monster)
        owner_monster->add_shell().add_shell_active(0, owner_monster);
    if (owner_monster) {
        // Names are resolved to indices once, so that later writes of these parameters need no
        // search by name.
        param_passive = owner_monster->anim_param_index(::params()->passive);
        param_turn_on_place = owner_monster->anim_param_index(::params()->turn_on_place);
    }
    // A class value above the last model falls back to 0, so 7 becomes 0. The setter does nothing
    // if the model is unchanged; otherwise it runs the on_new_group_model hook.
    group_model(u8(statics().group_model_type > last_model ? 0 : statics().group_model_type));
    group_orbit_radius_value = statics().orbit_radius;
}

// Mirrors save_active field by field; a change to the names, types or order in one must be made in
// the other.
void monster_brain_unit::load_active(u_archive& in, u16 version)
{
    ai_brain_unit::load_active(in, version);
    stand_lin_vel = in.r_fp32(0, "_stand_lin_vel");
    stand_legs_ang_vel = in.r_fp32(0, "_stand_legs_ang_vel");
    slow_lin_vel = in.r_fp32(0, "_slow_lin_vel");
    slow_legs_ang_vel = in.r_fp32(0, "_slow_legs_ang_vel");
    fast_legs_ang_vel = in.r_fp32(0, "_fast_legs_ang_vel");
    // Time left; 0 (none) and the largest (passed) leave the field as the
    // level data set it.
    const u32 left = in.r_u32(0, "overfight");
    // Time left is turned back into a time on the present clock: 4000 ms left, loaded at engine
    // time 500, ends at 4500.
    if (left != 0 && left != no_time)
        overfight = time_after(engine_now(), left);
    const u8 flags = in.r_bool8(0, "flags0");
    scr_xform_valid = (flags & 1) != 0;
    group_behaviour = (flags & 2) != 0;
    // The transform is in the save only when bit 0 of the flags was set, so the flags have to be
    // read first.
    if (scr_xform_valid)
        scr_xform = in.r_pose(0, "_scr_xform");
    if (in.r_bool(0, "_scr_enemy_pos_valid")) {
        const _vec4<float> pos = in.r_vec4f(0, "_scr_enemy_pos");
        scr_enemy_pos = {pos.x, pos.y, pos.z, pos.w};
    }
    param_passive = in.r_u16(0, "_param_passive");
    param_turn_on_place = in.r_u16(0, "_param_turn_on_place");
    const u8 model = in.r_u8(0, "_group_model");
    if (model > last_model) {
        rlog("! monster brain: saved group model %u is not one, read as the class's", model);
        // Written straight to the field, as in the branch below, so restoring a save does not run
        // the on_new_group_model hook.
        group_model_value = u8(statics().group_model_type > last_model ? 0 : statics().group_model_type);
    } else {
        group_model_value = model;
    }
    group_orbit_radius_value = in.r_fp32(0, "_group_orbit_radius");
}

void monster_brain_unit::save_active(u_archive& out)
{
    ai_brain_unit::save_active(out);
    out.w_fp32(0, "_stand_lin_vel", "fp32", stand_lin_vel);
    out.w_fp32(0, "_stand_legs_ang_vel", "fp32", stand_legs_ang_vel);
    out.w_fp32(0, "_slow_lin_vel", "fp32", slow_lin_vel);
    out.w_fp32(0, "_slow_legs_ang_vel", "fp32", slow_legs_ang_vel);
    out.w_fp32(0, "_fast_legs_ang_vel", "fp32", fast_legs_ang_vel);
    const u32 now = engine_now();
    // Stored as a remainder because the engine clock at loading need not continue from the one at
    // saving. An end of 14000 saved at 10000 gives 4000; an end already reached gives the largest
    // value.
    out.w_u32(0, "overfight", "u32", overfight == 0 ? 0 : now >= overfight ? no_time : overfight - now);
    out.w_bool8_bits(0, "flags0", "bool8", u8((scr_xform_valid ? 1 : 0) | (group_behaviour ? 2 : 0)));
    if (scr_xform_valid)
        out.w_pose(0, "_scr_xform", "pose, matrix", scr_xform);
    // The reader takes the position only behind this flag, so the vector must follow whenever it
    // is true, as it is here.
    out.w_bool(0, "_scr_enemy_pos_valid", "bool", true);
    out.w_vec4f(0, "_scr_enemy_pos", "vec4f", {scr_enemy_pos.x, scr_enemy_pos.y, scr_enemy_pos.z, scr_enemy_pos.w});
    out.w_u16(0, "_param_passive", "u16", param_passive);
    out.w_u16(0, "_param_turn_on_place", "u16", param_turn_on_place);
    out.w_u8(0, "_group_model", "u8", group_model_value);
    out.w_fp32(0, "_group_orbit_radius", "fp32", group_orbit_radius_value);
}

// ---- roles ------------------------------------------------------------------------------------

float monster_brain_unit::uniform(float a, float b)
{
    // With a = 8, b = 12 and a draw of 0.25 the result is 9. Equal bounds give that bound but
    // still use up a draw.
    return a + urandom::game.unit() * (b - a);
}

// Taking the aggressive role sets a new fighting time even if the brain already had that role; the
// parameter and the changed bit follow only a real change.
u32 monster_brain_unit::on_role(u32 old_role, u32 new_role)
{
    if (new_role == role_aggressive) {
        const monster::static_params& p = statics();
        float t = uniform(p.evil_time_min, p.evil_time_max) * 1000.0f;
        // A returning aggressor draws a second time and drops the first result. Skipping the first
        // draw would shift every later number in the shared random sequence.
        if (has_been_aggressor)
            t = uniform(p.evil_time_back_min, p.evil_time_back_max) * 1000.0f;
        // Seconds become engine ms, so a draw of 4.5 s adds 4500. A draw that is not positive ends
        // the fighting time immediately.
        overfight = time_after(engine_now(), t > 0 ? u64(t) : 0);
    }
    if (old_role != new_role) {
        if (owner_monster)
            owner_monster->role_param(param_passive, new_role == role_passive ? 1.0f : 0.0f);
        preconds.set(ai::precond_group_role_changed);
    }
    return new_role;
}

// An end time of 0 has been reached at any clock value, which is why setting overfight to 0
// elsewhere ends an aggressor's turn.
bool monster_brain_unit::overfought() const
{
    return role_value == role_aggressive && engine_now() >= overfight;
}

void monster_brain_unit::group_model(u8 model)
{
    if (model == group_model_value)
        return;
    // The hook runs before the store, so an override still sees the old model in group_model().
    on_new_group_model();
    group_model_value = model;
}

bool monster_brain_unit::check_falloff(const _matrix& before, const _matrix& now) const
{
    const _vector d = {now.c.x - before.c.x, now.c.y - before.c.y, now.c.z - before.c.z, 0};
    if (squared(d) < 2.0f)
        return false;
    // With a recorded k of (0, 0, 1), a move to z = -2 gives a first product of -2; if the present
    // k still has a positive z, the monster has backed off without turning round.
    if (dot(d, before.k) < 0 && dot(before.k, now.k) > 0)
        return true;
    return !preconds.test(ai::precond_monster_in_group_near_enemy);
}

void monster_brain_unit::sync_role()
{
    base_group_brain_unit* pack = megabrain(1);
    if (!statics().group_behavior || !pack) {
        role(role_default);
        return;
    }
    if (scr_xform_valid) {
        // The end is set before the pack is asked, so overfought() already reflects the fall-off
        // when the pack decides.
        if (owner_monster && check_falloff(scr_xform, owner_monster->xform))
            overfight = 0;
        // Each record is judged once; left valid, the same attack could end a later fighting time.
        scr_xform_valid = false;
    }
    pack->sync_role(this);
}

void monster_brain_unit::on_new_scr(const ai_script* script)
{
    ai_brain_unit::on_new_scr(script);
    uobject* foe = live_enemy();
    if (!script || !foe || !owner_alive() || role_value != role_aggressive)
        return;
    switch (script->_id) {
    case ai::scr_small_flinch:
    case ai::scr_big_flinch:
    case ai::scr_melee_jump_back:
        // Being hit or leaping back ends the turn as aggressor; the pack can act on it at the next
        // sync_role.
        overfight = 0;
        break;
    case ai::scr_melee_attack:
    case 255:
        // owner_monster is not null here, since owner_alive() was checked above. This snapshot is
        // the `before` that check_falloff compares with the transform at the next sync_role.
        scr_xform = owner_monster->xform;
        {
            const _vec3<float> at = seen_position(*foe, enemy_pos);
            scr_enemy_pos = {at.x, at.y, at.z, 1};
        }
        scr_xform_valid = true;
        break;
    default:
        break;
    }
}

base_group_brain_unit* monster_brain_unit::megabrain(int unused) const
{
    (void)unused;
    brain_unit_group* squad = group_ptr();
    // A dead owner has left its squad; the storage keeps the squad of its
    // name alive.
    if (!owner_alive())
        squad = group_storage().brain(group_name_value);
    base_group_brain_unit* pack = squad ? squad->pack_brain() : nullptr;
    // The is_valid_group_brain of this class answers null, so a kind that does not override it
    // gets role_default from sync_role and "no group" from the group parts.
    return pack ? is_valid_group_brain(pack) : nullptr;
}

str_shared monster_brain_unit::overpower_action(u8 stage) const
{
    // Built once, on the first call, and shared by all brains after that.
    static const str_shared shortly("overpower_short"), medium("overpower_medium"), longer("overpower_long"),
        plain("overpower");
    switch (stage) {
    case 1: return shortly;
    case 2: return medium;
    case 3: return longer;
    default: return plain;
    }
}

bool monster_brain_unit::restart_cooldown() const
{
    if (!owner_monster || owner_monster->health <= 0.01f)
        return false;
    if (crit_cooldown_started())
        return true;
    const u32 last_damage = light_damage_time > heavy_damage_time ? light_damage_time : heavy_damage_time;
    // The sum is 64-bit, so a late damage time cannot wrap. With the last damage at 9000 and a
    // cooldown of 5000 this holds until 14000.
    return u64(engine_now()) < u64(last_damage) + statics().crit_cooldown;
}

// ---- the orbit ------------------------------------------------------------------------------

void monster_brain_unit::group_orbit_radius(float r)
{
    group_orbit_radius_value = std::fabs(group_orbit_radius_value) < 1e-5f ? statics().orbit_radius : r;
}

float monster_brain_unit::calc_aloof_dist_min() const
{
    const float d = group_orbit_radius() - statics().orbit_epsilon;
    // Never below 1 m: radius 8 and epsilon 1 give 7, while radius 1.5 and epsilon 1 would give
    // 0.5 and are raised to 1.
    return d > 1.0f ? d : 1.0f;
}

float monster_brain_unit::calc_aloof_dist_max() const
{
    return group_orbit_radius() + statics().orbit_epsilon;
}

bool monster_brain_unit::can_attack(const sighted_object& foe) const
{
    return ai_brain_unit::can_attack(foe) && !memory_preconds.test(ai::precond_enemy_too_far);
}

bool monster_brain_unit::enemy_is_accessible()
{
    if (!enemy_on_map || !owner())
        return false;
    update_light(owner()->xform.c, valid_y_offset(), max_multiplier(), 0, 0);
    return accessible(region(), enemy_node, 0, 0, 1, {});
}

float monster_brain_unit::target_speed(int mode) const
{
    (void)mode;
    // Motions that carry their own speed move the body themselves, and type 0 gets no speed, so
    // the constants serve only a moving type without such motion.
    if (animation.anim_speed() > 0 || movement_type == 0)
        return 0;
    return movement_type >= 4 ? run_speed : walk_speed;
}

ai::precond monster_brain_unit::update_melee_attack_preconds(u32 delta, const _vec3<float>& dir, float dot, float dist,
                                                             const sighted_object& foe,
                                                             const memory_space::memory_info& info)
{
    (void)delta, (void)dir, (void)info;
    if (dist > bite_reach || !group_melee_allowed(foe))
        return ai::precond_invalid;
    // For unit directions a dot of 0.5 is 60 degrees. The not-facing answer is also what
    // turn_to_enemy_in_reach looks for when it turns a standing body.
    return dot > bite_dot ? ai::precond_can_melee_attack : ai::precond_not_facing_attack;
}

bool monster_brain_unit::group_melee_allowed(const sighted_object& foe) const
{
    if (role_value != role_idle && role_value != role_passive)
        return true;
    const uobject* self = owner();
    if (!self)
        return false;
    const float x = foe.position.x - self->xform.c.x, y = foe.position.y - self->xform.c.y,
                z = foe.position.z - self->xform.c.z;
    // Squares are compared to save a root. Height counts here, unlike in land_bite, which measures
    // flat distance.
    return x * x + y * y + z * z <= group_melee_dist * group_melee_dist;
}

bool monster_brain_unit::land_bite()
{
    const sighted_object* foe = view().at(view().enemy);
    uobject* target = live_enemy();
    const uobject* self = owner();
    if (!foe || !target || !self)
        return false;
    const _vec3<float> to = {foe->position.x - self->xform.c.x, 0, foe->position.z - self->xform.c.z};
    const float flat = std::sqrt(to.x * to.x + to.z * to.z);
    const u32 time = engine.timing().engine_time();
    // The zero test lets the first bite through. After a bite at 4000, one at 5000 is refused and
    // one at 5500 lands. A refused bite leaves last_bite alone, so trying early does not prolong
    // the wait.
    if (flat > bite_reach || (last_bite != 0 && time - last_bite < bite_interval))
        return false;
    last_bite = time;
    hit_info bite;
    bite.initiator = gtl::weak_ptr<uobject>(const_cast<uobject*>(self));
    bite.point = foe->position;
    bite.power = bite_power;
    bite.type = bite_hit_type;
    // Standing exactly over or under the enemy gives a flat distance of 0; a fixed direction then
    // avoids dividing by it.
    bite.direction = compression::compress::normal(flat > 0 ? _vec3<float>{to.x / flat, 0, to.z / flat}
                                                            : _vec3<float>{0, 0, 1});
    // Queued: the enemy takes it on its own update.
    target->ph_hit(bite);
    // Relaxed order is enough for a plain counter that publishes no other data.
    bites.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// ---- the update ------------------------------------------------------------------------------

void monster_brain_unit::update_preconds(u32 step)
{
    // Cleared before the base update, so that a bit set during that call survives.
    preconds.reset(ai::precond_monster_local_melee_obstruction);
    if (animation.motor && animation.motor->sprinting())
        preconds.set(ai::precond_sprinting);
    else
        preconds.reset(ai::precond_sprinting);
    ai_brain_unit::update_preconds(step);
    // Stays 0 while no overpower is recorded; otherwise the whole engine time would count as time
    // spent in it.
    const u32 time_in_crit = crit_time ? engine_now() - crit_time : 0;
    uobject* foe = live_enemy();
    if (!foe || !owner_alive()) {
        preconds.reset(ai::precond_monster_in_group_far_from_enemy);
        preconds.reset(ai::precond_monster_in_group_in_orbit);
        return;
    }
    // Follows the base update because it only filters the melee bit found there. It must run
    // before anything reads the final bits.
    update_orbit_preconds(enemy_distance(view().at(view().enemy), 0), foe->dcast_cplayer() != nullptr);
    turn_to_enemy_in_reach();
    if (time_in_crit > statics().crit_switch_aggressor)
        select_new_aggressor(0, "time_in_crit > crit_switch_aggressor");
}

void monster_brain_unit::update_orbit_preconds(float dist, bool player)
{
    // The near bit stays until the set is rebuilt at the next script.
    const bool far_enough = !player || dist > 1.5f;
    // An idle member never keeps the bite. A passive one, or an aggressor whose time is up, keeps
    // it only against a player within 1.5 m.
    const bool no_melee = role_value == role_idle ||
                          (far_enough && (role_value == role_passive || (role_value == role_aggressive && overfought())));
    // This can take the melee bit away but never grants it.
    put_bit(preconds, ai::precond_can_melee_attack, preconds.test(ai::precond_can_melee_attack) && !no_melee);
    const float r = group_orbit_radius(), e = statics().orbit_epsilon;
    // Bitwise, not short-circuit: no branch on the distances.
    const bool in_orbit = std::fabs(dist - r) < e;
    // With r = 8 and e = 1: 7.5 is in orbit, 6 is near and 12.5 is far. Between 9 and 12 no new
    // bit is set, which leaves 3 m of slack before the monster counts as far.
    const bool far = !in_orbit & (dist > r + e + 3.0f);
    const bool near = !in_orbit & !far & (dist < r - e);
    put_bit(preconds, ai::precond_monster_in_group_in_orbit, in_orbit);
    put_bit(preconds, ai::precond_monster_in_group_far_from_enemy, far);
    put_bit(preconds, ai::precond_monster_in_group_near_enemy,
                    preconds.test(ai::precond_monster_in_group_near_enemy) || near);
}

void monster_brain_unit::on_pathfind_failed()
{
    const ai_path_manager& path = animation.path_manager;
    // Other goal types end here, among them the goal_point that part_group_revolve sets.
    if (!owner_monster || (path.goaltype_value != ai::goal_target && path.goaltype_value != ai::goal_enemy))
        return;
    const uobject* object = path.target0.entity().get();
    if (object ? object == enemy.get() : !enemy.get())
        owner_monster->on_pathfind_enemy_failed();
}

int monster_brain_unit::on_move_calc(ai_local_movement_goal& goal)
{
    // The blocker is looked at only when the trace result is negative; otherwise the step counts
    // as free.
    const uobject* blocker = goal.trace_result < 0 ? goal.blocker.get() : nullptr;
    if (role_value == role_aggressive && blocker && blocker != enemy.get()) {
        const base_brain_unit* theirs = blocker->base_brains();
        // A blocker with no brain counts as an outsider, so a plain obstacle also makes the
        // aggressor hand over.
        if (!theirs || theirs->group_ptr() != group_ptr())
            select_new_aggressor(0, "movement_blocked");
    }
    return ai_brain_unit::on_move_calc(goal);
}

int monster_brain_unit::override_move_facing(ai_local_movement_goal& goal, float dt)
{
    constexpr u8 sprint = 5;
    // Written first so that each path falling through to the base brain leaves it at 1; only a
    // successful turn toward the enemy sets it to 0.
    write_param(param_turn_on_place, 1.0f);
    // The face-enemy script block keeps the enemy faced whatever the step.
    const bool face_move = face_enemy != 0;
    const bool own_facing = (goal.flags & ai_local_movement_goal::facing_from_yaw) != 0;
    const uobject* target = goal.target_object.get();
    if ((!own_facing || face_move) && movement_type != sprint && live_enemy() &&
        (!target || target == enemy.get() || face_move)) {
        const bool strafed =
            face_move ? apply_enemy_strafing(goal, 1000.0f, 1000.0f, dt,
                                             "monster_brain_unit::override_move_facing(face_enemy_move)")
                      : apply_enemy_strafing(goal, 8.0f, 16.0f, dt, "monster_brain_unit::override_move_facing");
        if (strafed) {
            write_param(param_turn_on_place, 0.0f);
            return 1;
        }
    }
    return ai_brain_unit::override_move_facing(goal, dt);
}

void monster_brain_unit::write_param(u16 index, float value)
{
    if (owner_monster)
        owner_monster->anim_param(index, value);
}

int monster_brain_unit::on_move_jump_step(const ucover::link& link, int near_end, int& mode, int flag)
{
    constexpr int attack_leap = 1;
    // Done before the base is asked, so a refused step also leaves the shell off.
    if (owner_monster)
        owner_monster->add_shell().add_shell_active(0, owner_monster);
    if (!ai_brain_unit::on_move_jump_step(link, near_end, mode, flag))
        return 0;
    // The mode went to the base by reference, so this tests the value as it stands after that
    // call.
    if (mode == attack_leap) {
        play_attack_sound();
        if (owner_monster)
            owner_monster->add_shell().add_shell_active(1, owner_monster);
    }
    return 1;
}

void monster_brain_unit::turn_to_enemy_in_reach()
{
    // The path goal must be none, so this turn does not compete with the facing of a walking step.
    if (!preconds.test(ai::precond_not_facing_attack) || !live_enemy() || !can_turn_body() ||
        animation.path_manager.goaltype_value != ai::goal_none)
        return;
    (void)target_yaw_update(enemy_feel_pos(), "monster_brain_unit: the enemy in reach, not faced");
}

// ---- the parts ------------------------------------------------------------------------------

int monster_brain_unit::part_start(base_task& task, const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_face_enemy:
        (void)ai_brain_unit::part_start(task, part);
        // The base result is dropped: this part always reports 0 from its start.
        return 0;
    case ai::part_range_attack:
    case ai::part_monster_add_angry:
        // Nothing happens at the start; part_run completes both parts on its first call.
        return 0;
    case ai::part_melee_attack:
        // A monster's attack is its bite and the attack action (the human
        // brain's melee records are not its own).
        (void)land_bite();
        return base_brain_unit::part_start(task, part);
    case ai::part_monster_land_recover:
        return part_land_recover(task);
    case ai::part_monster_group_approach:
        return part_group_approach(task);
    case ai::part_monster_group_revolve:
        return part_group_revolve(task);
    default:
        return ai_brain_unit::part_start(task, part);
    }
}

int monster_brain_unit::part_run(base_task& task, const ai_script_part& part)
{
    if (part.code == ai::part_monster_add_angry || part.code == ai::part_range_attack) {
        on_part_completed(task, false);
        return 1;
    }
    // Must pass over the AI brain just as part_start does, so that one implementation both starts
    // and runs the attack.
    if (part.code == ai::part_melee_attack)
        return base_brain_unit::part_run(task, part);
    return ai_brain_unit::part_run(task, part);
}

int monster_brain_unit::part_land_recover(base_task& task)
{
    if (ai_motor* motor = animation.motor) {
        // The target is set first because delta_yaw below is read against it. A negative
        // difference lands to the right; zero or more lands to the left.
        const _vector toward = {enemy_pos.x, enemy_pos.y, enemy_pos.z, 1};
        (void)motor->target_yaw_target(toward, "part_start, ai::part_monster_land_recover", 0.0f);
        target_action_request(motor->delta_yaw() < 0 ? actions()->monster_land_right : actions()->monster_land_left,
                              0, 0);
    }
    // Completes at the start, with or without a motor, so the script does not wait for the landing
    // action.
    on_part_completed(task, false);
    return 1;
}

// Where the brain's view last saw the object (at the perception safe
// point): its live transform is its own update's to write meanwhile.
_vec3<float> monster_brain_unit::seen_position(const uobject& object, const _vec3<float>& otherwise) const
{
    const sighted_object* seen = view().find(&object);
    return seen ? seen->position : otherwise;
}

_vector monster_brain_unit::orbit_centre()
{
    const _vec3<float> felt = enemy_feel_pos();
    const uobject* foe = enemy.get();
    return {felt.x, foe ? seen_position(*foe, felt).y : felt.y, felt.z, 1};
}

_vector monster_brain_unit::orbit_offset(const _vector& centre, float& d) const
{
    const monster::static_params& p = statics();
    const float e = p.orbit_epsilon;
    d = uniform(group_orbit_radius() - e * 0.5f, p.orbit_radius + e * 0.5f);
    const _vector& self = owner_monster->xform.c;
    _vector u = {self.x - centre.x, self.y - centre.y, self.z - centre.z, 0};
    const float v = squared(u);
    // An owner exactly at the centre has no direction: u stays zero, and the candidate is the
    // centre itself whatever d is. From (3, 0, 4) off the centre, v = 25 gives u = (0.6, 0, 0.8),
    // and d = 8 gives the offset (4.8, 0, 6.4).
    if (v > 0) {
        const float inv = reciprocal_sqrt(v);
        u = {u.x * inv, u.y * inv, u.z * inv, 0};
    }
    const _vector o = {d * u.x, d * u.y, d * u.z, 0};
    return o;
}

namespace {

// Turns the offset by a radians in the x-z plane and keeps its height: (10, 0, 0) turned by a
// quarter circle becomes (0, 0, 10).
_vector rotated_about_vertical(const _vector& centre, const _vector& o, float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return {centre.x + o.x * c - o.z * s, centre.y + o.y, centre.z + o.x * s + o.z * c, 1};
}

} // namespace

base_group_brain_unit* monster_brain_unit::group_part_pack(base_task& task)
{
    base_group_brain_unit* pack = live_enemy() && owner_monster ? megabrain(0) : nullptr;
    // The failure is reported here, so a caller that gets null must only return and not report
    // again.
    if (!pack)
        on_part_failed(task, !live_enemy() || !owner_monster ? "no enemy" : "no group");
    return pack;
}

int monster_brain_unit::part_group_approach(base_task& task)
{
    base_group_brain_unit* pack = group_part_pack(task);
    if (!pack)
        return 1;
    const _vector centre = orbit_centre();
    const _vector& from = owner_monster->xform.c;
    float d = 0;
    bool placed = false;
    // Stops at the first candidate that the pack approves and the path manager accepts. Each pass
    // makes two draws, distance then angle, even when the pack refuses the place.
    for (int attempt = 0; attempt < approach_attempts && !placed; ++attempt) {
        const _vector o = orbit_offset(centre, d);
        // Spreads the draw evenly to both sides: 0.75 with a delta of 0.4 gives 0.2 radians.
        const float a = (2.0f * urandom::game.unit() - 1.0f) * statics().approach_delta;
        const _vector p = rotated_about_vertical(centre, o, a);
        if (!pack->approve_pos(this, p))
            continue;
        const _vector dir = {p.x - from.x, p.y - from.y, p.z - from.z, 0};
        placed = animation.vector_goal(from, dir, 1.0f, 0.0f, nullptr, 0) != 0;
    }
    // The fallback wanders in a ring 0.2 m wide round the last distance drawn: d = 8 asks for 7.9
    // to 8.1. The part fails only if this is refused as well.
    if (!placed && !animation.wander_goal(enemy.get(), d - 0.1f, d + 0.1f)) {
        on_part_failed(task, "attempts failed");
        return 1;
    }
    on_part_completed(task, false);
    return 1;
}

int monster_brain_unit::part_group_revolve(base_task& task)
{
    base_group_brain_unit* pack = group_part_pack(task);
    if (!pack)
        return 1;
    const _vector centre = orbit_centre();
    // Asked once, before the loop, so every attempt goes round the same way.
    const float side = pack->best_revolve_dir(this, centre);
    const monster::static_params& p = statics();
    bool placed = false;
    for (int attempt = 0; attempt < revolve_attempts && !placed; ++attempt) {
        float d = 0;
        const _vector o = orbit_offset(centre, d);
        // Limits of 0.3 and 0.7 with a draw of 0.5 give 0.5 radians, and a side of -1 makes that
        // -0.5. A minimum above zero keeps the step from ending where it began.
        const float a = uniform(p.revolve_delta_min, p.revolve_delta_max) * side;
        const _vector at = rotated_about_vertical(centre, o, a);
        if (!pack->approve_pos(this, at))
            continue;
        ai_movement_goal goal;
        goal.type = ai::goal_point;
        goal.pos = at;
        placed = animation.goal(goal, 0) != 0;
    }
    // There is no wandering here: after three refusals the part fails and the choice goes back to
    // the task.
    if (!placed) {
        on_part_failed(task, "attempts failed");
        return 1;
    }
    on_part_completed(task, false);
    return 1;
}
