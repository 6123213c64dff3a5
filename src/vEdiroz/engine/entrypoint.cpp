/*
 * Start-up and small service hooks: vediroz_begin records the start marks, moves the engine to its
 * starting state and derives the run modes from the parameter text, while the other functions log,
 * queue a console command or do nothing.
 */
#include "vEdiroz/engine/entrypoint.h"

#include <cstring>

#include <SDL2/SDL_timer.h>

#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/u_core.h"
#include "platform/service/service.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/loader_local.h"

s32 g_test_run = 0;
u32 g_benchmark = 0;
u64 global_init_timer = 0;

namespace {

// Whether the parameter text holds `word`.
bool param(const char* word)
{
    // A plain substring search: the spaces in " -test " keep it from matching "-testing", but also
    // require a space on both sides in the text.
    return std::strstr(core.params(), word) != nullptr;
}

} // namespace

void vediroz_begin()
{
    g_map_loader.io_mark = vfs::rtime;
    engine.loader_log("vediroz-run");
    engine.set_state(cengine::state_starting);
    g_test_run = param(" -test ") ? -1 : 0;
    g_benchmark = param(" -openautomate ") || param(" \"-openautomate\" ") || param(" -benchmark ") ||
                  param(" \"-benchmark\" ");
    // Raw counter ticks, to be divided by the counter's frequency to get a time.
    global_init_timer = SDL_GetPerformanceCounter();
}

void steam_log(int severity, const char* text)
{
    // No space is added between the tag and the text.
    rlog("%s%s", severity ? "~[STEAM]" : "[STEAM]", text);
}

void windows_quit()
{
    console()->execute_deferred("quit");
}

void steam_show_overlay()
{
    // The offline service never reports an overlay; the line shows the
    // request was seen.
    if (engine.platform_service && platform_service::overlay_enabled())
        rlog("* platform overlay: \"Friends\"");
    else
        rlog("~ platform overlay not available");
}

void set_bad_quit(int) {}

void vfs_trace_particle_system(str_shared&, int) {}
void vfs_trace_particle_effect(str_shared&) {}
