#pragma once
// wmark_server: wall marks and bullet marks, created with a level's render
// data. The marks come with the wall-mark work; the pass already reduces
// the frame's depth for the software visibility, its first step.
//
// Threads: main thread; marks are added under the server's own lock.

class gather_context;

namespace urender {

class wmark_server {
public:
    // The wall-mark pass of the geometry buffer: the depth reduced into
    // "$zbuffer16x" and read back (rtx_server_pc::gbuffer_wm_begin).
    void render(gather_context& context);
};

} // namespace urender
