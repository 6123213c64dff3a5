#pragma once
// fx_control: the facial-animation player of a skeleton (uskeleton::skeleton::is_fx):
// speech played with the face moving to it.
//
// What the object model uses of it: playing a speech sound (the player
// owns the two callbacks it is given from then on), stopping one or every
// speech, the sound spoken now, and giving callbacks to or taking them from
// the current speech. The defaults speak nothing.
//
// Threads: the owner's thread.

#include "core/strings/str_shared.h"
#include "sound/sound.h"

class fx_control {
public:
    virtual ~fx_control() = default;

    // Plays `sound` as speech in `voice`; the sound it plays (owned by the
    // player), or null when it did not play. `out` may receive a name the
    // sound system should use for the speech.
    virtual usound::sound* play(usound::sound& sound, const str_shared& voice, str_shared& out, float volume,
                                float fade_in, usound::filter_type filter, u32 bus,
                                const serializable_callback& on_start, const serializable_callback& on_end, int,
                                int, int)
    {
        (void)sound, (void)voice, (void)out, (void)volume, (void)fade_in, (void)filter, (void)bus;
        (void)on_start, (void)on_end;
        return nullptr;
    }
    // Stops the speech of that sound, or every speech; `fade` in seconds
    // (-1: the player's own).
    virtual void stop(const usound::sound& sound, float fade) { (void)sound, (void)fade; }
    virtual void stop(float fade) { (void)fade; }
    // The sound spoken now, or null.
    virtual usound::sound* sound() { return nullptr; }
    virtual void assign_callbacks(const serializable_callback& on_start, const serializable_callback& on_end)
    {
        (void)on_start, (void)on_end;
    }
    // Takes the current speech's callbacks into the two arguments.
    virtual void remove_callbacks(serializable_callback& on_start, serializable_callback& on_end)
    {
        (void)on_start, (void)on_end;
    }
};
