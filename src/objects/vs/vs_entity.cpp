/*
 * Answers target queries either from the cached list or by resolving afresh through the block's
 * virtual getters. A fresh answer that differs from the cache leads to update_cache, which unlinks
 * the dependent blocks, rebuilds the list and links them again. The relink mark is raised only
 * around the unlink, so detaching blocks still see the old targets. Saving writes the cached
 * targets as entity ids, and loading resolves those ids back into objects.
 */
#include "objects/vs/vs_entity.h"

#include <cstdio>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/u_link.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/vs_core.h"

namespace vs {

namespace {

bool destroying_every_entity()
{
    return g_entities && g_entities->destroying_all.load(std::memory_order_relaxed) != 0;
}

} // namespace

bool entity::resize_cache(u32 count) const
{
    return grown(m_cache.resize(count), "script target cache");
}

u32 entity::target_entity_count(pin_input* pin, int cached) const
{
    if (m_relink || cached)
        return m_cache.size();
    const u32 count = get_target_entity_count(pin);
    // Without a graph the cache is left as it is; the fresh count is returned either way.
    if (graph() && count != m_cache.size())
        update_cache(pin);
    return count;
}

entity::object_ref entity::target_entity(pin_input* pin, u32 index, int cached) const
{
    // New entries are empty: with one cached target, index 2 grows the cache to three, and a
    // cached query then gets an empty reference.
    if (index >= m_cache.size() && !resize_cache(index + 1))
        return m_relink || cached ? object_ref() : get_target_entity(pin, index);
    if (m_relink || cached)
        return m_cache[index];
    object_ref target = get_target_entity(pin, index);
    if (graph() && target.get() != m_cache[index].get())
        update_cache(pin);
    return target;
}

void entity::update_cache(pin_input* pin) const
{
    (void)pin;
    core* owner_graph = graph();
    // With no linked graph, or while every entity is being destroyed, only the list is rebuilt and
    // no block is relinked.
    if (!owner_graph || !owner_graph->linked() || destroying_every_entity()) {
        do_update_cache();
        return;
    }
    // The blocks using this one release what they hold while they still
    // read the old targets.
    m_relink = true;
    owner_graph->unlink(me());
    m_relink = false;
    do_update_cache();
    owner_graph->link(me());
    owner_graph->force_relink();
}

bool entity::need_update_cache() const
{
    if (get_target_entity_count(nullptr) != m_cache.size())
        return true;
    return !m_cache.empty() && get_target_entity(nullptr, 0).get() != m_cache[0].get();
}

void entity::do_update_cache() const
{
    const u32 count = get_target_entity_count(nullptr);
    if (!resize_cache(count))
        return;
    for (u32 i = 0; i < count; ++i)
        m_cache[i] = get_target_entity(nullptr, i);
}

entity::object_ref entity::self() const
{
    const core* owner_graph = graph();
    // Both the graph and its owner can be null; shared prototypes have no owner.
    if (!owner_graph || !owner_graph->owner())
        return {};
    return owner_graph->owner()->vs_parent();
}

void entity::load_active(u_archive& in, u16 version)
{
    (void)version;
    (void)m_cache.resize(0);
    // The count is checked before anything is allocated: 10 entries need at least 20 unread bytes.
    // The 64-bit product cannot overflow.
    const u32 count = in.r_u32(0, "_old_result_size");
    // Each entry holds at least its u16 id.
    if (in.failed() || count > 0xFFFF || s64(count) * s64(sizeof(u16)) > s64(in.unread()) || !resize_cache(count)) {
        rlog("!G script [%s]: damaged target cache (%u entries), left empty", me()->dbg_script(), count);
        return;
    }
    char name[32];
    for (u32 i = 0; i < count; ++i) {
        std::snprintf(name, sizeof(name), "_old_result_%u", i);
        u_link link(in.r_entity_link(0, name).id);
        link.try_link();
        m_cache[i] = link.object_nolink();
    }
    if (in.failed()) {
        rlog("!G script [%s]: damaged target cache, left empty", me()->dbg_script());
        (void)m_cache.resize(0);
    }
}

void entity::save_active(u_archive& out) const
{
    out.w_u32(0, "_old_result_size", "u32", m_cache.size());
    char name[32];
    for (u32 i = 0; i < m_cache.size(); ++i) {
        std::snprintf(name, sizeof(name), "_old_result_%u", i);
        const uobject* target = m_cache[i].get();
        // An empty or dead target still writes an entry, so the stored count and the indices stay
        // in step.
        out.w_entity_link(0, name, "entity_link", target ? uobject_link_base::id_of(*target) : u_link::no_id);
    }
}

} // namespace vs
