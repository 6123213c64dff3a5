/*
 * Runs the firearm half and then the launcher half of one weapon whenever records or state are
 * loaded, saved or switched. Input actions and animation tags are checked here first, and reach
 * the firearm only when not consumed.
 */
#include "game/weapons/attachments/weapon_launcher.h"

#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"

void weapon_launcher::static_params::load(u_archive& in, u16 version)
{
    weapon_magazined::static_params::load(in, version);
    // Without the section, the launcher block keeps the values it already had.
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
    // Dereferences weapon_magazined::params, so the firearm's step has to come first.
    launcher_base::current_params(*current_params());
}

void weapon_launcher::current_params(const static_params& record)
{
    // Only the address is kept, so the record must outlive its use here.
    weapon_magazined::params = &record;
    cshooting_object::on_load_static_data(record);
    launcher_base::current_params(record);
}

void weapon_launcher::on_ammo_type_selected(u8, weapon_magazined& host)
{
    host.ammo_loaded(0);
    host.target_state(reload_state);
}

bool weapon_launcher::action(u32 kind, u32 flags, u32 key)
{
    if (kind == aim_action)
        return false;
    if (kind == special_action) {
        // Bit 0 marks the press; a release (flags 0) switches nothing but is still consumed.
        if (flags & 1)
            special_reload();
        return true;
    }
    return weapon_magazined::action(kind, flags, key);
}

void weapon_launcher::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const str_shared& shells = firearm_record().shells_reload;
    // The size test keeps an empty record name from matching an unnamed tag.
    if (shells.size() && tag.name == shells) {
        (void)launcher_base::reload_magazine(1, 0, 0);
        return;
    }
    weapon_magazined::on_event(tag, time, late);
}

void weapon_launcher::load_dynamic(u_archive& in, u16 version)
{
    weapon_magazined::load_dynamic(in, version);
    if (auto section = in.do_r_section(0, "launcher"))
        launcher_base::load_dynamic(*section, version);
    // Comes after both loads, so no kind read by them survives.
    launcher_base::ammo_type = 0;
}

void weapon_launcher::save_dynamic(u_archive& out)
{
    weapon_magazined::save_dynamic(out);
    if (auto section = out.do_w_section(0, "launcher", "section"))
        launcher_base::save_dynamic(*section);
}

void weapon_launcher::load_active(u_archive& in, u16 version)
{
    weapon_magazined::load_active(in, version);
    // Read straight from the shared stream without a section, so the order must mirror
    // save_active.
    launcher_base::load_active(in, version);
}

void weapon_launcher::save_active(u_archive& out)
{
    weapon_magazined::save_active(out);
    launcher_base::save_active(out);
}
