#pragma once
// The player: the world object the user controls.
//
// Only what the engine shell and the gameplay entities need of the player
// is here yet: its virtual cast and the balance values of the current
// difficulty. The player subsystem fills in the rest.

#include "vEdiroz/objects/uobject.h"

class cplayer : public uobject {
public:
    cplayer* dcast_cplayer() override { return this; }

    // Balance values of the current difficulty, in steps of 1/128: the
    // factor of the player's bullets on NPCs, of hits from friends on the
    // player, and of the loot the player takes.
    static float balance(u8 steps) { return float(steps) / 128.0f; }
    u8 wound_power = 128;
    u8 friendly_fire_damage = 128;
    u8 loot = 128;

    // Changes the player's money (the inventory's; the flag is passed on).
    virtual void money_change(u32 amount, u8 flag) { (void)amount, (void)flag; }
    // Whether the current difficulty's record has its ranger flag.
    virtual bool ranger_difficulty() const { return false; }
};
