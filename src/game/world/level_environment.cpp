/*
 * Defines the shared sound-zone pointer, null until a level sets it.
 */
#include "game/world/level_environment.h"

namespace level_environment {

sound* g_sound_zones = nullptr;

} // namespace level_environment
