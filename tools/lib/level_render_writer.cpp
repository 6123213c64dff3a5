/*
 * Turns plain level records into the bytes of the render files, and composes a one-floor demo
 * level from them. Nested chunk_file objects give the chunked files their structure.
 * geometry_bytes also reports where its two ranges lie, which prefetch_text prints, so the
 * geometry is built first. Both demo functions take the floor from floor_geometry, so the piece's
 * counts match the geometry file.
 */
#include "level_render_writer.h"

namespace vfx {

bytes material_map_bytes(const std::vector<level_material>& materials)
{
    bytes out;
    put_le16(out, u16(materials.size()));
    for (const level_material& m : materials) {
        put_stringz(out, m.shader);
        put_stringz(out, m.texture);
        put_stringz(out, m.material);
        put_le16(out, m.sector);
        out.push_back(m.lightmap);
        out.push_back(0);
    }
    return out;
}

// A model's position is its chunk id, so skipping an empty one does not renumber the rest: with
// the second of three empty, ids 0 and 2 are written.
bytes static_models_bytes(const std::vector<bytes>& models)
{
    chunk_file out;
    for (u32 id = 0; id < models.size(); ++id)
        if (!models[id].empty())
            out.chunk(id, models[id]);
    return out.get();
}

bytes geometry_bytes(const level_geometry& geometry, geometry_layout* layout)
{
    bytes vertices(reinterpret_cast<const u8*>(geometry.vertices.data()),
                   reinterpret_cast<const u8*>(geometry.vertices.data() + geometry.vertices.size()));
    bytes indices;
    for (u16 index : geometry.indices)
        put_le16(indices, index);
    chunk_file out;
    out.chunk(9, vertices).chunk(10, indices);
    // An 8-byte header precedes each chunk's data. The demo floor's 4 vertices of 32 bytes lie at
    // 8 for 128 bytes, its 6 indices at 8 + 128 + 8 = 144 for 12.
    if (layout)
        *layout = {8, u32(vertices.size()), u32(8 + vertices.size() + 8), u32(indices.size())};
    return out.get();
}

std::string prefetch_text(const std::vector<std::string>& names, const geometry_layout* layout)
{
    std::string text;
    if (layout)
        text = "*" + std::to_string(layout->vertex_offset) + "," + std::to_string(layout->vertex_size) + "," +
               std::to_string(layout->index_offset) + "," + std::to_string(layout->index_size) + "\r\n";
    for (const std::string& name : names)
        text += name + "\r\n";
    return text;
}

bytes decals_bytes(const std::vector<decal>& decals)
{
    bytes head;
    put_le32(head, 1);
    put_le32(head, u32(decals.size()));
    chunk_file list;
    for (u32 i = 0; i < decals.size(); ++i) {
        bytes name;
        put_stringz(name, decals[i].name);
        chunk_file one;
        one.chunk(0, name).chunk(1, decals[i].model);
        list.chunk(i, one.get());
    }
    chunk_file out;
    out.chunk(0, head).chunk(1, list.get());
    return out.get();
}

level_geometry floor_geometry(float size)
{
    level_geometry floor;
    const float h = size / 2;
    // Bit 0 of the corner picks the side in x, bit 1 the side in z: for size 40, corner 1 is (20,
    // -20) and corner 2 (-20, 20).
    for (int corner = 0; corner < 4; ++corner) {
        render_vertex v;
        v.x = (corner & 1) ? h : -h;
        v.z = (corner & 2) ? h : -h;
        floor.vertices.push_back(v);
    }
    // The triangles share the diagonal 0-3 and wind alike; their edge cross products point to +y.
    floor.indices = {0, 2, 3, 0, 3, 1};
    return floor;
}

std::vector<std::pair<u32, bytes>> demo_level_render_chunks()
{
    const level_geometry floor = floor_geometry(demo_floor_size);
    render_model_file piece;
    piece.material_index = 0;
    piece.write_material = false;
    piece.box_min[0] = piece.box_min[2] = -demo_floor_size / 2;
    piece.box_max[0] = piece.box_max[2] = demo_floor_size / 2;
    piece.box_min[1] = piece.box_max[1] = 0;
    piece.piece = level_piece{3, 0, u32(floor.vertices.size()), 0, u32(floor.indices.size())};
    return {{2, material_map_bytes({level_material{}})}, {3, static_models_bytes({render_model_bytes(piece)})}};
}

bool write_demo_level_render(const std::filesystem::path& folder)
{
    geometry_layout layout;
    const bytes geometry = geometry_bytes(floor_geometry(demo_floor_size), &layout);
    const std::string pf = prefetch_text({"demo\\crate"}, &layout);
    // The first failed write ends the chain; files written before it stay in the folder.
    return write_file(folder / "level.geom_pc", geometry) &&
           write_file(folder / "level.pf", bytes(pf.begin(), pf.end())) &&
           write_file(folder / "level.decals", decals_bytes({{"demo\\mark", render_model_bytes(box_model(0.5f))}}));
}

} // namespace vfx
