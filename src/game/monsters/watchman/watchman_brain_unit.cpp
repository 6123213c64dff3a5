/*
 * Runs the watchman's decisions between its body, its tasks and its pack. The frame and heavy
 * updates bring the group model and orbit radius back in line with the pack, while deadlines in
 * engine time, with 0 for none, gate the avoid, the crit and melee. A hit only raises a flag,
 * which the next update of the preconditions turns into a crit. Group models are stored and read
 * atomically, because pack members look at each other's. The pack can be absent, so its users
 * check for null.
 */
#include "game/monsters/watchman/watchman_brain_unit.h"

#include <atomic>

#include "ai/ai_types.h"
#include "ai/movement/movement_math.h"
#include "ai/squads/brain_group_storage.h"
#include "core/archive/u_archive.h"
#include "core/math/urandom.h"
#include "game/monsters/watchman/watchman_group_brain_unit.h"
#include "game/name_tables.h"
#include "physics/world/hit_info.h"

namespace {

u8 checked_type(u8 type)
{
    // An unknown type becomes 0, the type for which get_reinforcements never sets its
    // precondition.
    return type >= watchman_brain_unit::type_count ? 0 : type;
}

// The model another member's update may be reading.
u8 load_model(const u8& model)
{
    return std::atomic_ref<const u8>(model).load(std::memory_order_relaxed);
}

} // namespace

watchman_brain_unit::watchman_brain_unit()
{
    overfight = 0;
    overpower_task.stage = 0;
    overpower_task.ai_map_clamping = false;
}

// A brain that left its squad still finds it by name while the level
// keeps it: the pack may hold this brain as its caller.
watchman_brain_unit::~watchman_brain_unit()
{
    brain_unit_group* squad = group_ptr() ? group_ptr() : group_storage().brain(group_name_value);
    base_group_brain_unit* group = squad ? squad->pack_brain() : nullptr;
    if (watchman_group_brain_unit* own = group ? group->is_watchman_group_brain() : nullptr)
        own->forget(this);
}

watchman_scripted_task& watchman_brain_unit::watchman_task() const
{
    // The cast is unchecked: construct must have run, and a default task set before it must be a
    // watchman_scripted_task.
    return *static_cast<watchman_scripted_task*>(default_task());
}

watchman* watchman_brain_unit::object() const
{
    return owner_watchman;
}

const watchman::static_params& watchman_brain_unit::wparams() const
{
    return owner_watchman ? owner_watchman->watchman_params() : watchman::default_params();
}

void watchman_brain_unit::construct(uobject* object, ground::holder* holder)
{
    // Set before the monster's construct, which then already finds a default task in place.
    if (!default_task())
        default_task(std::make_unique<watchman_scripted_task>());
    monster_brain_unit::construct(object, holder);
    // An object that is no watchman leaves this null, and wparams then answers with the default
    // record.
    owner_watchman = object ? object->dcast_watchman() : nullptr;
}

void watchman_brain_unit::add_tasks()
{
    // Both tasks are members of this brain handed over by address, so the task list must not use
    // them once the brain is gone.
    tasks.add_task(&overpower_task);
    tasks.add_task(&avoid_task);
    monster_brain_unit::add_tasks();
}

// ---- level data and saves --------------------------------------------------------------------

void watchman_brain_unit::load_dynamic(u_archive& in, u16 version)
{
    monster_brain_unit::load_dynamic(in, version);
    // Both types start equal. load_active may later change only the current one, so save_dynamic
    // keeps writing the type from the level data.
    watchman_type = watchman_cur_type = checked_type(in.r_u8(0, "watchman_type"));
    // Without an owner the indices stay at no_param, which the avoid code checks before it writes
    // a state.
    state_param = turn_yaw_param = dist_param = no_param;
    if (owner_monster) {
        state_param = owner_monster->anim_param_index(::params()->state);
        turn_yaw_param = owner_monster->anim_param_index(::params()->turn_yaw);
        dist_param = owner_monster->anim_param_index(::params()->dist);
    }
    overpower_task.load_dynamic();
    // Not 0, so an avoid tag that comes right after loading starts no leap until on_frame has seen
    // this short deadline pass.
    avoid_until = ai::deadline(movement_math::engine_now(), 1);
    hold_aloof = false;
}

void watchman_brain_unit::save_dynamic(u_archive& out)
{
    monster_brain_unit::save_dynamic(out);
    out.w_u8(0, "watchman_type", "u8", watchman_type);
}

