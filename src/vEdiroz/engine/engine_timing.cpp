/*
 * Turns one counter reading per frame into a raw tick difference, scales and clamps it into game
 * ticks, and adds both to running totals from which the other units are computed. The scale comes
 * from four factors and a floor, and is worked out before the clocks move; the changers run after
 * them, so their answer counts from the next frame. initialize must run before the first update,
 * since it reads the frequency that the conversions divide by.
 */
#include "vEdiroz/engine/engine_timing.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "core/log/debug.h"
#include "core/log/log.h"
#include "core/u_core.h"
#include "vEdiroz/console/variables.h"

float g_engine_step = 0;
float g_sick_slowmo = 0;

namespace {

constexpr u8 timing_flags = uconsole::command::flag_enabled | uconsole::command::flag_lower_case;

uconsole::cmd_float s_engine_step("engine_step", timing_flags, &g_engine_step, 0, 1000);
uconsole::cmd_float s_sick_slowmo("sick_slowmo", timing_flags, &g_sick_slowmo, 0, 1);
// Registered for the configuration files that set it; nothing reads it.
uconsole::c_int s_target_fps("target_fps", timing_flags, 1, 1000, 1000);

// One fixed-point unit of the time scale.
constexpr u64 scale_one = 1024;
// Scales beyond 2^21 (a factor of 2,048) make no difference once a frame is
// clamped, and keep the conversion of the float defined.
constexpr float scale_fixed_limit = float(u64(1) << 31);

// a x b / c without overflow: counter values reach 2^50 and more.
u64 mul_div(u64 a, u64 b, u64 c)
{
    // The product needs 128 bits: 2^50 ticks times 1,000,000 is about 2^70. The quotient is
    // rounded down, and c must not be 0.
    return u64(static_cast<unsigned __int128>(a) * b / c);
}

// The base's protected destructor rules out a static object of the base itself, so this empty
// final class supplies one.
struct process_timing_host final : timing_host {};
process_timing_host s_process_host;

} // namespace

// ---- default host -------------------------------------------------------------

u64 timing_host::counter()
{
    return SDL_GetPerformanceCounter();
}

// Tools may run the timing without the core's start-up: SDL knows the
// frequency as well.
u64 timing_host::frequency()
{
    return platform.counter.ticks_per_second ? platform.counter.ticks_per_second : SDL_GetPerformanceFrequency();
}

bool timing_host::network_game()
{
    return false;
}

bool timing_host::benchmark()
{
    return false;
}

void timing_host::pause(engine_timing& timing)
{
    timing.set_paused(true);
}

void timing_host::logical_freq(float) {}

// ---- clocks -------------------------------------------------------------------

void engine_timing::set_host(timing_host* host)
{
    // Must be read before the host is swapped. With the old counter at 5000, m_counter at 4900 and
    // the new counter at 100, the shift is -4900 (modulo 2^64) and m_counter becomes 0, so the 100
    // ticks already elapsed are kept.
    const u64 before = this->host().counter();
    m_host = host;
    // Both counters move by the same amount, so neither the uptime nor the
    // next frame's delta jumps when the new counter stands elsewhere.
    const u64 shift = this->host().counter() - before;
    m_counter += shift;
    m_counter_start = m_counter_start + shift;
}

timing_host& engine_timing::host()
{
    timing_host* const installed = m_host;
    return installed ? *installed : s_process_host;
}

void engine_timing::initialize()
{
    m_frequency = host().frequency();
    uassert_msg(m_frequency != 0, "the performance counter has no frequency");
    m_slowmo = m_slowmo_outer = m_slowmo_debug = m_slowmo_changers = 1;
    // 1,000 seconds in ticks equals start_ms, so the first frame's millisecond delta holds that
    // frame alone.
    m_game_ticks = m_real_ticks = 1000 * m_frequency;
    m_game_ms = m_real_ms = start_ms;
    m_game_seconds = 1000.0;
    m_game_us = u64(start_ms) * 1000;
    m_previous_delta = m_delta = 0;
    m_delta_ms = 0;
    m_delta_us = 0;
    m_uptime_ms = 0;
    m_paused = m_step = m_pause_request = false;
    m_fps = 30;
    m_counter = m_counter_start = host().counter();
}

