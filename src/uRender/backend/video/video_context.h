#pragma once
// The device side of one playing video: what video_context_create makes for
// the video thread and video_context_destroy releases.
//
// Life: made on the main thread (a context made on another thread would share
// nothing with the main one), entered and left on the video thread, destroyed
// after it has been left. The caller owns it in between.

#include "core/types.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/textures/rtexture.h"

namespace urender {

struct video_context {
    // "$video": one layer of pixel format 2 at the video's size.
    rtexture_ref texture;
    // "video" with "t_image=$video".
    rshader_ref shader;
    // Milliseconds since the engine started, when the context was made.
    u64 start_ms = 0;
    // The SDL OpenGL context for the video thread.
    void* gl_context = nullptr;
    // The owner thread before the video thread entered.
    u32 previous_owner = 0;
    // The video thread's own vertex array (vertex arrays are not shared).
    u32 vertex_array = 0;
    u32 width = 0;
    u32 height = 0;
};

} // namespace urender
