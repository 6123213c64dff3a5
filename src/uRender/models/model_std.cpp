/*
 * Gives a model its geometry and draws it from the mesh server's shared buffers. After the base
 * class has read the header and material, load takes the first source that applies: a mesh already
 * registered under the name, a range of the level mesh, or the file's own vertices and indices
 * copied into the server. In each case m_mesh ends up as a record of vertex and index ranges,
 * which index_range and draw turn into a draw call. The box read at load is kept apart so that
 * scaling starts from it each time.
 */
#include "uRender/models/model_std.h"

#include <cmath>
#include <cstring>

#include "core/log/log.h"
#include "uRender/backend/shaders/uber_shader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/models/chunk_cursor.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_pool.h"

namespace urender {

namespace {

constexpr u32 vertices_chunk = 3;
constexpr u32 indices_chunk = 4;
constexpr u32 level_piece_chunk = 21;
constexpr u16 level_vertex_format = 3;
constexpr u16 old_level_vertex_format = 4;
constexpr u16 skinned_vertex_format = 1;
constexpr u16 instanced_vertex_format = 7;
constexpr u32 triangle_list = 4;

// Length of a transform's axis row, which is the scale along that axis; translation and the fourth
// component play no part.
float row_length(const _vector& row) { return std::sqrt(row.x * row.x + row.y * row.y + row.z * row.z); }

} // namespace

// The indices lie at any byte offset of the file: read them unaligned.
bool model_std::indices_in_range(const u8* indices, u32 count, u32 vertex_count)
{
    u16 highest = 0;
    for (u32 i = 0; i < count; ++i) {
        u16 index;
        std::memcpy(&index, indices + 2 * size_t(i), sizeof index);
        highest = index > highest ? index : highest;
    }
    // Three vertices allow indices 0 to 2, so a highest index of 3 is refused. An empty list
    // passes even without vertices.
    return count == 0 || highest < vertex_count;
}

model_std* model_std::mem_allocate(const model_std* source) { return pool_allocate(source); }

void model_std::mem_deallocate() { pool_deallocate(this); }

bool model_std::load(const str_shared& name, const reader_ptr& reader, load_params& params)
{
    uber_specialize((params.flags & load_params::level) ? "level" : "static");
    // Cleared first because the flag is read back after the base load; if set by then, the model
    // counts as loaded without geometry.
    params.no_mesh = 0;
    const bool loaded = model_base::load(name, reader, params);
    uber_specialize(nullptr);
    if (!loaded)
        return false;
    m_loaded_box = bounding_box;
    if (params.no_mesh)
        return true;
    // True only with share set and reload clear, so a reload does not pick up the registered mesh.
    if ((params.flags & (load_params::share | load_params::reload)) == load_params::share)
        m_mesh = meshes().mesh_search(name);
    if (m_mesh && m_mesh->triangle_count)
        return true;
    m_mesh = nullptr;
    if (const reader_ptr piece = reader->chunk_open(level_piece_chunk))
        return load_level_piece(*piece);
    return load_own_mesh(*reader);
}

bool model_std::load_own_mesh(vfs::ireader& file)
{
    const reader_ptr vertex_chunk = file.chunk_open(vertices_chunk);
    const reader_ptr index_chunk = file.chunk_open(indices_chunk);
    if (!vertex_chunk || !index_chunk) {
        rlog("! model '%s' has no vertices or no indices", m_name.c_str());
        return false;
    }
    chunk_cursor vertices_in(*vertex_chunk), indices_in(*index_chunk);
    const u32 format = vertices_in.r_u32();
    const u32 vertex_count = vertices_in.r_u32();
    // The size is computed in 64 bits: 0x80000000 indices of 2 bytes would wrap to 0 in 32 bits
    // and slip past the length check.
    const void* vertices = vertices_in.take(u64(vertex_count) * mesh_server::vertex_size);
    const u32 index_count = indices_in.r_u32();
    const u8* indices = indices_in.take(u64(index_count) * 2);
    // The failed flags come first, so the index scan runs only over bytes that were really there.
    // Indices beyond the last whole triangle are ignored: of 10, 9 are checked and 3 triangles
    // made.
    if (vertices_in.failed || indices_in.failed || format > 0xFFFF ||
        !indices_in_range(indices, index_count / 3 * 3, vertex_count)) {
        rlog("! model '%s': its vertex or index chunk is damaged", m_name.c_str());
        return false;
    }
    return make_mesh(u16(format), vertex_count, index_count / 3, 0, vertices, indices);
}

bool model_std::make_mesh(u16 format, u32 vertex_count, u32 triangles, u16 extra_triangles, const void* vertices,
                          const void* indices)
{
    mesh_server& server = meshes();
    mesh_ptr mesh = server.mesh_alloc_begin(m_name);
    if (!mesh)
        return false;
    // The counts must be in the record before mesh_fits judges it and the fill calls use it. Each
    // successful begin is closed by exactly one cancel or end, and m_mesh changes only on success.
    mesh->vertex_format = format;
    mesh->vertex_count = vertex_count;
    mesh->triangle_count = triangles;
    mesh->extra_triangle_count = extra_triangles;
    if (!server.mesh_fits(*mesh)) {
        server.mesh_alloc_cancel(mesh);
        return false;
    }
    server.mesh_fill_vb(*mesh, vertices);
    server.mesh_fill_ib(*mesh, indices);
    server.mesh_alloc_end(mesh);
    m_mesh = std::move(mesh);
    return true;
}

bool model_std::load_level_piece(vfs::ireader& piece)
{
    const mesh_ptr& level = meshes().level_mesh();
    chunk_cursor in(piece);
    u32 format = in.r_u32();
    const u32 first_vertex = in.r_u32();
    const u32 vertex_count = in.r_u32();
    const u32 first_index = in.r_u32();
    const u32 index_count = in.r_u32();
    // The level mesh must be loaded before its pieces. The sums are 64-bit so that a huge offset
    // plus a count cannot wrap back into range.
    if (in.failed || !level || u64(first_vertex) + vertex_count > level->vertex_count ||
        u64(first_index) + index_count > u64(level->triangle_count) * 3) {
        rlog("! model '%s': its level piece lies outside the level mesh", m_name.c_str());
        return false;
    }
    if (format == old_level_vertex_format) {
        format = level_vertex_format;
        rlog("! level's mesh contains deprecated vertex format! Use level compiler for data update!");
    }
    model_mesh* record = model_mesh::allocate();
    if (!record)
        return false;
    record->vertex_format = u16(format);
    // Piece offsets count from the level mesh's start, the record's from the start of the shared
    // buffers: a level at vertex 1000 and a piece at 50 give 1050. No geometry is copied.
    record->first_vertex = level->first_vertex + first_vertex;
    record->vertex_count = vertex_count;
    record->first_index = level->first_index + first_index;
    record->triangle_count = index_count / 3;
    record->extra_triangle_count = 0;
    m_mesh = record;
    return true;
}

void model_std::update_visy(const _matrix* xform)
{
    // The loaded box is only written by the load, so a scaled prop's update
    // at every frame gives the same box.
    if (xform)
        write_scaled_bounds(m_loaded_box, xform);
}

void model_std::write_scaled_bounds(_aabb3 box, const _matrix* xform)
{
    // Only the row lengths are used, so the result stays in the model's own axes, unrotated and
    // unmoved. Without a transform the scale is 1.
    const float scale[3] = {xform ? row_length(xform->i) : 1.0f, xform ? row_length(xform->j) : 1.0f,
                            xform ? row_length(xform->k) : 1.0f};
    _sphere sphere;
    float* low = &box.min.x;
    float* high = &box.max.x;
    float* centre = &sphere.c.x;
    float radius2 = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // An axis from -1 to 3 at scale 2 has middle 2 and half-size 4, giving -2 to 6. The halves
        // also add up to the sphere's radius, the distance from centre to corner.
        const float middle = (low[axis] + high[axis]) * 0.5f * scale[axis];
        const float half = (high[axis] - low[axis]) * 0.5f * scale[axis];
        low[axis] = middle - half;
        high[axis] = middle + half;
        centre[axis] = middle;
        radius2 += half * half;
    }
    sphere.r = std::sqrt(radius2);
    write_bounds(box, sphere);
}

