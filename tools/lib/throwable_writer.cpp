/*
 * Writes the records for bullets and explosives into archives, either as finished bytes or into an
 * archive the caller already has open. The write_ functions add fields to an open archive, and the
 * matching _bytes functions wrap them in an archive of their own. Two of the records, the bullet
 * manager's and the explosive data, carry a `fields` count that stops the writing after that many
 * fields, which gives records that end early at a chosen place.
 */
#include "throwable_writer.h"

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"
#include "weapon_data_writer.h"

namespace vfx {

bytes bullet_manager_bytes(const bullet_manager_record& record, bool tagged)
{
    const u8 options = tagged ? archive_def::debug_info : 0;
    return archive_bytes(options, [&](u_archive& out) {
        const std::pair<const char*, float> floats[] = {
            {"gravity_const", record.gravity_const},
            {"cancel_on_death", record.cancel_on_death},
            {"tracer_radius", record.tracer_radius},
            {"min_offset", record.min_offset},
            {"collision_energy_min", record.collision_energy_min},
            {"collision_energy_max", record.collision_energy_max},
        };
        // Counts the fields offered so far, whether or not they were written, and runs on through
        // all three blocks. With fields = 7 the six floats and death_wallmark_material go out and
        // whine_sounds does not; 0 writes nothing, and 8 or more writes everything.
        u32 written = 0;
        for (const auto& [key, value] : floats)
            if (written++ < record.fields)
                out.w_fp32(0, key, "fp32", value);
        if (written++ < record.fields)
            out.w_str(0, "death_wallmark_material", "stringz", str_shared(record.death_wallmark_material.c_str()));
        if (written++ < record.fields)
            out.w_str(0, "whine_sounds", "stringz", str_shared(record.whine_sounds.c_str()));
    });
}

u32 bullet_manager_chunk_id()
{
    return config_chunk_id("content\\scripts\\bullet_manager.bin");
}

namespace {

str_shared shared_text(const std::string& value)
{
    return str_shared(value.c_str());
}

u8 options_of(bool tagged)
{
    return tagged ? archive_def::debug_info : 0;
}

} // namespace

// Offers 22 fields in file order and writes the first r.fields of them. Every field must ask
// next() exactly once, or the later ones are counted wrongly.
void write_explosive_data(u_archive& out, const explosive_data_record& r)
{
    u32 left = r.fields;
    // Uses up one field of the allowance and tells whether there was one. The test before the
    // decrement keeps `left` at 0 once it is spent; decrementing an unsigned 0 would wrap round
    // and let later fields through.
    auto next = [&left] { return left > 0 && left-- > 0; };
    const std::pair<const char*, float> blast[] = {
        {"blast_radius_min", r.blast_radius_min},   {"blast_radius_max", r.blast_radius_max},
        {"blast_hit_min", r.blast_hit_min},         {"blast_hit_max", r.blast_hit_max},
        {"blast_up_throw_factor", r.blast_up_throw_factor}, {"blast_hit_impulse_factor", r.blast_hit_impulse_factor},
    };
    for (const auto& [key, value] : blast)
        if (next())
            out.w_fp32(0, key, "fp32", value);
    if (next())
        out.w_u8(0, "blast_hit_type", "u8", r.blast_hit_type);
    if (next())
        out.w_u8(0, "blast_raycast_type", "u8", r.blast_raycast_type);
    // Fields 9 to 12. They are kept apart from the floats around them because they are written as
    // u32, and the file's order runs through both kinds.
    const std::pair<const char*, u32> times[] = {
        {"delay", r.delay}, {"flame_time", r.flame_time}, {"flame_interval", r.flame_interval}, {"frags_num", r.frags_num}};
    for (const auto& [key, value] : times)
        if (next())
            out.w_u32(0, key, "u32", value);
    const std::pair<const char*, float> frags[] = {{"frags_radius", r.frags_radius},
                                                   {"frag_hit", r.frag_hit},
                                                   {"frag_hit_impulse", r.frag_hit_impulse},
                                                   {"frag_speed", r.frag_speed}};
    for (const auto& [key, value] : frags)
        if (next())
            out.w_fp32(0, key, "fp32", value);
    // The whole section counts as one field, the 17th, however much it holds. fields = 16 ends the
    // record just before it. The cartridge is written with its default values and is not taken
    // from the record.
    if (next())
        if (auto section = out.do_w_section(0, "frag_ammo", "section"))
            write_cartridge(*section, cartridge_fields{});
    if (next())
        out.w_u8(0, "hit_frag", "u8", r.hit_frag);
    if (next())
        out.w_color_vec4f(0, "light_color", "color, vec4f",
                          {r.light_color[0], r.light_color[1], r.light_color[2], r.light_color[3]});
    if (next())
        out.w_fp32(0, "light_range", "fp32", r.light_range);
    if (next())
        out.w_u32(0, "light_time_max", "u32", r.light_time_max);
    if (next())
        out.w_u32(0, "explode_duration_max", "u32", r.explode_duration_max);
}

bytes explosive_data_bytes(const explosive_data_record& record, bool tagged)
{
    return archive_bytes(options_of(tagged), [&](u_archive& out) { write_explosive_data(out, record); });
}

// Has no field count, so this record always goes out complete.
void write_explosive_params(u_archive& out, const explosive_params_record& r)
{
    out.w_u32(0, "sound_explode_ai_type", "u32", r.sound_explode_ai_type);
    out.w_str(0, "coloranim", "ref_coloranim", shared_text(r.coloranim));
    out.w_str(0, "water_coloranim", "ref_coloranim", shared_text(r.water_coloranim));
    out.w_bool(0, "hide_on_explosion", "bool", r.hide_on_explosion);
    out.w_fp32(0, "light_deviation", "fp32", r.light_deviation);
    out.w_fp32(0, "wallmark_size", "fp32", r.wallmark_size);
    out.w_str(0, "sound_explode", "sound", shared_text(r.sound_explode));
    out.w_str(0, "sound_explode_echo", "sound", shared_text(r.sound_explode_echo));
    out.w_str(0, "water_sound", "sound", shared_text(r.water_sound));
    out.w_str(0, "water_surface_sound", "sound", shared_text(r.water_surface_sound));
    out.w_str(0, "explode_particles", "particles, str_shared", shared_text(r.explode_particles));
    out.w_str(0, "water_particles", "particles, str_shared", shared_text(r.water_particles));
    out.w_str(0, "water_surface_particles", "particles, str_shared", shared_text(r.water_surface_particles));
    out.w_u16(0, "light_type_explosive", "u16", r.light_type_explosive);
    out.w_bool(0, "mul_by_ao", "bool", r.mul_by_ao);
    out.w_fp32(0, "dangerous_radius_coef", "fp32", r.dangerous_radius_coef);
}

bytes explosive_params_bytes(const explosive_params_record& record, bool tagged)
{
    return archive_bytes(options_of(tagged), [&](u_archive& out) { write_explosive_params(out, record); });
}

// The label directly follows the blast data in the same archive. It is written even when
// blast.fields cuts the data short, so a complete part needs a count of at least 22.
void write_explosion_level_part(u_archive& out, const explosive_data_record& blast, const std::string& label)
{
    write_explosive_data(out, blast);
    out.w_str(0, "label", "stringz", shared_text(label));
}

// `version` shapes the layout but is not written here, so whoever reads the state has to learn it
// some other way.
void write_explosive_state(u_archive& out, const explosive_state_record& r, u16 version)
{
    out.w_u16(0, "_source", "u16", r.source);
    out.w_bool8_bits(0, "flags0", "bool8", r.flags0);
    out.w_u8(0, "_in_water_state", "u8", r.in_water_state);
    // The zone is present only for a nonzero water state, so the fields after it start two bytes
    // of data later in that case.
    if (r.in_water_state)
        out.w_u16(0, "_water_zone", "u16", r.water_zone);
    out.w_s32(0, "_light_time", "s32", r.light_time);
    out.w_u32(0, "_explode_time", "u32", r.explode_time_age);
    out.w_vec3f(0, "_expl_normal", "vec3f", {r.expl_normal[0], r.expl_normal[1], r.expl_normal[2]});
    // From version 26 on the weapon is a numeric class id; up to and including 25 it is a class
    // name. Both go out under the same field name, each from its own member, so a caller must fill
    // the one that suits the version.
    if (version > 25)
        out.w_u32(0, "_weapon_clsid", "u32", r.weapon_clsid);
    else
        out.w_str(0, "_weapon_clsid", "stringz", shared_text(r.weapon_class));
}

bytes explosive_state_bytes(const explosive_state_record& record, u16 version, bool tagged)
{
    return archive_bytes(options_of(tagged), [&](u_archive& out) { write_explosive_state(out, record, version); });
}

} // namespace vfx
