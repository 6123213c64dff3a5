#include "ai/nav_map_writer.h"

#include "core/fs/compression.h"

#include <cstring>

namespace nav_map {

namespace {

void put_u32(std::vector<u8>& out, u32 value)
{
    const u8* bytes = reinterpret_cast<const u8*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

u32 text_crc(const char* text)
{
    return compression::crc32(text, std::strlen(text));
}

} // namespace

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
    const int base = int(input.vertices.size() / 3);
    const float corners[] = {x0, y, z0, x1, y, z0, x1, y, z1, x0, y, z1};
    input.vertices.insert(input.vertices.end(), corners, corners + 12);
    const int triangles[] = {base, base + 2, base + 1, base, base + 3, base + 2};
    input.triangles.insert(input.triangles.end(), triangles, triangles + 6);
}

nav::build_input square_room()
{
    nav::build_input input;
    add_floor(input, -5.0f, -5.0f, 5.0f, 5.0f);
    return input;
}

nav::build_input two_rooms()
{
    nav::build_input input;
    add_floor(input, -4.0f, -2.0f, 0.0f, 2.0f);
    add_floor(input, 2.0f, -2.0f, 6.0f, 2.0f);
    input.links.push_back({{-0.5f, 0.0f, 0.0f}, {2.5f, 0.0f, 0.0f}, 0.4f});
    return input;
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
    put_u32(out, shape_slots);
    for (u32 i = 0; i < shape_slots; ++i) {
        put_u32(out, i);
        put_u32(out, mesh_preprocess_tag());
        put_u32(out, 0);
        nav::write_preprocess_block(out); // collision
        nav::write_preprocess_block(out); // pathfinding
    }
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

} // namespace nav_map