void model_std::draw_setup_streams(int instanced) const
{
    const mesh_server& server = meshes();
    // Instancing overrides the mesh's own format. The buffers are the same for each mesh, since
    // the ranges are chosen in draw.
    backend_mt.st_geometry(instanced ? instanced_vertex_format : (m_mesh ? m_mesh->vertex_format : 0),
                           server.vertex_buffer(), server.index_buffer());
}

void model_std::index_range(u32 phase, u32& first_index, u32& triangles) const
{
    const model_mesh& mesh = *m_mesh;
    const bool shadow = phase == 2 || phase == 3;
    if (shadow && mesh.vertex_format == skinned_vertex_format && mesh.extra_triangle_count) {
        // The extra triangles lie directly behind the normal ones: with first index 300 and 100
        // triangles they start at 600. Meshes without them use their full list in the shadow
        // phases too.
        first_index = mesh.first_index + 3 * mesh.triangle_count;
        triangles = mesh.extra_triangle_count;
    } else {
        first_index = mesh.first_index;
        triangles = mesh.triangle_count;
    }
}

void model_std::draw(u32 phase) const
{
    if (!m_mesh)
        return;
    u32 first_index = 0, triangles = 0;
    index_range(phase, first_index, triangles);
    // Indices count from the mesh's own first vertex, so that vertex is passed as the base.
    backend_mt.dp_indexed(triangle_list, m_mesh->first_vertex, m_mesh->vertex_count, first_index, triangles);
}

} // namespace urender
