#pragma once
// vs::target_ref: how a script block reaches the objects it targets. A
// target that is a proxy stands for its members: each member link is
// resolved and handled in turn, proxies inside proxies flattened.
//
//   target_ref::handle_one_entity(target, MakeDelegate<&block::act_on>(this));
//
// A proxy met again inside its own expansion (its own member, proxies that
// hold each other) is refused with one "!G" line instead of being expanded
// for ever. Game thread.

#include "core/memory/intrusive_ptr.h"
#include "core/threading/fastdelegate.h"

class uobject;

namespace vs {

class target_ref {
public:
    using handler = fastdelegate::FastDelegate<void(const gtl::weak_ptr<uobject>&)>;

    // The handler gets the target, or each object a proxy target stands for;
    // nothing for an empty or dead target.
    static void handle_one_entity(const gtl::weak_ptr<uobject>& target, handler handle);
};

} // namespace vs
