#pragma once
// A renderer that records the interface quads the HUD's widgets draw, for
// tests without the OpenGL device: every named texture is there, 64 x 64
// texels; a quad is kept as its texture, its top left corner (the second
// vertex), its width and height and that corner's colour. Install it as
// g_render for the test's scope; derive to record more.

#include <string>
#include <vector>

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "uRender/front/server.h"

namespace support {

class quad_render : public urender::server {
public:
    bool ui_texture(const str_shared& texture, u32& width, u32& height) override
    {
        width = height = 64;
        return texture.size() != 0;
    }
    void draw_ui_quad(const str_shared& texture, const urender::screen_vertex (&v)[4]) override
    {
        quads.push_back({texture.c_str(), v[1].x, v[1].y, v[2].x - v[1].x, v[0].y - v[1].y, v[1].color});
    }

    struct quad {
        std::string texture;
        float x, y, w, h;
        u32 colour;
        u32 alpha() const { return colour >> 24; }
    };
    std::vector<quad> quads;
};

} // namespace support
