#pragma once
// net_clone_item: one prepared copy of a clone request, the ids that every
// machine of a network game agrees on before any of them copies: the host
// reserves the copies' ids beforehand and the peers spawn the records it
// sends under them. The entity registry prepares and performs the items
// (entities_core::clone_item, e_clone_prepare, e_clone_recursive); the
// network core queues them for the serial step (net_core::send_clone).
//
// A list of items is a stack of groups, each opened by a marker
// (vEdiroz/level/serial_clone_item.h).

#include "core/containers/u_vector.h"
#include "vEdiroz/level/serial_clone_item.h"

// The shell's record, which the level's serial clones pass as well.
using net_clone_item = serial_clone_item;

// Gives the ids reserved for items that will never be copied back to the
// entity registry (g_entities; nothing without one, nothing on a client).
// The network core declares it; the entity registry, a layer above, defines
// it (objects/spawning/entities_clone.cpp). Main thread, or any thread of
// the game holding the clone queue's lock.
void net_clone_unprepare(const u_vector<net_clone_item>& items);
