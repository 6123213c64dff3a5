#include "core/strings/name_tables.h"

namespace {

// Guards the first use of the engine's tables; constant-initialised, so it
// is free before any code runs.
constinit threading::spin_lock strings_init_lock;

} // namespace

VEDIROZ_NAME_TABLE_DEFINE(engine_strings, VEDIROZ_NAMES_ENGINE_STRINGS, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(font_names, VEDIROZ_NAMES_FONT_NAMES, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(menu_names, VEDIROZ_NAMES_MENU_NAMES, strings_init_lock)
