/*
 * Starts the registry pointer at null and supplies the default map_setup, which only logs the
 * request.
 */
#include "vEdiroz/objects/entities_core.h"

#include "core/log/log.h"

entities_core* g_entities = nullptr;

void entities_core::map_setup(const char* map, const char* save_name)
{
    rlog("! map_setup: no level can be built for '%s' (save '%s')", map ? map : "",
         save_name ? save_name : "");
}
