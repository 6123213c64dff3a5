/*
 * Keeps a session's objects in a table sorted by id and hands out weak references to them, so the
 * table decides how long a registered object lives. Registration, removal and lookup all run a
 * binary search under the table lock, while unloading and the final release of an object happen
 * outside it. The claim functions at the end work on one atomic counter, positive for shares and
 * -1 for a sole holder, and waiting on it runs queued jobs. Small adapters installed at static
 * initialization let the skeleton, link and character code reach the registry through g_entities,
 * and they cope with its being null.
 */
#include "objects/entities/entities_core.h"

#include <utility>

#include "animation/manager/skeleton_manager.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/variant.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "physics/world/physics_world.h"
#include "u_character/character_owner.h"
#include "vEdiroz/engine/cengine.h"

entities_core* g_entities = nullptr;

const guid guid::zero{};

namespace {

constexpr u32 table_reserve = 100;
constexpr u32 queue_reserve = 100;
constexpr u32 small_queue_reserve = 10;

// The skeletons' bone jobs hold shares of the running registry's serial-job
// count; installed before main, so that it holds from the first registry.
std::atomic<s32>* registry_job_shares()
{
    return g_entities ? &g_entities->ser_jobs : nullptr;
}
const bool s_job_shares_installed = (uskeleton::g_job_shares = &registry_job_shares, true);

// Entity values of the animation's variants save as the object's id.
class registry_entity_refs final : public uskeleton::ientity_refs {
public:
    u16 id_of(const uskeleton::variant::entity_ref& object) override
    {
        // A reference whose object has died is saved as 0xFFFF, the "no id" value, which e_find
        // refuses on loading, so it comes back empty.
        const uobject* living = object.get();
        return living ? living->id : 0xFFFF;
    }
    uskeleton::variant::entity_ref find(u16 id) override { return a_find_entity(id); }
};

registry_entity_refs s_entity_refs;
const bool s_entity_refs_installed = (uskeleton::g_entity_refs = &s_entity_refs, true);

} // namespace

// ---- construction -------------------------------------------------------------

entities_core::entities_core()
    : m_hits(queue_reserve), m_triggers(queue_reserve), m_contacts(queue_reserve), m_deaths(0),
      m_reparents(queue_reserve), m_unparents(small_queue_reserve), m_attaches(queue_reserve),
      m_attaches_by_ref(queue_reserve), m_physics_links(small_queue_reserve), m_detaches(queue_reserve),
      m_pending_destroy(queue_reserve)
{
    (void)m_table.reserve(table_reserve);
}

// A death job still waiting would run on a dead registry: blank it, and wait
// for one that already started.
entities_core::~entities_core()
{
    const u32 blanked = remove_ser_task(fastdelegate::MakeDelegate<&entities_core::run_death_job>(this));
    // Blanked jobs never run and so cannot count themselves off; that is done for them here. With
    // three jobs queued and two blanked, the count falls to 1 and the loop below waits for that
    // one only.
    m_death_jobs.fetch_sub(blanked, std::memory_order_relaxed);
    while (m_death_jobs.load(std::memory_order_acquire) != 0)
        help_pool();
    // The table goes last, its objects in id order.
    m_table.clear();
}

void entities_core::disconnect()
{
    m_hits.clear(m_physics_lock);
    m_triggers.clear(m_physics_lock);
    m_contacts.clear(m_physics_lock);
    m_reparents.clear(m_reparent_lock);
    m_unparents.clear(m_unparent_lock);
    m_attaches.clear(m_attach_lock);
    m_attaches_by_ref.clear(m_attach_ref_lock);
    m_physics_links.clear(m_physics_link_lock);
    m_detaches.clear(m_detach_lock);
    // The flags go down after the queues are emptied; left up, deff_actions_pending would go on
    // reporting requests that no longer exist.
    m_physics_pending.store(0, std::memory_order_relaxed);
    m_serial_pending.store(0, std::memory_order_relaxed);
    g_skeleton->on_disconnect();
    for (const object_factory::entry& row : obj_factory())
        row.manager->clear_cache();
}

bool entities_core::map_setup(const char* map, const char* save_name)
{
    rlog("! map_setup: no level can be built for '%s' (save '%s')", map ? map : "",
         save_name ? save_name : "");
    return false;
}

// ---- the table ------------------------------------------------------------------

