/*
 * Copies a shader's effect and techniques in place, finds techniques by kind or by name, and
 * resets texture sets. No set is made here: make_texture_set hands the request on to the shader
 * manager.
 */
#include "uRender/backend/shaders/rshader.h"

#include <cstring>

#include "core/log/log.h"
#include "uRender/backend/shaders/shader_manager.h"

const char* const rshader::kind_names[kinds] = {"zpass",  "normal",     "simple",  "reflected", "shadow",
                                                "shadow_rsm", "forward", "distort", "lmblur"};

void rshader::assign(const rshader& other)
{
    name = other.name;
    name_crc = other.name_crc;
    effect = other.effect;
    if (!techniques.assign(other.techniques.begin(), other.techniques.end()))
        rlog("!P [render] no memory to rebuild shader '%s'", name.c_str());
    std::memcpy(technique_index, other.technique_index, sizeof(technique_index));
}

void rshader::find_technique_indices()
{
    for (u32 kind = 0; kind < kinds; ++kind) {
        technique_index[kind] = no_technique;
        for (u32 i = 0; i < techniques.size(); ++i)
            if (techniques[i].name.size() && std::strcmp(techniques[i].name.c_str(), kind_names[kind]) == 0) {
                technique_index[kind] = u8(i);
                break;
            }
        // The enum puts normal before simple, so the normal index is already final when simple
        // borrows it; if both are missing, simple stays 255.
        if (kind == simple && technique_index[simple] == no_technique)
            technique_index[simple] = technique_index[normal];
    }
}

u32 rshader::choose_technique(const str_shared* technique_name) const
{
    if (!technique_name)
        return 0;
    // Entries past the effect's techniques have empty names, so an empty request must not reach
    // the comparison.
    if (technique_name->size() != 0)
        for (u32 i = 0; i < techniques.size(); ++i)
            if (techniques[i].name == *technique_name)
                return i;
    rlog("!P [render] no technique '%s' in the shader: technique 0 instead", technique_name->c_str());
    return 0;
}

void rshader::forget_texture_sets(bool variation)
{
    for (utechnique& technique : techniques) {
        technique.textures = nullptr;
        technique.textures_id = 0;
    }
    // Zero bits make each set at its next request; all ones tell technique_textures there is
    // nothing to make.
    sets_made.store(variation ? 0u : ~0u, std::memory_order_release);
}

void rshader::make_texture_set(u32 index) const
{
    gres_shader()->make_texture_set(*this, index);
}
