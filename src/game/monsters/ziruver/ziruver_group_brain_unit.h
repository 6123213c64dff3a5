#pragma once
// ziruver_group_brain_unit: the pack of the ziruvers of one squad, made by
// a member brain's create_group when the squad forms. One member with an
// enemy at a time is the aggressor, the others circle passively; an
// aggressor that holds aloof after its fighting time hands the role on
// (select_aggressor) to the next member in table order. A member takes the
// free role at its own synchronisation when it has an enemy and may be
// aggressive, and gives it up when it has lost its enemy or died. Every position
// is approved and the members circle on alternate sides by their index.
//
// Threads: the members' brain updates (task-pool workers) call sync_role
// and select_aggressor; the aggressor's index is kept under the pack's own
// lock, and each member changes only its own role; the squad's table is
// only read (members join and leave on the game thread between updates).

#include <mutex>

#include "ai/brain/base_group_brain_unit.h"
#include "core/memory/intrusive_ptr.h"

class uobject;

class ziruver_group_brain_unit : public base_group_brain_unit {
public:
    using base_group_brain_unit::base_group_brain_unit;

    base_group_brain_unit* pack_brain() override { return this; }
    ziruver_group_brain_unit* is_ziruver_group_brain() override { return this; }
    bool approve_pos(base_brain_unit* member, const _vector& pos) override;
    float best_revolve_dir(base_brain_unit* member, const _vector& centre) override;
    void sync_role(base_brain_unit* member) override;
    // The aggressor against `enemy` moves on to the next member that may
    // take it (kind and reason are for the log's debugging).
    void select_aggressor(const gtl::weak_ptr<uobject>& enemy, int kind, const char* reason);

    // A member died: the aggressor's role is free when it was its.
    void member_died(const base_brain_unit* member);
    // The aggressor's index in the squad's table, or none.
    u32 aggressor() const;

    static constexpr u32 none = 0xFFFFFFFF;

private:
    // Under m_lock.
    u32 m_aggressor = none;
    mutable std::mutex m_lock;
};
