/*
 * Turns plain descriptions of models into the bytes of chunk files, and builds the demo's own
 * models from such descriptions. One half writes the animation side (model_bytes and its tables).
 * The other writes render models: box_model and faced_box_model make geometry, the demo functions
 * and skin_box_model reshape it, and render_model_bytes serializes it. Hierarchies hold their
 * children as finished bytes, so a child must be complete before it is added. For skins that means
 * the bone boxes are moved into bone space by boxes_in_bone_space before skin_mesh_file packs
 * them. No state is shared between calls.
 */
#include "models/model_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"
#include "graphics/material_writers.h"
#include "models/motion_writer.h"
#include "models/physics_model_writer.h"
#include "models/skeleton_writer.h"

namespace vfx {

namespace {

// Writes a count, then each entry as a 16-bit key and a zero-terminated name. The count's width
// depends on where the list stands: 32 bits for a table's own entries, 16 bits for the entries
// inside a set. A reader expecting the other width would misread all that follows.
void put_entries(bytes& out, const std::vector<material_entry>& entries, bool skip4, bool wide_count)
{
    if (wide_count)
        put_le32(out, u32(entries.size()));
    else
        put_le16(out, u16(entries.size()));
    for (const material_entry& e : entries) {
        put_le16(out, e.key);
        put_stringz(out, e.name);
        // Four filler bytes that keep the entry at the size a version-7 material table has. Only
        // their presence matters to the layout here.
        if (skip4)
            put_le32(out, 0xDEADBEEF);
    }
}

// The table's own entries come first in every version. From version 9 a set count always follows,
// even when it is 0, so an empty table takes 4 + 2 = 6 bytes there and 4 bytes before.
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

// A 32-bit count and then the names, each zero-terminated. An empty list still gives four bytes,
// so a chunk made from it is present and says "none", unlike a chunk left out.
bytes names_bytes(const std::vector<std::string>& names)
{
    bytes out;
    put_le32(out, u32(names.size()));
    for (const std::string& name : names)
        put_stringz(out, name);
    return out;
}

} // namespace

// The order is fixed, since nothing in the bytes marks where one table ends: the preset's name
// (from version 8), then materials, melee, steps. The extra four bytes per entry go into the
// material table alone, and for version 7 alone.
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

// Adds each chunk only when its field asks for it. The optional fields tell "absent" from "empty":
// lod_meshes set to an empty list writes chunk 16 with a count of 0, while an unset one writes no
// chunk. The vectors tested with empty() have no such difference.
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
    if (!file.nested_meshes.empty()) {
        chunk_file levels;
        // Two levels of chunk files inside chunk 15: the outer ids are the levels of detail, the
        // inner ids the meshes of that level, both counted from 0. A level without meshes still
        // gets its chunk, so later levels keep their numbers.
        for (u32 level = 0; level < file.nested_meshes.size(); ++level) {
            chunk_file meshes;
            for (u32 m = 0; m < file.nested_meshes[level].size(); ++m)
                meshes.chunk(m, file.nested_meshes[level][m]);
            levels.chunk(level, meshes.get());
        }
        out.chunk(15, levels.get());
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
    // The id is taken from the preset's whole path, not its bare name: "demo" becomes
    // "content\scripts\hit_factors_presets_demo.bin". A changed prefix or extension here would
    // give an id for a different path.
    return config_chunk_id("content\\scripts\\hit_factors_presets_" + name + ".bin");
}

model_file demo_body_model()
{
    model_file file;
    file.skeleton_name = "demo_body.skeleton";
    file.lod_meshes = std::vector<std::string>{"demo_body_lod0", "demo_body_lod1", "demo_body_lod2"};
    file.hit_preset = "demo";
    file.materials.entries = {{0, "flesh"}, {2, "flesh"}};
    file.melee_collections.entries = {{0, demo_melee_collection}};
    file.step_collections.entries = {{0, demo_step_collection}};
    file.physics_models = {"demo_body"};
    file.voice = "demo_voice";
    return file;
}

// The preset that demo_body_model names as "demo". Bones other than these two get no row.
std::vector<hit_factor> demo_hit_preset() { return {{"head", 4.0f}, {"spine", 1.5f}}; }

// ---- render models ----------------------------------------------------------------

namespace {

template <size_t N>
void put_floats(bytes& out, const float (&values)[N])
{
    // Each float goes out as its bit pattern, low byte first, so no precision is lost: 1.0f is 00
    // 00 80 3F. N comes from the array's type, so a box corner gives 12 bytes and a sphere 16.
    for (float v : values)
        put_le32(out, std::bit_cast<u32>(v));
}

bytes render_header(const render_model_file& file)
{
    // The fixed part is 44 bytes: version and kind (0, 1), material index (2), box corners (4 and
    // 16), sphere (28). The resize then pads with zeros to header_size, or cuts the fixed part
    // short when header_size is below 44.
    bytes out{file.version, file.kind};
    put_le16(out, file.material_index);
    put_floats(out, file.box_min);
    put_floats(out, file.box_max);
    put_floats(out, file.sphere);
    out.resize(file.header_size, 0);
    // The scale takes bytes 48 to 51, so it is written only when the header reaches 52 bytes. A
    // shorter one would be indexed past its end.
    if (file.header_size >= 52)
        for (u32 b = 0; b < 4; ++b)
            out[48 + b] = u8(std::bit_cast<u32>(file.scale_reduction) >> (8 * b));
    return out;
}

// Metres to the stored 16-bit units, rounded to the nearest: 1 m is 2730.67, stored as 2731, a
// step of about 0.37 mm. Nothing is clamped, so a coordinate has to stay inside 12 m of the
// origin; 12 m itself gives 32768, one more than the type holds.
s16 skin_unit(float metres) { return s16(std::lround(metres * 32768.0f / 12.0f)); }

// The bones' numbers come first as one byte each, then all their boxes in the same order, then the
// vertices. The bone count is a single byte, so a skin can have at most 255 bones.
bytes skin_chunk(const render_model_file& file)
{
    bytes out{u8(file.skin_bones.size())};
    for (const skin_bone& bone : file.skin_bones)
        out.push_back(bone.bone);
    for (const skin_bone& bone : file.skin_bones) {
        put_floats(out, bone.rotation);
        put_floats(out, bone.centre);
        put_floats(out, bone.half);
    }
    put_le32(out, u32(file.skin_vertices.size()));
    for (const skin_vertex& v : file.skin_vertices) {
        for (float f : v.position)
            put_le16(out, u16(skin_unit(f)));
        // A fourth 16-bit word fills the position up to 8 bytes. With 12 bytes of frame, 4 of
        // bones, 4 of weights and 4 of texture coordinates, each vertex takes 32 bytes.
        put_le16(out, 0);
        out.insert(out.end(), v.normal, v.normal + 4);
        out.insert(out.end(), v.tangent, v.tangent + 4);
        out.insert(out.end(), v.binormal, v.binormal + 4);
        // Bone indices are stored multiplied by three in a byte, so the highest index that fits is
        // 85 (255); 86 would wrap to 2.
        for (u8 bone : v.bones)
            out.push_back(u8(3 * bone));
        out.insert(out.end(), v.weights, v.weights + 4);
        put_le16(out, u16(s16(std::lround(v.u * 2048.0f))));
        put_le16(out, u16(s16(std::lround(v.v * 2048.0f))));
    }
    return out;
}

bytes skin_indices(const render_model_file& file)
{
    bytes out;
    if (file.version < 17) {
        put_le32(out, u32(file.indices.size()));
    } else {
        // The first count leaves out the extra triangles, which must be the last ones in the index
        // list. With 36 indices and 2 extra triangles the counts are 10 and 2. extra_triangles
        // must not exceed the total, or the subtraction wraps round.
        put_le16(out, u16(file.indices.size() / 3 - file.extra_triangles));
        put_le16(out, file.extra_triangles);
    }
    for (u16 index : file.indices)
        put_le16(out, index);
    return out;
}

// The chunks that link one render model to others, each written only when its field is filled.
// Children are numbered from 0 in list order, and they and the level-of-detail files are finished
// byte strings, copied in without a check.
void put_hierarchy(chunk_file& out, const render_model_file& file)
{
    if (!file.children.empty()) {
        chunk_file nested;
        for (u32 k = 0; k < file.children.size(); ++k)
            nested.chunk(k, file.children[k]);
        out.chunk(9, nested.get());
    }
    if (file.references) {
        bytes refs;
        put_le32(refs, u32(file.references->size()));
        for (u32 index : *file.references)
            put_le32(refs, index);
        out.chunk(10, refs);
    }
    if (file.lod1)
        out.chunk(11, *file.lod1);
    if (file.lod2)
        out.chunk(12, *file.lod2);
    if (file.skeleton_id) {
        bytes id;
        put_le32(id, *file.skeleton_id);
        out.chunk(13, id);
    }
}

} // namespace

// The version decides which fields exist, and no marker in the bytes tells them apart. The version
// passed in must therefore be the one in the header of the file that carries the chunk, as
// render_model_bytes passes it.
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

// The header and material come first, then one of three kinds of geometry, then the hierarchy and
// presets. A level piece wins over the file's own geometry, and is written even when
// write_geometry is false.
bytes render_model_bytes(const render_model_file& file)
{
    chunk_file out;
    out.chunk(1, render_header(file));
    if (file.write_material) {
        bytes material;
        put_stringz(material, file.texture);
        put_stringz(material, file.shader);
        put_stringz(material, file.game_material);
        // How many strings follow depends on the kind: kinds 0 and 5 add the material key, and
        // kind 0 alone adds the 16-bit flags after it.
        if (file.kind == 0 || file.kind == 5)
            put_stringz(material, file.material_key);
        if (file.kind == 0)
            put_le16(material, file.material_flags);
        out.chunk(2, material);
    }
    if (file.piece) {
        bytes piece;
        for (u32 v : {file.piece->format, file.piece->first_vertex, file.piece->vertex_count, file.piece->first_index,
                      file.piece->index_count})
            put_le32(piece, v);
        out.chunk(21, piece);
    } else if (file.kind == 5 && file.write_geometry) {
        out.chunk(5, skin_chunk(file));
        out.chunk(4, skin_indices(file));
    } else if (file.write_geometry) {
        bytes vertices;
        put_le32(vertices, file.vertex_format);
        put_le32(vertices, u32(file.vertices.size()));
        const u8* raw = reinterpret_cast<const u8*>(file.vertices.data());
        // The vertices are copied as they lie in memory, so the layout of render_vertex is the
        // layout in the file. Reordering or adding fields there changes the format; the 32-byte
        // size is asserted beside the struct.
        vertices.insert(vertices.end(), raw, raw + file.vertices.size() * sizeof(render_vertex));
        out.chunk(3, vertices);
        bytes indices;
        put_le32(indices, u32(file.indices.size()));
        for (u16 index : file.indices)
            put_le16(indices, index);
        out.chunk(4, indices);
    }
    put_hierarchy(out, file);
    if (file.presets)
        out.chunk(32, render_presets_bytes(*file.presets, file.version));
    return out.get();
}

// Half the box's diagonal is the radius. A box from 0 to 1 on each axis gets the centre 0.5, 0.5,
// 0.5 and the radius sqrt(3 x 0.25), about 0.866. It reads the box as it stands, so it has to be
// called again after the box changes.
void fit_sphere_to_box(render_model_file& file)
{
    float squared = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const float half = (file.box_max[axis] - file.box_min[axis]) / 2;
        file.sphere[axis] = file.box_min[axis] + half;
        squared += half * half;
    }
    file.sphere[3] = std::sqrt(squared);
}

