/*
 * Turns a request, an effect name plus a texture string, into a shared shader variation. The name
 * goes through the substitution table, then to a template linked from the shader cache, and the
 * template is copied into a variation that is found by its normalised texture pairs. Texture sets
 * are made later, one technique at a time. A reload deletes the linked programs, reads the cache
 * again and rebuilds the variations at their old indices, so the order of that list must stay
 * fixed while a reload walks it.
 */
#include "uRender/backend/shaders/shader_manager.h"

#include <cstring>

#include <SDL2/SDL_timer.h>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/strings/sz.h"
#include "core/threading/mutex.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/shaders/shader_cache.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/rmem_alloc.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using manager_lock = threading::scoped_lock<threading::mutex>;

// The longest effect name the manager looks up (the engine's path size).
constexpr u32 name_size = 260;

// Releases the entries nobody else holds, from `first` on: each is replaced
// by the last entry and the same position is looked at again. With
// `drop_all` the list is then emptied whatever its users.
template <class T>
void release_rset(u_vector<gtl::intrusive_ptr<T>>& list, bool drop_all, u32 first)
{
    // A count of 1 means that this list holds the last reference. A list shorter than `first` is
    // left alone by the loop.
    for (u32 i = first; i < list.size();) {
        if (list[i]->ref_count() == 1)
            list.erase_fast(i);
        else
            ++i;
    }
    if (drop_all)
        list.clear();
}

// Compares the linked effect and the technique records as well as the name, so a variation whose
// effect was forgotten, or linked separately, is not handed out for the current template.
bool same_variation(const rshader& a, const rshader& effect, const str_shared& pairs)
{
    if (!(a.name == effect.name) || a.effect != effect.effect || !(a.pairs == pairs) ||
        a.techniques.size() != effect.techniques.size())
        return false;
    for (u32 i = 0; i < a.techniques.size(); ++i)
        if (a.techniques[i].record != effect.techniques[i].record)
            return false;
    return true;
}

// A variation whose effect the reloaded cache no longer holds: its programs
// are deleted (and their names free for reuse), so it keeps no record and
// draws nothing until a later reload finds the effect again.
void forget_effect(rshader& shader)
{
    rlog("! [render] effect '%s' is not in the reloaded shader cache: its shaders draw nothing",
         shader.name.c_str());
    shader.effect = nullptr;
    // With a null record, make_texture_set binds nothing for the technique.
    for (utechnique& technique : shader.techniques)
        technique.record = nullptr;
    shader.forget_texture_sets(false);
}

} // namespace

ushader_manager* gres_shader()
{
    static ushader_manager manager;
    return &manager;
}

ushader_manager::ushader_manager()
{
    rmem_storage();
    // Made first, so that it outlives the texture sets' textures at exit.
    gres_texture();
    // The result is not checked: if the load fails the cache has no blobs, and requests return
    // null until a reload succeeds.
    urender::g_shader_cache.initialize(backend_OGL);
}

ushader_manager::~ushader_manager()
{
    cleanup(false, true);
    cleanup(true, true);
}

// Takes the mutex again when reached through create_shader, which works only because the mutex is
// recursive. The handle is returned by value, so it outlives the lock.
str_shared ushader_manager::substitution(const str_shared& name)
{
    manager_lock hold(global_shading_mutex);
    const auto* found = m_substitutions.find(name);
    return found == m_substitutions.end() ? str_shared() : found->second;
}

rshader* ushader_manager::_create_shader(const char* effect, const char* name)
{
    (void)name;
    // The table is consulted once, without chaining: with a to b and b to c listed, a request for
    // a gets b.
    const str_shared substitute = substitution(str_shared(effect ? effect : ""));
    return _cache_effect(substitute == str_shared::empty ? effect : substitute.c_str());
}

