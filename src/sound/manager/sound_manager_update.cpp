// One sound update: the buses, the background music, the portals, the
// listener, the emitters ranked for the voices, and the HDR mix.
//
// The whole update runs under the update lock, which the mixing thread
// takes for each block it mixes; from the merge of the started sounds on it
// also holds the active-list lock, so play() on another thread leaves its
// sound in the started list for the next update.

#include "sound/manager/sound_manager_impl.h"
#include "sound/manager/sound_math_local.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vEdiroz/engine/cengine.h"

namespace {

// Below this a difference counts as none. It also serves as the zero test for a bus's blend time
// and a portal's rate, so either one being zero means nothing is moving.
constexpr float ramp_epsilon = 1e-7f;
constexpr float mute_epsilon = 1e-5f;
// The listener's step for the listener and the effects, seconds.
constexpr float min_listener_step = 1e-7f;
constexpr float max_listener_step = 0.1f;
constexpr float moved_distance = 0.001f;
constexpr float turned_component = 1e-5f;
// The background music's play: looped, at the listener, music.
constexpr u32 music_flags = usound::play_flag::looped | usound::play_flag::at_listener | usound::play_flag::music;
constexpr u32 music_bus = 1;

// Moves `current` toward `target` by `step`, landing on it when closer.
// True when it landed.
bool ramp(float& current, float target, float step)
{
    // With current 0.2, target 1 and step 0.5, the first call leaves 0.7 and returns false. The
    // second finds 0.3 to go, less than the step, so it lands on exactly 1 and returns true.
    const float distance = target - current;
    if (std::fabs(distance) < ramp_epsilon || std::fabs(distance) <= step) {
        current = target;
        return true;
    }
    current += distance > 0 ? step : -step;
    return false;
}

// Compares axis by axis, not by length: with `by` at 0.001, a move of 0.0009 on all three axes
// does not count.
bool differs(const _vec3<float>& a, const _vec3<float>& b, float by)
{
    return std::fabs(a.x - b.x) > by || std::fabs(a.y - b.y) > by || std::fabs(a.z - b.z) > by;
}

// A gain of 0.5 gives about -6 dB. Silence gets a finite floor instead of the logarithm of zero,
// so sums built on it stay finite.
float decibels_of(float gain)
{
    return gain <= 1e-7f ? -1001.0f : 20.0f * std::log10(gain);
}

} // namespace

void sound_manager::update(const _vec3<float>& position, const _vec3<float>& direction, const _vec3<float>& up)
{
    threading::scoped_lock<threading::mutex> hold(m_update_lock);
    // Emitters that ended in the last update were kept alive by this list until now. They are let
    // go even when the manager is not running.
    m_finished.clear();
    if (!m_running)
        return;
    // Both clocks are brought to microseconds. Real time drives the bus ramps, while engine time
    // drives portals, listener, voices and the HDR release, which therefore follow the game's
    // clock.
    const u64 real_now = u64(engine.timing().real_ms()) * 1000 - m_real_time_start;
    const u64 engine_now = engine.timing().game_us() - m_engine_time_start;
    // Taking the smaller of the two times keeps the unsigned subtraction from wrapping: a clock
    // that stepped back gives a step of 0. From 4984000 to 5000000 the step is 0.016 s.
    const float real_step = float(real_now - std::min(real_now, m_real_time_last)) / 1e6f;
    const float step = float(engine_now - std::min(engine_now, m_engine_time_last)) / 1e6f;
    m_real_time_last = real_now;
    m_engine_time_last = engine_now;

    ramp_buses(real_step);
    update_background_music();
    if (!m_loading)
        update_portals(step);
    update_background_volume();
    {
        threading::scoped_lock<threading::spin_lock> active(m_active_lock);
        // Taken before the ranking, so a sound started since the last update is sorted with the
        // others in this one.
        take_started();
        // Marks this update. An emitter carrying the stamp has had its turn, which keeps one
        // updated through its voice from being updated again with the rest.
        ++m_update_stamp;
        update_listener(position, direction, up, step);
        update_voiced_emitters();
        sort_emitters();
        update_other_emitters();
        if (!device_absent())
            update_voices(step);
        update_hdr(step);
        m_effects_changed = false;
        sweep_idle_source();
    }
    m_update_count.fetch_add(1, std::memory_order_relaxed);
}