void watchman_brain_unit::load_active(u_archive& in, u16 version)
{
    monster_brain_unit::load_active(in, version);
    // Read in the order save_active writes: the monster's data, the flag, the type, then the
    // overpower task.
    hold_aloof = in.r_bool(0, "_hold_aloof");
    const u8 type = in.r_u8(0, "watchman_cur_type");
    if (type >= type_count)
        rlog("! watchman brain: saved type %u is none, read as 0", type);
    watchman_cur_type = checked_type(type);
    overpower_task.load_active(in, owner(), version);
}

void watchman_brain_unit::save_active(u_archive& out)
{
    monster_brain_unit::save_active(out);
    out.w_bool(0, "_hold_aloof", "bool", hold_aloof);
    out.w_u8(0, "watchman_cur_type", "u8", watchman_cur_type);
    overpower_task.save_active(out, owner());
}

// ---- the frame ------------------------------------------------------------------------------

// avoid_until is the start of the avoid plus the cooldown: the avoid time
// and the melee pause end `cooldown - their length` before it.
bool watchman_brain_unit::avoid_time_runs(u32 now) const
{
    const watchman::static_params& p = wparams();
    // With a cooldown of 5000, an avoid time of 2000 and a start at 10000, avoid_until is 15000
    // and d is 3000, so the avoid runs while now is below 12000. The test against d keeps the
    // subtraction from wrapping below zero.
    const u32 d = p.avoid_cooldown - p.avoid_time;
    return avoid_until != 0 && avoid_until >= d && now < avoid_until - d;
}

bool watchman_brain_unit::avoid_melee_cooldown_runs(u32 now) const
{
    const watchman::static_params& p = wparams();
    // The same sum for the melee pause: with a cooldown of 5000 and a pause of 4000, d is 1000 and
    // melee returns 1000 before the avoid cooldown ends.
    const u32 d = p.avoid_cooldown - p.avoid_melee_cooldown;
    return avoid_until != 0 && owner_monster && avoid_until >= d && now < avoid_until - d;
}

void watchman_brain_unit::take_pack_model()
{
    watchman_group_brain_unit* own = pack();
    if (!own)
        return;
    // The radius is taken even when group_model then refuses the model for want of an enemy.
    group_orbit_radius(own->pack_orbit_radius());
    group_model(own->pack_model());
}

void watchman_brain_unit::on_frame(u32 delta)
{
    monster_brain_unit::on_frame(delta);
    // The melee window lives only as long as the precondition that opened it; 0 means no limit to
    // can_melee_attack.
    if (!preconds.test(ai::precond_group_state_changed))
        group_melee_until = 0;
    if (avoid_until == 0 || !owner_monster)
        return;
    const u32 now = movement_math::engine_now();
    // A member put into model_fear for its avoid goes back to the pack's model when the avoid time
    // ends, while the cooldown may still run.
    if (group_ptr() && group_model() == watchman_group_brain_unit::model_fear && !avoid_time_runs(now)) {
        if (pack() && enemy.get()) {
            take_pack_model();
            // The expiry check is left to a later frame, which no longer enters this branch.
            if (group_model() != watchman_group_brain_unit::model_fear)
                return;
        } else {
            group_model(0);
        }
    }
    if (now >= avoid_until)
        avoid_until = 0;
}

void watchman_brain_unit::restore_group_model()
{
    if (!pack() || !owner_monster)
        return;
    if (!enemy.get()) {
        group_orbit_radius(wparams().default_orbit_radius);
        group_model(0);
    }
    // During the avoid the member keeps out of the attack if another member can carry it on;
    // afterwards it follows the pack.
    if (avoid_time_runs(movement_math::engine_now()))
        set_model_no_attackers(wparams().avoid_orbit_radius);
    else
        take_pack_model();
}

void watchman_brain_unit::heavy_update(u32 step)
{
    // Model 0 with an enemy means no model has been taken yet, so one is fetched before the
    // monster's update runs.
    if (group_model() == 0 && enemy.get())
        restore_group_model();
    monster_brain_unit::heavy_update(step);
}

// ---- the pack -------------------------------------------------------------------------------

void watchman_brain_unit::group_model(u8 model)
{
    if (model == group_model_value)
        return;
    // Leaving model_several sets the movement type that part_set_state calls walk, even if the new
    // model is refused just below.
    if (group_model_value == watchman_group_brain_unit::model_several)
        movement_type = 2;
    const bool attacking = model == watchman_group_brain_unit::model_single ||
                           model == watchman_group_brain_unit::model_several;
    if (attacking && !enemy.get())
        return;
    // Called before the store, so during this call the old model is still in place.
    on_new_group_model();
    std::atomic_ref<u8>(group_model_value).store(model, std::memory_order_relaxed);
}

