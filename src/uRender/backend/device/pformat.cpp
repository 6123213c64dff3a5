/*
 * Answers questions about pixel format codes from two tables indexed by the code, with range
 * checks before each read.
 */
#include "uRender/backend/device/pformat.h"

#include "uRender/backend/device/gl_api.h"

namespace pformat {

namespace {

constexpr u32 internal_formats[count] = {
    GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
    GL_RGBA8, GL_RGBA8_SNORM, GL_RG8, 0, GL_DEPTH24_STENCIL8, GL_R32F, GL_R32F, GL_RGBA16F,
    0, GL_R8, 0, GL_RGBA8, 0, 0, GL_R32F, 0, GL_RG8, GL_RGBA8,
};

constexpr u32 pixel_bytes[count] = {0, 0, 4, 4, 2, 0, 4, 4, 4, 8, 8, 0, 0, 4, 0, 0, 0, 0, 2, 4};

} // namespace

u32 translate(u32 format)
{
    return format < count ? internal_formats[format] : 0;
}

u32 bytesize(u32 format)
{
    return format >= 2 && format < count ? pixel_bytes[format] : 0;
}

bool compressed(u32 format)
{
    return format == dxt1 || format == dxt5;
}

bool lockable(u32 format)
{
    return format == readback_r32f;
}

u64 block_level_size(u32 format, u32 width, u32 height)
{
    if (!compressed(format))
        return 0;
    // Widened to 64 bits before adding, so large sides cannot overflow. A 5x5 DXT1 level has (5 +
    // 3) / 4 = 2 blocks a side, 4 blocks in total, hence 32 bytes.
    const u64 blocks = (u64(width) + 3) / 4 * ((u64(height) + 3) / 4);
    return blocks * (format == dxt1 ? 8 : 16);
}

} // namespace pformat
