#include "physics/physics_world.h"

cnxph_world* g_physics_world = nullptr;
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
