/*
 * Loads, bounds, draws and skins on the CPU a mesh whose vertices follow the bones of a parent
 * model. One cursor runs through the skin chunk, first in load_bones and then in load_mesh, so the
 * bones must be read before the vertices. Vertices name bones by their place in the skin's own
 * list, and m_bones turns that place into a skeleton bone number for bounds, palette, pose test
 * and CPU skinning alike. The transforms are reached through the parent's control, without which
 * nothing is bounded, drawn or forwarded.
 */
#include "uRender/models/model_skin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/skeleton/bone_math.h"
#include "core/fs/compression.h"
#include "core/log/log.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/uber_shader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/models/chunk_cursor.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_hierrarhy.h"
#include "uRender/models/model_pool.h"
#include "uRender/models/model_skeleton.h"

namespace urender {

namespace {

constexpr u32 skin_indices_chunk = 4;
constexpr u32 skin_chunk = 5;
constexpr u32 box_record_floats = 15;
constexpr u32 wide_index_version = 17;
// A stored 16384 becomes 6, so signed 16-bit positions run from -12 to just under 12.
constexpr float position_unit = 12.0f / 32768.0f;
// A stored 1024 becomes 0.5; the range is -16 to just under 16, which leaves room for repeating
// textures.
constexpr float uv_unit = 1.0f / 2048.0f;
// The influences of a vertex in the byte order of its two words.
constexpr u32 influence_order[4] = {2, 1, 0, 3};

// A file box (3x3 rotation r0, r1, r2, centre c, half-extents h) as the
// transform of the cube [-1, 1]^3: row i = (h.x r0[i], h.y r1[i], h.z r2[i],
// c[i]).
matrix_43T box_transform(const float (&f)[box_record_floats])
{
    matrix_43T out;
    for (u32 i = 0; i < 3; ++i) {
        out.m[i][0] = f[12] * f[0 + i];
        out.m[i][1] = f[13] * f[3 + i];
        out.m[i][2] = f[14] * f[6 + i];
        out.m[i][3] = f[9 + i];
    }
    return out;
}

// Merges the axis-aligned box of the oriented box `m` (the cube's image).
void merge_oriented(_aabb3& into, const matrix_43T& m)
{
    float* low = &into.min.x;
    float* high = &into.max.x;
    for (u32 c = 0; c < 3; ++c) {
        // The cube's corners are at -1 and 1, so the farthest reach along an axis is the sum of
        // the absolute entries of its row: (1, -2, 0, 5) spans 5 - 3 to 5 + 3, from 2 to 8.
        const float extent = std::fabs(m.m[c][0]) + std::fabs(m.m[c][1]) + std::fabs(m.m[c][2]);
        // The running bound first: a NaN value (a broken bone) leaves it.
        low[c] = std::min(low[c], m.m[c][3] - extent);
        high[c] = std::max(high[c], m.m[c][3] + extent);
    }
}

_vector transform_point(const matrix_43T& m, float x, float y, float z)
{
    return {m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z + m.m[0][3],
            m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z + m.m[1][3],
            m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] * z + m.m[2][3], 1};
}

} // namespace

model_skin* model_skin::mem_allocate(const model_skin* source) { return pool_allocate(source); }

void model_skin::mem_deallocate() { pool_deallocate(this); }

model_skin::model_skin(const model_skin& source) : model_std(source), m_bones(source.m_bones), m_boxes(source.m_boxes)
{
    // The copy points at the same block of boxes as its source, and each destructor releases one
    // reference, so the copy has to add its own.
    if (m_boxes)
        m_boxes->add_ref();
}

model_skin::~model_skin()
{
    if (m_boxes)
        m_boxes->release();
    m_boxes = nullptr;
    m_bones.release();
}

const matrix_43T* model_skin::bone_boxes() const
{
    return m_boxes ? static_cast<const matrix_43T*>(m_boxes->data()) : nullptr;
}

cskeleton* model_skin::skeleton() const
{
    // Looked up at every call and not cached, so that a skin follows its owner when the owner
    // exchanges its control.
    uskeleton::skeleton* control = m_parent ? m_parent->control() : nullptr;
    return control ? control->is_cskeleton() : nullptr;
}

// ---- loading ---------------------------------------------------------------------

