#pragma once
// Soft models: render models whose vertices a cloth shell moves. What the
// physics side reads of them: the vertex record and the model's engine
// material.

#include "core/math/vector.h"
#include "core/types.h"

namespace vformat {

// One vertex of a soft model, 32 bytes: position (w unused), normal, and
// texture coordinates in units of 1/2048.
struct v_soft_vertex {
    float x, y, z, w;
    _vec3<float> normal;
    s16 u, v;
};
static_assert(sizeof(v_soft_vertex) == 32);

} // namespace vformat

namespace urender {

class soft_model {
public:
    virtual ~soft_model() = default;
    virtual bool initialized() const { return false; }
    // The engine material of the whole model.
    virtual u16 engine_material() const { return 0xFFFF; }
};

} // namespace urender
