#pragma once
// The object kinds of the game and level, as the class registry makes them.
// See the plug-in rule in objects/spawning/object_factory.h: a kind lands by
// changing its alias line to its class; until then the alias is a
// placeholder.

#include "game/cgame/cgame.h"
#include "game/level/clevel.h"
#include "objects/spawning/object_managers.h"

using clevel_kind = clevel;
using cgame_kind = cgame;
