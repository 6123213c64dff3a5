#include "game/player/camera_manager.h"

coloranim_library canim_lib;

namespace camera_manager {

void load_tracks() {}
void clear_cache() {}
void precache_track(const str_shared&, bool) {}

icamera_track* play_track(const str_shared&, bool, float, const gtl::weak_ptr<uobject>&, u32, float)
{
    return nullptr;
}

} // namespace camera_manager
