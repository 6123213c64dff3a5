/*
 * Keeps one aggressor per pack as a member index behind a mutex. Members call sync_role to claim
 * the free role or learn their own, while a hand-over or a death only changes the index, which
 * takes effect at each member's next sync.
 */
#include "game/monsters/ziruver/ziruver_group_brain_unit.h"

#include "ai/brain/base_brain_unit.h"
#include "game/monsters/ziruver/ziruver_brain_unit.h"

namespace {

u32 index_of(brain_unit_group& pack, const base_brain_unit* member)
{
    return member ? pack.members().index_of(member->owner()) : agent_manager_member::no_index;
}

} // namespace

bool ziruver_group_brain_unit::approve_pos(base_brain_unit* member, const _vector& pos)
{
    (void)member, (void)pos;
    return true;
}

float ziruver_group_brain_unit::best_revolve_dir(base_brain_unit* member, const _vector& centre)
{
    (void)centre;
    // Neighbouring members circle in opposite directions: index 0 gets 1, index 1 gets -1.
    return (index_of(*this, member) & 1u) != 0 ? -1.0f : 1.0f;
}

u32 ziruver_group_brain_unit::aggressor() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_aggressor;
}

void ziruver_group_brain_unit::sync_role(base_brain_unit* member)
{
    monster_brain_unit* monster_brain = member ? member->is_monster_brains() : nullptr;
    ziruver_brain_unit* brain = monster_brain ? monster_brain->is_ziruver_brains() : nullptr;
    const u32 index = index_of(*this, member);
    if (!brain || index == agent_manager_member::no_index)
        return;
    const bool hunting = brain->enemy.get() != nullptr;
    bool aggressive = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The role is freed before it is claimed, so a stale index or a holder without an enemy
        // does not block the claim just below.
        if (m_aggressor >= members().size() || (m_aggressor == index && !hunting))
            m_aggressor = none;
        if (m_aggressor == none && hunting && brain->can_be_aggressive())
            m_aggressor = index;
        aggressive = m_aggressor == index;
    }
    // The role is written after the lock is released, from the answer taken under it.
    brain->role(aggressive ? monster_brain_unit::role_aggressive
                           : hunting ? monster_brain_unit::role_passive : monster_brain_unit::role_default);
}

void ziruver_group_brain_unit::member_died(const base_brain_unit* member)
{
    const u32 index = index_of(*this, member);
    std::lock_guard<std::mutex> guard(m_lock);
    if (index != agent_manager_member::no_index && index == m_aggressor)
        m_aggressor = none;
}

void ziruver_group_brain_unit::select_aggressor(const gtl::weak_ptr<uobject>& enemy, int kind, const char* reason)
{
    (void)enemy, (void)kind, (void)reason;
    const u32 count = members().size();
    std::lock_guard<std::mutex> guard(m_lock);
    if (count < 2)
        return;
    // With three members, 2 wraps to 0; an index outside the pack also starts at 0.
    m_aggressor = m_aggressor >= count ? 0 : (m_aggressor + 1) % count;
}