// ---- buses, music, portals ---------------------------------------------------

void sound_manager::ramp_buses(float real_step)
{
    bus_state& b = m_buses;
    for (u32 bus = 0; bus < usound::bus_count; ++bus) {
        // The step is a share of the blend time: with 2 s to blend and 0.5 s passed, the blend
        // moves by 0.25. Landing zeroes the time, and a later change of the target has no effect
        // until a new time is set too.
        if (!m_loading && std::fabs(b.blend_time[bus]) >= ramp_epsilon &&
            ramp(b.blend[bus], b.blend_target[bus], real_step / b.blend_time[bus]))
            b.blend_time[bus] = 0;
        // The mute moves by one unit per second of real time, so a full fade between 0 and 1 takes
        // a second.
        if (std::fabs(b.mute_target[bus] - b.mute[bus]) > mute_epsilon)
            ramp(b.mute[bus], b.mute_target[bus], real_step);
        // Rebuilt from its factors on each update, so the headroom applied to bus 0 below does not
        // pile up. During a load only the mute and the user's volume count.
        b.final_volume[bus] = b.mute[bus] * b.user[bus];
        if (!m_loading)
            b.final_volume[bus] *= b.direct[bus] * b.blend[bus];
    }
    b.final_volume[0] *= sound_settings::master_headroom();
}

void sound_manager::update_background_music()
{
    usound::sound& handle = m_music.handle;
    if (m_music.name.size() == 0) {
        if (handle.definition.get() && handle.feedback) {
            // An empty name means no music. What still plays fades out, and dropping the feedback
            // makes later updates skip this block.
            if (!handle.feedback->finished()) {
                handle.stop_deferred(m_music.fade_out);
                handle.destroy();
            }
            handle.feedback.reset();
        }
        return;
    }
    // Stays 0 when the same music is started again after it finished; only a change of music
    // carries a time over.
    float resumed_at = 0;
    if (!handle.definition.get() || handle.name() != m_music.name) {
        // The new music takes up where the old one was, which fades out.
        if (handle.feedback && !handle.feedback->finished())
            resumed_at = std::max(0.0f, handle.feedback->time_current());
        // The old time has to be read before this point, as the handle is then given to the new
        // music.
        handle.stop_deferred(m_music.fade_out);
        handle.destroy();
        create(handle, m_music.name);
    }
    // An unknown name leaves the definition empty, so nothing plays and the next update looks it
    // up again. Music still playing needs nothing more.
    if (!handle.definition.get() || (handle.feedback && !handle.feedback->finished()))
        return;
    handle.feedback.reset();
    usound::play_params params;
    params.flags = music_flags;
    params.priority = 1;
    params.fade_in = m_music.fade_in;
    // Seconds to microseconds: 12.5 s becomes 12500000. The product is made in double and capped,
    // since the offset's 32 bits end at about 4295 s.
    params.start_offset = u32(std::min(double(resumed_at) * 1e6, 4294967295.0));
    params.bus = music_bus;
    // The feedback goes to the started list, which take_started() empties later in this same
    // update, after update_background_volume() has set its volume.
    play(handle, params);
}

void sound_manager::update_portals(float step)
{
    for (u32 i = 0; i < m_portals.size(); ++i) {
        sound_portal& portal = m_portals[i];
        if (std::fabs(portal.rate) < ramp_epsilon)
            continue;
        portal.current += step * portal.rate;
        // The sign of the rate picks the side to test. From 0.4 toward 0.5 at rate 2, a step of
        // 0.1 reaches 0.6, which is pulled back to 0.5. A rate pointing away from the target makes
        // the portal jump to it at once.
        const bool reached = portal.rate >= 0 ? portal.current >= portal.target : portal.current <= portal.target;
        if (reached) {
            portal.rate = 0;
            portal.current = portal.target;
        }
        // The renderer reads its portals' throughputs as it draws, on
        // another thread: it is told only of a portal that moves (the load
        // told it of every portal).
        if (portal.geom_culling && m_portal_sink)
            m_portal_sink(i, portal.current);
    }
}

