// The voice's state machine and its game-side work: starting, rendering,
// playing, stopping, the positional gains and the occlusion factor.

#include <cmath>

#include "core/math/matrix.h"
#include "core/threading/thread.h"
#include "sound/defs/source_type.h"
#include "sound/voice/sound_host.h"
#include "sound/voice/sound_panning.h"
#include "sound/voice/sound_target.h"
#include "vEdiroz/console/variables.h"

namespace {

constexpr u8 var_flags = uconsole::command::flag_enabled;
uconsole::c_fp s_occ_volume_power("s_occ_volume_power", var_flags, 0.0f, 1.0f, 0.2f);
uconsole::c_fp s_occ_lpf_power("s_occ_lpf_power", var_flags, 0.0f, 1.0f, 0.4f);
uconsole::c_fp s_occ_lpf_dist("s_occ_lpf_dist", var_flags, 0.0f, 1000.0f, 16.0f);

// The occlusion factor moves this many units a second at most.
constexpr float occlusion_rate = 10.0f;

// Blocks the calling thread, yielding, until the voice's task is done.
void wait_while_pending(const sound_target& voice)
{
    while (voice.task_pending())
        threading::yield(1);
}

} // namespace

// ---- the manager's calls -----------------------------------------------------

void sound_target::start(sound_emitter& emitter, u32 position_us)
{
    // i_stop leaves the voice in state_stopped, so a live voice also passes through the wait and
    // release below before it starts anew.
    if (m_state == state_started || m_state == state_rendering || m_state == state_playing)
        i_stop();
    if (m_state == state_stopped) {
        // A restart within the stop time: no stale queue survives, and
        // nothing is released under a running task.
        wait_while_pending(*this);
        i_release();
    }
    i_start(emitter, position_us);
}

void sound_target::stop()
{
    // Stopping detaches the emitter at once, but the voice becomes free only later, in update. A
    // voice already stopped keeps its running timer.
    if (m_state == state_started || m_state == state_rendering || m_state == state_playing)
        i_stop();
}

void sound_target::update(float dt)
{
    // i_render moves the state to rendering, so the next test already succeeds in this same
    // update. The gains are computed first.
    if (m_state == state_started) {
        if (m_positional)
            calculate_positional();
        i_render();
    }
    if (m_state == state_rendering) {
        position(m_emitter->position_us());
        // Playing needs both the started stream and the emitter's delay used up. The early return
        // leaves occlusion and i_update to the next update.
        if (m_started.load(std::memory_order_acquire) && m_emitter->delay_left_us() == 0)
            i_play();
        i_after_update();
        return;
    }
    if (m_state == state_playing) {
        if (m_positional) {
            // A new test is queued only if the emitter or the listener moved; otherwise the last
            // visibility still holds.
            if (!m_unmoved || (m_io.host && m_io.host->listener_moved()))
                queue_visibility_test();
            calculate_positional();
        }
        // Comes before i_apply_params, which multiplies the volume by the m_occlusion set here.
        smooth_occlusion(dt);
        i_apply_params();
        i_update(dt);
    } else if (m_state == state_stopped) {
        m_stop_timer += dt;
        // Time alone is not enough: the release rewinds the queue, which a running task still
        // uses.
        if (m_stop_timer > stop_time && !task_pending())
            i_release();
    }
    i_after_update();
}

void sound_target::queue_visibility_test()
{
    m_test_position = m_emitter->cached_position();
    // A full list keeps the last visibility for this update.
    if (m_io.host)
        (void)m_io.host->add_occlusion_job(static_cast<sound_target_ex&>(*this));
}

// Reports clear sight without a test, which makes the volume target and m_lpf both 1.
void sound_target::occ_update_mt()
{
    visibility(1.0f);
}

void sound_target::smooth_occlusion(float dt)
{
    // Read once, so that volume and filter work from the same value.
    const float v = visibility();
    // Clear sight is full volume, a blocked line is quieter by the power.
    const float target = 1.0f - s_occ_volume_power.get_value() * (1.0f - v);
    const float delta = target - m_occlusion;
    if (std::fabs(delta) >= 1e-7f) {
        // With dt = 0.016 a step is at most 0.16: from 1 towards 0.8 the factor goes to 0.84, then
        // to 0.8. The minimum keeps it from overshooting.
        const float step = std::fmin(std::fabs(delta), occlusion_rate * dt);
        m_occlusion += delta > 0 ? step : -step;
    }
    const float reach = s_occ_lpf_dist.get_value();
    // With a reach of 16, distance 4, visibility 0 and power 0.4, s is 0.75 × 0.4 = 0.3 and m_lpf
    // is 0.7. Beyond the reach s turns negative and m_lpf is 1. Unlike the volume factor, it is
    // not smoothed.
    const float s = reach > 0 ? (1.0f - m_virtual_distance / reach) * (1.0f - v) * s_occ_lpf_power.get_value() : 0.0f;
    m_lpf = s < 0 ? 1.0f : 1.0f - s;
}

