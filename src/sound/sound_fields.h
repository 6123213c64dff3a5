#pragma once
// Typed archive fields of sounds, stored by the name of their definition
// (core/archive/archive_fields.h describes the stored form). The sound
// owner writes the name as a plain string; the sound manager's create is
// called on the loading thread.

#include "core/archive/archive_fields.h"
#include "sound/sound.h"

// A sound bound to the definition of the stored name ("sound"); an empty
// handle for an empty name or one the sound manager does not know.
usound::sound r_sound(archive_stream& ar, u64 key, const char* name);
