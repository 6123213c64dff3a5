/*
 * Owns the particle definitions read from an archive and the effect instances that run them.
 * Loading first drops what is held, then fills, for each kind, a list that owns the definitions
 * and a name table that points at them. New instances wait in a second list under a spin lock
 * until a holder of the idle update lock merges them into the main one, where those marked
 * released are deleted. Where both locks are needed, the idle update lock is taken first.
 */
#include "particles/particle_library.h"

#include <SDL.h>

#include <utility>

#include "core/archive/u_archive.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "core/memory/u_memory.h"
#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/particle_render.h"
#include "particles/system_def.h"

namespace upapi {

particle_library particles_impl;

// ---- instances --------------------------------------------------------------

effect_inst::effect_inst() : seed(urandom::primary.draw()) {}

// Being noexcept, a failed allocation makes the new expression yield null without running the
// constructor; alloc_inst relies on that for its null test.
void* effect_inst::operator new(size_t size) noexcept
{
    return memory().main_realloc(nullptr, size, alignof(effect_inst), "particle-instance", true);
}

void effect_inst::operator delete(void* block) noexcept
{
    if (block)
        memory().main_realloc(block, 0, alignof(effect_inst), "particle-instance");
}

particle_library::particle_library()
{
    // The defaults stand from construction, so a preset lookup before any load, or after a file
    // without presets, still finds values.
    grown(m_physx_presets.resize(pp_count), "particle presets");
    for (u32 kind = 0; kind < m_physx_presets.size(); ++kind)
        m_physx_presets[kind] = default_physx_preset(physx_preset_type(kind));
}

particle_library::~particle_library()
{
    // unload takes and gives back the idle update lock itself, so it runs before this scope takes
    // it.
    unload();
    threading::scoped_lock<idle_update_lock> hold(m_idle_update_lock);
    merge_new();
    // Whatever is left goes, released or not, so no caller may use an instance past this point.
    for (effect_inst* instance : m_instances)
        destroy(instance);
    m_instances.release();
}

effect_inst* particle_library::alloc_inst()
{
    // Made before the spin lock is taken, which keeps the allocation and the constructor out of
    // it.
    effect_inst* made = new effect_inst;
    if (!made)
        return nullptr;
    bool taken = false;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_new_lock);
        if (m_live.load(std::memory_order_relaxed) >= max_instances) {
            if (!m_full_reported)
                rlog("! particles: %u effects play already: no more until some end", max_instances);
            m_full_reported = true;
        } else if (m_new_instances.push_back(made)) {
            // Counted under the same lock as the limit test, so two threads cannot both take the
            // last place. destroy may lower the count without this lock, which at worst refuses a
            // caller a moment too long. Success also re-arms the report, giving one log line for
            // each spell of being full.
            m_live.fetch_add(1, std::memory_order_relaxed);
            m_full_reported = false;
            taken = true;
        }
    }
    if (taken)
        return made;
    // A plain delete, because this instance was never counted: destroy would lower m_live for it.
    delete made;
    return nullptr;
}

// Only marks the instance; destroy_released deletes it later. The release store pairs with the
// acquire load there, so the owner's earlier writes are visible before the deletion. The instance
// must not be touched after the store, as another thread may already be deleting it.
void particle_library::free_inst(effect_inst*& instance)
{
    if (instance)
        instance->released.store(true, std::memory_order_release);
    instance = nullptr;
}

void particle_library::update_clear()
{
    threading::scoped_lock<idle_update_lock> hold(m_idle_update_lock);
    // Merging first lets an instance that was both made and released since the last call go in
    // this same pass.
    merge_new();
    destroy_released();
}

void particle_library::merge_new()
{
    threading::scoped_lock<threading::spin_lock> hold(m_new_lock);
    // The live count keeps both lists within the 16-bit count together.
    for (effect_inst* instance : m_new_instances)
        if (!m_instances.push_back(instance))
            destroy(instance);
    m_new_instances.clear();
}

void particle_library::destroy_released()
{
    for (u32 i = 0; i < m_instances.size();) {
        effect_inst* instance = m_instances[i];
        if (!instance->released.load(std::memory_order_acquire)) {
            ++i;
            continue;
        }
        // The last instance fills the gap and i stays put, since the one moved in is still
        // untested. With A, B, C where A and C are released, C lands at 0, is tested there and
        // removed in turn, and B follows it. The list's order is not kept.
        m_instances[i] = m_instances.back();
        m_instances.pop_back();
        destroy(instance);
    }
}

