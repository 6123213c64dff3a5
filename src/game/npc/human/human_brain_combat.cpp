// The human brain's decisions in combat: the combat check and the static
// check, the combat actions with the squad, fire queues, reloads and
// suppression, and the signals of combat.
#include <algorithm>
#include <cmath>

#include "ai/cover/ucover.h"
#include "ai/motors/ai_motor.h"
#include "ai/squads/brain_unit_group.h"
#include "ai/weapon_queries.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game/npc/human/human_brain_unit.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Pi, the limit that wrapped() folds angles into.
constexpr float half_turn = 3.14159265f;
// Fifteen degrees in radians. A static NPC whose heading is off by no more than this is left as it
// stands.
constexpr float turn_tolerance = 0.2617994f;
constexpr u32 reload_time = 3300;
constexpr u32 post_ambush_pause = 5000;

// Straight-line distance with height included. Where height must not count, as in
// check_static_combat, the x and z terms are worked out on the spot.
float distance(const _vec3<float>& a, const _vec3<float>& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

_vec3<float> xyz(const _vector& v) { return {v.x, v.y, v.z}; }

// Into -pi .. pi.
float wrapped(float angle)
{
    // Steps by whole turns, so it suits angles a few turns out at most. An input of 4.0 comes back
    // as about -2.283.
    while (angle > half_turn)
        angle -= 2 * half_turn;
    while (angle < -half_turn)
        angle += 2 * half_turn;
    return angle;
}

// A heading kept as the 16-bit angle the body stores.
float quantised(float angle)
{
    // The scale is 65536 steps to a full turn. The signed step count is cut to 16 bits, so
    // negative angles come back as their positive equivalents: -1.57 becomes step -16375, then
    // 49161, then about 4.713. The result lies in 0 .. 2 pi, which is why a difference of two such
    // values still has to go through wrapped().
    return float(u16(s32(angle * 10430.378f))) * 9.58738e-5f;
}

// Looks the text up in the table and hands back the stored string, which lives as long as the
// program. A text missing from the table gives the empty string, so a new signal must be added
// here before on_signal can match it by name.
const str_shared& signal_named(const char* text)
{
    // The handful of signal names, each made once.
    static const str_shared names[] = {str_shared("combat_action_failed"), str_shared("combat_action_finished"),
                                       str_shared("combat_action_started"), str_shared("combat_action_ex_started"),
                                       str_shared("entering_cover"), str_shared("entering_cover_completed"),
                                       str_shared("exiting_cover"), str_shared("exiting_cover_completed"),
                                       str_shared("wounded_lie_start"), str_shared("wounded_lie"),
                                       str_shared("wounded_die"), str_shared("step_based_start"),
                                       str_shared("step_based_stop")};
    for (const str_shared& name : names)
        if (name == str_shared(text))
            return name;
    return str_shared::empty;
}

} // namespace

// The enemy pointer alone is not enough: memory must be complete, combat must not be switched off
// and the enemy must not be marked dead. The combat checks here take a false as "nobody to fight",
// even while an enemy object is still held.
bool human_brain_unit::has_live_enemy() const
{
    return memory.complete() && !no_combat_mode && enemy.get() && !enemy_died();
}

// Measures to the brain's enemy_pos, not to the enemy object's own transform. Without a body the
// result is 0, which passes a "near enough" test, so callers that care must check the body or the
// enemy themselves.
float human_brain_unit::enemy_distance_now() const
{
    const base_npc* npc = body();
    return npc ? distance(xyz(npc->xform.c), enemy_pos) : 0.0f;
}

// Both weapon changes read the same setting. Type 0 is the general pause between actions, and a
// type of 8 or more has no cooldown.
u32 human_brain_unit::cooldown(u32 type) const
{
    return type < 8 ? statics.cooldowns[type == ca_weapon_change_2 ? ca_weapon_change : type] : 0;
}

// ---- the combat check ----------------------------------------------------------------------------

_vec3<float> human_brain_unit::combat_reference_point(bool live_enemy) const
{
    // The order is enemy, felt threat, player, and last the NPC itself. check_combat_rules
    // measures its "too close" and "too far" distance to this point.
    if (live_enemy)
        return enemy_pos;
    // A NaN is unequal to itself, so this comparison turns down a felt position that was not
    // filled in.
    if (has_threat && threat.feel_pos.x == threat.feel_pos.x)
        return threat.feel_pos;
    if (uobject* player = g_level ? g_level->player() : nullptr)
        return xyz(player->xform.c);
    const base_npc* npc = body();
    const _vec3<float> at = npc ? xyz(npc->xform.c) : _vec3<float>{0, 0, 0};
    // A point straight above the NPC, a hair beyond cover_min_dist. With a cover_min_dist of 5 the
    // distance measured to it is about 5.001, so the "too close" rule does not fire when there is
    // nothing to measure against.
    return {at.x, at.y + cover_min_dist + 0.001f, at.z};
}

