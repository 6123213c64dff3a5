// The emitter's per-update step, its culling, its cache and its ending.

#include "sound/voice/sound_emitter.h"

#include <algorithm>
#include <cmath>

#include "core/math/urandom.h"
#include "sound/defs/source_type.h"
#include "sound/subtitle_sink.h"
#include "sound/voice/sound_host.h"
#include "sound/voice/sound_target.h"

namespace {

// The emitters' own random state for the idle event countdown; only the
// manager's update steps it.
u32 s_sound_rnd = 1;

// A position-set wait, and a moved cache, compare within this per axis.
constexpr float cache_step = 0.1f;
// A one-shot this close to its length counts as over: at a length of 1000000 µs it ends from
// position 999984 on.
constexpr u32 end_slack_us = 16;

float nonpos_factor(const sound_source& source)
{
    // Bits 17 to 23 hold the factor in steps of 1/63: 63 gives 1.0 and 126 gives 2.0.
    return float((source.definition_flags() >> 17) & 0x7F) * 2.0f / 126.0f;
}

bool moved(const _vec3<float>& a, const _vec3<float>& b)
{
    return std::fabs(a.x - b.x) > cache_step || std::fabs(a.y - b.y) > cache_step || std::fabs(a.z - b.z) > cache_step;
}

} // namespace

sound_emitter::~sound_emitter()
{
    // Gives back the count taken in `start`. It is held until destruction, not just until the
    // state is `ended`.
    if (m_source)
        m_source->attach_count.fetch_sub(1, std::memory_order_relaxed);
}

void sound_emitter::start(sound_source* source, const sound_feedback_ref& feedback)
{
    m_source = source;
    // Call `start` once per emitter, since the destructor gives back a single count.
    if (m_source)
        m_source->attach_count.fetch_add(1, std::memory_order_relaxed);
    m_feedback = feedback;
    const usound::play_params& params = feedback->params();
    // `update` must read the clock with the same flag, because it subtracts this value. The
    // position wait uses the other clock, `clock_us(false)`, at both of its ends.
    m_last_update_us = m_host.clock_us(params.flags & usound::play_flag::object);
    m_start_clock_us = m_host.clock_us(false);
    m_position_us = params.start_offset;
    m_delay_us = params.delay * 1000;
    // A delay still to run shows as negative time: 250 ms reads as -0.25 s.
    feedback->times(-float(m_delay_us) / 1e6f, feedback->time_total());
    m_state = (params.flags & usound::play_flag::looped) ? to_start_looped : to_start_once;
    m_fading_out = false;
    // The end callback is handed over right here; the state becomes `ended` only in the next
    // update that sees the clock move.
    if (!m_source)
        i_stop();
}

bool sound_emitter::positional() const
{
    return !(m_feedback->play_flags() & usound::play_flag::at_listener);
}

bool sound_emitter::ignore_occlusion() const
{
    const usound::user_data_ref data = m_feedback->game_data();
    return (m_feedback->play_flags() & usound::play_flag::ignore_occlusion) || (data && data->ignore_occlusion());
}

float sound_emitter::volume_logical() const
{
    const float nonpos = positional() || !m_source ? 1.0f : nonpos_factor(*m_source);
    return m_feedback->volume() * nonpos * m_host.bus_volume(m_feedback->bus());
}

float sound_emitter::priority() const
{
    const float weight = m_current_volume * m_feedback->priority();
    // The loudness in dB becomes a linear factor: 20 dB above the reference level multiplies the
    // weight by 10, 20 dB below divides it by 10.
    return positional() ? weight * std::pow(10.0f, (m_loudness - m_host.reference_level()) / 20.0f) : weight;
}

void sound_emitter::cancel()
{
    // Only the playing states change, so a sound already stopping still stops. The position is
    // kept, and `virtual_update` may ask for a voice again from there.
    if (m_state == playing_once)
        m_state = virtual_once;
    else if (m_state == playing_looped)
        m_state = virtual_looped;
}

// ---- the update ------------------------------------------------------------

