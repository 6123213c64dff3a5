#pragma once
// The entries an NPC trigger keeps in the listener lists of bodies or
// brains (the host). A host's list holds a listener once, yet linking one
// trigger twice to a host must leave two entries (and one unlink removes
// both): so the trigger keeps one small entry object per link, each a
// listener that forwards to the trigger. An entry leaves its list when it
// is destroyed, so a trigger destroyed while linked is in no host's list
// afterwards; a host that goes first unlinks its entries (listener_list's
// destructor).
//
//   list_subscriptions<human, itrigger_wounded, entry> m_entries{&human::wounded_triggers};
//   m_entries.join(*body, this);    // do_link
//   m_entries.leave(*body);         // do_unlink
//
// Game thread, like the triggers that own them.

#include <memory>

#include "core/containers/u_vector.h"
#include "core/log/log.h"
#include "objects/vs/player_triggers.h"

namespace vs {

// Entry: a Listener with a constructor from the owner's pointer.
template <class Host, class Listener, class Entry>
class list_subscriptions {
public:
    using list_of = listener_list<Listener> Host::*;

    explicit list_subscriptions(list_of list) : m_list(list) {}
    // A clone stands in no list until it is linked.
    list_subscriptions(const list_subscriptions& other) : m_list(other.m_list) {}
    list_subscriptions& operator=(const list_subscriptions&) = delete;

    // One more entry for `owner` in the host's list.
    template <class Owner>
    void join(Host& body, Owner* owner)
    {
        auto entry = std::make_unique<record>(owner, &body);
        if (!((body.*m_list).add(entry.get())))
            return;
        if (!m_entries.push_back(std::move(entry)))
            rlog("! script trigger: no room for another subscription");
    }
    // Every entry in the host's list goes.
    void leave(const Host& body)
    {
        for (u32 i = 0; i < m_entries.size();) {
            if (m_entries[i]->body == &body)
                m_entries.erase_fast(i);
            else
                ++i;
        }
    }
    u32 size() const { return m_entries.size(); }

private:
    struct record final : Entry {
        template <class Owner>
        record(Owner* owner, const Host* body) : Entry(owner), body(body)
        {
        }
        const Host* body;
    };

    list_of m_list;
    u_vector<std::unique_ptr<record>> m_entries;
};

} // namespace vs
