/*
 * Writes a material library archive, and builds the demo's library to feed it.
 * material_library_bytes hands the open archive to write_library, which writes common settings,
 * materials, pairs and collections in a fixed order. write_collections serves the bullet, melee
 * and step lists alike and picks the write_fields overload by record type. write_effect and
 * write_mark put their fields straight into whichever record they are given.
 */
#include "graphics/material_writers.h"

#include "core/archive/u_archive.h"

namespace vfx {
namespace {

// Fields land in the caller's record under fixed keys, so one record has room for one effect; a
// second needs a section of its own, as back_effect has. The names are first copied into the
// vector type that the array writer is given.
void write_effect(u_archive& out, const effect_record& effect)
{
    u_vector16<str_shared> names;
    for (const std::string& name : effect.particles)
        (void)names.push_back(str_shared(name.c_str()));
    out.do_w_str_array(0, "particles", "str_array16", names);
    out.w_str(0, "sounds", "sound", str_shared(effect.sound.c_str()));
}

void write_mark(u_archive& out, const mark_record& mark)
{
    u_vector<u16> frames;
    for (u16 frame : mark.marks)
        (void)frames.push_back(frame);
    out.w_u16_array(0, "marks", "tex_frame, u_vector<u16>", frames);
    out.w_fp32(0, "marks_size", "fp32", mark.size);
    out.w_bool(0, "aligned", "bool", mark.aligned);
}

void write_fields(u_archive& out, const bullet_record& desc)
{
    out.w_u32(0, "ai_sound_type", "u32", desc.ai_sound_type);
    out.w_fp32(0, "shoot_factor", "fp32", desc.shoot_factor);
    out.w_fp32(0, "shoot_dist", "fp32", desc.shoot_dist);
    out.w_bool(0, "penetrable", "bool", desc.penetrable);
    write_effect(out, desc.effect);
    write_mark(out, desc.mark);
    // An impenetrable bullet gets no back sections at all; whatever its back_effect and back_mark
    // hold is dropped.
    if (!desc.penetrable)
        return;
    write_effect(*out.do_w_section(0, "back_effect", "section"), desc.back_effect);
    write_mark(*out.do_w_section(0, "back_mark", "section"), desc.back_mark);
}

void write_fields(u_archive& out, const melee_record& desc)
{
    write_effect(out, desc.effect);
    write_mark(out, desc.mark);
}

void write_fields(u_archive& out, const step_record& desc)
{
    static const char* const types[] = {"walk", "run", "sprint", "crouch", "jump", "landing"};
    out.w_fp32(0, "snd_pitch_min", "fp32", desc.pitch_min);
    out.w_fp32(0, "snd_pitch_max", "fp32", desc.pitch_max);
    // types is matched to effects by position and read unchecked, so it needs a name per effect:
    // index 0 is "walk", index 5 "landing".
    for (u32 i = 0; i < desc.effects.size(); ++i)
        write_effect(*out.do_w_section(0, types[i], "section"), desc.effects[i]);
}

template <class Record>
void write_collections(u_archive& out, const char* key, const std::vector<collection_record<Record>>& list,
                       std::optional<u32> count)
{
    // A given count replaces the declared number of rows, not the rows written: with count 5 and
    // two collections the array declares 5 and gets 2. count_override does the same for descs.
    auto rows = out.w_array(0, key, "rec_%04d", count.value_or(u32(list.size())));
    for (const collection_record<Record>& each : list) {
        u_archive& row = **rows->next();
        row.w_str(0, "name", "name", str_shared(each.name.c_str()));
        auto descs = row.w_array(0, "descs", "rec_%04d", each.count_override.value_or(u32(each.descs.size())));
        for (const Record& desc : each.descs) {
            u_archive& element = **descs->next();
            element.w_str(0, "id", "stringz", str_shared(desc.id.c_str()));
            write_fields(element, desc);
        }
    }
}

void write_library(u_archive& out, const material_library& library)
{
    {
        // The braces destroy this section's handle before the materials array is opened, and the
        // array handles below end the same way.
        u_archive_ptr common = out.do_w_section(0, "common", "section");
        common->w_str(0, "marks_texture", "texture, str_shared", str_shared(library.marks_texture.c_str()));
        common->w_u16(0, "marks_frame_width", "u16", library.frame_width);
        common->w_u16(0, "marks_frame_height", "u16", library.frame_height);
    }
    {
        auto rows = out.w_array(0, "materials", "rec_%04d",
                                library.materials_count.value_or(u32(library.materials.size())));
        for (const material_record& each : library.materials) {
            u_archive& row = **rows->next();
            row.w_str(0, "name", "name", str_shared(each.name.c_str()));
            row.w_fp32(0, "ph_friction", "fp32", each.friction);
            row.w_fp32(0, "ph_damping", "fp32", each.damping);
            row.w_fp32(0, "ph_spring", "fp32", each.spring);
            row.w_fp32(0, "cl_dmg_factor", "fp32", each.damage_factor);
            row.w_fp32(0, "vs_transp_factor", "fp32", each.transparency);
        }
    }
    // Leaves out the keys of the later arrays entirely, which differs from writing them empty.
    if (library.materials_only)
        return;
    {
        auto rows = out.w_array(0, "pairs", "rec_%04d", library.pairs_count.value_or(u32(library.pairs.size())));
        for (const pair_record& pair : library.pairs) {
            u_archive& row = **rows->next();
            row.w_str(0, "mtl0", "stringz", str_shared(pair.mtl0.c_str()));
            row.w_str(0, "mtl1", "stringz", str_shared(pair.mtl1.c_str()));
            write_effect(row, pair.effect);
            write_mark(row, pair.mark);
        }
    }
    write_collections(out, "bullets", library.bullets, library.bullets_count);
    write_collections(out, "melees", library.melees, library.melees_count);
    write_collections(out, "steps", library.steps, library.steps_count);
}

} // namespace

bytes material_library_bytes(const material_library& library, bool tagged)
{
    // Inline sections are on in both forms; tagged adds just the field tags.
    const u8 options = archive_def::inline_sections | (tagged ? archive_def::debug_info : 0);
    return archive_bytes(options, [&](u_archive& out) { write_library(out, library); });
}

// The order of a and b counts: the demo library passes the name later in its list first, so
// "collide\concrete_default" is in use there and "collide\default_concrete" is not.
std::string demo_pair_sound(const std::string& a, const std::string& b)
{
    return "collide\\" + a + "_" + b;
}

std::string demo_pair_particles(const std::string& a, const std::string& b)
{
    return "collide\\" + a + "_" + b + "_dust";
}

material_library demo_material_library()
{
    material_library library;
    // "knife" last: the demo knives' stabs (their cartridge's material).
    const char* const names[] = {"default", "default_object", "concrete", "wood", "metal", "stone", "flesh",
                                 demo_knife_bullet_collection};
    for (const char* name : names)
        library.materials.push_back({name});
    // These are indices into names: 3 is wood, 6 is flesh, so inserting a name before them shifts
    // the factors to other materials.
    library.materials[3].damage_factor = 1.5f;  // wood breaks more readily
    library.materials[6].damage_factor = 2.0f;
    // j stops at i, so an unordered pair appears once, a material with itself included: 8 names
    // give 36 pairs, with mtl0 the one later in the list.
    for (size_t i = 0; i < std::size(names); ++i)
        for (size_t j = 0; j <= i; ++j) {
            pair_record pair;
            pair.mtl0 = names[i];
            pair.mtl1 = names[j];
            pair.effect.sound = demo_pair_sound(names[i], names[j]);
            pair.effect.particles = {demo_pair_particles(names[i], names[j]), "collide\\sparks"};
            pair.mark = {{0, 1}, 0.2f, false};
            library.pairs.push_back(pair);
        }
    collection_record<bullet_record> bullets;
    collection_record<melee_record> melees;
    collection_record<step_record> steps;
    bullets.name = demo_bullet_collection;
    melees.name = demo_melee_collection;
    steps.name = demo_step_collection;
    for (const char* name : names) {
        const std::string material = name;
        bullet_record bullet;
        bullet.id = material;
        // The factor decides penetrable below: wood and flesh get 0.5 and true, the rest 0 and
        // false.
        bullet.shoot_factor = material == "wood" || material == "flesh" ? 0.5f : 0.0f;
        bullet.shoot_dist = 0.2f;
        bullet.penetrable = bullet.shoot_factor > 0;
        bullet.effect = {{"bullet\\" + material}, "bullet\\" + material};
        bullet.mark = {{2, 3}, 0.1f, false};
        // Filled in for impenetrable bullets too, though write_fields skips it there; the arrow
        // collection later turns penetrable on and then needs this data.
        bullet.back_effect = bullet.effect;
        bullet.back_mark = bullet.mark;
        bullets.descs.push_back(bullet);
        melee_record melee;
        melee.id = material;
        melee.effect = {{"melee\\" + material}, "melee\\" + material};
        melee.mark = {{4}, 0.15f, true};
        melees.descs.push_back(melee);
        step_record step;
        step.id = material;
        step.pitch_min = 0.9f;
        step.pitch_max = 1.1f;
        for (effect_record& effect : step.effects)
            effect = {{"step\\" + material + "_dust"}, "step\\" + material};
        steps.descs.push_back(step);
    }
    // push_back copies, so bullets can be renamed and pushed again below without touching the
    // collections already stored.
    library.bullets.push_back(bullets);
    // The bullet server finds a bullet's pairs in the collection named after
    // the bullet's material: "metal" for the demo cartridges.
    bullets.name = demo_cartridge_bullet_collection;
    library.bullets.push_back(bullets);
    // The demo knives' stabs find their pairs in "knife".
    bullets.name = demo_knife_bullet_collection;
    library.bullets.push_back(bullets);
    // The demo arrows' shafts enter every surface they meet.
    bullets.name = demo_arrow_bullet_collection;
    // This edits the shared list itself, so it has to come after the other pushes of bullets.
    // shoot_factor stays as it was, 0 for metal.
    for (bullet_record& bullet : bullets.descs)
        bullet.penetrable = true;
    library.bullets.push_back(bullets);
    library.melees.push_back(melees);
    library.steps.push_back(steps);
    return library;
}

} // namespace vfx
