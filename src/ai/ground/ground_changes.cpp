// The graph's deferred changes: the six queues, their application once a
// frame under the entity registry's serial lock, and the refresh of the
// kit's preprocess on the task pool in packs of 16.

#include "ai/ground/ground_graph.h"

#include "ai/ground/ground_local.h"
#include "ai/ground/shape_pool.h"
#include "core/log/log.h"
#include "core/threading/taskpool.h"
#include "core/threading/thread.h"
#include "objects/base/ai_engine.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace ground {

namespace {

using guard = threading::scoped_lock<threading::spin_lock>;

// Clears (nulls) the entries older than `index` that `same` matches.
template <class T, class Same>
void clear_older(std::vector<T>& entries, size_t index, Same same)
{
    for (size_t i = 0; i < index; ++i)
        if (same(entries[i]))
            entries[i] = T{};
}

} // namespace

template <class T>
void graph::queue<T>::push(const T& entry) const
{
    guard hold(lock);
    if (entries.size() < max_queue)
        entries.push_back(entry);
    else
        entries.back() = entry;
}

// ---- registrations ----------------------------------------------------------

void graph::register_destroy(nav::iAgent* agent, nav::iObstacleSet* set, nav::iCollisionContext* context) const
{
    if (!agent && !set && !context)
        return;
    // From now on every filter skips it.
    if (agent)
        agent->user_data = going_mark;
    m_destroy.push({agent, set, context});
}

void graph::register_agent_move(nav::iAgent* agent, const pos& to) const
{
    if (agent)
        m_agent_moves.push({agent, to});
}

void graph::register_os_move(nav::iObstacleSet* set, const pos& to) const
{
    if (set)
        m_set_moves.push({set, to});
}

void graph::register_agent_update(nav::iAgent* agent) const
{
    if (agent)
        m_updates.push(agent);
}

void graph::register_agent_add(nav::iAgent* agent, nav::iObstacleSet* set) const
{
    m_membership.push({agent, set, 1});
}

void graph::register_agent_remove(nav::iAgent* agent, nav::iObstacleSet* set) const
{
    m_membership.push({agent, set, 0});
}

void graph::register_os_add(nav::iObstacleSet* set, nav::iCollisionContext* context) const
{
    m_set_additions.push({set, context});
}

std::array<u32, 6> graph::queue_sizes() const
{
    auto size = [](const auto& q) {
        guard hold(q.lock);
        return u32(q.entries.size());
    };
    return {size(m_destroy), size(m_agent_moves), size(m_set_moves), size(m_updates), size(m_membership),
            size(m_set_additions)};
}

// ---- avoidance agents ---------------------------------------------------------

nav::iShape* graph::avoid_shape(float radius, u32 vertices)
{
    if (!mesh || !m_inputs.kit)
        return nullptr;
    // Brains of several workers place their bodies' avoidance rings at once.
    guard hold(m_avoid_lock);
    auto at = std::lower_bound(m_avoid_shapes.begin(), m_avoid_shapes.end(), radius,
                               [](const avoid_entry& e, float r) { return e.radius < r; });
    if (at != m_avoid_shapes.end() && at->radius == radius)
        return at->shape;
    nav::iShape* shape = uai::create_shape_ex(m_inputs.kit, radius, vertices);
    if (shape)
        m_avoid_shapes.insert(at, {radius, shape});
    return shape;
}

nav::iAgent* graph::add_agent(nav::iObstacleSet* set, nav::iObstacleSet* second, const pos& at, float radius,
                              u32 vertices, float traverse_cost, const uobject* owner)
{
    if (std::fabs(traverse_cost) < 0.0000001f || !mesh || !set)
        return nullptr;
    nav::iShape* shape = avoid_shape(radius, vertices);
    nav::iAgent* agent = shape ? mesh->placeAgent(shape, kit(at)) : nullptr;
    if (!agent)
        return nullptr;
    agent->setTraverseCost(traverse_cost);
    agent->user_data = const_cast<uobject*>(owner);
    set->addAgent(agent, 1);
    if (g_uai_server) {
        g_uai_server->register_agent_add(agent, set);
        if (second)
            g_uai_server->register_agent_add(agent, second);
    }
    return agent;
}

// ---- the frame ------------------------------------------------------------------

void graph::on_frame_begin()
{
    if (mesh)
        mesh->changes_allowed(false);
}

void graph::on_frame_end()
{
    if (const u32 full = m_full_searches.exchange(0, std::memory_order_relaxed))
        rlog("~ ground: %u searches over covers or regions found no path with their vertex store full", full);
    const std::array<u32, 6> sizes = queue_sizes();
    const bool queued = std::any_of(sizes.begin(), sizes.end(), [](u32 n) { return n != 0; });
    if (mesh && (m_thing_count != 0 || queued)) {
        m_apply_jobs.fetch_add(1, std::memory_order_acq_rel);
        engine.pool().add(fastdelegate::MakeDelegate<&graph::apply_changes_mt>(this));
    }
}

