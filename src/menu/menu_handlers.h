#pragma once
// The named handlers that page and control records refer to ("on_activate",
// "on_click" ...): a table of (interned name, delegate) pairs kept sorted by
// the name's interned handle, so a lookup is one lower-bound search and
// compares no text.
//
// The first registration of a name wins: a second one leaves the table as
// it was. A name that is not registered finds nothing, and the hook that
// named it does nothing.
//
// Threads: filled by the menu manager's constructor before frames run;
// read by the game half afterwards. Not locked.

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace umainmenu {

template <class Delegate>
class handler_table {
public:
    struct entry {
        str_shared name;
        Delegate handler;
    };

    // False when the name is already registered, or when the table cannot
    // grow (its 65,535 entries; it keeps what it had).
    bool add(const str_shared& name, const Delegate& handler)
    {
        const u32 at = lower_bound(name);
        if (at < m_entries.size() && m_entries[at].name == name)
            return false;
        if (m_entries.size() >= max_entries)
            return false;
        return grown(m_entries.insert(at, entry{name, handler}), "menu handlers");
    }

    // The delegate of the name, or null.
    const Delegate* find(const str_shared& name) const
    {
        const u32 at = lower_bound(name);
        return at < m_entries.size() && m_entries[at].name == name ? &m_entries[at].handler : nullptr;
    }

    u32 size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

private:
    static constexpr u32 max_entries = 65535;

    u32 lower_bound(const str_shared& name) const
    {
        u32 low = 0, high = m_entries.size();
        while (low < high) {
            const u32 middle = (low + high) / 2;
            if (m_entries[middle].name < name)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    u_vector<entry> m_entries;
};

} // namespace umainmenu
