#pragma once
// uskeleton::mtls: the material table of a skeletal model: pairs of (model
// material id, game material), globally and per material set.
//
// find(id, set) answers the set's material for the id when the set exists
// and maps the id to a material other than none, else the global one, else
// none (0xFFFF). Each list is searched from its middle: pairs before the
// middle when the id lies below the middle pair's id, else the pairs from
// the middle on, in order. Immutable once loaded: any thread.

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace uskeleton {

template <class T>
class mtls {
public:
    static constexpr T none = T(~T(0));

    struct entry {
        T id;
        T material;
    };
    using list = u_vector<entry>;

    T find(T id, u32 set) const
    {
        if (set < sets.size()) {
            T found = find_in(sets[set], id);
            if (found != none)
                return found;
        }
        return find_in(global, id);
    }

    list global;
    u_vector<list> sets;
    // The name of each set, in step with sets (empty for sets without one).
    u_vector<str_shared> set_names;

private:
    static T find_in(const list& pairs, T id)
    {
        const u32 count = pairs.size();
        if (!count)
            return none;
        const u32 middle = count / 2;
        const u32 from = id < pairs[middle].id ? 0 : middle;
        const u32 to = id < pairs[middle].id ? middle : count;
        for (u32 i = from; i < to; ++i)
            if (pairs[i].id == id)
                return pairs[i].material;
        return none;
    }
};

} // namespace uskeleton
