#include "model_writer.h"

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"

namespace vfx {

namespace {

void put_entries(bytes& out, const std::vector<material_entry>& entries, bool skip4, bool wide_count)
{
    if (wide_count)
        put_le32(out, u32(entries.size()));
    else
        put_le16(out, u16(entries.size()));
    for (const material_entry& e : entries) {
        put_le16(out, e.key);
        put_stringz(out, e.name);
        if (skip4)
            put_le32(out, 0xDEADBEEF);
    }
}

void put_table(bytes& out, const material_table& table, bool skip4, u8 version)
{
    put_entries(out, table.entries, skip4, true);
    if (version < 9)
        return;
    put_le16(out, u16(table.sets.size()));
    for (const material_set& set : table.sets) {
        put_stringz(out, set.name);
        put_entries(out, set.entries, false, false);
    }
}

bytes names_bytes(const std::vector<std::string>& names)
{
    bytes out;
    put_le32(out, u32(names.size()));
    for (const std::string& name : names)
        put_stringz(out, name);
    return out;
}

} // namespace

bytes model_tables_bytes(const model_file& file)
{
    bytes out;
    if (file.version >= 8)
        put_stringz(out, file.hit_preset);
    put_table(out, file.materials, file.version == 7, file.version);
    put_table(out, file.melee_collections, false, file.version);
    put_table(out, file.step_collections, false, file.version);
    return out;
}

bytes model_bytes(const model_file& file)
{
    chunk_file out;
    out.chunk(1, {file.version, file.kind, 0, 0});
    if (file.skeleton_name) {
        bytes name;
        put_stringz(name, *file.skeleton_name);
        out.chunk(20, name);
    }
    if (!file.embedded_skeleton.empty())
        out.chunk(24, file.embedded_skeleton);
    if (file.lod_meshes)
        out.chunk(16, names_bytes(*file.lod_meshes));
    if (file.write_tables)
        out.chunk(18, model_tables_bytes(file));
    if (file.write_physics)
        out.chunk(25, names_bytes(file.physics_models));
    if (file.voice) {
        bytes voice;
        put_stringz(voice, *file.voice);
        out.chunk(31, voice);
    }
    if (!file.substitutions.empty()) {
        bytes substs;
        put_le16(substs, u16(file.substitutions.size()));
        for (const auto& [from, to] : file.substitutions) {
            put_stringz(substs, from);
            put_stringz(substs, to);
        }
        out.chunk(34, substs);
    }
    return out.get();
}

bytes hit_preset_bytes(const std::string& skeleton_ref, const std::vector<hit_factor>& factors, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_str(0, "skeleton_ref", "stringz", str_shared(skeleton_ref.c_str()));
        auto rows = out.w_array(0, "factors", "rec_%04d", u32(factors.size()));
        for (const hit_factor& f : factors) {
            u_archive& row = **rows->next();
            row.w_str(0, "bone", "stringz", str_shared(f.bone.c_str()));
            row.w_fp32(0, "hit_factor", "fp32", f.factor);
        }
    });
}

u32 hit_preset_chunk_id(const std::string& name)
{
    return config_chunk_id("content\\scripts\\hit_factors_presets_" + name + ".bin");
}

model_file demo_body_model()
{
    model_file file;
    file.skeleton_name = "demo_body.skeleton";
    file.lod_meshes = std::vector<std::string>{"demo_body_lod0", "demo_body_lod1", "demo_body_lod2"};
    file.hit_preset = "demo";
    file.materials.entries = {{0, "flesh"}, {2, "flesh"}};
    file.physics_models = {"demo_body"};
    file.voice = "demo_voice";
    return file;
}

std::vector<hit_factor> demo_hit_preset() { return {{"head", 4.0f}, {"spine", 1.5f}}; }

} // namespace vfx