render_model_file box_model(float size)
{
    render_model_file file;
    const float h = size / 2;
    // The corner's number is its place: bit 0 chooses +x, bit 1 +y, bit 2 +z, so corner 5 is (h,
    // -h, h). The index list below relies on this order.
    for (int corner = 0; corner < 8; ++corner) {
        render_vertex v;
        v.x = (corner & 1) ? h : -h;
        v.y = (corner & 2) ? h : -h;
        v.z = (corner & 4) ? h : -h;
        v.rest[0] = u8(corner);
        file.vertices.push_back(v);
    }
    file.indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                    2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    for (int axis = 0; axis < 3; ++axis) {
        file.box_min[axis] = -h;
        file.box_max[axis] = h;
    }
    // The distance from the centre to a corner, h times the square root of 3.
    file.sphere[3] = h * 1.7320508f;
    return file;
}

void pack_direction(const float (&direction)[3], u8* out)
{
    // Maps -1..1 to 0..255 and stores the axes backwards, z first. A component of 0 becomes 127.5
    // and rounds to 128, which unpack_direction gives back as about 0.004, so a round trip is
    // close but not exact. The clamp keeps a slightly overlong direction from wrapping.
    for (int axis = 0; axis < 3; ++axis)
        out[2 - axis] = u8(std::clamp(std::lround((direction[axis] * 0.5f + 0.5f) * 255), 0L, 255L));
    out[3] = 0;
}

