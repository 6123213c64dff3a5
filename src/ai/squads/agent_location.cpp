/*
 * Holds the squad's danger locations and prices a move against them. Adding tells the concerned
 * members first, then merges the location into one at the same place or appends it. A penalty
 * query reduces the member to a bit, filters the list by that bit, weight and age, and sums what
 * location_penalty gives for the rest. Expired object locations can stay listed while their object
 * exists, but the query skips them. The cover check is separate: it reads only the member table
 * and the brains.
 */
#include "ai/squads/agent_location.h"

#include <cmath>

#include "ai/brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/memory/object_manager.h"
#include "ai/squads/brain_unit_group.h"
#include "ai/squads/squad_local.h"

namespace {

_vec3<float> point_of(const _vector& v)
{
    return {v.x, v.y, v.z};
}

bool same_point(const _vec3<float>& a, const _vec3<float>& b)
{
    constexpr float near = 0.001f;
    return std::fabs(a.x - b.x) <= near && std::fabs(a.y - b.y) <= near && std::fabs(a.z - b.z) <= near;
}

// Brings an angle into (-pi, pi]; 3.5 becomes about -2.783.
float wrapped(float radians)
{
    constexpr float pi = 3.14159265f, turn = 6.2831853f;
    while (radians > pi)
        radians -= turn;
    while (radians <= -pi)
        radians += turn;
    return radians;
}

// A heading as 65,536 steps of a turn, brought to (-pi, pi].
float heading(const _vec3<float>& d)
{
    const float yaw = d.x == 0 && d.z == 0 ? 0.0f : std::atan2(d.x, d.z);
    // The step through s32 lets a negative yaw wrap into u16: -1 gives -10430, then 55106, which
    // scales to about 5.283 and wraps back to about -1.
    return wrapped(float(u16(s32(yaw * 10430.378f))) * 9.58738e-5f);
}

// The end is inclusive: time 1000 with duration 5000 still counts at 6000 and is expired at 6001.
// The 64-bit sum keeps a huge duration from wrapping into the past.
bool expired(const danger_location& at, u32 now)
{
    return u64(now) > u64(at.time) + at.duration;
}

} // namespace

danger_object_location::danger_object_location(u32 time, u32 duration, float radius, float weight, u32 mask,
                                               u32 fade, uobject* object)
    : danger_location(time, duration, radius, weight, mask, fade), object(object)
{
}

bool danger_object_location::operator==(const uobject* other) const
{
    return other && object.get() == other;
}

// Duration plays no part here; the expiry test in penalty is what ends the cost of an object that
// still exists.
bool danger_object_location::useful() const
{
    return object.get() != nullptr;
}

_vec3<float> danger_object_location::position() const
{
    const uobject* live = object.get();
    return live ? squad_position(*live) : _vec3<float>{0, 0, 0};
}

bool danger_point_location::useful() const
{
    return !expired(*this, memory_now());
}

void agent_manager_location::add(const gtl::intrusive_ptr<danger_location>& location)
{
    if (!location)
        return;
    // Members are told of the location as it came in, even when it is then merged into a stored
    // one.
    if (m_squad) {
        const agent_manager_member& table = m_squad->members();
        for (u32 i = 0; i < table.size(); ++i)
            if ((location->mask & (1u << i)) && table.members[i].unit)
                table.members[i].unit->squad_danger_location_add(*location);
    }
    threading::scoped_lock hold(m_lock);
    const _vec3<float> at = location->position();
    for (gtl::intrusive_ptr<danger_location>& stored : m_locations) {
        if (!same_point(stored->position(), at))
            continue;
        // The stored weight and fade stay. The longer duration restarts from the new time: 5000 ms
        // stored at 1000, joined by 2000 ms at 3000, now runs until 8000.
        stored->mask |= location->mask;
        stored->time = location->time;
        stored->duration = stored->duration > location->duration ? stored->duration : location->duration;
        stored->radius = stored->radius > location->radius ? stored->radius : location->radius;
        return;
    }
    (void)m_locations.push_back(location);
}

void agent_manager_location::update()
{
    threading::scoped_lock hold(m_lock);
    for (u32 i = 0; i < m_locations.size();) {
        if (m_locations[i]->useful()) {
            ++i;
            continue;
        }
        m_locations.erase_fast(i);
    }
}

u32 agent_manager_location::size() const
{
    threading::scoped_lock hold(m_lock);
    return m_locations.size();
}