// The caller takes the instance out of its list or discards that list. Particle buffers go back
// through the renderer, so g_particles_render must still exist while an instance holds one.
void particle_library::destroy(effect_inst* instance)
{
    instance->count = 0;
    instance->next_id = 0;
    for (particle_t*& buffer : instance->particles) {
        if (buffer)
            g_particles_render->free_shared_memory(buffer);
        buffer = nullptr;
    }
    delete instance;
    m_live.fetch_sub(1, std::memory_order_relaxed);
}

// ---- lookups ------------------------------------------------------------------

u16 particle_library::find_entry_idx(const u_vector<entry>& table, const str_shared& name)
{
    // The caller holds m_table_lock. The index is good only while it is held, as find reorders the
    // table.
    const entry* entries = table.data();
    for (u32 i = 0, n = table.size(); i < n; ++i)
        if (entries[i].name == name)
            return u16(i);
    return not_found;
}

base_def* particle_library::find(u_vector<entry>& table, const str_shared& name)
{
    threading::scoped_lock<threading::spin_lock> hold(m_table_lock);
    const u16 at = find_entry_idx(table, name);
    if (at == not_found)
        return nullptr;
    // A hit moves halfway to the front, so names asked for often are reached sooner: an entry at 9
    // goes to 4, then 2, 1 and 0 on later lookups. A lookup therefore writes to the table and
    // needs the lock just as an append does.
    const u32 to = at / 2u;
    if (to != at)
        std::swap(table[at], table[to]);
    return table[to].def;
}

effect_def* particle_library::find_effect(const str_shared& name)
{
    base_def* found = find(m_effect_entries, name);
    return found ? found->dcast_effect() : nullptr;
}

system_def* particle_library::find_system(const str_shared& name)
{
    base_def* found = find(m_system_entries, name);
    return found ? found->dcast_system() : nullptr;
}

modif_def* particle_library::find_modif(const str_shared& name)
{
    base_def* found = find(m_modif_entries, name);
    return found ? found->dcast_modif() : nullptr;
}

const physx_preset* particle_library::get_physx_preset(physx_preset_type kind)
{
    // The pointer leads into the held array, which a reload overwrites in place, so its values can
    // change under a caller that keeps it.
    return kind < m_physx_presets.size() ? &m_physx_presets[kind] : nullptr;
}

// ---- loading ------------------------------------------------------------------

void particle_library::load()
{
    const u64 start = SDL_GetPerformanceCounter();
    // Unloading before the file is opened means a missing or empty file leaves no definitions
    // instead of the previous ones.
    unload();
    const gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen(particles_file_name);
    const u_archive_ptr in = file && file->size() > 0 ? create_u_archive_stream(file) : nullptr;
    if (in) {
        load_file(*in);
    } else {
        rlog("! particles: \"%s\" is missing or unreadable: no particle effects", particles_file_name);
        log_counts();
    }
    const double seconds = double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
    rlog("* particles-metadata in %f sec", seconds);
}

void particle_library::load_file(u_archive& in)
{
    unload();
    // load_kind returns at once on an archive that has failed, so a broken array ends the loading
    // while the kinds read before it stay.
    load_presets(in);
    load_kind(in, "effects", m_effect_defs, m_effect_entries);
    load_kind(in, "modifs", m_modif_defs, m_modif_entries);
    load_kind(in, "systems", m_system_defs, m_system_entries);
    log_counts();
}

void particle_library::log_counts() const
{
    rlog("* particles- %d effects, %d systems, %d modifiers", int(m_effect_defs.size()), int(m_system_defs.size()),
         int(m_modif_defs.size()));
}

// The presets are taken only when all six were read whole; otherwise the
// ones held stay.
void particle_library::load_presets(u_archive& in)
{
    const u_archive_ptr section = in.do_r_section(0, "physx_type_preset");
    if (!section)
        return;
    physx_preset read[pp_count];
    for (u32 kind = 0; kind < pp_count; ++kind) {
        const u_archive_ptr preset = section->do_r_section(0, physx_preset_names[kind]);
        if (!preset)
            return;
        // Starting from the kind's default gives a defined value to whatever load does not set.
        read[kind] = default_physx_preset(physx_preset_type(kind));
        read[kind].load(*preset);
    }
    if (in.failed())
        return;
    for (u32 kind = 0; kind < pp_count; ++kind)
        m_physx_presets[kind] = read[kind];
}

