// Weapon records come from the configuration. The input's first byte picks
// the record: 0 the plain weapon's (its shot records and the view model's
// part after them), 1 a cartridge block alone, 2 an ammunition kind's, 3 to
// 9 the seven firearms' (both chains, hellbreath, abzac, revolver, duplet,
// uboynicheg, flamethrower, medved), 10 the plain magazine weapon's with its
// view model's, 11 the standalone shotgun's with the magazine weapon's view
// model, 12 the crossbow's arrow, 13 the machete's with its view model's
// 14 the pneumatic rifle's, 15 the rotary gun's and 16 the crossbow's with
// their view models', 17 to 20 the 5.45 rifles' (ak74, padonag, vsv, 2012),
// 21 the overheating rifle's with its view model's (the first byte counts
// modulo 22; seeds of the kinds before keep them).
// The rest
// is the record (its options byte first, then the version but for the
// cartridge), read against no view model. The saved record then loads back without a fault.
#include <cstdint>
#include <type_traits>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "game/throwables/arrow.h"
#include "game/weapons/firearms.h"
#include "game/weapons/magazined/weapon_shotgun.h"
#include "game/weapons/melee/macheta.h"
#include "game/weapons/pneumatic/weapon_helsing.h"
#include "game/weapons/pneumatic/weapon_tihar.h"
#include "game/weapons/rifles/rifles.h"
#include "game/weapons/rifles/weapon_ashot.h"
#include "game/weapons/rifles/weapon_ventil.h"
#include "game/weapons/special/weapon_ubludok.h"
#include "game/weapons/weapon_ammo.h"
#include "game/weapons/weapon_hud_item.h"
#include "game/weapons/weapon_params.h"
#include "objects/spawning/object_managers.h"
#include "fuzz_target.h"

namespace {

struct weapon_record {
    weapon_static_params weapon;
    weapon_hud_item::static_params hud;

    void load(u_archive& in)
    {
        const u16 version = in.r_u16(0, "version");
        weapon.load(in, version);
        hud.load(in, nullptr, version);
    }
    void save(u_archive& out) const
    {
        out.w_u16(0, "version", "u16", 30);
        weapon.save(out);
        hud.save(out, nullptr);
    }
    void holds() const
    {
        check(weapon.sounds.size() == weapon_data::sound_count);
        check(weapon.weapon.camera_tracks.size() <= 0xFFFF);
        check((weapon.attach_flags & (1u << 5)) == 0 && (hud.flags & (1u << 5)) == 0);
        // Signed: a negative stored time stays as it is.
        check(s32(weapon.sprint2run_time) <= 10000 && s32(weapon.run2sprint_time) <= 10000);
        check(weapon.slot < 23 || weapon.slot == 255);
    }
};

struct cartridge_record {
    ccartridge cartridge;

    void load(u_archive& in) { cartridge.load(in); }
    void save(u_archive& out) const { cartridge.save(out); }
    void holds() const
    {
        check(!(cartridge.blast.blast_hit_max < cartridge.blast.blast_hit_min));
        check((cartridge.flags & ccartridge::always_flag) != 0);
    }
};

struct ammo_record {
    weapon_ammo::static_params ammo;

    void load(u_archive& in) { ammo.load(in, in.r_u16(0, "version")); }
    void save(u_archive& out) const
    {
        out.w_u16(0, "version", "u16", 30);
        ammo.save(out);
    }
    void holds() const { check((ammo.cartridge.flags & ccartridge::always_flag) != 0); }
};

struct arrow_record {
    arrow::static_params arrow;

    void load(u_archive& in) { arrow.load(in, in.r_u16(0, "version")); }
    void save(u_archive& out) const
    {
        out.w_u16(0, "version", "u16", 30);
        arrow.save(out);
    }
    void holds() const
    {
        check(arrow.missile.pin_gap_limit == missile_weapon_static_params::pin_gap);
        check(s32(arrow.sprint2run_time) <= 10000 && s32(arrow.run2sprint_time) <= 10000);
    }
};

template <class T, class H>
struct firearm_record {
    typename object_manager_hud<T, H, 0>::object_hud::static_params record;

    void load(u_archive& in) { record.load(in, in.r_u16(0, "version")); }
    void save(u_archive& out) const
    {
        out.w_u16(0, "version", "u16", 30);
        static_cast<const typename T::static_params&>(record).save(out);
        record.hud.save(out, nullptr);
    }
    void holds() const
    {
        const weapon_magazined_static_params& firearm = record;
        check(firearm.weapon_items_spawner.size() <= 0xFFFF);
        check(!record.hud_item && record.hud_item_weak.get() == nullptr);
        // The flamethrower's table has its burner sound as a thirtieth entry.
        if constexpr (std::is_base_of_v<weapon_flamethrower, T>)
            check(record.sounds.size() == flamethrower_data::sound_count);
        else if constexpr (std::is_base_of_v<weapon_pneumo, T>)
            check(record.sounds.size() == pneumo_data::sound_count);
    }
};

struct macheta_record {
    object_manager_hud<macheta, macheta_hud_item, 0>::object_hud::static_params record;

