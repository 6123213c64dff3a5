#pragma once
// A shader of the renderer with its textures bound, made by
// urender::server::create_shader and held through counted handles. Opaque
// outside the render front.

#include "core/memory/intrusive_ptr.h"

namespace urender {

class shader : public gtl::intrusive_base {
public:
    virtual ~shader() = default;
};

} // namespace urender
