/*
 * Turns meshes and collision records held in memory into the byte layouts of the physics formats,
 * and builds demo and test content from the same parts. Shape builders such as cooked_box pass
 * vertex and index lists to cooked_triangle_mesh, and the blob goes into a collision_mesh_record
 * that nxcform_file writes out through write_record. Soft models take a separate path, from
 * soft_sheet to soft_model_bytes. Both file writers use ordered_writer, which appends to a byte
 * vector owned by its caller, so the order of calls is the order of fields in the file.
 */
#include "models/physics_writers.h"

#include <cstring>

#include "level/level_render_writer.h"

namespace vfx {
namespace {

void put_magic(bytes& out, const char* magic)
{
    out.insert(out.end(), magic, magic + 4);
}

void write_record(ordered_writer& w, const collision_mesh_record& r, const collision_mesh_file& file)
{
    // The optional fields arrive one version apart, three versions later in a level file than in a
    // model. Version 9 of a level writes key alone (9 > 8), while version 9 of a model writes key,
    // group and raycast (9 > 5, 6 and 7).
    const u32 base = file.level ? 8 : 5;
    w.u8v(r.by_index ? 1 : 0);
    // A record by index has the index in place of the three names and skips the optional fields
    // whatever the version, so a reader must test the byte above first.
    if (r.by_index) {
        w.u16v(r.material_index);
    } else {
        w.name(r.shader);
        w.name(r.textures);
        w.name(r.material);
        if (file.version > base)
            w.u16v(r.key);
        if (file.version > base + 1)
            w.u16v(r.group);
        if (file.version > base + 2)
            w.u8v(r.raycast ? 1 : 0);
    }
    // The blob is copied as it stands: its builders write little-endian values, and it stays so
    // inside a big-endian file.
    w.u32v(u32(r.cooked.size()));
    w.out.insert(w.out.end(), r.cooked.begin(), r.cooked.end());
}

// The corners must go round the perimeter; their order sets the winding of both triangles, which
// share the a-c diagonal.
void add_quad(std::vector<u32>& indices, u32 a, u32 b, u32 c, u32 d)
{
    indices.insert(indices.end(), {a, b, c, a, c, d});
}

} // namespace

void ordered_writer::u16v(u16 v)
{
    if (big)
        out.insert(out.end(), {u8(v >> 8), u8(v)});
    else
        put_le16(out, v);
}

void ordered_writer::u32v(u32 v)
{
    if (big)
        out.insert(out.end(), {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)});
    else
        put_le32(out, v);
}

void ordered_writer::stream_prefix()
{
    u8v(big ? 0 : 1);
    u32v(7135);
}

