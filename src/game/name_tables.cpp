/*
 * Defines the sixteen tables that the header declares, one macro line for each, all sharing a
 * single lock for their first use.
 */
#include "game/name_tables.h"

namespace {

// Guards the first use of the game's tables, apart from the engine's own
// lock; constant-initialised, so it is free before any code runs.
constinit threading::spin_lock strings_init_lock;

} // namespace

// Each line takes the accessor's name, its list and the lock. Name and list must be the pair used
// in the header's VEDIROZ_NAME_TABLE line, so that declaration and definition expand the same
// members in the same order. A new table needs a line in both places.
VEDIROZ_NAME_TABLE_DEFINE(params, VEDIROZ_NAMES_PARAMS, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(cover_pose, VEDIROZ_NAMES_COVER_POSE, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(events, VEDIROZ_NAMES_EVENTS, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(signals, VEDIROZ_NAMES_SIGNALS, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(hud_sounds, VEDIROZ_NAMES_HUD_SOUNDS, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(camera_track, VEDIROZ_NAMES_CAMERA_TRACK, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(boneparts, VEDIROZ_NAMES_BONEPARTS, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(body_states, VEDIROZ_NAMES_BODY_STATES, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(anim_states, VEDIROZ_NAMES_ANIM_STATES, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(movement_types, VEDIROZ_NAMES_MOVEMENT_TYPES, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(attps, VEDIROZ_NAMES_ATTPS, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(strings, VEDIROZ_NAMES_STRINGS, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(materials, VEDIROZ_NAMES_MATERIALS, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(seqs, VEDIROZ_NAMES_SEQS, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(fonts, VEDIROZ_NAMES_FONTS, strings_init_lock)
VEDIROZ_NAME_TABLE_DEFINE(use_actions, VEDIROZ_NAMES_USE_ACTIONS, strings_init_lock)
