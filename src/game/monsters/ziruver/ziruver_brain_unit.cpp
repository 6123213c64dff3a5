/*
 * Turns hits, animation requests and pack state into the ziruver's preconditions, action names and
 * roles. A hit only raises a flag; the next update_preconds takes it, runs the crit rule and later
 * ends the crit when its cooldown expires. Timed behaviour is kept as engine-time deadlines that
 * are compared with the current time on use, so no timer has to fire. The pack is looked up
 * through the group on each use, and a missing or foreign pack is tolerated.
 */
#include "game/monsters/ziruver/ziruver_brain_unit.h"

#include "ai/cover/ucover.h"
#include "animation/motion/time_tag.h"
#include "core/math/urandom.h"
#include "game/monsters/ziruver/ziruver.h"
#include "game/monsters/ziruver/ziruver_group_brain_unit.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr u32 no_time = 0xFFFFFFFF;

u32 engine_now()
{
    return engine.timing().engine_time();
}

struct action_names {
    str_shared melee_0{"melee_attack_0"}, melee_1{"melee_attack_1"};
    str_shared flinch{"big_flinch_ex"}, flinch_jump{"big_flinch_ex_jump"};
    str_shared jump{"overpower_jump"};
};

// One table, built at first use and shared by all ziruver brains, so the names are not constructed
// again for each request.
const action_names& names()
{
    static const action_names table;
    return table;
}

} // namespace

// The cast is unchecked: the default slot must be filled, and with this type. construct fills it
// only when it is empty, so a task installed earlier must be a ziruver_scripted_task too.
ziruver_scripted_task& ziruver_brain_unit::ziruver_task() const
{
    return *static_cast<ziruver_scripted_task*>(default_task());
}

ziruver* ziruver_brain_unit::object() const
{
    return owner_monster ? owner_monster->dcast_ziruver() : nullptr;
}

void ziruver_brain_unit::construct(uobject* object, ground::holder* holder)
{
    // The slot is filled and the deadlines are cleared before the base construction, which then
    // finds the task in place.
    if (!default_task())
        default_task(std::make_unique<ziruver_scripted_task>());
    overfight = 0;
    overpower_task.stage = 0;
    crit_cooldown_until = melee_pick_until = hold_aloof_ex_until = jump_crit_until = 0;
    monster_brain_unit::construct(object, holder);
}

void ziruver_brain_unit::add_tasks()
{
    tasks.add_task(&overpower_task);
    monster_brain_unit::add_tasks();
}

void ziruver_brain_unit::load_dynamic(u_archive& in, u16 version)
{
    monster_brain_unit::load_dynamic(in, version);
    overpower_task.load_dynamic();
}

void ziruver_brain_unit::load_active(u_archive& in, u16 version)
{
    // Reads in the order save_active writes, the base state and then the overpower task's;
    // changing one side alone would misalign the data.
    monster_brain_unit::load_active(in, version);
    overpower_task.load_active(in, owner(), version);
}

void ziruver_brain_unit::save_active(u_archive& out)
{
    monster_brain_unit::save_active(out);
    overpower_task.save_active(out, owner());
}

// ---- crits ---------------------------------------------------------------------------------------

void ziruver_brain_unit::on_hit(const hit_info& h)
{
    monster_brain_unit::on_hit(h);
    // The flag holds one bit, so several hits between two updates run the crit rule once. A hit
    // without an initiator does not raise it.
    if (h.initiator.get())
        hit_pending.store(true, std::memory_order_release);
}

void ziruver_brain_unit::crit_rule()
{
    // The hit itself is the damage the cooldown counts from.
    light_damage_time = engine_now();
    if (preconds.test(ai::precond_overpower) || !restart_cooldown())
        return;
    const u32 now = engine_now();
    // Only the first crit of a running cooldown stamps crit_time; later ones push the deadline on
    // but keep the stamp. While it is non-zero, can_be_aggressive refuses the role in a pack of
    // two or more.
    if (!crit_cooldown_started())
        crit_time = now;
    crit_cooldown_until = ai::deadline(now, statics().crit_cooldown);
    preconds.set(in_jump_crit_window() ? ai::precond_jump_crit : ai::precond_crit);
}

