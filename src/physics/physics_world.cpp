#include "physics/physics_world.h"

namespace {

// The physics world until the physics library installs its own: it
// simulates nothing.
cnxph_world no_physics;

} // namespace

cnxph_world* g_physics_world = &no_physics;
uSpatialDB* g_spatial_space = nullptr;

uSpatialDB* database_create()
{
    return new uSpatialDB;
}

void database_destroy(uSpatialDB** database)
{
    uSpatialDB* doomed = *database;
    *database = nullptr;
    delete doomed;
}
