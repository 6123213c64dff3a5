#pragma once
// The fixed-function state tables of the OpenGL device, filled from the
// shader cache file (shader_cache.h) and read when a technique is applied
// (backend_OGL.h): sampler states with their OpenGL sampler objects, blend
// states and depth-stencil states, in the forms the cache stores them.
//
// The code tables turn the cache's small codes into OpenGL enums. Codes with
// no OpenGL meaning (wrap codes without a mode, filter codes above 3, mip
// modes above 2, stencil operation 2) are replaced when the cache is read,
// with one "!A" line: linear filtering without mip levels, GL_REPEAT and
// GL_KEEP.

#include "core/types.h"

namespace urender {

struct sampler_record {
    static constexpr u8 no_compare = 255;

    u8 compare = no_compare;  // GL_NEVER + value, 255 none
    u8 wrap[3] = {};          // S, T, R
    u8 anisotropy = 0;        // as a power of two
    u8 min_filter = 0;        // 0..3: 0 and 2 nearest, 1 and 3 linear
    u8 mag_filter = 0;
    u8 mip_mode = 0;          // 0 none, 1 nearest level, 2 linear between
    u16 min_lod = 0;
    u16 max_lod = 0;
    u32 object = 0;           // the OpenGL sampler object
};

struct blend_record {
    u8 enable[8] = {};
    // Target i's colour write mask in bits 4i..4i+3 (bit 0 blue, 1 green,
    // 2 red, 3 alpha).
    u32 write_masks = 0;
    // Source, destination, operation; alpha source, destination, operation.
    u8 factors[6] = {};
};

// The 16 stored bytes (see the byte names below).
struct depth_stencil_record {
    enum : u32 {
        depth_test = 0,
        stencil_test = 1,
        depth_write = 2,
        depth_func = 3,
        front_func = 4,
        back_func = 5,
        read_mask = 6,
        write_mask = 7,
        front_ops = 10,  // stencil fail, depth pass, depth fail
        back_ops = 13,
    };
    static constexpr u8 leave = 0xFF;

    u8 bytes[16] = {};
};

constexpr u32 max_sampler_states = 16;
constexpr u32 max_blend_states = 32;
constexpr u32 max_depth_stencil_states = 32;

// Wrap codes 0, 1, 2 and 6; every other code is invalid (0 here).
u32 gl_wrap_mode(u8 code);
bool valid_wrap_code(u8 code);
// Filter codes 0..3 and mip modes 0..2.
u32 gl_min_filter(u8 filter, u8 mip_mode);
u32 gl_mag_filter(u8 filter);
// Blend factor codes 0..10; above: GL_ZERO.
u32 gl_blend_factor(u8 code);
// Stencil operation codes 0, 1, 3..9; above 9: GL_ZERO; 2: GL_KEEP.
u32 gl_stencil_op(u8 code);
bool valid_stencil_op(u8 code);

} // namespace urender
