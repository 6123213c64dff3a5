#pragma once
// Flares: the game keeps one flares manager (urender::server::
// create_flares_manager hands out a new renderer of flares) and makes
// counted flare instances by name through it. The flares renderer fills
// these in; so far a manager makes none.
//
// Threads: main thread.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

namespace flares {

class instance : public gtl::intrusive_base {
public:
    virtual ~instance() = default;
};

class manager {
public:
    virtual ~manager() = default;
    // The flares of that name; null when none has it.
    virtual gtl::intrusive_ptr<instance> create(const str_shared& name)
    {
        (void)name;
        return nullptr;
    }
};

} // namespace flares
