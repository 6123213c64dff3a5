/*
 * Keeps subscriptions in a table sorted by name and calls handlers straight from it, without
 * moving an entry while a dispatch is open. Subscribing, unsubscribing and raising take m_lock,
 * and m_depth then decides whether a change touches the table now or is put off. A raise that
 * finds its name runs through signal_impl; the call that brings m_depth back to zero applies the
 * changes put off. Signals from the network first have their graph reference resolved, and the
 * scope functions at the end look only at objects, not at the table.
 */
#include "game/level/level_signal_bus.h"

#include "core/containers/u_hvector.h"
#include "core/log/log.h"
#include "objects/base/u_link.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/uobject_proxy.h"
#include "objects/vs/named_vs.h"
#include "objects/vs/vs_core.h"

namespace {

// An empty handler marks an entry that unsubscribe took out during a dispatch; its name stays, so
// the sort order and the run of equal names hold.
bool blank(const level_signal_bus::subscription& entry)
{
    return entry.second.call.empty();
}

void refuse(const str_shared& name)
{
    rlog("! level signals: no room for a subscription to '%s'", name.c_str());
}

} // namespace

// Gives table().size() when every name sorts below this one, so the result is an index to test
// with holds_name before use, though it is always a valid place to insert.
u32 level_signal_bus::first_of(const str_shared& name) const
{
    return lower_bound_index(table().data(), table().size(),
                             [&](const subscription& entry) { return entry.first < name; });
}

bool level_signal_bus::holds_name(u32 at, const str_shared& name) const
{
    return at < table().size() && table()[at].first == name;
}

void level_signal_bus::subscribe(const str_shared& name, const handler& call, vs::core* owner)
{
    threading::owner_spin_lock::holder hold(m_lock);
    // Pending entries count too, because close_dispatch later merges them into the same table.
    if (table().size() + m_pending.size() >= max_subscriptions) {
        refuse(name);
        return;
    }
    const subscription entry{name, {call, owner}};
    // Inserting at first_of puts the newcomer ahead of its namesakes: with names A, B, B a new B
    // goes to index 1. During a dispatch that would shift entries under the running loop, hence
    // the pending list.
    const bool added = m_depth > 0 ? m_pending.push_back(entry) : m_table.m_items.insert(first_of(name), entry);
    if (!added)
        refuse(name);
}

bool level_signal_bus::unsubscribe(const str_shared& name, const handler& call)
{
    threading::owner_spin_lock::holder hold(m_lock);
    for (u32 at = first_of(name); holds_name(at, name); ++at) {
        if (!(m_table.m_items[at].second.call == call))
            continue;
        // Running signal_impl loops hold indices into the table, so an erase here would make them
        // skip an entry or pass their end. Clearing the handler also keeps a later call for the
        // same handler from matching this entry again.
        if (m_depth > 0) {
            m_table.m_items[at].second.call.clear();
            m_blanks = true;
        } else {
            m_table.m_items.erase(at);
        }
        return true;
    }
    return drop_pending(name, call);
}

// A handler subscribed during the running dispatch is still in the pending
// list; its block may be on the way out, so it must not be merged later.
bool level_signal_bus::drop_pending(const str_shared& name, const handler& call)
{
    for (u32 at = 0; at < m_pending.size(); ++at) {
        const subscription& entry = m_pending.begin()[at];
        if (entry.first == name && entry.second.call == call) {
            m_pending.erase(at);
            return true;
        }
    }
    return false;
}

void level_signal_bus::signal(const str_shared& name, vs::core* sender, int scope)
{
    threading::owner_spin_lock::holder hold(m_lock);
    const u32 first = first_of(name);
    if (holds_name(first, name))
        signal_impl(first, name, sender, scope);
}

void level_signal_bus::signal(u32 id, vs::core* sender, int scope)
{
    threading::owner_spin_lock::holder hold(m_lock);
    // The table is sorted by name handle, not by CRC, so an id needs a linear search.
    for (u32 at = 0; at < table().size(); ++at) {
        if (table()[at].first.crc() == id) {
            // A copy, because close_dispatch may rearrange the table before signal_impl returns.
            const str_shared name = table()[at].first;
            signal_impl(at, name, sender, scope);
            return;
        }
    }
}

// Runs under the lock. Nothing is inserted into or erased from the table
// until the outermost dispatch ends, so the range stays fixed; an entry may
// be blanked meanwhile, so the handler is copied before it is called.
void level_signal_bus::signal_impl(u32 first, const str_shared& name, vs::core* sender, int scope)
{
    const u32 end = table().size();
    ++m_depth;
    for (u32 at = first; at < end && table()[at].first == name; ++at) {
        // The handler may blank its own entry while it runs; the copy stays whole. Entries blanked
        // earlier in this dispatch are passed over.
        const signal_data data = table()[at].second;
        if (!data.call.empty() && compare_parents(data.owner, sender, scope))
            data.call();
    }
    // A handler that raises a signal enters here again with m_depth at 2 or more; only the return
    // to 0 may move entries.
    if (--m_depth == 0)
        close_dispatch();
}

