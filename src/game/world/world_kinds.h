#pragma once
// The object kinds of the world objects, environment and vehicles, as the class registry makes them.
// See the plug-in rule in objects/spawning/object_factory.h: a kind lands by
// changing its alias line to its class; until then the alias is a
// placeholder.

#include "game/throwables/siege_bomb.h"
#include "game/world/drezina_hand.h"
#include "game/world/drezina_moto.h"
#include "game/world/ladder.h"
#include "game/world/station_stand.h"
#include "game/world/breakable_ice.h"
#include "game/world/stretchy_kinds.h"
#include "game/world/torchlight.h"
#include "game/world/waterzone.h"
#include "objects/kinds/uobject_zone.h"
#include "objects/spawning/placeholder_kind.h"

using lian_kind = placeholder_kind<centity>;
using broadened_lian_kind = placeholder_kind<centity>;
using flower_kind = placeholder_kind<centity>;
using waterzone_kind = waterzone;
using lamp_kind = placeholder_kind<centity>;
using torchlight_kind = torchlight;
using drezina_moto_kind = drezina_moto;
using drezina_hand_kind = drezina_hand;
using station_stand_kind = station_stand;
using ladder_kind = ladder;
using siege_bomb_kind = siege_bomb;
using headquarter_kind = placeholder_kind<centity>;
using bush_kind = placeholder_kind<centity>;
using bush_zone_kind = placeholder_kind<uobject_zone>;
using stretchy_man_kind = stretchy_man;
using web_kind = placeholder_kind<centity>;
using web_zone_kind = placeholder_kind<uobject_zone>;
using breakable_ice_kind = breakable_ice;
using breakable_advanced_kind = placeholder_kind<uobject>;
