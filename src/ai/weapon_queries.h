#pragma once
// What the brains ask of the weapon their body holds (its active item):
// the magazine's cartridges and size, the muzzle and direction of fire,
// and what they order it: fire (through ai_brain_unit::fire), cease fire,
// reload.
// The weapons live above the AI; their side implements this and the game
// installs it at start-up (g_ai_weapons, null before and after: callers
// check it). An item that is no weapon answers false.
//
// Threads: the caller's, which owns the item's holder at the time (the
// brain's update, or the frame's safe point for a memory job's view).

#include "ai/fire_control.h"
#include "ai/memory/perception_view.h"
#include "core/types.h"

class uobject;

class iai_weapons {
public:
    virtual ~iai_weapons() = default;
    // A magazine weapon's cartridges loaded and magazine size.
    virtual bool magazine(uobject& item, u32& loaded, u32& size) const = 0;
    // The whole view of a weapon (its fire point and direction refreshed).
    virtual bool view(uobject& item, weapon_view& out) const = 0;
    // The trigger pressed with the order, or released; false when the item
    // is no firearm or did not take it.
    virtual bool fire(uobject& item, bool on, const fire_order& order) const = 0;
    // An instant reload; false when the item is no magazine firearm.
    virtual bool reload(uobject& item) const = 0;
};

extern iai_weapons* g_ai_weapons;
