#pragma once
// weapon_tihar: the plain pneumatic rifle ("WEAPON_TIHAR"), the pressure
// and pump of weapon_pneumo unchanged, with two air tanks that the level
// data fits ("ad_tank", attachment bit 23; "ad_tank_2", bit 30), the scope
// flag handed to the view model's animation as "optika" (from the record's
// default attachments, not the fitted ones), and fire-trigger bit 4.
//
// Its view model weapon_tihar_hud_item keeps the projectile motion "arrow"
// playing on a sequence channel of its own while it is shown, and starts
// "arrow_splash" on a further channel at every shot.
//
// Threads: as weapon_pneumo.

#include "game/weapons/pneumatic/weapon_pneumo.h"

namespace tihar_data {
inline constexpr u64 tank_flag = u64(1) << 23;
inline constexpr u64 tank_2_flag = u64(1) << 30;
// The fire-trigger bit of the "tihar" row (the charge gun answers it too).
inline constexpr int trigger_bit = 1 << 4;
} // namespace tihar_data

// Sets or clears exactly `flag` of `flags`.
inline u64 with_flag(u64 flags, u64 flag, bool on)
{
    return on ? flags | flag : flags & ~flag;
}

class weapon_tihar_hud_item : public weapon_pneumo_hud_item {
public:
    using weapon_pneumo_hud_item::weapon_pneumo_hud_item;

    // The base's, then the projectile's channel.
    void init() override;
    // The projectile's channel removed at once, then the base's.
    void deinit() override;
    // "arrow_splash" on a channel of its own (the base's reaction is not
    // used).
    void on_shoot(u32 loaded, float value) override;

    s32 projectile_channel = -1;
};

class weapon_tihar : public weapon_pneumo {
public:
    // The pneumatic weapon's level data, then "ad_tank" and "ad_tank_2".
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    bool is_triggered(int mask, int) const override { return (mask & tihar_data::trigger_bit) != 0; }
    // The pneumatic weapon's, then "optika".
    void on_hud_item_init() override;
    // "optika" 1 when the record's default attachments hold the scope.
    void update_optika();
    // The magazine weapon's load, then the magazine's pose and bones.
    u32 reload_magazine(u32 count, int view, int dry) override;
    // A real load through reload_magazine (dry 0), as the rifle has it.
    void fake_reload() override { (void)reload_magazine(0x7FFFFFFF, 1, 0); }
};
