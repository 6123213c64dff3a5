#pragma once
// The object model's answer to the sound system's owner interface: a sound
// attached to a world object follows the object's shoot_xform while the
// object lives. The game's start-up installs it (usound::install_owners).
//
// Threads: the sound manager asks from the thread that plays a sound and
// from its frame handshake, which runs on the game thread, or on the main
// thread in the loading frames while the loader's thread spawns and
// unloads objects. So the transform is read under the object's update
// lock (uobject.h says what is written under it), and the manager asks
// with none of its own locks held.

#include "sound/sound.h"

usound::owner_interface& uobject_sound_owners();