void level_signal_bus::close_dispatch()
{
    // Stable compaction: for a, blank, c the third entry moves to index 1 and the list is cut to
    // 2. Keeping the order keeps the table sorted, which the merge below and first_of rely on.
    if (m_blanks) {
        u32 kept = 0;
        u_vector<subscription>& items = m_table.m_items;
        for (u32 at = 0; at < items.size(); ++at) {
            if (blank(items[at]))
                continue;
            if (kept != at)
                items[kept] = std::move(items[at]);
            ++kept;
        }
        items.truncate(kept);
        m_blanks = false;
    }
    if (!m_pending.empty() && !m_pending.commit<0>(m_table)) {
        rlog("! level signals: no room to add %u subscriptions made during a signal", m_pending.size());
        m_pending.clear();
    }
}

// ---- signals from the network ----

namespace {

// Null when there is no registry, no such entity, or the index is past the entity's list of
// graphs.
vs::core* graph_of(u16 entity, u16 graph_index)
{
    uobject* owner = g_entities ? g_entities->e_find(entity).get() : nullptr;
    if (!owner)
        return nullptr;
    vs_callback_list graphs;
    owner->enum_vs(graphs);
    return graph_index < graphs.size() ? graphs[graph_index].graph : nullptr;
}

} // namespace

void level_signal_bus::signal_received(u32 id, u16 entity, const str_shared& name, u16 graph_index, int scope)
{
    vs::core* sender = nullptr;
    if (entity != uobject_link_base::no_id) {
        sender = graph_of(entity, graph_index);
        // Must return here: a null sender passed on to signal would count as no sender and reach
        // every subscriber of the name.
        if (!sender) {
            rlog("! level signals: signal %08x names script graph %u of entity %u '%s', which is not here; dropped",
                 id, graph_index, entity, name.c_str());
            return;
        }
    }
    signal(id, sender, scope);
}

// ---- scope ----

namespace {

gtl::weak_ptr<uobject> owning_object(vs::core* graph)
{
    uobject* owner = graph ? graph->owner() : nullptr;
    return owner ? owner->vs_parent() : gtl::weak_ptr<uobject>();
}

// A proxy listing itself, or proxies listing each other, would expand for
// ever; each proxy is expanded once per question.
class proxy_walk {
public:
    bool related(const gtl::weak_ptr<uobject>& a, const gtl::weak_ptr<uobject>& b)
    {
        // Both directions are tried, as either object may be the ancestor. This comes before any
        // expansion, so a proxy that is itself attached to a counts without its members.
        if (find_upwards(a, b) || find_upwards(b, a))
            return true;
        // Only b is expanded; a stays the same through the whole recursion.
        uobject* found = b.get();
        uobject_proxy* proxy = found ? found->dcast_uobject_proxy() : nullptr;
        if (!proxy || !enter(proxy))
            return false;
        for (u_link& member : proxy->members) {
            if (related(a, member.object()))
                return true;
        }
        return false;
    }

private:
    bool enter(uobject_proxy* proxy)
    {
        for (uobject_proxy* seen : m_seen) {
            if (seen == proxy)
                return false;
        }
        // When the list cannot grow, the proxy is treated as already seen and not expanded. The
        // recursion therefore still ends, at the price of a possible false answer.
        return grown(m_seen.push_back(proxy), "signal scope");
    }

    u_hvector<uobject_proxy*, 8> m_seen;
};

} // namespace

// A subscription without a graph hears only signals without a sender: a null graph has no owning
// object, so no relation can be found for it.
bool compare_parents(vs::core* graph, vs::core* sender, int scope)
{
    if (!sender || graph == sender)
        return true;
    if (scope == 0)
        return false;
    return find_complex(owning_object(graph), owning_object(sender));
}

bool find_upwards(const gtl::weak_ptr<uobject>& a, const gtl::weak_ptr<uobject>& b)
{
    // A dead a is no living object's ancestor. Parenting refuses cycles, so
    // the walk ends at a root.
    const uobject* target = a.get();
    if (!target)
        return false;
    for (const uobject* at = b.get(); at; at = at->parent.get()) {
        if (at == target)
            return true;
    }
    return false;
}

bool find_complex(const gtl::weak_ptr<uobject>& a, const gtl::weak_ptr<uobject>& b)
{
    proxy_walk walk;
    return walk.related(a, b);
}
