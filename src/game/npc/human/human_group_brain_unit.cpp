// The squad brain of armed humans: the threat position, the combat
// actions' squad cooldowns, the search roles and the common combat's
// spatial questions.

#include "game/npc/human/human_group_brain_unit.h"

#include <algorithm>
#include <cmath>

#include "ai/cover/ucover.h"
#include "ai/squads/agent_explosive.h"
#include "ai/tasks/common_combat_task.h"
#include "ai/tasks/human_tasks.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/npc/human/human_group_local.h"
#include "objects/base/base_npc.h"
#include "objects/base/human.h"

namespace {

// A NaN coordinate would make each later distance comparison come out false, so a loaded position
// has to pass for all three components.
bool finite(const _vec3<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

// ---- members ------------------------------------------------------------------------------------

human_brain_unit* human_group_brain_unit::human_brain_of(const squad_member& member)
{
    // Null covers an object that is gone, one that is no human, the player and a body without a
    // human brain. Callers read null as "skip this member".
    uobject* object = member.object.get();
    if (!object || !object->dcast_human() || object->dcast_cplayer())
        return nullptr;
    base_brain_unit* brain = object->base_brains();
    return brain ? brain->is_human_brains() : nullptr;
}

bool human_group_brain_unit::alive_and_fit(const human_brain_unit& brain)
{
    // The owner is tested here, so callers that passed this check may use brain.owner() without
    // testing it again.
    uobject* self = brain.owner();
    const base_npc* body = self ? self->dcast_base_npc() : nullptr;
    return body && body->health > 0 && !brain.wounded();
}

bool human_group_brain_unit::knows_threat(const human_brain_unit& brain)
{
    // The flag alone is not enough: the threat's object can be gone while has_threat is still set.
    return brain.has_threat && brain.threat.object.get();
}

// Works on the brain's own threat record, so two members may give different positions for the same
// enemy. Callers make sure first that the threat object exists.
_vec3<float> human_group_brain_unit::felt_threat(human_brain_unit& brain)
{
    return brain.threat_feel_pos(&brain.threat);
}

_vec3<float> human_group_brain_unit::position_of(const human_brain_unit& brain)
{
    return human_group::point_of(brain.owner()->xform.c);
}

// Member order decides whose statics supply the squad's cooldowns, so they can change when the
// first human member leaves.
const human_brain_unit* human_group_brain_unit::first_human() const
{
    for (const squad_member& member : members().members)
        if (const human_brain_unit* brain = human_brain_of(member))
            return brain;
    return nullptr;
}

// Both bounds are inclusive. The record comes back writable from a const method because the search
// hands out roles through it.
squad_member* human_group_brain_unit::first_with_roles(u32 low, u32 high) const
{
    for (squad_member& member : members().members)
        if (human_group::is_role(member.search_role, low, high))
            return &member;
    return nullptr;
}

// ---- saves --------------------------------------------------------------------------------------

void human_group_brain_unit::load_active(u_archive& in, u16 version)
{
    base_group_brain_unit::load_active(in, version);
    // Same order as save_active: the flag says whether a position follows, so reading one without
    // the flag would shift the rest of the archive.
    threat_valid = in.r_bool(0, "_threat_valid");
    if (threat_valid)
        threat_pos = in.r_vec3f(0, "_threat_pos");
    // A stream can read without an error and still hold NaN or infinity, hence both tests.
    // Dropping the flag makes threat_nearest fall back on what members feel.
    if (in.failed() || (threat_valid && !finite(threat_pos))) {
        rlog("! squad %s: damaged threat position, none kept", name.c_str());
        threat_valid = false;
        threat_pos = {0, 0, 0};
    }
}

void human_group_brain_unit::save_active(u_archive& out)
{
    base_group_brain_unit::save_active(out);
    out.w_bool(0, "_threat_valid", "bool", threat_valid);
    if (threat_valid)
        out.w_vec3f(0, "_threat_pos", "vec3f", threat_pos);
}

void human_group_brain_unit::update1()
{
    base_group_brain_unit::update1();
    update_search();
    update_common_combat();
}

// ---- the common combat's spacing ----------------------------------------------------------------

common_combat_task* human_group_brain_unit::open_combat_of(human_brain_unit& brain)
{
    common_combat_task* task = brain.common_combat_task();
    // A task that exists but is not the running one counts as no open combat.
    return task && task->is_active() ? task : nullptr;
}

void human_group_brain_unit::update_common_combat()
{
    for (const squad_member& member : members().members) {
        human_brain_unit* brain = human_brain_of(member);
        const common_combat_task* task = brain ? open_combat_of(*brain) : nullptr;
        // Members that fail this test are not visited, so their precond_cc_blocked keeps its last
        // value.
        if (task && brain->enemy.get())
            update_spacing_of(*brain, *task);
    }
}

void human_group_brain_unit::update_spacing_of(human_brain_unit& brain, const common_combat_task& task)
{
    // Cleared first and set again by the first mate found in the sector, so the bit shows this
    // pass only and clears once the mate has moved away.
    brain.preconds.reset(ai::precond_cc_blocked);
    const _vec3<float> self = position_of(brain);
    for (const squad_member& member : members().members) {
        human_brain_unit* mate = human_brain_of(member);
        if (!mate || !open_combat_of(*mate))
            continue;
        const _vec3<float> at = position_of(*mate);
        // The offset is mate minus self in world axes; turning it into a sector is left to the
        // task.
        if (task.in_blocked_sector({at.x - self.x, at.y - self.y, at.z - self.z})) {
            brain.preconds.set(ai::precond_cc_blocked);
            return;
        }
    }
}

// ---- combat actions -----------------------------------------------------------------------------

bool human_group_brain_unit::select_combat_action(u32 type)
{
    // The first human's group_cooldowns[0] is used here whatever the type. The type's own cooldown
    // is written by start_combat_action and replaces it.
    const human_brain_unit* first = first_human();
    if (type >= combat_action_types || !first)
        return false;
    const u32 now = human_group::now_ms();
    std::atomic<u32>& timeout = ca_group_timeouts[type];
    // A failed exchange reloads `seen`, so the loser tests again against the winner's deadline.
    // With now 10000 and a cooldown of 2000, the first worker stores 12000; the second then sees
    // 10000 < 12000 and is refused. A spurious failure of the weak exchange just goes round again.
    u32 seen = timeout.load(std::memory_order_relaxed);
    // Members select from several workers: only one of them wins the slot.
    do {
        if (now < seen)
            return false;
    } while (!timeout.compare_exchange_weak(seen, ai::deadline(now, first->statics.group_cooldowns[0]),
                                            std::memory_order_acq_rel, std::memory_order_relaxed));
    return true;
}

void human_group_brain_unit::set_timeout(u32 type, u32 delay)
{
    // A plain store: the new deadline replaces the old one even when the old one lay further
    // ahead.
    if (type < combat_action_types)
        ca_group_timeouts[type].store(ai::deadline(human_group::now_ms(), delay), std::memory_order_release);
}

void human_group_brain_unit::start_combat_action(u32 type)
{
    u32 delay = 0;
    // Without a human member or with a type past 7 the lookup fails and the timeout stays
    // untouched.
    if (find_ca_timeout(type, delay))
        set_timeout(type, delay);
}

// Starts the cooldown over, so it counts from the end of the action and not from its start.
void human_group_brain_unit::finish_combat_action(u32 type) { start_combat_action(type); }

void human_group_brain_unit::cancel_combat_action(u32 type)
{
    // Time 0 is never ahead of now, so the next select_combat_action of this type passes at once.
    if (type < combat_action_types)
        ca_group_timeouts[type].store(0, std::memory_order_release);
}

bool human_group_brain_unit::find_ca_timeout(u32 type, u32& out) const
{
    // `out` is written only on success; callers must not read it after false.
    const human_brain_unit* first = first_human();
    if (type >= combat_action_types || !first)
        return false;
    // Type 7 has no cooldowns of its own: type 6's.
    out = first->statics.group_cooldowns[type == 7 ? 6 : type];
    return true;
}

u32 human_group_brain_unit::ca_group_timeout(u32 type) const
{
    // A type out of range reads as 0, the same as a type with no cooldown running.
    return type < combat_action_types ? ca_group_timeouts[type].load(std::memory_order_acquire) : 0;
}

// ---- the common combat's questions --------------------------------------------------------------

human* human_group_brain_unit::threat_nearest() const
{
    // Without a squad position, the first fit member who knows a threat supplies the reference,
    // and later members are measured against that same point. Members listed before it are passed
    // over.
    bool have_reference = threat_valid;
    _vec3<float> reference = threat_pos;
    human* best = nullptr;
    float best_sq = threat_range_sq;
    for (const squad_member& member : members().members) {
        human_brain_unit* brain = human_brain_of(member);
        if (!brain || !alive_and_fit(*brain))
            continue;
        if (!have_reference) {
            if (!knows_threat(*brain))
                continue;
            reference = felt_threat(*brain);
            have_reference = true;
        }
        const float d2 = human_group::distance_sq(position_of(*brain), reference);
        // The strict comparison leaves out a member exactly at the range limit and lets the
        // earlier one win a tie.
        if (d2 < best_sq) {
            best_sq = d2;
            best = brain->owner()->dcast_human();
        }
    }
    return best;
}

bool human_group_brain_unit::threat_nearest(const human& h) const
{
    base_brain_unit* base = const_cast<human&>(h).base_brains();
    human_brain_unit* own = base ? base->is_human_brains() : nullptr;
    // With a squad position `h` needs no brain of its own. Without one, its own threat is the only
    // reference, and not knowing any means false. This test also guards the *own below.
    if (!threat_valid && (!own || !knows_threat(*own)))
        return false;
    const _vec3<float> reference = threat_valid ? threat_pos : felt_threat(*own);
    const float own_sq = human_group::distance_sq(human_group::point_of(h.xform.c), reference);
    for (const squad_member& member : members().members) {
        human_brain_unit* brain = human_brain_of(member);
        if (!brain || brain == own || !alive_and_fit(*brain))
            continue;
        // Only a strictly nearer member beats `h`, so two at equal distance both get true. Unlike
        // the other overload, no range limit applies.
        if (human_group::distance_sq(position_of(*brain), reference) < own_sq)
            return false;
    }
    return true;
}

bool human_group_brain_unit::is_sector_blocked(const _vec3<float>& position, const base_npc* self, float radius,
                                               float speed) const
{
    for (const squad_member& member : members().members) {
        const human_brain_unit* brain = human_brain_of(member);
        const uobject* body = brain ? brain->owner() : nullptr;
        if (!body || body == self)
            continue;
        // Compared in squares to save the root: with radius 2, a member 1.9 m away gives 3.61 < 4
        // and goes on to the speed test. Health is not looked at, unlike in threat_nearest.
        if (human_group::distance_sq(human_group::point_of(body->xform.c), position) >= radius * radius)
            continue;
        const _vec3<float> v = body->lin_vel();
        if (v.x * v.x + v.y * v.y + v.z * v.z < speed * speed)
            return true;
    }
    return false;
}

s32 human_group_brain_unit::calculate_sector(const _vec3<float>& from, const _vec3<float>& to)
{
    const float dx = to.x - from.x, dz = to.z - from.z;
    // Adding pi moves atan2's result into 0 to 2 pi, and 0.1963 is about 2 pi / 32. Two points on
    // one vertical line have no direction and take pi.
    const float angle = dx == 0 && dz == 0 ? 3.14159265f : std::atan2(dx, dz) + 3.14159265f;
    // Height counts in the distance though not in the direction. The band keeps its fraction: 12 m
    // gives 1.4, under 5 m gives 0, from 20 m on it stays 3.
    const float band = std::clamp((std::sqrt(human_group::distance_sq(from, to)) - 5.0f) / 5.0f, 0.0f, 3.0f);
    // A point 12 m along +x has angle 4.712, step 24, and 24 * 1.4 = 33.6 gives 33. Within 5 m the
    // code is 0 for all directions.
    return s32(float(s32(angle / 0.1963f)) * band);
}

// ---- the search's roles -------------------------------------------------------------------------

human* human_group_brain_unit::search_get_leader() const
{
    const squad_member* leader = first_with_roles(role_leader, role_leader_last);
    uobject* object = leader ? leader->object.get() : nullptr;
    return object ? object->dcast_human() : nullptr;
}

human* human_group_brain_unit::approach_get_leader() const
{
    const squad_member* approacher = first_with_roles(role_approacher, role_approacher);
    uobject* object = approacher ? approacher->object.get() : nullptr;
    return object ? object->dcast_human() : nullptr;
}

u32 human_group_brain_unit::search_get_followers() const
{
    // Counts by role alone, without asking whether the object still exists; search_add_followers
    // holds the squad to two followers with this number.
    u32 count = 0;
    for (const squad_member& member : members().members)
        count += human_group::is_role(member.search_role, role_single_follower, role_follower_last) ? 1 : 0;
    return count;
}

void human_group_brain_unit::search_get_followers(u_vector<gtl::weak_ptr<uobject>>& out) const
{
    // Old contents are dropped first. The entries are weak, so a reader has to test each one
    // before use.
    out.clear();
    for (const squad_member& member : members().members)
        if (human_group::is_role(member.search_role, role_single_follower, role_follower_last))
            (void)grown(out.push_back(member.object), "squad's followers");
}

bool human_group_brain_unit::good4search(const human_brain_unit* brain) const
{
    // Despite its name, in_black_list is a time: the earliest moment the member may search again,
    // pushed ahead by raise_next_search.
    search_task* task = brain ? const_cast<human_brain_unit*>(brain)->human_search_task() : nullptr;
    const u32 now = human_group::now_ms();
    // During the slow step the base has not stamped this run yet: the
    // stamp is the previous run's.
    return task && now >= task->in_black_list && brain->can_goto_search() &&
           task->should_update_search(last_slow_update) && task->time_go_search_passed();
}