// Sets the volume on each update, so a change is heard without restarting the music. A finished
// feedback is dropped, and the next update_background_music() starts the track again.
void sound_manager::update_background_volume()
{
    usound::sound& handle = m_music.handle;
    if (!handle.feedback)
        return;
    if (handle.feedback->finished())
        handle.feedback.reset();
    else
        handle.feedback->volume(m_music.volume);
}

// ---- emitters and the listener -------------------------------------------------

void sound_manager::take_started()
{
    u_vector<sound_feedback_ref> started;
    {
        // The list is swapped out so that the lock is not held while emitters are made and
        // started; play() can go on adding meanwhile.
        threading::scoped_lock<threading::spin_lock> hold(m_started_lock);
        std::swap(started, m_started);
    }
    for (u32 i = 0; i < started.size(); ++i) {
        emitter_ref made(new sound_emitter(*this));
        if (!m_emitters.push_back(made)) {
            // The active list is full: the rest wait for the next update.
            threading::scoped_lock<threading::spin_lock> hold(m_started_lock);
            // Begins at i, not i + 1: this sound was not added either, and its emitter was never
            // started.
            for (u32 rest = i; rest < started.size(); ++rest)
                (void)grown(m_started.push_back(started[rest]), "started sounds");
            return;
        }
        made->start(started[i]->source(), started[i]);
        ++m_sounds_played;
        m_sounds_played_total.fetch_add(1, std::memory_order_relaxed);
    }
}

void sound_manager::update_listener(const _vec3<float>& position, const _vec3<float>& direction,
                                    const _vec3<float>& up, float step)
{
    m_listener_moved = false;
    m_listener_turned = false;
    // The step stays above zero even when game time stands still, and a long hitch counts as a
    // tenth of a second.
    m_listener_step = sound_math::held(step, min_listener_step, max_listener_step);
    // The comparison is with the last position taken, so slow drift adds up: at 0.0004 per update
    // the third one passes the limit. A sector of 0xFFFF, set at level load and unload, forces a
    // lookup even for a listener at rest.
    if (!m_loading && (differs(position, m_listener.position, moved_distance) || m_listener_sector == 0xFFFF)) {
        m_listener.position = position;
        m_effect_chosen = false;
        m_listener_moved = true;
        if (m_sector_lookup) {
            const u16 sector = m_sector_lookup(m_sector_collider, _vector{position.x, position.y, position.z, 1});
            // A lookup that finds nothing keeps the last known sector.
            if (sector != 0xFFFF)
                m_listener_sector = sector;
        } else {
            m_listener_sector = 0;
        }
    }
    if (differs(direction, m_listener.direction, turned_component) || differs(up, m_listener.up, turned_component)) {
        m_listener.direction = direction;
        m_listener.up = up;
        m_listener_turned = true;
    }
    m_listener_matrix = ::listener_matrix(m_listener.position, m_listener.direction, m_listener.up);
    if (!device_absent() && !m_loading && !m_effect_chosen) {
        // The effect instance comes with the reverb: it is told the names
        // picked here once it exists.
        str_shared reverb, echo;
        float reverb_level = 0, echo_level = 0;
        pick_effect(m_listener.position, reverb, reverb_level, echo, echo_level);
        m_effect_chosen = true;
    }
}

void sound_manager::pick_effect(const _vec3<float>&, str_shared& reverb, float& reverb_level, str_shared& echo,
                                float& echo_level) const
{
    reverb = str_shared();
    echo = str_shared();
    reverb_level = 0;
    echo_level = 0;
}

