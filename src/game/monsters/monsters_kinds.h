#pragma once
// The object kinds of the monsters, as the class registry makes them.
// See the plug-in rule in vEdiroz/objects/object_factory.h: a kind lands by
// changing its alias line to its class; until then the alias is a
// placeholder.

#include "vEdiroz/objects/placeholder_kind.h"

using librarian_kind = placeholder_kind<uobject>;
using ziruver_kind = placeholder_kind<uobject>;
using ziruver_female_kind = placeholder_kind<uobject>;
using ameba_kind = placeholder_kind<uobject>;
using simple_kind = placeholder_kind<uobject>;
using dark_kind = placeholder_kind<uobject>;
using rat_kind = placeholder_kind<uobject>;
using woman_kind = placeholder_kind<uobject>;
using darkchild_kind = placeholder_kind<uobject>;
using anomaly_kind = placeholder_kind<uobject>;
using harpy_kind = placeholder_kind<uobject>;
using lurker_kind = placeholder_kind<uobject>;
using watchman_kind = placeholder_kind<uobject>;
using big_mother_kind = placeholder_kind<uobject>;
using arahind_kind = placeholder_kind<uobject>;
using aqua_male_big_kind = placeholder_kind<uobject>;
using aqua_male_small_kind = placeholder_kind<uobject>;
using aqua_female_kind = placeholder_kind<uobject>;
using grizly_kind = placeholder_kind<uobject>;
