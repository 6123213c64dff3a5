/*
 * Adds outputs to a countdown that fire at set elapsed times, and reports the time to game
 * objects. Starting it marks the records already reached and queues their signals as frame
 * callbacks, while calc_interval shortens the step so that it ends on the next record. Those
 * callbacks hold the addresses of pins inside the record array, so they have to be withdrawn
 * before the array is resized or destroyed.
 */
#include "vs_blocks/logic/vs_delay_hq_ex.h"

#include <cstdio>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace vs {

namespace {

// "time_%d" or "done_%d".
struct indexed_name {
    // The longest name used here, "time_4294967295", takes 16 bytes with its terminator, so it
    // fits for each u32 index.
    indexed_name(const char* prefix, u32 index) { std::snprintf(text, sizeof(text), "%s_%u", prefix, index); }
    char text[24];
};

} // namespace

void delay_hq_ex::delay_out::set_time(u32 value)
{
    time = value;
    // The pin is named by its time, so the time must be changed through here to keep the two in
    // step. It prints as signed: 3000000000 becomes "-1294967296".
    std::snprintf(name, sizeof(name), "%d", s32(value));
}

delay_hq_ex::~delay_hq_ex()
{
    withdraw_record_signals();
}

serializable_callback delay_hq_ex::record_signal(const delay_out& record)
{
    // The pin's address is what ties a callback to its record, so the same call serves for adding
    // and for removing. The cast is needed because the record comes in as const while the signal
    // is bound to a mutable pin.
    return serializable_callback::bind<&pin_output::signal>(const_cast<pin_output*>(&record.out), 0);
}

void delay_hq_ex::withdraw_record_signals()
{
    if (!g_game)
        return;
    for (const delay_out& record : outs)
        g_game->frame_callbacks.remove(record_signal(record));
}

// ---- the countdown ----

void delay_hq_ex::reach_records(u32 elapsed)
{
    // With 5000 elapsed, records at 2000 and 5000 are reached and one at 8000 is not. The done
    // mark keeps a record from firing again on later calls, and it is set even when there is no
    // game to queue the signal on.
    for (delay_out& record : outs) {
        if (record.done || elapsed < record.time)
            continue;
        record.done = true;
        if (g_game)
            g_game->frame_callbacks.add(record_signal(record));
    }
}

void delay_hq_ex::on_start(u32 time)
{
    begin_countdown(time);
    // With a total of 10000 and 7000 left, 3000 has elapsed. The subtraction is unsigned, so time
    // must not exceed _total_time, or the result wraps and reaches nearly every record.
    reach_records(_total_time - time);
    delay_hq::on_start(time);
    out2timer(0, 0, 0, 1.0f, time);
}

u32 delay_hq_ex::calc_interval(u32 remaining) const
{
    const delay_out* next = nullptr;
    for (const delay_out& record : outs)
        if (!record.done && (!next || record.time < next->time))
            next = &record;
    if (!next)
        return step_ms;
    // Total minus remaining is the elapsed time, so this is the distance to the next record: 7000
    // left of 10000 and a record at 3500 give 500. A record that was passed without being marked
    // done wraps to a huge number and yields step_ms.
    const u32 until = remaining + next->time - _total_time;
    return until > step_ms ? step_ms : until;
}

void delay_hq_ex::do_time_boost(float coefficient)
{
    delay_hq::do_time_boost(coefficient);
    // Sent after the base call, so the report carries _cur_coeff as that call leaves it and not
    // the argument.
    out2timer(0, 1, 0, _cur_coeff, 0);
}

void delay_hq_ex::on_inc_delta()
{
    if (delta == 0)
        return;
    // Worked out before on_stop, so the stop cannot influence it. on_start is called directly,
    // without asking accepts_start() here.
    const u32 time = _delay_time + delta;
    on_stop();
    on_start(time);
}

void delay_hq_ex::on_dec_delta()
{
    if (delta == 0)
        return;
    const u32 time = delta > _delay_time ? 0 : _delay_time - delta;
    on_stop();
    on_start(time);
}

// ---- reports ----

void delay_hq_ex::report_to(uobject& object, int activate, int boost, int on, float coefficient, u32 time)
{
    // Activation wins over boost, and with both 0 the time is reported. Each report uses one of
    // the last three arguments and ignores the other two, so callers pass fillers for those.
    if (activate != 0)
        object.vs_delay_time_activate(on);
    else if (boost != 0)
        object.vs_delay_time_boost(coefficient);
    else
        object.vs_delay_time(time);
}

