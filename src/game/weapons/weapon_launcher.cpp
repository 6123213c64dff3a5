/*
 * Reads and writes the launcher values of a weapon record and hands one record to each base class
 * that works from it. The values sit in their own "launcher" section, handled after the magazined
 * ones.
 */
#include "game/weapons/weapon_launcher.h"

#include "core/archive/u_archive.h"

void launcher_base::static_params::load(u_archive& in, u16 version)
{
    throw_speed = in.r_fp32(0, "throw_speed");
    explosion_delay = in.r_u32(0, "explosion_delay");
    auto_switch_ammo = in.r_bool(0, "auto_switch_ammo");
    // Cleared first so that loading into a used record does not append to the old list.
    noobe_ammo_sdata_arr.clear();
    if (version > weapon_magazined_static_params::last_named_keys) {
        in.r_sdata_key_array(0, "noobe_ammo_sdata_arr", noobe_ammo_sdata_arr);
    } else {
        // Records up to last_named_keys hold names, converted here to identifiers one by one. The
        // first failed push_back ends the loop and keeps the entries already added.
        u_vector16<str_shared> names;
        in.do_r_str_array(0, "noobe_ammo_sdata_arr", names, 0);
        for (const str_shared& name : names)
            if (!noobe_ammo_sdata_arr.push_back(u_identifier_typed<4>(name)))
                break;
    }
    if (auto section = in.do_r_section(0, "noobe_ammo_sdata"))
        cartridge.load(*section);
    // Set after cartridge.load so that the first listed key wins over a class read from the
    // section; an empty list gives invalid.
    cartridge.ammo_class = noobe_ammo_sdata_arr.empty() ? u_identifier::invalid : noobe_ammo_sdata_arr[0].value();
    collision_exp_delay = in.r_u32(0, "collision_exp_delay");
}

void launcher_base::static_params::save(u_archive& out) const
{
    out.w_fp32(0, "throw_speed", "fp32", throw_speed);
    out.w_u32(0, "explosion_delay", "u32", explosion_delay);
    out.w_bool(0, "auto_switch_ammo", "bool", auto_switch_ammo);
    // Written as keys whatever form was loaded, so load needs a version above last_named_keys to
    // read it back.
    out.w_sdata_key_array(0, "noobe_ammo_sdata_arr", "sdata_key_array", noobe_ammo_sdata_arr);
    if (auto section = out.do_w_section(0, "noobe_ammo_sdata", "section"))
        cartridge.save(*section);
    out.w_u32(0, "collision_exp_delay", "u32", collision_exp_delay);
}

void weapon_launcher::static_params::load(u_archive& in, u16 version)
{
    weapon_magazined::static_params::load(in, version);
    // Without this section the launcher fields keep their values.
    if (auto section = in.do_r_section(0, "launcher"))
        launcher_base::static_params::load(*section, version);
}

void weapon_launcher::static_params::save(u_archive& out) const
{
    weapon_magazined::static_params::save(out);
    if (auto section = out.do_w_section(0, "launcher", "section"))
        launcher_base::static_params::save(*section);
}

void weapon_launcher::on_load_static_data()
{
    weapon_magazined::on_load_static_data();
    launcher_base::current_params(*current_params());
}

void weapon_launcher::current_params(const static_params& record)
{
    // The address is stored, not a copy, so the record must outlive its use by this weapon.
    weapon_magazined::params = &record;
    cshooting_object::on_load_static_data(record);
    launcher_base::current_params(record);
}
