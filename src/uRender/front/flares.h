#pragma once
// The flares manager: the lens flares and glows of light sources. The game
// asks the renderer for one when the application starts
// (urender::server::create_flares_manager), keeps it for the program's life
// (igame::on_app_start loads it, on_app_end unloads and deletes it), and
// makes counted flare instances by name through it; the renderer's own
// manager draws them.
//
// Until the renderer makes flares, its manager is this one: it loads
// nothing and holds no flare. Main thread.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

namespace flares {

class instance : public gtl::intrusive_base {
public:
    virtual ~instance() = default;
};

class manager {
public:
    manager() = default;
    manager(const manager&) = delete;
    manager& operator=(const manager&) = delete;
    virtual ~manager() = default;

    // Reads the flare descriptions.
    virtual void load() {}
    // Lets go of the descriptions and of every instance.
    virtual void unload() {}
    // The flares of that name; null when none has it.
    virtual gtl::intrusive_ptr<instance> create(const str_shared& name)
    {
        (void)name;
        return nullptr;
    }
};

} // namespace flares