bool model_skin::load(const str_shared& name, const reader_ptr& reader, load_params& params)
{
    m_name = name;
    // A loaded mesh is looked up just when share is set without reload; a reload has to take the
    // data from the file.
    if ((params.flags & (load_params::share | load_params::reload)) == load_params::share)
        m_mesh = meshes().mesh_search(name);
    // A found mesh with no triangles is dropped, which makes the load below read the geometry from
    // the file.
    if (m_mesh && !m_mesh->triangle_count)
        m_mesh = nullptr;
    const reader_ptr skin = reader->chunk_open(skin_chunk);
    if (!skin) {
        rlog("! skin '%s' has no bones", name.c_str());
        return false;
    }
    chunk_cursor in(*skin);
    const u32 count = in.r_u8();
    if (!load_bones(in, count))
        return false;
    // Continues at the byte where load_bones stopped. A shared mesh skips this step, but the bones
    // and boxes are read for each skin all the same.
    if (!m_mesh && !load_mesh(in, *reader, params.version))
        return false;
    // A skin of one bone gets a name of its own because draw moves it by the world matrix and not
    // by a palette. The setting is cleared before the result is returned, so a failed load does
    // not leave it on for the next model.
    uber_specialize(count == 1 ? "imodel" : "xmodel");
    const bool loaded = model_base::load(name, reader, params);
    uber_specialize(nullptr);
    return loaded;
}

bool model_skin::load_bones(chunk_cursor& in, u32 count)
{
    if (count == 0 || count > max_bones) {
        rlog("! skin '%s' has %u bones (1 to %u are drawn); refused", m_name.c_str(), count, max_bones);
        return false;
    }
    // Two bones take 2 bytes of indices and 120 of records. Neither pointer may be read until
    // in.failed has been tested.
    const u8* indices = in.take(count);
    const u8* records = in.take(u64(count) * box_record_floats * 4);
    if (in.failed || !m_bones.assign(indices, indices + count)) {
        rlog("! skin '%s': its bone chunk is damaged", m_name.c_str());
        return false;
    }
    matrix_43T boxes[max_bones];
    for (u32 i = 0; i < count; ++i) {
        float record[box_record_floats];
        // The records follow a count byte and the index bytes, so they need not be aligned for
        // floats and are copied out.
        std::memcpy(record, records + size_t(i) * sizeof record, sizeof record);
        boxes[i] = box_transform(record);
    }
    // Covers just the entries filled above. The rest of the array must stay out of the checksum,
    // or equal boxes could get different keys.
    const u32 bytes = count * u32(sizeof(matrix_43T));
    m_boxes = g_shared_memory_container->dock(compression::crc32(boxes, bytes), sizeof(matrix_43T), count, boxes,
                                             "model_skin::bone_boxes");
    return m_boxes != nullptr;
}

bool model_skin::load_mesh(chunk_cursor& vertices_in, vfs::ireader& file, u32 version)
{
    const u32 vertex_count = vertices_in.r_u32();
    // The product is formed in 64 bits, so a huge count from the file cannot wrap round to a small
    // size that the cursor would accept.
    const void* vertices = vertices_in.take(u64(vertex_count) * mesh_server::vertex_size);
    const reader_ptr index_chunk = file.chunk_open(skin_indices_chunk);
    if (vertices_in.failed || !index_chunk) {
        rlog("! skin '%s': its vertices are damaged or it has no indices", m_name.c_str());
        return false;
    }
    chunk_cursor indices_in(*index_chunk);
    u32 triangles = 0, extra = 0;
    // Older files store the number of indices, so 300 means 100 triangles; later ones store two
    // 16-bit triangle counts. Either way a triangle takes 6 bytes, three 16-bit indices.
    if (version < wide_index_version) {
        triangles = indices_in.r_u32() / 3;
    } else {
        triangles = indices_in.r_u16();
        extra = indices_in.r_u16();
    }
    const u8* indices = indices_in.take(u64(triangles + extra) * 6);
    // The extra triangles are checked with the others. Meshes share one vertex buffer, so an index
    // past vertex_count would reach another mesh's vertices.
    if (indices_in.failed || !indices_in_range(indices, (triangles + extra) * 3, vertex_count)) {
        rlog("! skin '%s': its index chunk is damaged", m_name.c_str());
        return false;
    }
    return make_mesh(vertex_format, vertex_count, triangles, u16(extra), vertices, indices);
}

// ---- bounds ---------------------------------------------------------------------

