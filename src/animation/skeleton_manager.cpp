#include "animation/skeleton_manager.h"

namespace {

// The skeleton manager until the skeleton library installs its own: it
// prefetches nothing.
skeleton_manager no_skeletons;

} // namespace

skeleton_manager* g_skeleton = &no_skeletons;

void uskeleton_libinit() {}