void graph::apply_changes_mt()
{
    // A pool job, perhaps run by a job that holds a share of the serial
    // claim while it waits for its own jobs: waiting here for the claim
    // would wait on that share forever. While shares or the claim are held
    // the job goes back to the pool (a holder outside this job's stack ends
    // its hold; one inside it ends it once this job has returned).
    if (g_entities && g_entities->ser_jobs.load(std::memory_order_acquire) != 0) {
        engine.pool().add(fastdelegate::MakeDelegate<&graph::apply_changes_mt>(this));
        return;
    }
    apply_changes(1);
    m_apply_jobs.fetch_sub(1, std::memory_order_acq_rel);
}

void graph::add_task(const fastdelegate::FastDelegate<void()>& work)
{
    m_tasks_running.fetch_add(1, std::memory_order_acq_rel);
    engine.pool().add(work);
}

// The application step waits here with the registry's serial claim held
// alone, so it must not help the pool: a queued job that asks for a share
// of the claim (the frame's end job does) would wait on this thread for
// ever. The packs still queued are taken back and run here; the ones that
// other threads have started wait for nothing and end by themselves.
void graph::wait_for_tasks()
{
    threading::taskpool& pool = engine.pool();
    for (refresh_pack& pack : m_packs)
        if (pool.blank(fastdelegate::MakeDelegate<&refresh_pack::run>(&pack)) != 0)
            pack.run();
    while (m_tasks_running.load(std::memory_order_acquire) != 0)
        threading::yield(0);
}

void graph::wait_for_application()
{
    while (m_apply_jobs.load(std::memory_order_acquire) != 0)
        engine.pool().help();
    wait_for_tasks();
}

void graph::apply_changes(int from_task_pool)
{
    if (!mesh)
        return;
    if (from_task_pool && g_entities)
        g_entities->perform_deff_actions_ser();
    if (g_entities)
        g_entities->ser_lock("ground::graph::apply_changes");
    // The last frame's context refresh may still run.
    wait_for_tasks();
    mesh->changes_allowed(true);
    check_things();
    u32 changes = apply_membership();
    changes += apply_destructions();
    apply_set_moves();
    apply_agent_moves();
    collect_updates();
    refresh_agents();
    refresh_sets_and_contexts(changes != 0);
    if (!from_task_pool)
        wait_for_tasks();
    if (g_entities)
        g_entities->ser_unlock("ground::graph::apply_changes");
}

u32 graph::apply_membership()
{
    guard hold(m_membership.lock);
    std::vector<membership>& q = m_membership.entries;
    u32 changes = 0;
    for (size_t i = q.size(); i-- > 0;) {
        const membership e = q[i];
        if (!e.agent || !e.set)
            continue;
        const bool has = e.set->includes(e.agent);
        if (has && !e.add) {
            e.set->removeAgent(e.agent);
            ++changes;
        } else if (!has && e.add) {
            e.set->addAgent(e.agent, 0);
            ++changes;
        }
        clear_older(q, i, [&](const membership& m) { return m.agent == e.agent && m.set == e.set; });
        m_updates.push(e.agent);
    }
    q.clear();
    return changes;
}

u32 graph::apply_destructions()
{
    guard d(m_destroy.lock), am(m_agent_moves.lock), up(m_updates.lock), sm(m_set_moves.lock),
        sa(m_set_additions.lock);
    std::vector<destroy_entry>& q = m_destroy.entries;
    u32 changes = 0;
    for (size_t i = q.size(); i-- > 0;) {
        destroy_entry e = q[i];
        if (nav::iAgent* agent = e.agent) {
            clear_older(q, i, [agent](const destroy_entry& x) { return x.agent == agent; });
            std::erase_if(m_agent_moves.entries, [agent](const agent_move& m) { return m.agent == agent; });
            std::erase(m_updates.entries, agent);
            agent->destroy();
            ++changes;
        }
        if (nav::iObstacleSet* set = e.set) {
            clear_older(q, i, [set](const destroy_entry& x) { return x.set == set; });
            std::erase_if(m_set_moves.entries, [set](const set_move& m) { return m.set == set; });
            std::erase_if(m_set_additions.entries, [set](const set_addition& m) { return m.set == set; });
            destroy_os(set);
            ++changes;
        }
        if (nav::iCollisionContext* context = e.context) {
            clear_older(q, i, [context](const destroy_entry& x) { return x.context == context; });
            std::erase_if(m_set_additions.entries, [context](const set_addition& m) { return m.context == context; });
            destroy_cc(context);
            ++changes;
        }
    }
    q.clear();
    std::vector<set_addition>& adds = m_set_additions.entries;
    for (size_t i = adds.size(); i-- > 0;)
        if (adds[i].set && adds[i].context) {
            adds[i].context->addObstacleSet(adds[i].set);
            ++changes;
        }
    adds.clear();
    return changes;
}

