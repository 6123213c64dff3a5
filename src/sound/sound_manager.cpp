#include "sound/sound_manager.h"

#include <cmath>

#include "vEdiroz/engine/cengine.h"

namespace {

// The sound manager until the sound library installs its own: it binds no
// sound and plays nothing.
sound_manager no_sound;

} // namespace

sound_manager* g_sound = &no_sound;

str_shared sound_manager::language() const
{
    return engine.language();
}

float sound_manager::virtual_distance_approximate(u16 from, u16 to, const _vec3<float>& from_point,
                                                  const _vec3<float>& to_point, float max_distance, float factor,
                                                  bool flag)
{
    (void)from, (void)to, (void)factor, (void)flag;
    const float dx = to_point.x - from_point.x, dy = to_point.y - from_point.y, dz = to_point.z - from_point.z;
    const float straight = std::sqrt(dx * dx + dy * dy + dz * dz);
    return straight < max_distance ? straight : max_distance;
}

void usound_libinit() {}
