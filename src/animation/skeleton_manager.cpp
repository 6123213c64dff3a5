#include "animation/skeleton_manager.h"

skeleton_manager* g_skeleton = nullptr;

void uskeleton_libinit() {}
