// Attachments made by the class registry from cached records against a
// plain allocation of the same size and a copy of a record-sized struct
// (registry_peer.h).
//
// object_instance of an attachment whose record is cached: the object's
// allocation and construction (the item's, hud container's and operable
// parts, the class's own part: the laser's world laser, the shotgun's and
// launcher's mix-ins), its first step, the cache's binary search and
// binding the record. 1,000 attachments of the four classes a side,
// destroyed again; aim: within 1.5x.

#include "game/weapons/attachments/weapon_item_laser.h"
#include "game/weapons/attachments/weapon_item_launcher.h"
#include "game/weapons/magazined/weapon_shotgun.h"
#include "objects/spawning/clsid.h"
#include "registry_peer.h"
#include "game_data/weapon_data_writer.h"

namespace {

// The four managers, each with its record of static-data id 1 cached.
const bench::class_registry& attachments()
{
    static const bench::class_registry made = [] {
        bench::class_registry r;
        vfx::attachment_record_fields item = {.version = 30, .kinds = {0}};
        r.add<weapon_item, weapon_item_hud_item>(CLSID_WEAPON_ITEM, vfx::attachment_static_record(item));
        item.kinds = {2};
        r.add<weapon_item_laser, weapon_item_laser_hud_item>(CLSID_WEAPON_ITEM_LASER,
                                                             vfx::laser_static_record(item, {}, {}));
        item.kinds = {12};
        r.add<weapon_item_launcher, weapon_item_launcher_hud_item>(
            CLSID_WEAPON_ITEM_NOOBETUBE, vfx::launcher_item_static_record(item, {.grenade_keys = {7, 8}}));
        item.kinds = {13};
        r.add<weapon_item_shotgun, weapon_item_shotgun_hud_item>(CLSID_WEAPON_ITEM_NOOBEGUN,
                                                                 vfx::shotgun_item_static_record(item, {.ammo_key = 7}));
        return r;
    }();
    return made;
}

void BM_attachment_registry_vs_new(benchmark::State& state) { bench::registry_vs_new(state, attachments(), 1000); }

BENCHMARK(BM_attachment_registry_vs_new)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