std::array<float, 3> unpack_direction(const u8* packed)
{
    std::array<float, 3> d;
    for (int axis = 0; axis < 3; ++axis)
        d[axis] = float(packed[2 - axis]) / 255 * 2 - 1;
    return d;
}

std::array<float, 3> rolled_about_z(const std::array<float, 3>& v, float roll)
{
    // A quarter turn takes (1, 0, 0) to (0, 1, 0); z stays as it is.
    const float c = std::cos(roll), s = std::sin(roll);
    return {v[0] * c - v[1] * s, v[0] * s + v[1] * c, v[2]};
}

void set_frame(render_vertex& v, const float (&normal)[3], const float (&tangent)[3], const float (&binormal)[3])
{
    // The three directions fill the first 12 of the 20 trailing bytes. The texture coordinates
    // start at byte 12, so the frame and the coordinates can be set in either order.
    pack_direction(normal, v.rest);
    pack_direction(tangent, v.rest + 4);
    pack_direction(binormal, v.rest + 8);
}

void set_static_texcoord(render_vertex& v, float u, float t)
{
    std::memcpy(v.rest + 12, &u, 4);
    std::memcpy(v.rest + 16, &t, 4);
}

void set_level_texcoord(render_vertex& v, float u, float t)
{
    const float pair[2] = {u, t};
    for (int i = 0; i < 2; ++i) {
        // Stored in steps of 1/2048: 2.5 becomes 5120. The upper limit is 32767 / 2048, a little
        // under 16. Clamping makes a too large coordinate stick at the edge instead of changing
        // sign.
        const s16 value = s16(std::clamp(std::lround(pair[i] * 2048.0f), -32768L, 32767L));
        std::memcpy(v.rest + 12 + 2 * i, &value, 2);
    }
    // The last four bytes are the light map's pair, cleared here. A caller that wants light map
    // coordinates must write them after this call.
    std::memset(v.rest + 16, 0, 4);
}

