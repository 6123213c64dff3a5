#pragma once
// light_proxy: the game's counted handle on a light of the renderer's light
// server (urender::server::create_light). The light server fills it in; so
// far a handle is only held and released.
//
// Threads: any thread holds and releases handles.

#include "core/memory/intrusive_ptr.h"

namespace urender {

class light_proxy : public gtl::intrusive_base {
public:
    virtual ~light_proxy() = default;
};

} // namespace urender
