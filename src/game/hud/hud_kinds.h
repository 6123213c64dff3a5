#pragma once
// The object kinds of the HUD, as the class registry makes them.
// See the plug-in rule in objects/spawning/object_factory.h: a kind lands by
// changing its alias line to its class; until then the alias is a
// placeholder.

#include "game/hud/chudmanager.h"
#include "objects/spawning/object_managers.h"

using chudmanager_kind = chudmanager;
