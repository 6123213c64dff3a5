// The OpenGL device's video frames: the video thread fills the "$video"
// texture through the decoder and the device draws it over the screen with
// the "video" shader, then presents it.

#include <cmath>

#include "core/math/urandom.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/stream/backend_replay.h"
#include "uRender/backend/textures/ogl_tex.h"
#include "uRender/backend/textures/rtexture.h"
#include "uRender/backend/video/video_context.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

namespace urender {

namespace {

// The video's own width over height.
constexpr float video_aspect = 1.7777778f;

// The frame's random seed: 1 to 1025.
float video_seed()
{
    const u32 r = urandom::primary.draw();
    return float(u32(float(r) / 32767.0f * 1024.0f) + 1);
}

// Fills the texture's level 0 through the decoder and uploads it.
void fill_video_texture(video_context& context, const cbackend_base::video_fill_delegate& fill)
{
    ogl_tex* texture = context.frame.get();
    if (!texture)
        return;
    u32 size = 0;
    u8* pixels = texture->s_access(0, 0, size);
    const u32 pitch = texture->width() * 4;
    if (!pixels || size < pitch * texture->height())
        return;
    fill(pixels, pitch);
    texture->s_upload(0, 0);
}

} // namespace

float cbackend_OGL::video_aspect_factor(float screen_aspect)
{
    const float k = screen_aspect / video_aspect;
    if (std::fabs(k - 1.0f) < 0.001f)
        return 0.9f;
    return std::fmin(k, 0.99f);
}

bool cbackend_OGL::video_render(video_context* context, const video_fill_delegate& fill,
                                const video_after_delegate& after)
{
    replay_lock hold;
    if (!context)
        return true;
    fill_video_texture(*context, fill);
    const float aspect = engine.window().aspect();
    const float seed = video_seed();
    scene_begin();
    set_rtargets(nullptr, nullptr, nullptr, nullptr);
    static const str_shared technique("normal");
    set_shader(context->shader.get(), &technique);
    backend_mt.draw_squad(seed + video_aspect_factor(aspect > 0 ? aspect : video_aspect));
    if (after)
        after();
    backend_mt.kickoff(false);
    scene_end();
    return true;
}

} // namespace urender
