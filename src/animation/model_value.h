#pragma once
// Model descriptions: the animation side of one skeletal render model, above
// all the skeleton definition it is bound to. Made by the skeleton manager,
// immutable afterwards.

#include "animation/skeleton_value.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

namespace uskeleton {

class model_value : public gtl::intrusive_base {
public:
    str_shared name;
    gtl::intrusive_ptr<skeleton_value> skeleton;  // never null once loaded
    // Motion names this model plays under another name: (from, to) pairs,
    // the first pair naming a motion wins.
    u_vector<pair<str_shared, str_shared>> substitutions;
};

} // namespace uskeleton