void ziruver_brain_unit::update_preconds(u32 step)
{
    monster_brain_unit::update_preconds(step);
    // The exchange takes and clears the flag in one step, so a hit arriving during the update is
    // kept for the next one.
    if (hit_pending.exchange(false, std::memory_order_acq_rel))
        crit_rule();
    // A free aggressor's role (its holder died) ends a passive member's
    // script, so that its next choice takes the role.
    brain_unit_group* squad = group_ptr();
    base_group_brain_unit* pack = squad ? squad->pack_brain() : nullptr;
    ziruver_group_brain_unit* ours = pack ? pack->is_ziruver_group_brain() : nullptr;
    if (ours && role_value == role_passive && enemy.get() && ours->aggressor() == ziruver_group_brain_unit::none)
        preconds.set(ai::precond_group_role_changed);
    if (crit_cooldown_until == 0 || engine_now() < crit_cooldown_until)
        return;
    // Both crit bits are dropped together, because the jump window may have opened or closed
    // between two hits of one cooldown and left both set. A zero deadline makes the return above
    // skip this block until the next crit.
    crit_time = 0;
    crit_cooldown_until = 0;
    preconds.reset(ai::precond_crit);
    preconds.reset(ai::precond_jump_crit);
    preconds.set(ai::precond_idle_interrupt);
}

void ziruver_brain_unit::preserve_preconds(const ai::preconds& old, ai::preconds& now) const
{
    monster_brain_unit::preserve_preconds(old, now);
    // Crits are raised by hits and not recomputed on each update, so their bits must be carried
    // over; the end of the cooldown clears them.
    for (ai::precond bit : {ai::precond_crit, ai::precond_jump_crit})
        if (old.test(bit))
            now.set(bit);
}

// ---- actions -------------------------------------------------------------------------------------

str_shared ziruver_brain_unit::overpower_action(u8 stage) const
{
    return in_jump_crit_window() ? names().jump : monster_brain_unit::overpower_action(stage);
}

str_shared ziruver_brain_unit::trans_action(const str_shared& action)
{
    const action_names& n = names();
    if (action == n.flinch)
        return in_jump_crit_window() ? n.flinch_jump : action;
    if (action != n.melee_0)
        return action;
    const u32 now = engine_now();
    if (now < melee_pick_until)
        return (melee_pick_until & 1u) != 0 ? n.melee_1 : n.melee_0;
    // The new pick is the opposite of the bit kept in the expired deadline. From an initial 0 the
    // choice is 1; if the deadline comes out as 1300 it is even, so it becomes 1301 and melee_1 is
    // held until then. The next pick is 0 and needs an even deadline.
    const u32 choice = (melee_pick_until & 1u) ^ 1u;
    u32 until = ai::deadline(now, melee_hold);
    // Fixing the parity moves the deadline by 1 ms. At the largest u32 it steps down, since adding
    // 1 would wrap to 0 and end the hold at once.
    if ((until & 1u) != choice)
        until = until == no_time ? until - 1 : until + 1;
    melee_pick_until = until;
    return choice != 0 ? n.melee_1 : n.melee_0;
}

void ziruver_brain_unit::target_action_request(const str_shared& name, int a, int b)
{
    // Requests are translated here, so repeated ones for the first melee attack within the hold
    // keep getting the same attack.
    monster_brain_unit::target_action_request(trans_action(name), a, b);
}

// ---- the pack ------------------------------------------------------------------------------------

bool ziruver_brain_unit::can_be_aggressive() const
{
    brain_unit_group* squad = group_ptr();
    base_group_brain_unit* pack = squad ? squad->pack_brain() : nullptr;
    // Without a ziruver pack, or alone in one, there is nobody to hand the role to, so a recent
    // crit does not matter.
    if (!pack || !pack->is_ziruver_group_brain() || squad->members().size() < 2)
        return true;
    return crit_time == 0;
}

void ziruver_brain_unit::select_new_aggressor(int kind, const char* reason)
{
    brain_unit_group* squad = group_ptr();
    base_group_brain_unit* pack = squad ? squad->pack_brain() : nullptr;
    ziruver_group_brain_unit* ours = pack ? pack->is_ziruver_group_brain() : nullptr;
    if (ours && enemy.get())
        ours->select_aggressor(enemy, kind, reason);
    // Cleared on every path, also without a pack or an enemy, so an earlier crit does not keep
    // this brain from taking the role again.
    crit_time = 0;
}

void ziruver_brain_unit::on_owner_died()
{
    brain_unit_group* squad = group_ptr();
    base_group_brain_unit* pack = squad ? squad->pack_brain() : nullptr;
    if (ziruver_group_brain_unit* ours = pack ? pack->is_ziruver_group_brain() : nullptr)
        ours->member_died(this);
}

