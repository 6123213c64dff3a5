#pragma once
// The object kinds of the monsters, as the class registry makes them.
// See the plug-in rule in objects/spawning/object_factory.h: a kind lands by
// changing its alias line to its class; until then the alias is a
// placeholder.

#include "game/monsters/ameba.h"
#include "game/monsters/anomaly/anomaly.h"
#include "game/monsters/aqua/aqua_female.h"
#include "game/monsters/aqua/aqua_male_small.h"
#include "game/monsters/arahind/arahind.h"
#include "game/monsters/biomass/biomass_large.h"
#include "game/monsters/darkchild/darkchild.h"
#include "game/monsters/grizly/grizly.h"
#include "game/monsters/harpy/harpy.h"
#include "game/monsters/lurker/lurker.h"
#include "game/monsters/plain_monsters.h"
#include "game/monsters/rat.h"
#include "game/monsters/watchman/watchman.h"
#include "game/monsters/ziruver/ziruver.h"
#include "game/monsters/ziruver_female/ziruver_female.h"
#include "game/npc/simple.h"
#include "objects/spawning/placeholder_kind.h"

using librarian_kind = librarian;
using ziruver_kind = ziruver;
using ziruver_female_kind = ziruver_female;
using ameba_kind = ameba;
using biomass_large_kind = biomass_large;
using simple_kind = simple;
using dark_kind = dark;
using rat_kind = rat;
using woman_kind = woman;
using darkchild_kind = darkchild;
using anomaly_kind = anomaly;
using harpy_kind = harpy;
using lurker_kind = lurker;
using watchman_kind = watchman;
using big_mother_kind = big_mother;
using arahind_kind = arahind;
using aqua_male_big_kind = aqua_male_big;
using aqua_male_small_kind = aqua_male_small;
using aqua_female_kind = aqua_female;
using grizly_kind = grizly;
