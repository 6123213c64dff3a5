/*
 * Counts time down in queued steps measured on the server clock, and adds a variant that can
 * change speed, pause and resume. on_start stamps the server time and queues a wait; on_timer
 * hands the passed step to do_timer, which takes the elapsed time off the rest and calls on_start
 * again until nothing is left. Both are virtual, so a derived class takes part in each step. In
 * the variant, _total_time and _t0 outlive a stop, and resuming works out the rest from them.
 */
#include "vs_blocks/logic/vs_delay_net.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace vs {

namespace {

constexpr u32 never = 0xFFFFFFFFu;

// A scaled time in whole milliseconds: NaN and negative products are none
// (a negative speed is met where the countdown takes its elapsed time),
// beyond 32 bits saturates.
u32 whole_ms(float product)
{
    if (std::isnan(product) || product < 0.0f)
        return 0;
    // The bound is 2^32 because 0xFFFFFFFF has no exact float form. The largest float below it,
    // 4294967040, still fits the cast, which drops the fraction: 1500.9 gives 1500.
    if (product >= 4294967296.0f)
        return never;
    return u32(product);
}

u32 saturating_add(u32 a, u32 b)
{
    // Compares with the room left, since a + b could already have wrapped: with a at 0xFFFFFFF0
    // the room is 15, so adding 32 gives the maximum.
    return b > never - a ? never : a + b;
}

} // namespace

u32 delay_server_now()
{
    return unet ? unet->server_time() : engine.timing().engine_time();
}

// ---- the countdown ----

void delay_net::on_start(u32 time)
{
    _delay_time = time;
    if (time == 0) {
        on_timer();
        return;
    }
    // Stamped anew for each step, so do_timer takes off only the time since this step began.
    _net_start_time = delay_server_now();
    // The last step is cut to the rest: 2500 ms run as 1000, 1000 and 500 when each wait ends on
    // time.
    const u32 step = std::min(time, calc_interval(time));
    if (step != 0)
        queue_wait(step);
    else
        on_timer();
    next_time = engine.timing().engine_time() + _delay_time;
}

void delay_net::do_timer(float scale, int force)
{
    if (_delay_time == 0) {
        // Cleared before the signal, so the block already counts as idle when a receiver of "out"
        // starts it again.
        next_time = 0;
        out.signal();
        return;
    }
    const u32 now = delay_server_now();
    // If the server clock has fallen behind the stamp, the plain unsigned difference would wrap to
    // a huge elapsed time. The gap is taken the other way round and added to the rest: stamp 5000
    // and now 4800 at speed 1 add 200 ms.
    const bool went_back = now < _net_start_time;
    const float product = float(went_back ? _net_start_time - now : now - _net_start_time) * scale;
    // Only a negative scale makes the product negative, as the difference never is. In the last
    // branch a late step can measure more than is left, so the smaller value is taken: 1000 left
    // and 1016 elapsed give 0, not a wrapped rest.
    if (product < 0.0f)
        _delay_time = 0;
    else if (went_back)
        _delay_time = saturating_add(_delay_time, whole_ms(product));
    else
        _delay_time -= std::min(_delay_time, whole_ms(product));
    // With force, a spent countdown makes one more pass through on_start(0) and ends in the branch
    // at the top, so an overriding on_start sees the finish.
    if (_delay_time != 0 || force != 0) {
        on_start(_delay_time);
        return;
    }
    next_time = 0;
    out.signal();
}

void delay_net::stop_countdown()
{
    // Callers in delay_hq use this function where the virtual on_stop would also add used time to
    // _t0.
    delay::on_stop();
    _delay_time = 0;
    _net_start_time = 0;
}

void delay_net::on_stop()
{
    stop_countdown();
}

// ---- persistence ----

void delay_net::apply_net(const settings& read)
{
    delay::apply(read);
    // Must follow apply, which takes the flags from the level data and would overwrite this one.
    ignore_while_pending = true;
}

