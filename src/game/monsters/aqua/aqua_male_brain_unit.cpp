/*
 * Keeps an aqua male's medium in step with its animation and runs the big kind's melee rhythm,
 * off-graph movement and script choice. The melee update marks which attack records may be used,
 * the start of a melee part advances the count behind that marking, and the next update sees the
 * result. A blocked melee leaves a flag that the scripted task turns into the destroy-all script
 * until a target action part starts. Whatever the big brain does not handle goes on to the monster
 * brain.
 */
#include "game/monsters/aqua/aqua_male_brain_unit.h"

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/scripts/ai_script.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "game/monsters/aqua/aqua_male.h"
#include "game/name_tables.h"

namespace {

float male_distance(const _vector& a, const _vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

_vector male_point_of(const _vec3<float>& p)
{
    return {p.x, p.y, p.z, 1};
}

} // namespace

// ---- the base brain ---------------------------------------------------------------------

aqua_male_base_brain_unit::~aqua_male_base_brain_unit() = default;

aqua_male_base* aqua_male_base_brain_unit::object() const
{
    uobject* self = owner();
    return self ? self->dcast_aqua_male_base() : nullptr;
}

float aqua_male_base_brain_unit::mode_of(u8 state, bool tired)
{
    switch (state) {
    case am_climbing: return 3.0f;
    case am_water: return 1.0f;
    case am_surface: return tired ? 2.0f : 0.0f;
    default: return -1.0f;
    }
}

void aqua_male_base_brain_unit::am_state(u8 state)
{
    am_state_value = state;
    // The mode is worked out from the medium and the tired flag at the time of the call. Code that
    // changes tired_closed must therefore call am_state again, even with the same medium, or the
    // animation keeps the old mode: a body that tires on the surface stays at 0 instead of going
    // to 2.
    animation.change_global_mode(::params()->mode, mode_of(state, tired_closed));
}

void aqua_male_base_brain_unit::load_dynamic(u_archive& in, u16 version)
{
    monster_brain_unit::load_dynamic(in, version);
    am_state(in.r_u8(0, "am_state"));
    tired_closed = in.r_bool(0, "tired_closed");
    // The medium was applied before the tired flag was known.
    am_state(am_state_value);
}

void aqua_male_base_brain_unit::save_dynamic(u_archive& out)
{
    monster_brain_unit::save_dynamic(out);
    out.w_u8(0, "am_state", "u8", am_state_value);
    out.w_bool(0, "tired_closed", "bool", tired_closed);
}

void aqua_male_base_brain_unit::update_preconds(u32 step)
{
    monster_brain_unit::update_preconds(step);
    // The bit is cleared after the monster's update, which would otherwise be free to set it again
    // in the same pass.
    if (water() || climb())
        preconds.reset(ai::precond_can_melee_attack);
}

// The monster's own yes is final. Otherwise a body in water or climbing answers no, and one on the
// surface answers yes just while its flinch task is active. The word class is needed before
// flinch_task because the member function of that name hides the type, and the const_cast because
// the accessor is called on a const brain.
bool aqua_male_base_brain_unit::trace_ai_map_height(u32 flags) const
{
    if (monster_brain_unit::trace_ai_map_height(flags))
        return true;
    if (water() || climb())
        return false;
    const class flinch_task* flinch = const_cast<aqua_male_base_brain_unit*>(this)->flinch_task();
    return flinch && flinch->is_active();
}

// ---- the big brain ----------------------------------------------------------------------

aqua_male_big_brain_unit::~aqua_male_big_brain_unit() = default;

aqua_male_big* aqua_male_big_brain_unit::big_object() const
{
    uobject* self = owner();
    return self ? self->dcast_aqua_male_big() : nullptr;
}

void aqua_male_big_brain_unit::construct(uobject* self, ground::holder* holder)
{
    if (!default_task())
        default_task(std::make_unique<aqua_male_big_scripted_task>());
    monster_brain_unit::construct(self, holder);
}

void aqua_male_big_brain_unit::load_dynamic(u_archive& in, u16 version)
{
    // A fresh level load starts with no number drawn and no blocked melee. The saved counts come
    // later, through load_active, and replace these zeros.
    usual_attack_cur = usual_attack_max = 0;
    melee_obstructed = false;
    aqua_male_base_brain_unit::load_dynamic(in, version);
}

void aqua_male_big_brain_unit::load_active(u_archive& in, u16 version)
{
    aqua_male_base_brain_unit::load_active(in, version);
    usual_attack_cur = in.r_u8(0, "_usual_attack_cur");
    usual_attack_max = in.r_u8(0, "_usual_attack_max");
    // A count past its number would run on through 255 before the next
    // special attack: it starts a new count instead.
    if (usual_attack_cur > (usual_attack_max == 0 ? 1 : usual_attack_max)) {
        const aqua_male_base* body = object();
        rlog("! big aqua male '%s': saved attack count %u of %u, a new count drawn", body ? body->name().c_str() : "",
             usual_attack_cur, usual_attack_max);
        usual_attack_cur = usual_attack_max = 0;
    }
}

void aqua_male_big_brain_unit::save_active(u_archive& out)
{
    aqua_male_base_brain_unit::save_active(out);
    out.w_u8(0, "_usual_attack_cur", "u8", usual_attack_cur);
    out.w_u8(0, "_usual_attack_max", "u8", usual_attack_max);
}

int aqua_male_big_brain_unit::override_move_facing(ai_local_movement_goal& goal, float dt)
{
    goal.flags |= 0x14;
    return monster_brain_unit::override_move_facing(goal, dt);
}

// A record whose interval is empty or reversed (the draw needs max > min)
// waits "spec_attack_interval_min" usual attacks, at least one.
void aqua_male_big_brain_unit::count_melee_attack()
{
    // The attack that draws the number is itself the first usual one. With bounds 2 and 5 the draw
    // gives 2, 3 or 4. If it gives 3, the count reads 1, 2, 3 over three attacks and special_due
    // turns true. The fourth attack, the special one, clears the number, and the fifth draws anew.
    if (usual_attack_max == 0) {
        const aqua_male_big* body = big_object();
        const u8 lo = body ? body->big_params().spec_attack_interval_min : 0;
        const u8 hi = body ? body->big_params().spec_attack_interval_max : 0;
        const u32 r = urandom::game.draw();
        usual_attack_max = hi > lo ? u8(lo + r % (hi - lo)) : lo;
        // Zero means that no number is drawn, so a drawn zero has to become 1. Otherwise
        // special_due would stay false and each attack would draw again.
        if (usual_attack_max == 0)
            usual_attack_max = 1;
        usual_attack_cur = 1;
        return;
    }
    if (usual_attack_cur == usual_attack_max) {
        // This branch is reached at the start of the special attack itself. Clearing the number
        // makes special_due false, so the next melee update offers the usual attacks again.
        usual_attack_max = 0;
        usual_attack_cur = 1;
        return;
    }
    ++usual_attack_cur;
}

bool aqua_male_big_brain_unit::melee_excluded(const str_shared& action) const
{
    static const str_shared face_attack("melee_attack_face_0");
    const bool special = special_due();
    const aqua_male_big* body = big_object();
    // A listed action is decided here alone: it is excluded until the special attack is due and
    // allowed from then on. Actions outside the list take the opposite course below, so the two
    // groups are not offered together.
    if (body)
        for (const str_shared& name : body->big_params().spec_attacks)
            if (name == action)
                return !special;
    return special || (action == action_attack && action != face_attack);
}

ai::precond aqua_male_big_brain_unit::update_melee_attack_preconds(u32 delta, const _vec3<float>& dir, float dot,
                                                                   float dist, const sighted_object& foe,
                                                                   const memory_space::memory_info& info)
{
    const ai_brain_unit_static_params* p = brain_params();
    // Each record has the flag either raised or dropped on every update, so a mark from before the
    // count changed cannot linger. This comes before the monster's update so that its choice is
    // made with the current marks. A record whose index is outside the parameter list, or a brain
    // without parameters, is judged by the empty action name.
    for (melee_attack& record : melee_attacks) {
        const bool known = p && record.index < p->melee_attacks.size();
        const bool excluded = melee_excluded(known ? p->melee_attacks[record.index].action : str_shared::empty);
        if (excluded)
            record.raise(melee_attack::flag_disabled);
        else
            record.drop(melee_attack::flag_disabled);
    }
    const ai::precond result = monster_brain_unit::update_melee_attack_preconds(delta, dir, dot, dist, foe, info);
    // The flag is just raised here and not lowered when a later update reports something else. It
    // stays until part_start meets a target action part, and meanwhile select_script returns
    // destroy-all without asking the monster task.
    if (result == ai::precond_monster_local_melee_obstruction)
        melee_obstructed = true;
    return result;
}

bool aqua_male_big_brain_unit::straight_goal(const _vector& at, uobject* toward)
{
    const aqua_male_base* body = object();
    if (!body)
        return false;
    const _vector from = body->xform.c;
    const float d = male_distance(from, at);
    // The direction is the offset divided by its length: from (0, 0, 0) to (3, 0, 4) the distance
    // is 5 and the direction (0.6, 0, 0.8). When both points coincide the length is 0, and a fixed
    // direction along z avoids the division.
    const _vector dir = d > 0 ? _vector{(at.x - from.x) / d, (at.y - from.y) / d, (at.z - from.z) / d, 0}
                              : _vector{0, 0, 1, 0};
    return animation.vector_goal(from, dir, d, 0.0f, toward, 1) != 0;
}

int aqua_male_big_brain_unit::part_path_to_target(base_task& task, const ai_script_part& part)
{
    uobject* goal = target.get();
    if (!goal)
        return on_part_failed(task, "target is empty");
    ground::pos node;
    // A target with a place on the ground graph gets the monster's normal path. The straight line
    // is for one that has none, and there the part completes as soon as the goal is set.
    if (goal->ground_pos(node))
        return monster_brain_unit::part_start(task, part);
    if (!straight_goal(goal->xform.c, goal))
        return 0;
    return on_part_completed(task, false);
}

int aqua_male_big_brain_unit::part_path_to_random_node(base_task& task, const ai_script_part& part)
{
    uobject* foe = enemy.get();
    if (!foe)
        return monster_brain_unit::part_start(task, part);
    // The goal is the enemy's place as this brain's view holds it, not the enemy's live transform.
    // Without an enemy the monster's own random node search runs instead.
    if (straight_goal(male_point_of(view().place_of(*foe)), foe))
        return on_part_completed(task, false);
    return on_part_failed(task, "part_get_path_to_random_node failed - aqua_male_big - no reachable node");
}

int aqua_male_big_brain_unit::part_wander_round_enemy(base_task& task, const ai_script_part& part)
{
    uobject* foe = live_enemy();
    const aqua_male_base* body = object();
    // The ring is for the one hold-aloof script named here, and it needs a living enemy and a
    // body. Any other script that has a wander part keeps the monster's wandering.
    if (monster_brain_unit::task().current_scr() != ai::scr_aqua_male_big_hold_aloof_not_on_map || !foe || !body)
        return monster_brain_unit::part_start(task, part);
    const float d = male_distance(body->xform.c, male_point_of(enemy_pos));
    // The ring is centred on the present distance, so the body circles without closing in or
    // backing off much. At 6 m the first try accepts 4.5 to 7.5 m. If no goal is found there, the
    // second widens it to 3.5 to 8.5 m before the part fails.
    if (animation.wander_goal(foe, d - 1.5f, d + 1.5f) || animation.wander_goal(foe, d - 2.5f, d + 2.5f))
        return on_part_completed(task, false);
    return on_part_failed(task, "aqua_big cannot set wander goal twice");
}

int aqua_male_big_brain_unit::part_start(base_task& task, const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_get_path_to_target:
        return part_path_to_target(task, part);
    case ai::part_get_path_to_random_node:
        return part_path_to_random_node(task, part);
    case ai::part_target_action:
        // Starting the target action ends the blocked state, so script selection goes back to the
        // monster task's choice. The part itself is still carried out by the monster brain, as is
        // the melee attack after it has been counted.
        melee_obstructed = false;
        break;
    case ai::part_melee_attack:
        count_melee_attack();
        break;
    case ai::part_wander:
        return part_wander_round_enemy(task, part);
    default:
        break;
    }
    return monster_brain_unit::part_start(task, part);
}

