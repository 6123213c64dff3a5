#pragma once
// The sound manager behind g_sound, null until it exists.

#include "core/strings/str_shared.h"
#include "sound/sound.h"

class sound_manager {
public:
    virtual ~sound_manager() = default;

    // Clears the handle's id and binds it to the definition named `name`
    // (left unbound when no definition has that name).
    virtual void create(usound::sound& sound, const str_shared& name) = 0;
};

extern sound_manager* g_sound;