void model_skin::update_visy_mt(const _matrix* xform)
{
    const cskeleton* control = skeleton();
    const matrix_43T* boxes = bone_boxes();
    if (!control || !boxes)
        return;
    _aabb3 box = empty_aabb();
    for (u32 i = 0; i < m_bones.size(); ++i) {
        const u32 bone = m_bones[i];
        // Hidden bones add nothing to the box. The boxes are indexed by the bone's place in the
        // skin, the bones by its number in the skeleton.
        if (bone >= control->bone_count() || !control->visible().test(bone))
            continue;
        merge_oriented(box, uskeleton::mul_43T(boxes[i], control->bones()[bone].model));
    }
    // With no visible bone the box is still empty, and the previous bounds are kept.
    if (!aabb_valid(box))
        return;
    // Gathering jobs read the bounds while the owner's update moves them.
    write_scaled_bounds({{box.min.x, box.min.y, box.min.z, 0}, {box.max.x, box.max.y, box.max.z, 0}}, xform);
}

// ---- drawing ---------------------------------------------------------------------

void model_skin::draw_setup_streams(int instanced) const
{
    // Without instancing the mesh's own format is used, or 0 when there is no mesh; with it, the
    // bone count decides, as it does in draw.
    const u16 format = !instanced ? (m_mesh ? m_mesh->vertex_format : 0)
                                  : (m_bones.size() < 2 ? instanced_single_format : instanced_palette_format);
    const mesh_server& server = meshes();
    backend_mt.st_geometry(format, server.vertex_buffer(), server.index_buffer());
}

void model_skin::setup_bones(const bone_list& bones, const uskeleton::bone_inst* bone_inst, bool current)
{
    // Each bone takes three rows, so two bones ask for 6. The clamp keeps the request within
    // max_bones.
    const u32 count = bones.size() < max_bones ? bones.size() : max_bones;
    // The palette goes straight into the command's rows: a palette built
    // first and copied after costs a second copy of up to 3,840 bytes.
    u8* rows = static_cast<u8*>(backend_mt.cvar_array_rows(current ? sbones_array : sbones_array_prev, 3 * count));
    if (!rows)
        return;
    // Chosen once as a pointer to member, so one loop serves both the current and the previous
    // palette.
    const matrix_43T uskeleton::bone_inst::*transform =
        current ? &uskeleton::bone_inst::render : &uskeleton::bone_inst::previous;
    for (u32 b = 0; b < count; ++b)
        std::memcpy(rows + b * sizeof(matrix_43T), &(bone_inst[bones[b]].*transform), sizeof(matrix_43T));
}

namespace {

// A skeleton's bones lie within this many metres of its model's origin; a
// bone beyond it has come apart from the body (a ragdoll's limb that fell
// through the floor falls on), and the skin between would stretch over the
// whole view and the shadow maps.
constexpr float pose_reach = 100.0f;

bool drawable_rows(const matrix_43T& m)
{
    // The rotation entries need this test of their own, since the distance below looks at the
    // translation column alone.
    for (const auto& row : m.m)
        for (float f : row)
            if (!std::isfinite(f))
                return false;
    // Compared as squares, which needs no root: a bone at (60, 80, 0) gives 10000 and just passes.
    const float x = m.m[0][3], y = m.m[1][3], z = m.m[2][3];
    return x * x + y * y + z * z <= pose_reach * pose_reach;
}

} // namespace

bool model_skin::pose_drawable(const bone_list& bones, const uskeleton::bone_inst* bone_inst)
{
    // The same clamp as in setup_bones, so exactly the bones that would be uploaded are tested.
    const u32 count = bones.size() < max_bones ? bones.size() : max_bones;
    for (u32 b = 0; b < count; ++b)
        if (!drawable_rows(bone_inst[bones[b]].render))
            return false;
    return true;
}

void model_skin::draw(u32 phase, bool motion_blur, const matrix_43T* previous_object) const
{
    const cskeleton* control = skeleton();
    if (!m_mesh || !control)
        return;
    const uskeleton::bone_inst* bones = control->bones();
    // A pose that broke (a body whose physics blew up gives bones of NaN,
    // one whose limb fell through the floor a bone far from the rest) is
    // not drawn: its vertices would reach the rasteriser as NaN or as
    // triangles over the whole view, where a software one can spin for
    // minutes.
    if (!pose_drawable(m_bones, bones))
        return;
    if (m_bones.size() != 1) {
        setup_bones(m_bones, bones, true);
        if (motion_blur)
            setup_bones(m_bones, bones, false);
    } else {
        // A single bone moves the whole mesh rigidly, so its transform is multiplied into the
        // world matrix, bone first and then object, and no palette is sent. The previous matrix is
        // built in the same order, and is set just when the caller gives the object's previous
        // transform.
        const uskeleton::bone_inst& bone = bones[m_bones[0]];
        backend_mt.set_w(mul(from_43T(bone.render), backend_mt.w()));
        if (motion_blur && previous_object)
            backend_mt.cvar_set_matrix(prev_xform, from_43T(uskeleton::mul_43T(bone.previous, *previous_object)));
    }
    // Comes last, because the palette or matrices have to be in place before the draw is issued.
    model_std::draw(phase);
}