// Clears the combat preconditions and sets them afresh. The old static and cover bits are read
// before the clearing because the rules use them to keep a mode going; read afterwards, both would
// be false. When the early return is taken, the bits stay cleared and verdict and delay are
// untouched.
int human_brain_unit::check_combat(const char*& verdict, u32& delay)
{
    const bool was_static = preconds.test(ai::precond_combat_static);
    const bool was_cover = preconds.test(ai::precond_combat_cover);
    static constexpr ai::precond combat_preconds[] = {
        ai::precond_combat_static,         ai::precond_combat_static_obligatory, ai::precond_combat_cover,
        ai::precond_combat_cover_restricted, ai::precond_combat_common,        ai::precond_invalid};
    preconds_clear(preconds, combat_preconds);
    // 1.
    if (!graph_valid() || !body_alive() || is_player())
        return 0;
    return check_combat_rules(verdict, delay, was_static, was_cover);
}

// The rules run in order and the first to return decides, so moving one changes the priorities.
// The result is 1 just when a wound newly forces static combat; other outcomes return 0 and speak
// through the preconditions, the verdict and, in some cases, the delay.
int human_brain_unit::check_combat_rules(const char*& verdict, u32& delay, bool was_static, bool was_cover)
{
    const bool live_enemy = has_live_enemy();
    // 2.
    if (static_fire_flag) {
        preconds.set(ai::precond_combat_static);
        verdict = "static: allowed";
    }
    const u32 t = now();
    // A deadline of 0 means none is set and counts as passed. die_spec_request has a helper of the
    // same name that treats 0 the opposite way.
    auto passed = [t](u32 deadline) { return deadline == 0 || t >= deadline; };
    // 3.
    if (wounded()) {
        const bool near = live_enemy && enemy_distance_now() <= wounded_max_dist;
        const bool sensed = preconds.test(ai::precond_see_enemy) || preconds.test(ai::precond_hear_threat);
        // Relies on the order of the wounded values: the range runs from sitting in cover to
        // lying. An NPC in it fights where it is, whether or not an enemy is near.
        const bool down = wounded_value >= wounded_in_cover && wounded_value <= wounded_lying;
        // An NPC still able to move stops to fight when a live enemy is both near and seen or
        // heard. One already on its way into cover is left to get there.
        if (down || (wounded_value != wounded_entering_cover && near && sensed)) {
            preconds.set(ai::precond_combat_static);
            preconds.set(ai::precond_combat_static_obligatory);
            verdict = "static: wounded";
            delay = 1000;
            // Reports the change once: if the static bit was set at the previous check, the result
            // is 0.
            return was_static ? 0 : 1;
        }
        preconds.set(ai::precond_combat_cover);
        verdict = "cover: wounded";
        return 0;
    }
    // 4. The common combat task's pure-cover deadline: until it passes the
    // NPC fights from covers.
    const u32 cover_deadline = m_common_combat._pure_cover_combat_timer;
    // Two separate grants of cover: the flag bit once the pause after an ambush has run out, or a
    // pure-cover deadline still ahead. With that deadline at 9000 and the clock at 8000, cover is
    // allowed whatever the flag says, and deadline_over is false, which skips rules 7 and 10 and
    // the "too close" rule. At 9000 the second grant ends and those rules apply again.
    const bool may_cover =
        ((common_flags & 1) && passed(post_action_deadline)) || (cover_deadline != 0 && t < cover_deadline);
    const bool deadline_over = cover_deadline == 0 || t >= cover_deadline;
    // 5.
    if ((may_cover && passed(cover_find_failed) && mental_state == mental_alert) || force_cover.get()) {
        if (role_value >= 1 && role_value <= 10) {
            verdict = "nothing: alert";
        } else {
            preconds.set(ai::precond_combat_cover);
            verdict = "cover: alert";
        }
        return 0;
    }
    // 6.
    if (!live_enemy && !(common_flags & 4)) {
        verdict = "nothing: no enemy";
        return 0;
    }
    // 7.
    if (deadline_over && m_common_combat.cover_mode()) {
        preconds.set(ai::precond_combat_cover);
        preconds.set(ai::precond_combat_cover_restricted);
        verdict = "cover: common cover_mode";
        return 0;
    }
    // 8.
    if (!may_cover) {
        preconds.set(ai::precond_combat_common);
        verdict = "common: cover disabled";
        return 0;
    }
    // 9.
    if (was_cover && m_cover.must_complete_scr()) {
        preconds.set(ai::precond_combat_cover);
        verdict = "cover: cannot interrupt current script";
        return 0;
    }
    // 10.
    if (deadline_over) {
        // Nearby danger stops an NPC from starting cover combat but does not drive out one that
        // was already in it.
        if (preconds.test(ai::precond_danger_nearby) && !was_cover) {
            preconds.set(ai::precond_combat_common);
            verdict = "common: danger's nearby";
            delay = 1000;
            return 0;
        }
        // A live forced cover has already returned at rule 5, so force_cover is null here and the
        // inequality holds when some cover is held. With no cover held, the weight is not judged.
        if (min_cover_weight > cover_weight && force_cover.get() != held_cover.get()) {
            preconds.set(ai::precond_combat_common);
            verdict = "common: invalid cover";
            return 0;
        }
    }
    // 11.-14.
    const base_npc* npc = body();
    const float d = npc ? distance(xyz(npc->xform.c), combat_reference_point(live_enemy)) : 0.0f;
    // Inside cover_min_dist the NPC fights in the open. The longer delay given here accompanies
    // the verdict, as it does for nearby danger.
    if (deadline_over && d < cover_min_dist) {
        preconds.set(ai::precond_combat_common);
        verdict = "common: too close";
        delay = 1000;
        return 0;
    }
    // A recent failed search blocks this rule until cover_find_failed passes; mt_cover_find sets
    // that time when it finds nothing.
    if (d > common_max_dist && passed(cover_find_failed)) {
        preconds.set(ai::precond_combat_cover);
        verdict = "cover: too far";
        return 0;
    }
    // Between the two distances the last mode is kept, so an NPC hovering near a limit does not
    // flip at each check. With limits of 5 and 20 and a distance of 12, one that was in cover
    // stays there unless a search has just failed, and one in common combat stays in common
    // combat.
    preconds.set(was_cover && passed(cover_find_failed) ? ai::precond_combat_cover : ai::precond_combat_common);
    verdict = "";
    return 0;
}

