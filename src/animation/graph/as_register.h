#pragma once
// The block registry of the animation graph: every block kind, known by its
// class id (the CRC-32 of its registration name, string type 2), maps to the
// maker of that kind, so that the script loader (as_state.h) creates each
// block from the id it reads. A maker stamps the id into the block it makes,
// and scripts are saved with it.
//
// The skeleton manager fills the registry when it starts (as_register,
// before any script is loaded) and empties it when it stops
// (as_unregister); lookups while scripts load only read it.
//
// Threads: registration and shut-down on the main thread.

#include "animation/graph/as_block.h"
#include "animation/visual/object_factory.h"

// The one registry of the process; empty until as_register.
visual::object_factory<as::block_data>& as_object_factory();

// Registers the 32 block kinds in their fixed order (24 with an editor
// name, 8 aliases without) and interns the fixed parameter names.
void as_register();
// Destroys every maker and frees the table; the registry stays usable.
void as_unregister();
