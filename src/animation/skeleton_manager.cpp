#include "animation/skeleton_manager.h"

namespace {

// The skeleton manager until the skeleton library installs its own: it
// prefetches nothing.
skeleton_manager no_skeletons;

} // namespace

skeleton_manager* g_skeleton = &no_skeletons;

void uskeleton_libinit() {}

uskeleton::motion* resident_motion(uskeleton::skeleton_value& skeleton, uskeleton::motion_id id)
{
    if (!skeleton.motions || id >= skeleton.motions->motions.size())
        return nullptr;
    uskeleton::motion* motion = skeleton.motions->motions[id].first;
    return motion ? motion : g_skeleton->motion_load(skeleton, id);
}