// Decides whether an NPC in static combat should walk back to its post or turn to its set
// direction. Both bits are dropped first, so they do not outlive the static task when this check
// leaves early.
void human_brain_unit::check_static_combat()
{
    preconds.reset(ai::precond_combat_need_return);
    preconds.reset(ai::precond_combat_need_turn);
    const base_npc* npc = body();
    if (!npc || is_player() || tasks.cur_task() != &m_static_combat)
        return;
    const uobject* anchor = static_anchor.get();
    // An anchor object takes precedence over the stored point, and as its transform is read at
    // each check, the post moves with it.
    if (hold_position && (anchor || static_point_valid)) {
        const _vec3<float> point = anchor ? xyz(anchor->xform.c) : static_point_pos;
        const bool free = !has_live_enemy();
        // Height is left out, so standing on a step or a slope does not count as having left the
        // post.
        const float dx = npc->xform.c.x - point.x, dz = npc->xform.c.z - point.z;
        if (std::sqrt(dx * dx + dz * dz) > static_radius) {
            // With a live enemy within static_enemy_dist the NPC stays and fights instead of
            // walking back.
            if (free || enemy_distance_now() > static_enemy_dist)
                preconds.set(ai::precond_combat_need_return);
        } else if (free) {
            const float heading = std::atan2(npc->xform.k.x, npc->xform.k.z);
            const float wanted = std::atan2(static_point_dir.x, static_point_dir.z);
            // Both headings are rounded the way the body stores them before comparing. Headings of
            // 0.1 and 6.2 differ by -6.1 raw, which wraps to about 0.18, under the tolerance;
            // without the wrapping the NPC would be told to turn.
            if (std::fabs(wrapped(quantised(heading) - quantised(wanted))) > turn_tolerance)
                preconds.set(ai::precond_combat_need_turn);
        }
    }
    // The point is kept while a live enemy is about or a return is still owed, because the next
    // check measures against it. An anchor is not affected.
    if (static_point_valid && !has_live_enemy() && !preconds.test(ai::precond_combat_need_return))
        static_point_valid = 0;
}

// ---- combat actions ------------------------------------------------------------------------------------

bool human_brain_unit::combat_actions_enabled() const
{
    return combat_type != 0 && mental_state == mental_danger && combat_action_cooldowns[0] == 0 &&
           has_live_enemy();
}

