#pragma once
// The player: the world object the user controls.
//
// Only what the engine shell, the gameplay entities and the game's queries
// need of the player is here yet: its virtual cast, the balance values of
// the current difficulty, its use target, its inventory and the values of
// its scripted HUD timer. The player subsystem fills in the rest.

#include "objects/base/uobject.h"

class inventory;
class inventory_item;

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
    // The factor of the loot that serves as money.
    u8 loot_money = 128;

    // ---- what ammunition boxes tell the player ----
    // A box of gold (ammunition type 5) the player carries holds `count`.
    virtual void notify_gold(u32 count) { (void)count; }
    // A picked-up box merged `count` cartridges into `carried`.
    virtual void hud_on_ammo_taken(const inventory_item* carried, u32 count) { (void)carried, (void)count; }
    virtual void on_ammo_check() {}
    virtual void on_money_changed() {}
    // Ammunition was taken while the active item uses ammunition.
    virtual void on_take_ammo() {}

    // Changes the player's money (the inventory's; the flag is passed on).
    virtual void money_change(u32 amount, u8 flag) { (void)amount, (void)flag; }
    // Whether the current difficulty's record has its ranger flag.
    virtual bool ranger_difficulty() const { return false; }

    // The parts of a difficulty's balance record that prices read: the base
    // of the filter price growth and the weapon and ammunition price
    // factors, unsigned fixed point with 7 fraction bits (128 is 1).
    struct balance_set_rec {
        float filters_cost_mod = 1.0f;
        u16 weapon_cost = 128;
        u16 ammo_cost = 128;
    };
    // The current difficulty, a position in the active balance set list.
    virtual u8 difficulty_id() const { return 0; }
    // The active balance set list's record of a difficulty; null when the
    // list has none.
    virtual const balance_set_rec* balance_set(u8 difficulty) const
    {
        (void)difficulty;
        return nullptr;
    }
    virtual ::inventory* player_inventory() const { return nullptr; }

    // ---- what the hand weapon asks of its holder ----
    // The weapon is lowered near friends.
    virtual bool is_friend_idle() const { return false; }
    // Ends a sprint (firing, the lighter).
    virtual void sprint_out() {}
    virtual bool state_run() const { return false; }
    virtual bool state_sprint() const { return false; }
    virtual bool state_jump() const { return false; }
    // The aim assist takes (1, 0) when aiming starts and (0, 0) while aimed.
    virtual void crosshair_auto_aim(int start, int hold) { (void)start, (void)hold; }

    // ---- the HUD timer that scripts drive ----
    // The time left in milliseconds, whether the timer is shown and how
    // fast it runs (1 is the server clock's pace); the HUD reads them.
    struct hud_timer {
        u32 time = 0;
        bool on = false;
        float speed = 1.0f;
    };
    hud_timer delay_timer;
    void vs_delay_time(u32 time) override { delay_timer.time = time; }
    void vs_delay_time_activate(int on) override { delay_timer.on = on != 0; }
    void vs_delay_time_boost(float speed) override { delay_timer.speed = speed; }

    // The object the player would use or pick up now (kept by the pickup
    // update); empty when there is none.
    gtl::weak_ptr<uobject> use_target;
    // The item the pickup offers now ("_nearest_item"); empty for none.
    gtl::weak_ptr<uobject> nearest_item;

    // ---- carried to the next level ----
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