void watchman_brain_unit::group_model(u8 model, float radius, float phase)
{
    if (owner_monster)
        write_state(phase);
    group_orbit_radius(radius);
    group_model(model);
    // Set even when the model did not change or was refused: each word from the pack opens a fresh
    // melee window.
    preconds.set(ai::precond_group_state_changed);
    const u32 window = owner_monster ? wparams().group_model_updated_time : ownerless_melee_window;
    group_melee_until = ai::deadline(movement_math::engine_now(), window);
}

void watchman_brain_unit::set_model_no_attackers(float radius)
{
    // This member goes to model_fear only if another registered member holds an attacking model.
    // When it is the only attacker, its model and radius stay, so the enemy is not left without
    // one.
    watchman_group_brain_unit* own = pack();
    if (!own)
        return;
    const agent_manager_member& table = own->members();
    for (u32 i = 0; i < table.size(); ++i) {
        uobject* other = table.members[i].object.get();
        const base_brain_unit* unit = other ? other->base_brains() : nullptr;
        const monster_brain_unit* brain = unit ? unit->is_monster_brains() : nullptr;
        if (!brain || brain == this || !other->sched_registered.load(std::memory_order_acquire))
            continue;
        const u8 model = load_model(brain->group_model_value);
        if (model == watchman_group_brain_unit::model_single || model == watchman_group_brain_unit::model_several) {
            group_orbit_radius(radius);
            group_model(watchman_group_brain_unit::model_fear);
            return;
        }
    }
}

watchman_group_brain_unit* watchman_brain_unit::pack() const
{
    base_group_brain_unit* group = megabrain(1);
    return group ? group->is_watchman_group_brain() : nullptr;
}

base_group_brain_unit* watchman_brain_unit::is_valid_group_brain(base_group_brain_unit* group) const
{
    // Squads led by any other kind of group brain are turned down; create_group makes one that
    // passes.
    return group && group->is_watchman_group_brain() ? group : nullptr;
}

bool watchman_brain_unit::can_be_in_group(brain_unit_group& squad) const
{
    return is_valid_group_brain(squad.pack_brain()) != nullptr;
}

gtl::intrusive_ptr<brain_unit_group> watchman_brain_unit::create_group()
{
    return gtl::intrusive_ptr<brain_unit_group>(new watchman_group_brain_unit(group_name_value));
}

bool watchman_brain_unit::can_be_aggressive() const
{
    const watchman_group_brain_unit* own = pack();
    // Without a pack, or alone in it, there is nobody to leave the attack to.
    if (!own || own->members().size() < 2)
        return true;
    if (crit_time != 0)
        return false;
    if (own->reinforcement_caller() != this)
        return true;
    // Only the caller of reinforcements gets here and draws: at 0.3 a draw of 0.2 lets it attack
    // and 0.5 does not. Other members take no number from the shared random sequence.
    return wparams().leader_can_be_attacker > urandom::game.unit();
}

void watchman_brain_unit::select_new_aggressor(int kind, const char* reason)
{
    if (watchman_group_brain_unit* own = pack(); own && enemy.get())
        own->select_aggressor(enemy, kind, reason);
    // Cleared after the choice, so can_be_aggressive still refuses a crit member of a larger pack
    // while the new aggressor is picked.
    crit_time = 0;
}

void watchman_brain_unit::on_death_begin()
{
    if (watchman_group_brain_unit* own = pack())
        own->on_death(this);
}

// ---- reinforcements -------------------------------------------------------------------------

bool watchman_brain_unit::get_reinforcements(int check_script)
{
    // With check_script set, a call script already running answers yes whatever the type and model
    // are.
    if (check_script != 0 && running_script() == ai::scr_get_reinforcements0)
        return true;
    if (watchman_cur_type == 0 || group_model() != watchman_group_brain_unit::model_fear)
        return false;
    preconds.set(ai::precond_get_reinforcements);
    return true;
}

bool watchman_brain_unit::vs_group_get_reinforcements(int check_script)
{
    watchman_group_brain_unit* own = pack();
    if (!own)
        return false;
    // The result only says that there is a pack, so the answer to the call itself is dropped.
    if (own->leader_params())
        (void)get_reinforcements(check_script);
    return true;
}

