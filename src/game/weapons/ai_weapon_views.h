#pragma once
// The weapons as the brains ask them (ai/weapon_queries.h): installed by
// the game at start-up as g_ai_weapons.
//
// Threads: the caller's.

#include "ai/weapon_queries.h"

iai_weapons& ai_weapon_views();
