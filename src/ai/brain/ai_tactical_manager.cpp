// The tactical manager's queue of cover searches.

#include "ai/brain/ai_tactical_manager.h"

#include "ai/brain/base_brain_unit.h"
#include "core/threading/mutex.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"

// Registration appends weak references to the pending list, and the job's steps consume them in
// passes. A step either starts a pass, by swapping the pending list into the processing list, or
// carries on with the entry at the cursor, so the cursor is what ties one call to the next. A pass
// ends by emptying the processing list and fixing the earliest time of the next one. An NPC found
// in either list is refused, which keeps it to one entry at a time.
ai_tactical_manager& ai_tactical_manager::instance()
{
    static ai_tactical_manager manager;
    return manager;
}

void ai_tactical_manager::lock()
{
    for (;;) {
        // Must be reset on every round: a failed exchange writes the value it saw into expected.
        // Left at -1, the next round would exchange -1 for -1 and enter a lock that another thread
        // holds.
        s32 expected = 0;
        if (m_lock.compare_exchange_weak(expected, -1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        threading::spin_pause();
    }
}

bool ai_tactical_manager::holds(const list& entries, const uobject* npc)
{
    for (const gtl::weak_ptr<uobject>& each : entries)
        if (each.get() == npc)
            return true;
    return false;
}

bool ai_tactical_manager::register_cover_find(uobject* npc)
{
    if (!npc)
        return false;
    lock();
    const bool known = holds(m_pending, npc) || holds(m_processing, npc);
    const bool added = !known && m_pending.push_back(gtl::weak_ptr<uobject>(npc));
    unlock();
    return added;
}

bool ai_tactical_manager::exist_cover_find(const uobject* npc)
{
    if (!npc)
        return false;
    lock();
    const bool known = holds(m_pending, npc) || holds(m_processing, npc);
    unlock();
    return known;
}

u32 ai_tactical_manager::pending_count()
{
    lock();
    const u32 count = m_pending.size();
    unlock();
    return count;
}

void ai_tactical_manager::process_cover_find()
{
    do_process_cover_find();
    // Done here and not in the step, so the count drops on the step's early returns too. The
    // release order makes the step's writes visible to a thread that reads the count with acquire.
    if (g_entities)
        g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
}

bool ai_tactical_manager::start_pass()
{
    lock();
    std::swap(m_pending, m_processing);
    m_pending.clear();
    const bool any = !m_processing.empty();
    unlock();
    return any;
}

void ai_tactical_manager::end_pass(u32 now)
{
    // Those served may register again at once: only the running pass
    // refuses them.
    lock();
    m_processing.clear();
    unlock();
    m_cursor = no_pass;
    m_random = m_random * 214013u + 2531011u;
    // Bits 16 to 30 of the random state, modulo 100, give the 0 to 99 ms part. From the first
    // state, 1, the new state is 2745024, its upper bits are 41, and a pass ended at 1000 allows
    // the next at 1241. The sum is 64-bit so that it stops at the largest u32 instead of wrapping
    // to an early time.
    const u64 next = u64(now) + 200u + ((m_random >> 16) & 0x7FFFu) % 100u;
    m_next_pass_time = next > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(next);
}

void ai_tactical_manager::do_process_cover_find()
{
    const u32 now = engine.timing().engine_time();
    if (now < m_next_pass_time)
        return;
    if (m_cursor == no_pass) {
        if (!start_pass()) {
            // An empty queue also ends its pass, so it is looked at again only after the rest
            // time.
            end_pass(now);
            return;
        }
        m_cursor = 0;
    }
    // Only this job changes the processing list's entries between passes.
    uobject* npc = m_processing[m_cursor].get();
    // An entry whose NPC is gone, dead or without a brain still uses up its step.
    base_brain_unit* brain = npc && npc->is_alive() ? npc->base_brains() : nullptr;
    if (brain)
        brain->mt_cover_find();
    if (++m_cursor < m_processing.size())
        return;
    end_pass(now);
}

// ---- the shared evaluators ----------------------------------------------------------------------

#define SHARED_EVALUATOR(kind)                                                                                         \
    ai_cover_evaluator_##kind& ai_tactical_manager::calc_##kind()                                                      \
    {                                                                                                                  \
        static ai_cover_evaluator_##kind shared;                                                                       \
        return shared;                                                                                                 \
    }
SHARED_EVALUATOR(nearest)
SHARED_EVALUATOR(nearest_back_dir)
SHARED_EVALUATOR(dirrandom)
SHARED_EVALUATOR(hide)
SHARED_EVALUATOR(other_floor)
SHARED_EVALUATOR(nearenemy)
SHARED_EVALUATOR(inradius)
SHARED_EVALUATOR(inradius_historical)
SHARED_EVALUATOR(escape)
SHARED_EVALUATOR(random)
SHARED_EVALUATOR(around_self)
#undef SHARED_EVALUATOR
