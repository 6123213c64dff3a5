#pragma once
// find_label: the objects that carry a label, among an object and its
// descendants, in depth-first pre-order (the object, then each child's
// subtree in child order).
//
//   u32 index = 2;
//   auto third = vs::find_label(label, owner, index);   // the third match
//
// At each match an index of 0 ends the search with that object; any other
// index is lowered by one and the walk goes on. After a walk that found
// nothing, `index` tells how many matches were passed: started at
// 0xFFFFFFFF it ends at the complement of the number of matches.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class uobject;

namespace vs {

// Empty for a null start object and when the walk ends first.
gtl::weak_ptr<uobject> find_label(const str_shared& label, uobject* start, u32& index);

} // namespace vs