template <class Def>
void particle_library::load_kind(u_archive& in, const char* array, u_vector<Def*>& defs, u_vector<entry>& table)
{
    if (in.failed())
        return;
    const auto records = in.r_array(0, array, "rec_%04d");
    // Name table positions are passed as u16, so a claim of 65,536 records fails the archive
    // before a single record is read.
    if (records && records->count() > 0xFFFF)
        in.fail("the array \"%s\" claims %u records", array, records->count());
    if (in.failed()) {
        rlog("! particles: \"%s\": the array \"%s\" claims more records than the data holds", particles_file_name,
             array);
        return;
    }
    if (!records)
        return;
    // Hints: the appends below check their own growth.
    (void)defs.reserve(records->count());
    {
        threading::scoped_lock<threading::spin_lock> hold(m_table_lock);
        (void)table.reserve(records->count());
    }
    for (auto* record = records->next(); *record; record = records->next()) {
        u_archive& fields = **record;
        const str_shared name = fields.r_str(0, "name");
        Def* def = new Def(name);
        // One cut short is left out; its inner array said why.
        if (!def->_load(fields)) {
            delete def;
            return;
        }
        // The owning list comes first: should the name table fail to grow, the definition is still
        // freed by unload and merely cannot be found by name.
        if (!grown(defs.push_back(def), "particle definitions")) {
            delete def;
            return;
        }
        threading::scoped_lock<threading::spin_lock> hold(m_table_lock);
        // A repeated name stays in the owning list, so it is counted and saved, but lookups reach
        // the first one. The lock is taken per record, leaving the archive reading outside it.
        if (find_entry_idx(table, name) != not_found)
            rlog("! particles: \"%s\": a second definition \"%s\" in \"%s\": only the first is found",
                 particles_file_name, name.c_str(), array);
        else
            (void)grown(table.push_back({name, def}), "particle names");
    }
    if (records->index() < records->count() && !in.failed()) {
        in.fail("the array \"%s\" ends after %u of %u records", array, records->index(), records->count());
        rlog("! particles: \"%s\": the array \"%s\" ends after %u of its %u records", particles_file_name, array,
             records->index(), records->count());
    }
}

void particle_library::unload()
{
    {
        // Instances that outlive the definitions (a renderer torn down with
        // a level up) stop and forget them.
        threading::scoped_lock<idle_update_lock> hold(m_idle_update_lock);
        // Instances still waiting are merged first, or they would keep their definition pointer
        // past the deletions below.
        merge_new();
        for (effect_inst* instance : m_instances) {
            threading::scoped_lock<threading::spin_lock> own(instance->lock);
            instance->playing = false;
            instance->stopping = false;
            instance->def = nullptr;
            instance->modifier_actions = nullptr;
            instance->modifier_actions_size = 0;
            instance->count = 0;
            instance->publish();
        }
    }
    {
        // The tables are emptied before the definitions are deleted, so find cannot hand out a
        // dead one. Pointers it gave earlier become invalid here.
        threading::scoped_lock<threading::spin_lock> hold(m_table_lock);
        m_effect_entries.release();
        m_modif_entries.release();
        m_system_entries.release();
    }
    for (effect_def* def : m_effect_defs)
        delete def;
    for (modif_def* def : m_modif_defs)
        delete def;
    for (system_def* def : m_system_defs)
        delete def;
    m_effect_defs.release();
    m_modif_defs.release();
    m_system_defs.release();
}

// ---- saving -------------------------------------------------------------------

namespace {

template <class Def>
void save_kind(u_archive& out, const char* array, const u_vector<Def*>& defs)
{
    // Written from the owning list, not the name table, because lookups shuffle the table; the
    // file thus keeps load order and repeated names.
    const auto records = out.w_array(0, array, "rec_%04d", defs.size());
    for (const Def* def : defs) {
        u_archive& fields = **records->next();
        fields.w_str(0, "name", "stringz", def->name);
        def->_save(fields);
    }
}

} // namespace

void particle_library::save_file(u_archive& out) const
{
    {
        // The inner scope ends the section before the arrays are written beside it, under the
        // names load_file reads.
        const u_archive_ptr section = out.do_w_section(0, "physx_type_preset", "section");
        for (u32 kind = 0; kind < pp_count; ++kind) {
            const u_archive_ptr preset = section->do_w_section(0, physx_preset_names[kind], "section");
            m_physx_presets[kind].save(*preset);
        }
    }
    save_kind(out, "effects", m_effect_defs);
    save_kind(out, "modifs", m_modif_defs);
    save_kind(out, "systems", m_system_defs);
}

} // namespace upapi
