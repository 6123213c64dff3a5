#pragma once
// The mix of one output block: the voices' blocks summed into the
// positional (8-channel) and the non-positional (stereo) buffers, then
// into the render buffer with the master gain.
//
//   output_mix mix;
//   mix.create(frames);
//   output_mix::pass pass;
//   for (each playing voice) mix.add(voice, pass);   // under the update lock
//   mix.finish(render, pass, gain);                  // after it
//
// The buffers belong to the one thread that mixes (the mixing thread).

#include "core/types.h"
#include "sound/output/audio_buffer.h"

class sound_target_ex;

class output_mix {
public:
    // What the voices of one block produced.
    struct pass {
        bool positional = false;
        bool flat = false;
    };

    // Buffers of `frames` frames; false when out of memory.
    bool create(u32 frames);
    u32 frames() const { return m_positional.frames(); }

    // One voice's block: a positional voice's eight channels, another's
    // stereo (add picks by the voice). A voice whose buffers are of another
    // length adds nothing.
    void add(sound_target_ex& voice, pass& pass);
    void add_positional(sound_target_ex& voice, pass& pass);
    void add_flat(sound_target_ex& voice, pass& pass);
    // The block into `out`: the positional mix (or silence) with the
    // non-positional mix on channels 0 and 1, times `gain` (exactly zero
    // for a gain below 10^-7). False, `out` silent, when nothing produced.
    bool finish(audio_buffer<8>& out, const pass& pass, float gain);

private:
    audio_buffer<8> m_positional;
    audio_buffer<2> m_flat;
    // The reverb's send and the music's block, for their players.
    audio_buffer<2> m_reverb_send;
    audio_buffer<2> m_music;
};
