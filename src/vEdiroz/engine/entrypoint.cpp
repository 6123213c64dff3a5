#include "vEdiroz/engine/entrypoint.h"

#include "core/log/log.h"
#include "vEdiroz/console/console.h"

void windows_quit()
{
    console()->execute_deferred("quit");
}

void steam_show_overlay()
{
    rlog("~ platform overlay not available");
}
