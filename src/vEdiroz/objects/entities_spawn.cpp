// Bringing objects into the registry and taking them out: spawning by ids,
// objects without an id, and the deferred destruction that the main thread
// collects every serial frame.

#include "core/log/log.h"
#include "game/level/igame_level.h"
#include "network/net_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/objects/entities_core.h"
#include "vEdiroz/objects/parent_context.h"
#include "vEdiroz/objects/uobject.h"

namespace {

// The player, its hands or its knife while a single-player level runs.
const char* refusal_of(const uobject& object)
{
    // Refusals apply only offline, with a player present and at least five frames run: at frames 4
    // even the player may be queued, at 5 it may not.
    if (engine.network_mode != 0 || !g_level || g_level->frames < 5 || !g_level->player())
        return nullptr;
    if (&object == g_level->player())
        return "#!trying to destroy player while in-game";
    if (object.is_players_hands() || object.is_players_knife())
        return "#!trying to destroy player's hands/knife while player exists";
    return nullptr;
}

} // namespace

entities_core::object_ref entities_core::e_spawn(u16 version, u32 class_id, u32 static_id, u16 id, u16 parent_id,
                                                 const str_shared& point, const matrix_43T& offset,
                                                 const str_shared& name, u_archive& record, bool, bool, int attach0,
                                                 int attach1)
{
    // The counted pointer keeps the new object alive until spawn_made has returned; a failed
    // creation gives the caller an empty reference.
    const object_ptr object = make_world_object(class_id, static_id, id);
    if (!object)
        return {};
    return spawn_made(object, version, spawn_record{class_id, static_id, point, id, parent_id, offset}, name, record,
                      attach0, attach1);
}

void entities_core::e_append_no_id(const object_ref& object)
{
    uobject* living = object.get();
    if (!living)
        return;
    // The entry holds a counted pointer, so the table itself keeps an object without an id alive.
    // Its no_id is shared by such entries and cannot serve as a lookup key.
    threading::owner_spin_lock::holder hold(m_table_lock);
    if (!m_table.push_back(entry{no_id, object_ptr(living)}))
        rlog("! entities: the table is full, %s is not kept", living->name().c_str());
}

// ---- destruction ------------------------------------------------------------------

void entities_core::e_destroy(const object_ref& object, int local_only)
{
    uobject* living = object.get();
    // Set before the exits below, so the flag records that destruction was asked for, not that the
    // object was queued.
    if (living)
        living->object_flags |= object_flag::destroy_requested;
    const bool everything = destroying_all.load(std::memory_order_relaxed) != 0;
    // In a network session the request for a non-dynamic object is only sent out here, and nothing
    // is queued locally. A local_only call or a running teardown of everything skips this and goes
    // straight to e_destroy_net.
    if (!local_only && !everything && living && engine.network_mode != 0 && !living->is_dynamic()) {
        if (unet)
            unet->send_destroy(object, living->name(), false);
        return;
    }
    if (!local_only && !everything && !living)
        return;
    e_destroy_net(object);
}

void entities_core::e_destroy_net(const object_ref& object)
{
    uobject* living = object.get();
    if (!living)
        return;
    // The teardown of everything lifts the refusal; otherwise the player and its hands or knife
    // would survive it.
    if (!destroying_all.load(std::memory_order_relaxed)) {
        if (const char* refusal = refusal_of(*living)) {
            rlog("%s", refusal);
            // A refused object is only cut loose from its parent; it stays registered and is not
            // queued.
            living->set_parent(object_ref(), parent_context{});
            return;
        }
    }
    // The queue holds weak references: it does not keep the object alive, and queuing unregisters
    // nothing. That waits for e_garbage_collect.
    object_ref queued = object;
    (void)m_pending_destroy.add(m_destroy_lock, std::move(queued), "destroy");
}

void entities_core::e_destroy_soft(const object_ref& object)
{
    // Only announces the soft destruction, marked by the last argument; the local object is left
    // as it is.
    if (uobject* living = object.get(); living && unet)
        unet->send_destroy(object, living->name(), true);
}

void entities_core::e_destroy_soft_net(const object_ref& object)
{
    // A counted pointer is needed here, because e_unregister may drop the table's reference and
    // the object is still used afterwards.
    const object_ptr living(object.get());
    if (!living)
        return;
    if (unet)
        unet->relevant_unregister(object);
    // The order matters: the object leaves the table under its old id, then loses the id, then
    // comes back as an entry without one.
    e_unregister(object, 1);
    living->id = no_id;
    e_append_no_id(object);
    const bool collect_now = engine.network_mode == 0 || destroying_all.load(std::memory_order_relaxed) != 0;
    // When collect_now is true, on_soft_destroy is not called at all. Otherwise a true answer from
    // it keeps the object out of the queue for now.
    if (collect_now || !living->on_soft_destroy())
        e_destroy_net(object);
}

void entities_core::e_garbage_collect()
{
    // Swapped out in batches, so that objects queued while collecting are
    // collected in this call too, in the order they were queued.
    for (;;) {
        // For example, the first batch is A and B, and unregistering A queues C: the next take
        // returns C, and the empty one after it ends the loop. Each batch is handed back to the
        // queue, the empty one too.
        u_vector<object_ref> batch = m_pending_destroy.take(m_destroy_lock);
        if (batch.empty()) {
            m_pending_destroy.give_back(m_destroy_lock, std::move(batch));
            return;
        }
        for (const object_ref& doomed : batch)
            if (doomed.get())
                e_unregister(doomed, 0);
        m_pending_destroy.give_back(m_destroy_lock, std::move(batch));
    }
}

void entities_core::e_destroy()
{
    // Helps the task pool until it is idle, so that the jobs already queued have finished before
    // objects start to go.
    while (!engine.pool().idle())
        help_pool();
    u_vector<object_ref> all;
    {
        // The table is copied to weak references under its lock, and the lock is released before
        // anything is destroyed, since unregistering changes the table being walked.
        threading::owner_spin_lock::holder hold(m_table_lock);
        if (!all.reserve(m_table.size()))
            rlog("! entities: no memory to destroy every object");
        for (const entry& each : m_table)
            (void)all.push_back(object_ref(each.object.get()));
    }
    // Stays set through the collection as well, so destructions requested by dying objects also
    // skip the network and the refusals.
    destroying_all.store(1, std::memory_order_relaxed);
    for (const object_ref& each : all) {
        // Only objects without a living parent are queued here; one whose parent has already died
        // counts as such.
        uobject* living = each.get();
        if (living && !living->parent.get())
            e_destroy_net(each);
    }
    e_garbage_collect();
    destroying_all.store(0, std::memory_order_relaxed);
}
