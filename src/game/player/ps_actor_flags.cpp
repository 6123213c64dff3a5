/*
 * Defines the one flag word, starting at 0x40, its crosshair bit.
 */
#include "game/player/ps_actor_flags.h"

u32 ps_actor_flags = ps_actor::crosshair;
