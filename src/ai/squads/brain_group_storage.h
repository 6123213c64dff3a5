#pragma once
// The AI group storage: the level's squads of NPCs by name, kept sorted by
// the name handle's identity (its node address) and searched by halving.
//
// A brain that joins its squad asks brain(name) and, when there is none,
// makes the squad and add()s it. Each game frame update() applies every
// squad's queued member removals, lets go of squads left without members
// and queues one task-pool job per squad with a step due (the entity
// registry's pending-job counter raised first, dropped by the job). The
// level saves the squads' active data through it (save_active) and loads
// it back into the squads its NPCs registered again (load_active).
// group_storage() is never null.
//
//   group_storage().update();      // cgame's frame, once the entities'
//                                  // updates are done
//
// Threads: the game thread (brains join and leave on it, update runs on
// it); saved and loaded with the level between game frames.

#include "ai/squads/brain_unit_group.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class u_archive;

class brain_group_storage {
public:
    struct entry {
        str_shared name;
        gtl::intrusive_ptr<brain_unit_group> group;
    };

    virtual ~brain_group_storage() = default;
    // "groups" (u32), then each squad's "name" and active data; in a
    // network game other than mode 3 the squads led by a player are left
    // out.
    virtual void save_active(u_archive& out);
    // A saved name no squad has: that squad's data is read past and
    // dropped (with a "!" line).
    virtual void load_active(u_archive& in, u16 version);
    // The storage's step of the game frame (above).
    virtual void update();

    // The squad of that name, or null.
    brain_unit_group* brain(const str_shared& name) const;
    // Keeps the squad at its sorted place; false for null, a name already
    // kept (nothing changes) or when the list cannot grow.
    bool add(const gtl::intrusive_ptr<brain_unit_group>& group);
    // The squad of that name taken out (null and no change for a name not
    // kept).
    gtl::intrusive_ptr<brain_unit_group> remove(const str_shared& name);
    // Every squad let go (the level is left).
    void clear() { m_groups.clear(); }
    u32 size() const { return m_groups.size(); }
    const entry& at(u32 index) const { return m_groups[index]; }

private:
    // The first entry whose name is not below `name`.
    u32 lower_bound(const str_shared& name) const;

    u_vector<entry> m_groups;
};

// The level's group storage.
brain_group_storage& group_storage();
