#include "sound/sound_manager.h"

sound_manager* g_sound = nullptr;

void usound_libinit() {}
