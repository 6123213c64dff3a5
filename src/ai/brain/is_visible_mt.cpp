#include "ai/brain/is_visible_mt.h"

#include "ai/ai_types.h"
#include "core/math/urandom.h"
#include "core/threading/taskpool.h"
#include "objects/base/uobject.h"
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
    m_next_time = ai::deadline(now, m_min + urandom::game.draw() % (m_max - m_min));
    m_from = from;
    m_to = to;
    m_looker = looker;
    m_target = target;
    m_in_flight.fetch_add(1, std::memory_order_acq_rel);
    engine.pool().add(job_of(*this));
}

void line_of_sight_query::update_mt()
{
    const bool both = m_looker.get() && m_target.get();
    m_blocker = nullptr;
    m_result.store(both ? 1 : 0, std::memory_order_release);
    m_in_flight.fetch_sub(1, std::memory_order_acq_rel);
}

void line_of_sight_query::withdraw()
{
    if (!in_flight())
        return;
    const u32 blanked = engine.pool().blank(job_of(*this));
    m_in_flight.fetch_sub(blanked, std::memory_order_acq_rel);
    while (in_flight())
        engine.pool().help();
}
