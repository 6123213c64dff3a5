// The vediroz executable.
#include <cstdio>

#include <SDL2/SDL.h>
#include <unistd.h>

#include "core/log/log.h"
#include "game/startup/startup.h"

namespace {

// So that a person running the program sees what it does.
void log_to_stderr(const char* line) { log_write_escaped(stderr, line); }

} // namespace

int main()
{
    log_add_callback(log_to_stderr);
    vediroz_run();
    SDL_Quit();
    // No static destructor runs: services are taken down by vediroz_run in
    // their own order, and the statics' order would be a different one.
    std::fflush(stderr);
    _exit(0);
}
