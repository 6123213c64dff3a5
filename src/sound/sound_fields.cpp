/*
 * Turns a stored definition name into a sound handle, asking the manager only for a non-empty
 * name.
 */
#include "sound/sound_fields.h"

#include "sound/sound_manager.h"

usound::sound r_sound(archive_stream& ar, u64 key, const char* name)
{
    const str_shared definition = archive_fields::r_reference(ar, key, name, "sound");
    usound::sound sound;
    if (definition.size() != 0)
        g_sound->create(sound, definition);
    return sound;
}
