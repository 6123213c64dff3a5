/*
 * Keeps a body's place on the navigation graph current: its ground position, its connected region
 * and its kit agents. Binding a body resolves the position at once. Later updates stop early when
 * the body has hardly moved, take the position from the move agent when that already stands at the
 * point, and otherwise search the graph and create or move the agent. The accessibility questions
 * turn positions into regions and then ask the graph. Position, region and last point are set
 * together on success, so a failed search leaves them as they were.
 */
#include "ai/brain_unit.h"

#include "core/memory/intrusive_ptr.h"
#include "objects/base/ai_engine.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"

#include <atomic>
#include <cmath>

namespace uai {

namespace {

// The engine's shared random source: state * 214013 + 2531011, bits 16..30
// of the new state. Brains on several workers step it without a lock.
std::atomic<u32> retry_random{1};

u32 retry_delay()
{
    // From the starting state 1 the new state is 2745024, whose bits 16 to 30 are 41, so the first
    // wait is 41. Workers that load the same state draw equal waits.
    const u32 state = retry_random.load(std::memory_order_relaxed) * 214013u + 2531011u;
    retry_random.store(state, std::memory_order_relaxed);
    return ((state >> 16) & 0x7FFF) % 1000;
}

u32 now()
{
    return engine.timing().engine_time();
}

_vector position_of(const uobject& object)
{
    return {object.xform.c.x, object.xform.c.y, object.xform.c.z, 1};
}

} // namespace

brain_unit::~brain_unit()
{
    // m_owner is a plain pointer read here, so the body must outlive the brain or be unbound first
    // by a reset to null.
    delete_owner_agents();
}

void brain_unit::delete_owner_agents()
{
    if (m_owner && m_owner->agent)
        m_owner->delete_agents();
}

void brain_unit::construct(uobject* owner, ground::holder* holder)
{
    reset(owner, holder);
}

void brain_unit::reset(uobject* owner, const ground::holder* holder)
{
    const _vector point = owner ? position_of(*owner) : _vector{0, 0, 0, 0};
    reset(owner, holder, point, valid_y_offset(), max_multiplier());
}

void brain_unit::reset(uobject* owner, const ground::holder* holder, const _vector& point, float tolerance,
                       u32 multiplier)
{
    // Must run before m_owner changes, as it deletes the agents of the body bound until now. When
    // the same body is bound again, as on_moved does, this makes update_heavy create new agents at
    // the new place.
    delete_owner_agents();
    m_holder = holder;
    m_owner = owner;
    m_skip.object = owner;
    m_position.invalidate();
    // A wait left from the previous binding must not hold back this search.
    m_retry_time = 0;
    if (m_owner)
        update_heavy(point, tolerance, multiplier, 0, 0);
}

void brain_unit::on_moved()
{
    reset(m_owner, m_holder);
}

void brain_unit::forget_position()
{
    // No real point lies within 0.001 of this value, so the next update_light counts the body as
    // moved and resolves it.
    m_last_point = {none, none, none, none};
    m_position.invalidate();
    m_region = -1;
}

nav::iCollisionContext* brain_unit::slow_pathfind_cc() const
{
    return m_holder ? m_holder->pathfind_cc : nullptr;
}

nav::iCollisionContext* brain_unit::slow_move_cc() const
{
    return m_holder ? m_holder->move_cc : nullptr;
}

nav::agent_filter brain_unit::slow_avoid_cb() const
{
    return m_skip.filter();
}

void brain_unit::update_trackers()
{
    if (m_owner)
        update_light(position_of(*m_owner), valid_y_offset(), max_multiplier(), 0, 0);
}

bool brain_unit::graph_valid() const
{
    return m_holder && m_holder->mesh;
}

bool brain_unit::moved(const _vector& a, const _vector& b, float tolerance)
{
    // The height has its own, wider limit: with tolerance 1 a rise of 0.5 m is no move, while
    // 0.002 m across is one.
    return !(std::fabs(a.x - b.x) < 0.001f && std::fabs(a.z - b.z) < 0.001f &&
             std::fabs(a.y - b.y) < tolerance + 0.001f);
}

void brain_unit::region_from(const ground::pos& p)
{
    // Callers have checked m_holder and m_owner. The region is that of the pathfinding shape and
    // context, although update_heavy resolves the position with the move ones.
    m_holder->connected_region(m_region, p, slow_pathfind_cc(), m_owner->pathfind_shape(), m_owner, 1);
}

void brain_unit::update_light(const _vector& point, float tolerance, u32 multiplier, int forced, int keep_blocked)
{
    if (!m_holder) {
        forget_position();
        return;
    }
    if (!forced && !moved(point, m_last_point, tolerance))
        return;
    if (m_owner && m_owner->agent && !forced) {
        const nav::cPosition at = m_owner->agent->getPosition();
        const ground::pos agent_pos{at.x, at.y, at.cell};
        // The agent already stands at the point, so its position and cell are taken over without a
        // search and without regard to the retry wait.
        if (!moved(m_holder->position(agent_pos), point, tolerance)) {
            m_last_point = point;
            m_position = agent_pos;
            region_from(m_position);
            return;
        }
    }
    update_heavy(point, tolerance, multiplier, forced, keep_blocked);
}

bool brain_unit::update_heavy(const _vector& point, float tolerance, u32 multiplier, int forced, int keep_blocked)
{
    if (!m_holder || !m_owner || !(m_owner->is_alive() || m_owner->is_dying()))
        return false;
    // The second tolerance of a forced resolve is the base brain's 0.1 of it.
    const float tolerance2 = forced ? 0.1f * tolerance : tolerance;
    if (!m_holder->mesh)
        return false;
    nav::iShape* shape = m_owner->agent ? m_owner->agent->getShape() : m_owner->move_shape();
    // The wait holds back only a body that has an agent; one without is searched for on each
    // unforced call that gets here.
    if (!forced && m_owner->agent && now() < m_retry_time)
        return false;
    nav::iCollisionContext* cc = slow_move_cc();
    if (!cc)
        return false;
    const nav::agent_filter filter = slow_avoid_cb();
    // The search works on a copy, so a failure leaves m_position untouched.
    ground::pos resolved = m_position;
    bool found = m_holder->position(resolved, point, tolerance, cc, shape, multiplier, filter, tolerance2);
    // A position found but obstructed is exchanged for an unobstructed one, unless the caller
    // accepts blocked places; if there is none, the whole resolve fails.
    if (found && !keep_blocked && !m_holder->position_unobstructed(resolved, cc, shape, filter)) {
        resolved = m_holder->unobstructed_position(resolved, cc, shape, filter);
        found = resolved.valid();
    }
    if (!found) {
        m_retry_time = now() + retry_delay();
        return false;
    }
    m_last_point = point;
    m_position = resolved;
    region_from(m_position);
    if (m_owner->agent)
        m_holder->register_agent_move(m_owner->agent, m_position);
    else
        create_move_agent(m_position);
    return true;
}

nav::iAgent* brain_unit::create_move_agent(const ground::pos& at)
{
    if (!m_owner || !m_holder || !m_holder->mesh)
        return m_owner ? m_owner->agent : nullptr;
    // The agent is tested under the lock, so a second thread that waited here finds it made and
    // doesn't create another.
    gtl::intrusive_base::owner_lock hold(*m_owner);
    if (!m_owner->agent) {
        const ground::holder& graph = *m_holder;
        // The mesh is opened for direct changes only around the creation and closed again below;
        // an early return between the two would leave it open.
        graph.mesh->changes_allowed(true);
        m_owner->create_agents(graph.mesh, at);
        if (m_owner->obstacles[0])
            m_owner->fill_avoids(m_owner->obstacles[0], graph.avoid_os, m_owner->obstacles[1], at);
        if (m_owner->obstacles[1])
            graph.register_os_add(m_owner->obstacles[1], graph.avoid_cc);
        graph.register_agent_add(m_owner->agent, graph.npc_os);
        graph.mesh->changes_allowed(false);
    }
    return m_owner->agent;
}

void brain_unit::update_avoids()
{
    if (!m_owner || !m_holder || !m_owner->obstacles[0] || !m_owner->should_move_avoids())
        return;
    // Brings m_position up to date first, since the look ahead starts from it.
    update_trackers();
    const _vector here = position_of(*m_owner);
    const _vec3<float> v = m_owner->lin_vel();
    const _vector target = {here.x + 0.5f * v.x, here.y + 0.5f * v.y, here.z + 0.5f * v.z, 1};
    ground::pos ahead = ground::pos::invalid();
    const bool slow = v.x * v.x + v.y * v.y + v.z * v.z < 0.01f;
    // Below 0.1 m/s, or when the way ahead is blocked, the sets stay at the body's own position.
    // At 2 m/s along x the target is 1 m ahead.
    if (slow || !m_holder->check_direction(m_position, ahead, target, slow_move_cc(), m_owner->move_shape(),
                                           slow_avoid_cb()))
        ahead = m_position;
    for (nav::iObstacleSet* set : m_owner->obstacles)
        if (set)
            m_holder->register_os_move(set, ahead);
}

_vector brain_unit::slow_ground_normal()
{
    if (!m_holder || !m_owner)
        return {0, 1, 0, 0};
    update_light(position_of(*m_owner), valid_y_offset(), max_multiplier(), 0, 0);
    return m_position.valid() ? m_holder->normal(m_position) : _vector{0, 1, 0, 0};
}

bool brain_unit::region_of(const ground::pos& p, int move, int scripted, int& region) const
{
    // Shape and context must be of the same kind, both for moving or both for pathfinding. Callers
    // check m_holder and m_owner.
    nav::iShape* shape = move ? m_owner->move_shape() : m_owner->pathfind_shape();
    nav::iCollisionContext* cc = move ? slow_move_cc() : slow_pathfind_cc();
    return m_holder->connected_region(region, p, cc, shape, m_owner, scripted);
}

bool brain_unit::accessible(const ground::pos& from, const ground::pos& to, int ignore_groups, int move, int scripted,
                            cover_filter filter)
{
    // The start is resolved with scripted 0; the caller's value applies to the destination alone.
    int from_region = -1;
    if (!m_holder || !m_owner || !region_of(from, move, 0, from_region))
        return false;
    return accessible(from_region, to, ignore_groups, move, scripted, filter);
}

bool brain_unit::accessible(int from_region, const ground::pos& to, int ignore_groups, int move, int scripted,
                            cover_filter filter)
{
    int to_region = -1;
    if (!m_holder || !m_owner || !region_of(to, move, scripted, to_region))
        return false;
    return accessible(from_region, to_region, ignore_groups, move, filter);
}

bool brain_unit::accessible(int from_region, int to_region, int ignore_groups, int move, cover_filter filter)
{
    if (from_region == -1 || to_region == -1 || !m_holder || !m_owner)
        return false;
    // Within one region the answer is yes at once, without asking the cover groups, the closed
    // obstacles or the filter.
    if (from_region == to_region)
        return true;
    const u32 type = u32(move ? m_owner->move_shape_type() : m_owner->pathfind_shape_type());
    const u32 inner = move ? m_owner->move_inner_shape_type() : m_owner->pathfind_inner_shape_type();
    // Ignoring the groups drops both the allowed and the forbidden set; the closed obstacles still
    // count.
    const group_bits* allowed = ignore_groups ? nullptr : allow_cover_group_set();
    const group_bits* forbidden = ignore_groups ? nullptr : forbid_cover_group_set();
    return m_holder->accessible(from_region, to_region, move ? slow_move_cc() : slow_pathfind_cc(), obstacle_set(),
                                allowed, forbidden, nullptr, type, inner, filter);
}

} // namespace uai
