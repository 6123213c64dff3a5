#pragma once
// The object kinds of NPC bodies and humans, as the class registry makes them.
// See the plug-in rule in objects/spawning/object_factory.h: a kind lands by
// changing its alias line to its class; until then the alias is a
// placeholder.

#include "objects/spawning/placeholder_kind.h"

using net_human_kind = placeholder_kind<centity>;