void sound_emitter::update()
{
    if (m_state == ended)
        return;
    const u64 now = m_host.clock_us(m_feedback->play_flags() & usound::play_flag::object);
    // While the clock stands still nothing runs, not even a stop request, which waits in the
    // feedback.
    if (now == m_last_update_us)
        return;
    // A clock that went back gives a step of 0 instead of wrapping to a huge unsigned one.
    const u64 step = now > m_last_update_us ? now - m_last_update_us : 0;
    m_last_update_us = now;
    const float dt = float(step) / 1e6f;

    const u32 asked = m_feedback->request();
    if (asked > m_feedback->state()) {
        m_feedback->take_request();
        if (asked == usound::play_feedback::request_fade)
            m_fading_out = true;
        else if (asked == usound::play_feedback::request_stop)
            i_stop();
    }
    // The scaled step also runs down the start delay: at frequency 2, a 10 ms update takes 20 ms
    // off it.
    const bool scaled = m_feedback->play_flags() & usound::play_flag::time_scaled;
    m_frequency = m_feedback->frequency() * (scaled ? m_host.game_time_scale() : 1.0f);
    // A sound not yet started does not advance, so `first_update` finds the whole delay and the
    // exact start offset.
    const bool idle = m_state == to_start_once || m_state == to_start_looped || m_state == to_stop;
    // The feedback followed its owner at the manager's update_begin, on the
    // game's thread (the owners move beside the update).
    advance(idle ? 0 : u64(double(m_frequency) * double(step)));

    switch (m_state) {
    case to_start_once:
    case to_start_looped:
        first_update(m_state == to_start_looped);
        break;
    case playing_once:
    case playing_looped:
        voiced_update(m_state == playing_looped, dt);
        break;
    case virtual_once:
    case virtual_looped:
        virtual_update(m_state == virtual_looped, dt);
        break;
    default:
        break;
    }
    m_feedback->times(m_delay_us > 0 ? -float(m_delay_us) / 1e6f : float(m_position_us) / 1e6f,
                      m_feedback->time_total());
    // Culling by loudness sets the volume to 0, so a fading sound that is out of earshot ends here
    // without waiting out its fade.
    if (m_fading_out && m_current_volume < 0.001f)
        i_stop();
    // Must follow the switch and the fade test: `i_stop` only marks the state, and this step stops
    // the voice in the same update.
    if (m_state == to_stop) {
        stop_voice();
        m_state = ended;
    }
    update_cache();
    if (m_state != ended) {
        // The countdown is set anew, not added to, so one long update raises at most one event.
        m_event_countdown_us -= s64(m_advanced_us);
        if (m_event_countdown_us <= 0)
            event_propagate();
    }
}

void sound_emitter::advance(u64 step_us)
{
    m_advanced_us = step_us;
    // The delay takes its share first: with 30 ms of delay left, a 50 ms step ends the delay and
    // moves the position 20 ms. The position sticks at the largest u32 instead of wrapping.
    const u64 delayed = std::min<u64>(step_us, m_delay_us);
    m_delay_us -= u32(delayed);
    const u64 moved_on = m_position_us + (step_us - delayed);
    m_position_us = u32(std::min<u64>(moved_on, 0xFFFFFFFFu));
}

u32 sound_emitter::remaining_us() const
{
    const u32 from = std::max(m_feedback->start_us(), m_position_us);
    // Past the end this is 0; a plain unsigned difference would wrap and look like plenty left.
    return length_us() > from ? length_us() - from : 0;
}

void sound_emitter::first_update(bool looped)
{
    const usound::play_params& params = m_feedback->params();
    // With a start offset of 0 the first event is due in this very update.
    m_event_countdown_us = s64(params.start_offset);
    m_fade = params.fade_in < 0.001f ? 1.0f : 0.0f;
    // The cache comes first because the culling measures the distance with `m_sector`.
    update_cache();
    m_current_volume = m_fade * volume_logical();
    // A step of 0 tests audibility without moving the fade.
    const bool audible = update_culling(0.0f);
    // With the + 1 both limits are exclusive: a one-shot of exactly 20000 µs, or a loop of exactly
    // 50000 µs, starts virtual.
    const bool voiced = looped ? length_us() >= min_voiced_us + 1 : remaining_us() >= min_once_us + 1;
    if (!audible || !voiced) {
        m_state = looped ? virtual_looped : virtual_once;
        return;
    }
    m_state = looped ? playing_looped : playing_once;
    m_host.i_start(*this, params.start_offset);
    show_subtitle();
}

void sound_emitter::voiced_update(bool looped, float dt)
{
    // A playing state does not promise a voice, since the voice unbinds itself; without one the
    // sound runs on as a virtual one.
    if (!m_voice) {
        virtual_update(looped, dt);
        return;
    }
    const bool exact = m_feedback->play_flags() & usound::play_flag::exact_start;
    // Once the delay is over and the voice plays, its own played time replaces the clock's
    // estimate. With `exact_start` it does so from the beginning.
    if ((m_delay_us == 0 && m_voice->state() == sound_target::state_playing) || exact)
        m_position_us = m_voice->played_time_us();
    if (looped) {
        // Wraps into the loop: 4.5 s in a 2 s loop becomes 0.5 s. The test keeps an unknown length
        // of 0 from dividing by zero.
        if (length_us() > 0)
            m_position_us %= length_us();
        if (!update_culling(dt)) {
            stop_voice();
            m_state = virtual_looped;
        }
        return;
    }
    if (!m_voice->finished() && m_position_us + end_slack_us < length_us()) {
        if (!update_culling(dt)) {
            stop_voice();
            m_state = virtual_once;
        }
        return;
    }
    // Pins the position to the full length, which `update` then writes to the feedback as the
    // final time.
    m_position_us = length_us();
    i_stop();
}

