#include "objects/base/npc_name_tables.h"

namespace {

// Guards the first use of the two tables; constant-initialised, so it is
// free before any code runs.
constinit threading::spin_lock npc_names_init_lock;

} // namespace

VEDIROZ_NAME_TABLE_DEFINE(actions, VEDIROZ_NAMES_ACTIONS, npc_names_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(sounds, VEDIROZ_NAMES_SOUNDS, npc_names_init_lock)