void engine_timing::update()
{
    const u64 now = host().counter();
    m_uptime_ms = u32(mul_div(now - m_counter_start, 1000, m_frequency));
    // Handled before the scale is computed, so a host that sets the paused flag here already
    // freezes the game clock in this frame.
    if (m_pause_request) {
        host().pause(*this);
        m_pause_request = false;
    }
    // This call also sets m_step, which the paused branch below reads.
    const u64 scale = scale_fixed();
    // A counter that went back (a faulty host) counts as no time.
    u64 raw = now > m_counter ? now - m_counter : 0;
    m_counter = now;
    u64 game = game_delta_ticks(raw, scale);
    // Taken before the paused branch replaces raw, so these two still report elapsed time during a
    // pause.
    m_raw_delta_ms = u32(mul_div(raw, 1000, m_frequency));
    m_raw_delta_us = u32(mul_div(raw, 1000000, m_frequency));
    if (m_paused) {
        // A step skips both the time scale and the per-frame clamp: an engine_step of 20 at
        // 10,000,000 ticks per second is 200,000 ticks. Clearing the variable afterwards makes the
        // step happen once.
        game = m_step ? u64(double(std::max(g_engine_step, 0.0f)) * double(m_frequency) / 1000.0) : 0;
        g_engine_step = 0;
        raw = game;
    }
    // A frame without time (paused, no step) says nothing about the frame
    // rate; its 1/0 term would make the average infinite for good.
    if (raw != 0)
        m_fps = 0.99f * m_fps + 0.01f * float(double(m_frequency) / double(raw));
    advance_clocks(game, raw);
    update_slowmo_changers(std::min(max_delta_f(), float(double(raw) / double(m_frequency))));
}

u64 engine_timing::scale_fixed()
{
    if (m_paused) {
        m_step = std::fabs(g_engine_step) >= 1e-7f;
        return 0;
    }
    m_step = false;
    // A scale of 0.5 becomes 512. The conversion truncates, so a scale below 1/1024 becomes 0 and
    // stops game time; the negated test below also sends NaN to 0.
    const float fixed = calc_slowmo() * float(scale_one);
    if (!(fixed > 0))
        return 0;
    return fixed < scale_fixed_limit ? u64(fixed) : u64(scale_fixed_limit);
}

u64 engine_timing::game_delta_ticks(u64 raw, u64 scale)
{
    const u64 scaled = u64((static_cast<unsigned __int128>(raw) * scale) >> 10);
    // The clamp applies after scaling: a 300 ms frame at half speed gives 150 ms and is not cut,
    // while at full speed it is cut to 200.
    return std::min(scaled, mul_div(max_delta_ms(), m_frequency, 1000));
}

void engine_timing::advance_clocks(u64 game_delta, u64 raw)
{
    m_game_ticks += game_delta;
    m_real_ticks += raw;

    const u32 game_ms = u32(mul_div(m_game_ticks, 1000, m_frequency));
    // Subtracting totals carries the rounding remainder over: frames of 16.67 ms give 16, 17, 17
    // instead of losing a fraction each time. Unsigned subtraction also stays right when the
    // 32-bit milliseconds wrap.
    m_delta_ms = game_ms - m_game_ms;
    m_game_ms = game_ms;
    m_real_ms = u32(mul_div(m_real_ticks, 1000, m_frequency));
    m_game_seconds = double(m_game_ticks) / double(m_frequency);

    const u64 game_us = mul_div(m_game_ticks, 1000000, m_frequency);
    m_delta_us = game_us - m_game_us;
    m_game_us = game_us;

    // Saved before m_delta is overwritten on the next line.
    m_previous_delta = float(m_delta);
    m_delta = float(double(game_delta) / double(m_frequency));
}

u32 engine_timing::uptime_now()
{
    return u32(mul_div(host().counter() - m_counter_start, 1000, m_frequency));
}

u32 engine_timing::max_delta_ms()
{
    return host().benchmark() ? 5000 : 200;
}

