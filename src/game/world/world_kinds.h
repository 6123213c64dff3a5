#pragma once
// The object kinds of the world objects, environment and vehicles, as the class registry makes them.
// See the plug-in rule in vEdiroz/objects/object_factory.h: a kind lands by
// changing its alias line to its class; until then the alias is a
// placeholder.

#include "vEdiroz/objects/placeholder_kind.h"

using lian_kind = placeholder_kind<uobject>;
using broadened_lian_kind = placeholder_kind<uobject>;
using biomass_large_kind = placeholder_kind<uobject>;
using flower_kind = placeholder_kind<uobject>;
using waterzone_kind = placeholder_kind<uobject>;
using lamp_kind = placeholder_kind<uobject>;
using torchlight_kind = placeholder_kind<uobject>;
using drezina_moto_kind = placeholder_kind<uobject>;
using drezina_hand_kind = placeholder_kind<uobject>;
using station_stand_kind = placeholder_kind<uobject>;
using ladder_kind = placeholder_kind<uobject>;
using siege_bomb_kind = placeholder_kind<uobject>;
using headquarter_kind = placeholder_kind<uobject>;
using bush_kind = placeholder_kind<uobject>;
using bush_zone_kind = placeholder_kind<uobject>;
using stretchy_man_kind = placeholder_kind<uobject>;
using web_kind = placeholder_kind<uobject>;
using web_zone_kind = placeholder_kind<uobject>;
using breakable_ice_kind = placeholder_kind<uobject>;
using breakable_advanced_kind = placeholder_kind<uobject>;
