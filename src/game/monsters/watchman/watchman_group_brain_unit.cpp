/*
 * Runs a squad's shared combat state. Member calls such as on_death and roared mostly just record
 * flag bits under m_lock; update1 later takes the lock, lets step turn those bits into a model, an
 * orbit radius and timers, and hand_out pushes the result to the members that have an enemy. The
 * attacker's place is kept apart from that state: sync_role, called per member, claims or frees it
 * by table index. Listeners are called after the lock is released, and tuning values come from the
 * first table entry.
 */
#include "game/monsters/watchman/watchman_group_brain_unit.h"

#include <vector>

#include "ai/ai_types.h"
#include "ai/movement/movement_math.h"
#include "core/log/log.h"
#include "game/monsters/watchman/watchman_brain_unit.h"

namespace {

// A deadline of 0 means no timer is set, so it does not count as passed; the moment now equals the
// deadline does.
bool passed(u32 deadline, u32 now)
{
    return deadline != 0 && now >= deadline;
}

} // namespace

// ---- the members -----------------------------------------------------------------------------

watchman_brain_unit* watchman_group_brain_unit::member_brain(u32 index) const
{
    // Stored indices may outlive a change of the table, so an index past its end gives null, as an
    // empty entry does.
    if (index >= members().size())
        return nullptr;
    const squad_member& entry = members().members[index];
    uobject* object = entry.object.get();
    if (!object)
        return nullptr;
    // A brain that joined gave itself (the only squad unit is a brain),
    // and a watchman brain's owner is a watchman; an entry made by hand
    // is asked through its object.
    base_brain_unit* brain = entry.unit ? static_cast<base_brain_unit*>(entry.unit)
                             : object->dcast_watchman() ? object->base_brains()
                                                        : nullptr;
    monster_brain_unit* monster_brain = brain ? brain->is_monster_brains() : nullptr;
    return monster_brain ? monster_brain->is_watchman_brains() : nullptr;
}

bool watchman_group_brain_unit::approve_pos(base_brain_unit* member, const _vector& pos)
{
    (void)member, (void)pos;
    return true;
}

float watchman_group_brain_unit::best_revolve_dir(base_brain_unit* member, const _vector& centre)
{
    (void)centre;
    // Odd table entries circle one way and even ones the other, so neighbours in the table part:
    // index 0 gives 1, index 1 gives -1. A null member or one outside the table gets 1.
    const u32 index = member ? members().index_of(member->owner()) : agent_manager_member::no_index;
    return index != agent_manager_member::no_index && (index & 1u) != 0 ? -1.0f : 1.0f;
}

// One aggressor among the members that hunt; none while the pack is in
// fear (model 3: nobody attacks).
void watchman_group_brain_unit::sync_role(base_brain_unit* member)
{
    monster_brain_unit* monster_brain = member ? member->is_monster_brains() : nullptr;
    watchman_brain_unit* brain = monster_brain ? monster_brain->is_watchman_brains() : nullptr;
    const u32 index = brain ? members().index_of(brain->owner()) : agent_manager_member::no_index;
    if (index == agent_manager_member::no_index)
        return;
    // This reads the brain's own model, not the pack's, so a member that is in model 3 by itself
    // also counts as not hunting and gives up the attacker's place below.
    const bool hunting = brain->enemy.get() != nullptr && brain->group_model() != model_fear;
    // Asked before m_lock is taken: the mutex is not recursive, so a rule that reads this pack
    // through its locking getters would hang inside the block.
    const bool may_attack = hunting && brain->can_be_aggressive();
    bool aggressive = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The size test covers both none, the largest u32, and an index left over from a longer
        // table. A holder loses the place here when it stops hunting; can_be_aggressive is tested
        // when the place is claimed, not while it is held.
        if (m_aggressor >= members().size() || (m_aggressor == index && !hunting))
            m_aggressor = none;
        if (m_aggressor == none && may_attack)
            m_aggressor = index;
        aggressive = m_aggressor == index;
    }
    brain->role(aggressive ? monster_brain_unit::role_aggressive
                           : hunting ? monster_brain_unit::role_passive : monster_brain_unit::role_default);
}

void watchman_group_brain_unit::select_aggressor(const gtl::weak_ptr<uobject>& enemy, int kind, const char* reason)
{
    (void)enemy, (void)kind, (void)reason;
    const u32 count = members().size();
    std::lock_guard<std::mutex> guard(m_lock);
    if (count < 2)
        return;
    // The place moves by index alone and wraps: with 3 entries, 2 goes to 0, and none also becomes
    // 0. Whether that member hunts is not asked here; if it does not, its own sync_role frees the
    // place for the next one that may attack.
    m_aggressor = m_aggressor >= count ? 0 : (m_aggressor + 1) % count;
}

bool watchman_group_brain_unit::aggressor_exist() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_aggressor < members().size();
}

// ---- the members' events ---------------------------------------------------------------------

