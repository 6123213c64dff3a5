#pragma once
// The player: the world object the user controls.
//
// Only what the engine shell and the gameplay entities need of the player
// is here yet: its virtual cast and the balance values of the current
// difficulty. The player subsystem fills in the rest.

#include "vEdiroz/objects/uobject.h"

class inventory;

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

    // ---- carried to the next level ----
    // The player's inventory; null while it has none.
    virtual inventory* get_inventory() { return nullptr; }
    // Before the player is saved for a level change: 1 when the hands,
    // knife, torch and timer are attached to the player as they should be,
    // 2 when something is not (each fault logged "!G nextlevel: "); with
    // `fix` the player is detached from what carries it and the items are
    // attached again.
    virtual int nl_player_resets(int fix) { (void)fix; return 1; }
    // After the player was rebuilt from carried data in a new level: the
    // body's physics and capsule.
    virtual void on_player_load() {}
};
