/*
 * Runs the script timers, single and repeating. A start draws a wait, and on_start either fires at
 * once or puts an entry on the engine's timer queue; the queue comes back through delay_on_timer
 * to the virtual on_timer, where the repeating kind starts its next period. Reading fields is kept
 * apart from applying them, so that both classes' loaders can test the archive in between.
 */
#include "vs_blocks/logic/vs_delay.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "objects/vs/vs_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/call_targets.h"

namespace vs {

namespace {

u32 engine_now()
{
    return engine.timing().engine_time();
}

} // namespace

void delay_on_timer(void* target)
{
    // The pointer is read back as a block, so the queued target must be the block's base address
    // and not that of a derived class.
    if (delay* timer = static_cast<block*>(target)->dcast_delay())
        timer->on_timer();
}

// The input pins and next_time are not in the list, so their member initializers run: the pins are
// built on the new block and it starts with no due time.
delay::delay(const delay& other)
    : block(other), min(other.min), max(other.max), active(other.active),
      ignore_while_pending(other.ignore_while_pending), out(other.out)
{
}

delay::~delay()
{
    active = false;
    next_time = 0;
    // Queue entries refer to this block, so they must go before its memory does. The call is not
    // virtual, as the derived part is already destroyed here.
    withdraw_waits();
}

serializable_callback delay::timer_callback()
{
    // Adding and removing both build the callback here, and it is the same for each wait of the
    // block. A change that made it differ between calls would leave remove() without a match.
    return vs_block_step(this, &delay_on_timer);
}

u32 delay::draw_wait() const
{
    u32 time = min;
    // The test also keeps the modulo from dividing by zero and the span from wrapping. With min
    // 100 and max 300, a draw of 1234 gives 1234 % 200 = 34 and a wait of 134; max itself is not
    // reached. With max 0 the wait is exactly min.
    if (max > min)
        time += urandom::game.draw() % (max - min);
    return time;
}

void delay::on_event()
{
    const u32 time = draw_wait();
    if (accepts_start())
        on_start(time);
}

void delay::on_deactivate()
{
    active = false;
    on_stop();
}

void delay::on_start(u32 time)
{
    if (time == 0)
        on_timer();
    else
        queue_wait(time);
}

void delay::queue_wait(u32 time)
{
    next_time = engine_now() + time;
    engine.timing().queue().add(timer_callback(), next_time);
}

void delay::withdraw_waits()
{
    engine.timing().queue().remove(timer_callback());
}

void delay::on_stop()
{
    next_time = 0;
    withdraw_waits();
}

void delay::on_timer()
{
    // Cleared before the signal, so that a handler linked back to "start" finds the delay idle and
    // is accepted, and the due time it sets is not wiped afterwards.
    next_time = 0;
    out.signal();
}

void delay::on_restart()
{
    // Stopping first clears next_time, so the new start passes the "ignore while pending" test. On
    // an inactive delay the pending waits still go, and nothing replaces them.
    on_stop();
    on_event();
}

void delay::enumerate_input_pins(input_enumerator each)
{
    each(start, "start");
    each(activate, "activate");
    each(deactivate, "deactivate");
    each(stop, "stop");
    each(restart, "restart");
}

void delay::enumerate_output_pins(output_enumerator each)
{
    each(out, "out");
}

bool delay::e_get_active_state(bool& state)
{
    state = is_active();
    return true;
}

void delay::unlink()
{
    if (parent() && parent()->touch_depth() != 0)
        return;
    on_stop();
}

// ---- persistence ----

delay::settings delay::read_settings(u_archive& in)
{
    settings read;
    read.min = in.r_u32(0, "min");
    read.max = in.r_u32(0, "max");
    read.dflags = in.r_bool8(0, "dflags");
    return read;
}

void delay::apply(const settings& read)
{
    min = read.min;
    max = read.max;
    // A value of 2 gives an active delay that takes each start, 3 one that ignores starts while
    // pending, and 0 an inactive one.
    ignore_while_pending = (read.dflags & flag_ignore_while_pending) != 0;
    active = (read.dflags & flag_active) != 0;
}

void delay::write_settings(u_archive& out) const
{
    out.w_u32(0, "min", "u32", min);
    out.w_u32(0, "max", "u32", max);
    out.w_bool8_bits(0, "dflags", "bool8",
                     u8((ignore_while_pending ? flag_ignore_while_pending : 0) | (active ? flag_active : 0)));
}

delay::state delay::read_state(u_archive& in)
{
    state read;
    read.active = in.r_bool(0, "active");
    read.next_time = load_time(in, "next_time", engine_now());
    return read;
}

void delay::apply(const state& read)
{
    active = read.active;
    next_time = read.next_time;
}

void delay::write_state(u_archive& out) const
{
    out.w_bool(0, "active", "bool", active);
    save_time(out, "next_time", next_time, engine_now());
}

void delay::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const settings read = read_settings(in);
    if (in.failed()) {
        rlog("!G script [%s]: damaged delay settings, defaults kept", dbg_script());
        return;
    }
    apply(read);
}