// ---- positions into gains ----------------------------------------------------

void sound_target::calculate_positional()
{
    // Without an emitter or host the previous gains stay as they are.
    if (!m_emitter || !m_io.host)
        return;
    virtual_position direct;
    direct.position = m_emitter->cached_position();
    const _vec3<float>& listener = m_io.host->listener_position();
    const float dx = direct.position.x - listener.x, dy = direct.position.y - listener.y,
                dz = direct.position.z - listener.z;
    direct.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    calculate_positional(&direct, 1);
}

// Blends the panning of several positions, each weighted by its share of the total weight. The
// caller must have checked that m_io.host is set.
void sound_target::calculate_positional(const virtual_position* positions, u32 count)
{
    const sound_panning& output = m_io.host->output_panning();
    const sound_panning& reverb = m_io.host->reverb_panning();
    // Cleared before any early return, so a call without usable positions leaves the voice silent
    // instead of with old gains.
    m_reverb_level = 0;
    m_echo_delay = 0;
    for (u32 c = 0; c < output.columns() && c < output_channels; ++c)
        m_channel_gains[c] = 0;
    m_reverb_pan[0] = m_reverb_pan[1] = 0;
    for (float& level : m_echo_levels)
        level = 0;
    // Capped before the weights are summed, so the shares of the positions used still add up to 1.
    if (count > max_virtual_positions)
        count = max_virtual_positions;
    float total = 0;
    for (u32 p = 0; p < count; ++p)
        total += positions[p].weight;
    // Written as a negation so that a NaN total is refused too; this also guards the division
    // below.
    if (count == 0 || !(total > 0))
        return;
    const _matrix& listener = m_io.host->listener_matrix();
    float nearest = std::numeric_limits<float>::max();
    for (u32 p = 0; p < count; ++p) {
        float gains[sound_panning::max_columns];
        float sends[sound_panning::max_columns];
        output.calculate(listener, positions[p].position, gains);
        reverb.calculate(listener, positions[p].position, sends);
        // Weights of 3 and 1 give shares of 0.75 and 0.25.
        const float share = positions[p].weight / total;
        for (u32 c = 0; c < output.columns() && c < output_channels; ++c)
            m_channel_gains[c] += gains[c] * share;
        for (u32 c = 0; c < reverb.columns() && c < 2; ++c)
            m_reverb_pan[c] += sends[c] * share;
        nearest = std::fmin(nearest, positions[p].distance);
    }
    // Beyond the reach of propagation the gains stand, the distance not.
    if (nearest > max_virtual_distance)
        return;
    m_virtual_distance = nearest;
}

// ---- the steps -------------------------------------------------------------

void sound_target::i_start(sound_emitter& emitter, u32 position_us)
{
    m_emitter = &emitter;
    // Emitter and voice now point at each other; i_stop undoes both links.
    emitter.voice(static_cast<sound_target_ex*>(this));
    const u32 flags = emitter.feedback().play_flags();
    m_positional = !(flags & usound::play_flag::at_listener);
    sound_source* source = emitter.source();
    m_type = source && m_io.host ? m_io.host->preset(source->type_preset()) : nullptr;
    m_priority = emitter.priority();
    // Volume, gains and echo levels start at 0, so nothing of the voice's previous sound carries
    // over.
    m_volume = 0;
    m_gain = 0;
    // The loudness comes from the file until blocks are metered; -1001 is the value meter() uses
    // for silence.
    m_loudness_db = source ? source_file_def::decibels(source->file().rms_begin()) : -1001.0f;
    m_reverb_level = 0;
    m_echo_delay = 0;
    for (float& gain : m_channel_gains)
        gain = 0;
    m_reverb_pan[0] = m_reverb_pan[1] = 0;
    for (float& level : m_echo_levels)
        level = 0;
    stream_params params;
    params.source = source;
    params.start_us = position_us;
    params.length_us = emitter.feedback().length_us();
    params.looped = flags & usound::play_flag::looped;
    params.exact_start = flags & usound::play_flag::exact_start;
    params.bypass_file_cache = flags & usound::play_flag::past_file_cache;
    start_stream(params);
    m_state = state_started;
}

