#pragma once
// The script block a clone request came from, as the network core carries
// it: when the core has made the copies of a request, it tells the block
// the source and the first copy (net_core::apply_clones).
//
// The core declares the interface because it calls it; the clone blocks
// (vs_blocks/motion) implement it. A queued request holds the block by a
// plain pointer that the block's destructor clears
// (net_core::forget_clone_target), so the copies of a request whose block
// went are still made and nobody is told.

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