// Tests one type against its own cooldown and its own conditions; combat_action adds the shared
// conditions and the group's consent. Types of 8 and above are answered before the arrays are
// indexed.
bool human_brain_unit::combat_action_enabled(u32 type) const
{
    if (type >= 8)
        return true;
    const u32 t = now();
    if (combat_action_cooldowns[type] != 0 && t < combat_action_cooldowns[type])
        return false;
    switch (type) {
    case ca_ambush_cover:
        return !force_cover.get() && combat_type >= 2;
    case ca_somersault:
        return combat_type == 2;
    case ca_ambush:
        return combat_type >= 2;
    // The second weapon change also waits for slot 6, then falls through to the test of slot 7 and
    // the time spent in danger, so a change of one kind can hold back the other.
    case ca_weapon_change_2:
        if (combat_action_cooldowns[6] != 0 && t < combat_action_cooldowns[6])
            return false;
        [[fallthrough]];
    case ca_weapon_change: {
        if (combat_action_cooldowns[7] != 0 && t < combat_action_cooldowns[7])
            return false;
        // The NPC must have been in the danger state for the whole timeout. Unsigned subtraction
        // keeps the elapsed time right across a wrap of the clock.
        return mental_state == mental_danger && t - mental_state_time >= statics.weapon_change_danger_timeout;
    }
    default:
        return true;
    }
}

// Choosing an action does not start it. The group must agree, the shared pause begins, and the
// type is written to the animation parameter. The type's own cooldown begins when
// on_combat_action_signal gets the start signal and reads the type back from that parameter.
int human_brain_unit::combat_action(u32 type)
{
    if (type == 0 || type >= 8 || !combat_actions_enabled() || !combat_action_enabled(type))
        return 0;
    if (!combat_group || !combat_group->select_combat_action(type))
        return 0;
    combat_action_cooldowns[0] = now() + cooldown(0);
    combat_action_param(float(type));
    return 1;
}

// Reads the chosen type from the animation, or from the local copy when the animation has no such
// parameter. Adding 0.5 rounds to the nearest type: 2.999 becomes 3.499 and then 3. Negative
// values are lifted to 0 before the unsigned conversion, and anything outside 1 .. 7 means no
// action.
u32 human_brain_unit::combat_action() const
{
    const float held =
        combat_action_param_index == no_param ? combat_action_value : anim_param(combat_action_param_index);
    const u32 value = u32(std::max(held + 0.5f, 0.0f));
    return value >= 1 && value <= 7 ? value : 0;
}

// Takes back an action that was chosen but has not started. The running one is left for its
// finished or failed signal, which needs the parameter to know the type.
void human_brain_unit::clear_combat_action(u32 type)
{
    if (type == combat_action_current)
        return;
    if (combat_action() == type)
        combat_action_param(0.0f);
}

// The player object has a say in the permission, so with no player in the level no grenade is
// thrown. The inventory is asked last, after the cheap tests and the player's consent.
bool human_brain_unit::can_throw_grenade() const
{
    constexpr u8 grenades_allowed = 8;
    human* body = object();
    if (!(common_flags & grenades_allowed) || !body || enemy.expired() || reloading)
        return false;
    uobject* player = g_level ? g_level->player() : nullptr;
    const cplayer* warned = player ? player->dcast_cplayer() : nullptr;
    if (!warned || !warned->can_throw_grenade(body))
        return false;
    const inventory_owner* owner = body->dcast_inventory_owner();
    return owner && owner->installed_inventory().get_dynamite();
}

namespace {

// Covers of this kind, reached over links of this kind, are where a
// grenade lands.
constexpr u8 grenade_kind = 8;

// Compares squares to save the root. A point exactly on the radius is inside.
bool within_radius(const ucover::cover& item, const _vec3<float>& point)
{
    const float r = item.radius_metres();
    const float dx = point.x - item.position.x, dy = point.y - item.position.y, dz = point.z - item.position.z;
    return dx * dx + dy * dy + dz * dz <= r * r;
}

// A squad mate of `self` stands where the grenade would land.
bool squad_mate_within(const brain_unit_group* squad, const uobject* self, const ucover::cover& item)
{
    if (!squad || !squad->constructed())
        return false;
    // The thrower itself is skipped, so standing inside the landing area does not stop its own
    // throw. A member whose object is gone is passed over.
    for (const squad_member& member : squad->members().members) {
        const uobject* mate = member.object.get();
        if (mate && mate != self && within_radius(item, xyz(mate->xform.c)))
            return true;
    }
    return false;
}

} // namespace

// Follows the links of one cover to a grenade cover that holds the enemy's position and no squad
// mate. The result is empty when the covers are not loaded or no link fits.
gtl::weak_ptr<ucover::cover> human_brain_unit::linked_grenade_cover(const ucover::cover& from) const
{
    gtl::weak_ptr<ucover::cover> found;
    ucover::manager* covers = ucover_manager;
    if (!covers)
        return found;
    ucover::link* const end = covers->links.end();
    // Walks on from the first link until the starting cover changes, so the links of one cover
    // must lie next to each other in the array.
    for (ucover::link* at = covers->find_link(from); at != end && at->from.object_nolink().get() == &from; ++at) {
        if ((at->lnk_type & grenade_kind) == 0 || !covers->follow_link(at, body()))
            continue;
        const gtl::weak_ptr<ucover::cover> far = at->to.object_nolink();
        const ucover::cover_type* type = far.get() ? covers->type_of(*far.get()) : nullptr;
        if (type && type->type == grenade_kind && within_radius(*far.get(), enemy_pos) &&
            !squad_mate_within(group.get(), body(), *far.get()))
            found = far;
    }
    return found;
}

