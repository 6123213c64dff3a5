#pragma once
// The AI group storage: what the groups of NPCs share (who saw whom, whom
// they hunt), kept for the level and saved with its active data.
//
// Only what the level's saves ask of it is declared here yet; the AI
// subsystem fills in the rest. group_storage() is never null.
//
// Threads: saved and loaded with the level between game frames.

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
};

// The level's group storage.
brain_group_storage& group_storage();