rshader* ushader_manager::_cache_effect(const char* name)
{
    char lowered[name_size];
    // The buffer must also hold the terminator, so the longest accepted name is 259 characters.
    if (!name || std::strlen(name) >= sizeof(lowered))
        return nullptr;
    std::strcpy(lowered, name);
    for (char* c = lowered; *c; ++c)
        if (*c >= 'A' && *c <= 'Z')
            *c = char(*c - 'A' + 'a');
    const str_shared key(lowered);
    for (u32 i = 0; i < m_effects.size(); ++i)
        if (m_effects[i]->name == key) {
            if (i == 0)
                return m_effects[0].get();
            // A hit moves one place towards the front, for example from 5 to 4, so often requested
            // effects are found sooner. Template indices are therefore not stable, but the
            // returned object itself does not move.
            std::swap(m_effects[i], m_effects[i - 1]);
            return m_effects[i - 1].get();
        }
    gtl::intrusive_ptr<vfs::ireader> blob = urender::g_shader_cache.query(key);
    if (!blob)
        return nullptr;
    rshader_ref made(new rshader(key));
    u_vector<utechnique> techniques;
    made->effect = backend_OGL.effect_create(blob, techniques);
    // On either failure the local handle is the last owner, so the template is destroyed on return
    // and null is reported instead of a half-filled entry.
    if (!made->techniques.assign(techniques.begin(), techniques.end()) || !m_effects.push_back(made)) {
        rlog("! [render] no memory for effect '%s'", lowered);
        return nullptr;
    }
    return made.get();
}

rshader_ref ushader_manager::create_shader(const char* effect, const char* textures, const char* defines,
                                           u32 index, const char* name)
{
    (void)defines;
    manager_lock hold(global_shading_mutex);
    rshader* made = _create_shader(effect, name);
    if (!made)
        return nullptr;
    // The raw template pointer is owned by m_effects alone; the lock held here keeps a cleanup
    // from releasing it before it is copied. "Rock" and "t_base=rock" both become the pairs
    // "t_base=rock" and so share one variation.
    rshader_ref variation = _cache_variation(made, texture_pairs(textures ? textures : ""), index);
    if (!variation)
        return nullptr;
    variation->textures = str_shared(textures ? textures : "");
    variation->find_technique_indices();
    return variation;
}

rshader_ref ushader_manager::_cache_variation(rshader* effect, const str_shared& pairs, u32 index)
{
    rshader_ref found;
    if (index != urender::new_variation) {
        if (index >= m_variations.size()) {
            rlog("! [render] no shader variation %u to rebuild ('%s')", index, effect->name.c_str());
            return nullptr;
        }
        found = m_variations[index];
    } else {
        // A shared hit returns before the rebuilding below, so texture sets it already made are
        // kept.
        for (const rshader_ref& variation : m_variations)
            if (same_variation(*variation, *effect, pairs))
                return variation;
        found = new rshader;
        // If the list cannot grow, the caller still gets a working variation, but later requests
        // cannot share it and a reload does not rebuild it.
        if (!m_variations.push_back(found))
            rlog("! [render] no memory to keep shader '%s'", effect->name.c_str());
    }
    found->assign(*effect);
    found->pairs = pairs;
    found->forget_texture_sets(true);
    return found;
}

void ushader_manager::make_texture_set(const rshader& variation, u32 index)
{
    manager_lock hold(global_shading_mutex);
    // One bit per technique, so `index` must be below 32; technique 2 uses the value 4.
    const u32 bit = 1u << index;
    // Relaxed order is enough here because the bit is set under the same mutex.
    if (variation.sets_made.load(std::memory_order_relaxed) & bit)
        return;
    const utechnique& technique = variation.techniques[index];
    if (technique.record) {
        technique.textures = _cache_textures(variation, index, variation.textures.c_str());
        technique.textures_id = technique.textures ? technique.textures->identifier : 0;
    }
    // Set last and with release order, so a thread that sees the bit through an acquire load also
    // sees the textures written above. It is set even when there is no record or no set, which
    // stops repeated attempts.
    variation.sets_made.fetch_or(bit, std::memory_order_release);
}

void ushader_manager::cleanup(bool drop_all, bool full)
{
    manager_lock hold(global_shading_mutex);
    const u32 first = full ? 0 : 3;
    for (int pass = 0; pass < 3; ++pass) {
        // Variations go before texture sets, because a released variation drops its hold on its
        // sets and these can then be released in the same pass.
        release_rset(m_variations, drop_all, first);
        if (full)
            release_rset(m_effects, drop_all, 0);
        release_rset(m_texture_sets, drop_all, 0);
    }
    backend_OGL.shaders_reset();
}

