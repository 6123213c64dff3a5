#include "sound/sound_manager.h"

namespace {

// The sound manager until the sound library installs its own: it binds no
// sound and plays nothing.
sound_manager no_sound;

} // namespace

sound_manager* g_sound = &no_sound;

void usound_libinit() {}