    void load(u_archive& in) { record.load(in, in.r_u16(0, "version")); }
    void save(u_archive& out) const
    {
        out.w_u16(0, "version", "u16", 30);
        static_cast<const macheta::static_params&>(record).save(out);
        record.hud.save(out, nullptr);
    }
    void holds() const
    {
        check(record.sounds.size() == weapon_data::sound_count);
        for (const ccartridge& blow : record.cartridges)
            check(blow.k_speed == macheta_data::blow_speed);
    }
};

template <class Record>
int loads_and_saves_back(u_archive& in)
{
    Record first;
    first.load(in);
    first.holds();
    const vfx::bytes once = vfx::archive_bytes(0, [&](u_archive& out) { first.save(out); });
    archive_input again(once.data(), once.size());
    check(again.archive != nullptr);
    Record second;
    second.load(*again.archive);
    check(!again.archive->failed());
    second.holds();
    return 0;
}

} // namespace

FUZZ_TARGET(weapon_params)(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    archive_input input(data + 1, size - 1);
    if (!input.archive)
        return 0;
    u_archive& in = *input.archive;
    // The bolt-cycling rifle's, the padonag's with its own view model's and
    // the aimed-reload gun's: first bytes 0xF0 to 0xF2 (seeds made for them).
    switch (data[0]) {
    case 0xF0: return loads_and_saves_back<firearm_record<weapon_ventil, weapon_ventil_hud_item>>(in);
    case 0xF1: return loads_and_saves_back<firearm_record<weapon_padonag, weapon_padonag_hud_item>>(in);
    case 0xF2: return loads_and_saves_back<firearm_record<weapon_ashot, weapon_ashot_hud_item>>(in);
    default: break;
    }
    switch (data[0] % 22) {
    case 0: return loads_and_saves_back<weapon_record>(in);
    case 1: return loads_and_saves_back<cartridge_record>(in);
    case 2: return loads_and_saves_back<ammo_record>(in);
    case 3: return loads_and_saves_back<firearm_record<weapon_hellbreath, weapon_hellbreath_hud_item>>(in);
    case 4: return loads_and_saves_back<firearm_record<weapon_abzac, weapon_abzac_hud_item>>(in);
    case 5: return loads_and_saves_back<firearm_record<weapon_revolver, weapon_revolver_hud_item>>(in);
    case 6: return loads_and_saves_back<firearm_record<weapon_duplet, weapon_duplet_hud_item>>(in);
    case 7: return loads_and_saves_back<firearm_record<weapon_uboynicheg, weapon_uboynicheg_hud_item>>(in);
    case 8: return loads_and_saves_back<firearm_record<weapon_flamethrower, weapon_flamethrower_hud_item>>(in);
    case 9: return loads_and_saves_back<firearm_record<weapon_medved, weapon_medved_hud_item>>(in);
    case 11: return loads_and_saves_back<firearm_record<weapon_shotgun, cweapon_magazined_hud_item>>(in);
    case 12: return loads_and_saves_back<arrow_record>(in);
    case 13: return loads_and_saves_back<macheta_record>(in);
    case 14: return loads_and_saves_back<firearm_record<weapon_tihar, weapon_tihar_hud_item>>(in);
    case 15: return loads_and_saves_back<firearm_record<weapon_gatling, weapon_gatling_hud_item>>(in);
    case 16: return loads_and_saves_back<firearm_record<weapon_helsing, weapon_helsing_hud_item>>(in);
    case 17: return loads_and_saves_back<firearm_record<weapon_ak74, weapon_ak74_hud_item>>(in);
    case 18: return loads_and_saves_back<firearm_record<weapon_padonag, weapon_padonag_hud_item>>(in);
    case 19: return loads_and_saves_back<firearm_record<weapon_vsv, weapon_vsv_hud_item>>(in);
    case 20: return loads_and_saves_back<firearm_record<weapon_2012, weapon_2012_hud_item>>(in);
    case 21: return loads_and_saves_back<firearm_record<weapon_ubludok, weapon_ubludok_hud_item>>(in);
    default: return loads_and_saves_back<firearm_record<weapon_magazined, cweapon_magazined_hud_item>>(in);
    }
}
