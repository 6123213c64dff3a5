/*
 * Converts a force-field record between its archive form and its packed type word, and derives the
 * linear kernel's terms from it. Loading reads the type first, because ff_limits picks the
 * clamping ranges by type, and saving writes the same names back. calculate_linear_kernel then
 * reads the parameters, plus the first shape's radius and height for a vortex.
 */
#include "physics/force_fields/force_field_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/math/constants.h"
#include <cstdio>

#include "core/archive/u_archive.h"
#include "physics/force_fields/nx_ff_kernels.h"

namespace {


// "flags0" bits 0-3 are type-word bits 11-14; bit 4 (with bit 0) is bit 15.
constexpr u32 flags0_shift = 11;

const char* param_name(u32 index, char (&buffer)[16])
{
    std::snprintf(buffer, sizeof(buffer), "param_%u", index);
    return buffer;
}

} // namespace

void ff_limits(u8 type, float (&limits)[force_field_params::param_count][2])
{
    // min() is the smallest positive normal float, not a negative bound, so a parameter the type
    // does not list below loads as a tiny positive number when the archive holds 0 or -3.
    for (auto& pair : limits)
        pair[0] = std::numeric_limits<float>::min(), pair[1] = math_constants::float_max;
    auto set = [&](u32 index, float min, float max) { limits[index][0] = min, limits[index][1] = max; };
    switch (type) {
    case force_field_data::type_vortex:
    case force_field_data::type_adv_tornado:
        set(0, 0.001f, 100000), set(1, 0.001f, 100000), set(2, 0.001f, 100000), set(3, -500, 500);
        set(4, 0.001f, 50);
        // The tornado kernel multiplies its bottom target by parameter 5, so this range keeps the
        // bottom between 5% and 100% of the top.
        if (type == force_field_data::type_adv_tornado)
            set(5, 0.05f, 1);
        break;
    case force_field_data::type_radial:
    case force_field_data::type_attractor:
    case force_field_data::type_mov_control:
        set(0, 0.001f, 100000), set(1, 0.001f, 500);
        break;
    case force_field_data::type_flow:
        set(0, 0.001f, 100000), set(1, -500, 500), set(2, -500, 500), set(3, -500, 500);
        break;
    case force_field_data::type_directional_anim:
        set(0, 0.001f, 100000), set(1, 0.001f, 100000);
        for (u32 i = 2; i < 8; ++i)
            set(i, -500, 500);
        set(8, 1, math_constants::float_max);
        break;
    default:
        break;
    }
}

void force_field_params::load_dynamic(u_archive& in)
{
    const u8 type = in.r_u8(0, "type");
    // Only the low byte changes here; the limits below depend on it, so the type must be in place
    // before the first parameter is clamped.
    type_word = u16((type_word & 0xFF00) | type);
    float limits[param_count][2];
    ff_limits(type, limits);
    for (u32 i = 0; i < param_count; ++i) {
        char name[16];
        const float v = in.r_fp32(0, param_name(i, name));
        // Clamping keeps a NaN, which would reach every body the field
        // touches: a value that is not finite takes the minimum.
        params[i] = std::isfinite(v) ? std::clamp(v, limits[i][0], limits[i][1]) : limits[i][0];
    }
    const u8 flags0 = in.r_bool8(0, "flags0");
    u16 word = u16(type_word & ~(0xF800));
    // For example, 0x05 sets 0x800 and 0x2000 (rigid and fluid), and 0x11 gives 0x8800 (rigid and
    // break). 0x10 alone sets nothing, since break needs bit 0 as well.
    word = u16(word | ((flags0 & 0xF) << flags0_shift));
    if ((flags0 & 0x11) == 0x11)
        word = u16(word | flag_break);
    type_word = word;
    rotation_power = in.r_vec3f(0, "rotation_power");
    // One bad component drops the whole vector.
    if (!std::isfinite(rotation_power.x) || !std::isfinite(rotation_power.y) || !std::isfinite(rotation_power.z))
        rotation_power = {0, 0, 0};
    const u8 anim = in.r_u8(0, "anim_type");
    type_word = u16((type_word & ~anim_type_mask) | ((anim & 3) << anim_type_shift));
}

void force_field_params::save_dynamic(u_archive& out) const
{
    out.w_u8(0, "type", "u8", type());
    for (u32 i = 0; i < param_count; ++i) {
        char name[16];
        out.w_fp32(0, param_name(i, name), "fp32", params[i]);
    }
    out.w_bool8_bits(0, "flags0", "bool8", u8((type_word >> flags0_shift) & 0x1F));
    out.w_vec3f(0, "rotation_power", "vec3f", rotation_power);
    out.w_u8(0, "anim_type", "u8", u8(anim_type()));
}

void calculate_linear_kernel(const force_field_data& data, NxForceFieldLinearKernelDesc& desc)
{
    desc = {};
    desc.torusRadius = 1;
    desc.userData = reinterpret_cast<void*>(nx_kernel_tag::linear);
    const float* p = data.params;
    // Without a shape both sizes are 0, which zeroes the vortex's position target and noise.
    const float r = data.shapes.empty() ? 0 : data.shapes[0].radius;
    const float h = data.shapes.empty() ? 0 : data.shapes[0].height;
    px::vec3 diagonal;
    switch (data.type()) {
    case force_field_data::type_vortex:
        desc.positionTarget = {0.3f * r, 0, 0};
        if (p[1] * p[1] > 0.001f)
            desc.positionMultiplier.m[0] = p[1];
        desc.velocityTarget = {0, p[4], p[3]};
        diagonal = {0, p[2], p[0]};
        desc.noise = {0, std::min(0.4f * h, 1.0f), 0.15f * r};
        break;
    case force_field_data::type_radial:
    case force_field_data::type_mov_control:
        desc.velocityTarget = {p[1], 0, 0};
        diagonal = {p[0], 0, 0};
        break;
    case force_field_data::type_flow:
        desc.velocityTarget = {p[1], p[2], p[3]};
        diagonal = {p[0], p[0], p[0]};
        // The amplitude grows with the target speed: p[1] = 20 gives 3, a factor between -2 and 4,
        // so noise can reverse the push.
        desc.noise = {0.1f * p[1] + 1, 1, 0.1f * p[3] + 1};
        break;
    default:
        break;
    }
    // The test is on the squared length: a radial gain of 0.01 gives 0.0001 and leaves the
    // velocity term out.
    if (px::dot(diagonal, diagonal) > 0.001f)
        desc.velocityMultiplier = ff_mat33::diagonal(diagonal);
}