render_model_file faced_box_model(float size)
{
    // box_model is called for its bounding box and sphere, which stay right; its 8 shared vertices
    // are dropped, as a shared corner could not hold three faces' normals.
    render_model_file file = box_model(size);
    file.vertices.clear();
    file.indices.clear();
    const float h = size / 2;
    for (int face = 0; face < 6; ++face) {
        // Faces run +x, -x, +y, -y, +z, -z. Code that keeps only the first four vertices, as the
        // lowest levels of detail do, is therefore left with the +x face.
        const int axis = face / 2;
        const float sign = face % 2 ? -1.0f : 1.0f;
        float n[3] = {}, t[3] = {}, b[3] = {};
        n[axis] = sign;
        t[(axis + 1) % 3] = 1;
        // b = n x t: (u, v) = (0, 0), (1, 0), (1, 1) turn counter-clockwise
        // seen from outside.
        b[0] = n[1] * t[2] - n[2] * t[1];
        b[1] = n[2] * t[0] - n[0] * t[2];
        b[2] = n[0] * t[1] - n[1] * t[0];
        const u16 first = u16(file.vertices.size());
        for (int corner = 0; corner < 4; ++corner) {
            const float u = float(corner & 1), v = float(corner >> 1);
            render_vertex vertex;
            float* at[3] = {&vertex.x, &vertex.y, &vertex.z};
            // Starts at the face's middle and goes half a side along the tangent and binormal. On
            // the +x face n, t and b are the x, y and z axes, so u = 1, v = 0 lands on (h, h, -h).
            for (int c = 0; c < 3; ++c)
                *at[c] = h * (n[c] + t[c] * (2 * u - 1) + b[c] * (2 * v - 1));
            set_frame(vertex, n, t, b);
            set_static_texcoord(vertex, u, v);
            file.vertices.push_back(vertex);
        }
        for (u16 i : {0, 1, 3, 0, 3, 2})
            file.indices.push_back(u16(first + i));
    }
    return file;
}

