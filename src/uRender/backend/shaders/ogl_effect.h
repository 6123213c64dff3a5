#pragma once
// Linked effects: what the OpenGL device builds from an effect blob of the
// shader cache (shader_cache.h), one program per technique; techniques of
// any effect that name the same two shaders share one program (they differ
// only by states the device sets around the draw).
//
// An ogl_effect is one allocation: up to 18 technique records, each with its
// states, its two shaders and the samplers the cache names. The program is
// linked when the technique is first used (its texture set is mapped or it
// is applied for a draw), not when the effect is made: a driver that
// compiles code at link time (Mesa's llvmpipe) would otherwise spend the
// start-up and a few hundred MiB on every technique of the cache. Linking
// fills the program, the constant blocks it reads (bit i: block i of
// cbuffer_manager, bound to uniform binding point i), its sampler uniforms
// as the driver lists them and, for the samplers the cache names, the
// sampler state to bind with them. The device reads a record when it
// applies a technique and binds a texture set (backend_OGL.h).
//
// Threads: the linked part is written once, by the device's
// link_on_first_use under backend_lock, in the calling thread's OpenGL
// context or the device's link context (the records are handed out const,
// so it is mutable); `linked` is set after it (release) and read before it
// (acquire).
//
// utechnique is one technique of a shader as the shader manager keeps it:
// the record inside the effect, the technique's name and flags and the
// texture set bound for it (made at its first request: read it through
// rshader::technique_textures). effect_create hands back exactly 18 of
// them, the ones past the effect's technique count without a record.
//
// Lifetime: the last reference frees the effect and its names; programs are
// given back only by the device's effects_destroy (before a reload), which
// deletes a shared program with the last record that uses it, so a record's
// program may outlive nothing but the effect itself.

#include <atomic>

#include "core/containers/u_svector.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "uRender/backend/shaders/effect_blob.h"
#include "uRender/backend/shaders/utextureset.h"

namespace urender {

struct sampler_uniform {
    str_shared name;
    s32 location = -1;
};

struct sampler_binding {
    s32 location = -1;
    // Index into the device's sampler table; all ones: none.
    u32 state = ~0u;
};

struct technique_record {
    static constexpr u16 no_state = 0xFFFF;
    static constexpr u32 max_uniforms = 12;

    str_shared name;
    u16 blend_state = no_state;
    u16 depth_stencil_state = no_state;
    u8 stencil_ref = 0;
    // 0 none, 1 back faces, 2 front faces, 3 both; others leave culling.
    u8 cull_mode = 0;
    u32 flag_a = 0;
    u32 flag_b = 0;
    // The shader cache's shader indices (shader_cache::shader) and samplers.
    u32 shaders[2] = {};
    u_svector<blob_sampler, blob_technique::max_samplers> named_samplers;

    // Made by the first use.
    mutable std::atomic<bool> linked{false};
    mutable u32 block_mask = 0;
    mutable u32 program = 0;
    mutable sampler_uniform uniforms[max_uniforms];
    mutable u16 uniform_count = 0;
    mutable sampler_binding bindings[max_uniforms];
    mutable u16 binding_count = 0;

    // The sampler state bound with the uniform at `location`; all ones when
    // the cache names none.
    u32 sampler_state_at(s32 location) const;
};

struct ogl_effect : gtl::intrusive_base {
    static constexpr u32 max_techniques = 18;

    str_shared name;
    technique_record techniques[max_techniques];
    u16 technique_count = 0;
};

using effect_ref = gtl::intrusive_ptr<ogl_effect>;

} // namespace urender

// One technique of a shader. `flags` bit 0: the record's flag A, bit 1: flag B.
struct utechnique {
    static constexpr u8 flag_a = 1;
    static constexpr u8 flag_b = 2;

    u8 flags = 0;
    u32 name_crc = 0;
    str_shared name;
    const urender::technique_record* record = nullptr;
    mutable utextureset_ref textures;
    mutable u32 textures_id = 0;
};

// (slot name, handle) pairs of effect_maphandles: the handle is written.
struct texture_slot {
    const char* name = nullptr;
    u64 handle = 0;
};
