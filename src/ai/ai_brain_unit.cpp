/*
 * Sets up an AI brain's motors and tasks, remembers which objects it could not reach, and starts
 * and runs the parts of its scripts. part_start and part_run choose a handler by the part's code
 * and hand the codes they do not take to the base brain; a handler that returns 0 leaves the part
 * unfinished, while on_part_completed ends it. The list of unreachable objects is shared between
 * threads, so the methods that touch it hold m_unreachable_lock. Loading must read the same fields
 * in the same order as saving, the base's first.
 */
#include "ai/ai_brain_unit.h"

#include <algorithm>
#include <cmath>

#include "ai/motors/ai_motor.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/human_tasks.h"
#include "animation/skeleton/ground_pos.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

void ai_brain_unit::create_motors(base_npc* body, base_brain_unit& brain, ai_animation& driver, ai_motor*& pri,
                                  ai_motor*& sec)
{
    base_brain_unit::create_motors(body, brain, driver, pri, sec);
    // A secondary motor that walks as the base does (the human brains
    // put their step-planned motor here instead).
    sec = (new ai_motor(brain, driver))->construct(body);
}

void ai_brain_unit::construct(uobject* owner, ground::holder* holder)
{
    // The base goes first and the bits are added with an or, so the capabilities it sets are kept.
    base_brain_unit::construct(owner, holder);
    // Bit 0: it fights in melee.
    capabilities |= 1u | ai_look_manager::look_capability | ai_look_manager::head_capability;
}

// The order of the calls matters, as the tasks added earlier come before the later ones. A default
// task, when set, takes the place of the scripted one, and a player's brain gets just that first
// task, the flinch and the idle one.
void ai_brain_unit::add_tasks()
{
    tasks.add_task(m_default_task ? m_default_task.get() : &m_scripted);
    // A heavy hit breaks off whatever runs below: the flinch plays it out
    // or, with none to play, clears the hit's bit.
    tasks.add_task(&m_flinch);
    // The monsters strike through their own scripted tasks (their bites
    // are not these melee records).
    if (!is_player() && !is_monster_brains())
        tasks.add_task(&m_melee);
    if (!is_player()) {
        add_npc_specific_tasks();
        // After the kind's own tasks: a leader or follower fights first
        // and escorts when no fight holds it.
        tasks.add_task(&m_lead);
        tasks.add_task(&m_follow);
        // Behind the orders: a follower or leader the player pushes steps
        // aside by its own task's move-away script, which walks the whole
        // step; this task lets go as soon as the push stops.
        if (class move_away_task* away = move_away_task())
            tasks.add_task(away);
    }
    tasks.add_task(&m_do_nothing);
}

// Keeps one record for each object: a repeated call renews the time and place of the one that is
// there. Records of vanished objects and expired ones are dropped on the way.
void ai_brain_unit::mark_as_unreachable(const gtl::weak_ptr<uobject>& object)
{
    const uobject* target = object.get();
    if (!target)
        return;
    const u32 now = engine.timing().engine_time();
    // Where the spatial database last placed it: the brain runs beside the
    // target's own update, which moves its transform.
    const _vector c = target->placed_center();
    std::lock_guard<threading::spin_lock> hold(m_unreachable_lock);
    // Walked from the end so that an erase cannot make the loop miss a record. The target's own
    // record stays even when expired, because the next loop renews it in place.
    for (u32 i = m_unreachable.size(); i-- > 0;) {
        const unreachable_object& each = m_unreachable[i];
        if (!each.object.get() || (each.until < now && each.object.get() != target))
            m_unreachable.erase_fast(i);
    }
    for (unreachable_object& each : m_unreachable)
        if (each.object.get() == target) {
            each.until = now + unreachable_ms;
            each.center = {c.x, c.y, c.z};
            return;
        }
    (void)m_unreachable.push_back({{c.x, c.y, c.z}, object, now + unreachable_ms});
}

// A mark holds until its time runs out or the foe is seen too far from where it was marked, since
// from a new place it may be reachable again. The foe's sighted centre is compared, not its live
// transform.
bool ai_brain_unit::is_unreachable(const sighted_object& foe) const
{
    const uobject* target = foe.object.get();
    if (!target)
        return false;
    const u32 now = engine.timing().engine_time();
    std::lock_guard<threading::spin_lock> hold(m_unreachable_lock);
    for (const unreachable_object& each : m_unreachable) {
        if (each.object.get() != target)
            continue;
        const float dx = foe.center.x - each.center.x, dy = foe.center.y - each.center.y,
                    dz = foe.center.z - each.center.z;
        // The first match decides, as there is one record for each object. The moment of until
        // itself still counts, which agrees with the strict test that drops old records.
        return now <= each.until && dx * dx + dy * dy + dz * dz <= unreachable_reach_sq;
    }
    return false;
}

