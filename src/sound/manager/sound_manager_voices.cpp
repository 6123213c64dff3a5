// The manager's voices and emitters: what an update does with the sounds
// played since the last one, the voice allocation the emitters ask for,
// and the rest of what the emitters and the voices ask of their host.

#include "sound/manager/sound_manager_impl.h"
#include "sound/manager/sound_math_local.h"

#include <limits>

#include "core/log/log.h"
#include "vEdiroz/engine/cengine.h"

// ---- the voices ------------------------------------------------------------

void sound_manager::create_voices()
{
    m_output_panning.initialize(2, sound_panning::default_map(2));
    // The reverb's stereo send: slots front left and right as columns 0, 1.
    const sound_panning::speaker_map send = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    m_reverb_panning.initialize(2, send);
    m_voice_count = m_config.voices;
    for (u32 i = 0; i < m_voice_count; ++i) {
        m_voices[i] = std::make_unique<sound_target_ex>(i, io());
        // The audio device gives the buffers of its own block when it opens.
        (void)m_voices[i]->create_buffers(default_mix_frames);
    }
    rlog("* [sound] voices: %u", m_voice_count);
}

void sound_manager::report_played()
{
    rlog("* [sound] sounds played: %u, %u on voices", m_sounds_played, m_voices_started);
    m_sounds_played = m_voices_started = 0;
}

void sound_manager::destroy_voices()
{
    report_played();
    for (u32 i = 0; i < m_voice_count; ++i) {
        m_voices[i]->unload();
        m_voices[i].reset();
    }
    m_voice_count = 0;
    threading::scoped_lock<threading::spin_lock> hold(m_active_lock);
    m_emitters.release();
}

bool sound_manager::i_allow_play(const sound_emitter& emitter)
{
    if (m_voice_count == 0 || !m_voices_mixed.load(std::memory_order_relaxed) || emitter.voice())
        return false;
    // A sound on game time waits while the game does not run.
    if ((m_loading || m_paused) && (emitter.feedback().play_flags() & usound::play_flag::object))
        return false;
    const float priority = emitter.priority();
    for (u32 i = 0; i < m_voice_count; ++i)
        if (!m_voices[i]->task_pending() && m_voices[i]->priority() < priority)
            return true;
    return false;
}

void sound_manager::i_start(sound_emitter& emitter, u32 position_us)
{
    sound_target_ex* chosen = nullptr;
    float lowest = std::numeric_limits<float>::max();
    for (u32 i = 0; i < m_voice_count; ++i)
        if (!m_voices[i]->task_pending() && m_voices[i]->priority() < lowest) {
            lowest = m_voices[i]->priority();
            chosen = m_voices[i].get();
        }
    if (!chosen) {
        emitter.cancel();
        return;
    }
    chosen->start(emitter, position_us);
    ++m_voices_started;
    m_voices_started_total.fetch_add(1, std::memory_order_relaxed);
}

bool sound_manager::add_occlusion_job(sound_target_ex& voice)
{
    if (m_occlusion_job_count >= max_voices)
        return false;
    m_occlusion_jobs[m_occlusion_job_count++] = threading::taskpool::job::bind<&sound_target::occ_update_mt>(
        static_cast<sound_target*>(&voice));
    return true;
}

// ---- the update's steps ----------------------------------------------------

void sound_manager::take_started()
{
    u_vector<sound_feedback_ref> started;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_started_lock);
        std::swap(started, m_started);
    }
    for (const sound_feedback_ref& feedback : started) {
        emitter_ref made(new sound_emitter(*this));
        made->start(feedback->source(), feedback);
        ++m_sounds_played;
        m_sounds_played_total.fetch_add(1, std::memory_order_relaxed);
        threading::scoped_lock<threading::spin_lock> hold(m_active_lock);
        if (!grown(m_emitters.push_back(made), "sound emitters"))
            made->i_stop();
    }
}

void sound_manager::update_emitters()
{
    for (const emitter_ref& emitter : m_emitters)
        emitter->update();
    threading::scoped_lock<threading::spin_lock> hold(m_active_lock);
    u32 kept = 0;
    for (u32 i = 0; i < m_emitters.size(); ++i)
        if (m_emitters[i]->state() != sound_emitter::ended)
            m_emitters[kept++] = m_emitters[i];
    while (m_emitters.size() > kept)
        m_emitters.pop_back();
}

void sound_manager::update_voices(float dt)
{
    for (u32 i = 0; i < m_voice_count; ++i) {
        sound_target_ex& voice = *m_voices[i];
        voice.priority(voice.emitter() ? voice.emitter()->priority() : -1.0f);
        voice.update(dt);
    }
}

// ---- the host's answers ----------------------------------------------------

u64 sound_manager::clock_us(bool game_time) const
{
    if (game_time)
        return engine.timing().game_us() - m_engine_time_start;
    return u64(engine.timing().real_ms()) * 1000 - m_real_time_start;
}

u32 sound_manager::frame() const
{
    return engine.frame();
}

u32 sound_manager::engine_ms() const
{
    return engine.timing().engine_time();
}

bool sound_manager::caching_paused() const
{
    return m_loading || engine.state() == cengine::state_starting;
}

u16 sound_manager::sector_of(const _vec3<float>&)
{
    // The sector callback needs the level's collider, which the level
    // hands over with the propagation: until then every point is in
    // sector 0.
    return 0;
}

float sound_manager::distance_to(u16 sector, const _vec3<float>& point, bool ignore_occlusion)
{
    return virtual_distance_precise(m_listener_sector, sector, m_listener.position, point,
                                    std::numeric_limits<float>::max(), 0.01f, ignore_occlusion);
}

void sound_manager::raise_event(const usound::event& event)
{
    (void)grown(m_events.push_back(event), "sound events");
}
