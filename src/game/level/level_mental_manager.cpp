/*
 * Every report, removal and plain recomputation goes through process_npcs, which walks the whole
 * list under m_lock, stores the result in m_current and compares it with m_notified. Only a
 * difference seen by a notifying call moves m_notified and reaches the listeners, after the lock
 * is released. A silent update therefore leaves the two states apart until a later notifying call
 * compares them again.
 */
#include "game/level/level_mental_manager.h"

#include "game/level/trigger_level_mental.h"
#include "objects/base/base_npc.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/level/igame_level.h"

namespace {

bool has_mental_flag(uobject* object)
{
    base_npc* npc = object ? object->dcast_base_npc() : nullptr;
    return npc && npc->level_mental;
}

bool takes_part(uobject* object)
{
    return object && object->is_alive() && has_mental_flag(object);
}

bool destroying_everything()
{
    return g_entities && g_entities->destroying_all.load(std::memory_order_acquire) != 0;
}

} // namespace

void level_mental_manager::process_mental(const object_ref& npc, int state, int flag)
{
    uobject* object = npc.get();
    if (!object || (g_level && g_level->controlled_entity() == object) || !has_mental_flag(object))
        return;
    // The result is also true while the registry destroys everything, so no entry is appended
    // during that time.
    if (process_npcs(npc, walk_op::set_state, state, flag == 0))
        return;
    {
        threading::owner_spin_lock::holder hold(m_lock);
        (void)grown(m_npcs.push_back(excluded_npc{npc, state}), "level mental npcs");
    }
    // The new entry counts only once a walk has seen it. This walk also drops it again if the NPC
    // is already dead, which has_mental_flag does not test.
    update(1);
}

void level_mental_manager::update(int notify)
{
    process_npcs(object_ref(), walk_op::keep, 0, notify != 0);
}

void level_mental_manager::process_remove(const object_ref& npc)
{
    // With the object gone or its flag cleared no walk starts here; the stale entry goes at the
    // next one.
    if (has_mental_flag(npc.get()))
        process_npcs(npc, walk_op::remove, 0, true);
}

void level_mental_manager::reset()
{
    threading::owner_spin_lock::holder hold(m_lock);
    m_current = no_state;
    m_notified = no_state;
    m_npcs.clear();
}

void level_mental_manager::add_listener(vs::trigger_level_mental* listener)
{
    for (vs::trigger_level_mental* each : m_listeners)
        if (each == listener)
            return;
    (void)grown(m_listeners.push_back(listener), "level mental listeners");
}

void level_mental_manager::remove_listener(vs::trigger_level_mental* listener)
{
    for (u32 i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i] == listener) {
            m_listeners.erase(i);
            return;
        }
}

bool level_mental_manager::process_npcs(const object_ref& npc, walk_op op, int state, bool notify)
{
    if (destroying_everything())
        return true;
    bool found = false;
    int told_old = no_state;
    int told_new = no_state;
    bool tell = false;
    {
        threading::owner_spin_lock::holder hold(m_lock);
        m_current = walk(npc, op, state, found);
        if (notify && m_current != m_notified) {
            told_old = m_notified;
            told_new = m_current;
            // Moved under the lock, so that two threads reporting together cannot both tell the
            // same change.
            m_notified = m_current;
            tell = true;
        }
    }
    if (tell)
        notify_listeners(told_old, told_new);
    return found;
}

int level_mental_manager::walk(const object_ref& npc, walk_op op, int state, bool& found)
{
    const uobject* wanted = npc.get();
    // Starting from 0 and not from no_state, an empty list gives 0: after reset() a notifying walk
    // with nobody listed tells (255, 0).
    int highest = 0;
    for (u32 i = 0; i < m_npcs.size();) {
        excluded_npc& entry = m_npcs[i];
        uobject* object = entry.npc.get();
        if (!takes_part(object)) {
            // The index stays, because the last entry now sits at i and must be tested too. With
            // states 1, 3, 2 and the first NPC dead, 2 moves to place 0, then 3 is read, and the
            // result is 3.
            m_npcs.erase_fast(i);
            continue;
        }
        if (wanted && object == wanted) {
            found = true;
            if (op == walk_op::remove) {
                m_npcs.erase_fast(i);
                continue;
            }
            if (op == walk_op::set_state)
                entry.state = state;
        }
        highest = entry.state > highest ? entry.state : highest;
        ++i;
    }
    return highest;
}

void level_mental_manager::notify_listeners(int old_state, int new_state)
{
    // A listener may unsubscribe while it is told.
    u_hvector<vs::trigger_level_mental*, 8> current;
    for (vs::trigger_level_mental* listener : m_listeners)
        if (!grown(current.push_back(listener), "level mental listeners"))
            break;
    for (vs::trigger_level_mental* listener : current)
        listener->trigger(u8(old_state), u8(new_state));
}
