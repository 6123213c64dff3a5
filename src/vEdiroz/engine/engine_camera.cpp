#include "vEdiroz/engine/engine_camera.h"

#include <algorithm>

#include "vEdiroz/console/engine_commands.h"

namespace {

_matrix identity_matrix() { return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}; }

// The far distance of a precache frame.
constexpr float precache_far = 100.0f;

} // namespace

engine_camera::engine_camera()
    : view_matrix(identity_matrix()), projection(identity_matrix()), view_projection(identity_matrix()),
      fov(r_base_fov)
{
}

void engine_camera::approach_step(float step)
{
    const float limit = step / 3.0f;
    if (m_gasmask_ramp < gasmask_target)
        m_gasmask_ramp = std::min(gasmask_target, m_gasmask_ramp + limit);
    else if (m_gasmask_ramp > gasmask_target)
        m_gasmask_ramp = std::max({gasmask_target, m_gasmask_ramp - limit, 1e-7f});
    gasmask += (m_gasmask_ramp - gasmask) / 10.0f;
}

// Everything within the far distance is inside: the frustum keeps no plane,
// so gathering culls nothing but distance.
void engine_camera::build_precache_frame()
{
    far_distance = precache_far;
    view.count = 0;
    view._finalize();
}
