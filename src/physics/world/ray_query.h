#pragma once
// The query records shared by the ray front and the collision forms: a ray
// (ray_defs), a box query (box_defs), one hit as a form reports it
// (rq_result), an overlap's object (oq_result), and the triangle a form
// gives back for a hit (uphysics::triangle).
//
// Plain records on the caller's stack; a result's weak references keep the
// hit form's and object's shared parts until the record is overwritten.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class icform;
class uobject;

namespace uspatial {

struct ray_defs {
    // Ask forms of type 0 (skeleton and shell forms).
    static constexpr u32 option_dynamic_forms = 0x20000;
    // Ask forms of type 2 (static meshes) and the level's static geometry.
    static constexpr u32 option_static_forms = 0x40000;
    // One-sided triangle hits.
    static constexpr u32 flag_one_sided = 0x1;
    // The first hit found suffices.
    static constexpr u32 flag_first_hit = 0x2;
    // Only the entry of a shape is wanted, not its exit.
    static constexpr u32 flag_entry_only = 0x4;
    // The hit normal is wanted.
    static constexpr u32 flag_normal = 0x10;
    // Barycentric coordinates are wanted.
    static constexpr u32 flag_barycentric = 0x40;

    _vec3<float> origin = {0, 0, 0};
    // Unit length.
    _vec3<float> dir = {0, 0, 1};
    float range = 0;
    u32 options = 0;
    u32 query_flags = 0;
};

struct box_defs {
    static constexpr u32 flag_first_hit = 0x2;

    _vector min = {};
    _vector max = {};
    u32 flags = 0;
    u32 options = 0;
};

struct rq_result {
    static constexpr u32 no_element = 0xFFFFFFFF;

    gtl::weak_ptr<icform> form;
    float distance = 0;
    u32 element = no_element;
    _vec3<float> normal = {0, 0, 0};
    float bary_u = 0;
    float bary_v = 0;
    u16 material = 0xFFFF;
    u8 has_triangle = 0;
    // The form's own value, handed back to its get_triangle.
    void* user = nullptr;
};

struct oq_result {
    gtl::weak_ptr<uobject> object;
};

} // namespace uspatial

namespace uphysics {

// A triangle of a form, in world space, with its material.
struct triangle {
    _vec3<float> corners[3] = {};
    u16 material = 0xFFFF;
};

} // namespace uphysics
