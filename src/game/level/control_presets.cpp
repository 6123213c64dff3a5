/*
 * Defines the shared presets pointer, null until presets are set.
 */
#include "game/level/control_presets.h"

control_presets_storage* g_control_presets = nullptr;
