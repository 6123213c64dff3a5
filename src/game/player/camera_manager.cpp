/*
 * Holds the process-wide colour-animation object and empty track calls, so callers of play_track
 * must handle null.
 */
#include "game/player/camera_manager.h"

coloranim_library canim_lib;

void camera_manager::load_tracks() {}
void camera_manager::clear_cache() {}
void camera_manager::precache_track(const str_shared&, bool) {}

icamera_track* camera_manager::play_track(const str_shared&, bool, float, const gtl::weak_ptr<uobject>&, u32, float)
{
    return nullptr;
}
