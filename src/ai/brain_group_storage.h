#pragma once
// The AI group storage: the level's squads of NPCs by name (who saw whom,
// whom they hunt), kept for the level and saved with its active data.
//
// A brain that joins its squad asks brain(name) and, when there is none,
// makes the squad and add()s it; the storage holds each squad it was given
// until the level is left (clear). Only what the brains and the level's
// saves ask of it is here yet; the squads' updates come with the squad
// brain. group_storage() is never null.
//
// Threads: the game thread (brains join and leave on it); saved and loaded
// with the level between game frames.

#include "ai/memory/brain_unit_group.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class u_archive;

class brain_group_storage {
public:
    virtual ~brain_group_storage() = default;
    // Its part of the level's active data, after the level's own.
    virtual void save_active(u_archive& out) { (void)out; }
    virtual void load_active(u_archive& in, u16 version) { (void)in, (void)version; }
    // The storage's step of the game frame.
    virtual void update() {}

    // The squad of that name, or null.
    brain_unit_group* brain(const str_shared& name) const;
    // Keeps the squad; false for null or when the list cannot grow.
    bool add(const gtl::intrusive_ptr<brain_unit_group>& group);
    // Every squad let go (the level is left).
    void clear() { m_groups.clear(); }
    u32 size() const { return m_groups.size(); }

private:
    u_vector<gtl::intrusive_ptr<brain_unit_group>> m_groups;
};

// The level's group storage.
brain_group_storage& group_storage();