void delay_hq_ex::out2timer(int activate, int boost, int on, float coefficient, u32 time)
{
    if (!out2timer_on)
        return;
    const gtl::weak_ptr<uobject> linked = target_ref::get_target(target, 0, 0, 0);
    uobject* object = linked.get();
    // Without a linked object a network game reports to each player's object, limited to one team
    // unless team is 0. Outside a network game nothing is reported then, as the last test needs an
    // object.
    if (!object && engine.network_mode != 0) {
        if (!unet)
            return;
        for (u32 slot = 0; slot < unet->players.size(); ++slot) {
            const net_player& player = unet->players[slot];
            const gtl::weak_ptr<uobject> entity = player.object;
            if (entity.get() && (team == 0 || player.team() == team))
                report_to(*entity.get(), activate, boost, on, coefficient, time);
        }
        return;
    }
    // A linked object gets the report only while it is alive and is the entity the level has under
    // control.
    if (object && object->is_alive() && g_level && object == g_level->controlled_entity())
        report_to(*object, activate, boost, on, coefficient, time);
}

// ---- pins ----

void delay_hq_ex::enumerate_input_pins(input_enumerator each)
{
    delay_hq::enumerate_input_pins(each);
    each(delta_inc, "delta +");
    each(delta_dec, "delta -");
    each(timer_on, "timer on");
    each(timer_off, "timer off");
}

void delay_hq_ex::enumerate_output_pins(output_enumerator each)
{
    delay_hq::enumerate_output_pins(each);
    for (delay_out& record : outs)
        each(record.out, record.name);
}

// ---- persistence ----

void delay_hq_ex::resize_records(u32 count, const char* field)
{
    if (count > max_records) {
        rlog("!G script [%s]: \"%s\" %u is more outputs than a countdown holds, its %u kept", dbg_script(), field,
             count, outs.size());
        return;
    }
    // The queued signals name the records where they stand now.
    withdraw_record_signals();
    grown(outs.resize(count), "countdown outputs");
}

void delay_hq_ex::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const hq_settings base = read_hq_settings(in);
    const u32 old_count = in.r_u32(0, "old_count");
    std::vector<u32> times;
    // The count comes from the data, so the loop also ends at the first failed read. Times past
    // max_records are read to get to the fields behind them, but not kept.
    for (u32 i = 0; i < old_count && !in.failed(); ++i) {
        const u32 time = in.r_u32(0, indexed_name("time", i).text);
        if (i < max_records)
            times.push_back(time);
    }
    const u32 count = in.r_u32(0, "count");
    const bool report = in.r_bool(0, "out2timer");
    const u32 read_delta = in.r_u32(0, "delta");
    const u8 read_team = in.r_u8(0, "team");
    if (in.failed()) {
        rlog("!G script [%s]: damaged countdown outputs, defaults kept", dbg_script());
        return;
    }
    apply(base);
    resize_records(old_count, "old_count");
    // Both bounds are needed: when old_count is refused, the array keeps its former size, which
    // may differ from the number of times read.
    for (u32 i = 0; i < outs.size() && i < times.size(); ++i)
        outs[i].set_time(times[i]);
    // With old_count 2 and count 4, two records take their stored times and two more are added;
    // with count 1 the second is dropped.
    resize_records(count, "count");
    out2timer_on = report;
    delta = read_delta;
    team = read_team;
}

void delay_hq_ex::save_dynamic(u_archive& out) const
{
    delay_hq::save_dynamic(out);
    out.w_u32(0, "old_count", "u32", outs.size());
    for (u32 i = 0; i < outs.size(); ++i)
        out.w_u32(0, indexed_name("time", i).text, "u32", outs[i].time);
    // Both counts are written alike, so for data saved here the second resize on loading does not
    // change the number.
    out.w_u32(0, "count", "u32", outs.size());
    out.w_bool(0, "out2timer", "bool", out2timer_on);
    out.w_u32(0, "delta", "u32", delta);
    out.w_u8(0, "team", "u8", team);
}

void delay_hq_ex::load_active(u_archive& in, u16 version)
{
    (void)version;
    const hq_state base = read_hq_state(in);
    std::vector<bool> done;
    // The save data hold no count, so the level data must have sized the array first, to the same
    // number as when saving. Without a failure the list has one flag per record, which keeps the
    // indexing below in range.
    for (u32 i = 0; i < outs.size() && !in.failed(); ++i)
        done.push_back(in.r_bool(0, indexed_name("done", i).text));
    if (in.failed()) {
        rlog("!G script [%s]: damaged saved countdown outputs, their state kept", dbg_script());
        return;
    }
    apply(base);
    for (u32 i = 0; i < outs.size(); ++i)
        outs[i].done = done[i];
}

void delay_hq_ex::save_active(u_archive& out) const
{
    delay_hq::save_active(out);
    for (u32 i = 0; i < outs.size(); ++i)
        out.w_bool(0, indexed_name("done", i).text, "bool", outs[i].done);
}

} // namespace vs
