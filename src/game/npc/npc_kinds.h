#pragma once
// The object kinds of NPC bodies and humans, as the class registry makes them.
// See the plug-in rule in objects/spawning/object_factory.h: a kind lands by
// changing its alias line to its class; until then the alias is a
// placeholder. The network human's kind is the plain human until the
// network human lands.

#include "objects/base/human.h"

using net_human_kind = human;
