/*
 * Extends the pneumatic weapon with two air tanks, a scope parameter and extra view-model motion
 * channels. Both classes run the base's step first and then add their own, except that deinit
 * undoes the view model's part before the base's. The tanks live as bits in the attachment word.
 */
#include "game/weapons/pneumatic/weapon_tihar.h"

#include "core/archive/u_archive.h"

// ---- the view model ----------------------------------------------------------------------------

void weapon_tihar_hud_item::init()
{
    weapon_pneumo_hud_item::init();
    projectile_channel = add_motion_channel("arrow", 0, 0);
}

void weapon_tihar_hud_item::deinit()
{
    remove_motion_channel(projectile_channel);
    channels.on_skeleton_adv(nullptr, nullptr);
    weapon_pneumo_hud_item::deinit();
}

void weapon_tihar_hud_item::on_shoot(u32, float)
{
    (void)add_motion_channel("arrow_splash", 1, 1);
}

// ---- the rifle ---------------------------------------------------------------------------------

void weapon_tihar::load_dynamic(u_archive& in, u16 version)
{
    weapon_pneumo::load_dynamic(in, version);
    const bool tank = in.r_bool(0, "ad_tank");
    const bool tank_2 = in.r_bool(0, "ad_tank_2");
    // Each tank sets or clears its own bit and leaves the others as they were. With an empty word
    // and only the first tank fitted, the result is 1 << 23.
    attachments = with_flag(with_flag(attachments, tihar_data::tank_flag, tank), tihar_data::tank_2_flag, tank_2);
}

void weapon_tihar::save_dynamic(u_archive& out)
{
    weapon_pneumo::save_dynamic(out);
    out.w_bool(0, "ad_tank", "bool", (attach_flags() & tihar_data::tank_flag) != 0);
    out.w_bool(0, "ad_tank_2", "bool", (attach_flags() & tihar_data::tank_2_flag) != 0);
}

void weapon_tihar::on_hud_item_init()
{
    weapon_pneumo::on_hud_item_init();
    update_optika();
}

void weapon_tihar::update_optika()
{
    static const str_shared name("optika");
    hud_anim_param(name, (firearm_record().attach_flags & 1) != 0 ? 1.0f : 0.0f);
}

u32 weapon_tihar::reload_magazine(u32 count, int view, int dry)
{
    // The base's returned count, not the requested one, drives the magazine's pose and bones.
    const u32 loaded = weapon_pneumo::reload_magazine(count, view, dry);
    update_oboyma_anim(loaded);
    update_oboyma_visibility(loaded);
    return loaded;
}