render_model_file demo_cloth_render_model()
{
    // The box serves only for its header: with write_geometry off the vertices are not written,
    // but the bounds of -1 to 1 are.
    render_model_file cloth = box_model(2.0f);
    cloth.kind = 8;
    cloth.shader = "deffer_%s";
    cloth.write_geometry = false;
    return cloth;
}

render_model_file demo_stroke_render_model()
{
    render_model_file bolt = box_model(1.0f);
    // Narrows the unit box to 0.1 and moves its top from y = 0.5 down to 0. Moving vertices does
    // not touch the bounds, so the box and sphere are set to match below; the radius 0.51 just
    // covers the half diagonal of about 0.505.
    for (render_vertex& v : bolt.vertices) {
        v.x *= 0.1f;
        v.z *= 0.1f;
        v.y -= 0.5f;
    }
    bolt.box_min[0] = bolt.box_min[2] = -0.05f, bolt.box_max[0] = bolt.box_max[2] = 0.05f;
    bolt.box_min[1] = -1, bolt.box_max[1] = 0;
    bolt.sphere[1] = -0.5f, bolt.sphere[3] = 0.51f;
    bolt.shader = "effects\\lightning";
    bolt.texture.clear();
    render_model_file stroke;
    stroke.kind = 1;
    stroke.write_material = false;
    stroke.write_geometry = false;
    // The hierarchy has no geometry of its own, so it takes the bounds of its only child.
    std::copy(bolt.box_min, bolt.box_min + 3, stroke.box_min);
    std::copy(bolt.box_max, bolt.box_max + 3, stroke.box_max);
    std::copy(bolt.sphere, bolt.sphere + 4, stroke.sphere);
    stroke.children.push_back(render_model_bytes(bolt));
    return stroke;
}

namespace {

// A faced box 0.1 by 0.1 by 1 on z from `z0` to z0 + 1 in the sun's
// texture, drawn in the forward pass (where the level adds its bullets'
// tracers) and blended, so that it reads as a glowing streak.
render_model_file streak_model(float z0)
{
    render_model_file rod = faced_box_model(1.0f);
    for (render_vertex& v : rod.vertices) {
        v.x *= 0.1f;
        v.y *= 0.1f;
        v.z += z0 + 0.5f;
    }
    // The bounds follow the moved vertices by hand. For z0 = -1 the rod spans z from -1 to 0 with
    // its sphere at -0.5, for z0 = 0 from 0 to 1 with its sphere at 0.5.
    rod.box_min[0] = rod.box_min[1] = -0.05f, rod.box_max[0] = rod.box_max[1] = 0.05f;
    rod.box_min[2] = z0, rod.box_max[2] = z0 + 1;
    rod.sphere[2] = z0 + 0.5f, rod.sphere[3] = 0.51f;
    rod.material_key = "tracer";
    rod.shader = "deffer_fwd";
    rod.texture = "demo\\sun";
    return rod;
}

} // namespace

render_model_file demo_tracer_render_model()
{
    return streak_model(-1);
}

render_model_file demo_trail_render_model()
{
    return streak_model(0);
}

