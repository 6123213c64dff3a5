#pragma once
// Render models: every drawable thing game code hands to the renderer (a
// static prop, a character with its skeleton, a particle effect) is a
// counted urender::model made by the render server (g_render->model_create).

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

class cskeleton;

namespace urender {

class model : public gtl::intrusive_base {
public:
    virtual ~model() = default;

    // The name the model was made from.
    virtual const str_shared& name() const = 0;
    // The skeleton instance of a skeletal model; null for a model without
    // skeleton.
    virtual cskeleton* control() = 0;
};

} // namespace urender
