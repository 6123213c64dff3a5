#pragma once
// feel_manager: the base of a brain's sensor managers (visual, sound and
// hit memory): it holds the brain's memory manager between construct and
// destroy. event_notifier: the one registry through which visual memories
// subscribe their debug drawing (event id 0); nothing fires events, so the
// registry only keeps the subscriptions in step with the memories' lives.
//
//   notifier().subscribe(0, delegate);     // a visual memory's construct
//   notifier().unsubscribe(0, delegate);   // its destroy
//
// Threads: a feel_manager as its memory's (the memory job and the brain
// while no job runs). event_notifier's entries are read and written under
// its spin lock, from any thread.

#include "core/containers/u_vector.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/mutex.h"
#include "core/types.h"

class uobject;
class base_memory_manager;

class feel_manager {
public:
    virtual ~feel_manager() = default;
    virtual void construct(base_memory_manager* memory) { m_memory = memory; }
    virtual void destroy() { m_memory = nullptr; }
    base_memory_manager* memory() const { return m_memory; }
    // The memory's object (the NPC); null before construct and after destroy.
    uobject* owner() const;

private:
    base_memory_manager* m_memory = nullptr;
};

class event_notifier {
public:
    using handler = fastdelegate::FastDelegate<void(void*)>;

    // Appends the handler to the entry of `id`, making the entry when new.
    // False when a list cannot grow.
    bool subscribe(int id, const handler& h);
    // Removes exactly that handler (object and function) from the entry.
    void unsubscribe(int id, const handler& h);
    u32 subscribers(int id) const;

private:
    struct entry {
        int id = 0;
        u_vector<handler> handlers;
    };
    mutable threading::spin_lock m_lock;
    u_vector<entry> m_entries;
};

// The one notifier, made on first use and destroyed at exit.
event_notifier& notifier();