void watchman_group_brain_unit::on_death(watchman_brain_unit* member)
{
    if (!member)
        return;
    bool near = false;
    uobject* foe = member->enemy.get();
    const uobject* own = member->owner();
    if (foe && own) {
        // The distance runs to where this member's view places the enemy, and squares are compared
        // to spare a root. Without an enemy or an owner the death still counts, but not as a near
        // one.
        const _vec3<float> at = member->view().place_of(*foe);
        const _vec3<float> d = {at.x - own->xform.c.x, at.y - own->xform.c.y, at.z - own->xform.c.z};
        const float reach = member->wparams().fear_distance;
        near = d.x * d.x + d.y * d.y + d.z * d.z < reach * reach;
    }
    const u32 index = own ? members().index_of(own) : agent_manager_member::no_index;
    std::lock_guard<std::mutex> guard(m_lock);
    m_state.flags |= flag_died;
    if (m_state.caller == member) {
        m_state.flags |= flag_caller_died;
        m_state.caller = nullptr;
    }
    if (near)
        m_state.flags |= flag_died_near;
    // Freed at once rather than in the step, so the next hunting member to call sync_role can take
    // over.
    if (index != agent_manager_member::no_index && index == m_aggressor)
        m_aggressor = none;
}

bool watchman_group_brain_unit::get_reinforcements(watchman_brain_unit* member)
{
    const u32 now = movement_math::engine_now();
    std::lock_guard<std::mutex> guard(m_lock);
    // A cooldown of 0 lets the call through, since no unsigned time is below it. A taken place
    // refuses everyone, including the member that already holds it.
    if (now < m_state.reinforcements_cooldown_until || m_state.caller)
        return false;
    m_state.caller = member;
    return true;
}

void watchman_group_brain_unit::get_reinforcements()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Just the flag is set; the cooldown starts and the caller's place is freed when the next step
    // reads it.
    m_state.flags |= flag_summoned;
}

void watchman_group_brain_unit::roared()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_state.flags |= flag_roared;
}

void watchman_group_brain_unit::reset_fear()
{
    watchman_brain_unit* leader = member_brain(0);
    if (!leader)
        return;
    const u32 start = leader->wparams().fear_start_time;
    const u32 now = movement_math::engine_now();
    std::lock_guard<std::mutex> guard(m_lock);
    // A timer in the future gives a huge unsigned difference and moves too.
    if (now - m_state.fear_timer >= start)
        m_state.fear_timer = ai::deadline(now, start);
}

void watchman_group_brain_unit::forget(const watchman_brain_unit* member)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The pointer is compared but not followed, so a brain may call this from its destructor.
    if (m_state.caller == member)
        m_state.caller = nullptr;
}

// ---- the listeners ---------------------------------------------------------------------------

void watchman_group_brain_unit::add_listener(watchman_pack_listener* listener)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Null is ignored. Equal entries are not filtered, so a listener added twice is told twice
    // until remove_listener takes out both.
    if (listener && !m_listeners.push_back(listener))
        rlog("! watchman pack %s: no room for another listener", name.c_str());
}

void watchman_group_brain_unit::remove_listener(const watchman_pack_listener* listener)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Going from the end keeps the lower indices, which are still to be checked, valid after an
    // erase.
    for (u32 i = m_listeners.size(); i-- > 0;)
        if (m_listeners[i] == listener)
            m_listeners.erase_fast(i);
}

// A listener may leave (or another join) while it is told.
void watchman_group_brain_unit::tell_listeners()
{
    std::vector<watchman_pack_listener*> told;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Calling out with m_lock held would hang as soon as a listener called remove_listener.
        // One that leaves during the round may still get its call from this copy.
        told.assign(m_listeners.begin(), m_listeners.end());
    }
    for (watchman_pack_listener* listener : told)
        listener->on_reinforcements_summoned();
}

// ---- the state -------------------------------------------------------------------------------

u8 watchman_group_brain_unit::pack_model() const
{
    // Each of these getters locks for itself, so values from two calls need not belong to the same
    // moment.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state.model;
}

float watchman_group_brain_unit::pack_orbit_radius() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state.orbit_radius;
}

u32 watchman_group_brain_unit::roar_until() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state.roar_until;
}

u32 watchman_group_brain_unit::fear_timer() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state.fear_timer;
}

u32 watchman_group_brain_unit::pack_flags() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state.flags;
}

const watchman_brain_unit* watchman_group_brain_unit::reinforcement_caller() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state.caller;
}

u32 watchman_group_brain_unit::reinforcements_cooldown_until() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state.reinforcements_cooldown_until;
}

void watchman_group_brain_unit::set_state(const state& s)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Replaces flags, caller, timers, model and radius together; the aggressor and the listeners
    // stay. Members are told nothing until a later step hands out.
    m_state = s;
}

// ---- the step --------------------------------------------------------------------------------

