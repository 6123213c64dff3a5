#pragma once
// The script block a clone request came from: when a clone event has made
// its copies, the core tells the block the source and the first copy
// (net_core::apply_clone).
//
// The core declares the interface because it calls it; the clone blocks
// (vs_blocks/motion) implement it. A clone event names its block by its
// reference (net_events::vs_block_info), which every machine looks up when
// the event applies: the copies of an event whose block went are still
// made and nobody is told.

#include "core/memory/intrusive_ptr.h"

class uobject;

namespace vs {

class iaction_clone {
public:
    virtual void net_clone(const gtl::weak_ptr<uobject>& source, const gtl::weak_ptr<uobject>& clone) = 0;

protected:
    ~iaction_clone() = default;
};

} // namespace vs