void ziruver_brain_unit::on_new_scr(const ai_script* script)
{
    monster_brain_unit::on_new_scr(script);
    if (!script)
        return;
    const u32 id = script->_id;
    const bool aloof = id == ai::scr_hold_aloof || id == ai::scr_monster_hold_aloof || id == ai::scr_hold_aloof_not_on_map;
    // Only the current aggressor hands over, and only after its fighting time; a passive member
    // holding aloof leaves the role where it is.
    if (aloof && role_value == role_aggressive && overfought()) {
        crit_time = engine_now();
        select_new_aggressor(1, "hold_aloof");
    }
}

base_group_brain_unit* ziruver_brain_unit::is_valid_group_brain(base_group_brain_unit* group) const
{
    return group && group->is_ziruver_group_brain() ? group : nullptr;
}

bool ziruver_brain_unit::can_be_in_group(brain_unit_group& squad) const
{
    return is_valid_group_brain(squad.pack_brain()) != nullptr;
}

gtl::intrusive_ptr<brain_unit_group> ziruver_brain_unit::create_group()
{
    return gtl::intrusive_ptr<brain_unit_group>(new ziruver_group_brain_unit(group_name_value));
}

// ---- movement ------------------------------------------------------------------------------------

bool ziruver_brain_unit::escape_return_cov() const
{
    constexpr u8 escape = 3, back = 4;
    const ucover::cover* held = held_cover.get();
    const ucover::cover_type* type = held && ucover_manager ? ucover_manager->type_of(*held) : nullptr;
    return type && (type->type == escape || type->type == back);
}

int ziruver_brain_unit::override_move_facing(ai_local_movement_goal& goal, float dt)
{
    if (escape_return_cov())
        goal.flags |= ai_local_movement_goal::facing_from_yaw | ai_local_movement_goal::disable_strafing;
    return monster_brain_unit::override_move_facing(goal, dt);
}

void ziruver_brain_unit::clamp_move_speed(float& speed, float torso_yaw, float legs_yaw) const
{
    constexpr u8 no_bound = 255;
    const float own = anim_state_speed(movement_type, 0);
    // This replaces the speed in either direction, while the chase rule below can only raise it:
    // with an own speed of 4, a request of 6 drops to 4 here, and a chase at 3 rises to 4. The
    // base clamp comes last and has the final say.
    if ((min_movement_type != no_bound || max_movement_type != no_bound) && escape_return_cov())
        speed = own;
    const ai_path_manager& path = animation.path_manager;
    const bool chasing = path.goaltype_value == ai::goal_target || path.goaltype_value == ai::goal_enemy;
    if (path.waypoints.size() >= 2 && own > speed && chasing)
        speed = own;
    monster_brain_unit::clamp_move_speed(speed, torso_yaw, legs_yaw);
}

bool ziruver_brain_unit::trace_ai_map_height(u32 flags) const
{
    const ai::scripts running = running_script();
    const bool melee = running == ai::scr_melee_attack || running == ai::scr_melee_attack_wait ||
                       running == ai::scr_melee_jump_back;
    return monster_brain_unit::trace_ai_map_height(flags) || melee;
}

float ziruver_brain_unit::move_yaw_ang_speed(float a, float b) const
{
    // Below 0.01 for a, the result is a flat 2π and b plays no part; otherwise b = 0.5 gives 3.
    return a < 0.01f ? 6.28318531f : 6.0f * b;
}

void ziruver_brain_unit::on_ai_map_clamping()
{
    // The remainder is 0 to 699: a draw of 1450 leaves 50 and gives 350 ms. Each clamp takes one
    // draw and replaces the earlier deadline.
    hold_aloof_ex_until = ai::deadline(engine_now(), 300 + urandom::game.draw() % 700);
}

bool ziruver_brain_unit::hold_aloof_ex()
{
    // A deadline that has passed unused answers false, so a late script choice does not pick up an
    // old clamp.
    if (hold_aloof_ex_until == 0 || engine_now() >= hold_aloof_ex_until)
        return false;
    hold_aloof_ex_until = 0;
    return true;
}

// ---- events and signals --------------------------------------------------------------------------

void ziruver_brain_unit::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    monster_brain_unit::on_event(tag, time, late);
    overpower_task.on_event(tag);
}

void ziruver_brain_unit::on_signal(const str_shared& signal)
{
    overpower_task.on_signal(signal);
}
