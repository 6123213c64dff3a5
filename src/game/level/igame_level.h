#pragma once
// The running level: its name and parameters, the entity the player
// controls and the level's dialog mode.
//
// Only what the engine shell reads is declared here yet; the level
// subsystem fills in the rest. g_level points to the level while one exists
// and is null otherwise: callers check it.
//
// Threads: the level runs in the game half; the engine's serial half and
// console commands read it between halves.

#include "core/strings/str_shared.h"
#include "core/types.h"

class dialog_mode;
class uobject;

class igame_level {
public:
    virtual ~igame_level() = default;

    // The level's name; empty when it has none.
    virtual const str_shared& name() const = 0;
    // The level's player object, or null.
    virtual uobject* player() const { return nullptr; }
    // The entity the player controls (control_entity), or null.
    virtual uobject* controlled_entity() const = 0;
    // The entity the view follows (view_entity), or null.
    virtual uobject* viewed_entity() const { return nullptr; }
    // Routes the player's input to the object (null gives control back).
    // The level keeps it as a plain pointer: an object that leaves the
    // world clears it (uobject::unload_dynamic).
    virtual void control_entity(uobject* object) { (void)object; }
    // The object the view follows (null gives the view back); kept as a
    // plain pointer like the controlled one.
    virtual void view_entity(uobject* object) { (void)object; }
    // The level's dialog mode.
    virtual dialog_mode& dialog() = 0;

    // The level parameters' "next_level"; empty for the last level.
    virtual const str_shared& next_level() const { return str_shared::empty; }
    // Greater than 4 once the level runs.
    virtual s32 load_state() const { return 5; }
    // The level is loading the profile's data.
    virtual bool loading_profile_data() const { return false; }
    // The game half waits for the sounds the level started.
    virtual void sound_wait() {}

    // Frames the level has run since its start.
    u32 frames = 0;
    // The engine frame from which the player's use checks run again (set
    // when the player object changes parent).
    u32 use_check_frame = 0;
};

extern igame_level* g_level;
