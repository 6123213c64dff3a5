#pragma once
// agent_manager_explosive: explosives about to go off near a squad. The
// members' object memories register each lit explosive they remember
// once; it endangers the squad until its safe time (each registration
// extends it by the time the explosive has left plus a delay) and becomes
// a danger location the members avoid until it goes off. Five times a
// second every alive member's entry records the nearest explosive it sees.
//
// Threads: the members' memory jobs register, the squad's job reacts; both
// under the list's spin lock. The danger location is added after the lock
// is released (the location manager takes its own).

#include "ai/memory/memory_brain.h"
#include "ai/squads/agent_manager.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/types.h"

class u_archive;
class uobject;
struct squad_member;

struct danger_explosive {
    gtl::weak_ptr<uobject> explosive;
    // When it was registered.
    u32 time = 0;
};

// The members' object memories reach it as their squad's explosive watch.
class agent_manager_explosive : public agent_manager, public squad_explosives {
public:
    // The time left in ms until the explosive goes off, from the end of
    // its fuse as the registering view read it; 0 without a timer or when
    // it has passed (the squad brain's rule).
    virtual u32 calc_interval(uobject* explosive, u32 fuse_end) const = 0;

    // Once per explosive: the list gains it, the safe time grows by
    // calc_interval + delay, and the squad's locations gain an object
    // location of that duration, the radius and the weight.
    void register_explosive(uobject* explosive, u32 fuse_end, unsigned delay, float radius, float weight) override;
    // The nearest explosive an alive member sees (the first of equals); a
    // copy, the explosive empty when there is none.
    danger_explosive process_explosive(const squad_member& member) const;
    // Gone explosives leave; then every alive member's entry records the
    // nearest one it sees.
    void react_on_explosives();

    u32 size() const;
    u32 safe_time() const;

    // Save game: "_explosives_safe_time" (time left), "_explosives", then
    // each "_object" (entity id) and "_time". A count past the data loads
    // no explosive with a "!" line.
    void save_active(u_archive& out) const;
    void load_active(u_archive& in, u16 version);

private:
    danger_explosive nearest_seen(const squad_member& member) const;

    mutable threading::spin_lock m_lock;
    u_vector<danger_explosive> m_explosives;
    u32 m_safe_time = 0;
};
