/*
 * Turns a table name into its script path and wraps the loaded chunk in an archive.
 */
#include "game/level/types_load.h"

#include "core/strings/sz.h"
#include "vEdiroz/engine/cengine.h"

u_archive_ptr types_open(const char* table)
{
    char name[1024];
    sz_printf(name, sizeof(name), "%s%s%s", "content\\scripts\\", table, ".bin");
    return create_u_archive_stream(engine.load_config(name));
}
