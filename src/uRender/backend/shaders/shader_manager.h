#pragma once
// The shaders room (uRender/backend/shaders): the shaders the renderer
// draws with. It holds the shader manager (this header) and its shaders
// (rshader.h), the shader cache file and its effect blobs, the effects the
// device links from them (ogl_effect.h), the texture sets a technique binds
// (utextureset.h, shader_textures.cpp) and the uber-shader definitions that
// turn a material into a request. Models and effects ask the manager for
// shaders under global_shading_mutex; the device links effects on the
// thread that owns the context.
//
// The shader manager: the one owner of every shader of the renderer.
//
// A request is an effect name and a texture string ("rock" or
// "t_base=rock/t_bump=rock_nm"). The manager finds the effect among the
// effects of the shader cache (shader_cache.h), which the device links on
// first use (effect templates, one per effect), binds a texture set to each
// of the effect's techniques when it is first asked for (the texture
// string's pairs and the renderer's global textures, matched against the
// technique's sampler uniforms, which links its program), and hands out a
// variation: requests of one effect with the same pairs share one. Effect
// names are looked up lower-cased, after the substitution table
// "render_subst_all" of the engine configuration (matched as requested,
// case kept).
//
// Variations keep their identity: shaders_reload reads the cache again and
// rebuilds every variation in place, so client handles stay valid. cleanup
// releases the variations, templates and texture sets nobody else holds
// (a partial cleanup keeps the first three variations).
//
// gres_shader() makes the manager on first call (then reads the shader
// cache) and it lives until exit.
//
// Threads: create_shader, make_texture_set, cleanup, load_subst and the
// substitution lookup hold global_shading_mutex (recursive), which is taken
// before backend_lock (replay_lock, backend_layer.h); shaders_reload and
// cache_all_effects run on the thread that owns the OpenGL context, without
// it.

#include "core/containers/u_map.h"
#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/shaders/utextureset.h"

class ushader_manager {
public:
    static constexpr u32 technique_entries = rshader::technique_entries;
    ushader_manager();
    ~ushader_manager();
    ushader_manager(const ushader_manager&) = delete;
    ushader_manager& operator=(const ushader_manager&) = delete;

    // The shared variation for the request (index new_variation), or
    // variation `index` rebuilt in place. Null when the cache has no such
    // effect. `defines` and `name` (the requester's label) are not used.
    rshader_ref create_shader(const char* effect, const char* textures, const char* defines, u32 index,
                              const char* name);
    // Substitution, then _cache_effect.
    rshader* _create_shader(const char* effect, const char* name);
    // The template of the effect (lower-cased name), linked on first use;
    // null when the cache has no such effect. The effect list owns it.
    rshader* _cache_effect(const char* name);
    // The texture set of technique `technique` of the shader for the
    // texture string: shared with every equal set made before.
    utextureset_ref _cache_textures(const rshader& effect, u32 technique, const char* textures);
    // The variation of the template for these pairs (texture_pairs): rebuilt
    // at `index`, or shared, or new. Null for an index that names no
    // variation.
    rshader_ref _cache_variation(rshader* effect, const str_shared& pairs, u32 index);
    // Technique `index`'s texture set of a variation, made once from its
    // texture string (rshader::technique_textures).
    void make_texture_set(const rshader& variation, u32 index);

    // Reads the shader cache again and rebuilds every variation in place;
    // with a null `arg` every template and texture set is made anew.
    void shaders_reload(const char* arg);
    // Releases the idle variations (from the fourth on unless `full`),
    // templates (only when `full`) and texture sets; `drop_all` empties the
    // lists regardless of users.
    void cleanup(bool drop_all, bool full);
    // Links every effect of the cache (start-up and after a reload).
    void cache_all_effects();

    void load_subst();
    void hw_initialize() { load_subst(); }
    void hw_destroy() {}
    // The substitution of an effect name as requested, or the null handle.
    str_shared substitution(const str_shared& name);

    u32 effect_count() const { return m_effects.size(); }
    rshader* effect(u32 index) const { return m_effects[index].get(); }
    u32 variation_count() const { return m_variations.size(); }
    rshader* variation(u32 index) const { return m_variations[index].get(); }
    u32 texture_set_count() const { return m_texture_sets.size(); }
    utextureset* texture_set(u32 index) const { return m_texture_sets[index].get(); }

private:
    void destroy_programs();

    u_vector<rshader_ref> m_effects;
    u_vector<utextureset_ref> m_texture_sets;
    u_vector<rshader_ref> m_variations;
    u_map<str_shared, str_shared> m_substitutions;
};

ushader_manager* gres_shader();

// The (slot, texture) pairs of a texture string as requests are compared:
// lower case, a bare texture in "t_base", the first of each slot, sorted by
// slot; "slot=texture" joined by '/'.
str_shared texture_pairs(const char* textures);

class u_archive;

// The reader of "render_subst_all", apart from the manager so that any
// bytes can be tried on it: every record's name and value, the first
// record of a name winning. False (logged, `out` left empty) when the file
// is damaged anywhere: a partial table would change which effects are
// used.
bool read_substitutions(u_archive& archive, u_map<str_shared, str_shared>& out);
