// The 5.45 rifles' record part (weapon_data_writer.h).

#include "core/archive/u_archive.h"
#include "core/strings/u_identifier.h"
#include "game_data/weapon_data_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

// Same role as the text helper of the pneumatic writer, kept local to this translation unit; type
// is the label stored beside the key, not a conversion.
void w_rifle_text(u_archive& out, const char* key, const std::string& value, const char* type = "stringz")
{
    out.w_str(0, key, type, str_shared(value.c_str()));
}

} // namespace

// The names listed here and those of ventil_class together form the family. The ventil group is
// delegated, so a new member of it is added in one place and is accepted by both functions.
bool rifle_5_45_class(const std::string& class_name)
{
    for (const char* name : {"WEAPON_AK74_TEST", "WEAPON_AK_74", "WEAPON_AKSU", "WEAPON_RPK", "WEAPON_2012",
                             "WEAPON_PADONAG", "WEAPON_VSV", "WEAPON_SAIGA"})
        if (class_name == name)
            return true;
    return ventil_class(class_name);
}

bool ventil_class(const std::string& class_name)
{
    return class_name == "WEAPON_VENTIL" || class_name == "WEAPON_PREVED" || class_name == "WEAPON_VYHLOP";
}

// Writes the keys common to the whole family first, then at most one class-specific tail, since
// the three conditions below exclude each other. WEAPON_VSV, WEAPON_SAIGA and WEAPON_2012, for
// example, get no tail at all. An unknown class name is not rejected; it gets the common keys.
void write_rifle_part(u_archive& out, const std::string& class_name, const rifle_fields& fields, u16 version)
{
    // Passes both the numeric key and the name together with the version, so the caller can fill
    // both. The cartridge section that follows reuses this key's name.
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
    // Narrower than rifle_5_45_class: just these four classes carry mask_clear, so adding a class
    // to the family doesn't add the key to its record.
    const bool ak74 = class_name == "WEAPON_AK74_TEST" || class_name == "WEAPON_AK_74" ||
                      class_name == "WEAPON_AKSU" || class_name == "WEAPON_RPK";
    if (ak74)
        w_rifle_text(out, "mask_clear", fields.mask_clear);
    if (class_name == "WEAPON_PADONAG") {
        w_rifle_text(out, "lock_return", fields.lock_return);
        w_rifle_text(out, "anim_reload_empty", fields.anim_reload_empty);
    }
    // Uses the shared predicate rather than a list of names, so a class added to ventil_class
    // gains these six keys as well.
    if (ventil_class(class_name)) {
        w_rifle_text(out, "anim_lock_shoot", fields.anim_lock_shoot);
        w_rifle_text(out, "anim_lock_aim_shoot", fields.anim_lock_aim_shoot);
        w_rifle_text(out, "lock_shoot_track", fields.lock_shoot_track, "camera_track, str_shared");
        w_rifle_text(out, "lock_aim_shoot_track", fields.lock_aim_shoot_track, "camera_track, str_shared");
        w_rifle_text(out, "event_fire", fields.event_fire);
        out.w_bool(0, "need_lock", "bool", fields.need_lock);
    }
}

// Separate from write_rifle_part because WEAPON_ASHOT is not in rifle_5_45_class, though its
// values sit in the same rifle_fields.
void write_ashot_part(u_archive& out, const rifle_fields& fields)
{
    w_rifle_text(out, "bone_part_boyek", fields.bone_part_boyek, "part_id");
    w_rifle_text(out, "anim_aim_reload", fields.anim_aim_reload);
    w_rifle_text(out, "ashot_attack_empty", fields.ashot_attack_empty, "animation_str");
}

// Writes nothing for classes other than the two tested, so it can be called for any class without
// adding keys.
void write_rifle_hud_part(u_archive& out, const std::string& class_name, const rifle_fields& fields)
{
    if (class_name == "WEAPON_PADONAG") {
        w_rifle_text(out, "bone_part_lock", fields.bone_part_lock, "part_id");
        w_rifle_text(out, "anim_zatvor_in", fields.anim_zatvor_in, "animation_str");
        w_rifle_text(out, "anim_zatvor_out", fields.anim_zatvor_out, "animation_str");
        // Shares its key name with the text in write_rifle_part but takes the hud_ field, so the
        // weapon and its view model can name different motions.
        w_rifle_text(out, "anim_reload_empty", fields.hud_anim_reload_empty, "animation_str");
        w_rifle_text(out, "anim_reload", fields.hud_anim_reload, "animation_str");
        w_rifle_text(out, "reload_empty_track", fields.reload_empty_track);
    }
    if (class_name == "WEAPON_ASHOT")
        w_rifle_text(out, "reload_aim_track", fields.reload_aim_track, "camera_track, str_shared");
}

// ---- the demo's 5.45 family ----------------------------------------------------------------

u32 demo_golden_ammo_static_id() { return u_identifier(demo_golden_ammo_key).value(); }

// Derived from the name, not a fixed number. The entity and the static record both call this
// function, which keeps their ids equal; the string here is separate from the captions that happen
// to match it.
u32 demo_golden_ak74_static_id() { return u_identifier("demo_golden_ak74").value(); }

