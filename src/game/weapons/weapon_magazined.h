#pragma once
// weapon_magazined: a weapon fed from a magazine, as the game's hints ask
// about it. The weapons subsystem fills the rest in.

class weapon_magazined {
public:
    virtual ~weapon_magazined() = default;
    // The static-data key of the ammunition the weapon takes.
    virtual int ammo_sdata_key() const = 0;
};