void delay_net::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const settings read = read_settings(in);
    if (in.failed()) {
        rlog("!G script [%s]: damaged countdown settings, defaults kept", dbg_script());
        return;
    }
    apply_net(read);
}

delay_net::net_state delay_net::read_net_state(u_archive& in)
{
    net_state read;
    read.base = read_state(in);
    read.delay_time = in.r_u32(0, "_delay_time");
    read.net_start_time = in.r_u32(0, "_net_start_time");
    return read;
}

void delay_net::apply(const net_state& read)
{
    delay::apply(read.base);
    _delay_time = read.delay_time;
    _net_start_time = read.net_start_time;
}

void delay_net::write_net_state(u_archive& out) const
{
    write_state(out);
    out.w_u32(0, "_delay_time", "u32", _delay_time);
    out.w_u32(0, "_net_start_time", "u32", _net_start_time);
}

void delay_net::load_active(u_archive& in, u16 version)
{
    (void)version;
    const net_state read = read_net_state(in);
    if (in.failed()) {
        rlog("!G script [%s]: damaged saved countdown, its state kept", dbg_script());
        return;
    }
    apply(read);
}

void delay_net::save_active(u_archive& out) const
{
    write_net_state(out);
}

// ---- the boosted countdown ----

void delay_hq::begin_countdown(u32 time)
{
    // on_start calls this for each step, so a nonzero total marks a countdown in progress. Without
    // the test every step would reset its length and speed.
    if (_total_time != 0)
        return;
    _total_time = time;
    // An _add_val of 25 gives a speed step of 0.25.
    _boost_time = float(_add_val) * 0.01f;
    _cur_coeff = 1.0f;
}

void delay_hq::on_start(u32 time)
{
    begin_countdown(time);
    // The time passed in is the rest, so the used part follows from it: a total of 10000 and a
    // rest of 7000 give 3000.
    _t0 = _total_time - time;
    delay_net::on_start(time);
}

void delay_hq::on_timer()
{
    // At speed 1.5, a step of 1000 server ms takes 1500 off the rest.
    do_timer(_cur_coeff, 0);
    last_remaining = _delay_time;
}

void delay_hq::on_stop()
{
    _t0 += delay_server_now() - _net_start_time;
    // Must be taken before stop_countdown clears _delay_time, or on_continue would find 0 and
    // refuse to resume.
    last_remaining = _delay_time;
    stop_countdown();
}

void delay_hq::on_continue()
{
    // With a total of 10000 and 4000 used, the countdown resumes with 6000 and keeps its speed,
    // because the total is still set. After on_deactivate the total is 0, so nothing resumes.
    if (_total_time > _t0 && last_remaining != 0)
        on_start(_total_time - _t0);
}

void delay_hq::on_inc()
{
    _cur_coeff += _boost_time;
    do_time_boost(_cur_coeff);
}

void delay_hq::on_dec()
{
    _cur_coeff -= _boost_time;
    do_time_boost(_cur_coeff);
}

void delay_hq::do_time_boost(float coefficient)
{
    (void)coefficient;
    const float used = float(delay_server_now() - _net_start_time) * _cur_coeff;
    _t0 = saturating_add(_t0, whole_ms(used));
    // Booked time can pass the total; the rest is then 0 and on_start fires "out" at once.
    const u32 rest = _total_time > _t0 ? _total_time - _t0 : 0;
    // on_stop would book the elapsed time a second time. This only drops the queued step, so that
    // no second chain runs beside the new one.
    stop_countdown();
    on_start(rest);
}

void delay_hq::on_activate()
{
    const gtl::weak_ptr<uobject> owner = target_ref::get_target(target, 0, 0, 0);
    const uobject* object = owner.get();
    // A missing or dead target lets the activation through. Without a level there is no player to
    // compare with, so any living target refuses it.
    if (object && object->is_alive() && !(g_level && object == g_level->player()))
        return;
    active = true;
}

