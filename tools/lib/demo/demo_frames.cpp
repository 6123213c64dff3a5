#include "demo/demo_frames.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/fs/os_file.h"
#include "core/log/log.h"
#include "core/u_core.h"

#include "game/startup/startup.h"
#include "game/throwables/bullets/bullet_server.h"
#include "objects/base/uobject.h"
#include "uRender/backend/device/gl_api.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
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

std::filesystem::path save_file(const char* name)
{
    return std::string(core.user_data_folder()) + core.edition().c_str() + "_" + name;
}

std::uintmax_t save_size(const char* name)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(save_file(name), error);
    return error ? 0 : size;
}

// The save is written once the game's save machine is idle again and the
// file's size has held for 30 frames.
bool save_written(const char* name, int frame_limit)
{
    if (!demo_frames_until([] { return g_game->serial_state == igame::serial_idle; }, frame_limit))
        return false;
    std::uintmax_t size = 0;
    int held = 0;
    return demo_frames_until(
        [&] {
            const std::uintmax_t now = save_size(name);
            held = now != 0 && now == size ? held + 1 : 0;
            size = now;
            return held >= 30;
        },
        frame_limit);
}

bool level_back(int frame_limit)
{
    return demo_frames_until(
        [] {
            return g_game->serial_state == igame::serial_idle && engine.state() == cengine::state_running &&
                   g_level && g_level->player();
        },
        frame_limit);
}

const str_shared& hold_reason()
{
    static const str_shared reason("demo_save_and_load");
    return reason;
}

// The save is built on a frame of the held game.
bool save_built(const char* name, int frame_limit, const std::function<void()>& saved)
{
    engine.push_pause(hold_reason());
    const bool held = demo_frames_until([] { return engine.timing().paused() && g_engine_step == 0; }, frame_limit);
    bool built = false;
    if (held) {
        console()->execute("gamesave %s", name);
        built = demo_frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, frame_limit);
        if (built)
            saved();
    }
    engine.pop_pause(hold_reason());
    return built;
}

} // namespace

const char* demo_save_and_load(const char* name, int frame_limit, const std::function<void()>& saved,
                               const std::function<void()>& restored)
{
    std::error_code error;
    std::filesystem::remove(save_file(name), error);
    if (!save_built(name, frame_limit, saved))
        return "the save was not built";
    if (!save_written(name, frame_limit))
        return "the save was not written";
    console()->execute("gameload %s", name);
    if (!demo_frames_until([] { return g_game->serial_state == igame::serial_load_finished; }, frame_limit))
        return "the load did not happen";
    restored();
    if (!level_back(frame_limit))
        return "the load did not finish";
    return nullptr;
}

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
    // Each printed line reaches the log file as it is printed: a run that
    // crashes or is killed still shows how far it got.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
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
