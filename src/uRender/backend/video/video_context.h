#pragma once
// The device side of one playing video: what video_context_create makes for
// the video thread and video_context_destroy releases.
//
// Life: made on the main thread (a context made on another thread would share
// nothing with the main one), entered and left on the video thread, destroyed
// after it has been left. The caller owns it in between.
//
// The frame: the context owns its device texture; "$video" shows it from
// video_context_enter to video_context_destroy, both on the video thread
// (video threads take turns under the player's context lock), so the main
// thread making the next video's context never writes "$video", and the
// frame's staging copy and storage go with the video.

#include "core/types.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/textures/ogl_tex.h"
#include "uRender/backend/textures/rtexture.h"

namespace urender {

struct video_context {
    // "$video", which the shader samples.
    rtexture_ref texture;
    // The frame: one layer of pixel format 2 at the video's size.
    texture_ref frame;
    // Whether "$video" shows the frame (set by enter, on the video thread).
    bool entered = false;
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
