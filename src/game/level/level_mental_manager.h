#pragma once
// level_mental_manager: folds the mental states of the level's NPCs into one
// level-wide state, the highest state of any NPC that takes part, and tells
// the subscribed script triggers each change as (old, new).
//
// An NPC takes part while it is alive, is not the controlled object and has
// base_npc::level_mental set. NPC brains report their states
// (process_mental) and take their NPC out (process_remove); every walk of
// the list drops the entries whose NPC no longer takes part, so the level
// state falls when an NPC dies without telling. Removal moves the last
// entry into the freed place: the list has no order.
//
// Both states start at 255 ("none yet"), so the first notifying
// recomputation after construction or reset() tells the listeners
// (255, state).
//
// Threads: any thread may report. The NPC list is guarded by an owner-thread
// lock (the id of the holding thread, never 0), so a thread that holds it
// may re-enter the manager; listeners are called outside the lock. The
// listener list belongs to the game thread (triggers link and unlink there).

#include "core/containers/u_hvector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/owner_spin_lock.h"
#include "core/types.h"

class uobject;
namespace vs {
class trigger_level_mental;
}

class level_mental_manager {
public:
    using object_ref = gtl::weak_ptr<uobject>;
    static constexpr int no_state = 255;

    struct excluded_npc {
        object_ref npc;
        int state = no_state;
    };

    // The NPC reports its state. With flag 0 a change of the level state is
    // told at once; with flag 1 an NPC already listed is updated silently
    // (the listeners hear it at the next notifying call). An NPC not listed
    // yet is appended and told at once either way. Nothing for an empty
    // reference, the controlled object or an NPC that does not take part.
    void process_mental(const object_ref& npc, int state, int flag);
    // Recomputes the level state; tells a change when notify is not 0.
    void update(int notify);
    // Takes the NPC's entry out and tells a change.
    void process_remove(const object_ref& npc);
    // Both states 255, the list empty (a saved game is applied).
    void reset();

    // The level state after the last recomputation.
    int state() const { return m_current; }
    u32 npc_count() const { return m_npcs.size(); }

    // Game thread: a trigger subscribes when it links (at most once) and
    // unsubscribes when it unlinks.
    void add_listener(vs::trigger_level_mental* listener);
    void remove_listener(vs::trigger_level_mental* listener);

private:
    enum class walk_op { set_state, keep, remove };

    // The walk behind every operation; true when the NPC was found (or the
    // registry is destroying every entity, when nothing changes).
    bool process_npcs(const object_ref& npc, walk_op op, int state, bool notify);
    // The level state of the list, dropping entries that no longer take part.
    int walk(const object_ref& npc, walk_op op, int state, bool& found);
    void notify_listeners(int old_state, int new_state);

    u_hvector<vs::trigger_level_mental*, 4> m_listeners;
    int m_current = no_state;
    int m_notified = no_state;
    threading::owner_spin_lock m_lock;
    u_hvector<excluded_npc, 20> m_npcs;
};
