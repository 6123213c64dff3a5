#pragma once
// agent_manager_corpse: the corpses of a squad's own dead. A dying NPC's
// brain registers its corpse with its squad (and unregisters it when it
// comes back to life); five times a second, after the memory's sharing and
// the explosive reaction, each alive member looks for the nearest corpse
// it sees or notices, and the first time it finds one its member entry
// records it (corpse, time of death, news flag) for its brain to react.
//
// Threads: the dying and reviving brains change the list on their own
// threads while the squad's job reads it, so the list has its own spin
// lock; the reaction copies what it needs under it and asks the members
// (visible, alive: locks of their own) outside it.

#include "ai/squads/agent_manager.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/types.h"

class u_archive;
class uobject;
struct squad_member;

struct member_corpse {
    gtl::weak_ptr<uobject> corpse;
    // When the member died.
    u32 time = 0;
    // The members that reacted to it, one bit per member index.
    u32 mask = 0;
};

class agent_manager_corpse : public agent_manager {
public:
    // Appends {object, now, no member reacted}.
    void register_corpse(uobject* object);
    // The first corpse of the object leaves (the last takes its place);
    // nothing when absent.
    void unregister_corpse(uobject* object);
    // The corpse nearest to an alive member among those it sees or notices
    // and that do not count as alive for it (the first of equals); a copy,
    // the corpse empty when there is none.
    member_corpse process_corpse(const squad_member& member) const;
    // Gone corpses leave; then each member, in table order, records the
    // corpse process_corpse finds once (its bit joins the corpse's mask).
    void react_on_member_death();
    // The member with `bit` left: the bit goes from every mask, those
    // above it move down one.
    void update_masks(const unsigned& bit);

    u32 size() const;
    member_corpse at(u32 index) const;

    // Save game: "_corpses" (the corpses whose object exists and is saved
    // with the level), then each "_corpse" (entity id), "_time", "_mask".
    // A count past the data loads no corpse with a "!" line.
    void save_active(u_archive& out) const;
    void load_active(u_archive& in, u16 version);

private:
    mutable threading::spin_lock m_lock;
    u_vector<member_corpse> m_corpses;
};
