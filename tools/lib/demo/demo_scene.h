#pragma once
// The demo's coloured, shadowed spot light over the row of crates, which
// the frame capture adds to the level's evening, and objects placed in the
// running level as its entity list places its own.
//
// Tools code: the main thread, while the engine runs.

#include "core/memory/intrusive_ptr.h"

class uobject;

namespace urender {
class light_proxy;
}

namespace vfx {

// The spot light over the row: an orange shadowed spot pointing down at
// `at` from 2.5 m above it. Null without a renderer.
gtl::intrusive_ptr<urender::light_proxy> add_demo_lamp(const float (&at)[3]);

struct entity_fields;
// The object the entity registry spawns from `fields` (an id of
// entities_core::no_id takes a free one); null for none.
uobject* spawn_entity(const entity_fields& fields);

} // namespace vfx
