#pragma once
// The platform's audio output device, over SDL audio: the default output
// device at 44,100 Hz, signed 16-bit little-endian, two channels, 2,048
// frames a callback. The callback (output_render_cb) runs on SDL's audio
// thread and only copies the block the sound manager hands it.
//
// Threads: initialize, device_attempt_create and device_destroy run on the
// thread that owns the sound manager's device (the main thread at start-up
// and shut-down, the update's thread in the watchdog), under the update
// lock; the obtained spec is read by the same thread and, once the device
// plays, by the mixing thread (it does not change while the device is open).

#include <SDL_audio.h>

#include "core/types.h"

class audio_impl {
public:
    static constexpr int frequency = 44100;
    static constexpr u16 samples_per_callback = 2048;

    // Starts SDL's audio subsystem unless it runs.
    void initialize();
    // Logs "Current audio driver: %s" and opens the device with each
    // channel count of the list (two); false, with SDL's error logged and
    // `channels` 0, when none opens.
    bool device_attempt_create(u32& channels);
    // Starts playback.
    void pause();
    bool stopped() const;
    // Stops playback and closes the device; SDL waits for a callback that
    // runs. Nothing happens when none is open.
    void device_destroy();
    void update() {}
    void destroy() {}

    bool open() const { return m_id != 0; }
    u32 channels() const { return m_spec.channels; }
    u32 samples() const { return m_spec.samples; }
    u32 out_samples() const { return m_spec.samples; }
    const SDL_AudioSpec& spec() const { return m_spec; }

private:
    SDL_AudioSpec m_spec{};
    SDL_AudioDeviceID m_id = 0;
};
