#include "game/weapons/attachments/weapon_launcher.h"

#include <algorithm>
#include <limits>

#include "core/archive/u_archive.h"
#include "game/items/inventory.h"
#include "game/weapons/weapon_ammo.h"

void launcher_base::static_params::load(u_archive& in, u16 version)
{
    throw_speed = in.r_fp32(0, "throw_speed");
    explosion_delay = in.r_u32(0, "explosion_delay");
    auto_switch_ammo = in.r_bool(0, "auto_switch_ammo");
    noobe_ammo_sdata_arr.clear();
    if (version > weapon_magazined_static_params::last_named_keys) {
        in.r_sdata_key_array(0, "noobe_ammo_sdata_arr", noobe_ammo_sdata_arr);
    } else {
        u_vector16<str_shared> names;
        in.do_r_str_array(0, "noobe_ammo_sdata_arr", names, 0);
        for (const str_shared& name : names)
            if (!noobe_ammo_sdata_arr.push_back(u_identifier_typed<4>(name)))
                break;
    }
    if (auto section = in.do_r_section(0, "noobe_ammo_sdata"))
        cartridge.load(*section);
    cartridge.ammo_class = noobe_ammo_sdata_arr.empty() ? u_identifier::invalid : noobe_ammo_sdata_arr[0].value();
    collision_exp_delay = in.r_u32(0, "collision_exp_delay");
}

void launcher_base::static_params::save(u_archive& out) const
{
    out.w_fp32(0, "throw_speed", "fp32", throw_speed);
    out.w_u32(0, "explosion_delay", "u32", explosion_delay);
    out.w_bool(0, "auto_switch_ammo", "bool", auto_switch_ammo);
    out.w_sdata_key_array(0, "noobe_ammo_sdata_arr", "sdata_key_array", noobe_ammo_sdata_arr);
    if (auto section = out.do_w_section(0, "noobe_ammo_sdata", "section"))
        cartridge.save(*section);
    out.w_u32(0, "collision_exp_delay", "u32", collision_exp_delay);
}

void weapon_launcher::static_params::load(u_archive& in, u16 version)
{
    weapon_magazined::static_params::load(in, version);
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
    weapon_magazined::params = &record;
    cshooting_object::on_load_static_data(record);
    launcher_base::current_params(record);
}

u32 weapon_launcher::current_grenade_key() const
{
    const launcher_base::static_params* block = launcher_base::current_params();
    if (!block || launcher_base::ammo_type >= block->noobe_ammo_sdata_arr.size())
        return 0xFFFFFFFF;
    return block->noobe_ammo_sdata_arr[launcher_base::ammo_type].value();
}

void weapon_launcher::unload_magazine(int full, int)
{
    if (full)
        return;
    const ::inventory* carried = owner_inventory();
    const u32 key = current_grenade_key();
    inventory_item* item = carried && key != 0xFFFFFFFF ? carried->get_item_sdata_key(s32(key), 1) : nullptr;
    weapon_ammo* box = item ? item->dcast_weapon_ammo() : nullptr;
    if (!box)
        return;
    const s32 held = std::max(box->box_curr(), 0);
    const u32 room = u32(std::numeric_limits<s32>::max() - held);
    const u32 loaded = ammo_loaded();
    const u32 moved = std::min(loaded, room);
    box->box_curr(held + s32(moved));
    ammo_loaded(loaded - moved);
}