// An entity is taken as the target directly. A cover is just a starting point: the grenade goes to
// a cover linked to it. The result is true when a throw may go on with what grenade_target then
// holds.
bool human_brain_unit::find_grenade_target(const uskeleton::variant_t<6u>& target)
{
    if (target.kind() == uskeleton::variant_entity && target.entity().get()) {
        grenade_target = target;
        return true;
    }
    const ucover::cover* given = target.kind() == uskeleton::variant_cover ? target.cover().get() : nullptr;
    if (!given)
        return false;
    const bool cover_held = grenade_target.kind() == uskeleton::variant_cover;
    const ucover::cover* held = cover_held ? grenade_target.cover().get() : nullptr;
    // The held landing place is kept while the enemy is still within its radius, which saves the
    // walk over the links.
    if (held && within_radius(*held, enemy_pos))
        return true;
    const gtl::weak_ptr<ucover::cover> linked = linked_grenade_cover(*given);
    // Before grenade_allowed_after a search without result leaves the old target in place and
    // still reports success. From that time on, the empty result replaces the target and the
    // answer is false.
    if (!linked.get() && now() < grenade_allowed_after)
        return true;
    grenade_target.assign(linked);
    return linked.get() != nullptr;
}

// The local copy is kept in step because combat_action reads it when the animation has no such
// parameter.
void human_brain_unit::combat_action_param(float value)
{
    combat_action_value = value;
    anim_param(combat_action_param_index, value);
}

// The signal names no type, so the type is read from the parameter first, before a branch sets
// that to zero. A signal that comes with no action chosen, or for a dead body, is ignored.
void human_brain_unit::on_combat_action_signal(const str_shared& signal)
{
    const u32 type = combat_action();
    if (!body_alive() || type == 0 || type > ca_weapon_change_2)
        return;
    const u32 t = now();
    if (signal == signal_named("combat_action_failed")) {
        combat_action_current = 0;
        combat_action_param(0.0f);
        if (combat_group)
            combat_group->cancel_combat_action(type);
        // The failed type waits the plain cooldown, not its own.
        combat_action_cooldowns[type] = t + cooldown(0);
        if (type != ca_ambush_cover)
            (void)uprise_priority_ai(0);
        return;
    }
    if (signal == signal_named("combat_action_finished")) {
        combat_action_fire = 0;
        combat_action_current = 0;
        weapon_state(0, 0, 0, 0, 0, false);
        // Must be cleared with the action: while it lies ahead, die_spec_request answers with a
        // ragdoll death.
        combat_action_deadline = 0;
        combat_action_param(0.0f);
        // The cooldown set at the start is replaced by one counted from the end. With a cooldown
        // of 4000, a start at 10000 and an end at 12500, the type is free again at 16500.
        combat_action_cooldowns[type] = t + cooldown(type);
        if (combat_group)
            combat_group->finish_combat_action(type);
        // Suspends the flag's grant of cover in check_combat_rules for this long.
        if (type == ca_ambush_cover)
            post_action_deadline = t + post_ambush_pause;
        check_timeout = 0;
        return;
    }
    // What remains is one of the two start signals, since on_signal passes just four names to this
    // method.
    combat_action_current = type;
    combat_action_cooldowns[type] = t + cooldown(type);
    if (combat_group)
        combat_group->start_combat_action(type);
    combat_action_fire = 0;
    start_combat_action_timing(type, signal == signal_named("combat_action_ex_started"));
}

// Gives the action either a span in which death means a ragdoll, or fire during the action. The ex
// start turns an ambush from the second kind into the first.
void human_brain_unit::start_combat_action_timing(u32 type, bool ex)
{
    const u32 t = now();
    bool fires = false;
    if (type == ca_ambush_cover) {
        if (combat_type == 2)
            combat_action_deadline = t + 1200;
        else
            fires = true;
    } else if (type == ca_dodging) {
        fires = true;
    } else if (type == ca_somersault) {
        combat_action_deadline = t + 1300;
    } else if (type == ca_ambush) {
        if (ex)
            combat_action_deadline = t + 1200;
        else
            fires = true;
    }
    if (fires) {
        // Asking with 0 skips the reload branch of fire_if_can, so starting an action does not set
        // off a reload.
        combat_action_fire = 1;
        (void)fire_if_can(0);
    }
}

