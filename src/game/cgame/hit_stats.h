#pragma once
// hit_stats: recent damage per attacker, fading with time. The player keeps
// two, to know who hurt it lately; a kill hands its list to the die-info
// script triggers.
//
// Entries are in the order their attackers first hit; two references to
// one object are one entry. add stamps the engine time of the hit; update
// lowers every value and drops entries that faded out or whose attacker is
// gone.
//
// No lock: the owner adds and updates on one thread.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "objects/base/uobject_fwd.h"

class hit_stats {
public:
    struct hit_stat {
        gtl::weak_ptr<uobject> object;
        // Accumulated damage, fading with time.
        float value = 0;
        // Engine time of the last hit, in milliseconds.
        u32 time = 0;
    };

    // Adds the damage to the attacker's entry, or appends one. When the
    // list cannot grow (65,535 entries, or no memory) the hit replaces the
    // last entry; an empty list then records nothing.
    void add(const gtl::weak_ptr<uobject>& object, float damage);
    // Lowers every value by dt * rate; entries no longer above 0 or whose
    // attacker died are removed, the others keep their order.
    void update(float dt, float rate);

    const u_vector16<hit_stat>& stats() const { return m_stats; }

private:
    u_vector16<hit_stat> m_stats;
};