render_model_file demo_crate_render_model()
{
    // Standing on its base, as its collision meshes and physics box do, so
    // that a crate placed on the floor is drawn where it collides.
    render_model_file crate = faced_box_model(1.0f);
    for (render_vertex& v : crate.vertices)
        v.y += 0.5f;
    crate.box_min[1] = 0, crate.box_max[1] = 1;
    crate.sphere[1] = 0.5f;
    // The preset's item below names this same key as its material, so the two strings have to
    // change together.
    crate.material_key = "crate";
    crate.shader = "deffer_model/instanced=1";
    // The modificator "rust" (a model name "demo\crate@,rust"): the wall's
    // metal on the crate's surface.
    crate.presets = std::vector<render_preset>{{"rust", "", "", 1, {{"crate", "demo\\wall", ""}}}};
    return crate;
}

// `bones` holds skeleton bone numbers and must not be empty, since the corner number is taken
// modulo its length. A vertex stores the place in that list, not the skeleton number: with {0, 1,
// 4}, corner 5 gets place 5 % 3 = 2, which is skeleton bone 4. With more than eight bones the
// later ones move no vertex.
render_model_file skin_box_model(const std::vector<u8>& bones, float size, const float (&centre)[3], u8 version)
{
    // Four vertices a face, each with its face's frame and coordinates, as
    // the crate has; the cube's corner a vertex sits on picks its bone.
    const render_model_file box = faced_box_model(size);
    render_model_file file;
    file.version = version;
    file.kind = 5;
    file.shader = "deffer_%s";
    file.texture = "demo\\ragdoll";
    file.material_key = "skin";
    file.write_material = true;
    file.indices = box.indices;
    for (const render_vertex& corner : box.vertices) {
        skin_vertex v;
        const float at[3] = {corner.x, corner.y, corner.z};
        // Computed from the position, not the vertex's number, so the three vertices that meet in
        // a corner follow the same bone and the faces do not come apart when the bones move.
        u32 which = 0;
        for (u32 c = 0; c < 3; ++c) {
            v.position[c] = centre[c] + at[c];
            which |= u32(at[c] > 0) << c;
        }
        std::copy_n(corner.rest, 4, v.normal);
        std::copy_n(corner.rest + 4, 4, v.tangent);
        std::copy_n(corner.rest + 8, 4, v.binormal);
        std::memcpy(&v.u, corner.rest + 12, 4);
        std::memcpy(&v.v, corner.rest + 16, 4);
        v.bones[2] = u8(which % bones.size());
        v.weights[2] = 255;
        file.skin_vertices.push_back(v);
    }
    for (u8 bone : bones) {
        skin_bone b;
        b.bone = bone;
        for (u32 c = 0; c < 3; ++c)
            b.centre[c] = centre[c], b.half[c] = size / 2;
        file.skin_bones.push_back(b);
    }
    for (u32 c = 0; c < 3; ++c) {
        file.box_min[c] = centre[c] - size / 2;
        file.box_max[c] = centre[c] + size / 2;
    }
    return file;
}

// The faced box keeps its faces' frames, which scaling along the axes leaves
// unchanged.
render_model_file stretched_skin_box(u8 bone, const float (&centre)[3], const float (&half)[3])
{
    const float origin[3] = {0, 0, 0};
    // A size of 2 puts every vertex at -1 or 1 on each axis, so multiplying by the half-extents
    // gives the wanted box directly: with centre 0.5 and half 0.2, the sides lie at 0.3 and 0.7.
    render_model_file box = skin_box_model({bone}, 2.0f, origin);
    for (skin_vertex& v : box.skin_vertices)
        for (u32 c = 0; c < 3; ++c)
            v.position[c] = centre[c] + v.position[c] * half[c];
    for (skin_bone& skin : box.skin_bones)
        for (u32 c = 0; c < 3; ++c)
            skin.centre[c] = centre[c], skin.half[c] = half[c];
    for (u32 c = 0; c < 3; ++c) {
        box.box_min[c] = centre[c] - half[c];
        box.box_max[c] = centre[c] + half[c];
    }
    return box;
}

