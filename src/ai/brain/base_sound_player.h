#pragma once
// base_sound_player: a brain's voice. Here as far as the brain's frame
// needs it: it knows its owner, takes the sounds the brain asks it to play
// by name (the last one and how many), and counts its frame steps. Picking
// the owner's sound by name and playing it comes with the brain's voice.
//
// Threads: the brain's thread.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class uobject;

class base_sound_player {
public:
    void construct(const gtl::weak_ptr<uobject>& owner) { m_owner = owner; }
    void unload_dynamic() { last_sound = str_shared(); }
    // The frame step of `delta` ms.
    void update(u32 delta) { (void)delta, ++frames; }
    // Asks for the owner's sound `name`.
    void play(const str_shared& name, bool a, bool b, bool c, float volume)
    {
        (void)a, (void)b, (void)c, (void)volume;
        last_sound = name;
        ++played;
    }

    // Every sound playing now stops (a body that dies falls silent).
    void remove_active_sounds()
    {
        playing = 0;
        breath_playing = false;
    }

    // A line of speech is playing: a sound that is not the breathing.
    bool is_speaking() const { return playing > 0 && !breath_playing; }

    // The sounds playing now, and whether the one playing is the
    // breathing. The voice starts no sound of its own yet (play only
    // notes the name), so in the game both stay clear and waits for
    // speech end at once.
    u32 playing = 0;
    bool breath_playing = false;

    str_shared last_sound;
    u32 played = 0;
    u32 frames = 0;

private:
    gtl::weak_ptr<uobject> m_owner;
};