void graph::apply_set_moves()
{
    guard hold(m_set_moves.lock);
    std::vector<set_move>& q = m_set_moves.entries;
    for (size_t i = q.size(); i-- > 0;) {
        const set_move e = q[i];
        if (!e.set)
            continue;
        clear_older(q, i, [&](const set_move& m) { return m.set == e.set; });
        // The kit moves a set by an offset: the avoidance sets' agents are
        // centred on their body, so the first agent gives where it stands.
        nav::iAgent* first = e.set->getAgent(0);
        if (!first)
            continue;
        const nav::cPosition at = first->getPosition();
        if (e.set->moveTo(e.to.x - at.x, e.to.y - at.y))
            for (u32 a = 0; a < e.set->getNumberOfAgents(); ++a)
                m_updates.push(e.set->getAgent(a));
    }
    q.clear();
}

void graph::apply_agent_moves()
{
    guard hold(m_agent_moves.lock);
    std::vector<agent_move>& q = m_agent_moves.entries;
    for (size_t i = q.size(); i-- > 0;) {
        const agent_move e = q[i];
        if (!e.agent)
            continue;
        e.agent->moveTo(kit(e.to));
        clear_older(q, i, [&](const agent_move& m) { return m.agent == e.agent; });
        m_updates.push(e.agent);
    }
    q.clear();
}

void graph::collect_updates()
{
    guard hold(m_updates.lock);
    std::vector<nav::iAgent*>& q = m_updates.entries;
    m_agent_count = 0;
    size_t left = q.size();
    for (; left > 0; --left) {
        nav::iAgent* agent = q[left - 1];
        if (!agent)
            continue;
        if (m_agent_count == agent_array_size)
            break;
        m_agent_array[m_agent_count++] = agent;
        std::replace(q.begin(), q.begin() + std::ptrdiff_t(left - 1), agent, static_cast<nav::iAgent*>(nullptr));
    }
    // What the array could not take waits for the next frame.
    q.resize(left);
    std::erase(q, nullptr);
}

bool graph::slot_selected(const internal_shape& slot, bool structural) const
{
    if (structural)
        return slot.maintained != 0;
    return std::atomic_ref<u32>(slot.collision_used).load(std::memory_order_relaxed) != 0 ||
           std::atomic_ref<u32>(slot.path_used).load(std::memory_order_relaxed) != 0;
}

void graph::refresh_pack::run()
{
    graph& g = *owner;
    const auto slots = [&g](auto&& refresh) {
        for (const internal_shape& slot : g.m_shapes)
            if (g.slot_selected(slot, g.m_structural))
                refresh(slot.shape);
    };
    const u32 end = std::min<u32>(first + pack_size, count);
    for (u32 i = first; i < end; ++i)
        switch (kind) {
        case agents:
            for (const internal_shape& slot : g.m_shapes)
                if (slot.maintained)
                    g.m_agent_array[i]->updateCollisionPreprocess_Unsafe();
            break;
        case sets:
            slots([&](const nav::iShape* shape) { g.m_pack_sets[i]->updateCollisionPreprocessFor_Unsafe(shape); });
            break;
        case collision_contexts:
            slots([&](const nav::iShape* shape) {
                g.m_collision_list[i]->updateCollisionPreprocessFor_Unsafe(shape);
            });
            break;
        case pathfind_contexts:
            slots([&](const nav::iShape* shape) {
                g.m_pathfind_list[i]->updatePathfindingPreprocessFor_Unsafe(shape);
            });
            break;
        }
    g.m_tasks_running.fetch_sub(1, std::memory_order_acq_rel);
}

void graph::queue_packs(u32 kind, u32 count)
{
    for (u32 first = 0; first < count; first += pack_size)
        m_packs.push_back({this, kind, first, count});
}

void graph::start_packs()
{
    for (refresh_pack& pack : m_packs)
        add_task(fastdelegate::MakeDelegate<&refresh_pack::run>(&pack));
}

void graph::refresh_agents()
{
    m_packs.clear();
    queue_packs(refresh_pack::agents, m_agent_count);
    start_packs();
    wait_for_tasks();
}

void graph::refresh_sets_and_contexts(bool structural)
{
    m_structural = structural;
    {
        guard hold(m_sets_lock);
        m_pack_sets = m_sets;
    }
    m_packs.clear();
    queue_packs(refresh_pack::sets, u32(m_pack_sets.size()));
    start_packs();
    wait_for_tasks();
    mesh->changes_allowed(false);
    // The packs live until the next application step waits for them.
    m_packs.clear();
    m_packs.reserve((m_collision_list.size() + m_pathfind_list.size()) / pack_size + 2);
    queue_packs(refresh_pack::collision_contexts, u32(m_collision_list.size()));
    queue_packs(refresh_pack::pathfind_contexts, u32(m_pathfind_list.size()));
    start_packs();
}

} // namespace ground
