#pragma once
// The running level: its name, the entity the player controls and the
// level's dialog mode.
//
// Only what the engine shell's console commands read is declared here yet;
// the level subsystem fills in the rest. g_level points to the level while
// one exists and is null otherwise: callers check it.
//
// Threads: read by console commands on the thread that runs the line.

#include "core/strings/str_shared.h"

class dialog_mode;
class uobject;

class igame_level {
public:
    virtual ~igame_level() = default;

    // The level's name; empty when it has none.
    virtual const str_shared& name() const = 0;
    // The entity the player controls (control_entity), or null.
    virtual uobject* controlled_entity() const = 0;
    // The level's dialog mode.
    virtual dialog_mode& dialog() = 0;
};

extern igame_level* g_level;
