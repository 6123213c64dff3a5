// The record of the 5.45 rifles: the magazine weapon's, then the golden
// keys in file order.

#include "game/weapons/rifles/weapon_5_45.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "sound/sound_fields.h"
#include "vEdiroz/game/camera_manager.h"

namespace {

constexpr const char* texture_type = "texture, str_shared";
constexpr const char* track_type = "camera_track, str_shared";
// Must equal the value weapon_5_45::get_shot_sound returns while golden cartridges are in use.
constexpr u32 golden_shot_slot = 2;

using rifle = weapon_5_45_static_params;

// Ties an archive key to the member for its name and the member for its texture. load and save
// both walk the table, so a new row is handled by both, and the row order is the archive order.
struct rifle_texture {
    const char* key;
    str_shared rifle::*name;
    urender::texture_ptr rifle::*texture;
};
constexpr rifle_texture bullet_textures[] = {
    {"golden_bullet_tex", &rifle::golden_bullet_tex, &rifle::golden_bullet},
    {"golden_bullet_bump_tex", &rifle::golden_bullet_bump_tex, &rifle::golden_bullet_bump},
    {"normal_bullet_tex", &rifle::normal_bullet_tex, &rifle::normal_bullet},
    {"normal_bullet_bump_tex", &rifle::normal_bullet_bump_tex, &rifle::normal_bullet_bump},
};

urender::texture_ptr texture_named(const char* name)
{
    urender::texture_ptr texture;
    // A null or empty name yields an empty pointer, which copy_textures tests for before copying.
    if (name && *name)
        urender::create_as_file(texture, name);
    return texture;
}

} // namespace

void weapon_5_45_static_params::load(u_archive& in, u16 version)
{
    // The base's record must be read first: the motions below are loaded against the hud_model it
    // provides.
    weapon_magazined_static_params::load(in, version);
    const gtl::intrusive_ptr<urender::model>& view = hud_model;
    // The same key is used twice, first for the class key and then for a section holding the
    // cartridge.
    gold_ammo_class = read_static_data_key(in, "gold_ammo_class", version);
    if (auto section = in.do_r_section(0, "gold_ammo_class"))
        golden_cartridge.load(*section);
    // Set after the section is read, so the class key wins over whatever the section held, and
    // applies even when there is no section.
    golden_cartridge.ammo_class = gold_ammo_class;
    golden_flame_particles = in.r_str(0, "golden_flame_particles");
    golden_smoke_particles = in.r_str(0, "golden_smoke_particles");
    chud_item_container::load_motions(anim_noob_bomb_exchange, in.r_str(0, "anim_noob_bomb_exchange"), view);
    noob_bomb_exchange_track = archive_fields::r_reference(in, 0, "noob_bomb_exchange_track", track_type);
    if (noob_bomb_exchange_track.size())
        camera_manager::precache_track(noob_bomb_exchange_track, false);
    chud_item_container::load_motions(anim_noob_bolt_fixing, in.r_str(0, "anim_noob_bolt_fixing"), view);
    noob_shells_reload = in.r_str(0, "noob_shells_reload");
    sounds[golden_shot_slot] = r_sound(in, 0, "snd_golden_shoot_prefix");
    // These two names are fixed, so they are neither read from the archive nor written by save.
    // They are the destinations copy_textures writes to.
    patron = texture_named("_patron");
    patron_bump = texture_named("_patron_bump");
    for (const rifle_texture& field : bullet_textures) {
        this->*field.name = archive_fields::r_reference(in, 0, field.key, texture_type);
        // The name is kept beside the texture because save writes only the name.
        this->*field.texture = texture_named((this->*field.name).c_str());
    }
}

void weapon_5_45_static_params::save(u_archive& out) const
{
    // The fields follow in the order load reads them; keep the two in step.
    weapon_magazined_static_params::save(out);
    out.w_u32(0, "gold_ammo_class", "u32", gold_ammo_class);
    // In a section as it is read, so that a saved record loads back.
    if (auto section = out.do_w_section(0, "gold_ammo_class", "section"))
        golden_cartridge.save(*section);
    out.w_str(0, "golden_flame_particles", "stringz", golden_flame_particles);
    out.w_str(0, "golden_smoke_particles", "stringz", golden_smoke_particles);
    // Only the motion's name is stored, and load finds the motions again from it.
    out.w_str(0, "anim_noob_bomb_exchange", "stringz", anim_noob_bomb_exchange.name);
    out.w_str(0, "noob_bomb_exchange_track", track_type, noob_bomb_exchange_track);
    out.w_str(0, "anim_noob_bolt_fixing", "stringz", anim_noob_bolt_fixing.name);
    out.w_str(0, "noob_shells_reload", "stringz", noob_shells_reload);
    out.w_str(0, "snd_golden_shoot_prefix", "sound", sounds[golden_shot_slot].name());
    for (const rifle_texture& field : bullet_textures)
        out.w_str(0, field.key, texture_type, this->*field.name);
}
