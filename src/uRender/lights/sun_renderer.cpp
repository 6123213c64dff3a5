#include "uRender/lights/sun_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "uRender/backend/matrix4.h"
#include "uRender/lights/lights_local.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/variables.h"

namespace urender {

float r_sun_near_range = 6.0f;
float r_sun_mid_range = 16.0f;
float r_sun_ortho_offcenter = 2.0f;
float r_sun_cop_initial_offs = 1000.0f;
float r_sun_ortho_initial_offs = 750.0f;
s32 r_sun_intracull = 1;

namespace {

using namespace lights_local;

constexpr u8 sun_flags = uconsole::command::flag_enabled | uconsole::command::flag_lower_case;
constexpr u8 sun_saved_flags = sun_flags | uconsole::command::flag_saved;

uconsole::cmd_float s_sun_near_range("r_sun_near_range", sun_flags, &r_sun_near_range, 1, 20);
uconsole::cmd_float s_sun_mid_range("r_sun_mid_range", sun_flags, &r_sun_mid_range, 2, 50);
uconsole::cmd_float s_sun_ortho_offcenter("r_sun_ortho_offcenter", sun_flags, &r_sun_ortho_offcenter, 0, 3);
uconsole::cmd_float s_sun_cop_initial_offs("r_sun_cop_initial_offs", sun_saved_flags, &r_sun_cop_initial_offs, 100,
                                           3000);
uconsole::cmd_float s_sun_ortho_initial_offs("r_sun_ortho_initial_offs", sun_saved_flags, &r_sun_ortho_initial_offs,
                                             100, 3000);
uconsole::cmd_integer s_sun_intracull("r_sun_intracull", sun_flags, &r_sun_intracull, 0, 1);

// Each cascade is 1024 texels wide: clip x from -1 to 1 is texels 0 to
// 1024, clip y from 1 to -1 likewise.
constexpr float half_map_texels = 512;

_vec3<float> transformed(const _vec3<float>& p, const _matrix& m)
{
    return {p.x * m.i.x + p.y * m.j.x + p.z * m.k.x + m.c.x, p.x * m.i.y + p.y * m.j.y + p.z * m.k.y + m.c.y,
            p.x * m.i.z + p.y * m.j.z + p.z * m.k.z + m.c.z};
}

// The box [c - half, c + half] in x and y and [near, far] in depth to
// [-1, 1] and [0, 1].
_matrix ortho_box(const _vec3<float>& c, float half, float near_depth, float far_depth)
{
    const float depth = far_depth - near_depth;
    return {{1 / half, 0, 0, 0}, {0, 1 / half, 0, 0}, {0, 0, 1 / depth, 0},
            {-c.x / half, -c.y / half, -near_depth / depth, 1}};
}

// Moves the map so the world origin falls on a texel corner.
void snap_to_texels(_matrix& m)
{
    const float tx = half_map_texels * m.c.x + half_map_texels;
    const float ty = -half_map_texels * m.c.y + half_map_texels;
    const float snapped_x = (std::floor(tx) - half_map_texels) / half_map_texels;
    const float snapped_y = -(std::floor(ty) - half_map_texels) / half_map_texels;
    m.c.x = snapped_x;
    m.c.y = snapped_y;
}

} // namespace

_matrix sun_light_view(const _vec3<float>& direction, const _vec3<float>& position)
{
    const _vec3<float> d = normalized(direction);
    const _vec3<float> world_up = std::fabs(d.y) > 0.99f ? _vec3<float>{0, 0, 1} : _vec3<float>{0, 1, 0};
    const _vec3<float> u = normalized(sub(world_up, scaled(d, dot(d, world_up))));
    const _vec3<float> v = cross(u, d);
    return {{v.x, u.x, d.x, 0}, {v.y, u.y, d.y, 0}, {v.z, u.z, d.z, 0},
            {-dot(v, position), -dot(u, position), -dot(d, position), 1}};
}

// The horizontal term is tan(aspect x fov / 2): larger than the view's
// real half width (aspect x tan(fov / 2)) on a landscape screen, which
// keeps a margin. Past 90 degrees (a very wide screen at a wide field of
// view) it turns infinite or negative, and on a portrait screen it falls
// short of the view; the real half width is the floor in both cases.
float sun_cascade_size(float fov_degrees, float aspect, float range)
{
    const float half_fov = fov_degrees * std::numbers::pi_v<float> / 180 * 0.5f;
    const float vertical = std::tan(half_fov) * range;
    const float true_horizontal = aspect * std::tan(half_fov);
    const float wide_angle = aspect * half_fov;
    const float horizontal =
        (wide_angle < std::numbers::pi_v<float> / 2 ? std::max(std::tan(wide_angle), true_horizontal) : true_horizontal)
        * range;
    return std::ceil(2 * std::sqrt(vertical * vertical + horizontal * horizontal) * 32) / 32;
}

sun_cascade sun_cascade_view(const sun_view_input& in, float range)
{
    const _matrix view = sun_light_view(in.direction, in.position);
    const float size = sun_cascade_size(in.fov_degrees, in.aspect, range);
    const float zoom = r_base_fov > 0 ? std::max(0.0f, std::min(in.fov_degrees / r_base_fov, 1.0f)) : 1.0f;
    const _vec3<float> ahead = scaled(normalized(in.camera_forward), zoom * r_sun_ortho_offcenter * range);
    const _vec3<float> c = transformed(
        {in.camera_position.x + ahead.x, in.camera_position.y + ahead.y, in.camera_position.z + ahead.z}, view);
    sun_cascade out;
    out.matrix = mul(view, ortho_box(c, size, c.z - size - r_sun_ortho_initial_offs, c.z + size));
    snap_to_texels(out.matrix);
    out.planes.do_construct_from_matrix44(out.matrix, 31);
    out.planes._finalize();
    return out;
}

} // namespace urender
