#pragma once
// The player: the world object the user controls.
//
// Only what the engine shell needs to recognise the player is here yet: its
// virtual cast. The player subsystem fills in the rest.

#include "vEdiroz/objects/uobject.h"

class cplayer : public uobject {
public:
    cplayer* dcast_cplayer() override { return this; }
};
