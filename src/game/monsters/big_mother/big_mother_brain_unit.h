#pragma once
// big_mother_brain_unit: the big mother's brain, a monster brain that
//
//   - fights at a melee distance of 2 m and needs no push check;
//   - may be told (the level script's path-collision action) to let the
//     members of one squad through: her path search does not weigh them as
//     agents (pathfind_collision, check_pathfind_agent);
//   - joins only a squad that has no members yet, and leads any;
//   - chooses her scripts through big_mother_scripted_task.
//
//   body.brain(std::make_unique<big_mother_brain_unit>());   // big_mother::_construct
//   brain->pathfind_collision(object_ref(squad_member));
//
// Threads: the brain's thread (its update, the route filter it feeds);
// the script action sets the squad name on the game thread, between
// updates.

#include "game/monsters/monster_brain_unit.h"

class big_mother_brain_unit : public monster_brain_unit {
public:
    static constexpr float melee_dist = 2.0f;

    // The squad whose members her path search lets through; empty: none.
    str_shared pf_collision_disable;

    // A big_mother_scripted_task in the empty default-task slot, then the
    // monster brain's construction.
    void construct(uobject* object, ground::holder* holder) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    float optimal_melee_dist(const gtl::weak_ptr<uobject>& target) const override
    {
        return (void)target, melee_dist;
    }
    bool can_be_in_group(brain_unit_group& squad) const override;
    base_group_brain_unit* is_valid_group_brain(base_group_brain_unit* group) const override { return group; }

    // The squad of the live object's brain is let through; none clears it.
    void pathfind_collision(const gtl::weak_ptr<uobject>& object);
    bool check_pathfind_agent(const uobject& owner) const override;
};
