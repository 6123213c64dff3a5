#pragma once
// The editing classes of the action kinds whose parameters are not read
// yet: each reads the common part and builds a header of its kind's record
// size with the rest of the record zero, so that a file with any kind
// loads and its packed list walks like the finished one. The kinds'
// parameters, keys and kernels come with each kind (appearance_actions.h,
// collision_actions.h, force_actions.h, source_actions.h).
//
// The sizes are the kinds' own records; a kind that owns domains (avoid,
// bounce, jet, the random actions, sink, sink velocity, source) appends
// their records after its own once its domains are read.

#include "particles/ep_action.h"

namespace upapi {

// A kind by its record: type, size and whether it runs under the physics
// simulation (every kind but gravity).
class epa_record : public ep_action {
public:
    epa_record(action_type kind, u16 record_size, bool with_physx);

    void build(void* start, void*& cursor) const override;
    u32 mem_usage() const override { return m_record_size; }

private:
    u16 m_record_size;
    bool m_with_physx;
};

// The record size of a kind; 0 for a number that names none.
u16 action_record_size(int kind);

} // namespace upapi
