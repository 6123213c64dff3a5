#pragma once
// The object kinds of the items and devices, as the class registry makes them.
// See the plug-in rule in objects/spawning/object_factory.h: a kind lands by
// changing its alias line to its class; until then the alias is a
// placeholder. The player's map is in map/player_map.h.

#include "game/items/battery/charger.h"
#include "game/items/device.h"
#include "game/items/filter.h"
#include "game/items/gasmask.h"
#include "game/items/left_hand/lighter.h"
#include "game/items/left_hand/shield.h"
#include "game/items/medkit.h"
#include "game/items/battery/nightvision.h"
#include "game/items/map/player_map.h"
#include "game/items/timer/timer_entities.h"
#include "game/throwables/loot/heap.h"
#include "game/throwables/loot/heap_zone.h"
#include "objects/kinds/uobject_zone.h"
#include "objects/spawning/placeholder_kind.h"

using heap_zone_kind = heap_zone;
using player_timer_entity_kind = player_timer_entity;
using player_timer_Oska_entity_kind = player_timer_Oska_entity;
using player_map_kind = player_map;
using player_map_hud_item_kind = player_map_hud_item;
using heap_kind = heap;
using heap_hud_item_kind = heap_hud_item;
using lighter_kind = lighter;
using lighter_hud_item_kind = lighter_hud_item;
using shield_kind = shield;
using shield_hud_item_kind = shield_hud_item;
using gasmask_kind = gasmask;
using gasmask_hud_item_kind = gasmask_hud_item;
using device_kind = device;
using device_hud_item_kind = device_hud_item;
using medkit_kind = medkit;
using medkit_hud_item_kind = medkit_hud_item;
using filter_kind = filter;
using filter_hud_item_kind = filter_hud_item;
using charger_kind = charger;
using charger_hud_item_kind = charger_hud_item;
using nightvision_kind = nightvision;
using nightvision_hud_item_kind = nightvision_hud_item;
