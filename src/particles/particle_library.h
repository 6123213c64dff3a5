#pragma once
// The particle library's manager, particles_impl, behind g_particles once
// uparticles_libinit ran (particle_manager.h says what it does).
//
// Lookups scan a kind's name table comparing interned pointers and move
// the entry found halfway toward the front (index i trades places with
// i / 2), so that names asked for often are found in a few steps.
//
// The file (in this order): the section "physx_type_preset" with one
// section per preset kind; the arrays "effects", "modifs" and "systems" of
// records "rec_%04d", each a "name" and the kind's record. A count larger
// than the data left or above 65,535 ends its array with a "!" line; a
// definition cut short is left out, every one read whole stays. A second
// definition of a name in its kind is kept and freed with the others but
// not found (a "!" line names it). A missing file leaves the library empty
// with a "!" line.
//
// Threads and locks:
//   new_lock     new_instances: alloc_inst (any thread) appends, the step
//                and clear take them all.
//   update_lock  held for a whole update, update_clear or unload: the
//                instance list, the clocks, destroying released instances.
//   table_lock   the three name tables during a lookup (which reorders its
//                table) and while load fills or unload empties them.
// The clocks are atomic: the step advances them, a model's play reads them
// from the thread that plays it.
// The definition lists change only in load and unload (main thread, no
// effect playing from them); instances flag `released` atomically.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/threading/mutex.h"
#include "particles/particle_manager.h"

class u_archive;

namespace upapi {

struct base_def;

// A name table's entry; the definition belongs to the kind's list.
struct entry {
    str_shared name;
    base_def* def;
};

class particle_library final : public particle_manager {
public:
    static constexpr u32 clock_start = 1000000;
    static constexpr u32 max_instances = 65535;
    static constexpr u16 not_found = 65535;

    particle_library();
    ~particle_library() override;

    effect_inst* alloc_inst() override;
    void free_inst(effect_inst*& instance) override;
    void update(const frustum& view, const _vector& position, const _vector& direction, u32 game_ms, u32 raw_ms,
                int sync) override;
    void update_clear() override;
    u32 time_global() const override { return m_time_global.load(std::memory_order_relaxed); }
    u32 time_async() const override { return m_time_async.load(std::memory_order_relaxed); }
    effect_def* find_effect(const str_shared& name) override;
    system_def* find_system(const str_shared& name) override;
    modif_def* find_modif(const str_shared& name) override;
    void load() override;
    void unload() override;
    const physx_preset* get_physx_preset(physx_preset_type kind) override;
    const u_vector<system_def*>& system_defs() override { return m_system_defs; }

    // load's reading of an open particles file (after an unload), with
    // the line of the counts.
    void load_file(u_archive& in);
    // The presets and every definition, each in its newest form.
    void save_file(u_archive& out) const;

    const u_vector<effect_def*>& effect_defs() const { return m_effect_defs; }
    const u_vector<modif_def*>& modif_defs() const { return m_modif_defs; }
    // The tables in their present order.
    const u_vector<entry>& effect_entries() const { return m_effect_entries; }
    const u_vector<entry>& system_entries() const { return m_system_entries; }
    // Instances merged into the step, and every live one (pending too).
    const u_vector<effect_inst*>& instances() const { return m_instances; }
    u32 live_instances() const { return m_live.load(std::memory_order_relaxed); }
    playing_counts playing() const override;

private:
    template <class Def>
    void load_kind(u_archive& in, const char* array, u_vector<Def*>& defs, u_vector<entry>& table);
    void load_presets(u_archive& in);
    void log_counts() const;
    base_def* find(u_vector<entry>& table, const str_shared& name);
    static u16 find_entry_idx(const u_vector<entry>& table, const str_shared& name);
    // Under update_lock.
    void merge_new();
    void destroy_released();
    // An instance's clocks for this step; whether it owes a tick.
    bool owes_tick(effect_inst& inst);
    // The step under the update lock: instances merged and retired, the
    // jobs' context filled and the jobs queued (or run here when `sync`).
    void step(const frustum& view, const _vector& position, const _vector& direction, u32 game_ms, u32 raw_ms,
              int sync);
    void destroy(effect_inst* instance);

    u_vector<effect_inst*> m_instances;
    u_vector<effect_inst*> m_new_instances;
    threading::spin_lock m_new_lock;
    threading::spin_lock m_update_lock;
    // The update lock as a lockable that waits for the last step's jobs:
    // the instances and the jobs' context change under it. It never helps
    // the pool while holding the lock, since a job it runs may be the
    // frame's own particle update, which takes it.
    struct idle_update_lock {
        particle_library& owner;
        void lock();
        void unlock() { owner.m_update_lock.unlock(); }
    };
    idle_update_lock m_idle_update_lock{*this};
    threading::spin_lock m_table_lock;
    u_vector<effect_def*> m_effect_defs;
    u_vector<modif_def*> m_modif_defs;
    u_vector<system_def*> m_system_defs;
    u_vector<entry> m_effect_entries;
    u_vector<entry> m_modif_entries;
    u_vector<entry> m_system_entries;
    // Advanced by the step, read by the render models that play on any
    // thread meanwhile.
    std::atomic<u32> m_time_global{clock_start};
    std::atomic<u32> m_time_async{clock_start};
    u_vector<physx_preset> m_physx_presets;
    // Instances made and not yet destroyed, pending ones counted in: the
    // lists' 16-bit counts hold no more than max_instances.
    std::atomic<u32> m_live{0};
    // Written by the step (under m_update_lock), read by any thread.
    std::atomic<u32> m_playing_effects{0}, m_playing_particles{0};
    // A refused alloc_inst was reported; cleared by the next that succeeds.
    bool m_full_reported = false;
};

extern particle_library particles_impl;

} // namespace upapi
