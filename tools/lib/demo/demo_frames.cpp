#include "demo/demo_frames.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/fs/os_file.h"
#include "core/log/log.h"

#include "game/startup/startup.h"
#include "game/throwables/bullets/bullet_server.h"
#include "uRender/backend/device/gl_api.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/window/window.h"

namespace vfx {

namespace {

// The demo programs' waits count frames (a fuse's seconds within so many
// frames), sized for frames drawn as a player's start draws them, some tens
// of milliseconds each. The checks of scripts/run.sh draw theirs far more
// cheaply, so a frame lasts at least this long: a wait's frames then still
// cover the game time it was sized for, however fast the machine.
constexpr u64 least_frame_ms = 20;

} // namespace

void demo_frame()
{
    const u64 start = SDL_GetTicks64();
    vediroz_frame();
    end_loader_pause();
    const u64 spent = SDL_GetTicks64() - start;
    if (spent < least_frame_ms)
        SDL_Delay(u32(least_frame_ms - spent));
}

void end_loader_pause()
{
    if (engine.state() != cengine::state_running)
        return;
    for (const str_shared& reason : engine.pause_stack()) {
        if (reason == str_shared("loader")) {
            engine.pop_pause(reason);
            return;
        }
    }
}

void demo_frame_rest()
{
    SDL_Delay(1);
}

bool bullet_pending_for(const uobject* told)
{
    const bullet_server* server = g_level ? g_level->bullets : nullptr;
    cbullet bullet;
    for (u32 i = 0; server && server->pending_bullet(i, bullet); ++i)
        if (bullet.weapon.get() == told)
            return true;
    return false;
}

void read_window_pixels(window_pixels& out)
{
    using namespace gl;
    out.width = engine.window().width();
    out.height = engine.window().height();
    out.rgba.assign(size_t(out.width) * out.height * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(out.width), GLsizei(out.height), GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
}

namespace {

const char* s_show_log = nullptr;

void log_errors(const char* line)
{
    if (line[0] == '!' || std::getenv(s_show_log))
        log_write_escaped(stderr, line);
}

} // namespace

void demo_main(int argc, char** argv, const char* usage, const char* show_log, int (*run)(),
               int (*after_shutdown)(int status))
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s\n", usage);
        _exit(2);
    }
    s_show_log = show_log;
    vfs::set_bundle_folder(argv[1]);
    log_add_callback(log_errors);
    int status = run();
    vediroz_destroy();
    SDL_Quit();
    if (after_shutdown)
        status = after_shutdown(status);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

} // namespace vfx
