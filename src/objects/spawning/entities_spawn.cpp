// Bringing objects into the registry and taking them out: spawning by ids,
// objects without an id, and the deferred destruction that the main thread
// collects every serial frame.

#include "core/log/log.h"
#include "network/net_core.h"
#include "objects/base/net_relevance.h"
#include "objects/base/parent_context.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The player, its hands or its knife while a single-player level runs.
const char* refusal_of(const uobject& object)
{
    // Null means the object may be destroyed. Nothing is refused in a network game, without a
    // level or a player, or during a level's first five frames (counts 0 to 4).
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
    // Does not claim the id: the caller must have done so, as e_init does, and must release it if
    // an empty reference comes back.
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
    // The entry is appended instead of being looked up by id, because any number of objects may
    // share no_id. The lock covers the push, which may move the whole table.
    threading::owner_spin_lock::holder hold(table_lock());
    if (!m_table.push_back(entry{no_id, object_ptr(living)}))
        rlog("! entities: the table is full, %s is not kept", living->name().c_str());
}

// ---- destruction ------------------------------------------------------------------

void entities_core::e_destroy(const object_ref& object, int local_only)
{
    // Marks the object, then decides who destroys it. In a network game a non-dynamic object is
    // only announced with send_destroy and not queued here. With local_only set, during a full
    // teardown, in single player or for dynamic objects it goes straight to e_destroy_net.
    uobject* living = object.get();
    if (living)
        living->object_flags |= object_flag::destroy_requested;
    const bool everything = destroying_all.load(std::memory_order_relaxed) != 0;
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
    // The refusals are skipped while everything is being destroyed; otherwise the player and its
    // hands would survive e_destroy.
    if (!destroying_all.load(std::memory_order_relaxed)) {
        if (const char* refusal = refusal_of(*living)) {
            rlog("%s", refusal);
            // A refused object is detached from its parent and otherwise stays in the world.
            living->set_parent(object_ref(), parent_context{});
            return;
        }
    }
    // Only queues the object. It leaves the table in e_garbage_collect, so references and table
    // entries remain valid for the rest of the frame's work. The copy is needed because the
    // argument is const and the queue takes its entry by move.
    object_ref queued = object;
    (void)m_pending_destroy.add(m_destroy_lock, std::move(queued), "destroy");
}

void entities_core::e_destroy_soft(const object_ref& object)
{
    // Nothing is changed on this machine: the call only sends the request, and without a network
    // object it does nothing. The local part is e_destroy_soft_net.
    if (uobject* living = object.get(); living && unet)
        unet->send_destroy(object, living->name(), true);
}

void entities_core::e_destroy_soft_net(const object_ref& object)
{
    // An owning pointer, since the object is out of the table between e_unregister and
    // e_append_no_id, and nothing else here would keep it alive.
    const object_ptr living(object.get());
    if (!living)
        return;
    net_relevant_unregister(object);
    e_unregister(object, 1);
    // From here the object lives on without an id, back in the table under no_id, and messages
    // naming the old id no longer reach it.
    living->id = no_id;
    e_append_no_id(object);
    const bool collect_now = engine.network_mode == 0 || destroying_all.load(std::memory_order_relaxed) != 0;
    // on_soft_destroy is asked only in a network game that isn't being torn down. If it returns
    // true, the object is not queued here and lives on; false queues it at once.
    if (collect_now || !living->on_soft_destroy())
        e_destroy_net(object);
}

void entities_core::e_garbage_collect()
{
    // Swapped out in batches, so that objects queued while collecting are
    // collected in this call too, in the order they were queued.
    for (;;) {
        // take needs the lock only for the swap, so unregistering runs without it and destructors
        // may queue further objects. Those are found on the next turn, and the loop ends at the
        // first empty batch.
        u_vector<object_ref> batch = m_pending_destroy.take(m_destroy_lock);
        if (batch.empty()) {
            m_pending_destroy.give_back(m_destroy_lock, std::move(batch));
            return;
        }
        // Tested at each one's turn, because unregistering an earlier object may have ended this
        // one too.
        for (const object_ref& doomed : batch)
            if (doomed.get())
                e_unregister(doomed, 0);
        m_pending_destroy.give_back(m_destroy_lock, std::move(batch));
    }
}

void entities_core::e_destroy()
{
    // Waits for running tasks by helping with them, since they may still use objects that are
    // about to go.
    while (!engine.pool().idle())
        help_pool();
    // The references are copied under the lock and worked on after it is released: destroying
    // changes the table, which must not happen while it is being walked.
    u_vector<object_ref> all;
    {
        threading::owner_spin_lock::holder hold(table_lock());
        if (!all.reserve(m_table.size()))
            rlog("! entities: no memory to destroy every object");
        for (const entry& each : m_table)
            (void)all.push_back(object_ref(each.object.get()));
    }
    // Must be set before the first e_destroy_net and stay set through the collection, as destroy
    // calls made meanwhile by dying objects also look at it. It lifts the refusals and stops
    // requests from going to the network.
    destroying_all.store(1, std::memory_order_relaxed);
    for (const object_ref& each : all) {
        uobject* living = each.get();
        // Only topmost objects are queued; those with a living parent are left to it.
        if (living && !living->parent.get())
            e_destroy_net(each);
    }
    e_garbage_collect();
    destroying_all.store(0, std::memory_order_relaxed);
}

// ---- spawning under chosen ids ---------------------------------------------------

