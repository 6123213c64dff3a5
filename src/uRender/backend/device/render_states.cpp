/*
 * Maps the small state codes of the shader cache to OpenGL enums, by switch or by table. Codes
 * outside a table get a fallback value, so a lookup does not read past its end.
 */
#include "uRender/backend/device/render_states.h"

#include <GL/glcorearb.h>

namespace urender {

u32 gl_wrap_mode(u8 code)
{
    // 0 can mark an invalid code because none of the four modes has that value; valid_wrap_code
    // relies on this.
    switch (code) {
    case 0:
        return GL_REPEAT;
    case 1:
        return GL_MIRRORED_REPEAT;
    case 2:
        return GL_CLAMP_TO_EDGE;
    case 6:
        return GL_CLAMP_TO_BORDER;
    default:
        return 0;
    }
}

bool valid_wrap_code(u8 code)
{
    return gl_wrap_mode(code) != 0;
}

u32 gl_mag_filter(u8 filter)
{
    // Only bit 0 counts: 3 is linear and 2 is nearest.
    return (filter & 1) ? GL_LINEAR : GL_NEAREST;
}

u32 gl_min_filter(u8 filter, u8 mip_mode)
{
    const bool linear = (filter & 1) != 0;
    switch (mip_mode) {
    case 1:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case 2:
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    default:
        return linear ? GL_LINEAR : GL_NEAREST;
    }
}

u32 gl_blend_factor(u8 code)
{
    static constexpr u32 factors[] = {
        GL_ZERO,      GL_ONE,       GL_SRC_COLOR,           GL_ONE_MINUS_SRC_COLOR,
        GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
        GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE,
    };
    return code < sizeof(factors) / sizeof(factors[0]) ? factors[code] : GL_ZERO;
}

u32 gl_stencil_op(u8 code)
{
    // Code 2 has no OpenGL operation: it is refused when the cache is read.
    static constexpr u32 operations[] = {
        GL_KEEP, GL_ZERO, GL_KEEP, GL_REPLACE, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP,
    };
    return code < sizeof(operations) / sizeof(operations[0]) ? operations[code] : GL_ZERO;
}

bool valid_stencil_op(u8 code)
{
    // Codes above 9 pass here and become GL_ZERO in gl_stencil_op.
    return code != 2;
}

} // namespace urender
