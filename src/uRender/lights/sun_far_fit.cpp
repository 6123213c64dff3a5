// The far cascade's plain orthographic fit: the view's slice from
// r_sun_mid_range to the camera's far distance, gathered through the fit's
// own clip planes; its matrix is final once spawned, and it is the space
// the frame's analysis bounds the receivers in.

#include <algorithm>

#include "uRender/front/crender.h"
#include "uRender/gather/gather_context.h"
#include "uRender/lights/light_server.h"
#include "uRender/lights/sun_renderer.h"

namespace urender {

void sun_renderer::spawn_tsm()
{
    const light_server* lights = rimpl.lights();
    if (!lights || !lights->sun())
        return;
    const sun_view_input in = frame_sun_input(*lights->sun());
    const float far_distance = std::max(rimpl.frame_camera().far_distance, r_sun_mid_range + 1);
    const sun_cascade fit = sun_far_cascade_view(in, r_sun_mid_range, far_distance);
    // The frame's analysis bounds the receivers in this space.
    rimpl.far_cascade_fit(fit.matrix);
    start_gathering(2, fit, gather_context::kind_smap, sun_caster_viewpoint(in));
}

void sun_renderer::fetch_tsm() {}

} // namespace urender
