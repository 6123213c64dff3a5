#pragma once
// The flares manager: the lens flares and glows of light sources. The game
// asks the renderer for one when the application starts
// (urender::server::create_flares_manager), keeps it for the program's life
// (igame::on_app_start loads it, on_app_end unloads and deletes it), and
// makes flare instances through it; the renderer's own manager draws them.
//
// Until the renderer makes flares, its manager is this one: it loads
// nothing and holds no flare. Main thread.

namespace flares {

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
};

} // namespace flares
