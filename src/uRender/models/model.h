#pragma once
// Render models: every drawable thing game code hands to the renderer (a
// static prop, a character with its skeleton, a particle effect) is a
// counted urender::model made by the render server (g_render->model_create).

#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

namespace uskeleton {
class skeleton;
}
namespace rparticles {
class effect;
}

namespace urender {

class model : public gtl::intrusive_base {
public:
    virtual ~model() = default;

    // The name the model was made from.
    virtual const str_shared& name() const = 0;
    // The skeleton instance of a skeletal model; null for a model without
    // skeleton.
    virtual uskeleton::skeleton* control() = 0;
    // Refreshes the model's visibility data: with the object's transform
    // for a scaled object, null otherwise.
    virtual void update_visy(const _matrix* xform) { (void)xform; }
    // Takes over the skeleton control of `other` (its animation state).
    virtual void swap_control(model* other) { (void)other; }
    // The running effect of a particle model; null for other models.
    virtual rparticles::effect* p_control() const { return nullptr; }

    // In model space.
    _sphere bounding_sphere = {{0, 0, 0}, 0};
    _aabb3 bounding_box = {{0, 0, 0, 0}, {0, 0, 0, 0}};
};

} // namespace urender