void delay::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    write_settings(out);
}

void delay::load_active(u_archive& in, u16 version)
{
    (void)version;
    const state read = read_state(in);
    if (in.failed()) {
        rlog("!G script [%s]: damaged saved delay, its state kept", dbg_script());
        return;
    }
    // Nothing is queued here: the pending entry is restored with the timer queue, and this only
    // brings back the due time that goes with it.
    apply(read);
}

void delay::save_active(u_archive& out) const
{
    write_state(out);
}

// ---- the repeating delay ----

void delay_ex::on_continue()
{
    // Leaves before on_stop, so a period of 0 does not cancel a wait that is still pending.
    if (_cur_time == 0)
        return;
    on_stop();
    if (accepts_start())
        on_start(_cur_time);
}

void delay_ex::on_div()
{
    if (_mul_val != 0)
        _cur_time /= _mul_val;
}

void delay_ex::on_dec()
{
    // Compared before subtracting, since 200 - 300 would wrap to 4294967196.
    _cur_time = _add_val > _cur_time ? 0 : _cur_time - _add_val;
}

void delay_ex::on_start(u32 time)
{
    // With an old period of 500, on_start(0) fires "out", on_continue queues one more wait of 500,
    // and then the period becomes 0, so the repetition ends after that wait.
    delay::on_start(time);
    _cur_time = time;
}

void delay_ex::on_timer()
{
    // "out" fires before the repeat, so a handler can still change the next period or end the
    // repetition with "deactivate". A "stop" from a handler does not end it, because on_continue
    // starts the period again.
    delay::on_timer();
    on_continue();
}

void delay_ex::enumerate_input_pins(input_enumerator each)
{
    delay::enumerate_input_pins(each);
    each(cont, "continue");
    each(mul, "mul");
    each(div, "div");
    each(inc, "inc");
    each(dec, "dec");
}

void delay_ex::load_dynamic(u_archive& in, u16 version)
{
    // Not the delay's loader, which would apply its settings before the two fields below are known
    // to be whole.
    block::load_dynamic(in, version);
    const settings read = read_settings(in);
    const u32 mul_val = in.r_u32(0, "_mul_val");
    const u32 add_val = in.r_u32(0, "_add_val");
    if (in.failed()) {
        rlog("!G script [%s]: damaged repeating delay settings, defaults kept", dbg_script());
        return;
    }
    apply(read);
    _mul_val = mul_val;
    _add_val = add_val;
}

void delay_ex::save_dynamic(u_archive& out) const
{
    delay::save_dynamic(out);
    out.w_u32(0, "_mul_val", "u32", _mul_val);
    out.w_u32(0, "_add_val", "u32", _add_val);
}

void delay_ex::load_active(u_archive& in, u16 version)
{
    (void)version;
    const state read = read_state(in);
    const u32 cur_time = in.r_u32(0, "_cur_time");
    if (in.failed()) {
        rlog("!G script [%s]: damaged saved repeating delay, its state kept", dbg_script());
        return;
    }
    apply(read);
    _cur_time = cur_time;
}

void delay_ex::save_active(u_archive& out) const
{
    delay::save_active(out);
    out.w_u32(0, "_cur_time", "u32", _cur_time);
}

} // namespace vs
