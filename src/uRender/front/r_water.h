#pragma once
// r_water: the level's water surfaces, created by crender at start-up; each
// frame with a level starts with an empty patch list. The surfaces come
// with the water work.
//
// Threads: main thread.

namespace urender {

class r_water {
public:
    // Releases the frame's patches and their storage.
    void clear_patches() {}
};

} // namespace urender
