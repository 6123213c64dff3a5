/*
 * Turns a light record into the values the renderer works with, and carries the change notice and
 * colour arithmetic the light code shares. The low four bits of the flags select the case in the
 * range, transform and bounding rules. Transform and sphere are computed from the record's current
 * fields on each call and nothing is cached, so a caller asks again after changing them. The
 * colour functions read the console variables when called, so a new setting shows at the next
 * evaluation.
 */
#include "uRender/lights/light.h"

#include <cmath>
#include <numbers>

#include "uRender/front/render_settings.h"
#include "uRender/lights/lights_local.h"
#include "vEdiroz/console/variables.h"

namespace urender {

float r_specular = 1.0f;
float r_game_light_scale = 1.0f;
float r_lod_shadow_quality = 1.0f;
float r_ldesaturate = 0.0f;
s32 r_lsrgb = 0;

namespace {

using lights_local::half_tan;

constexpr u8 light_variable_flags = uconsole::command::flag_enabled;

uconsole::cmd_float s_specular("r_specular", light_variable_flags, &r_specular, 0, 10);
uconsole::cmd_float s_game_light_scale("r_game_light_scale", light_variable_flags, &r_game_light_scale, 0, 2);
uconsole::cmd_float s_lod_shadow_quality("r_lod_shadow_quality", light_variable_flags, &r_lod_shadow_quality,
                                         0.001f, 2);
uconsole::cmd_float s_ldesaturate("r_ldesaturate", light_variable_flags, &r_ldesaturate, 0, 3);
uconsole::cmd_integer s_lsrgb("r_lsrgb", light_variable_flags, &r_lsrgb, 0, 1);

constexpr const char* light_type_names[16] = {
    "",
    "omni_normal",
    "omni_shadowed",
    "omni_ambient",
    "spot_normal",
    "spot_shadowed",
    "spot_ambient",
    "quad_normal",
    "quad_shadowed",
    "quad_ambient",
    "elliptic_normal",
    "elliptic_ambient",
    "directional_normal",
    "directional_shadowed",
    "halfomni_normal",
    "halfomni_ambient",
};

constexpr u32 type_bit(u32 type) { return 1u << type; }
// One bit per type turns membership into a single test: type 5 gives 1 << 5 = 32, which is set
// here.
constexpr u32 shadowed_types = type_bit(2) | type_bit(5) | type_bit(8) | type_bit(13);
constexpr u32 normal_types = type_bit(1) | type_bit(4) | type_bit(7) | type_bit(10) | type_bit(12) | type_bit(14);

_vec3<float> along(const _vec3<float>& origin, const _vec3<float>& dir, float length)
{
    return {origin.x + dir.x * length, origin.y + dir.y * length, origin.z + dir.z * length};
}

} // namespace

// The mask keeps the index within the 16 entries, so a whole flags word may be passed as well as a
// bare type.
const char* light_type_name(u32 type) { return light_type_names[type & light_flags::type_mask]; }
bool light_type_shadowed(u32 type) { return (shadowed_types & type_bit(type & 0xF)) != 0; }
bool light_type_normal(u32 type) { return (normal_types & type_bit(type & 0xF)) != 0; }

// With a near plane of 0.05, type 5 has a least of 0.055: a range of 0.03 becomes 0.055, 8 stays
// 8, and 700 becomes 100, not 600. A NaN fails both comparisons and yields the least.
float light_range_of(u32 type, float near_plane, float range)
{
    const u32 t = type & 0xF;
    const float least = t == 2 || t == 5 || t == 8 || t == 13 ? 1.1f * near_plane : 0.01f;
    if (range > least && range <= 600)
        return range;
    return range > 600 ? 100.0f : least;
}

void light_data::get_xform_st(_vec3<float>& scale, _vec3<float>& offset) const
{
    offset = {0, 0, 0};
    const float r = range;
    switch (type()) {
    case light_omni_normal:
    case light_omni_ambient:
    case light_halfomni_normal:
    case light_halfomni_ambient:
        scale = {r, r, r};
        return;
    case light_omni_shadowed:
        // Twice the scale of the other omni types, which take the plain radius.
        scale = {2 * r, 2 * r, 2 * r};
        return;
    case light_spot_normal:
    case light_spot_shadowed:
    case light_spot_ambient: {
        const float side = 2 * r * half_tan(cone);
        scale = {side, side, r};
        return;
    }
    case light_quad_normal:
    case light_quad_shadowed:
    case light_quad_ambient: {
        const float side = 2 * r * half_tan(cone);
        scale = {side, side, 2 * r};
        return;
    }
    case light_elliptic_normal:
    case light_elliptic_ambient:
        scale = {r * ellipse_scale.x, r * ellipse_scale.y, r * ellipse_scale.z};
        return;
    case light_directional_normal:
    case light_directional_shadowed:
        scale = {quad_sizes.x, quad_sizes.y, r};
        // Half the range along the direction puts the box's middle where bounding_sphere() centres
        // its sphere for these types.
        offset = {direction.x * r / 2, direction.y * r / 2, direction.z * r / 2};
        return;
    default:
        scale = {0, 0, 0};
        return;
    }
}

bool light_data::bounding_sphere(_vec3<float>& centre, float& radius) const
{
    const float r = range;
    switch (type()) {
    case light_none:
        return false;
    case light_spot_normal:
    case light_spot_shadowed:
    case light_spot_ambient:
    case light_quad_normal:
    case light_quad_shadowed:
    case light_quad_ambient:
        // The cone rule: a wide cone is bounded around its far cap, a narrow
        // one by the sphere through its apex and its rim.
        if (cone >= std::numbers::pi_v<float> / 2) {
            centre = along(position, direction, r);
            radius = r * half_tan(cone);
        } else {
            // With half angle a, a sphere centred on the axis at its own radius from the apex
            // meets the rim when radius = r / (2 cos² a). For a 60 degree cone and r = 8 that is 8
            // / 1.5 = 5.33. At 90 degrees it equals r, so the two branches join without a jump.
            const float c = std::cos(cone / 2);
            radius = r / (2 * c * c);
            centre = along(position, direction, radius);
        }
        return true;
    case light_elliptic_normal:
    case light_elliptic_ambient:
        centre = position;
        radius = r * std::fmax(ellipse_scale.x, std::fmax(ellipse_scale.y, ellipse_scale.z));
        return true;
    case light_directional_normal:
    case light_directional_shadowed:
        centre = along(position, direction, r / 2);
        // Half the space diagonal of the box: range 8 with 1 by 1 sides gives 0.5 * sqrt(66),
        // about 4.06.
        radius = 0.5f * std::sqrt(r * r + quad_sizes.x * quad_sizes.x + quad_sizes.y * quad_sizes.y);
        return true;
    default:
        centre = position;
        radius = r;
        return true;
    }
}

void light::notify_change(bool toggles_enabled, u32 what)
{
    // The marks are gathered before either early return, so a change made while a commit is
    // already queued, or while the light is off, is still recorded.
    changes |= toggles_enabled ? light_changes::all : what;
    if (data.flags & light_flags::dirty_queued)
        return;
    if (!toggles_enabled && !(data.flags & light_flags::enabled))
        return;
    // Set before dirty() so that further changes return early above instead of asking again.
    data.flags |= light_flags::dirty_queued;
    dirty();
}

float u_diffuse2s(const _vector& color, bool alpha_specular)
{
    float s = r_specular;
    // Below, the factor follows the mean of the three channels: with r_specular 1, the colour
    // (0.5, 0.25, 0) gives 0.25.
    if (g_render_settings.quality_level != 3)
        s = r_specular / 3 * (color.x + color.y + color.z);
    return alpha_specular ? s * color.w : s;
}

void desaturate(_vector& color)
{
    // The weights add up to 1, so a grey keeps its value. The luminance is taken once, before any
    // channel moves; r_ldesaturate 0 changes nothing and 1 gives pure grey.
    const float luminance = 0.3f * color.x + 0.48f * color.y + 0.22f * color.z;
    color.x += r_ldesaturate * (luminance - color.x);
    color.y += r_ldesaturate * (luminance - color.y);
    color.z += r_ldesaturate * (luminance - color.z);
    if (r_lsrgb) {
        color.x = std::pow(color.x, 2.2f);
        color.y = std::pow(color.y, 2.2f);
        color.z = std::pow(color.z, 2.2f);
        color.w = std::pow(color.w, 2.2f);
    }
}

} // namespace urender