float engine_timing::max_delta_f()
{
    // The limit of max_delta_ms in seconds; the two must be changed together.
    return host().benchmark() ? 5.0f : 0.2f;
}

// ---- slow motion ----------------------------------------------------------------

float engine_timing::calc_slowmo()
{
    if (host().network_game())
        return 1;
    // With a floor of 0.2 and a factor product of 0.5 the scale is 0.8 x 0.5 + 0.2 = 0.6; a floor
    // of 1 cancels slow motion entirely.
    const float floor = g_sick_slowmo;
    return (1 - floor) * (m_slowmo * m_slowmo_outer * m_slowmo_debug * m_slowmo_changers) + floor;
}

void engine_timing::slowmo(float factor)
{
    m_slowmo = factor;
    apply_slowmo();
}

void engine_timing::slowmo_outer(float factor)
{
    m_slowmo_outer = factor;
    apply_slowmo();
}

void engine_timing::slowmo_debug(float factor)
{
    m_slowmo_debug = factor;
    apply_slowmo();
}

void engine_timing::apply_slowmo()
{
    host().logical_freq(calc_slowmo());
}

void engine_timing::reset_slowmo(int also_debug)
{
    // Registered changers stay in the list, so the next update sets their factor again.
    m_slowmo = m_slowmo_outer = m_slowmo_changers = 1;
    if (also_debug)
        m_slowmo_debug = 1;
    apply_slowmo();
}

void engine_timing::slowmo_debug_increase()
{
    const float value = m_slowmo_debug;
    if (value <= 0.01f)
        slowmo_debug(0.03f);
    else if (value <= 0.03f)
        slowmo_debug(0.06f);
    else if (value <= 0.06f)
        slowmo_debug(0.12f);
    else if (value <= 0.12f)
        slowmo_debug(0.25f);
    else
        slowmo_debug(std::clamp(value + 0.25f, 0.25f, slowmo_debug_max));
}

void engine_timing::slowmo_debug_decrease()
{
    const float value = m_slowmo_debug;
    // The upper bound of 1 makes large values fall at once: 10 goes to 1, then 0.75, 0.5 and 0.25.
    if (value > 0.5f)
        slowmo_debug(std::clamp(value - 0.25f, 0.005f, 1.0f));
    else if (value > 0.25f)
        slowmo_debug(0.25f);
    else if (value > 0.12f)
        slowmo_debug(0.12f);
    else if (value > 0.06f)
        slowmo_debug(0.06f);
    else if (value > 0.03f)
        slowmo_debug(0.03f);
    else
        slowmo_debug(slowmo_debug_min);
}

void engine_timing::slowmo_debug_set_max()
{
    slowmo_debug(slowmo_debug_max);
}

void engine_timing::slowmo_debug_set_min()
{
    slowmo_debug(slowmo_debug_min);
}

void engine_timing::register_slowmo_changer(const slowmo_changer& changer)
{
    threading::scoped_lock<threading::mutex> hold(m_changers_lock);
    if (!m_changers.push_back(changer))
        rlog("! engine_timing: no room for another slow-motion changer");
}

void engine_timing::unregister_slowmo_changer(const slowmo_changer& changer)
{
    threading::scoped_lock<threading::mutex> hold(m_changers_lock);
    for (u32 i = 0; i < m_changers.size(); ++i) {
        if (m_changers[i] == changer) {
            m_changers.erase(i);
            // Leaves right after the erase, since the indices have shifted; a changer registered
            // twice remains once.
            return;
        }
    }
}

void engine_timing::update_slowmo_changers(float x)
{
    float factor = 1;
    // Held during the calls, so an unregister on another thread returns only when no changer is
    // running.
    threading::scoped_lock<threading::mutex> hold(m_changers_lock);
    for (const slowmo_changer& changer : m_changers)
        factor = changer(x);
    m_slowmo_changers = factor;
}

// ---- saved form -------------------------------------------------------------------

void engine_timing::load_active(u_archive& archive, u16)
{
    m_queue.load_active(archive, m_game_ms);
}

void engine_timing::save_active(u_archive& archive)
{
    m_queue.save_active(archive, m_game_ms);
}