void watchman_brain_unit::on_mental_state_change(ai::emental_state state, const gtl::weak_ptr<uobject>& who)
{
    monster_brain_unit::on_mental_state_change(state, who);
    watchman_group_brain_unit* own = pack();
    // The pack's get_reinforcements comes last in the chain, so the pack is asked only when the
    // other conditions hold.
    if (state < ai::mental_40 || watchman_cur_type != 2 || !enemy.get() || !owner_monster || !own ||
        !own->get_reinforcements(this))
        return;
    const _vec3<float> at = enemy_feel_pos();
    const _vector& self = owner_monster->xform.c;
    // Written in degrees: an offset of 1.5708 becomes 90. Both parameters are written before the
    // script is chosen, so they are ready when it starts.
    write_param(turn_yaw_param, yaw_offset_to(at) / watchman::static_params::radians_per_degree);
    const _vec3<float> d = {at.x - self.x, at.y - self.y, at.z - self.z};
    write_param(dist_param, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    watchman_task().cur_scr_id(ai::scr_get_reinforcements0);
}

// ---- crits and melee ------------------------------------------------------------------------

void watchman_brain_unit::on_hit(const hit_info& h)
{
    monster_brain_unit::on_hit(h);
    // A hit without an initiator causes no crit, and several hits before the next update count as
    // one.
    if (h.initiator.get())
        hit_pending.store(true, std::memory_order_release);
}

void watchman_brain_unit::crit_rule()
{
    // An overpower under way, or a cooldown that may not be restarted, drops the hit.
    if (preconds.test(ai::precond_overpower) || !restart_cooldown())
        return;
    const u32 now = movement_math::engine_now();
    // Tested before the deadline is written below. While a cooldown has already started, crit_time
    // keeps its value and only the deadline moves on.
    if (!crit_cooldown_started())
        crit_time = now;
    crit_cooldown_until = ai::deadline(now, statics().crit_cooldown);
    preconds.set(ai::precond_crit);
}

void watchman_brain_unit::update_preconds(u32 step)
{
    monster_brain_unit::update_preconds(step);
    if (hit_pending.exchange(false, std::memory_order_acq_rel))
        crit_rule();
    if (crit_cooldown_until == 0 || movement_math::engine_now() < crit_cooldown_until)
        return;
    // The end of the crit also lifts the bar in can_be_aggressive.
    crit_time = 0;
    crit_cooldown_until = 0;
    preconds.reset(ai::precond_crit);
    preconds.set(ai::precond_idle_interrupt);
}

void watchman_brain_unit::preserve_preconds(const ai::preconds& old, ai::preconds& now) const
{
    monster_brain_unit::preserve_preconds(old, now);
    // These bits come from events and last until some code resets them, so they must be carried
    // over into the new set.
    for (ai::precond bit : {ai::precond_crit, ai::precond_group_state_changed, ai::precond_get_reinforcements})
        if (old.test(bit))
            now.set(bit);
}

bool watchman_brain_unit::can_melee_attack() const
{
    if (need_complete_movement())
        return false;
    // Once a window has run out, melee stays barred until on_frame sets the deadline to 0.
    return group_melee_until == 0 || movement_math::engine_now() < group_melee_until;
}

bool watchman_brain_unit::can_attack(const sighted_object& foe) const
{
    return monster_brain_unit::can_attack(foe) && can_melee_attack();
}

ai::precond watchman_brain_unit::update_melee_attack_preconds(u32 delta, const _vec3<float>& dir, float dot,
                                                              float dist, const sighted_object& foe,
                                                              const memory_space::memory_info& info)
{
    const ai::precond base = monster_brain_unit::update_melee_attack_preconds(delta, dir, dot, dist, foe, info);
    const u32 model = group_model();
    // The monster's answer passes only for an attacking model with no fresh group change pending;
    // the pause after an avoid can still cancel it below.
    if (base == ai::precond_invalid || preconds.test(ai::precond_group_state_changed) ||
        (model != watchman_group_brain_unit::model_single && model != watchman_group_brain_unit::model_several))
        return ai::precond_invalid;
    return avoid_melee_cooldown_runs(movement_math::engine_now()) ? ai::precond_invalid : base;
}

bool watchman_brain_unit::group_melee_allowed(const sighted_object& foe) const
{
    if (!monster_brain_unit::group_melee_allowed(foe))
        return false;
    // Taking turns matters only under group behaviour; then the hold set by a melee script part
    // binds all but the aggressive role.
    if (!group_behaviour)
        return true;
    return movement_math::engine_now() >= melee_part_until || role_value == role_aggressive;
}

bool watchman_brain_unit::stop_melee_attack(int force)
{
    const bool stopped = monster_brain_unit::stop_melee_attack(force);
    watchman_group_brain_unit* own = pack();
    // After its attack a member in the default role steps up as aggressor, provided the pack has
    // none and is near the enemy.
    if (own && group_behaviour && group_model() == watchman_group_brain_unit::model_single &&
        role_value == role_default && !own->aggressor_exist() &&
        preconds.test(ai::precond_monster_in_group_near_enemy))
        role(role_aggressive);
    return stopped;
}