float agent_manager_location::penalty(const _vector& point, const uobject* member) const
{
    u32 index = 0;
    if (m_squad) {
        const agent_manager_member& table = m_squad->members();
        // An outsider gets the first bit past the table, for example 8 in a squad of three, which
        // matches masks such as 0xFFFFFFFF. An index of 32 or more gives 0, which matches nothing
        // and avoids an invalid shift.
        index = table.index_of(member);
        if (index == agent_manager_member::no_index)
            index = table.size();
    }
    const unsigned bit = index < 32 ? 1u << index : 0;
    // Without a member the move starts at the point itself, so it is too short to earn the
    // move-toward bonus.
    const _vector from = member ? member->xform.c : _vector{point.x, point.y, point.z, 1};
    return penalty(point, from, bit);
}

// With radius 4, weight 100 and distance 2, the base is 50. Halfway through a fade it is 25, and
// heading towards the danger adds 1000, since the bonus shrinks with neither distance nor fade.
float agent_manager_location::location_penalty(const danger_location& at, const move_to& move, u32 now) const
{
    const _vec3<float> danger = at.position();
    const float d2 = squad_squared(danger, move.to);
    // A radius of 0 also returns here, so the division below never sees it.
    if (d2 >= at.radius * at.radius)
        return 0;
    const float d = std::sqrt(d2);
    float fade = 0;
    if (at.fade) {
        fade = at.duration ? float(now - at.time) / float(at.duration) : 1.0f;
        fade = fade < 0 ? 0 : (fade > 1 ? 1 : fade);
    }
    float bonus = 0;
    if (move.long_enough && d > 1) {
        const float way = heading({danger.x - move.from.x, danger.y - move.from.y, danger.z - move.from.z});
        // The difference has to be wrapped: headings 3.0 and -3.0 differ by 6.0 but are only about
        // 0.28 apart. Anything under a quarter turn counts as moving towards the danger.
        if (std::fabs(wrapped(move.heading - way)) < 1.5707964f)
            bonus = 10 * at.weight;
    }
    return at.weight * ((at.radius - d) / at.radius) * (1 - fade) + bonus;
}

float agent_manager_location::penalty(const _vector& to, const _vector& from, unsigned mask) const
{
    const u32 now = memory_now();
    move_to move;
    move.to = point_of(to);
    move.from = point_of(from);
    move.long_enough = squad_squared(move.from, move.to) > 0.1f;
    // The move's heading is the same for every location.
    if (move.long_enough)
        move.heading = heading({move.to.x - move.from.x, move.to.y - move.from.y, move.to.z - move.from.z});
    float sum = 0;
    threading::scoped_lock hold(m_lock);
    for (const gtl::intrusive_ptr<danger_location>& at : m_locations) {
        // The weight test uses the magnitude, so a negative weight passes and lowers the sum.
        if (!(at->mask & mask) || std::fabs(at->weight) < 1e-7f || expired(*at, now))
            continue;
        sum += location_penalty(*at, move, now);
    }
    return sum;
}

int agent_manager_location::check_member_covers(uobject* npc, const ucover::cover& cover, float range) const
{
    // Without a squad, another member or an npc there is nobody to compete with, so the cover is
    // granted.
    if (!m_squad || m_squad->members().size() < 2 || !npc)
        return 1;
    const auto* npc_unit = m_squad->members().find(npc);
    uai::brain_unit* npc_brain = npc_unit && npc_unit->unit ? npc_unit->unit->squad_brain() : nullptr;
    const _vec3<float> at = point_of(cover.position), npc_at = squad_position(*npc);
    for (const squad_member& other : m_squad->members().members) {
        const uobject* body = other.object.get();
        const ucover::cover* held = other.cover.get();
        uai::brain_unit* brain = other.unit ? other.unit->squad_brain() : nullptr;
        if (body == npc || !body || !held || !brain)
            continue;
        const _vec3<float> held_at = point_of(held->position);
        if (squad_squared(held_at, at) > range * range)
            continue;
        // The other member's claim holds unless its squared distance to its own cover exceeds
        // npc's to the new one by more than 2. With npc at 9, a member at 10 keeps its claim and
        // one at 16 loses it.
        const bool nearer = squad_squared(npc_at, at) + 2 >= squad_squared(squad_position(*body), held_at);
        // An npc without a brain cannot trade covers, so a valid claim refuses it.
        if (nearer && brain->can_block_cover(cover) && !(npc_brain && npc_brain->can_change_cover_to(*held)))
            return 0;
    }
    return 1;
}

void agent_manager_location::load_active(u_archive& in, u16 version)
{
    (void)in, (void)version;
    threading::scoped_lock hold(m_lock);
}

void agent_manager_location::save_active(u_archive& out)
{
    (void)out;
    threading::scoped_lock hold(m_lock);
}
