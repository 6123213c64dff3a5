// The SDL audio device of the sound output.

#include "sound/output/audio_impl.h"

#include <SDL.h>

#include "core/log/log.h"
#include "sound/output/sound_manager_ex.h"

void audio_impl::initialize()
{
    // A failure is only logged: the later attempt to open a device then fails, and the manager
    // runs on without one.
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_Init(SDL_INIT_AUDIO) != 0)
        rlog("! sound: no audio: %s", SDL_GetError());
}

bool audio_impl::device_attempt_create(u32& channels)
{
    const char* driver = SDL_GetCurrentAudioDriver();
    rlog("Current audio driver: %s", driver ? driver : "(null)");
    static constexpr u8 channel_counts[] = {2, 0};
    // The zero ends the list; counts placed before it are tried in order until one opens.
    for (const u8* count = channel_counts; *count; ++count) {
        SDL_AudioSpec desired{};
        desired.freq = frequency;
        desired.format = AUDIO_S16LSB;
        desired.channels = *count;
        desired.samples = samples_per_callback;
        desired.callback = &sound_manager_ex::output_render_cb;
        // No user data is needed, as the callback finds the manager through
        // sound_manager_ex_impl().
        desired.userdata = nullptr;
        SDL_AudioSpec obtained{};
        // The null name picks the default device and the 0 asks for playback, not capture. With
        // the allowances SDL may return a spec other than the desired one, so the obtained spec is
        // kept and its channel count handed back.
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained,
                                                         SDL_AUDIO_ALLOW_FREQUENCY_CHANGE |
                                                             SDL_AUDIO_ALLOW_FORMAT_CHANGE |
                                                             SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        if (id != 0) {
            m_id = id;
            m_spec = obtained;
            channels = obtained.channels;
            return true;
        }
        rlog("%s", SDL_GetError());
    }
    channels = 0;
    m_spec = SDL_AudioSpec{};
    m_id = 0;
    return false;
}

void audio_impl::pause()
{
    // SDL opens a device paused; 0 lifts the pause. No callback comes before this, which gives the
    // caller time to build its ring.
    SDL_PauseAudioDevice(m_id, 0);
}

bool audio_impl::stopped() const
{
    // A paused device has a status of its own and does not count as stopped.
    return SDL_GetAudioDeviceStatus(m_id) == SDL_AUDIO_STOPPED;
}

void audio_impl::device_destroy()
{
    // Id 0 is never an open device in SDL, so it serves as the mark for "none" and a second call
    // does nothing.
    if (!m_id)
        return;
    SDL_PauseAudioDevice(m_id, 1);
    SDL_CloseAudioDevice(m_id);
    m_spec = SDL_AudioSpec{};
    m_id = 0;
}
