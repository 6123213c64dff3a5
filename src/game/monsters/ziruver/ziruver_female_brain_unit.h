#pragma once
// ziruver_female_brain_unit: the ziruver female's brain, the monster brain
// with her five action tasks (ziruver_female_actions.h) before the default
// task, each built with one repetition and its action index. Her state
// (2 and 3 are the fighting states, in which actions may start) and her
// anchor cover (the cover she fights from) are what the tasks read; her
// turn task and the rules that set the state and the anchor belong to her
// behaviour and are not here yet: a level script or a test sets them.
//
//   body.brain(std::make_unique<ziruver_female_brain_unit>());   // _construct
//
// Threads: the thread that updates the brain, like the monster brain.

#include "game/monsters/monster_brain_unit.h"
#include "game/monsters/ziruver/ziruver_female_actions.h"

class ziruver_female_brain_unit : public monster_brain_unit {
public:
    // The fighting states: she fights toward the enemy's positive yaw in
    // the one and its negative yaw in the other.
    static constexpr u32 state_pos_side = 2, state_neg_side = 3;

    action_melee_task melee_task;
    action_roar_task roar_task;
    action_range_task range_task;
    action_lookout_task lookout_task;
    action_wait_task wait_task;
    u32 state = 0;
    gtl::weak_ptr<ucover::cover> anchor_cover;

    ziruver_female_brain_unit* is_ziruver_female_brains() override { return this; }
    bool fighting() const { return state == state_pos_side || state == state_neg_side; }
    // The five action tasks, then the monster brain's.
    void add_tasks() override;
};