entities_core::object_ref entities_core::e_spawn(u16 version, u_archive& record, int ordinary_only, int, u16 wanted)
{
    spawn_record head;
    e_load_initial_data(version, head, record);
    // With wanted equal to no_id the record's own id is asked for: a record with id 37 asks for
    // 37, but for 900 if wanted is 900. The id granted may be another one, so it is written into
    // the head before spawning.
    const u16 asked = wanted == no_id ? head.id : wanted;
    const u16 granted = claim_id(asked, ordinary_only);
    if (granted == no_id) {
        rlog("! entities: no id for a record of class %08x", head.class_id);
        return {};
    }
    const object_ptr object = make_world_object(head.class_id, head.static_id, granted);
    if (!object) {
        release_id(granted);
        return {};
    }
    head.id = granted;
    const object_ref spawned = spawn_made(object, version, head, str_shared(), record, 0, 0);
    // Only a spawn under an id chosen by the caller is marked as a clone; one that asked for the
    // id in its record is not.
    if (spawned.get() && wanted != no_id)
        object->object_flags |= object_flag::clone;
    return spawned;
}

entities_core::object_ref entities_core::e_init(u_vector<object_ref>& out, u16 version, u32 class_id, u32 static_id,
                                                u16 parent_id, const str_shared& point, const matrix_43T& offset,
                                                const str_shared& name, const _matrix* transform, u_archive& record,
                                                bool, bool, bool, u16 id, int attach0, int attach1)
{
    // The id is claimed first, as the object is made with it, and is released again if the spawn
    // fails.
    const u16 granted = claim_id(id, 1);
    if (granted == no_id) {
        rlog("! entities: no id for %s", name.c_str());
        return {};
    }
    const object_ref spawned = e_spawn(version, class_id, static_id, granted, parent_id, point, offset, name, record,
                                       false, false, attach0, attach1);
    uobject* living = spawned.get();
    if (!living) {
        release_id(granted);
        return {};
    }
    // Comes after the spawn, so it overrides the placement loaded from the record. A null
    // transform keeps the loaded one.
    if (transform)
        living->force_transform(*transform, 0);
    list_object(out, spawned);
    return spawned;
}

// Makes an object without an id and without a record: it is named, placed and listed, but nothing
// is loaded. The local owning pointer keeps it alive until e_append_no_id has put it in the table.
entities_core::object_ref entities_core::e_init_dynamic(u_vector<object_ref>& out, u16, u32 class_id, u32 static_id,
                                                        const str_shared& name, const _matrix* transform)
{
    const object_ptr object = make_world_object(class_id, static_id, no_id);
    if (!object)
        return {};
    const object_ref ref(object.get());
    if (name.size() > 0)
        object->name(name);
    object->id = no_id;
    if (transform)
        object->force_transform(*transform, 0);
    list_object(out, ref);
    e_append_no_id(ref);
    return ref;
}

void entities_core::e_change_id(const object_ref& object, u16 wanted, const guid*, int player)
{
    // Holds the object while it is out of the table; e_unregister drops the table's own entry.
    const object_ptr living(object.get());
    if (!living)
        return;
    const u16 old = living->id;
    // Unregistering comes before the claim, so if no new id is to be had, the old one can be
    // claimed again below.
    e_unregister(object, 1);
    u16 granted = player ? claim_player_id(wanted) : claim_id(wanted, 1);
    if (granted == no_id) {
        rlog("! entities: no new id for %s, it keeps %u", living->name().c_str(), old);
        granted = claim_id(old, old >= player_ids);
    }
    if (!e_register(object, granted))
        rlog("! entities: id %u is taken, %s leaves the table", granted, living->name().c_str());
}

void entities_core::correct_players_ids(const object_ref& object, u_vector<object_ref>& changed, id_map& map,
                                        int player_mode)
{
    uobject* living = object.get();
    if (!living)
        return;
    const u16 old = living->id;
    // player_ids is the border: a nonzero player_mode moves ids from there up, except no_id, and
    // zero moves those below it. An object on the other side keeps its id, but its children are
    // still visited.
    const bool moves = player_mode ? old >= player_ids && old != no_id : old < player_ids;
    if (moves) {
        e_change_id(object, 0, nullptr, player_mode);
        // living->id is read after the change, so the map leads from the old id to the one really
        // granted.
        map.get(old) = living->id;
        if (!changed.push_back(object))
            rlog("! entities: the changed list is full, %s is not listed", living->name().c_str());
    }
    // Walks a copy of the child list, as changing an id takes the child out of the table and puts
    // it back during the loop.
    for (const object_ref& child : children_of(*living))
        correct_players_ids(child, changed, map, player_mode);
}

u_vector<entities_core::object_ref> entities_core::children_of(const uobject& object)
{
    u_vector<object_ref> children;
    // A failed reserve is only logged; the pushes below still add what fits, so the result may be
    // shorter than the real list.
    if (!children.reserve(object.children.size()))
        rlog("! entities: no memory to list the children of %s", object.name().c_str());
    for (const object_ref& child : object.children)
        (void)children.push_back(child);
    return children;
}

// Gathers descendants, not the object itself, each parent before its children. A dynamic child is
// skipped with everything below it.
void entities_core::e_collect_recursive_player(const uobject& object, u_vector<object_ref>& out, int player_mode)
{
    for (const object_ref& ref : object.children) {
        const uobject* child = ref.get();
        if (!child || child->is_dynamic())
            continue;
        // Nonzero player_mode takes ids below player_ids, zero takes those from player_ids up. A
        // child that doesn't match is not listed, yet its own children are still searched.
        if ((child->id < player_ids) == (player_mode != 0))
            (void)out.push_back(ref);
        e_collect_recursive_player(*child, out, player_mode);
    }
}
