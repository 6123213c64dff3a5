// The shader manager's texture binder: the texture set of one technique
// for a texture string, and the pairs by which requests are compared.

#include <cstring>

#include "core/containers/shell_sort.h"
#include "core/fs/compression.h"
#include "core/log/log.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/rmem_alloc.h"

namespace {

// The renderer's global textures, bound wherever a technique samples them
// and the texture string does not name the slot itself.
struct global_pair {
    const char* slot;
    const char* texture;
};
constexpr global_pair global_pairs[] = {
    {"t_zbuffer", "$base_dsv"}, {"t_position", "$pos"},   {"t_normal", "$nrm"},       {"t_diffuse", "$clr"},
    {"t_accum", "$acc"},        {"t_smap", "$smd"},       {"t_bloom", "$blm1"},      {"t_pl_light", "$pl_light"},
    {"t_rgbnoise", "noise"},    {"t_fractal", "fractal"}, {"t_noise3", "$rnd3"},
    {"t_ssao", "$ssao"},
};

struct texture_pair {
    str_shared slot;
    str_shared texture;
};

// Sixteen pairs cover a texture string of five pieces and the globals.
using pair_list = u_hvector<texture_pair, 16, rmem_alloc>;

// The pieces of the texture string ("slot=texture" or a bare texture for
// "t_base"), lower-cased; empty pieces ("a//b") name nothing and are
// skipped.
void split_texture_string(const char* textures, pair_list& pairs)
{
    u_hvector<char, 256, rmem_alloc> text;
    const u32 length = u32(std::strlen(textures));
    if (!text.resize(length + 1)) {
        rlog("! [render] no memory for texture string '%s'", textures);
        return;
    }
    for (u32 i = 0; i <= length; ++i)
        text[i] = textures[i] >= 'A' && textures[i] <= 'Z' ? char(textures[i] - 'A' + 'a') : textures[i];
    static const str_shared base_slot("t_base");
    for (const char* piece = text.data(); *piece;) {
        const char* end = std::strchr(piece, '/');
        if (!end)
            end = piece + std::strlen(piece);
        if (end != piece) {
            const char* equals = static_cast<const char*>(std::memchr(piece, '=', size_t(end - piece)));
            const texture_pair pair =
                equals ? texture_pair{str_shared(piece, u32(equals - piece), 0),
                                      str_shared(equals + 1, u32(end - equals - 1), 0)}
                       : texture_pair{base_slot, str_shared(piece, u32(end - piece), 0)};
            if (!pairs.push_back(pair))
                rlog("! [render] no memory for texture slot '%s'", pair.slot.c_str());
        }
        piece = *end ? end + 1 : end;
    }
}

void add_global_pairs(pair_list& pairs)
{
    for (const global_pair& global : global_pairs)
        if (!pairs.push_back({str_shared(global.slot), str_shared(global.texture)}))
            rlog("! [render] no memory for texture slot '%s'", global.slot);
}

// One bound slot while the set is built: the loader and its slot's name.
struct bound_slot {
    utexture_loader loader;
    str_shared slot;
};

// The set's identifier: the CRC-32 of "slot=texture;" over its loaders.
u32 set_identifier(const u_hvector<bound_slot, 16, rmem_alloc>& bound)
{
    u32 state = 0xFFFFFFFFu;
    for (const bound_slot& entry : bound) {
        const str_shared& texture = entry.loader.texture->surface_name();
        state = compression::crc32_inc(entry.slot.c_str(), entry.slot.size(), state);
        state = compression::crc32_inc("=", 1, state);
        state = compression::crc32_inc(texture.c_str(), texture.size(), state);
        state = compression::crc32_inc(";", 1, state);
    }
    return compression::crc32_complete(state);
}

// The surface vectors of the first texture with bump or detail metadata:
// (detail u scale, detail v scale, parallax scale, detail intensity) and
// (1, 1, 1, displacement height); zeros when none has it.
void surface_parameters(const u_hvector<bound_slot, 16, rmem_alloc>& bound, utextureset& set)
{
    for (const bound_slot& entry : bound) {
        const rtexture& texture = *entry.loader.texture;
        if (!(texture.flags() & rtexture::flag_companions))
            continue;
        set.surface[0] = {texture.detail_u_scale(), texture.detail_v_scale(), texture.parallax_scale(),
                          texture.detail_intensity()};
        set.surface[1] = {1.0f, 1.0f, 1.0f, texture.displacement_height()};
        return;
    }
}

bool same_loaders(const utextureset& set, const u_hvector<bound_slot, 16, rmem_alloc>& bound)
{
    if (set.loaders.size() != bound.size())
        return false;
    for (u32 i = 0; i < bound.size(); ++i)
        if (set.loaders[i].handle != bound[i].loader.handle || set.loaders[i].texture != bound[i].loader.texture)
            return false;
    return true;
}

} // namespace

