#pragma once
// light_proxy: the game's counted handle on a dynamic light, made by
// light_server::create (urender::server::create_light). The game writes its
// record following the change protocol of light.h; dirty() queues the proxy
// for the light server's next commit, which creates and fills the
// renderer's rlight.
//
// Threads: any thread holds, changes (its owner) and releases a handle.

#include "core/memory/intrusive_ptr.h"
#include "uRender/lights/light.h"
#include "uRender/lights/rlight.h"

namespace urender {

class light_proxy : public light {
public:
    light_proxy() = default;
    // Hands the rlight to the light server's release queue, so that it dies
    // on the main thread at the next commit; without a light server the
    // reference is just dropped.
    ~light_proxy() override;
    // Queues a reference to the proxy for the next commit.
    void dirty() override;

    // The renderer's light; null until the first commit. Main thread.
    gtl::intrusive_ptr<rlight> render_light;
};

} // namespace urender
