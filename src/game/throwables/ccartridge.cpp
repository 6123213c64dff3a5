/*
 * Carries a cartridge's values between memory and a keyed archive. Load and save walk the same key
 * tables and then handle the remaining fields in the same order, so a field added to one belongs
 * at the same place in the other. Materials are held as u16 indices but stored by name, and the
 * flag word is repacked into a byte with its own bit order. Class keys are read separately, in a
 * form chosen by the record's version.
 */
#include "game/throwables/ccartridge.h"

#include "core/archive/u_archive.h"
#include "core/strings/u_identifier.h"
#include "game/throwables/shooting_data.h"
#include "uRender/models/model_fields.h"
#include "vEdiroz/game/game_material.h"

namespace {

// The file bit of each flag bit, in file-bit order.
constexpr u8 flag_bit_of_file_bit[] = {4, 2, 0, 3, 5};

// Pairs an archive key with a pointer to member, so one loop can serve every plain float of the
// cartridge.
struct cartridge_float {
    const char* key;
    float ccartridge::*value;
};
// The order of the rows is the order in which load reads and save writes them.
constexpr cartridge_float coefficients[] = {
    {"k_power", &ccartridge::k_power},
    {"k_impulse", &ccartridge::k_impulse},
    {"k_power_falloff", &ccartridge::k_power_falloff},
    {"k_impulse_falloff", &ccartridge::k_impulse_falloff},
    {"k_speed", &ccartridge::k_speed},
    {"k_head_coef", &ccartridge::k_head_coef},
    {"k_fire_distance_min", &ccartridge::k_fire_distance_min},
    {"k_fire_distance_max", &ccartridge::k_fire_distance_max},
    {"k_fire_distance", &ccartridge::k_fire_distance},
    {"k_pierce", &ccartridge::k_pierce},
    {"k_tracer_scale_xy", &ccartridge::k_tracer_scale_xy},
    {"k_tracer_scale_z", &ccartridge::k_tracer_scale_z},
    {"k_tracer_min_dist", &ccartridge::k_tracer_min_dist},
};
// Same scheme for the floats of the nested wave_data, reached through `blast`.
struct blast_float {
    const char* key;
    float wave_data::*value;
};
constexpr blast_float blast_fields[] = {
    {"blast_radius_min", &wave_data::blast_radius_min},
    {"blast_radius_max", &wave_data::blast_radius_max},
    {"blast_hit_min", &wave_data::blast_hit_min},
    {"blast_hit_max", &wave_data::blast_hit_max},
    {"blast_up_throw_factor", &wave_data::blast_up_throw_factor},
    {"blast_hit_impulse_factor", &wave_data::blast_hit_impulse_factor},
};

u16 r_material(u_archive& in, const char* key)
{
    return game_material::instance().find(in.r_str(0, key));
}

void w_material(u_archive& out, const char* key, u16 material)
{
    // no_material is no index into the library, so it is written as a default-constructed name
    // without a lookup.
    const str_shared name =
        material == game_material::library::no_material ? str_shared() : game_material::instance().name(material);
    out.w_str(0, key, "stringz", name);
}

} // namespace

// Rebuilds the low byte from the file bits and keeps the high byte of `flags`. For example, file
// bits 6 (bits 1 and 2) set flag bits 2 and 0, giving 5 plus always_flag. File bits 5 to 7 have no
// table entry and are ignored.
u16 ccartridge::flags_of(u8 file_bits, u16 flags)
{
    u16 low = always_flag;
    for (u32 bit = 0; bit < sizeof(flag_bit_of_file_bit); ++bit)
        if (file_bits & (1u << bit))
            low |= u16(1u << flag_bit_of_file_bit[bit]);
    return u16((flags & 0xFF00u) | low);
}

// The inverse mapping through the same table: flags 5 (bits 0 and 2) give file bits 6. Flag bits
// outside the table, the whole high byte among them, are not stored.
u8 ccartridge::file_bits_of(u16 flags)
{
    u8 bits = 0;
    for (u32 bit = 0; bit < sizeof(flag_bit_of_file_bit); ++bit)
        if (flags & (1u << flag_bit_of_file_bit[bit]))
            bits |= u8(1u << bit);
    return bits;
}

