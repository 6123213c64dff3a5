#pragma once
// Effect blobs: one effect of the shader cache as the device links it
// (shader_cache.h writes them, backend_OGL::effect_create reads them).
//
// Layout (little-endian, strings zero-terminated): effect name; u16
// technique count (at most 18); per technique: name, u16 blend state, u16
// depth-stencil state (0xFFFF none), u8 cull mode, u8 stencil reference,
// u8 flag A, u8 flag B, u32 first and u32 second shader index, u16 sampler
// count n, then n times (sampler uniform name, u8 sampler state).
//
// read_effect_blob checks every count and string end against the bytes
// there; it needs no OpenGL (the fuzz target calls it alone).

#include "core/containers/u_svector.h"
#include "core/fs/reader.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace urender {

struct blob_sampler {
    str_shared name;
    u8 state = 0;
};

struct blob_technique {
    // Samplers past the sixteenth are read and dropped.
    static constexpr u32 max_samplers = 16;

    str_shared name;
    u16 blend_state = 0xFFFF;
    u16 depth_stencil_state = 0xFFFF;
    u8 cull_mode = 0;
    u8 stencil_ref = 0;
    u8 flag_a = 0;
    u8 flag_b = 0;
    u32 shaders[2] = {};
    u_svector<blob_sampler, max_samplers> samplers;
};

struct effect_blob {
    static constexpr u32 max_techniques = 18;

    str_shared name;
    u16 technique_count = 0;
    blob_technique techniques[max_techniques];
};

// Reads one blob from the reader's position. A technique count above 18,
// a string without its end or a short record: false with one "!A" line
// (the effect then has no techniques).
bool read_effect_blob(vfs::reader_base& reader, effect_blob& out);

} // namespace urender
