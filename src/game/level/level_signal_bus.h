#pragma once
// level_signal_bus: the level's bus of named signals. Script graphs of
// different objects talk through it: a block subscribes a handler to a name on
// behalf of its graph; a block, a menu handler or the network raises the
// name (or its 32-bit id, the CRC-32 of the name), naming the sending graph
// and a scope, and every subscriber of the name whose graph is in scope is
// called at once, on the raising thread.
//
//   bus.subscribe(str_shared("door_open"), handler, graph);
//   bus.signal(str_shared("door_open"), sender, 1);   // sender's relatives
//   bus.unsubscribe(str_shared("door_open"), handler); // before it goes
//
// Scope (compare_parents): without a sender every subscriber hears it; with
// one, scope 0 reaches the sending graph's own subscribers, scope 1 also
// those whose objects are related to the sender's object by attachment
// (ancestor or descendant) or through a proxy that lists either of them.
//
// The table is sorted by name handle (node address, fixed for a run but not
// alphabetical); one name's subscriptions are contiguous and called in
// table order: a subscription made outside a dispatch goes before the older
// ones of its name. A dispatch never moves the table: subscriptions made
// meanwhile wait in a pending list that is sorted and merged in one pass
// when the outermost dispatch ends (each lands right after an older
// subscription of its name), and removals blank their entry, which the end
// of the outermost dispatch removes. A handler subscribed during a dispatch
// is not called until the next raise.
//
// Handlers are called without any check that their object lives: an object
// unsubscribes before it is destroyed; that also drops a subscription it
// made during a dispatch still running.
//
// Threads: any thread may raise, subscribe and unsubscribe. An owner-thread
// lock serialises them; the holder re-enters freely (handlers that raise or
// change subscriptions run under the lock of the outermost call), another
// thread spins until the outermost call returns, so a handler must not wait
// for another thread that uses the bus.

#include "core/containers/u_map.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/owner_spin_lock.h"
#include "core/types.h"

class uobject;
namespace vs {
class core;
}

class level_signal_bus {
public:
    using handler = fastdelegate::FastDelegate0<void>;

    struct signal_data {
        handler call;
        // The graph on whose behalf the handler was subscribed; may be null.
        vs::core* owner = nullptr;
    };
    using subscription = pair<str_shared, signal_data>;

    // At most this many subscriptions, the table's and the pending ones
    // together; one more is dropped with a "!" line.
    static constexpr u32 max_subscriptions = u_vector<subscription>::max_count;

    level_signal_bus() = default;
    level_signal_bus(const level_signal_bus&) = delete;
    level_signal_bus& operator=(const level_signal_bus&) = delete;

    void subscribe(const str_shared& name, const handler& call, vs::core* owner);
    // Removes the first subscription of the name whose handler equals
    // `call`; one made during the running dispatch is looked for after the
    // table's. False when there is none.
    bool unsubscribe(const str_shared& name, const handler& call);
    // Calls the name's subscribers that are in scope of the sender (null:
    // all of them).
    void signal(const str_shared& name, vs::core* sender, int scope);
    // The same for the first name in the table whose CRC-32 is `id` (0 for
    // the null name); another name with the same CRC is not reached.
    void signal(u32 id, vs::core* sender, int scope);

    // A signal raised by id on another machine of a network game, its
    // sending graph named by graph reference: the owning entity's id (no_id:
    // no sending graph), that entity's name (for messages only) and the
    // graph's place in the entity's list of graphs. A reference that names
    // no graph here (the entity is gone, or has no such graph) drops the
    // signal with a "!" line: peers may lag behind, so this is no error of
    // ours. Main thread (the network core's queues).
    void signal_received(u32 id, u16 entity, const str_shared& name, u16 graph_index, int scope);

    // The table as it stands, in calling order per name. Tests and tools.
    const u_vector<subscription>& table() const { return m_table.m_items; }
    u32 pending() const { return m_pending.size(); }

private:
    using by_name = pair_less_eq<less<str_shared>>;

    // The form u_batch_inserter merges into.
    struct sorted_table {
        u_vector<subscription> m_items;
    };

    u32 first_of(const str_shared& name) const;
    bool holds_name(u32 at, const str_shared& name) const;
    void signal_impl(u32 first, const str_shared& name, vs::core* sender, int scope);
    void close_dispatch();
    bool drop_pending(const str_shared& name, const handler& call);

    threading::owner_spin_lock m_lock;
    sorted_table m_table;
    u_batch_inserter<by_name, u_vector<subscription>> m_pending;
    s32 m_depth = 0;
    bool m_blanks = false;
};

// Whether a subscriber of graph `graph` hears a signal of `sender` in
// `scope` (the bus's scope rule above).
bool compare_parents(vs::core* graph, vs::core* sender, int scope);
// True when b refers to a living object that is a or is attached, at any
// depth, to a. An empty b is false.
bool find_upwards(const gtl::weak_ptr<uobject>& a, const gtl::weak_ptr<uobject>& b);
// True when a and b are related by attachment either way, or b is a proxy
// one of whose members is related to a in the same way (members that are
// proxies are expanded too; a proxy met again on the way is not).
bool find_complex(const gtl::weak_ptr<uobject>& a, const gtl::weak_ptr<uobject>& b);