void sound_manager::update_voiced_emitters()
{
    for (u32 i = 0; i < m_voice_count; ++i) {
        sound_target_ex& voice = *m_voices[i];
        if (sound_emitter* emitter = voice.emitter()) {
            // Sounds with the object flag lose their voices during a pause or a load; the others
            // play on unless the device is absent.
            const bool game_time = emitter->feedback().play_flags() & usound::play_flag::object;
            if (device_absent() || ((m_loading || m_paused) && game_time))
                voice.stop();
        }
        // The emitter is held here: its update may drop the voice's.
        if (const emitter_ref emitter = voice.emitter()) {
            emitter->update();
            emitter->update_stamp = m_update_stamp;
        }
        // The emitter is asked for again because the stop or the update above may have taken it
        // from the voice. Priorities being powers of ten, -1 ranks an empty voice below them all.
        voice.priority(voice.emitter() ? voice.emitter()->priority() : -1.0f);
    }
}

void sound_manager::sort_emitters()
{
    // A shell sort on 1, 4, 13, 40, ...: an emitter moves past another
    // only when strictly more important. The priorities are taken once:
    // each is a power of ten.
    const u32 n = m_emitters.size();
    for (const emitter_ref& emitter : m_emitters)
        emitter->ranked_priority = emitter->priority();
    // Finds the first gap: for 100 emitters it grows 1, 4, 13 and the last step makes it 40.
    // Dividing by 3 then gives 13, 4 and 1. Emitters of equal priority can still change order, as
    // a wide gap may carry one over its equals.
    u32 gap = 1;
    if (n >= 3)
        while (3 * gap < n / 3)
            gap = 3 * gap + 1;
    if (n >= 3)
        gap = 3 * gap + 1;
    for (; gap >= 1; gap /= 3) {
        for (u32 i = gap; i < n; ++i) {
            // Moving the reference out leaves a hole at j that travels down with the loop. The
            // comparison reads only j - gap, so it never touches the hole.
            emitter_ref moving = std::move(m_emitters[i]);
            const float priority = moving->ranked_priority;
            u32 j = i;
            for (; j >= gap && priority > m_emitters[j - gap]->ranked_priority; j -= gap)
                m_emitters[j] = std::move(m_emitters[j - gap]);
            m_emitters[j] = std::move(moving);
        }
        if (gap == 1)
            break;
    }
}

// Runs after the sort, so the more important emitters are updated first.
void sound_manager::update_other_emitters()
{
    bool moved = false;
    for (emitter_ref& emitter : m_emitters) {
        if (emitter->update_stamp != m_update_stamp) {
            emitter->update();
            emitter->update_stamp = m_update_stamp;
        }
        if (!emitter->voice() && emitter->state() == sound_emitter::ended) {
            (void)grown(m_finished.push_back(emitter), "finished sounds");
            // Emptied in place, since removing it here would disturb the loop over the list;
            // m_finished holds the emitter until the next update.
            emitter.reset();
            moved = true;
        }
    }
    if (!moved)
        return;
    u32 kept = 0;
    for (u32 i = 0; i < m_emitters.size(); ++i)
        if (m_emitters[i])
            m_emitters[kept++] = std::move(m_emitters[i]);
    while (m_emitters.size() > kept)
        m_emitters.pop_back();
}

void sound_manager::update_voices(float step)
{
    for (u32 i = 0; i < m_voice_count; ++i)
        m_voices[i]->update(step);
}

void sound_manager::sweep_idle_source()
{
    if (m_defs.empty())
        return;
    // One definition is looked at per update, in turn, so 300 of them take 300 updates. Those that
    // are not source definitions just use up their turn.
    source_def* source = m_defs[m_sweep % m_defs.size()]->cast_source_def();
    ++m_sweep;
    sound_source* made = nullptr;
    if (source) {
        // A play on another thread may be making it (sound_manager_impl.h);
        // once made it stays with the definition.
        threading::scoped_lock<threading::spin_lock> play(m_play_lock);
        made = source->source(str_shared());
    }
    if (made && made->attach_count.load(std::memory_order_relaxed) == 0)
        (void)made->unlink();
}

