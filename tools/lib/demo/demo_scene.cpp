#include "demo/demo_scene.h"

#include "uRender/front/server.h"
#include "uRender/lights/light.h"
#include "uRender/lights/light_proxy.h"

namespace vfx {

gtl::intrusive_ptr<urender::light_proxy> add_demo_lamp(const float (&at)[3])
{
    gtl::intrusive_ptr<urender::light_proxy> lamp = g_render ? g_render->create_light() : nullptr;
    if (!lamp)
        return lamp;
    lamp->notify_change(true);
    urender::light_data& data = lamp->data;
    data.flags = (data.flags & ~urender::light_flags::type_mask) | urender::light_spot_shadowed |
                 urender::light_flags::enabled;
    data.position = {at[0], at[1] + 2.5f, at[2]};
    data.direction = {0, -1, 0};
    data.axis = {1, 0, 0};
    data.cone = 1.9f;
    data.range = 5;
    data.color = {1.6f, 0.7f, 0.25f, 1};
    return lamp;
}

} // namespace vfx
