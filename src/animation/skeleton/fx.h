#pragma once
// uskeleton::fx: the facial-animation player of a skeleton instance
// (uskeleton::skeleton::is_fx): speech played with the face moving to it.
// The skeleton library's one implementation is fx_control
// (face/fx_control.h); the bodies here speak nothing, so that tests derive
// their doubles from this class.
//
// What the object model uses of it: playing a speech sound (the player
// owns the two callbacks it is given from then on), stopping one or every
// speech, the sound spoken now, giving callbacks to or taking them from the
// current speech, and the saved speech inside the owner's active data.
//
// Threads: play and stop come from game code on any thread and take the
// player's own lock; the rest runs on the owner's thread.

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "sound/sound.h"

class u_archive;

namespace uskeleton {

class fx {
public:
    virtual ~fx() = default;

    // Plays `sound` as speech under `name` (the sound manager resolves it
    // into `resolved` when that is empty; the resolved text before its last
    // backslash names the animation group, the rest the animation). The
    // sound it plays (owned by the player), or null when it did not play:
    // refused while a locked speech plays, or, with need_anim, when the
    // actor lacks the animation.
    virtual usound::sound* play(usound::sound& sound, const str_shared& name, str_shared& resolved, float volume,
                                float sound_param, usound::filter_type filter, u32 bus,
                                const serializable_callback& on_start, const serializable_callback& on_end,
                                int need_anim, int flag20, int lock_speech)
    {
        (void)sound, (void)name, (void)resolved, (void)volume, (void)sound_param, (void)filter, (void)bus;
        (void)on_start, (void)on_end, (void)need_anim, (void)flag20, (void)lock_speech;
        return nullptr;
    }
    // A speech plays; *locked_out (when given) says whether it is locked.
    virtual int is_playing(int* locked_out)
    {
        if (locked_out)
            *locked_out = 0;
        return 0;
    }
    // Stops the speech when it is that sound (1), else changes nothing (0);
    // `fade` in seconds, at once for 0.01 or less. The end callback is
    // dropped.
    virtual int stop(const usound::sound& sound, float fade)
    {
        (void)sound, (void)fade;
        return 0;
    }
    virtual void stop(float fade) { (void)fade; }
    // The sound spoken now, or null.
    virtual usound::sound* sound() { return nullptr; }
    // The speech in progress, inside the owner's active data.
    virtual void load_active(u_archive& in, u16 version) { (void)in, (void)version; }
    virtual void save_active(u_archive& out) { (void)out; }
    // The speech's end callback becomes on_end (on_start is not kept).
    virtual void assign_callbacks(const serializable_callback& on_start, const serializable_callback& on_end)
    {
        (void)on_start, (void)on_end;
    }
    // Takes the speech's end callback out: into on_end when that is empty,
    // else only when on_end names it.
    virtual void remove_callbacks(serializable_callback& on_start, serializable_callback& on_end)
    {
        (void)on_start, (void)on_end;
    }
};

} // namespace uskeleton
