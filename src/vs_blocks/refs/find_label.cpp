/*
 * Searches the object tree recursively, passing one counter by reference through all calls so that
 * matches are numbered across sibling subtrees.
 */
#include "vs_blocks/refs/find_label.h"

#include "objects/base/uobject.h"

namespace vs {

gtl::weak_ptr<uobject> find_label(const str_shared& label, uobject* start, u32& index)
{
    if (!start)
        return {};
    if (start->check_label(label)) {
        // Starting at 1, the first match lowers index to 0 and the second is returned.
        if (index == 0)
            return uobject::object_ref(start);
        --index;
    }
    for (u32 i = 0; i < start->children.size(); ++i) {
        gtl::weak_ptr<uobject> found = find_label(label, start->children[i].get(), index);
        if (found.get())
            return found;
    }
    return {};
}

} // namespace vs