float ai_brain_unit::optimal_melee_dist(const gtl::weak_ptr<uobject>& target) const
{
    const ai_brain_unit_static_params* record = brain_params();
    if (!record)
        return base_brain_unit::optimal_melee_dist(target);
    uobject* foe = target.get();
    // Against a player the class's extra distance is added; a target that is gone gets the plain
    // distance.
    return record->optimal_melee_dist + (foe && foe->dcast_cplayer() ? record->player_melee_dist_plus : 0.0f);
}

void ai_brain_unit::on_load_static_data()
{
    const ai_brain_unit_static_params* record = brain_params();
    withdraw_box_pick();
    melee_attacks.clear();
    // If there is no room, the loop below still runs over the size the list really has. Each
    // entry's index ties it to the attack of the same place in the class's record.
    if (record && !melee_attacks.resize(record->melee_attacks.size()))
        rlog("! %s: no room for its class's %u melee attacks", owner() ? owner()->name().c_str() : "brain",
             record->melee_attacks.size());
    for (u32 i = 0; i < melee_attacks.size(); ++i)
        melee_attacks[i].index = i;
}

void ai_brain_unit::load_active(u_archive& in, u16 version)
{
    base_brain_unit::load_active(in, version);
    load_valid_vector(in, "_save_position_valid", "_save_position", save_position);
    load_ground_pos(in, save_node);
    load_melee_attacks(in);
}

void ai_brain_unit::save_active(u_archive& out)
{
    base_brain_unit::save_active(out);
    save_valid_vector(out, "_save_position_valid", "_save_position", save_position);
    save_ground_pos(out, save_node);
    save_melee_attacks(out);
}

// Holds a state between the two bounds, where 255 as the max leaves the top open: with 2 and 255,
// 0 becomes 2 and 9 stays 9. A max below the min is raised to it, so 3 and 1 turn every state into
// 3.
u8 ai_brain_unit::clamp_anim_state(u8 wanted) const
{
    const u8 low = min_anim_state, high = std::max(min_anim_state, max_anim_state);
    u8 s = wanted;
    if (low != 255)
        s = std::max(s, low);
    if (high != 255)
        s = std::min(s, high);
    return s;
}

void ai_brain_unit::min_max_anim_state(u8 min, u8 max)
{
    min_anim_state = min;
    max_anim_state = max;
    // Both bounds are stored before the current state is applied again, so this call already sees
    // the new pair.
    apply_anim_state(anim_state);
}

// Expired marks are counted too, until mark_as_unreachable next clears them out.
u32 ai_brain_unit::unreachable_count() const
{
    std::lock_guard<threading::spin_lock> hold(m_unreachable_lock);
    return m_unreachable.size();
}

void ai_brain_unit::destroy()
{
    withdraw_box_pick();
    base_brain_unit::destroy();
    // Released last, because add_tasks gave the task list a plain pointer to this task and the
    // base's teardown may still use it.
    m_default_task.reset();
}

void ai_brain_unit::cur_action(const str_shared& name, int a, int set_target, int b)
{
    base_brain_unit::cur_action(name, a, set_target, b);
    (void)animation.cur_action(name, a, b);
}

int ai_brain_unit::part_start(base_task& task, const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_face_enemy:
        return face_enemy_step(task, "ai::part_face_enemy start, on enemy center");
    case ai::part_announce_attack:
        // This brain announces nothing (the base plays the attack sound).
        return on_part_completed(task, false);
    case ai::part_face_none: {
        const u32 value = part._data_0.kind() == uskeleton::variant_u32 ? part._data_0.as_u32() : 0;
        // The value is turned round: 0, or a part without a number, asks for look mode 1, and any
        // other value for mode 0.
        look.look_mode(value == 0 ? 1 : 0, "ai::part_face_none");
        return on_part_completed(task, false);
    }
    case ai::part_face_look_target:
        return face_look_target_start(task);
    case ai::part_melee_attack:
        return part_start_melee(task);
    case ai::part_hold_aloof:
    case ai::part_fallback:
    case ai::part_wander:
    case ai::part_move_away_path:
        return part_start_distance_goal(task, part);
    case ai::part_store_threat_reactorigin_in_saveposition:
    case ai::part_store_enemy_position_in_saveposition:
    case ai::part_get_path_to_saveposition:
    case ai::part_face_saveposition:
        return part_start_save_position(task, part);
    default:
        // A negative result means the simple handler does not know the code; 0 or more is its
        // answer and ends the search before the base is asked.
        if (const int done = part_start_simple(task, part); done >= 0)
            return done;
        return base_brain_unit::part_start(task, part);
    }
}

