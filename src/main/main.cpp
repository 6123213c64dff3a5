// The vediroz executable. Until the engine's own start-up and frame loop
// exist, it brings up the core and the console the way start-up will, runs
// the embedded default configuration, reports what it found and shuts down.
#include <cstdio>

#include "core/log/log.h"
#include "core/u_core.h"
#include "vEdiroz/console/config.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"

namespace {

// So that a person running the program sees what it does.
void log_to_stderr(const char* line) { std::fprintf(stderr, "%s\n", line); }

} // namespace

int main()
{
    log_add_callback(log_to_stderr);
    core._initialize("vediroz", nullptr, false);
    console();
    cmd_register();
    uconsole::run_default_config();
    rlog("* vediroz: edition '%s', user data folder '%s', parameters '%s'", core.edition().c_str(),
         core.user_data_folder(), core.params());
    uconsole::destroy();
    core._destroy(0);
    log_clear_callbacks();
    return 0;
}
