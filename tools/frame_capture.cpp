// Draws the demo level headless in the real engine, in this process, and
// writes the frame as a PNG: the start ("-map 000" by default), frames until the level runs, the
// camera put at eye height looking down the row of crates (nothing in the
// game moves the camera yet), a few bullet marks left on the floor ahead
// (nothing in the game shoots yet), frames until the props have been
// drawn, then the scene's colour target "$clr" is read back and written
// out. A lightning stroke and a lens flare (nothing in the game strikes or
// reads flare descriptions yet) are added beside the row, and the program
// says whether they showed (the forward pass and the flares draw after
// "$clr").
//
// Run from a working folder of its own, with a fresh user data folder, as
// scripts/run.sh does:  frame_capture <folder of the demo packages> <png>
// Only "!" lines of the log are shown; FRAME_CAPTURE_LOG=1 in the
// environment shows every line.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "demo_effects.h"
#include "demo_frames.h"
#include "uRender/backend/gl_api.h"
#include "uRender/backend/ogl_tex.h"
#include "uRender/front/crender.h"
#include "uRender/front/flares.h"
#include "uRender/front/render_settings.h"
#include "uRender/models/instancer.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/entrypoint.h"
#include "vEdiroz/game/env_lightning.h"
#include "vEdiroz/game/environment.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/window/window.h"

namespace {

const char* s_output = nullptr;

bool level_running()
{
    return g_level && engine.state() == cengine::state_running && g_game &&
           g_game->serial_state == igame::serial_idle;
}

void look_down_the_row()
{
    engine_camera& camera = engine.camera();
    camera.fov = 60;
    camera.aspect = float(engine.window().width()) / float(std::max(1u, engine.window().height()));
    camera.commit_view({0, 1, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0});
}

// Bullet marks on the floor beside the row, aligned to its grid, from four
// cells of the marks atlas.
void leave_marks()
{
    const gtl::weak_ptr<uobject> floor;
    const float spots[4][2] = {{-0.9f, 2.6f}, {0.8f, 3.1f}, {-1.2f, 4.4f}, {1.1f, 5.3f}};
    const u16 cells[4] = {0x0000, 0x0001, 0x0102, 0x0303};
    for (u32 i = 0; i < 4; ++i)
        g_render->add_bulletmark(cells[i], {spots[i][0], 0, spots[i][1], 1}, {0, 1, 0, 0}, 0.35f, true, floor, 0xFFFF,
                                 0.26f, {0, 0, 0, 0});
}

// A lightning stroke and a lens flare to the right of the row; answers the
// flare, which shows once it has faded in.
flares::instance_ptr add_effects()
{
    if (!vfx::strike_demo_lightning({5, 4, 10, 1}, {5, 0, 10, 1}, 2500))
        std::printf("frame_capture: no lightning stroke\n");
    flares::manager* manager = g_game->flares;
    if (!manager || !manager->add_def(vfx::demo_flare_def("demo_flare")))
        return nullptr;
    flares::instance_ptr flare = manager->create(str_shared("demo_flare"));
    if (flare)
        flare->position = {4.5f, 2, 10, 1};
    return flare;
}

// The colours of the texture, rows from the top (its alpha is not a
// coverage: the picture is opaque).
bool read_back(const urender::ogl_tex& texture, std::vector<u8>& rgb)
{
    using namespace gl;
    const u32 width = texture.width(), height = texture.height();
    if (width == 0 || height == 0)
        return false;
    std::vector<u8> bottom_up(size_t(width) * height * 3);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name(), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    const size_t row = size_t(width) * 3;
    rgb.resize(bottom_up.size());
    for (u32 y = 0; y < height; ++y)
        std::copy_n(&bottom_up[(height - 1 - y) * row], row, &rgb[y * row]);
    return true;
}

bool write_png(const char* path, u32 width, u32 height, const std::vector<u8>& rgb)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr)) {
        std::printf("frame_capture: cannot write '%s': %s\n", path, image.message);
        return false;
    }
    return true;
}

int run()
{
    // The start-up loads the level the command line names.
    vediroz_initialize();
    if (!vfx::demo_frames_until(level_running, 20000)) {
        std::printf("frame_capture: the demo level did not start\n");
        return 1;
    }
    // The demo level has no sectors: its frames are drawn without one.
    r_flags |= r_flags_no_sector;
    look_down_the_row();
    leave_marks();
    flares::instance_ptr flare = add_effects();
    const u32 draws = rimpl.instancing().draws();
    const bool drawn = vfx::demo_frames_until([draws] { return rimpl.instancing().draws() > draws + 1; }, 200);
    urender::ogl_tex* clr = rimpl.targets()->get(urender::rtx_server_pc::clr)->render_target();
    std::vector<u8> rgb;
    const bool written = drawn && clr && read_back(*clr, rgb) && write_png(s_output, clr->width(), clr->height(), rgb);
    if (!drawn)
        std::printf("frame_capture: the demo props were not drawn\n");
    else if (written)
        std::printf("frame_capture: wrote the %ux%u frame to '%s'\n", clr->width(), clr->height(), s_output);
    cenv_effect_lightning* lightning = g_environment ? g_environment->lightning_effect() : nullptr;
    const u32 strokes = lightning ? lightning->stroke_count() : 0;
    const bool shown = flare && vfx::demo_frames_until([&flare] { return flare->fade > 0.99f; }, 200);
    std::printf("frame_capture: %u lightning stroke(s) held; the lens flare %s\n", strokes,
                shown ? "faded in" : "did not show");
    flare = nullptr;
    console()->execute("quit");
    vfx::demo_frames_until([] { return false; }, 3);
    return written ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: frame_capture <folder of the demo packages> <png>\n");
        return 2;
    }
    s_output = argv[2];
    vfx::demo_main(2, argv, "frame_capture <folder of the demo packages> <png>", "FRAME_CAPTURE_LOG", run);
}
