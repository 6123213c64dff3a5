// Firearms made by the class registry from cached records against a plain
// allocation of the same size and a copy of a record-sized struct
// (registry_peer.h).
//
// object_instance of a firearm whose record is cached: the object's
// allocation and construction (the weapon's bases and members), its first
// step, the cache's binary search and binding the record (the firearm
// takes its default cartridge and attachment set from it). The peer
// allocates as many bytes and copies a struct as large as the record, which
// is what a registry that copied parameters into each object would do at
// the least. 1,000 firearms of the seven classes a side, destroyed again;
// aim: within 1.5x. bench/objects/object_factory.cpp measures the
// registry's lookup alone.
//
// "ratio" is the least processor time of ours over the least of the
// peer's, the two timed alternately in one run.

#include "game/weapons/firearms.h"
#include "objects/spawning/clsid.h"
#include "registry_peer.h"
#include "game_data/weapon_data_writer.h"

namespace {

// The seven managers, each with its record of static-data id 1 cached.
const bench::class_registry& firearms()
{
    static const bench::class_registry made = [] {
        bench::class_registry r;
        auto add = [&r]<class T, class H>(u32 class_id, const char* name) {
            vfx::weapon_record_fields weapon;
            weapon.hud_fire_bone = weapon.hud_shell_bone = "";
            r.add<T, H>(class_id, vfx::firearm_static_record(name, weapon, {}));
        };
        add.operator()<weapon_hellbreath, weapon_hellbreath_hud_item>(CLSID_WEAPON_HELLBREATH, "WEAPON_HELLBREATH");
        add.operator()<weapon_abzac, weapon_abzac_hud_item>(CLSID_WEAPON_ABZAC, "WEAPON_ABZAC");
        add.operator()<weapon_revolver, weapon_revolver_hud_item>(CLSID_WEAPON_REVOLVER, "WEAPON_REVOLVER");
        add.operator()<weapon_duplet, weapon_duplet_hud_item>(CLSID_WEAPON_DUPLET, "WEAPON_DUPLET");
        add.operator()<weapon_uboynicheg, weapon_uboynicheg_hud_item>(CLSID_WEAPON_UBOYNICHEG, "WEAPON_UBOYNICHEG");
        add.operator()<weapon_flamethrower, weapon_flamethrower_hud_item>(CLSID_WEAPON_FLAMETHROWER,
                                                                         "WEAPON_FLAMETHROWER");
        add.operator()<weapon_medved, weapon_medved_hud_item>(CLSID_WEAPON_MEDVED, "WEAPON_MEDVED");
        return r;
    }();
    return made;
}

void BM_firearm_registry_vs_new(benchmark::State& state) { bench::registry_vs_new(state, firearms(), 1000); }

BENCHMARK(BM_firearm_registry_vs_new)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