// Needs at least one vertex and one bone: the limits start inverted and only vertices close them.
// It writes the bone's box in the space of the vertices, so it belongs before boxes_in_bone_space,
// whose shift it would otherwise overwrite.
void fit_skin_box(render_model_file& skin)
{
    for (u32 c = 0; c < 3; ++c)
        skin.box_min[c] = 3.4e38f, skin.box_max[c] = -3.4e38f;
    for (const skin_vertex& v : skin.skin_vertices)
        for (u32 c = 0; c < 3; ++c) {
            skin.box_min[c] = std::min(skin.box_min[c], v.position[c]);
            skin.box_max[c] = std::max(skin.box_max[c], v.position[c]);
        }
    for (u32 c = 0; c < 3; ++c) {
        skin.skin_bones[0].centre[c] = (skin.box_min[c] + skin.box_max[c]) / 2;
        skin.skin_bones[0].half[c] = (skin.box_max[c] - skin.box_min[c]) / 2;
    }
}

// Each skin is turned into bytes here, so later changes to it do not reach the mesh. The mesh's
// box is the union of the skins' boxes; with an empty list it stays inverted.
render_model_file skin_mesh_file(const std::vector<render_model_file>& skins, u32 skeleton_id)
{
    render_model_file mesh;
    mesh.kind = 1;
    mesh.write_material = false;
    mesh.write_geometry = false;
    mesh.skeleton_id = skeleton_id;
    for (u32 c = 0; c < 3; ++c)
        mesh.box_min[c] = 3.4e38f, mesh.box_max[c] = -3.4e38f;
    for (const render_model_file& skin : skins) {
        mesh.children.push_back(render_model_bytes(skin));
        for (u32 c = 0; c < 3; ++c) {
            mesh.box_min[c] = std::min(mesh.box_min[c], skin.box_min[c]);
            mesh.box_max[c] = std::max(mesh.box_max[c], skin.box_max[c]);
        }
    }
    return mesh;
}

namespace {

constexpr u32 demo_ragdoll_crc = 0xDE3A6D01u;

// The demo ragdoll's skeleton: the physics ragdoll's fifteen bones.
skeleton_file demo_ragdoll_skeleton_file() { return skeleton_of_bones(demo_ragdoll_bones(), demo_ragdoll_crc); }

} // namespace

skeleton_file skeleton_of_bones(const std::vector<pm_bone>& bones, u32 crc)
{
    skeleton_file file;
    file.crc = crc;
    for (u32 i = 0; i < bones.size(); ++i) {
        skeleton_point bone;
        bone.name = bones[i].name;
        bone.parent = i ? bones[bones[i].parent].name : "";
        const px::vec3 parent = i ? bones[bones[i].parent].position : px::vec3{};
        bone.t[0] = bones[i].position.x - parent.x;
        bone.t[1] = bones[i].position.y - parent.y;
        bone.t[2] = bones[i].position.z - parent.z;
        file.bones.push_back(bone);
    }
    return file;
}

// Each bone's offset added to its parent's (parents come first).
std::vector<std::array<float, 3>> bind_positions(const skeleton_file& file)
{
    // Parents are found by name among the earlier bones. One that is not found there, as for the
    // root, counts as the origin. Only offsets are added, so the result undoes skeleton_of_bones
    // exactly up to float rounding.
    std::vector<std::array<float, 3>> at(file.bones.size());
    for (size_t i = 0; i < file.bones.size(); ++i) {
        std::array<float, 3> parent = {};
        for (size_t p = 0; p < i; ++p)
            if (file.bones[p].name == file.bones[i].parent)
                parent = at[p];
        for (u32 c = 0; c < 3; ++c)
            at[i][c] = parent[c] + file.bones[i].t[c];
    }
    return at;
}

// Moves only the centres of the bone boxes; vertices and the skin's own box stay in model space.
// Every bone number must be an index into `at`. The skins are changed in place, so a second call
// on the same skin would subtract the positions twice.
void boxes_in_bone_space(const std::vector<render_model_file*>& skins, const std::vector<std::array<float, 3>>& at)
{
    for (render_model_file* skin : skins)
        for (skin_bone& bone : skin->skin_bones)
            for (u32 c = 0; c < 3; ++c)
                bone.centre[c] -= at[bone.bone][c];
}

