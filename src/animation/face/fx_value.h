#pragma once
// fx_value: one loaded facial-animation actor, shared by every skeleton
// whose definition names it ("facefx") and kept registered by the skeleton
// manager (create_fx_def) until a change of speech language.
//
// The facial-animation library is not part of this build yet: load finds
// no actor in any file, so no actor is made and skeletons speak without
// moving their faces.
//
// Made on the thread that loads skeletons; read-only afterwards.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

namespace uskeleton {
class skeleton_value;
}

class fx_value : public gtl::intrusive_base {
public:
    // Loads the actor file at `path` for the skeleton; false when no actor
    // could be made of it.
    bool load(const char* path, const uskeleton::skeleton_value& skeleton)
    {
        (void)path, (void)skeleton;
        return false;
    }

    str_shared name;
};