void delay_hq::on_deactivate()
{
    active = false;
    // The next on_start takes a new length and speed because of this 0; _t0 and _cur_coeff keep
    // their old values until then.
    _total_time = 0;
    stop_countdown();
}

void delay_hq::unlink()
{
    stop_countdown();
}

void delay_hq::enumerate_input_pins(input_enumerator each)
{
    delay::enumerate_input_pins(each);
    each(cont, "continue");
    each(boost_up, "boost +");
    each(boost_down, "boost -");
    each(show_bar, "show bar");
    each(hide_bar, "hide bar");
}

void delay_hq::enumerate_output_pins(output_enumerator each)
{
    delay::enumerate_output_pins(each);
    each(target, "target");
}

delay_hq::hq_settings delay_hq::read_hq_settings(u_archive& in)
{
    hq_settings read;
    read.base = read_settings(in);
    read.add_val = in.r_u32(0, "_add_val");
    read.draw_bar = in.r_bool(0, "_draw_bar");
    read.start_coefficient = in.r_fp32(0, "_start_coefficient");
    return read;
}

void delay_hq::apply(const hq_settings& read)
{
    apply_net(read.base);
    _add_val = read.add_val;
    _draw_bar = read.draw_bar;
    _start_coefficient = read.start_coefficient;
}

void delay_hq::write_hq_settings(u_archive& out) const
{
    delay_net::save_dynamic(out);
    out.w_u32(0, "_add_val", "u32", _add_val);
    out.w_bool(0, "_draw_bar", "bool", _draw_bar);
    out.w_fp32(0, "_start_coefficient", "fp32", _start_coefficient);
}

delay_hq::hq_state delay_hq::read_hq_state(u_archive& in)
{
    hq_state read;
    // The base state comes first and the order matches write_hq_state; keep the two in step when
    // adding a field.
    read.base = read_net_state(in);
    read.t0 = in.r_u32(0, "_t0");
    read.total_time = in.r_u32(0, "_total_time");
    read.boost_time = in.r_fp32(0, "_boost_time");
    read.cur_coeff = in.r_fp32(0, "_cur_coeff");
    read.start_coefficient = in.r_fp32(0, "_start_coefficient");
    return read;
}

void delay_hq::apply(const hq_state& read)
{
    delay_net::apply(read.base);
    _t0 = read.t0;
    _total_time = read.total_time;
    _boost_time = read.boost_time;
    _cur_coeff = read.cur_coeff;
    _start_coefficient = read.start_coefficient;
}

void delay_hq::write_hq_state(u_archive& out) const
{
    write_net_state(out);
    out.w_u32(0, "_t0", "u32", _t0);
    out.w_u32(0, "_total_time", "u32", _total_time);
    out.w_fp32(0, "_boost_time", "fp32", _boost_time);
    out.w_fp32(0, "_cur_coeff", "fp32", _cur_coeff);
    out.w_fp32(0, "_start_coefficient", "fp32", _start_coefficient);
}

void delay_hq::load_dynamic(u_archive& in, u16 version)
{
    // Goes straight to the block's loader, since delay_net's would apply its part before the boost
    // fields were read.
    block::load_dynamic(in, version);
    const hq_settings read = read_hq_settings(in);
    if (in.failed()) {
        rlog("!G script [%s]: damaged boosted countdown settings, defaults kept", dbg_script());
        return;
    }
    apply(read);
}

void delay_hq::save_dynamic(u_archive& out) const
{
    write_hq_settings(out);
}

void delay_hq::load_active(u_archive& in, u16 version)
{
    (void)version;
    const hq_state read = read_hq_state(in);
    if (in.failed()) {
        rlog("!G script [%s]: damaged saved boosted countdown, its state kept", dbg_script());
        return;
    }
    apply(read);
}

void delay_hq::save_active(u_archive& out) const
{
    write_hq_state(out);
}

} // namespace vs
