/*
 * Builds model files in memory as numbered chunks, for skeleton-driven models in model_bytes and
 * for render models in render_model_bytes. Each payload is first put together as bytes and then
 * handed to a chunk_file under its id, and the file's version decides which fields a payload has.
 * Hit presets take another path, through an archive. The demo functions only fill in the records
 * that these writers take.
 */
#include "model_writer.h"

#include <bit>

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"

namespace vfx {

namespace {

// The two flags cover the places a list of entries occurs: a table's own list has a 32-bit count,
// and a list inside a set has a 16-bit one, so it can hold at most 65535 entries.
void put_entries(bytes& out, const std::vector<material_entry>& entries, bool skip4, bool wide_count)
{
    if (wide_count)
        put_le32(out, u32(entries.size()));
    else
        put_le16(out, u16(entries.size()));
    for (const material_entry& e : entries) {
        put_le16(out, e.key);
        put_stringz(out, e.name);
        // A constant word after each entry, not taken from the record. It makes every entry four
        // bytes longer.
        if (skip4)
            put_le32(out, 0xDEADBEEF);
    }
}

// Before version 9 a table is just its entries. From 9 on the sets follow, and their entries use
// the 16-bit count and never the extra word, whatever skip4 says.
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

// The 32-bit count is always there, so an empty list gives four zero bytes and not an empty
// payload.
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
    // Only the materials, and only at exactly version 7, have the extra word after each entry; the
    // other two tables pass false at every version.
    put_table(out, file.materials, file.version == 7, file.version);
    put_table(out, file.melee_collections, false, file.version);
    put_table(out, file.step_collections, false, file.version);
    return out;
}

// Optional parts are left out by three different tests. A skeleton name, mesh list or voice is
// written when it is set, even if empty; an embedded skeleton or substitutions when not empty;
// tables and physics by their flags. So a mesh list that is set but empty still makes chunk 16
// with a count of 0, while empty substitutions make no chunk.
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

// The name is put into the path as it stands: "demo", the preset demo_body_model asks for, gives
// content\scripts\hit_factors_presets_demo.bin, and the id is derived from that whole string.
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
    // The keys are explicit and need not be consecutive: key 1 is skipped here.
    file.materials.entries = {{0, "flesh"}, {2, "flesh"}};
    file.physics_models = {"demo_body"};
    file.voice = "demo_voice";
    return file;
}

std::vector<hit_factor> demo_hit_preset() { return {{"head", 4.0f}, {"spine", 1.5f}}; }

// ---- render models ----------------------------------------------------------------

namespace {

bytes render_header(const render_model_file& file)
{
    bytes out{file.version, file.kind};
    put_le16(out, file.material_index);
    // bit_cast keeps the float's exact bits, which are then stored as a little-endian word.
    for (float v : file.box_min)
        put_le32(out, std::bit_cast<u32>(v));
    for (float v : file.box_max)
        put_le32(out, std::bit_cast<u32>(v));
    for (float v : file.sphere)
        put_le32(out, std::bit_cast<u32>(v));
    // Fits the header to the size asked for: a larger size adds zero bytes, a smaller one cuts off
    // the end of the fields above.
    out.resize(file.header_size, 0);
    return out;
}

} // namespace

// Fields joined the preset in steps: the second string at version 12, the third at 21 and the
// flags at 23. The version must be the one in the header, which is why render_model_bytes passes
// file.version.
bytes render_presets_bytes(const std::vector<render_preset>& presets, u8 version)
{
    bytes out;
    put_le16(out, u16(presets.size()));
    for (const render_preset& preset : presets) {
        put_stringz(out, preset.name);
        if (version >= 12)
            put_stringz(out, preset.second);
        if (version >= 21)
            put_stringz(out, preset.third);
        if (version >= 23)
            put_le32(out, preset.flags);
        put_le16(out, u16(preset.items.size()));
        for (const render_preset::item& item : preset.items) {
            if (version < 16)
                break;
            put_stringz(out, item.material);
            put_stringz(out, item.texture);
            put_stringz(out, item.shader);
        }
    }
    return out;
}

bytes render_model_bytes(const render_model_file& file)
{
    chunk_file out;
    out.chunk(1, render_header(file));
    if (file.write_material) {
        bytes material;
        put_stringz(material, file.texture);
        put_stringz(material, file.shader);
        put_stringz(material, file.game_material);
        // Kinds 0 and 5 have the extra key string, and only kind 0 also has the flags, so a change
        // of `kind` alters the length of this chunk too.
        if (file.kind == 0 || file.kind == 5)
            put_stringz(material, file.material_key);
        if (file.kind == 0)
            put_le16(material, file.material_flags);
        out.chunk(2, material);
    }
    // A piece gives ranges of vertices and indices instead of holding any, so once it is set
    // write_geometry is not consulted and chunks 3 and 4 are absent.
    if (file.piece) {
        bytes piece;
        for (u32 v : {file.piece->format, file.piece->first_vertex, file.piece->vertex_count, file.piece->first_index,
                      file.piece->index_count})
            put_le32(piece, v);
        out.chunk(21, piece);
    } else if (file.write_geometry) {
        bytes vertices;
        put_le32(vertices, file.vertex_format);
        put_le32(vertices, u32(file.vertices.size()));
        // Vertices are copied as they lie in memory, so the layout of render_vertex is the file's
        // layout: reordering its members or adding padding changes the format. The indices below
        // are written one at a time instead.
        const u8* raw = reinterpret_cast<const u8*>(file.vertices.data());
        vertices.insert(vertices.end(), raw, raw + file.vertices.size() * sizeof(render_vertex));
        out.chunk(3, vertices);
        bytes indices;
        put_le32(indices, u32(file.indices.size()));
        for (u16 index : file.indices)
            put_le16(indices, index);
        out.chunk(4, indices);
    }
    if (file.presets)
        out.chunk(32, render_presets_bytes(*file.presets, file.version));
    return out.get();
}

// The low three bits of the corner number choose the signs of x, y and z. With size 2, corner 5
// (binary 101) lies at (1, -1, 1).
render_model_file box_model(float size)
{
    render_model_file file;
    const float h = size / 2;
    for (int corner = 0; corner < 8; ++corner) {
        render_vertex v;
        v.x = (corner & 1) ? h : -h;
        v.y = (corner & 2) ? h : -h;
        v.z = (corner & 4) ? h : -h;
        v.rest[0] = u8(corner);
        file.vertices.push_back(v);
    }
    // Two triangles for each of the six faces, by corner number. The first six indices use corners
    // 0 to 3, the face at z = -h.
    file.indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                    2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    for (int axis = 0; axis < 3; ++axis) {
        file.box_min[axis] = -h;
        file.box_max[axis] = h;
    }
    // The distance from the centre to a corner, h times the square root of 3: a box of size 2 has
    // the radius 1.732.
    file.sphere[3] = h * 1.7320508f;
    return file;
}

render_model_file demo_cloth_render_model()
{
    render_model_file cloth = box_model(2.0f);
    cloth.kind = 8;
    cloth.shader = "deffer_%s";
    // Only the geometry chunks are dropped. The bounds computed by box_model still go into the
    // header.
    cloth.write_geometry = false;
    return cloth;
}

render_model_file demo_crate_render_model()
{
    render_model_file crate = box_model(1.0f);
    crate.material_key = "crate";
    crate.shader = "deffer_model/instanced=1";
    return crate;
}

} // namespace vfx
