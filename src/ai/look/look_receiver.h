#pragma once
// The look manager's object query: the objects of interest near an NPC,
// gathered on the engine's task pool every 3.5 to 4.5 s. start() takes the
// owner and the centre and defers the query to the frame's safe point
// (ai/memory/perception_world.h), which queues it on the pool; update_mt
// asks the spatial database for the entities in a 10 m box around the
// centre (query mask 0x800) and keeps those that are interests: a body
// itself, any other object after its children; never the owner, nor what
// a body carries.
//
// withdraw() (and the destructor) takes back a deferred or queued query
// (the safe point's list, the task pool's blank) and waits for a running
// one: no query runs on a destroyed look manager.
//
// Threads: start, withdraw and objects() on the brain's thread; update_mt
// on a task-pool thread, holding a serial-job share of the entity
// registry. The job writes the list while the brain's thread leaves it
// alone (it reads it, and starts a new query, only while none is in
// flight); `m_in_flight` counts the deferred, queued and running queries.

#include <atomic>

#include "ai/memory/perception_world.h"
#include "core/containers/u_hvector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;
namespace uspatial {
class entity;
}

class look_receiver : private safe_point_job {
public:
    static constexpr float half_extent = 10.0f;
    static constexpr u32 query_mask = 0x800;

    look_receiver() = default;
    look_receiver(const look_receiver&) = delete;
    look_receiver& operator=(const look_receiver&) = delete;
    ~look_receiver() { withdraw(); }

    // A new query about `center`, unless one is in flight; the old list is
    // emptied first.
    void start(const gtl::weak_ptr<uobject>& owner, const _vector& center);
    void withdraw();
    void update_mt();

    bool in_flight() const { return m_in_flight.load(std::memory_order_acquire) != 0; }
    const _vector& center() const { return m_center; }
    // The objects the last query kept (empty while one is in flight).
    const u_hvector<gtl::weak_ptr<uobject>, 8>& objects() const;

private:
    void at_safe_point() override {}
    void start_job() override;
    // The entity's object, offered.
    bool append(uspatial::entity* entry);
    void do_append(uobject* object);

    _vector m_center = {0, 0, 0, 1};
    gtl::weak_ptr<uobject> m_owner;
    u_hvector<gtl::weak_ptr<uobject>, 8> m_objects;
    std::atomic<u32> m_in_flight{0};
};
