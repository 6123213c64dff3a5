/*
 * Builds the three files of a navigation map in memory and, for the demo, saves them to a folder.
 * Rectangles of floor collect in a nav::build_input, mesh_block turns that into the kit's mesh,
 * and mesh_file wraps it in tags and preprocess blocks. Obstacles and connections go through the
 * ground constructors into byte sinks. The fuzz seeds join such files and damage copies of them.
 * Inputs are metres with y up, while the kit and the obstacle records take millimetres.
 */
#include "ai/nav_map_writer.h"

#include "ai/ground/ground_graph.h"
#include "core/fs/compression.h"
#include "formats/content_writers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace nav_map {

namespace {

void put_u32(std::vector<u8>& out, u32 value)
{
    // Copies the value in the machine's own byte order: on a little-endian machine 1 becomes 01 00
    // 00 00.
    const u8* bytes = reinterpret_cast<const u8*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

u32 text_crc(const char* text)
{
    return compression::crc32(text, std::strlen(text));
}

} // namespace

void* heap_allocator::redistr(void* pointer, size_t size, size_t)
{
    // Size 0 is a request to free, handled here because realloc's result for that size depends on
    // the C library. A null pointer with a nonzero size makes realloc allocate afresh.
    if (size == 0) {
        std::free(pointer);
        return nullptr;
    }
    return std::realloc(pointer, size);
}

u32 mesh_file_tag()
{
    return text_crc("ground_ver0001");
}

u32 mesh_preprocess_tag()
{
    return text_crc("mesh_preprocess");
}

u32 os_preprocess_tag()
{
    return text_crc("os_preprocess");
}

void add_floor(nav::build_input& input, float x0, float z0, float x1, float z1, float y)
{
    add_ramp(input, x0, z0, x1, z1, y, y);
}

void add_ramp(nav::build_input& input, float x0, float z0, float x1, float z1, float y0, float y1)
{
    // Three floats make a vertex, so this is the index of the first new corner and must be taken
    // before the insert. After one rectangle the array holds 12 floats and base is 4.
    const int base = int(input.vertices.size() / 3);
    const float corners[] = {x0, y0, z0, x1, y1, z0, x1, y1, z1, x0, y0, z1};
    input.vertices.insert(input.vertices.end(), corners, corners + 12);
    // Both triangles share the diagonal from corner 0 to corner 2, and their winding turns the
    // normals towards +y while x0 < x1 and z0 < z1. Swapping one pair of bounds would turn the
    // floor face down.
    const int triangles[] = {base, base + 2, base + 1, base, base + 3, base + 2};
    input.triangles.insert(input.triangles.end(), triangles, triangles + 6);
}

nav::build_input ramp_room()
{
    nav::build_input input;
    add_floor(input, -6.0f, -3.0f, 0.0f, 3.0f);
    // The end heights equal those of the neighbouring floors, so the edges meet without a step at
    // x = 0 and x = 6. The rise is 1.5 m over 6 m, about 14 degrees.
    add_ramp(input, 0.0f, -3.0f, 6.0f, 3.0f, 0.0f, 1.5f);
    add_floor(input, 6.0f, -3.0f, 10.0f, 3.0f, 1.5f);
    return input;
}

nav::build_input square_room()
{
    nav::build_input input;
    add_floor(input, -5.0f, -5.0f, 5.0f, 5.0f);
    return input;
}

nav::build_input floor_with_wall()
{
    nav::build_input input;
    add_floor(input, -5.0f, -5.0f, -0.2f, 5.0f);
    add_floor(input, 0.2f, -5.0f, 5.0f, 5.0f);
    // The wall is simply missing floor between x = -0.2 and 0.2. This strip fills the slot from z
    // = 3 on and is all that joins the halves.
    add_floor(input, -0.2f, 3.0f, 0.2f, 5.0f);
    return input;
}

nav::build_input two_rooms()
{
    nav::build_input input;
    add_floor(input, -4.0f, -2.0f, 0.0f, 2.0f);
    add_floor(input, 2.0f, -2.0f, 6.0f, 2.0f);
    // Each end lies half a metre inside its room's edge (0 and 2), over floor and not on the
    // border.
    input.links.push_back({{-0.5f, 0.0f, 0.0f}, {2.5f, 0.0f, 0.0f}, 0.4f});
    return input;
}

nav::build_input demo_hall()
{
    nav::build_input input;
    // The two floors stop 0.3 m short of x = 20 on either side, which leaves a 0.6 m gap that only
    // the link crosses.
    add_floor(input, -20.0f, -20.0f, 19.7f, 20.0f);
    add_floor(input, 20.3f, -6.0f, 32.0f, 6.0f);
    input.links.push_back({{19.5f, 0.0f, 0.0f}, {20.5f, 0.0f, 0.0f}, 0.5f});
    return input;
}

namespace {

std::vector<u8> demo_obstacles()
{
    // The order of the names matches the ids: "crate" at 0 is the id given to the box, and "door"
    // at 1 is demo_door_obstacle.
    return obstacles_file({box_obstacle("crate", demo_crate_obstacle[0], demo_crate_obstacle[2], 0.5f, 0.5f, 0)},
                          {obstacle_name("crate"), obstacle_name("door")});
}

// The door's connection carries the obstacle id "door": a squad that
// closes it cannot pass.
std::vector<u8> demo_connections()
{
    return connections_file({{0, 0, 0, 1, demo_door_obstacle, -1}});
}

} // namespace

bool write_demo_nav_map(const std::filesystem::path& folder)
{
    const std::vector<u8> mesh = mesh_file(demo_hall(), demo_shape_slots, demo_shape_slots);
    // Stops at the first failure, so an empty mesh writes nothing, but files already written stay
    // in the folder.
    return !mesh.empty() && vfx::write_file(folder / "nav_map.bin", mesh) &&
           vfx::write_file(folder / "nav_map.obstacles.pc", demo_obstacles()) &&
           vfx::write_file(folder / "nav_map.connections.pc", demo_connections());
}

s32 demo_cell_at(const float (&at)[3])
{
    heap_allocator memory;
    quiet_errors errors;
    // A kit already running is the engine's (or a test's): it is used and
    // left running.
    const bool own_kit = nav::running_kit() == nullptr;
    // Whether a kit was running had to be asked before this call, which may start one. The kit is
    // given the addresses of two locals, so one started here has to be shut down before the
    // function returns.
    nav::iPathEngine* kit = nav::getIPathEngine(&errors, &memory);
    const std::vector<u8> bytes = mesh_block(demo_hall());
    nav::stream in{bytes.data(), bytes.size(), 0};
    nav::iMesh* mesh = kit && !bytes.empty() ? kit->loadMeshFromStream(in) : nullptr;
    s32 cell = -1;
    if (mesh) {
        const auto mm = [](float metres) { return s32(std::lround(metres * 1000.0f)); };
        // The kit takes the two ground axes first and the height last, hence x, z, y: the point
        // (-3, 0, 8) is asked for as (-3000, 8000, 0).
        cell = mesh->positionNear3DPoint(mm(at[0]), mm(at[2]), mm(at[1]), 200, 1000).cell;
        // The mesh belongs to the kit, so it goes before the kit is shut down.
        mesh->destroy();
    }
    if (own_kit && kit)
        nav::shutDownPathEngine();
    return cell < 0 ? -1 : cell;
}

std::vector<u8> mesh_block(const nav::build_input& input)
{
    std::vector<u8> out;
    nav::build_mesh_block(input, out);
    return out;
}

std::vector<u8> mesh_file(const nav::build_input& input, u32 shape_slots, u32 obstacle_blocks)
{
    std::vector<u8> mesh = mesh_block(input);
    if (mesh.empty())
        return {};
    std::vector<u8> out;
    put_u32(out, mesh_file_tag());
    put_u32(out, 1);
    out.insert(out.end(), mesh.begin(), mesh.end());
    // The count comes first, then for each slot its index, the tag, a zero word and two blocks.
    put_u32(out, shape_slots);
    for (u32 i = 0; i < shape_slots; ++i) {
        put_u32(out, i);
        put_u32(out, mesh_preprocess_tag());
        put_u32(out, 0);
        nav::write_preprocess_block(out); // collision
        nav::write_preprocess_block(out); // pathfinding
    }
    // With no obstacle blocks even the count is left out, and the file ends after the last shape
    // slot instead of with a 0.
    if (obstacle_blocks > 0) {
        put_u32(out, obstacle_blocks);
        for (u32 i = 0; i < obstacle_blocks; ++i) {
            put_u32(out, i);
            put_u32(out, os_preprocess_tag());
            put_u32(out, 0);
            nav::write_preprocess_block(out);
        }
    }
    return out;
}

namespace {

struct vector_sink final : ground::byte_sink {
    void write(const void* data, size_t size) override
    {
        const u8* bytes = static_cast<const u8*>(data);
        out.insert(out.end(), bytes, bytes + size);
    }
    std::vector<u8> out;
};

} // namespace

std::vector<u8> obstacles_file(const std::vector<uai::named_shape>& shapes, const std::vector<uai::obstacle>& names)
{
    // The constructors take three writers. Each gets a sink of its own so that the copies do not
    // run together, and only the first is returned.
    vector_sink sinks[3];
    ground::byte_sink* writers[3] = {&sinks[0], &sinks[1], &sinks[2]};
    ground::construct_obstacles(shapes.data(), u32(shapes.size()), names.data(), u32(names.size()), writers);
    return sinks[0].out;
}

std::vector<u8> connections_file(const std::vector<uai::connection>& records)
{
    vector_sink sinks[3];
    ground::byte_sink* writers[3] = {&sinks[0], &sinks[1], &sinks[2]};
    ground::construct_connections(records.data(), u32(records.size()), writers);
    return sinks[0].out;
}

uai::named_shape box_obstacle(const char* name, float x, float z, float hx, float hz, u8 id)
{
    uai::named_shape shape{};
    shape.record.x = s32(x * 1000.0f);
    // The record is flat: its y is the ground axis z, and no height is stored. The casts drop any
    // fraction of a millimetre.
    shape.record.y = s32(z * 1000.0f);
    shape.record.cell = -1;
    const s32 ax = s32(hx * 1000.0f), az = s32(hz * 1000.0f);
    // Corners are offsets from the centre, going round the box. Half sizes of 0.5 give (-500,
    // -500), (-500, 500), (500, 500), (500, -500).
    const s32 corners[8] = {-ax, -az, -ax, az, ax, az, ax, -az};
    std::memcpy(shape.record.corners, corners, sizeof corners);
    // Marks the whole id array as unused first, so that the box carries just the one id set next.
    std::memset(shape.record.obstacle_ids, uai::no_obstacle, sizeof shape.record.obstacle_ids);
    shape.record.obstacle_ids[0] = id;
    // The struct starts zeroed and the copy stops one byte short, so a name that is too long is
    // cut but still ends in a zero.
    std::strncpy(shape.name, name, sizeof shape.name - 1);
    return shape;
}

uai::obstacle obstacle_name(const char* name)
{
    uai::obstacle o{};
    std::strncpy(o.name, name, sizeof o.name - 1);
    return o;
}

std::vector<u8> fuzz_input(const std::vector<u8>& mesh, const std::vector<u8>& obstacles,
                           const std::vector<u8>& connections)
{
    std::vector<u8> out;
    // Two lengths are enough, since the connections are whatever remains after the first two
    // files.
    put_u32(out, u32(mesh.size()));
    put_u32(out, u32(obstacles.size()));
    out.insert(out.end(), mesh.begin(), mesh.end());
    out.insert(out.end(), obstacles.begin(), obstacles.end());
    out.insert(out.end(), connections.begin(), connections.end());
    return out;
}

std::vector<std::vector<u8>> fuzz_seeds()
{
    const std::vector<u8> mesh = mesh_file(two_rooms(), 3, 3);
    const std::vector<u8> obstacles =
        obstacles_file({box_obstacle("crate", -2.0f, 0.0f, 0.5f, 0.5f, 0)}, {obstacle_name("crate")});
    const std::vector<u8> connections = connections_file({{0, 0, 0, 1, -1, -1}});
    std::vector<std::vector<u8>> seeds{
        fuzz_input(mesh, obstacles, connections),
        fuzz_input(mesh_file(demo_hall(), demo_shape_slots, demo_shape_slots), demo_obstacles(), demo_connections())};
    // Takes the bytes by value, so the original stays whole for the next seed. The four bytes from
    // `at` must lie inside the vector.
    auto with_u32 = [](std::vector<u8> bytes, size_t at, u32 value) {
        std::memcpy(&bytes[at], &value, sizeof value);
        return bytes;
    };
    seeds.push_back(fuzz_input(mesh, with_u32(obstacles, 0, 4), connections));
    // Both files hold a single connection or box, so a count of 1000 at offset 4 promises far more
    // records than follow.
    seeds.push_back(fuzz_input(mesh, with_u32(obstacles, 4, 1000), with_u32(connections, 4, 1000)));
    seeds.push_back(fuzz_input(mesh, obstacles, connections_file(std::vector<uai::connection>(70000))));
    seeds.push_back(fuzz_input(with_u32(mesh, 0, mesh_file_tag() + 1), obstacles, connections));
    std::vector<u8> cut = mesh;
    // The length word is taken from the shortened vector, so the input's own header still agrees
    // and the damage shows only inside the mesh.
    cut.resize(cut.size() / 2);
    seeds.push_back(fuzz_input(cut, obstacles, connections));
    return seeds;
}

} // namespace nav_map