// ---- fire, reload, aim ---------------------------------------------------------------------------------

void human_brain_unit::weapon_state(u32 fire, u32 min_size, u32 max_size, u32 min_interval, u32 max_interval,
                                    bool flag)
{
    // A min_size of 0 asks for the queue from the settings. An NPC up to the acting wound uses the
    // close or the ordinary set by enemy distance; a heavier wound uses the lying set. A caller
    // that passes its own size keeps all four numbers.
    if (min_size == 0) {
        if (wounded_value <= wounded_acting) {
            const bool close = has_live_enemy() && body_alive() && enemy_distance_now() <= close_distance;
            min_size = close ? close_min_queue_size : min_queue_size;
            max_size = close ? close_max_queue_size : max_queue_size;
            min_interval = close ? close_min_queue_interval : min_queue_interval;
            max_interval = close ? close_max_queue_interval : max_queue_interval;
        } else {
            min_size = statics.wounded_lie_min_queue_size;
            max_size = statics.wounded_lie_max_queue_size;
            min_interval = statics.wounded_lie_min_queue_interval;
            max_interval = statics.wounded_lie_max_queue_interval;
        }
    }
    // From entering cover to lying, a wounded NPC is timed while it does not fire. The first idle
    // call sets the deadline, later ones do not push it back, and firing clears it.
    // die_spec_request turns a passed deadline into a timeout death.
    if (wounded_value >= wounded_entering_cover && wounded_value <= wounded_lying) {
        if (fire)
            wounded_idle_deadline = 0;
        else if (wounded_idle_deadline == 0)
            wounded_idle_deadline = now() + statics.wounded_lie_idle_time;
    }
    // Read before the base call, which takes the new values; the release of the trigger needs the
    // old one.
    const bool was_firing = weapon.values[0] != 0;
    ai_brain_unit::weapon_state(fire, min_size, max_size, min_interval, max_interval, flag);
    press_held_trigger(was_firing);
}

// Pressing again with the same queue changes nothing in the firearm, so a
// wish to fire presses each time (a script part may have let the trigger
// go meanwhile); the end of a wish lets it go once.
void human_brain_unit::press_held_trigger(bool was_firing)
{
    const bool firing = weapon.values[0] != 0;
    uobject* self = owner();
    uobject* item = self ? self->active_child(0) : nullptr;
    // Leaves when fire was not wanted before and is not wanted now. The change from firing to not
    // firing goes through, and that is the single release.
    if ((!firing && !was_firing) || !item || !g_ai_weapons)
        return;
    const fire_order order{.burst_min = weapon.values[1],
                           .burst_max = weapon.values[2],
                           .pause_min = weapon.values[3],
                           .pause_max = weapon.values[4],
                           .ignore_ammo = weapon.flag};
    (void)g_ai_weapons->fire(*item, firing, order);
}

// A non-zero argument permits a reload in place of shooting; it does not force fire. The result is
// 1 when the weapon was told to fire.
int human_brain_unit::fire_if_can(int fire)
{
    const human* who = object();
    // Low ammunition counts as empty while the enemy is not strictly seen, so the NPC reloads in a
    // lull and fires on while it has the enemy in view.
    const bool empty = preconds.test(ai::precond_no_ammo) ||
                       (preconds.test(ai::precond_low_ammo) && !preconds.test(ai::precond_see_enemy_strict));
    // A reload must not begin in the middle of a weapon change.
    const bool changing = combat_action_current == ca_weapon_change || combat_action_current == ca_weapon_change_2;
    if (fire && who && empty && !changing) {
        reload();
        weapon_state(0, 0, 0, 0, 0, false);
        return 0;
    }
    // The AI brain's decision, whatever was asked: a live enemy within the
    // weapon's reach, the weapon aimed at it, no reload running.
    (void)uprise_priority_ai(0);
    const uobject* foe = enemy.get();
    const bool ok = foe && foe->is_alive() && preconds.test(ai::precond_can_range_attack) &&
                    preconds.test(ai::precond_weapon_aimed) && !reloading;
    weapon_state(ok ? 1 : 0, 0, 0, 0, 0, false);
    return ok ? 1 : 0;
}

void human_brain_unit::reload()
{
    // A second call during a reload changes nothing, so the finish time is not pushed back and the
    // sound and gesture do not restart.
    if (reloading)
        return;
    reload_finish = now() + reload_time;
    static const str_shared sound("sc_reload");
    voice.play(sound, false, false, false, 1.0f);
    if (human* who = object())
        who->play_gesture("reload");
    reloading = 1;
    ++reloads_started;
}