void ordered_writer::name(const std::string& text)
{
    u32v(u32(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// The number of indices must be a multiple of three, since the header holds size / 3 while the
// loop writes them all. With narrow set an index is cut to 16 bits, so the mesh can have at most
// 65536 vertices.
bytes cooked_triangle_mesh(const std::vector<px::vec3>& vertices, const std::vector<u32>& indices, bool narrow)
{
    bytes out;
    put_magic(out, "VCTM");
    put_le32(out, 1);
    put_le32(out, u32(vertices.size()));
    put_le32(out, u32(indices.size() / 3));
    put_le32(out, narrow ? 1 : 0);
    for (const px::vec3& v : vertices) {
        put_f32(out, v.x);
        put_f32(out, v.y);
        put_f32(out, v.z);
    }
    for (u32 index : indices) {
        if (narrow)
            put_le16(out, u16(index));
        else
            put_le32(out, index);
    }
    return out;
}

bytes cooked_convex_mesh(const std::vector<px::vec3>& points)
{
    bytes out;
    put_magic(out, "VCCM");
    put_le32(out, 1);
    put_le32(out, u32(points.size()));
    for (const px::vec3& p : points) {
        put_f32(out, p.x);
        put_f32(out, p.y);
        put_f32(out, p.z);
    }
    return out;
}

bytes cooked_box(const px::vec3& c, const px::vec3& h, bool narrow)
{
    std::vector<px::vec3> corners;
    // Bits 0, 1 and 2 of the corner number choose the + side in x, y and z: corner 5 (binary 101)
    // lies at +x, -y, +z. The quads below rely on this numbering.
    for (u32 i = 0; i < 8; ++i)
        corners.push_back({c.x + (i & 1 ? h.x : -h.x), c.y + (i & 2 ? h.y : -h.y), c.z + (i & 4 ? h.z : -h.z)});
    std::vector<u32> indices;
    // The faces are wound so that (b - a) x (c - a) points out of the box; another corner order
    // would turn a face inward.
    add_quad(indices, 0, 2, 3, 1); // z-
    add_quad(indices, 4, 5, 7, 6); // z+
    add_quad(indices, 0, 1, 5, 4); // y-
    add_quad(indices, 2, 6, 7, 3); // y+
    add_quad(indices, 0, 4, 6, 2); // x-
    add_quad(indices, 1, 3, 7, 5); // x+
    return cooked_triangle_mesh(corners, indices, narrow);
}

bytes cooked_grid(u32 cells, float size)
{
    std::vector<px::vec3> vertices;
    const float step = size / float(cells);
    for (u32 z = 0; z <= cells; ++z)
        for (u32 x = 0; x <= cells; ++x)
            vertices.push_back({-size / 2 + float(x) * step, 0, -size / 2 + float(z) * step});
    std::vector<u32> indices;
    // Vertices lie row by row, so a step in z is cells + 1 places. With 2 cells the last square
    // has corners 4, 7, 8 and 5, an order that faces its triangles up (+y).
    const u32 row = cells + 1;
    for (u32 z = 0; z < cells; ++z)
        for (u32 x = 0; x < cells; ++x)
            add_quad(indices, z * row + x, (z + 1) * row + x, (z + 1) * row + x + 1, z * row + x + 1);
    return cooked_triangle_mesh(vertices, indices, false);
}

bytes nxcform_file(const collision_mesh_file& file)
{
    bytes out;
    ordered_writer w{out, file.big_endian};
    w.stream_prefix();
    w.u32v(file.version);
    w.u32v(file.reserved);
    w.u32v(u32(file.meshes.size()));
    for (const collision_mesh_record& r : file.meshes)
        write_record(w, r, file);
    return out;
}

namespace {

void put_raw(bytes& out, const void* data, size_t size)
{
    const u8* p = static_cast<const u8*>(data);
    out.insert(out.end(), p, p + size);
}

void put_float(ordered_writer& w, float f)
{
    u32 bits;
    std::memcpy(&bits, &f, 4);
    w.u32v(bits);
}

// Indices and vertices are raw bytes in the machine's order.
void put_soft_vertex(bytes& out, const soft_vertex& v, u32 version)
{
    put_raw(out, v.position, sizeof(v.position));
    put_raw(out, &v.w, 4);
    // Versions up to 4 have one more float between w and the normal, so a vertex takes 36 bytes
    // there and 32 from version 5.
    if (version <= 4) {
        const float dropped = 0;
        put_raw(out, &dropped, 4);
    }
    put_raw(out, v.normal, sizeof(v.normal));
    put_raw(out, &v.u, 2);
    put_raw(out, &v.v, 2);
}

} // namespace

bytes soft_model_bytes(const soft_model_file& file)
{
    bytes out;
    ordered_writer w{out, file.big_endian};
    w.stream_prefix();
    w.u32v(file.version);
    w.u32v(file.second);
    // These steps add up: version 0 has no flags or parameters, 1 has a flag and three floats, 2 a
    // fourth float, and 3 two more pairs of flag and float.
    if (file.version >= 1) {
        w.u8v(file.flags[0] ? 1 : 0);
        for (u32 i = 0; i < 3; ++i)
            put_float(w, file.params[i]);
    }
    if (file.version >= 2)
        put_float(w, file.params[3]);
    if (file.version >= 3) {
        w.u8v(file.flags[1] ? 1 : 0);
        put_float(w, file.params[4]);
        w.u8v(file.flags[2] ? 1 : 0);
        put_float(w, file.params[5]);
    }
    // A count other than ~0u goes into the header unchanged while the lists below are still
    // written whole, so a caller can make a file whose counts disagree with its contents.
    w.u32v(file.index_count == ~0u ? u32(file.indices.size()) : file.index_count);
    w.u32v(file.vertex_count == ~0u ? u32(file.vertices.size()) : file.vertex_count);
    w.u32v(file.third_count);
    put_raw(out, file.indices.data(), file.indices.size() * 2);
    for (const soft_vertex& v : file.vertices)
        put_soft_vertex(out, v, file.version);
    return out;
}

// Both counts must be at least 1 because they divide below, and (columns + 1) * (rows + 1) must
// not pass 65536 for the 16-bit indices to reach the last vertex.
soft_model_file soft_sheet(u32 columns, u32 rows, float size, float top)
{
    soft_model_file file;
    for (u32 r = 0; r <= rows; ++r) {
        for (u32 c = 0; c <= columns; ++c) {
            soft_vertex v;
            v.position[0] = size * (float(c) / float(columns) - 0.5f);
            v.position[1] = top - size * float(r) / float(rows);
            v.normal[0] = 0, v.normal[1] = 0, v.normal[2] = 1;
            v.u = s16(2048 * c / columns);
            v.v = s16(2048 * r / rows);
            file.vertices.push_back(v);
        }
    }
    for (u32 r = 0; r < rows; ++r) {
        for (u32 c = 0; c < columns; ++c) {
            // a and b lie on the upper row, d and e right below them. With 2 columns, r 0 and c 1
            // they are 1, 2, 4 and 5, giving triangles 1 4 2 and 2 4 5, which face +z like the
            // normals.
            const u16 a = u16(r * (columns + 1) + c), b = u16(a + 1), d = u16(a + columns + 1), e = u16(d + 1);
            file.indices.insert(file.indices.end(), {a, d, b, b, d, e});
        }
    }
    return file;
}

collision_mesh_file demo_level_collision()
{
    collision_mesh_file file;
    file.level = true;
    collision_mesh_record floor;
    floor.shader = "static";
    floor.textures = "demo\\floor";
    floor.material = "concrete";
    floor.group = 0;
    floor.key = 0;
    floor.cooked = cooked_box({0, -0.5f, 0}, {20, 0.5f, 20});
    collision_mesh_record walls = floor;
    walls.textures = "demo\\wall";
    walls.material = "metal";
    std::vector<px::vec3> vertices;
    std::vector<u32> indices;
    for (const px::vec3& c : {px::vec3{0, 2, 20}, px::vec3{0, 2, -20}})
        for (const px::vec3& v : {px::vec3{-20, -2, 0}, px::vec3{20, -2, 0}, px::vec3{20, 2, 0}, px::vec3{-20, 2, 0}})
            vertices.push_back(c + v);
    for (const px::vec3& c : {px::vec3{20, 2, 0}, px::vec3{-20, 2, 0}})
        for (const px::vec3& v : {px::vec3{0, -2, -20}, px::vec3{0, -2, 20}, px::vec3{0, 2, 20}, px::vec3{0, 2, -20}})
            vertices.push_back(c + v);
    for (u32 wall = 0; wall < 4; ++wall)
        add_quad(indices, wall * 4, wall * 4 + 1, wall * 4 + 2, wall * 4 + 3);
    walls.cooked = cooked_triangle_mesh(vertices, indices, true);
    file.meshes = {floor, walls};
    // The character scene's step, ramp and wall, moved from their lanes to
    // the course by the hall's -x wall (demo_course_shift).
    const character_scene pieces = character_test_scene();
    // The offset brings the ramp's lane to z 0. The step and wall take their x from it but get
    // fixed z values on either side of the ramp.
    const px::vec3 course{demo_course_shift, 0, -lane_z(lane_ramp_40)};
    for (const scene_box& box : pieces.boxes)
        if (box.lane == lane_step_04 || box.lane == lane_wall) {
            collision_mesh_record piece = walls;
            const float z = box.lane == lane_step_04 ? -3.0f : 3.0f;
            piece.cooked = cooked_box({box.centre.x + course.x, box.centre.y, z}, box.half, true);
            file.meshes.push_back(piece);
        }
    collision_mesh_record shelf = walls;
    const float* at = demo_low_shelf_position;
    const float* scale = demo_low_shelf_scale;
    // The position is the slab's base and cooked_box wants a centre, hence the added half height:
    // 1.45 + 0.15 = 1.6, so the slab spans 1.45 to 1.75.
    shelf.cooked = cooked_box({at[0], at[1] + scale[1] / 2, at[2]}, {scale[0] / 2, scale[1] / 2, scale[2] / 2}, true);
    file.meshes.push_back(shelf);
    collision_mesh_record ramp = floor;
    // The scene's first mesh must be the ramp. Moving its vertices by one offset keeps the slope
    // and lets the indices be used unchanged.
    std::vector<px::vec3> ramp_vertices = pieces.meshes[0].vertices;
    for (px::vec3& v : ramp_vertices)
        v += course;
    ramp.cooked = cooked_triangle_mesh(ramp_vertices, pieces.meshes[0].indices, true);
    file.meshes.push_back(ramp);
    // The side room behind the +x wall (the second sector).
    collision_mesh_record side_room = floor;
    side_room.key = 1;
    const float side_x = (demo_side_room_x[0] + demo_side_room_x[1]) / 2;
    const float side_half_x = (demo_side_room_x[1] - demo_side_room_x[0]) / 2;
    side_room.cooked = cooked_box({side_x, -0.5f, 0}, {side_half_x, 0.5f, demo_side_room_half_z});
    file.meshes.push_back(side_room);
    collision_mesh_record platform = walls;
    const float(&c)[3] = demo_platform_centre;
    const float(&h)[3] = demo_platform_half;
    platform.cooked = cooked_box({c[0], c[1], c[2]}, {h[0], h[1], h[2]}, true);
    file.meshes.push_back(platform);
    collision_mesh_record step = walls;
    const float(&sc)[3] = demo_step_centre;
    const float(&sh)[3] = demo_step_half;
    step.cooked = cooked_box({sc[0], sc[1], sc[2]}, {sh[0], sh[1], sh[2]}, true);
    file.meshes.push_back(step);
    return file;
}

collision_mesh_file character_scene_collision(const character_scene& scene)
{
    collision_mesh_file file;
    file.level = true;
    collision_mesh_record record;
    record.shader = "static";
    record.textures = "demo\\floor";
    record.material = "concrete";
    for (const scene_box& box : scene.boxes)
        if (box.mass == 0) {
            record.cooked = cooked_box(box.centre, box.half);
            file.meshes.push_back(record);
        }
    for (const scene_mesh& mesh : scene.meshes) {
        record.cooked = cooked_triangle_mesh(mesh.vertices, mesh.indices, false);
        file.meshes.push_back(record);
    }
    return file;
}

collision_mesh_file demo_crate_collision()
{
    collision_mesh_file file;
    // Version 8 is past the model thresholds 5, 6 and 7, so all three optional fields are written.
    file.version = 8;
    collision_mesh_record crate;
    crate.shader = "static";
    crate.textures = "demo\\crate";
    crate.material = "wood";
    crate.cooked = cooked_box({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, true);
    file.meshes = {crate};
    return file;
}

} // namespace vfx
