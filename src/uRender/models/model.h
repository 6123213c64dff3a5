#pragma once
// Render models: every drawable thing game code hands to the renderer (a
// static prop, a character with its skeleton, a particle effect) is a
// counted urender::model made by the render server (g_render->model_create).
//
// The last release does not delete a model: its count is marked dying and
// the model goes to the renderer (server::model_destroy), which destroys it
// later on the main thread through mem_deallocate (the mesh server's kinds
// return to their pools; a model made elsewhere is deleted). Code that
// takes a reference from a shared place (a cache) never revives a model
// whose count is not positive.

#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace uskeleton {
class skeleton;
}
namespace rparticles {
class effect;
}

namespace urender {

class soft_data;
class model_base;

class model : public gtl::intrusive_base {
public:
    virtual ~model() = default;

    // The name the model was made from.
    virtual const str_shared& name() const = 0;
    // Refreshes the model's visibility data: with the object's transform
    // for a scaled object, null otherwise.
    virtual void update_visy(const _matrix* xform) { (void)xform; }
    // The skeleton instance of a skeletal model; null for a model without
    // skeleton.
    virtual uskeleton::skeleton* control() = 0;
    // The running effect of a particle model; null for other models.
    virtual rparticles::effect* p_control() const { return nullptr; }
    // The soft-body data of a soft model; null for other models.
    virtual soft_data* s_control() { return nullptr; }
    // The model as a kind of the mesh server; null for a model made
    // elsewhere.
    virtual model_base* dcast_model_base() { return nullptr; }
    // Takes over the skeleton control of `other` (its animation state).
    virtual void swap_control(model* other) { (void)other; }
    virtual u32 get_v_count() const { return 0; }
    // Triangles.
    virtual u32 get_f_count() const { return 0; }

    // Ends a model whose count is marked dying (main thread).
    virtual void mem_deallocate() { delete this; }
    // The death step of the counted base: hands the model to the renderer.
    void on_last_release();

    // In model space.
    _sphere bounding_sphere = {{0, 0, 0}, 0};
    _aabb3 bounding_box = {{0, 0, 0, 0}, {0, 0, 0, 0}};
};

} // namespace urender
