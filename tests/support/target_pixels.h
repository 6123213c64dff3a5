#pragma once
// Reading back what the renderer's last frame wrote into one of its render
// targets, at the place on screen a world point lands (the frame camera's
// view projection). For tests on the OpenGL device's thread.

#include "core/math/matrix.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/textures/ogl_tex.h"
#include "uRender/front/crender.h"
#include "uRender/targets/rtx_server_pc.h"

namespace support {

// The pixel the last frame wrote into the target at the point's place on
// screen, read as `type` (GL_UNSIGNED_BYTE or GL_FLOAT RGBA); false for a
// point behind the camera or off the screen.
inline bool read_pixel_at(const _vector& point, urender::rtx_server_pc::target target, GLenum type, void* rgba)
{
    const _matrix& m = rimpl.frame_camera().view_projection;
    auto column = [&point, &m](float _vector::*axis) {
        return point.x * m.i.*axis + point.y * m.j.*axis + point.z * m.k.*axis + m.c.*axis;
    };
    const _vector clip = {column(&_vector::x), column(&_vector::y), column(&_vector::z), column(&_vector::w)};
    urender::ogl_tex* texture = rimpl.targets()->get(target)->render_target();
    if (clip.w <= 0 || !texture)
        return false;
    const float x = (clip.x / clip.w * 0.5f + 0.5f) * float(texture->width());
    const float y = (clip.y / clip.w * 0.5f + 0.5f) * float(texture->height());
    if (x < 1 || y < 1 || x >= float(texture->width()) - 1 || y >= float(texture->height()) - 1)
        return false;
    using namespace gl;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name(), 0);
    glReadPixels(GLint(x), GLint(y), 1, 1, GL_RGBA, type, rgba);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return true;
}

} // namespace support
