/*
 * Builds the render data of a level as byte buffers and assembles two small levels from them, one
 * returned in memory and one written to a folder. A level has one shared vertex buffer and one
 * index buffer; a piece is a range in both, and its indices count from its own first vertex.
 * Materials, models and sectors refer to each other by position, so the order in which they are
 * pushed has to agree between the chunks. The demo's geometry and its chunks each call
 * demo_level_pieces afresh and match because it works from constants alone.
 */
#include "level/level_render_writer.h"

namespace vfx {

bytes material_map_bytes(const std::vector<level_material>& materials)
{
    bytes out;
    // The count is 16 bits wide, so the map can describe at most 65,535 materials. A material's
    // position here is the number that a model's material_index refers to.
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

bytes static_models_bytes(const std::vector<bytes>& models)
{
    chunk_file out;
    // An empty entry leaves a gap instead of shifting the later ones: with the middle one of three
    // empty, chunks 0 and 2 are written, so sectors and hierarchies can still refer to models by
    // index.
    for (u32 id = 0; id < models.size(); ++id)
        if (!models[id].empty())
            out.chunk(id, models[id]);
    return out.get();
}

bytes geometry_bytes(const level_geometry& geometry, geometry_layout* layout)
{
    // The vertices are copied as they lie in memory, so the layout of render_vertex is the file's
    // layout and a change to that struct changes the format. The indices are instead written one
    // by one in little-endian order.
    bytes vertices(reinterpret_cast<const u8*>(geometry.vertices.data()),
                   reinterpret_cast<const u8*>(geometry.vertices.data() + geometry.vertices.size()));
    bytes indices;
    for (u16 index : geometry.indices)
        put_le16(indices, index);
    chunk_file out;
    out.chunk(9, vertices).chunk(10, indices);
    // The offsets point at the data behind the 8-byte chunk headers and hold only while the
    // vertices are the first chunk and the indices the second. With 100 bytes of vertices and 6
    // indices the layout is 8, 100, 116, 12.
    if (layout)
        *layout = {8, u32(vertices.size()), u32(8 + vertices.size() + 8), u32(indices.size())};
    return out.get();
}

std::string prefetch_text(const std::vector<std::string>& names, const geometry_layout* layout)
{
    std::string text;
    // The geometry line, when wanted, comes first and is told from the names by its asterisk, as
    // in "*8,100,116,12".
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
    // The decals are nested three deep: chunk 1 of the result holds a list, the list has one chunk
    // per decal, and each of those holds the name in chunk 0 and the model in chunk 1.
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

bytes sectors_bytes(const std::vector<u32>& model_indices)
{
    chunk_file sectors;
    // The chunk id is the sector's number, and the value in its inner chunk 2 is the id of the
    // static model it draws.
    for (u32 id = 0; id < model_indices.size(); ++id) {
        bytes index;
        put_le32(index, model_indices[id]);
        sectors.chunk(id, chunk_file().chunk(2, index).get());
    }
    return sectors.get();
}

namespace {

void put_points(bytes& out, const std::vector<std::array<float, 3>>& points)
{
    for (const std::array<float, 3>& p : points)
        for (float v : p)
            put_f32(out, v);
}

} // namespace

// Version 0 has the points alone, version 1 adds the flag, version 2 adds the leading count and
// the name. Before version 2 the number of points can only come from the chunk's length. A
// four-point portal named "door" takes 48, 52 and 61 bytes in the three versions.
bytes portal_chunk_bytes(u32 version, const portal_record& portal)
{
    bytes out;
    if (version >= 2)
        put_le32(out, u32(portal.points.size()));
    put_points(out, portal.points);
    if (version >= 2)
        put_stringz(out, portal.name);
    if (version >= 1)
        put_le32(out, portal.flag);
    return out;
}

bytes sound_occlusion_bytes(u32 stamp, u32 sectors, const std::vector<portal_record>& portals, u32 version)
{
    bytes out;
    put_le32(out, version);
    put_le32(out, stamp);
    put_le32(out, sectors);
    // Without sectors the data ends after these three words; the pair table and the portal list
    // are both left out.
    if (sectors == 0)
        return out;
    // Lists each ordered pair of sectors, the first varying slowest: for two sectors (0,0), (0,1),
    // (1,0), (1,1).
    for (u32 pair = 0; pair < sectors * sectors; ++pair) {
        put_le16(out, u16(pair / sectors));
        put_le16(out, u16(pair % sectors));
    }
    put_le32(out, u32(portals.size()));
    for (const portal_record& portal : portals) {
        put_stringz(out, portal.name);
        put_le32(out, portal.flag);
        // At most seven points are written and the rest dropped. The count is limited before it is
        // stored, so it agrees with the points that follow.
        const u32 count = portal.points.size() < 7 ? u32(portal.points.size()) : 7;
        put_le16(out, u16(count));
        put_points(out, {portal.points.begin(), portal.points.begin() + count});
        // The ones fall at positions 0, 5 and 10, which makes the twelve floats the first three
        // rows of a 4x4 identity matrix.
        for (u32 row = 0; row < 12; ++row)
            put_f32(out, row % 5 == 0 ? 1.0f : 0.0f);
    }
    put_le32(out, 0);
    put_le32(out, 0);
    return out;
}

bytes portals_bytes(u32 version, const std::vector<portal_record>& portals, const bytes& occlusion,
                    bool with_version)
{
    chunk_file out;
    // Without this chunk the portals below still use the layout of `version`, but the result does
    // not say which one it is.
    if (with_version) {
        bytes v;
        put_le32(v, version);
        out.chunk(0xFFFF, v);
    }
    // Portals are numbered from 0, so their count has to stay below the ids reserved for the
    // occlusion and the version.
    for (u32 id = 0; id < portals.size(); ++id)
        out.chunk(id, portal_chunk_bytes(version, portals[id]));
    if (!occlusion.empty())
        out.chunk(0xFFFC, occlusion);
    return out.get();
}

two_rooms two_room_level()
{
    // The x ranges of the two rooms. They meet at x = 0, the plane in which the door is placed
    // below.
    const float rooms[2][2] = {{-12, 0}, {0, 10}};
    level_geometry floors;
    std::vector<bytes> pieces;
    for (u32 room = 0; room < 2; ++room) {
        const u16 first = u16(floors.vertices.size());
        for (int corner = 0; corner < 4; ++corner) {
            render_vertex v;
            // Bit 0 of the corner picks the x end and bit 1 the z side, so corners 0 to 3 run
            // (low, -5), (high, -5), (low, 5), (high, 5).
            v.x = rooms[room][corner & 1];
            v.z = (corner & 2) ? 5.0f : -5.0f;
            floors.vertices.push_back(v);
        }
        const u32 first_index = u32(floors.indices.size());
        // The same six values serve both rooms because indices are relative to the piece: in the
        // second room `first` is 4, so index 0 means vertex 4 of the shared buffer.
        for (u16 i : {0, 2, 3, 0, 3, 1})
            floors.indices.push_back(i);
        render_model_file piece;
        piece.material_index = u16(room);
        piece.write_material = false;
        piece.box_min[0] = rooms[room][0], piece.box_max[0] = rooms[room][1];
        piece.box_min[1] = 0, piece.box_max[1] = 4;
        piece.box_min[2] = -5, piece.box_max[2] = 5;
        // Needs all six bounds in place, as the sphere is derived from the box.
        fit_sphere_to_box(piece);
        piece.piece = level_piece{3, first, 4, first_index, 6};
        pieces.push_back(render_model_bytes(piece));
    }
    level_material room0, room1;
    room0.sector = 0;
    room1.sector = 1;
    room1.texture = "demo\\floor_b";
    two_rooms out;
    out.level_chunks = {{2, material_map_bytes({room0, room1})}, {3, static_models_bytes(pieces)}, {8, sectors_bytes({0, 1})}};
    out.geometry = geometry_bytes(floors);
    const float w = room_door_half_width, h = room_door_height;
    out.door.points = {{0, 0, -w}, {0, h, -w}, {0, h, w}, {0, 0, w}};
    out.door.name = "door";
    return out;
}

namespace {

render_vertex floor_vertex(float x, float z)
{
    // Up, u along +x, v along -z (the binormal is up x +x).
    render_vertex v;
    v.x = x;
    v.z = z;
    set_frame(v, {0, 1, 0}, {1, 0, 0}, {0, 0, -1});
    // Texture coordinates come from the position in the level, not from the piece's corners, so
    // the pattern runs on at one scale whatever the floor's size.
    set_level_texcoord(v, x / floor_texture_metres, -z / floor_texture_metres);
    return v;
}

} // namespace

level_geometry floor_geometry(float size)
{
    level_geometry floor;
    const float h = size / 2;
    for (int corner = 0; corner < 4; ++corner)
        floor.vertices.push_back(floor_vertex((corner & 1) ? h : -h, (corner & 2) ? h : -h));
    floor.indices = {0, 2, 3, 0, 3, 1};
    return floor;
}

namespace {

// The demo level's pieces in the order of its geometry: the hall's floor,
// the side room's floor, the hall's walls, the side room's walls.
struct demo_pieces {
    level_geometry geometry;
    std::vector<level_piece> pieces;
};

// One upright quad of a wall from (x0, z0) to (x1, z1) between the heights
// y0 and y1, facing `normal` (towards the room), wound counter-clockwise
// seen from there. Texture u runs along the wall, v down it, both at the
// floor's scale.
void add_wall_quad(level_geometry& geometry, u32 piece_first_vertex, const float (&from)[2], const float (&to)[2],
                   float y0, float y1, const float (&normal)[3])
{
    // The normal turned a quarter about the vertical axis. A wall facing (0, 0, -1) gets the
    // tangent (1, 0, 0), and one facing (1, 0, 0) gets (0, 0, 1).
    const float tangent[3] = {-normal[2], 0, normal[0]};
    const float down[3] = {0, -1, 0};
    const u16 first = u16(geometry.vertices.size());
    const float corners[4][3] = {{from[0], y0, from[1]}, {to[0], y0, to[1]}, {to[0], y1, to[1]}, {from[0], y1, from[1]}};
    for (const auto& c : corners) {
        render_vertex v;
        v.x = c[0], v.y = c[1], v.z = c[2];
        set_frame(v, normal, tangent, down);
        // u is the position's distance along the tangent and v its height, both measured from the
        // level's origin, so quads in the same wall plane line up, such as the parts around the
        // door.
        set_level_texcoord(v, (c[0] * tangent[0] + c[2] * tangent[2]) / floor_texture_metres,
                           -c[1] / floor_texture_metres);
        geometry.vertices.push_back(v);
    }
    // The winding fits the normal only if the wall runs from `from` to `to` along the tangent;
    // swapping the ends would turn the triangles away from the room. The subtraction makes the
    // indices relative to the piece: a quad at vertex 12 of a piece that starts at 8 uses 4 to 7.
    for (u16 i : {0, 2, 1, 0, 3, 2})
        geometry.indices.push_back(u16(first - piece_first_vertex + i));
}

// The piece reaches from the two marks to the present end of the buffers, so this must be called
// before anything of the next piece is appended.
level_piece piece_since(const level_geometry& geometry, u32 first_vertex, u32 first_index)
{
    return level_piece{3, first_vertex, u32(geometry.vertices.size()) - first_vertex, first_index,
                       u32(geometry.indices.size()) - first_index};
}

// The hall's four walls (the one towards the side room open at its door)
// and the side room's three.
demo_pieces demo_level_pieces()
{
    demo_pieces out;
    level_geometry& g = out.geometry;
    g = floor_geometry(demo_floor_size);
    out.pieces.push_back(piece_since(g, 0, 0));
    for (int corner = 0; corner < 4; ++corner)
        g.vertices.push_back(floor_vertex(demo_side_room_x[corner & 1],
                                          (corner & 2) ? demo_side_room_half_z : -demo_side_room_half_z));
    for (u16 i : {0, 2, 3, 0, 3, 1})
        g.indices.push_back(i);
    // The hall's floor took 4 vertices and 6 indices, so the second floor starts there.
    out.pieces.push_back(piece_since(g, 4, 6));

    const float h = demo_floor_size / 2, top = demo_wall_height, w = room_door_half_width;
    // The marks are taken before the first wall is added. The hall's six quads start at vertex 8
    // and index 12 and add 24 vertices and 36 indices, so the side room's walls start at 32 and
    // 48.
    u32 vertex = u32(g.vertices.size()), index = u32(g.indices.size());
    add_wall_quad(g, vertex, {-h, h}, {h, h}, 0, top, {0, 0, -1});
    add_wall_quad(g, vertex, {h, -h}, {-h, -h}, 0, top, {0, 0, 1});
    add_wall_quad(g, vertex, {-h, -h}, {-h, h}, 0, top, {1, 0, 0});
    // The wall with the door is made of three quads: one on each side at full height, and one
    // above the opening from room_door_height to the top.
    add_wall_quad(g, vertex, {h, h}, {h, w}, 0, top, {-1, 0, 0});
    add_wall_quad(g, vertex, {h, -w}, {h, -h}, 0, top, {-1, 0, 0});
    add_wall_quad(g, vertex, {h, w}, {h, -w}, room_door_height, top, {-1, 0, 0});
    out.pieces.push_back(piece_since(g, vertex, index));

    const float x0 = demo_side_room_x[0], x1 = demo_side_room_x[1], z = demo_side_room_half_z;
    vertex = u32(g.vertices.size()), index = u32(g.indices.size());
    // There is no quad at x0, the plane where demo_level_door puts the portal.
    add_wall_quad(g, vertex, {x0, z}, {x1, z}, 0, top, {0, 0, -1});
    add_wall_quad(g, vertex, {x1, -z}, {x0, -z}, 0, top, {0, 0, 1});
    add_wall_quad(g, vertex, {x1, z}, {x1, -z}, 0, top, {-1, 0, 0});
    out.pieces.push_back(piece_since(g, vertex, index));
    return out;
}

// A model file whose box is that of the piece's vertices, and its sphere
// the box's.
render_model_file box_of(const demo_pieces& level, u32 index)
{
    const level_piece& part = level.pieces[index];
    render_model_file file;
    for (int axis = 0; axis < 3; ++axis) {
        // Starts inside out, so that the first vertex sets both bounds on each axis.
        file.box_min[axis] = 1e30f;
        file.box_max[axis] = -1e30f;
    }
    for (u32 i = part.first_vertex; i < part.first_vertex + part.vertex_count; ++i) {
        const render_vertex& v = level.geometry.vertices[i];
        const float p[3] = {v.x, v.y, v.z};
        for (int axis = 0; axis < 3; ++axis) {
            file.box_min[axis] = std::min(file.box_min[axis], p[axis]);
            file.box_max[axis] = std::max(file.box_max[axis], p[axis]);
        }
    }
    fit_sphere_to_box(file);
    return file;
}

} // namespace

level_geometry demo_level_geometry()
{
    return demo_level_pieces().geometry;
}

portal_record demo_level_door()
{
    const float x = demo_side_room_x[0], w = room_door_half_width, h = room_door_height;
    portal_record door;
    door.points = {{x, 0, -w}, {x, h, -w}, {x, h, w}, {x, 0, w}};
    door.name = "door";
    return door;
}

std::vector<std::pair<u32, bytes>> demo_level_render_chunks()
{
    const demo_pieces level = demo_level_pieces();
    std::vector<bytes> pieces;
    // The four pieces become models 0 to 3. The index also serves as material number, which is why
    // the material list at the end has to follow the order of demo_level_pieces.
    for (u16 index = 0; index < level.pieces.size(); ++index) {
        render_model_file piece = box_of(level, index);
        piece.material_index = index;
        piece.write_material = false;
        piece.piece = level.pieces[index];
        pieces.push_back(render_model_bytes(piece));
    }
    // Each sector draws one model: a hierarchy of its floor and its walls.
    for (u32 room = 0; room < 2; ++room) {
        render_model_file sector;
        sector.kind = 1;
        sector.write_material = false;
        sector.write_geometry = false;
        // Floors are models 0 and 1 and walls 2 and 3, so room 0 refers to {0, 2} and room 1 to
        // {1, 3}. The two hierarchies follow as models 4 and 5.
        sector.references = std::vector<u32>{room, room + 2};
        const render_model_file floor_box = box_of(level, room), walls_box = box_of(level, room + 2);
        for (int axis = 0; axis < 3; ++axis) {
            // The hierarchy's box must enclose both parts, hence the lower minimum and the higher
            // maximum on each axis.
            sector.box_min[axis] = std::min(floor_box.box_min[axis], walls_box.box_min[axis]);
            sector.box_max[axis] = std::max(floor_box.box_max[axis], walls_box.box_max[axis]);
        }
        fit_sphere_to_box(sector);
        pieces.push_back(render_model_bytes(sector));
    }
    level_material hall, side_room, hall_walls, side_walls;
    hall.sector = hall_walls.sector = 0;
    side_room.sector = side_walls.sector = 1;
    side_room.texture = "demo\\floor_b";
    hall_walls.texture = side_walls.texture = "demo\\wall";
    hall_walls.material = side_walls.material = "metal";
    // The sectors point at models 4 and 5, the hierarchies, and not at the single pieces.
    return {{2, material_map_bytes({hall, side_room, hall_walls, side_walls})},
            {3, static_models_bytes(pieces)},
            {8, sectors_bytes({4, 5})}};
}

bool write_demo_level_render(const std::filesystem::path& folder)
{
    geometry_layout layout;
    // Has to come before the prefetch text, because this call fills in the layout that the text
    // quotes.
    const bytes geometry = geometry_bytes(demo_level_geometry(), &layout);
    const std::string pf = prefetch_text({"demo\\crate"}, &layout);
    const portal_record door = demo_level_door();
    // The files are written in turn and the first failure stops the rest, leaving those already
    // written in place. The same door goes into the portal list and the occlusion data, so the two
    // agree.
    return write_file(folder / "level.geom_pc", geometry) &&
           write_file(folder / "level.pf", bytes(pf.begin(), pf.end())) &&
           write_file(folder / "level.decals", decals_bytes({{"demo\\mark", render_model_bytes(box_model(0.5f))}})) &&
           write_file(folder / "level.portals", portals_bytes(2, {door}, sound_occlusion_bytes(demo_occlusion_stamp, 2, {door})));
}

} // namespace vfx
