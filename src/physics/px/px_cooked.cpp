// Cooked meshes: reading and checking the blobs described in px.h.

#include <cmath>
#include <cstring>

#include "physics/px/px_local.h"

namespace px {
namespace {

// Turns a blob of bytes into a triangle or convex mesh. Each entry point checks the magic, version
// and counts, then demands that the blob's size match those counts exactly before reading past the
// header; that test is what bounds the copies after it. The helpers copy the data out and check
// its values, and input that fails a check gives null.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "cooked blobs are read in place as little-endian");

constexpr u32 cooked_version = 1;
constexpr u32 triangle_header_size = 20;
constexpr u32 convex_header_size = 12;
constexpr u32 flag_16bit_indices = 0x1;
constexpr u32 max_16bit_vertices = 65536;
constexpr u32 min_convex_points = 4;
constexpr u32 max_convex_points = 256;

u32 le32(const u8* at)
{
    // Copied rather than cast, since `at` need not be aligned for a u32.
    u32 v;
    std::memcpy(&v, at, 4);
    return v;
}

bool has_header(const u8* blob, u32 size, const char (&magic)[5], u32 header_size)
{
    // The size test must come first: it keeps the magic and version reads inside a short blob. The
    // fifth char of `magic` is the literal's closing zero, which is not compared.
    return size >= header_size && std::memcmp(blob, magic, 4) == 0 && le32(blob + 4) == cooked_version;
}

// Copies the positions; false when one is not finite.
bool read_positions(const u8* from, u32 count, vec3* out)
{
    std::memcpy(out, from, size_t(count) * sizeof(vec3));
    // Walks the vectors as one run of floats, which needs vec3 to be three floats without padding.
    const float* values = &out[0].x;
    for (size_t i = 0; i < size_t(count) * 3; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Widens or copies the indices; false when one is not below `vertices`.
bool read_indices(const u8* from, u32 count, bool narrow, u32 vertices, u32* out)
{
    if (narrow) {
        for (u32 i = 0; i < count; ++i) {
            u16 index;
            std::memcpy(&index, from + size_t(i) * 2, 2);
            out[i] = index;
        }
    } else {
        std::memcpy(out, from, size_t(count) * 4);
    }
    u32 largest = 0;
    for (u32 i = 0; i < count; ++i)
        largest = out[i] > largest ? out[i] : largest;
    return largest < vertices;
}

} // namespace

triangle_mesh* physics::create_triangle_mesh_cooked(const void* data, u32 size)
{
    const u8* blob = static_cast<const u8*>(data);
    if (!blob || !has_header(blob, size, "VCTM", triangle_header_size))
        return nullptr;
    const u32 vertex_count = le32(blob + 8);
    const u32 triangle_count = le32(blob + 12);
    const bool narrow = (le32(blob + 16) & flag_16bit_indices) != 0;
    // A 16-bit index reaches 65535, hence at most 65536 vertices in narrow form.
    if (vertex_count == 0 || triangle_count == 0 || (narrow && vertex_count > max_16bit_vertices))
        return nullptr;
    const u64 index_count = u64(triangle_count) * 3;
    // Summed in 64 bits so that huge counts cannot wrap round to a matching size. 4 vertices and 4
    // triangles with narrow indices give 20 + 48 + 24 = 92 bytes.
    const u64 expected = triangle_header_size + u64(vertex_count) * sizeof(vec3) + index_count * (narrow ? 2 : 4);
    if (expected != size)
        return nullptr;
    vec3* vertices = new vec3[vertex_count];
    u32* indices = new u32[index_count];
    const u8* index_bytes = blob + triangle_header_size + size_t(vertex_count) * sizeof(vec3);
    if (!read_positions(blob + triangle_header_size, vertex_count, vertices) ||
        !read_indices(index_bytes, u32(index_count), narrow, vertex_count, indices)) {
        delete[] vertices;
        delete[] indices;
        return nullptr;
    }
    return adopt_triangle_mesh(vertices, vertex_count, indices, triangle_count);
}

convex_mesh* physics::create_convex_mesh_cooked(const void* data, u32 size)
{
    const u8* blob = static_cast<const u8*>(data);
    if (!blob || !has_header(blob, size, "VCCM", convex_header_size))
        return nullptr;
    const u32 count = le32(blob + 8);
    // The upper bound also keeps the copy within the `points` array below. 4 points make 12 + 48 =
    // 60 bytes.
    if (count < min_convex_points || count > max_convex_points ||
        u64(convex_header_size) + u64(count) * sizeof(vec3) != size)
        return nullptr;
    vec3 points[max_convex_points];
    if (!read_positions(blob + convex_header_size, count, points))
        return nullptr;
    return create_convex_mesh(points, count);
}

} // namespace px