void human_brain_unit::finish_reload()
{
    reload_finish = 0;
    (void)part_weapon_reload();
    // Lowered after the weapon part has run; until then fire_if_can sees a reload under way and
    // holds fire.
    reloading = 0;
    if (human* who = object())
        who->on_finish_reload();
}

// Fire at the place where the enemy was last strictly seen. It ends when the enemy is in strict
// view again or the timeout has run out, and it is refused when that place is too near.
bool human_brain_unit::suppress_fire() const
{
    if (!suppress_fire_enabled || preconds.test(ai::precond_see_enemy_strict))
        return false;
    if (now() - last_enemy_visible_strict_time > suppress_fire_timeout)
        return false;
    const base_npc* npc = body();
    return npc && distance(xyz(npc->xform.c), last_enemy_visible_strict_pos) > suppress_fire_min_dist;
}

// The values are cosines: -0.5 is 120 degrees to either side, 0.5 is 60 and 0.7071 is 45. A
// wounded NPC sitting in cover gets the widest cone, before the task is considered.
float human_brain_unit::attack_dot() const
{
    if (wounded_value == wounded_in_cover)
        return -0.5f;
    const base_task* current = tasks.cur_task();
    if (current == &m_cover)
        return 0.5f;
    if (current == &m_common_combat)
        return 0.70710677f;
    const float d = ai_brain_unit::attack_dot();
    if (d < 0.5f)
        return d;
    // The distance band is cut to 5 .. 20. If less than 0.1 is left of it, the base value is used,
    // which also avoids dividing by zero.
    const float lo = std::max(attack_min_distance(), 5.0f), hi = std::min(attack_max_distance(), 20.0f);
    if (lo + 0.1f > hi)
        return d;
    // Wide when near, narrowing to the base value at the far end. With a base of 0.9 and a band of
    // 5 to 20, an enemy at 12.5 gives f = 0.5 and a result of 0.7.
    const float f = std::clamp((enemy_distance_now() - lo) / (hi - lo), 0.0f, 1.0f);
    return 0.5f + (d - 0.5f) * f;
}

// ---- signals ------------------------------------------------------------------------------------------

void human_brain_unit::on_signal(const str_shared& signal)
{
    if (signal == signal_named("combat_action_started") || signal == signal_named("combat_action_ex_started") ||
        signal == signal_named("combat_action_finished") || signal == signal_named("combat_action_failed")) {
        on_combat_action_signal(signal);
    } else if (signal == signal_named("entering_cover")) {
        m_cover.on_signal_entering_cover();
        if (wounded_value != not_wounded) {
            // Set before weapon_state, which reads it: with the new value and no fire, that call
            // starts the idle deadline.
            wounded_value = wounded_entering_cover;
            weapon_state(0, statics.wounded_lie_min_queue_size, statics.wounded_lie_max_queue_size,
                         statics.wounded_lie_min_queue_interval, statics.wounded_lie_max_queue_interval, false);
        }
    } else if (signal == signal_named("entering_cover_completed")) {
        m_cover.on_signal_entering_cover_completed();
        if (wounded_value != not_wounded) {
            wounded_value = wounded_in_cover;
            // The time spent getting into cover does not count as idling; the next call without
            // fire starts a new deadline.
            wounded_idle_deadline = 0;
        }
    } else if (signal == signal_named("exiting_cover")) {
        m_cover.on_signal_exiting_cover();
    } else if (signal == signal_named("exiting_cover_completed")) {
        m_cover.on_signal_exiting_cover_completed();
    } else if (signal == signal_named("wounded_lie_start")) {
        wounded_value = wounded_lying_down;
        check_timeout = 0;
        weapon_state(1, statics.wounded_lie_min_queue_size, statics.wounded_lie_max_queue_size,
                     statics.wounded_lie_min_queue_interval, statics.wounded_lie_max_queue_interval, false);
    } else if (signal == signal_named("wounded_lie")) {
        wounded_value = wounded_lying;
    } else if (signal == signal_named("wounded_die")) {
        wounded_value = wounded_dying;
    } else if (signal == signal_named("step_based_start")) {
        // Starts may be nested. The first switches to the secondary motor and the last stop
        // switches back; after start, start, stop the secondary is still on. A stop with the count
        // at 0 is ignored.
        if (step_based_motor++ == 0)
            animation.activate_sec_motor();
    } else if (signal == signal_named("step_based_stop")) {
        if (step_based_motor > 0 && --step_based_motor == 0)
            animation.activate_pri_motor();
    } else {
        if (animation.motor)
            animation.motor->on_signal(signal);
        ai_brain_unit::on_signal(signal);
    }
}

// ---- search, wounds and death -------------------------------------------------------------------