model_file demo_ragdoll_skeletal_model()
{
    model_file file;
    file.embedded_skeleton = skeleton_bytes(demo_ragdoll_skeleton_file());
    file.lod_meshes = std::vector<std::string>{"demo_ragdoll_lod0", "demo_ragdoll_lod1", "demo_ragdoll_lod2"};
    // Every bone flesh: a missile or a bullet meeting a bone without a
    // game material finds no collision pair and glances off.
    for (u16 bone = 0; bone < 15; ++bone)
        file.materials.entries.push_back({bone, "flesh"});
    file.physics_models = {demo_ragdoll_model};
    return file;
}

model_file demo_statue_skeletal_model()
{
    // Shares the ragdoll's skeleton and mesh names. The material entries are cleared first because
    // the ragdoll has already filled in one per bone, and each key would otherwise appear twice.
    model_file file = demo_ragdoll_skeletal_model();
    file.physics_models = {demo_statue_model};
    file.materials.entries.clear();
    for (u16 bone = 0; bone < 15; ++bone)
        file.materials.entries.push_back({bone, demo_statue_material});
    return file;
}

std::vector<std::pair<std::string, bytes>> demo_ragdoll_meshes()
{
    const float body[3] = {0, 0.8f, 0}, head[3] = {0, 1.5f, 0};
    render_model_file three = skin_box_model({0, 1, 4}, 0.6f, body);
    render_model_file one = skin_box_model({4}, 0.25f, head);
    render_model_file lod1 = skin_box_model({0, 1, 4}, 0.6f, body);
    render_model_file lod2 = skin_box_model({0, 1, 4}, 0.6f, body);
    // The lowest level keeps one face of the box, four vertices and two triangles. The index list
    // has to be replaced along with them, since the old one still refers to the 20 vertices
    // dropped.
    lod2.skin_vertices.resize(4);
    lod2.indices = {0, 1, 3, 0, 3, 2};
    boxes_in_bone_space({&three, &one, &lod1, &lod2}, bind_positions(demo_ragdoll_skeleton_file()));
    return {{"demo_ragdoll_lod0", render_model_bytes(skin_mesh_file({three, one}, demo_ragdoll_crc))},
            {"demo_ragdoll_lod1", render_model_bytes(skin_mesh_file({lod1}, demo_ragdoll_crc))},
            {"demo_ragdoll_lod2", render_model_bytes(skin_mesh_file({lod2}, demo_ragdoll_crc))}};
}

std::vector<std::pair<std::string, bytes>> demo_body_meshes()
{
    const float torso[3] = {0, 1.4f, 0}, legs[3] = {0, 0.55f, 0};
    render_model_file upper = skin_box_model({0, 1, 2}, 0.5f, torso);
    render_model_file lower = skin_box_model({3, 4, 6, 7}, 0.4f, legs);
    render_model_file lod1 = skin_box_model({0, 1, 2, 3, 6}, 0.5f, torso);
    render_model_file lod2 = skin_box_model({0, 1, 2}, 0.5f, torso);
    lod2.skin_vertices.resize(4);
    lod2.indices = {0, 1, 3, 0, 3, 2};
    // The bone numbers above index this skeleton, so the positions must come from it too. The
    // shift comes before the return because skin_mesh_file serializes the skins there.
    boxes_in_bone_space({&upper, &lower, &lod1, &lod2}, bind_positions(demo_body_skeleton()));
    return {{"demo_body_lod0", render_model_bytes(skin_mesh_file({upper, lower}, demo_body_crc))},
            {"demo_body_lod1", render_model_bytes(skin_mesh_file({lod1}, demo_body_crc))},
            {"demo_body_lod2", render_model_bytes(skin_mesh_file({lod2}, demo_body_crc))}};
}

bytes proc_body_mesh()
{
    const float body[3] = {0, 0.6f, 0};
    // Six bones share eight corners, so the list wraps: corners 6 and 7 follow bones 0 and 8
    // again.
    render_model_file skin = skin_box_model({0, 8, 9, 11, 12, 6}, 0.4f, body);
    boxes_in_bone_space({&skin}, bind_positions(proc_body_skeleton()));
    return render_model_bytes(skin_mesh_file({skin}, proc_body_crc));
}

} // namespace vfx
