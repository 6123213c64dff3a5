#pragma once
// Pixel formats: the codes 0 to 19 of every texture and render-target
// request, and what the device makes of them.
//
// Plain tables, no state; any thread.

#include "core/types.h"

namespace pformat {

enum type : u32 {
    dxt1 = 0,
    dxt5 = 1,
    rgba8 = 2,
    rgba8_snorm = 3,   // a render target of this format is RGBA16F
    rg8 = 4,
    none_5 = 5,
    depth24_stencil8 = 6,
    depth32f = 7,      // R32F when sampled, a 32-bit float depth target
    r32f = 8,
    rgba16f = 9,
    none_10 = 10,
    r8 = 11,
    none_12 = 12,
    rgba8_13 = 13,
    none_14 = 14,
    none_15 = 15,
    readback_r32f = 16,  // a render target read back through a pixel-pack buffer
    none_17 = 17,
    rg8_18 = 18,
    rgba8_19 = 19,
    count = 20,
};

// The OpenGL internal format; 0 for values without one and above 19.
u32 translate(u32 format);
// Bytes per pixel of the uncompressed lockable formats; 0 below 2 and above 19.
u32 bytesize(u32 format);
// DXT1 and DXT5.
bool compressed(u32 format);
// Bytes of one level of a DXT format, as files and OpenGL lay it out: 4x4
// blocks of 8 bytes (DXT1) or 16 (DXT5), a side that is not a multiple of 4
// rounded up to whole blocks; 0 for the other formats.
u64 block_level_size(u32 format, u32 width, u32 height);
// Only the read-back format can be locked.
bool lockable(u32 format);

} // namespace pformat