void ushader_manager::destroy_programs()
{
    // Every linked effect once: templates and variations share them, and a
    // variation may hold an effect whose template was already released.
    u_vector<urender::effect_ref> effects;
    // Skips null effects, which variations have after forget_effect, and lists a shared effect
    // once so that it is not destroyed twice.
    auto add = [&effects](const urender::effect_ref& effect) {
        if (!effect)
            return;
        for (const urender::effect_ref& listed : effects)
            if (listed == effect)
                return;
        if (!effects.push_back(effect))
            rlog("! [render] no memory to list effect '%s': its programs stay", effect->name.c_str());
    };
    for (const rshader_ref& effect : m_effects)
        add(effect->effect);
    for (const rshader_ref& variation : m_variations)
        add(variation->effect);
    backend_OGL.effects_destroy(effects);
}

void ushader_manager::shaders_reload(const char* arg)
{
    // Must come before the template list is cleared, since the effects to destroy are gathered
    // from the templates and variations. If the new file cannot be loaded, the previous blobs
    // remain and the effects are linked from those again.
    destroy_programs();
    urender::g_shader_cache.initialize(backend_OGL);
    // The logged time starts here, so it leaves out deleting the programs and reading the cache.
    const u64 start = SDL_GetPerformanceCounter();
    // The templates' programs are deleted whatever the argument: every
    // effect is linked again from the new cache. A full reload makes every
    // texture set anew as well.
    m_effects.clear();
    if (!arg)
        m_texture_sets.clear();
    backend_OGL.effects_reset_begin();
    // Passing an existing index rebuilds that entry and never appends, so the list keeps its
    // length during both loops.
    for (u32 i = 0; i < m_variations.size(); ++i)
        if (std::strcmp(m_variations[i]->name.c_str(), "video") == 0)
            create_shader("video", "normal", nullptr, i, "unknown");
    for (u32 j = 0; j < m_variations.size(); ++j) {
        str_shared effect, textures;
        m_variations[j]->get_creation_params(effect, textures);
        if (!create_shader(effect.c_str(), textures.c_str(), nullptr, j, "unknown"))
            forget_effect(*m_variations[j]);
    }
    if (!arg)
        backend_OGL.effects_reset_end();
    cache_all_effects();
    const double seconds = double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
    rlog("Shaders reloaded, %.2f", seconds);
}

void ushader_manager::cache_all_effects()
{
    const u32 count = urender::g_shader_cache.blob_count();
    for (u32 i = 0; i < count; ++i) {
        gtl::intrusive_ptr<vfs::ireader> blob = urender::g_shader_cache.blob_reader(i);
        if (!blob)
            continue;
        char name[name_size];
        // The blob begins with the effect's name. The cursor is put back afterwards so that the
        // next user of this reader starts at the beginning.
        blob->seek(0);
        blob->r_stringz(name, sizeof(name));
        blob->seek(0);
        // Goes past the substitution table, so an effect is linked under its own name even when
        // requests for it are redirected. Effects already linked by the rebuild are simply found.
        _cache_effect(name);
    }
}

bool read_substitutions(u_archive& archive, u_map<str_shared, str_shared>& out)
{
    auto rows = archive.r_array(0, "render_subst_all", "rec_%04d");
    if (!rows)
        return false;
    // Filled apart from `out` and moved over only after the damage check, so a failure in a late
    // record leaves the caller's table untouched.
    u_map<str_shared, str_shared> read;
    for (auto* row = rows->next(); *row; row = rows->next()) {
        const str_shared name = (**row).r_str(0, "name");
        const str_shared value = (**row).r_str(0, "value");
        if (read.find(name) == read.end())
            read.get(name) = value;
    }
    if (archive.failed()) {
        rlog("! 'render_subst_all' is damaged: no substitutions read");
        return false;
    }
    out = std::move(read);
    return true;
}

void ushader_manager::load_subst()
{
    manager_lock hold(global_shading_mutex);
    char path[name_size];
    sz_printf(path, sizeof(path), "%s%s%s", "content\\scripts\\", "render_subst_all", ".bin");
    gtl::intrusive_ptr<vfs::ireader> file = engine.load_config(path);
    if (!file)
        return;
    u_archive_ptr archive = create_u_archive_stream(file);
    u_map<str_shared, str_shared> read;
    if (!archive || !read_substitutions(*archive, read))
        return;
    // Merges into the present table: a name read again takes the new value, while names missing
    // from the file keep their old one. Templates and variations already made are not changed.
    for (const auto& [name, value] : read)
        m_substitutions.get(name) = value;
}
