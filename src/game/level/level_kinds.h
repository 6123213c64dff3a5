#pragma once
// The object kinds of the game and level, as the class registry makes them.
// See the plug-in rule in vEdiroz/objects/object_factory.h: a kind lands by
// changing its alias line to its class; until then the alias is a
// placeholder.

#include "game/level/cgame.h"
#include "game/level/clevel.h"
#include "vEdiroz/objects/object_managers.h"

using clevel_kind = clevel;
using cgame_kind = cgame;
