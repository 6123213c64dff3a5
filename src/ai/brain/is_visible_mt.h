#pragma once
// is_visible_mt<Min, Max>: a brain's asynchronous line-of-sight test
// between two points. process() asks for the test at most once every Min to
// Max - 1 ms (a draw of the game's generator); the test is deferred to the
// frame's safe point (ai/memory/perception_world.h), where it is queued on
// the engine's task pool, so that its ray meets the world while no object
// updates. The job (update_mt) casts one ray from the looker to the target
// (base_brain_unit::is_visible) and keeps the object that blocks the line;
// a looker or target gone meanwhile gives "not visible".
//
// Its destruction (and withdraw) takes back a deferred or queued test (the
// safe point's list, the task pool's blank), and waits for one that already
// runs: a test never runs on a destroyed brain.
//
// Threads: process() and withdraw() on the brain's thread; update_mt on a
// task-pool thread, holding a serial-job share of the entity registry. The
// job reads the points and references and writes the result and the
// blocker while the brain's thread leaves them alone (it asks for no second
// test while one is in flight); `m_in_flight` counts the deferred, queued
// and running tests (atomic).

#include <atomic>

#include "ai/memory/perception_world.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

class line_of_sight_query : private safe_point_job {
public:
    line_of_sight_query(u32 min_ms, u32 max_ms) : m_min(min_ms), m_max(max_ms) {}
    line_of_sight_query(const line_of_sight_query&) = delete;
    line_of_sight_query& operator=(const line_of_sight_query&) = delete;
    ~line_of_sight_query() { withdraw(); }

    // Asks for a test unless it is too early or one is in flight.
    void process(const _vector& from, const _vector& to, const gtl::weak_ptr<uobject>& looker,
                 const gtl::weak_ptr<uobject>& target);
    // The queued test blanked, a running one waited for.
    void withdraw();
    // The task-pool job.
    void update_mt();

    u32 result() const { return m_result.load(std::memory_order_acquire); }
    // The object that blocked the line of the last test; empty for none.
    const gtl::weak_ptr<uobject>& blocker() const { return m_blocker; }
    u32 next_time() const { return m_next_time; }
    bool in_flight() const { return m_in_flight.load(std::memory_order_acquire) != 0; }

private:
    // The points and references are already taken: the safe point only
    // queues the job.
    void at_safe_point() override {}
    void start_job() override;

    _vector m_from = {0, 0, 0, 1};
    _vector m_to = {0, 0, 0, 1};
    gtl::weak_ptr<uobject> m_looker;
    gtl::weak_ptr<uobject> m_target;
    gtl::weak_ptr<uobject> m_blocker;
    u32 m_next_time = 0;
    std::atomic<u32> m_result{0};
    std::atomic<u32> m_in_flight{0};
    const u32 m_min;
    const u32 m_max;
};

template <u32 Min, u32 Max>
class is_visible_mt : public line_of_sight_query {
    static_assert(Min < Max);

public:
    is_visible_mt() : line_of_sight_query(Min, Max) {}
};
