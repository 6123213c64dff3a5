#pragma once
// The object kinds of AI movement, navigation and covers, as the class
// registry makes them. They are world objects, so they live with the object
// model, above the AI services they will use.
// See the plug-in rule in objects/spawning/object_factory.h: a kind lands by
// changing its alias line to its class; until then the alias is a
// placeholder.

#include "objects/kinds/patrol_point.h"

using patrol_point_kind = patrol_point;
