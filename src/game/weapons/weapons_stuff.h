#pragma once
// weapons_stuff: the layer between the hand weapon and the magazine
// firearms (weapon_magazined derives from it), and weapons_stuff_hud_item
// between their view models (cweapon_magazined_hud_item derives from it).
//
// Neither adds data or behaviour. Every operation (construction,
// destruction, loading the static data, the dynamic and active data and
// unloading them) is weapon's, and the two parameter records load and save
// as weapon's and weapon_hud_item's do: the layer forwards by inheriting
// them.
//
// Threads: as weapon and weapon_hud_item.

#include "game/weapons/weapon.h"
#include "game/weapons/weapon_hud_item.h"
#include "game/weapons/weapon_params.h"

struct weapons_stuff_static_params : weapon_static_params {};

class weapons_stuff : public weapon {
public:
    using static_params = weapons_stuff_static_params;
};

class weapons_stuff_hud_item : public weapon_hud_item {
public:
    struct static_params : weapon_hud_item::static_params {};

    using weapon_hud_item::weapon_hud_item;
};

// Layers that add nothing: a firearm is laid out as if it derived from
// weapon directly, and a record as if it were weapon's.
static_assert(sizeof(weapons_stuff) == sizeof(weapon));
static_assert(sizeof(weapons_stuff_static_params) == sizeof(weapon_static_params));
static_assert(sizeof(weapons_stuff_hud_item) == sizeof(weapon_hud_item));
static_assert(sizeof(weapons_stuff_hud_item::static_params) == sizeof(weapon_hud_item::static_params));
