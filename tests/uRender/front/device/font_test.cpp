// Fonts on the real device: a line queued in the tools' block font reaches
// the back buffer texel for texel through the "font" effect. The shader
// cache holds only the font's effects.

#include <gtest/gtest.h>

#include <vector>

#include "core/archive/u_archive.h"
#include "graphics/font_writer.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/shaders/shader_cache.h"
#include "uRender/backend/shaders/shader_fixture.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/fonts/font_library.h"
#include "uRender/fonts/font_renderer.h"
#include "renderer_device.h"
#include "uRender/front/crender.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

namespace {

using namespace gl;

class fonts_on_device : public renderer_device::renderer_test {
protected:
    // The back buffer's red channel, rows top to bottom.
    static std::vector<u8> back_buffer()
    {
        std::vector<u8> rgba(64 * 64 * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<u8> red(64 * 64);
        for (u32 y = 0; y < 64; ++y)
            for (u32 x = 0; x < 64; ++x)
                red[y * 64 + x] = rgba[((63 - y) * 64 + x) * 4];
        return red;
    }
};

TEST_F(fonts_on_device, a_console_line_shows_its_glyph_texels)
{
    shader_test::cache_folder folder;
    ASSERT_TRUE(folder.load(urender::g_shader_cache, vfx::shader_cache_with(0, {"font/tsize=512"})));
    const vfx::rgba_image image = vfx::block_font_image();
    urender::texture_dims dims;
    dims.width = dims.height = vfx::block_font_size;
    const urender::texture_ref glyphs = backend_OGL.create_mutable_texture(2, dims, image.pixels.data());
    const rtexture_ref named = gres_texture()->create_texture("fonts\\block");
    named->set_device_texture(glyphs.get(), nullptr);

    const vfx::bytes file = vfx::font_file(vfx::demo_fonts());
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(file.data(), s32(file.size())));
    urender::font_library library;
    library.load_descriptions(*create_u_archive_stream(reader));
    gtl::intrusive_ptr<urender::font> console = library.create_font(str_shared("console"));
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(console->is_ready());

    backend_mt.set_rtargets(nullptr, nullptr, nullptr, nullptr);
    backend_mt.clear_color({0, 0, 0, 1});
    rimpl.switch_to_2d(nullptr);
    console->set_color(0xFFFFFFFF);
    console->out(8, 8, "%s", "#M");
    console->render(urender::font::rm_normal, 0);
    backend_mt.kickoff(false);
    const std::vector<u8> red = back_buffer();

    // The glyphs sample their cells one texel in (the texel offset of a
    // font without a lang on a device without a pixel offset).
    u32 mismatches = 0, lit = 0;
    for (u32 y = 0; y < 64; ++y)
        for (u32 x = 0; x < 64; ++x) {
            const bool in_first = x >= 8 && x < 18 && y >= 8 && y < 22;
            const bool in_second = x >= 19 && x < 29 && y >= 8 && y < 22;
            bool expected = false;
            if (in_first)
                expected = vfx::block_font_texel('#', x - 8 + 1, y - 8 + 1);
            if (in_second)
                expected = vfx::block_font_texel('M', x - 19 + 1, y - 8 + 1);
            const bool shown = red[y * 64 + x] > 128;
            lit += shown;
            mismatches += shown != expected;
        }
    EXPECT_GT(lit, 20u);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(static_cast<urender::font_renderer*>(console.get())->queued(), 0u) << "drawn once, then freed";
    console.reset();
    library.release_all();
}

} // namespace
