/*
 * Supplies what a plain squad answers when no derived kind overrides it, and decides which
 * concrete manager fills each slot. make returns a squad whose construct has already run, so its
 * caller needs no second step. The create_ methods hand their new manager to made_for together
 * with this squad. update5 then works those managers in a fixed order, with the memory shared
 * before the reactions to explosives and deaths.
 */
#include "ai/brain/base_group_brain_unit.h"

#include "ai/memory/object_manager.h"
#include "objects/base/uobject.h"

gtl::intrusive_ptr<brain_unit_group> base_group_brain_unit::make(const str_shared& name)
{
    gtl::intrusive_ptr<brain_unit_group> squad(new base_group_brain_unit(name));
    squad->construct();
    return squad;
}

bool base_group_brain_unit::visible(const squad_member& member, uobject* obj) const
{
    return memory().visible(member.object.get(), obj) != 0;
}

bool base_group_brain_unit::alive(const squad_member& member, uobject* obj) const
{
    (void)member;
    return obj && obj->is_alive();
}

bool base_group_brain_unit::force_detect_corpse(const squad_member& member, uobject* obj) const
{
    (void)member, (void)obj;
    return false;
}

void base_group_brain_unit::update5()
{
    brain_unit_group::update5();
    memory().share_data();
    explosives().react_on_explosives();
    corpses().react_on_member_death();
}

bool base_group_brain_unit::approve_pos(base_brain_unit* member, const _vector& pos)
{
    (void)member, (void)pos;
    return true;
}

float base_group_brain_unit::best_revolve_dir(base_brain_unit* member, const _vector& centre)
{
    (void)member, (void)centre;
    return 1;
}

void base_group_brain_unit::sync_role(base_brain_unit* member)
{
    (void)member;
}

agent_manager_memory* base_group_brain_unit::create_memory_manager()
{
    return made_for(this, new plain_squad_memory);
}

agent_manager_member* base_group_brain_unit::create_member_manager()
{
    return made_for(this, new agent_manager_member);
}

agent_manager_location* base_group_brain_unit::create_location_manager()
{
    return made_for(this, new agent_manager_location);
}

agent_manager_corpse* base_group_brain_unit::create_corpse_manager()
{
    return made_for(this, new agent_manager_corpse);
}

agent_manager_explosive* base_group_brain_unit::create_explosive_manager()
{
    return made_for(this, new base_agent_manager_explosive);
}

u32 base_agent_manager_explosive::calc_interval(uobject* explosive, u32 fuse_end) const
{
    const u32 now = memory_now();
    // The comparison comes before the subtraction because both times are unsigned: a fuse ending
    // at 5000 leaves 800 at time 4200, while at 5000 or later the answer is 0 instead of a
    // wrapped, huge interval.
    return explosive && fuse_end != squad_explosives::no_fuse && fuse_end > now ? fuse_end - now : 0;
}