// ---- CPU skinning ---------------------------------------------------------------------

_vec3<float> model_skin::unpack_normal(u32 packed)
{
    // Maps a byte from 0..255 to -1..1: 0 gives -1, 255 gives 1 and 128 about 0.004. x comes from
    // bits 16 to 23, y from 8 to 15 and z from 0 to 7.
    auto unit = [](u32 byte) { return float(byte & 0xFF) / 255.0f * 2.0f - 1.0f; };
    return {unit(packed >> 16), unit(packed >> 8), unit(packed)};
}

_vec3<float> model_skin::unpack_pos(const u8* vertex, const uskeleton::bone_inst* bone_inst) const
{
    s16 p[3];
    std::memcpy(p, vertex, sizeof p);
    const float x = p[0] * position_unit, y = p[1] * position_unit, z = p[2] * position_unit;
    _vec3<float> out = {0, 0, 0};
    // The first zero weight ends the sum, so a vertex has to fill its influences in this order,
    // without gaps.
    for (u32 byte : influence_order) {
        const u8 weight = vertex[24 + byte];
        if (weight == 0)
            break;
        // The byte holds a palette row, three to a bone: 6 is the third bone of the skin. A place
        // past the list is skipped and its weight is not shared out among the others.
        const u32 skin_bone = vertex[20 + byte] / 3u;
        if (skin_bone >= m_bones.size())
            continue;
        const _vector at = transform_point(bone_inst[m_bones[skin_bone]].render, x, y, z);
        // Weights of 128 and 127 add up to 255 and so to 1; the sum is not normalised afterwards.
        const float w = weight / 255.0f;
        out.x += w * at.x;
        out.y += w * at.y;
        out.z += w * at.z;
    }
    return out;
}

bool model_skin::forwarder::run(void* out, u32 out_bytes, u32 element_size) const
{
    const cskeleton* control = skin ? skin->skeleton() : nullptr;
    const model_mesh* mesh = skin ? skin->mesh().get() : nullptr;
    // Everything is tested before the first write, so a false return leaves out untouched. The
    // sums and the product are 64-bit so that large ranges cannot wrap past the limits.
    if (!control || !mesh || !function || u64(first_vertex) + count > mesh->vertex_count ||
        u64(first_index) + index_count > mesh->index_count() || u64(count) * element_size > out_bytes)
        return false;
    const mesh_server& server = meshes();
    // All meshes lie in the server's one vertex buffer, so the mesh's own start is added to the
    // requested first vertex.
    const u8* vertices = server.vertex_bytes() + (size_t(mesh->first_vertex) + first_vertex) * mesh_server::vertex_size;
    auto* floats = static_cast<float*>(out);
    // Steps in whole floats, so element_size has to be a multiple of 4 and at least 12. From 20
    // bytes the texture coordinates are added and from 32 the normal; an element of 24 leaves its
    // last float unwritten.
    for (u32 v = 0; v < count; ++v, floats += element_size / 4) {
        const u8* vertex = vertices + size_t(v) * mesh_server::vertex_size;
        const _vec3<float> p = skin->unpack_pos(vertex, control->bones());
        floats[0] = p.x, floats[1] = p.y, floats[2] = p.z;
        if (element_size >= 20) {
            s16 uv[2];
            std::memcpy(uv, vertex + 28, sizeof uv);
            floats[3] = uv[0] * uv_unit, floats[4] = uv[1] * uv_unit;
        }
        if (element_size >= 32) {
            u32 packed;
            std::memcpy(&packed, vertex + 8, sizeof packed);
            const _vec3<float> n = unpack_normal(packed);
            floats[5] = n.x, floats[6] = n.y, floats[7] = n.z;
        }
    }
    const auto* indices =
        reinterpret_cast<const u16*>(server.index_bytes() + (size_t(mesh->first_index) + first_index) * 2);
    // Called once, before run returns, with the indices pointing straight into the server's memory
    // and not at a copy; the 2 is the size of an index in bytes.
    function(object, id, out, count, element_size, indices, index_count, 2, user);
    return true;
}

} // namespace urender