int ai_brain_unit::part_run(base_task& task, const ai_script_part& part)
{
    if (part.code == ai::part_face_enemy)
        return face_enemy_step(task, "ai::part_face_enemy run, on enemy center");
    if (part.code == ai::part_face_look_target)
        return face_look_target_step(task);
    if (part.code == ai::part_melee_attack)
        return part_run_melee(task);
    if (part.code == ai::part_face_saveposition)
        return face_save_position_step(task);
    // A distance goal's part lasts until the script moves on.
    if (part.code == ai::part_hold_aloof || part.code == ai::part_fallback || part.code == ai::part_wander ||
        part.code == ai::part_move_away_path)
        return 0;
    return base_brain_unit::part_run(task, part);
}

// Serves both the start and the run of the part, so a brain that already faces its enemy finishes
// at the start. With no enemy left it completes as well, so the script is not held up.
int ai_brain_unit::face_enemy_step(base_task& task, const char* who)
{
    if (!enemy.get())
        return on_part_completed(task, false);
    const _vec3<float> at = enemy_feel_pos();
    // The cone is tested first: once the enemy is inside it, no new turn is asked for.
    if (!in_aim_cone(at) && !target_yaw_update(at, who))
        return 0;
    stop_turning();
    return on_part_completed(task, false);
}

// Derives the body's state from the mental one. A player's brain is held in danger, a scripted one
// keeps what it has, and a mental state not listed changes nothing.
void ai_brain_unit::update_anim_state()
{
    if (is_player()) {
        apply_anim_state(ai::anim_danger);
        return;
    }
    if (is_scripted())
        return;
    switch (mental_state) {
    case 0:
    case 10:
    case 20:
        apply_anim_state(ai::anim_free);
        break;
    case 30:
    case 40:
        apply_anim_state(ai::anim_alert);
        break;
    case ai::mental_danger:
        apply_anim_state(ai::anim_danger);
        break;
    default:
        break;
    }
}

void ai_brain_unit::force_danger(const char* reason)
{
    (void)reason;
    // Applied before the early return, so the body goes to danger even when the mind is already
    // there.
    apply_anim_state(ai::anim_danger);
    // Without this return a second call would store danger as the previous state and restart its
    // time.
    if (mental_state == ai::mental_danger)
        return;
    prev_mental_state = mental_state;
    mental_state = ai::mental_danger;
    mental_state_time = engine.timing().engine_time();
    // Told last, so whoever reacts finds the new state, the previous one and the time already set.
    on_mental_state_change(ai::mental_danger, gtl::weak_ptr<uobject>());
}

// The burst, the pause and the ammo rule must reach the gun before the trigger is pulled; the
// result is the gun's own answer.
bool ai_brain_unit::fire(ifire_control& gun, const fire_order& order)
{
    gun.queue_size(order.burst_min, order.burst_max);
    gun.queue_interval(order.pause_min, order.pause_max);
    gun.vs_ignore_ammo(order.ignore_ammo);
    return gun.action_fire(true);
}

// ---- hit bones ------------------------------------------------------------------------

namespace {

// The body part the owner's skeleton gives a bone; 0 (none) without one.
u16 body_part_of(const uobject* owner, u16 bone)
{
    const uskeleton::skeleton* bones = owner ? owner->skeleton() : nullptr;
    const uskeleton::skeleton_value* def = bones && bones->model ? bones->model->skeleton.get() : nullptr;
    // A bone past the skeleton's list also gives 0, which neither test below accepts, so an
    // unknown bone counts as neither an upper nor a lower hit.
    return def && bone < def->bones.size() ? def->bones[bone].bp : 0;
}

} // namespace

bool ai_brain_unit::is_upper_body_hit(u16 bone) const
{
    const u16 part = body_part_of(owner(), bone);
    return part == 1 || part == 2 || part == 4 || part == 5 || part == 8;
}

bool ai_brain_unit::is_lower_body_hit(u16 bone) const
{
    const u16 part = body_part_of(owner(), bone);
    // Shares no part with the upper set: a bone of part 6 is a lower hit and nothing else.
    return part == 3 || part == 6 || part == 7;
}
