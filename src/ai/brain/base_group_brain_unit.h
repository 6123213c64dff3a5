#pragma once
// base_group_brain_unit: the squad brain of a monster pack, a squad
// (brain_unit_group) that also answers its members' brains while they
// circle and approach their enemy. The pack kinds (the watchman's and the
// others) make their squads of it; a plain squad answers no pack brain
// (brain_unit_group::pack_brain null), and a member that needs one goes
// without (its group parts fail with "no group").
//
// Threads: the game thread that updates the members, as for the squad.

#include "ai/memory/brain_unit_group.h"
#include "core/math/vector.h"

class base_brain_unit;
class ziruver_group_brain_unit;

class base_group_brain_unit : public brain_unit_group {
public:
    using brain_unit_group::brain_unit_group;

    base_group_brain_unit* pack_brain() override { return this; }
    // Whether `member` may stand at `pos`.
    virtual bool approve_pos(base_brain_unit* member, const _vector& pos) = 0;
    // The signed factor of the side `member` circles `centre` on.
    virtual float best_revolve_dir(base_brain_unit* member, const _vector& centre) = 0;
    // Assigns the member's squad role (base_brain_unit::role).
    virtual void sync_role(base_brain_unit* member) = 0;
    // The cast to the ziruvers' pack.
    virtual ziruver_group_brain_unit* is_ziruver_group_brain() { return nullptr; }
};
