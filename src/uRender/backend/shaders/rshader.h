#pragma once
// rshader: a shader as the shader manager hands it out (shader_manager.h).
//
// A shader is either an effect template (one per effect of the shader
// cache, no texture sets) or a variation: the effect with a texture set per
// technique, made for one request (effect name, texture string) and shared
// by every equal request. A variation keeps its identity for its whole
// life: a shader reload rebuilds it in place, so client handles stay valid.
//
// The technique list always holds 18 entries: the effect's techniques in
// the effect's order, then entries without a record and with an empty name.
// The nine technique indices name the positions of the techniques the
// renderer asks for by kind (255: the effect has none).
//
// A variation's texture sets are made at their first request
// (technique_textures): matching a set's slots to a technique's sampler
// uniforms links the technique's program, so a technique nobody draws with
// never links. Equal requests are those of the same effect and the same
// (slot, texture) pairs (`pairs`), whatever their spelling.
//
// The recorder picks techniques by name (backend_layer::set_shader); the
// device receives the shader with a technique index (set_effect) and reads
// the technique's record and texture set.
//
// Threads: shaders are made and rebuilt under the "shading" mutex or on the
// rendering thread during a reload; counts are atomic. A technique's set is
// made under the "shading" mutex by whichever thread asks first; its bit in
// `sets_made` is set after it (release) and read before the set (acquire),
// so a reader never sees a half-made set.

#include <atomic>

#include "core/containers/u_hvector.h"
#include "core/strings/str_shared.h"
#include "uRender/backend/shaders/ogl_effect.h"
#include "uRender/front/shader.h"

class rshader final : public urender::shader {
public:
    static constexpr u32 technique_entries = urender::ogl_effect::max_techniques;
    static constexpr u8 no_technique = 255;
    static_assert(technique_entries <= 32, "one bit of sets_made per technique");

    // The technique kinds, in the order of technique_index.
    enum technique_kind : u32 { zpass, normal, simple, reflected, shadow, shadow_rsm, forward, distort, lmblur, kinds };
    static const char* const kind_names[kinds];

    rshader() = default;
    // A shader of `name` (lower case) with no effect and no techniques.
    explicit rshader(const str_shared& name_) : name(name_), name_crc(name_.crc()) {}

    void get_creation_params(str_shared& effect_name, str_shared& texture_string) const override
    {
        effect_name = name;
        texture_string = textures;
    }

    // Takes name, effect, techniques (with their texture sets) and technique
    // indices from `other`; the texture string stays.
    void assign(const rshader& other);
    // Fills technique_index from the technique names: a missing "simple"
    // takes the "normal" technique.
    void find_technique_indices();

    // The technique the recorder and the device choose for a name: 0 for a
    // null name, else the position of the first technique whose name equals
    // it; a name no technique has gives 0 with a "!P" line.
    u32 choose_technique(const str_shared* technique_name) const;
    // The texture set of technique `index`, made at the first request;
    // null when it has none (a template, or a technique without a record).
    utextureset* technique_textures(u32 index) const
    {
        if (index >= techniques.size())
            return nullptr;
        if (!(sets_made.load(std::memory_order_acquire) & (1u << index)))
            make_texture_set(index);
        return techniques[index].textures.get();
    }
    // The identifier of that set (the items' material), 0 for none.
    u32 technique_textures_id(u32 index) const
    {
        technique_textures(index);
        return index < techniques.size() ? techniques[index].textures_id : 0;
    }
    // A variation's sets are made again at their next request (after a
    // rebuild); a template never makes any.
    void forget_texture_sets(bool variation);

    str_shared name;
    u32 name_crc = 0;
    urender::effect_ref effect;
    // The texture string of a variation; empty for an effect template.
    str_shared textures;
    // The request's (slot, texture) pairs in one order, as the manager
    // compares requests; empty for an effect template.
    str_shared pairs;
    u_hvector<utechnique, 6> techniques;
    // Bit i: technique i's texture set is made (or none is to be made).
    mutable std::atomic<u32> sets_made{~0u};
    u8 technique_index[kinds] = {no_technique, no_technique, no_technique, no_technique, no_technique,
                                 no_technique, no_technique, no_technique, no_technique};

private:
    void make_texture_set(u32 index) const;
};

using rshader_ref = gtl::intrusive_ptr<rshader>;
