/*
 * Carries a line-of-sight test through three steps: process stores the inputs, start_job queues
 * the job, and update_mt casts the ray and publishes the answer. The in-flight count rises before
 * the query is deferred and falls at the job's last use of it. That keeps a new request from
 * overwriting inputs still being read.
 */
#include "ai/brain/is_visible_mt.h"

#include "ai/ai_types.h"
#include "ai/brain/base_brain_unit.h"
#include "core/math/urandom.h"
#include "core/threading/taskpool.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

threading::taskpool::job job_of(line_of_sight_query& query)
{
    return fastdelegate::MakeDelegate<&line_of_sight_query::update_mt>(&query);
}

} // namespace

void line_of_sight_query::process(const _vector& from, const _vector& to, const gtl::weak_ptr<uobject>& looker,
                               const gtl::weak_ptr<uobject>& target)
{
    const u32 now = engine.timing().engine_time();
    if (now < m_next_time || in_flight())
        return;
    // With bounds 100 and 200, a draw of 250 waits 100 + 250 % 100 = 150 ms. The bounds must
    // differ, as their span is the divisor.
    m_next_time = ai::deadline(now, m_min + urandom::game.draw() % (m_max - m_min));
    m_from = from;
    m_to = to;
    m_looker = looker;
    m_target = target;
    m_in_flight.fetch_add(1, std::memory_order_acq_rel);
    // A refused deferral runs no job, so the count is given back here; otherwise later requests
    // would keep returning early.
    if (!perception_world::instance().defer(this))
        m_in_flight.fetch_sub(1, std::memory_order_acq_rel);
}

void line_of_sight_query::start_job()
{
    if (g_entities)
        g_entities->ser_share(1);
    engine.pool().add(job_of(*this));
}

void line_of_sight_query::update_mt()
{
    m_blocker = nullptr;
    const _vec3<float> from = {m_from.x, m_from.y, m_from.z}, to = {m_to.x, m_to.y, m_to.z};
    const bool clear = base_brain_unit::is_visible(from, to, m_looker, m_target, &m_blocker);
    m_result.store(clear ? 1 : 0, std::memory_order_release);
    // The last touch of the query: its owner may go once the count drops.
    m_in_flight.fetch_sub(1, std::memory_order_acq_rel);
    if (g_entities)
        g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
}

void line_of_sight_query::withdraw()
{
    perception_world::instance().withdraw_job(this, job_of(*this), m_in_flight);
}
