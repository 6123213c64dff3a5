#pragma once
// Soft bodies as the physics side sees their render model: the vertex
// record a cloth shell fills, and soft_data, the small interface through
// which it hands its geometry to a soft-body model (model_soft.h) that
// draws it. urender::model::s_control() answers it for soft models.
//
// Every operation takes the model's own lock, so the physics side may call
// from any thread; nothing here waits for the GPU.

#include "core/math/vector.h"
#include "core/types.h"

namespace vformat {

// One vertex of a soft body, 32 bytes (vertex format 17): position, a
// fourth word the shader reads as four normalised bytes, normal, and
// texture coordinates in units of 1/2048.
struct v_soft_vertex {
    float x, y, z, w;
    _vec3<float> normal;
    s16 u, v;
};
static_assert(sizeof(v_soft_vertex) == 32);

} // namespace vformat

namespace urender {

class soft_data {
public:
    // Both buffers are there.
    virtual bool initialized() = 0;
    // Geometry was uploaded: both counts are non-zero.
    virtual bool filled() = 0;
    // Asks for buffers of index_count x 2 and vertex_count x 32 bytes (the
    // third argument is not used). A size class never asked before gives
    // its buffer only after the renderer's next frame: call again until
    // initialized().
    virtual void init_data(u32 index_count, u32 vertex_count, int unused) = 0;
    // World-space vertices, 16-bit indices and their box, drawn from the
    // model's next draw in a later frame. False ("!" line, the previous
    // data kept) for more than 65,535 of either or more than the buffers
    // hold.
    virtual bool update_data(const vformat::v_soft_vertex* vertices, u32 vertex_count, const u16* indices,
                             u32 index_count, const _aabb3& box) = 0;
    // Gives both buffers back; the model draws nothing until it gets more.
    virtual void release_data() = 0;
    // The engine material of the whole model.
    virtual u16 engine_material() const = 0;
    // Copies at most `count` of the last delivered vertices; answers how
    // many it copied.
    virtual u32 readback_vertices(vformat::v_soft_vertex* out, u32 count) = 0;
    // The model's box as last uploaded.
    virtual _aabb3 cur_aabb() = 0;

protected:
    ~soft_data() = default;
};

} // namespace urender
