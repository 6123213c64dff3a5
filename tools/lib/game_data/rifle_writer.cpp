// The 5.45 rifles' record part (weapon_data_writer.h).

#include "core/archive/u_archive.h"
#include "game_data/weapon_data_writer.h"

namespace vfx {

namespace {

void w_rifle_text(u_archive& out, const char* key, const std::string& value, const char* type = "stringz")
{
    out.w_str(0, key, type, str_shared(value.c_str()));
}

} // namespace

bool rifle_5_45_class(const std::string& class_name)
{
    for (const char* name : {"WEAPON_AK74_TEST", "WEAPON_AK_74", "WEAPON_AKSU", "WEAPON_RPK", "WEAPON_2012",
                             "WEAPON_PADONAG", "WEAPON_VSV", "WEAPON_SAIGA"})
        if (class_name == name)
            return true;
    return false;
}

void write_rifle_part(u_archive& out, const std::string& class_name, const rifle_fields& fields, u16 version)
{
    write_data_key(out, "gold_ammo_class", fields.gold_ammo_class, fields.gold_ammo_class_name, version);
    if (auto section = out.do_w_section(0, "gold_ammo_class", "section"))
        write_cartridge(*section, fields.golden_cartridge);
    w_rifle_text(out, "golden_flame_particles", fields.golden_flame_particles);
    w_rifle_text(out, "golden_smoke_particles", fields.golden_smoke_particles);
    w_rifle_text(out, "anim_noob_bomb_exchange", fields.anim_noob_bomb_exchange);
    w_rifle_text(out, "noob_bomb_exchange_track", fields.noob_bomb_exchange_track, "camera_track, str_shared");
    w_rifle_text(out, "anim_noob_bolt_fixing", fields.anim_noob_bolt_fixing);
    w_rifle_text(out, "noob_shells_reload", fields.noob_shells_reload);
    w_rifle_text(out, "snd_golden_shoot_prefix", fields.snd_golden_shoot_prefix, "sound");
    w_rifle_text(out, "golden_bullet_tex", fields.golden_bullet_tex, "texture, str_shared");
    w_rifle_text(out, "golden_bullet_bump_tex", fields.golden_bullet_bump_tex, "texture, str_shared");
    w_rifle_text(out, "normal_bullet_tex", fields.normal_bullet_tex, "texture, str_shared");
    w_rifle_text(out, "normal_bullet_bump_tex", fields.normal_bullet_bump_tex, "texture, str_shared");
    const bool ak74 = class_name == "WEAPON_AK74_TEST" || class_name == "WEAPON_AK_74" ||
                      class_name == "WEAPON_AKSU" || class_name == "WEAPON_RPK";
    if (ak74)
        w_rifle_text(out, "mask_clear", fields.mask_clear);
    if (class_name == "WEAPON_PADONAG") {
        w_rifle_text(out, "lock_return", fields.lock_return);
        w_rifle_text(out, "anim_reload_empty", fields.anim_reload_empty);
    }
}

} // namespace vfx