void ccartridge::load(u_archive& in)
{
    for (const cartridge_float& field : coefficients)
        this->*field.value = in.r_fp32(0, field.key);
    material = r_material(in, "k_material");
    k_shoot_through = in.r_bool(0, "k_shoot_through");
    for (const blast_float& field : blast_fields)
        blast.*field.value = in.r_fp32(0, field.key);
    // Keeps the blast range ordered: a minimum of 50 with a maximum of 30 loads as 50 and 50.
    if (blast.blast_hit_max < blast.blast_hit_min)
        blast.blast_hit_max = blast.blast_hit_min;
    blast.blast_hit_type = in.r_u8(0, "blast_hit_type");
    blast.blast_raycast_type = in.r_u8(0, "blast_raycast_type");
    tracer_mesh = r_model_(in, 0, "tracer_mesh");
    tracer_mesh_hud = r_model_(in, 0, "tracer_mesh_hud");
    bullet_particles = r_particles(in, "bullet_particles");
    impact_particles = r_particles(in, "impact_particles");
    trail_mesh = r_model_(in, 0, "trail_mesh");
    trail_time = in.r_u32(0, "trail_time");
    trail_beg_scale_xy = in.r_vec2f(0, "trail_beg_scale_xy");
    trail_end_scale_xy = in.r_vec2f(0, "trail_end_scale_xy");
    wm_size = in.r_fp32(0, "wm_size");
    k_monster_coef = in.r_fp32(0, "k_monster_coef");
    // Both material keys fill the same member, so this later read decides the value; save writes
    // that one material under both.
    material = r_material(in, "ammo_material");
    // The current flags are passed in because their high byte must survive a load.
    flags = flags_of(in.r_bool8(0, "flags0"), flags);
    k_disp = in.r_fp32(0, "k_disp");
    buck_shot = in.r_s32(0, "buck_shot");
    type = in.r_u32(0, "type");
}

void ccartridge::save(u_archive& out) const
{
    for (const cartridge_float& field : coefficients)
        out.w_fp32(0, field.key, "fp32", this->*field.value);
    w_material(out, "k_material", material);
    out.w_bool(0, "k_shoot_through", "bool", k_shoot_through);
    for (const blast_float& field : blast_fields)
        out.w_fp32(0, field.key, "fp32", blast.*field.value);
    out.w_u8(0, "blast_hit_type", "u8", blast.blast_hit_type);
    out.w_u8(0, "blast_raycast_type", "u8", blast.blast_raycast_type);
    w_model_(out, 0, "tracer_mesh", "ref_model", tracer_mesh);
    w_model_(out, 0, "tracer_mesh_hud", "ref_model", tracer_mesh_hud);
    w_particles(out, "bullet_particles", bullet_particles);
    w_particles(out, "impact_particles", impact_particles);
    w_model_(out, 0, "trail_mesh", "ref_model", trail_mesh);
    out.w_u32(0, "trail_time", "u32", trail_time);
    out.w_vec2f(0, "trail_beg_scale_xy", "vec2f", trail_beg_scale_xy);
    out.w_vec2f(0, "trail_end_scale_xy", "vec2f", trail_end_scale_xy);
    out.w_fp32(0, "wm_size", "fp32", wm_size);
    out.w_fp32(0, "k_monster_coef", "fp32", k_monster_coef);
    w_material(out, "ammo_material", material);
    out.w_bool8_bits(0, "flags0", "bool8", file_bits_of(flags));
    out.w_fp32(0, "k_disp", "fp32", k_disp);
    out.w_s32(0, "buck_shot", "s32", buck_shot);
    out.w_u32(0, "type", "u32", type);
}

u32 ccartridge::read_ammo_class(u_archive& in, u16 version, u16 last_named)
{
    return read_class_key(in, "ammo_class", version, last_named);
}

u32 ccartridge::read_class_key(u_archive& in, const char* key, u16 version, u16 last_named)
{
    // `last_named` is itself still a named version: with 10, version 10 reads a string and 11
    // reads the u32 directly.
    if (version > last_named)
        return in.r_u32(0, key);
    const str_shared named = in.r_str(0, key);
    // An empty name gives the invalid identifier instead of being turned into one.
    return named.size() == 0 ? u_identifier::invalid : u_identifier(named).value();
}