// Starts from the plain box's record, so a change to demo_ammo_record reaches this one too, apart
// from the three fields set here.
ammo_record_fields demo_golden_ammo_record()
{
    ammo_record_fields fields = demo_ammo_record();
    fields.caption = demo_golden_ammo_key;
    fields.cartridge.k_power = 2;
    // A kind of its own in the level's counts (the plain box is type 0).
    fields.cartridge.type = 2;
    return fields;
}

rifle_fields demo_ventil_rifle()
{
    // Both shots use one motion, and the members not named keep the defaults of rifle_fields.
    return {.anim_lock_shoot = "lock_shoot", .anim_lock_aim_shoot = "lock_shoot", .need_lock = true};
}

std::vector<entity_fields> demo_rifle_entities()
{
    // Between the rows of the overheating rifle and the revolver, which lie
    // in this column too.
    const float ventil_at[3] = {-5.5f, 0, -3.5f}, padonag_at[3] = {-5.5f, 0, -4.5f}, golden_at[3] = {-5.5f, 0, -5},
                golden_rifle_at[3] = {-5.5f, 0, -6};
    // The Ventil and the Padonag pass static-data id 0, matching their records below, while the
    // golden box and rifle pass ids derived from their names. The cast to u64 makes the shift
    // happen in 64 bits; bit 14 gives 16384.
    return {firearm_entity(demo_ventil_id, "demo_ventil", "WEAPON_VENTIL", ventil_at, 0),
            firearm_entity(demo_padonag_id, "demo_padonag", "WEAPON_PADONAG", padonag_at, 0,
                           {.attaches = u64(1) << 14}),
            ammo_entity(demo_golden_ammo_id, "demo_golden_ammo", golden_at, {.box_value = demo_golden_ammo_count},
                        demo_golden_ammo_static_id()),
            firearm_entity(demo_golden_ak74_id, "demo_golden_ak74", "WEAPON_AK_74", golden_rifle_at,
                           demo_golden_ak74_static_id(), {.bp_flags_c = demo_golden_loot_flag})};
}

// One firearm value is reused for three rifles, each step changing what the previous one left. The
// order of the blocks therefore matters: moving one, or adding a field to it, can alter the
// records written after it.
void add_demo_rifle_static_data(chunk_file& config)
{
    const u32 ammo = class_id_of("AMMO");
    config.chunk(static_data_chunk_id(ammo, ammo, demo_golden_ammo_static_id()),
                 ammo_static_record(demo_golden_ammo_record()));
    // Serves the Ventil and the Padonag, which differ in caption alone here; the golden rifle gets
    // a separate copy.
    weapon_record_fields weapon = demo_weapon_record();
    weapon.version = 30;
    firearm_fields firearm = {.cartridge = demo_ammo_record().cartridge,
                              .anim_reload = "reload",
                              .anim_reload_empty = "reload_empty",
                              .mag_size = 10,
                              .shells_reload = demo_reload_shells_tag,
                              .finish_reload = demo_reload_finish_tag};
    // The golden-loot rifle: the demo rifle's motions and tags, the golden
    // box's kind; its normal cartridges are the box of static-data id 0,
    // which only an identifier names (version 30).
    weapon_record_fields golden_rifle = demo_weapon_record();
    golden_rifle.version = 30;
    golden_rifle.caption = "demo_golden_ak74";
    firearm.mag_size = 30;
    firearm.clip_out = demo_reload_clip_tag;
    // Assigning the whole struct resets every other rifle field to its default. The key equals the
    // golden box's static-data id, which links the rifle to that ammunition.
    firearm.rifle = {.gold_ammo_class = demo_golden_ammo_static_id(), .gold_ammo_class_name = demo_golden_ammo_key};
    const u32 ak74 = class_id_of("WEAPON_AK_74");
    config.chunk(static_data_chunk_id(ak74, ak74, demo_golden_ak74_static_id()),
                 firearm_static_record("WEAPON_AK_74", golden_rifle, firearm));
    // Undoes the golden rifle's settings before the Ventil is written: the magazine goes from 30
    // back to 10 and the clip tag is emptied. The gold ammunition key goes away with the
    // assignment of the rifle fields below.
    firearm.mag_size = 10;
    firearm.clip_out.clear();
    firearm.bolt = demo_bolt_tag;
    firearm.rifle = demo_ventil_rifle();
    weapon.caption = "demo_ventil";
    const u32 ventil = class_id_of("WEAPON_VENTIL");
    config.chunk(static_data_chunk_id(ventil, ventil, 0), firearm_static_record("WEAPON_VENTIL", weapon, firearm));
    // Drops the Ventil's bolt tag and lock motions so they don't reach the Padonag, whose magazine
    // is 30. The reload motions and tags set at the start still apply.
    firearm.bolt.clear();
    firearm.rifle = {};
    firearm.mag_size = 30;
    weapon.caption = "demo_padonag";
    const u32 padonag = class_id_of("WEAPON_PADONAG");
    config.chunk(static_data_chunk_id(padonag, padonag, 0), firearm_static_record("WEAPON_PADONAG", weapon, firearm));
}

} // namespace vfx