u32 entities_core::lower_bound(u16 id) const
{
    // The caller holds the table lock. The answer is the first place whose id is not below the
    // wanted one, or the size when there is none, so it serves both as a search result and as an
    // insertion point. For ids 3, 7, 9 and a wanted 7, the range 0..3 shrinks to 0..1, then to
    // 1..1, and the answer is 1.
    u32 low = 0;
    u32 high = m_table.size();
    while (low < high) {
        const u32 middle = (low + high) / 2;
        if (m_table[middle].id < id)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

u32 entities_core::size()
{
    threading::owner_spin_lock::holder hold(table_lock());
    return m_table.size();
}

bool entities_core::e_register(const object_ref& object, u16 id)
{
    uobject* living = object.get();
    if (!living)
        return false;
    living->id = id;
    threading::owner_spin_lock::holder hold(table_lock());
    const u32 at = lower_bound(id);
    // An equal id refuses the newcomer, 0xFFFF included. Inserting at this very place is what
    // keeps the table sorted for the binary search.
    if (at < m_table.size() && m_table[at].id == id)
        return false;
    if (!m_table.insert(at, entry{id, object_ptr(living)})) {
        rlog("! entities: the table is full, object %u is not registered", id);
        return false;
    }
    return true;
}

bool entities_core::e_unregister(const object_ref& object, int keep_loaded)
{
    // This strong reference keeps the object alive through its unloading and the table change,
    // even if another thread drops the table's entry meanwhile.
    object_ptr doomed(object.get());
    if (doomed && !keep_loaded)
        doomed->unload_dynamic();
    if (g_spatial_space)
        g_spatial_space->commit();
    if (!doomed)
        return false;
    object_ptr dropped;
    {
        threading::owner_spin_lock::holder hold(table_lock());
        // Objects without an id share the last key: look for this one.
        u32 at = lower_bound(doomed->id);
        // With two 0xFFFF entries at places 5 and 6 and the second one wanted, the search lands on
        // 5 and this loop steps to 6. It stops at the first different id, so an object that is not
        // in the table is reported as such.
        while (at < m_table.size() && m_table[at].id == doomed->id && m_table[at].object != doomed)
            ++at;
        if (at == m_table.size() || m_table[at].id != doomed->id)
            return false;
        dropped = std::move(m_table[at].object);
        m_table.erase(at);
    }
    // The object dies with the last of `doomed` and `dropped`, outside the
    // lock.
    return true;
}

entities_core::object_ref entities_core::e_find(u16 id, const guid*)
{
    return refuses(id) ? object_ref() : e_find_simple(id);
}

entities_core::object_ref entities_core::e_find_simple(u16 id)
{
    threading::owner_spin_lock::holder hold(table_lock());
    const u32 at = lower_bound(id);
    if (at == m_table.size() || m_table[at].id != id)
        return {};
    return object_ref(m_table[at].object.get());
}

bool entities_core::e_id_reserved(u16 id)
{
    // Asks e_find_simple rather than e_find, since the player_loading mode would make a registered
    // ordinary id look unheld.
    return id != no_id && !e_find_simple(id).get();
}

entities_core::object_ref entities_core::e_find(const str_shared& name)
{
    threading::owner_spin_lock::holder hold(table_lock());
    for (const entry& each : m_table) {
        uobject* object = each.object.get();
        if (object->name() == name && !(object->object_flags & object_flag::clone))
            return object_ref(object);
    }
    return {};
}

entities_core::object_ref a_find_entity(u16 id, const guid* identity)
{
    return g_entities ? g_entities->e_find(id, identity) : entities_core::object_ref();
}

gtl::weak_ptr<uobject> uobject_link_base::link(u16 id, const guid* identity)
{
    return a_find_entity(id, identity);
}

// ---- the registry as the character control sees it -----------------------------

namespace {

class control_entities final : public ucharacter::icontrol_entities {
public:
    gtl::weak_ptr<uobject> find(u16 id) override
    {
        return g_entities ? g_entities->e_find(id) : entities_core::object_ref();
    }
    void register_controller_hit(const gtl::weak_ptr<uobject>& moving, const gtl::weak_ptr<uobject>& other) override
    {
        // A full queue drops the contact; the caller is not told.
        if (g_entities)
            (void)g_entities->register_controller_hit(moving, other);
    }
};

control_entities s_control_entities;

} // namespace

// Constant initialization sets this pointer before any dynamic initializer runs, so other files'
// static objects never see it null.
constinit ucharacter::icontrol_entities* const g_control_entities = &s_control_entities;

u16 uobject_link_base::id_of(const uobject& object)
{
    return object.id;
}

// ---- serial-job count -----------------------------------------------------------

// Runs one queued job, normal before separate, or yields when none waits.
void entities_core::help_pool()
{
    engine.pool().help();
}

void entities_core::ser_lock(const char* holder)
{
    for (;;) {
        // Must be reset on every turn, because a failed exchange writes the value it saw into it.
        // With two shares held it would become 2, and the next try would then match and replace
        // those shares with -1.
        s32 expected = 0;
        if (ser_jobs.compare_exchange_strong(expected, -1, std::memory_order_acquire, std::memory_order_relaxed))
            break;
        help_pool();
    }
    // Written only once the claim is won, so two lockers never write the name at the same time.
    m_ser_holder = str_shared(holder);
}

void entities_core::ser_unlock(const char*)
{
    // Stores 0 whatever the count was, so only the holder of the sole claim may call this; from
    // anyone else it would wipe out shares still in use.
    ser_jobs.store(0, std::memory_order_release);
}

void entities_core::ser_share(s32 count)
{
    // A plain addition would not do: two shares added to a sole claim of -1 would give 1, which
    // reads as one share. The exchange adds only to a count seen as zero or more, and on failure
    // refreshes the seen value, so the sign is tested again.
    s32 seen = ser_jobs.load(std::memory_order_relaxed);
    for (;;) {
        if (seen < 0) {
            help_pool();
            seen = ser_jobs.load(std::memory_order_relaxed);
        } else if (ser_jobs.compare_exchange_weak(seen, seen + count, std::memory_order_acquire,
                                                  std::memory_order_relaxed)) {
            return;
        }
    }
}

void entities_core::wait_for_ser()
{
    // Nothing is claimed on return, so a new share may appear right afterwards; a caller that
    // needs the state to stay still uses ser_lock. A caller holding a share itself would wait here
    // forever.
    while (ser_jobs.load(std::memory_order_acquire) != 0)
        help_pool();
}

u32 entities_core::remove_ser_task(const fastdelegate::FastDelegate<void()>& job)
{
    return engine.pool().blank(job);
}
