#pragma once
// The patch base: plain copies of the spawn records and active data of the
// objects that a save leaves out, taken once when a map is set up
// (clevel::create_patch_base). A saved game names such an object by its
// base id only; loading it recreates the object from the copy kept here.
//
// Entries are sorted by ascending key (the object's base id) and keys are
// unique: the first entry of a key stays. A block below 2 bytes is not
// copied (the entry has no such copy). At most 65,535 entries.
//
// Threads: built and cleared on the thread that sets the map up or tears it
// down; read by the save and load of a game, which run between game frames.
// Nothing here is locked.

#include "core/containers/u_vector.h"
#include "core/types.h"

class level_patcher {
public:
    struct entry {
        u32 key;
        // Owned blocks (memory tag "patchdata"); null with size 0 when absent.
        u8* dynamic;
        u32 dynamic_size;
        u8* active;
        u32 active_size;
    };

    level_patcher() = default;
    ~level_patcher() { clear(); }
    level_patcher(const level_patcher&) = delete;
    level_patcher& operator=(const level_patcher&) = delete;

    // Copies both blocks into a new entry at its sorted place. False when
    // the key has an entry already (that one stays, nothing is copied) or
    // the list is full ("!").
    bool initialize(u32 key, const void* dynamic, u32 dynamic_size, const void* active, u32 active_size);
    // Frees every entry with its blocks and the list's storage.
    void clear();
    // The entry of the key (bisection), or null.
    const entry* find(u32 key) const;
    // The number of entries.
    u32 patched() const { return m_entries.size(); }

private:
    // The index of the first entry whose key is not below `key`.
    u32 lower_bound(u32 key) const;

    u_vector<entry> m_entries;
};

// The program's one patch base.
extern level_patcher patcher;