const watchman::static_params* watchman_group_brain_unit::leader_params() const
{
    uobject* first = members().size() > 0 ? members().members[0].object.get() : nullptr;
    watchman* leader = first ? first->dcast_watchman() : nullptr;
    return leader ? &leader->watchman_params() : nullptr;
}

// The listeners are told after the step, outside the lock (they may
// leave the list while told).
void watchman_group_brain_unit::update1()
{
    brain_unit_group::update1();
    const watchman::static_params* leader = leader_params();
    if (!leader)
        return;
    bool summoned = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Everything below step runs with m_lock held, so it must use m_state directly and not
        // call this class's locking methods; the brain calls made there must not come back to them
        // either.
        summoned = step(*leader, movement_math::engine_now());
    }
    if (summoned)
        tell_listeners();
}

bool watchman_group_brain_unit::step(const watchman::static_params& p, u32 now)
{
    state& s = m_state;
    // Taken before the roar branch below, which moves the timer: a roar in the same step as a near
    // death would otherwise put off a fear that is already due. With a timer of 0 a near death
    // starts no fear.
    const bool fear_due = (s.flags & flag_died_near) != 0 && passed(s.fear_timer, now);
    if (s.model == model_fear && passed(s.fear_timer, now)) {
        s.model = model_single;
        s.orbit_radius = p.default_orbit_radius;
        s.fear_timer = 0;
        hand_out(false);
        // The flags are left as they are, so events reported before this step are handled by the
        // next one, with the pack already in model 1.
        return false;
    }
    if (s.flags == 0)
        return false;
    if (s.model == model_fear) {
        if ((s.flags & flag_caller_died) != 0 && !s.caller)
            choose_caller_in_fear();
    } else if ((s.flags & flag_roared) != 0) {
        // A roar during fear does not get here, because fear_timer then holds the end of the fear
        // and must not be moved.
        s.fear_timer = ai::deadline(now, p.fear_start_time);
    }
    const bool summoned = (s.flags & flag_summoned) != 0;
    if (summoned) {
        // Comes before the fear branch so that a summons in the same step already counts there:
        // the new cooldown keeps hand_out from naming another caller at once.
        s.reinforcements_cooldown_until = ai::deadline(now, p.get_reinforcements_cooldown);
        s.caller = nullptr;
    }
    if (fear_due) {
        s.flags = 0;
        s.model = model_fear;
        s.orbit_radius = p.fear_orbit_radius;
        s.fear_timer = ai::deadline(now, p.fear_time);
        const bool cooldown_over = s.reinforcements_cooldown_until == 0 || now >= s.reinforcements_cooldown_until;
        hand_out(!s.caller && cooldown_over);
        return summoned;
    }
    // The flags are cleared before the early return, so a report is acted on in one step and a
    // summons is not announced twice.
    const u32 flags = s.flags;
    s.flags = 0;
    // A death during fear does not end it while a member is still in model 3. Once none is, the
    // pack goes over to model 2 before the fear timer ends.
    if ((flags & flag_died) == 0 || (s.model == model_fear && some_member_in_fear()))
        return summoned;
    s.roar_until = ai::deadline(now, p.roar_start_time);
    s.model = model_several;
    s.orbit_radius = p.aggressive_orbit_radius;
    hand_out(false);
    return summoned;
}

bool watchman_group_brain_unit::some_member_in_fear() const
{
    for (u32 i = 0; i < members().size(); ++i)
        if (const watchman_brain_unit* brain = member_brain(i); brain && brain->group_model() == model_fear)
            return true;
    return false;
}

void watchman_group_brain_unit::choose_caller_in_fear()
{
    for (u32 i = 0; i < members().size(); ++i) {
        watchman_brain_unit* brain = member_brain(i);
        // The first fitting member in table order wins. The place is written directly because
        // get_reinforcements(member) would lock m_lock again.
        if (brain && brain->enemy.get() && brain->get_reinforcements(0)) {
            m_state.caller = brain;
            return;
        }
    }
}

// One phase step per table entry, used or not.
void watchman_group_brain_unit::hand_out(bool choose_caller)
{
    const u32 n = members().size();
    // Four entries give a step of 25 and phases 12.5, 37.5, 62.5 and 87.5. If the second has no
    // enemy, the others keep theirs, as the loop header advances the phase even on continue. The
    // empty case avoids a division by zero.
    const float step = n == 0 ? empty_phase_step : 100.0f / float(n);
    float phase = step / 2;
    for (u32 i = 0; i < n; ++i, phase += step) {
        watchman_brain_unit* brain = member_brain(i);
        if (!brain || !brain->enemy.get())
            continue;
        brain->group_model(m_state.model, m_state.orbit_radius, phase);
        // Asked after the model is handed out, because a brain's answer depends on its being in
        // model 3. Clearing the request stops the asking at the first member that accepts, while
        // the rest still get their model and phase.
        if (choose_caller && brain->get_reinforcements(0)) {
            m_state.caller = brain;
            choose_caller = false;
        }
    }
}