void human_brain_unit::on_threat_changed(const memory_space::object_data* old_threat,
                                         const memory_space::object_data* new_threat)
{
    ai_brain_unit::on_threat_changed(old_threat, new_threat);
    m_search.on_threat_changed(old_threat, new_threat, now());
}

// Search is open in the scary and alert states, with a valid last node. A forced cover rules it
// out, since it would lead the NPC away.
bool human_brain_unit::can_goto_search() const
{
    if (controlled() || immovable())
        return false;
    if (mental_state != mental_scary && mental_state != mental_alert)
        return false;
    return search_enabled && last_node.valid() && !force_cover.get();
}

// cover_weights uses this number to pick its table, so a wound or a search changes how covers are
// rated. A wound outranks a search.
u32 human_brain_unit::behaviour_type() const
{
    if (wounded())
        return 5;
    if (mental_state == mental_alert && can_goto_search())
        return 6;
    return behaviour_type_value;
}

const char* human_brain_unit::die_spec_request() const
{
    const u32 t = now();
    // Here 0 means the deadline is not set and so has not passed; otherwise an NPC without a timer
    // would die of a timeout.
    auto passed = [t](u32 deadline) { return deadline != 0 && t >= deadline; };
    if (combat_action_deadline != 0 && t < combat_action_deadline)
        return "die_ragdoll";
    if (wounded_value <= wounded_acting)
        return nullptr;
    const bool lying = wounded_value == wounded_lying;
    // A timeout is tested before a near enemy, so it names the death when both have run out.
    if (passed(wounded_critical_activation) || passed(wounded_idle_deadline))
        return lying ? "die_wounded_lie_timeout" : "die_wounded_timeout";
    if (passed(wounded_enemy_near_deadline))
        return lying ? "die_wounded_lie_near_enemy" : "die_wounded_near_enemy";
    if (wounded_value == wounded_entering_cover || wounded_value == wounded_lying_down)
        return "die_ragdoll";
    return lying ? "die_wounded_lie" : "die_wounded";
}

// Swaps the requested action for its wounded form by posture. An action that is neither kept nor
// in the table is replaced by the posture's idle or turn.
str_shared human_brain_unit::wounded_action(const str_shared& action, u32& activity) const
{
    activity = 26;
    const human* who = object();
    if (!who || !who->is_alive())
        return action;
    static const str_shared keep[] = {str_shared("do_not_disturb"), str_shared("move")};
    // Moving is kept at the acting stage alone; later stages get a replacement.
    if (action == keep[0] || (action == keep[1] && wounded_value == wounded_acting))
        return action;
    // The three columns: lying (4, 5), sitting (2, 3), the others (1, 6).
    const u32 column = wounded_value == wounded_lying_down || wounded_value == wounded_lying ? 0
                       : wounded_value == wounded_entering_cover || wounded_value == wounded_in_cover ? 1
                                                                                                       : 2;
    const bool static_active = tasks.cur_task() == &m_static_combat;
    const bool shot_lately = now() - who->last_shot_time <= 3999;
    struct row {
        str_shared incoming;
        str_shared by_column[3];
    };
    static const row rows[] = {
        {str_shared("static_attack"),
         {str_shared("wounded_lie_attack"), str_shared("wounded_sit_attack"), str_shared("wounded_static_attack")}},
        {str_shared("static_idle"),
         {str_shared("wounded_lie_attack"), str_shared("wounded_sit_attack"), str_shared("wounded_static_idle")}},
        {str_shared("static_reload"),
         {str_shared("wounded_lie_reload"), str_shared("wounded_sit_reload"), str_shared("wounded_static_reload")}},
        {str_shared("wounded_idle"), {str_shared("wounded_lie_idle"), str_shared("wounded_sit_idle"), str_shared()}},
    };
    for (u32 i = 0; i < 4; ++i) {
        if (action != rows[i].incoming)
            continue;
        // Activity 27 goes with an attack, or with idling in static combat, when the last shot is
        // at most 3999 behind the clock.
        if (shot_lately && (i == 0 || (i == 1 && static_active)))
            activity = 27;
        const str_shared& chosen = rows[i].by_column[column];
        // An entry of zero length means there is no wounded form for that posture, so the action
        // stays as it came.
        return chosen.size() == 0 ? action : chosen;
    }
    static const str_shared lie_idle("wounded_lie_idle"), sit_idle("wounded_sit_idle"), turn("wounded_turn"),
        lie_turn("wounded_lie_turn"), static_turn("wounded_static_turn");
    if (column == 0)
        return static_active ? lie_turn : lie_idle;
    if (column == 1)
        return sit_idle;
    return static_active && wounded_value == wounded_acting ? static_turn : turn;
}
