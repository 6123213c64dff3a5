#pragma once
// is_visible_mt<Min, Max>: a brain's asynchronous line-of-sight test
// between two points. process() queues the test on the engine's task pool
// at most once every Min to Max - 1 ms (a draw of the game's generator);
// the job (update_mt) answers from the looker to the target and keeps the
// object that blocks the line. Until the memory update brings the
// world's line test, a line between two living objects counts as clear.
//
// Its destruction (and withdraw) takes back a queued test through the task
// pool's blank, and waits for one that already runs: a test never runs on
// a destroyed brain.
//
// Threads: process() and withdraw() on the brain's thread; update_mt on a
// task-pool thread. The job reads the points and references and writes the
// result and the blocker while the brain's thread leaves them alone (it
// queues no second test while one is in flight); `m_in_flight` counts the
// queued and running tests (atomic).

#include <atomic>

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

class line_of_sight_query {
public:
    line_of_sight_query(u32 min_ms, u32 max_ms) : m_min(min_ms), m_max(max_ms) {}
    line_of_sight_query(const line_of_sight_query&) = delete;
    line_of_sight_query& operator=(const line_of_sight_query&) = delete;
    ~line_of_sight_query() { withdraw(); }

    // Queues a test unless it is too early or one is in flight.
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
