#pragma once
// The game's sound handle: a sound bound to a named sound definition by the
// sound manager (g_sound->create), later played through it. An empty handle
// (id 0, no definition) plays nothing.

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

namespace usound {

// A sound definition of the sound library.
class sound_def : public gtl::intrusive_base {};

class sound {
public:
    u32 id = 0;
    // Empty when the handle is not bound to a definition.
    gtl::weak_ptr<sound_def> definition;
};

} // namespace usound
