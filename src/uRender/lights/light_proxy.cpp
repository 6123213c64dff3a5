/*
 * Passes a handle's changes and its end to the light server's locked queues, which commit empties.
 */
#include "uRender/lights/light_proxy.h"

#include "uRender/lights/light_server.h"

namespace urender {

light_proxy::~light_proxy()
{
    // A proxy that was never committed has no rlight to hand over.
    if (!render_light)
        return;
    if (light_server* server = light_server::instance())
        server->queue_release(std::move(render_light));
}

void light_proxy::dirty()
{
    if (light_server* server = light_server::instance())
        server->queue_dirty(this);
}

} // namespace urender
