#pragma once
// lurker_group_brain_unit: the squad of the lurkers of one group name, made
// by a member brain's create_group when the squad forms. It carries no
// data: it exists so that one lurker (the visual scripts' state action,
// lurker_brain_unit::vs_state) can set the state of every lurker in it.
// It is the squad's pack brain too (the monster brain reaches its squad
// brain through pack_brain).
//
// Threads: the thread that updates the calling lurker's brain; the squad's
// table is only read (members join and leave on the game thread between
// updates). Each member's state() is a plain write of that brain's
// fields, so the broadcast belongs to the game frame's serial part (a
// visual script's action).

#include "ai/brain/base_group_brain_unit.h"
#include "game/monsters/lurker/lurker.h"

class lurker_group_brain_unit : public base_group_brain_unit {
public:
    using base_group_brain_unit::base_group_brain_unit;

    base_group_brain_unit* pack_brain() override { return this; }
    lurker_group_brain_unit* is_lurker_group_brain() override { return this; }
    // Every member that is a lurker entity gets `s` through its brain's
    // state(), in table order; other members and empty entries are skipped.
    void broadcast_state(lurker::e_state s) const;
};