void sound_target::i_render()
{
    // The line of sight counts as clear until a test says otherwise.
    m_visibility.store(1.0f, std::memory_order_relaxed);
    m_unmoved = 1;
    // The emitter now holds a pointer into this voice, so i_stop must clear it before the voice
    // serves another emitter.
    m_emitter->unmoved_flag = &m_unmoved;
    m_virtual_distance = m_emitter->distance();
    m_volume = m_emitter->current_volume() * m_occlusion;
    m_gain = 0;
    m_state = state_rendering;
}

void sound_target::i_play()
{
    i_apply_params();
    m_state = state_playing;
}

void sound_target::i_stop()
{
    // update counts the stop time from here.
    m_stop_timer = 0;
    m_state = state_stopped;
    // The links are cut only after cancel(), while m_emitter is still valid. Once it is null,
    // i_apply_params does nothing.
    if (m_emitter) {
        m_emitter->cancel();
        m_emitter->voice(nullptr);
        m_emitter->unmoved_flag = nullptr;
        m_emitter = nullptr;
    }
}

void sound_target::i_release()
{
    m_state = state_free;
    m_priority = -1;
}

void sound_target::i_apply_params()
{
    if (!m_emitter)
        return;
    m_volume = m_emitter->current_volume() * m_occlusion;
    m_pitch = m_emitter->frequency();
    // The HDR mix that weighs voices against each other writes the gain
    // when it runs; without it the gain is the volume.
    m_gain = m_volume;
}

// ---- the concrete voice ----------------------------------------------------

void sound_target_ex::i_start(sound_emitter& emitter, u32 position_us)
{
    sound_target_ogg::i_start(emitter, position_us);
}

void sound_target_ex::i_render()
{
    sound_target_ogg::i_render();
    mix_params silent;
    for (float& gain : silent.gains)
        gain = 0;
    // Anything mixed before i_play has zero output gains, so the silent set goes in before the I/O
    // task is asked for.
    mix(silent);
    try_add_io_task();
}

void sound_target_ex::i_stop()
{
    // Runs first: it drops the emitter, so a later i_apply_params cannot replace the silent set
    // below.
    sound_target_ogg::i_stop();
    mix_params silent;
    for (float& gain : silent.gains)
        gain = 0;
    // Keeping the pitch lets the blocks mixed after the stop run on at the same speed.
    silent.pitch = m_mix.pitch;
    mix(silent);
}

void sound_target_ex::i_release()
{
    sound_target_ogg::i_release();
    // The queue is the I/O task's while one runs: the caller waited.
    m_read = m_write = 0;
    m_queued.store(0, std::memory_order_relaxed);
    m_blocks_ahead.store(0, std::memory_order_relaxed);
}

void sound_target_ex::i_update(float)
{
    // Asks for more data on each update while playing, to refill what the mixing consumed.
    if (m_state == state_playing)
        try_add_io_task();
}

void sound_target_ex::i_apply_params()
{
    // Must come first, as it refreshes the m_volume, m_gain and m_pitch used below.
    sound_target_ogg::i_apply_params();
    if (!m_emitter)
        return;
    mix_params params;
    params.pitch = m_pitch < max_pitch ? m_pitch : max_pitch;
    if (m_positional) {
        for (u32 c = 0; c < output_channels; ++c)
            params.gains[c] = m_channel_gains[c] * m_gain;
        params.reverb_send[0] = m_reverb_pan[0] * m_gain;
        params.reverb_send[1] = m_reverb_pan[1] * m_gain;
    } else {
        const sound_source* source = m_emitter->source();
        // Tests bit 24: flags of 0x01000000 select m_gain, flags without that bit m_volume.
        const bool hdr = source && ((source->definition_flags() >> 24) & 1);
        const float g = hdr ? m_gain : m_volume;
        // A sound at the listener has no direction: the first four channels get the same level and
        // the others stay silent.
        for (u32 c = 0; c < output_channels; ++c)
            params.gains[c] = c < 4 ? g : 0.0f;
    }
    mix(params);
}