str_shared texture_pairs(const char* textures)
{
    pair_list pairs;
    split_texture_string(textures, pairs);
    // The first pair of a slot is the one a set binds.
    pair_list kept;
    for (const texture_pair& pair : pairs) {
        bool seen = false;
        for (const texture_pair& earlier : kept)
            seen = seen || earlier.slot == pair.slot;
        if (!seen && !kept.push_back(pair))
            rlog("! [render] no memory for texture slot '%s'", pair.slot.c_str());
    }
    _shell_sort(kept.data(), kept.size(), [](const texture_pair& a, const texture_pair& b) {
        return std::strcmp(a.slot.c_str(), b.slot.c_str()) < 0;
    });
    u_hvector<char, 256, rmem_alloc> joined;
    for (const texture_pair& pair : kept) {
        const char* const parts[] = {joined.size() ? "/" : "", pair.slot.c_str(), "=", pair.texture.c_str()};
        for (const char* part : parts)
            for (const char* c = part; *c; ++c)
                if (!joined.push_back(*c)) {
                    rlog("! [render] no memory for texture string '%s'", textures);
                    return str_shared(textures);
                }
    }
    return str_shared(joined.data(), joined.size(), 0);
}

utextureset_ref ushader_manager::_cache_textures(const rshader& effect, u32 technique, const char* textures)
{
    pair_list pairs;
    split_texture_string(textures, pairs);
    add_global_pairs(pairs);
    u_hvector<texture_slot, 16, rmem_alloc> slots;
    if (!slots.resize(pairs.size()))
        return nullptr;
    for (u32 i = 0; i < pairs.size(); ++i)
        slots[i] = {pairs[i].slot.c_str(), 0};
    backend_OGL.effect_maphandles(effect.effect, effect.techniques[technique].record, slots.data(), slots.size());
    u_hvector<bound_slot, 16, rmem_alloc> bound;
    for (u32 i = 0; i < pairs.size(); ++i)
        if (slots[i].handle != 0 &&
            !bound.push_back({{slots[i].handle, gres_texture()->create_texture(pairs[i].texture.c_str())},
                              pairs[i].slot}))
            rlog("! [render] no memory to bind '%s'", pairs[i].texture.c_str());
    _shell_sort(bound.data(), bound.size(),
                [](const bound_slot& a, const bound_slot& b) { return a.loader.handle < b.loader.handle; });
    const u32 identifier = set_identifier(bound);
    for (u32 i = 0; i < m_texture_sets.size(); ++i) {
        if (m_texture_sets[i]->identifier != identifier || !same_loaders(*m_texture_sets[i], bound))
            continue;
        if (i == 0)
            return m_texture_sets[0];
        std::swap(m_texture_sets[i], m_texture_sets[i - 1]);
        return m_texture_sets[i - 1];
    }
    utextureset_ref set(new utextureset);
    set->identifier = identifier;
    surface_parameters(bound, *set);
    for (const bound_slot& entry : bound)
        if (!set->loaders.push_back(entry.loader))
            rlog("! [render] no memory to bind '%s'", entry.loader.texture->surface_name().c_str());
    if (!m_texture_sets.push_back(set))
        rlog("! [render] no memory to keep a texture set");
    return set;
}
