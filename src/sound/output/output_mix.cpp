// The block mix of the output.

#include "sound/output/output_mix.h"

#include <cmath>
#include <cstring>

#include "sound/voice/sound_target.h"

namespace {

// dst += src over `count` floats; the first producer copies instead.
void add_into(float* __restrict dst, const float* __restrict src, u32 count, bool first)
{
    // The copy replaces whatever the previous block left in dst, so the mix buffers need no
    // clearing between blocks.
    if (first) {
        std::memcpy(dst, src, size_t(count) * 4);
        return;
    }
    for (u32 i = 0; i < count; ++i)
        dst[i] += src[i];
}

void scale(float* samples, u32 count, float gain)
{
    for (u32 i = 0; i < count; ++i)
        samples[i] *= gain;
}

} // namespace

bool output_mix::create(u32 frames)
{
    // Stops at the first buffer that fails; those made before it stay until the next create or the
    // destructor.
    return m_positional.create(frames) && m_flat.create(frames) && m_reverb_send.create(frames) &&
           m_music.create(frames);
}

void output_mix::add(sound_target_ex& voice, pass& pass)
{
    if (voice.positional())
        add_positional(voice, pass);
    else
        add_flat(voice, pass);
}

void output_mix::add_positional(sound_target_ex& voice, pass& pass)
{
    const u32 n = frames();
    // The reverb's send waits for the reverb.
    if (voice.frames() != n || n == 0 || !voice.produce(false))
        return;
    add_into(m_positional.data(), voice.output(), n * 8, !pass.positional);
    pass.positional = true;
}

void output_mix::add_flat(sound_target_ex& voice, pass& pass)
{
    const u32 n = frames();
    if (voice.frames() != n || n == 0 || !voice.produce_flat())
        return;
    // Both planes are summed in one run of n * 2 floats. That works only because the lengths are
    // equal: the right plane starts at float n in both buffers.
    add_into(m_flat.data(), voice.flat_output(), n * 2, !pass.flat);
    pass.flat = true;
}

bool output_mix::finish(audio_buffer<8>& out, const pass& pass, float gain)
{
    const u32 n = out.frames() < frames() ? out.frames() : frames();
    // Without a positional voice the buffer still holds an older block, so the output is cleared
    // and the buffer not read.
    if (pass.positional)
        std::memcpy(out.data(), m_positional.data(), size_t(n) * 8 * 4);
    else
        out.clear();
    if (pass.flat) {
        float* to = out.data();
        const float* left = m_flat.left();
        const float* right = m_flat.right();
        for (u32 i = 0; i < n; ++i) {
            // From planes to interleaved frames: left[3] is added to float 24 and right[3] to
            // float 25.
            to[i * 8] += left[i];
            to[i * 8 + 1] += right[i];
        }
    }
    if (!pass.positional && !pass.flat)
        return false;
    // A gain this close to 1 skips the scaling: 0.999995 leaves the samples as they are.
    if (std::fabs(gain - 1.0f) < 1e-5f)
        return true;
    // Cleared, not multiplied: an infinite sample times zero would not be a number.
    if (std::fabs(gain) < 1e-7f)
        out.clear();
    else
        scale(out.data(), out.frames() * 8, gain);
    return true;
}
