#pragma once
// The object model's answer to the sound system's owner interface: a sound
// attached to a world object follows the object's shoot_xform while the
// object lives. The game's start-up installs it (usound::install_owners).

#include "sound/sound.h"

usound::owner_interface& uobject_sound_owners();
