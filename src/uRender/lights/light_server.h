#pragma once
// light_server: the renderer's dynamic lights, their shadow-map atlas and
// their occlusion queries. crender creates it at start-up and drives it
// from the frame: commit (the game's light changes of the frame), update,
// the flush of pending occlusion queries. The lights themselves come with
// the light server's own work; until then every operation is the answer of
// a server without lights.
//
// Threads: main thread.

namespace urender {

class light_server {
public:
    // Applies the light changes the game queued since the last commit.
    void commit() {}
    void update() {}
    void flush_loccq() {}
    // Drops every light (a context reset, the renderer's tear-down).
    void clear() {}
    // The view must gather lights (the presentation mode draws them).
    bool need_lights() const { return false; }
    // The frame draws the sun (its shadows and accumulation).
    bool need_sun() const { return false; }
    // Empties the queue of volumetric lights and frees its storage.
    void free_volumetric_queue() {}
};

} // namespace urender