void sound_emitter::virtual_update(bool looped, float dt)
{
    if (looped) {
        if (length_us() > 0)
            m_position_us %= length_us();
        // The culling stands first so that distance, volume and fade stay current even for a loop
        // too short for a voice.
        if (update_culling(dt) && length_us() > min_voiced_us) {
            m_state = playing_looped;
            m_host.i_start(*this, m_position_us);
        }
        return;
    }
    if (m_position_us + end_slack_us < length_us()) {
        // Coming back needs more than 50 ms left, while a first start needs only more than 20 ms.
        if (update_culling(dt) && remaining_us() > min_voiced_us) {
            m_state = playing_once;
            m_host.i_start(*this, m_position_us);
            // Tried at each return to a voice, as the listener may have been out of the subtitle's
            // radius before.
            show_subtitle();
        }
        return;
    }
    m_position_us = length_us();
    i_stop();
}

void sound_emitter::stop_voice()
{
    if (m_voice)
        m_voice->stop();
}

// ---- culling ---------------------------------------------------------------

void sound_emitter::schedule_remeasure(u32 frame)
{
    const float straight = [&] {
        const _vec3<float>& a = m_host.listener_position();
        const _vec3<float>& b = m_feedback->position();
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }();
    // Written as a negation so that NaN lands here too. Below, n is then at least 1 and the modulo
    // cannot be by zero.
    if (!(straight >= 1.0f)) {
        m_next_distance_frame = frame + 1;
        return;
    }
    const u32 n = straight < 4e9f ? u32(straight) : 0xFFFFFFFFu;
    const u32 half = n / 2;
    // The next measurement lies between about half and all of the distance in frames: at distance
    // 10, n - half is 5 and the wait is 6 to 10 frames.
    m_next_distance_frame = frame + half + urandom::primary.draw() % (n - half) + 1;
}

// The two logarithms of the loudness are taken again only when their
// arguments change: a far virtual sound keeps its distance for a hundred
// frames or more, and most sounds keep their volume.
float sound_emitter::distance_db(const source_type* preset)
{
    if (!preset || !(preset->base_dist > 0))
        return 0.0f;
    // The stored distance starts as NaN, which equals nothing, so the first call computes.
    if (m_distance != m_db_distance_of) {
        const float r = preset->base_dist, d = m_distance;
        // Beyond the base distance r the law is r / d: r = 10 and d = 20 give 0.5, about -6 dB at
        // rolloff 1. Closer in, the second term caps the gain: d = 5 gives 1.5, and d = 0 gives 2,
        // not infinity.
        const float heard = std::min(d > 0 ? r / d : std::numeric_limits<float>::max(), std::fabs(d - r) / r + 1);
        m_db_distance = 20.0f * preset->rolloff_factor * std::log10(heard);
        m_db_distance_of = m_distance;
    }
    return m_db_distance;
}

float sound_emitter::level_db()
{
    const float level = m_feedback->volume() * m_host.bus_volume(m_feedback->bus());
    if (level != m_db_level_of) {
        m_db_level = level > 1e-7f ? 20.0f * std::log10(level) : silent_db;
        m_db_level_of = level;
    }
    return m_db_level;
}

bool sound_emitter::update_culling(float dt)
{
    const usound::play_params& params = m_feedback->params();
    if (positional()) {
        // Frames are compared by signed difference, which survives the counter's wrap: frame
        // 0xFFFFFFFF against a due frame of 2 gives -3, not yet due.
        const u32 frame = m_host.frame();
        if (m_voice) {
            // A bound voice supplies the distance at every update. Rescheduling as well keeps a
            // sound that loses its voice from being measured at once.
            m_distance = m_voice->virtual_distance();
            schedule_remeasure(frame);
        } else if (s32(frame - m_next_distance_frame) >= 0) {
            m_distance = m_host.distance_to(m_sector, m_feedback->position(), ignore_occlusion());
            schedule_remeasure(frame);
        }
        const source_type* preset = m_source ? m_host.preset(m_source->type_preset()) : nullptr;
        // Bits 2 to 9 hold the source's own level; 255 means the preset's level, if there is a
        // preset.
        const u32 spl_override = m_source ? (m_source->definition_flags() >> 2) & 0xFF : 0;
        const float spl = float(spl_override != 255 || !preset ? spl_override : preset->spl());
        float db = spl + distance_db(preset) + level_db();
        db += m_source ? source_file_def::decibels(m_source->file().rms_peak()) : silent_db;
        m_loudness = db;
        if (db < m_host.audibility_threshold()) {
            // Leaving here skips the fade step, so a fade-in stands still while the sound is too
            // quiet to hear.
            m_current_volume = 0;
            return false;
        }
    }
    const float big = std::numeric_limits<float>::max();
    // A fade time of 0 gives an infinite rate. Clamped to the largest float it yields 0 for a dt
    // of 0, where infinity would yield NaN. A stop fade of 2 s takes 0.05 off in 0.1 s.
    const float rate = m_fading_out ? -1.0f / m_feedback->stop_fade_time() : 1.0f / params.fade_in;
    m_fade = std::clamp(m_fade + std::clamp(rate, -big, big) * dt, 0.0f, 1.0f);
    m_current_volume = volume_logical() * m_fade;
    if (m_current_volume < m_host.min_volume())
        return false;
    if (m_source && m_source->channels() == 1 && source_file_def::decibels(m_source->file().rms_peak()) < -1000.0f)
        return false;
    // The host is asked last, and only for a sound without a voice that passed the tests above.
    return m_voice || m_host.i_allow_play(*this);
}

