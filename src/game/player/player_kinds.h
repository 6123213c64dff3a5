#pragma once
// The object kinds of the player and cameras, as the class registry makes them.
// See the plug-in rule in objects/spawning/object_factory.h: a kind lands by
// changing its alias line to its class; until then the alias is a
// placeholder.

#include "game/player/anim_object.h"
#include "game/cameras/ccamera_track_game.h"
#include "game/player/player_new.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/placeholder_kind.h"

using ccamera_track_game_kind = ccamera_track_game;
using anim_object_kind = anim_object;
using player_new_kind = player_new;