// ---- the HDR mix ---------------------------------------------------------------

float sound_manager::hdr_sum()
{
    // Keeps the logarithm in update_hdr() away from zero: with no voice counted the total is -30
    // dB.
    float sum = 0.001f;
    for (u32 i = 0; i < m_voice_count; ++i) {
        sound_target_ex& voice = *m_voices[i];
        if (voice.state() == sound_target::state_free || !voice.positional() || !voice.io_started() ||
            !voice.emitter())
            continue;
        const sound_source* source = voice.emitter()->source();
        const source_type* preset = voice.type();
        const float spl = source ? float(source->loudness_spl(preset)) : 0.0f;
        float attenuation = 0;
        if (preset && preset->base_dist > 0) {
            const float base = preset->base_dist, d = voice.virtual_distance();
            // With a base distance of 10, a distance of 20 gives 0.5, or -6 dB at rolloff 1.
            // Nearer than the base the second term takes over: 5 gives 1.5, and 0 gives 2, so
            // closeness at most doubles the level.
            const float heard = std::min(d > 0 ? base / d : std::numeric_limits<float>::max(),
                                         std::fabs(d - base) / base + 1);
            attenuation = 20.0f * preset->rolloff_factor * std::log10(heard);
        }
        // The offset leaves out the sound's momentary loudness, which the next line adds.
        // update_hdr() needs the two apart.
        voice.hdr_offset = spl + attenuation + decibels_of(sound_math::held(voice.volume(), 0.0f, 1.0f));
        voice.hdr_loudness = voice.loudness_db() + voice.hdr_offset;
        // Loudness is summed as power, not as decibels: two voices at 60 dB make about 63.
        sum += std::pow(10.0f, voice.hdr_loudness / 10.0f);
    }
    return sum;
}

void sound_manager::update_hdr(float step)
{
    if (device_absent())
        return;
    m_hdr.total = 10.0f * std::log10(hdr_sum());
    const float lowest_top = sound_settings::hdr_lmin_top();
    const float candidate = std::max(m_hdr.total, lowest_top);
    // The top rises at once but sinks at the release speed: from 90, with a candidate of 70, a
    // speed of 10 and a step of 0.5, it goes to 85. It never falls below the candidate.
    if (candidate >= m_hdr.top)
        m_hdr.top = candidate;
    else
        m_hdr.top = std::max(candidate, m_hdr.top - step * sound_settings::hdr_release_speed());
    m_hdr.bottom = std::max(0.0f, m_hdr.top - sound_settings::hdr_lsize());
    for (u32 i = 0; i < m_voice_count; ++i) {
        sound_target_ex& voice = *m_voices[i];
        if (voice.state() == sound_target::state_free || !voice.io_started() || !voice.emitter())
            continue;
        float gain = voice.gain();
        if (voice.positional()) {
            // p is 1 for a voice at the top and a third for one 20 dB below, shrinking the part
            // its momentary loudness plays. With loudness -10, offset 80 and top 90, p is 0.33 and
            // the gain about 0.22. At the top itself the gain is 1.
            const float p = std::pow(3.0f, (voice.hdr_loudness - m_hdr.top) / 20.0f);
            gain = std::pow(10.0f, (p * voice.loudness_db() + voice.hdr_offset - m_hdr.top) / 20.0f);
        } else if (const sound_source* source = voice.emitter()->source();
                   source && ((source->definition_flags() >> 24) & 1)) {
            // The top is never under lowest_top, so this factor is at most 1: a top 20 dB higher
            // leaves a tenth of the voice's volume. Non-positional voices without the flag keep
            // their own gain.
            gain = std::pow(10.0f, (lowest_top - m_hdr.top) / 20.0f) * voice.volume();
        }
        voice.hdr_gain(sound_math::held(gain, 0.0f, 1.0f));
    }
}
