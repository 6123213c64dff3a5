#pragma once
// The demo's coloured, shadowed spot light over the row of crates, which
// the frame capture adds to the level's evening.
//
// Tools code: the main thread, while the engine runs.

#include "core/memory/intrusive_ptr.h"

namespace urender {
class light_proxy;
}

namespace vfx {

// The spot light over the row: an orange shadowed spot pointing down at
// `at` from 2.5 m above it. Null without a renderer.
gtl::intrusive_ptr<urender::light_proxy> add_demo_lamp(const float (&at)[3]);

} // namespace vfx
