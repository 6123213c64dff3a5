/*
 * Gives the monster brain its own default task and a squad name that path search consults.
 * pathfind_collision stores the name, check_pathfind_agent compares each agent's squad with it,
 * and the name is saved with the brain.
 */
#include "game/monsters/big_mother/big_mother_brain_unit.h"

#include <memory>

#include "ai/squads/brain_unit_group.h"
#include "core/archive/u_archive.h"
#include "game/monsters/big_mother/big_mother_scripted_task.h"

namespace {

const str_shared& squad_name_of(const uobject* object)
{
    // The function returns a reference, so the empty fallback has to outlive the call.
    static const str_shared none;
    const base_brain_unit* brain = object ? object->base_brains() : nullptr;
    const brain_unit_group* squad = brain ? brain->group_ptr() : nullptr;
    return squad ? squad->name : none;
}

} // namespace

void big_mother_brain_unit::construct(uobject* self, ground::holder* holder)
{
    // A task already in the slot is kept; the slot is filled before the base construction runs.
    if (!default_task())
        default_task(std::make_unique<big_mother_scripted_task>());
    monster_brain_unit::construct(self, holder);
}

void big_mother_brain_unit::load_active(u_archive& in, u16 version)
{
    monster_brain_unit::load_active(in, version);
    pf_collision_disable = in.r_str(0, "_pf_collision_disable");
}

void big_mother_brain_unit::save_active(u_archive& out)
{
    monster_brain_unit::save_active(out);
    out.w_str(0, "_pf_collision_disable", "stringz", pf_collision_disable);
}

bool big_mother_brain_unit::can_be_in_group(brain_unit_group& squad) const
{
    return squad.members().size() == 0;
}

void big_mother_brain_unit::pathfind_collision(const gtl::weak_ptr<uobject>& object)
{
    const uobject* live = object.get();
    // The name is taken once, so a later squad change of the object is not followed. A null or
    // dead object, or one without a squad, stores an empty name, which ends the exemption.
    pf_collision_disable = live && live->is_alive() ? squad_name_of(live) : str_shared();
}

bool big_mother_brain_unit::check_pathfind_agent(const uobject& owner) const
{
    if (!monster_brain_unit::check_pathfind_agent(owner))
        return false;
    // An empty name matches no squad: a brain without one is weighed.
    const str_shared& squad = squad_name_of(&owner);
    return pf_collision_disable.size() == 0 || squad != pf_collision_disable;
}