// ---- the cache -------------------------------------------------------------

void sound_emitter::update_cache()
{
    if (m_host.caching_paused() || !m_feedback)
        return;
    if (!positional()) {
        m_cached = m_feedback->position();
        m_sector_state = -2;
        m_sector = m_host.listener_sector();
        return;
    }
    if (!m_feedback->position_set()) {
        // Checked once an update (never spun on): a position that has not
        // come within 100 ms puts the sound far away, to be culled.
        if (m_host.clock_us(false) - m_start_clock_us <= position_wait_us)
            return;
        m_feedback->object_xform(nullptr);
        m_feedback->position(-1000, -1000, -1000);
    }
    const _vec3<float>& at = m_feedback->position();
    // The comparison is with the last cached place, not the last update's, so slow drift adds up:
    // at 0.04 an update, the third one refreshes the cache. State -1 forces the first pass.
    if (m_sector_state != -1 && !moved(at, m_cached))
        return;
    m_cached = at;
    const u16 sector = m_host.sector_of(at);
    // A position in no known sector keeps the sector found before.
    if (sector != 0xFFFF)
        m_sector = sector;
    m_sector_state = 0;
    if (unmoved_flag)
        *unmoved_flag = 0;
}

// ---- ending, events, subtitles ----------------------------------------------

void sound_emitter::i_stop()
{
    // Makes a second stop harmless. The state changes before the feedback finishes and the
    // callback goes out, so a nested call would return here.
    if (m_state == to_stop || m_state == ended)
        return;
    m_fading_out = false;
    m_feedback->game_data(nullptr);
    m_state = to_stop;
    m_feedback->finish();
    m_feedback->object_xform(nullptr);
    // take_end_callback empties the feedback's callback under its lock: a
    // stop and an end meeting in one update hand it over once.
    const serializable_callback callback = m_feedback->take_end_callback();
    if (!callback.empty())
        m_host.end_callback(callback);
    if (m_subtitled)
        usound::subtitles().hide(m_feedback->source_name());
    m_subtitled = false;
}

void sound_emitter::event_propagate()
{
    const usound::user_data_ref data = m_feedback->game_data();
    if (!data) {
        const u32 r = urandom::draw_owned(s_sound_rnd);
        // Without game data there is nothing to raise; the next look comes in 4970 to 5029 ms.
        m_event_countdown_us = s64(4970 + r % 60) * 1000;
        return;
    }
    const u32 period_ms = data->event_pulse();
    // A pulse of 0 makes the event due again at the next update.
    m_event_countdown_us = s64(period_ms) * 1000;
    const bool at_listener = !positional() || (m_feedback->play_flags() & usound::play_flag::listener_position);
    usound::event event;
    event.data = data;
    // With `listener_position` a positional sound is heard at the listener's place but still
    // reports its own sector.
    event.p0 = event.p1 = at_listener ? m_host.listener_position() : m_cached;
    event.sector = positional() ? m_sector : usound::event::no_sector;
    event.time = m_host.engine_ms();
    m_host.raise_event(event);
}

void sound_emitter::show_subtitle()
{
    if (!m_source || !m_source->sub_titles() || m_subtitled)
        return;
    // A radius of 127 is any distance.
    const u32 radius = m_source->definition_flags() >> 25;
    // Relies on the distance `update_culling` has just measured. The bound is strict: a radius of
    // 20 shows nothing at exactly 20.
    if (positional() && radius != 127 && !(m_distance < float(radius)))
        return;
    usound::subtitles().show(m_feedback->source_name());
    m_subtitled = true;
}
