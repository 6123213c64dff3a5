#pragma once
// The object kinds of throwables, explosions and bullets, as the class registry makes them.
// See the plug-in rule in objects/spawning/object_factory.h: a kind lands by
// changing its alias line to its class; until then the alias is a
// placeholder (objects/spawning/placeholder_kind.h).

#include "game/throwables/claymore/claymore.h"
#include "game/throwables/claymore/claymore_zone.h"
#include "game/throwables/grenades/c4.h"
#include "game/throwables/grenades/dynamite.h"
#include "game/throwables/grenades/dynamite_hud_item.h"
#include "game/throwables/grenades/sticky_dynamite.h"
#include "game/throwables/explosion.h"
#include "game/throwables/kulemet.h"

using claymore_zone_kind = claymore_zone;
using explosion_kind = explosion;
using kulemet_kind = kulemet;
using dynamite_kind = dynamite;
using dynamite_hud_item_kind = dynamite_hud_item;
using sticky_dynamite_kind = sticky_dynamite;
using c4_kind = c4;
using claymore_kind = claymore;
using claymore_hud_item_kind = claymore_hud_item;
