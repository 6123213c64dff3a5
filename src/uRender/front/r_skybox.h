#pragma once
// r_skybox: the sky and the cloud dome, created by crender at start-up and
// updated once a frame. The sky's drawing comes with the sky work.
//
// Threads: main thread.

namespace urender {

class r_skybox {
public:
    void update() {}
    void render_sky(bool reflected) { (void)reflected; }
    void render_clouds() {}
};

} // namespace urender