// ---- the big scripted task ----------------------------------------------------------------

aqua_male_big_brain_unit* aqua_male_big_scripted_task::brains() const
{
    monster_brain_unit* brain = monster_scripted_task::brains();
    aqua_male_base_brain_unit* aqua = brain ? brain->is_aqua_male_brains() : nullptr;
    return aqua ? aqua->is_aqua_male_big_brain_unit() : nullptr;
}

ai::scripts aqua_male_big_scripted_task::select_script()
{
    const aqua_male_big_brain_unit* brain = brains();
    if (brain && brain->melee_obstructed)
        return ai::scr_aqua_male_big_destroyall;
    return monster_scripted_task::select_script();
}

ai::scripts aqua_male_big_scripted_task::select_melee_script(const aqua_male_big_brain_unit& brain, float enemy_dist)
{
    // Squares are compared, so 25 stands for 5 m: at 4.9 m the body attacks or destroys, and at
    // exactly 5 m it gathers melee conditions.
    if (enemy_dist * enemy_dist < 25.0f)
        return brain.melee_obstructed ? ai::scr_aqua_male_big_destroyall : ai::scr_melee_attack;
    return ai::scr_monster_get_melee_conds;
}

ai::scripts aqua_male_big_scripted_task::translate(const aqua_male_big_brain_unit& brain, ai::scripts t, bool alive,
                                                   float enemy_dist)
{
    if (!alive)
        return t;
    // The monster task's choice is replaced just for these scripts. A failed script or the
    // gathering of melee conditions becomes destroy-all, while wandering and holding aloof turn
    // into a melee choice by distance. The wander scripts first test whether the enemy is off the
    // map, because then a distance-based melee choice is not wanted and the wander script is used.
    switch (t) {
    case ai::scr_fail:
    case ai::scr_monster_get_melee_conds:
        return ai::scr_aqua_male_big_destroyall;
    case ai::scr_monster_wander_medium:
    case ai::scr_monster_wander_standoff:
        if (brain.preconds.test(ai::precond_enemy_not_on_map))
            return ai::scr_aqua_boss_wander_medium;
        return select_melee_script(brain, enemy_dist);
    case ai::scr_hold_aloof:
    case ai::scr_hold_aloof_not_on_map:
        return select_melee_script(brain, enemy_dist);
    default:
        return t;
    }
}

ai::scripts aqua_male_big_scripted_task::trans_script(ai::scripts requested) const
{
    const ai::scripts t = monster_scripted_task::trans_script(requested);
    const aqua_male_big_brain_unit* brain = brains();
    const aqua_male_base* body = brain ? brain->object() : nullptr;
    const uobject* foe = brain ? brain->live_enemy() : nullptr;
    // Without a living enemy there is no distance to measure, so the monster task's translation
    // stands unchanged.
    if (!brain || !body || !foe)
        return t;
    // Where the brain's view placed the enemy: its own update may be moving
    // it on another worker now.
    return translate(*brain, t, true, male_distance(body->xform.c, male_point_of(brain->view().place_of(*foe))));
}
