/*
 * Looks up two objects of the loaded level by name, casts each to its class and prints their
 * ammunition counts. Nothing is printed about either count unless both are found.
 */
#include "demo_firearms.h"

#include <cstdio>

#include "game/weapons/weapon_ammo.h"
#include "game/weapons/weapon_magazined.h"
#include "objects/entities/entities_core.h"

namespace vfx {

namespace {

uobject* level_object(const char* name)
{
    return g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr;
}

} // namespace

bool print_demo_firearms()
{
    uobject* box_object = level_object("demo_ammo");
    uobject* gun_object = level_object("demo_abzac");
    // A null cast is treated like a missing object, so a name held by another class also fails.
    weapon_ammo* box = box_object ? box_object->dcast_weapon_ammo() : nullptr;
    weapon_magazined* gun = gun_object ? gun_object->dcast_weapon_magazined() : nullptr;
    if (!box || !gun) {
        // The box is tested first: with both missing, only the box is named.
        std::printf("demo_walk: the level has no %s\n", box ? "'demo_abzac' firearm" : "'demo_ammo' box");
        return false;
    }
    std::printf("demo_walk: ammo: demo_ammo holds %d of %u\n", box->box_curr(), unsigned(box->ammo_params().box_size));
    std::printf("demo_walk: firearm: demo_abzac (WEAPON_ABZAC) loaded %u of %u\n", gun->ammo_loaded(),
                gun->magazine_size());
    return true;
}

} // namespace vfx
