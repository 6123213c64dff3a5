/*
 * Carries a blend from a source block to a target block through its life: testing whether it may
 * begin, starting, advancing step by step, stopping, and saving or loading it midway. The
 * transition objects hold the settings, while the progress of a run lives in a runtime record
 * passed to the methods. Each kind creates, puts and destroys its own record type, and the casts
 * in its other methods rely on that. param_transition can take its speed from a motion named by a
 * graph parameter, multi_transition adds a target from outside its own pin, and random_transition
 * chooses that target when it starts. Loading reads fields in the order in which saving writes
 * them.
 */
#include "animation/graph/transitions/as_transition.h"

#include <cmath>
#include <utility>

#include "animation/graph/as_events.h"
#include "animation/graph/as_multi_source.h"
#include "animation/graph/redirectors/as_redirector.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/motion/motion.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/u_archive.h"

namespace as {

namespace {

// Speeds are kept in steps of 1310.7 / 65535 per second.
constexpr double speed_step = 1310.7 / 65535.0;
// Bounds for a configured speed, applied before it is stored. The upper one stays well below the
// 1310.7 that 16 bits can express.
constexpr float min_speed = 0.001f;
constexpr float max_speed = 1001.0f;
// A motion speed of 1000 or more completes at once.
constexpr float instant_speed = 3.4028235e37f;

} // namespace

// ---- as::transition ----------------------------------------------------------------

u16 transition::quantise_speed(float per_second)
{
    // A NaN speed is read as the slowest.
    const float speed = per_second >= min_speed ? (per_second <= max_speed ? per_second : max_speed) : min_speed;
    // One step is 0.02 per second, so the stored number is the speed times 50, rounded to the
    // nearest: 5.013 is stored as 251 and read back as 5.02. The highest speed, 1001, gives 50050,
    // which fits.
    return u16(std::floor(double(speed) / 1310.7 * 65535.0 + 0.5));
}

float transition::speed_of(u16 stored)
{
    // A speed read back lies on a step, so saving and loading it again does not move it further.
    return float(double(stored) * speed_step);
}

// A source recorded for this run goes before the block on the pin; without a record the pin
// answers.
block_data* transition::from(const runtime_data* rd) const
{
    block_data* outer = outer_from(rd);
    return outer ? outer : from_pin.block;
}

block_data* transition::outer_from(const runtime_data* rd) const
{
    return rd ? own(rd).outer_from : nullptr;
}

// True when the run's source came from outside the pin; `out` then gets that source's record.
// Otherwise `out` is left as it was.
bool transition::additional_source(runtime_data* rd, runtime_data*& out) const
{
    if (!rd || !own(rd).outer_from)
        return false;
    out = own(rd).from_data;
    return true;
}

// Per second, scaled by the context's time scale: a stored 5.02 at a scale of 0.5 gives 2.51.
float transition::transition_speed(const runtime_data*, update_context& context) const
{
    return speed_of(speed) * context.time_scale;
}

void transition::create_runtime_data(runtime_data*& rd, update_context& context) const
{
    (void)runtime_data::create<record_type>(rd, context);
}

void transition::destroy_runtime_data(runtime_data*& rd, update_context& context) const
{
    runtime_data::delete_runtime_data<record_type>(rd, context);
}

void transition::put_record(runtime_data*& rd, pre_update_context& context) const
{
    runtime_data::put_runtime_data<record_type>(rd, context);
}

// The blend amount goes first because it may shorten to_time, and the two sides must then be
// pre-updated over the shortened step. The result tells whether a blend is running.
bool transition::pre_update(runtime_data*& rd, u32 from_time, u32& to_time, u32 sync_flags, int*,
                            pre_update_context& context)
{
    // Must come before any other use of rd, which is passed by reference and may be changed by
    // this call. A pointer into the record taken earlier must not be kept across it.
    put_record(rd, context);
    if (!rd)
        return false;
    if (own(rd).last_update == record_type::not_running) {
        // Not blending (a damaged save may still hold sides): nothing
        // runs, but every record moves with the packing.
        u32 ignored = to_time;
        // Both sides get a copy of the end time, so a transition that is not running cannot have
        // its step cut by them.
        for (auto [block, data] : {std::pair{own(rd).from_block, &own(rd).from_data},
                                   std::pair{own(rd).to_block, &own(rd).to_data}})
            if (block && *data)
                (void)block->pre_update(*data, from_time, ignored, sync_flags, nullptr, context);
        return false;
    }
    // The completion ends the step: the state goes on from that moment.
    (void)update_amount(rd, 1, from_time, to_time, context);
    (void)base_transition::pre_update(rd, from_time, to_time, sync_flags, nullptr, context);
    return true;
}

bool transition::update(runtime_data*& rd, u32 from_time, u32 to_time, update_context& context, int* ended)
{
    if (!rd || own(rd).last_update == record_type::not_running)
        return false;
    // A copy, since by now the length of the step is settled: the sides below still run to the
    // full to_time.
    u32 end = to_time;
    // `ended` is set when the blend completes and is otherwise left alone, so the caller must
    // clear it beforehand. The base call gets null in its place, which keeps the report to this
    // blend.
    if (update_amount(rd, 0, from_time, end, context) == 1 && ended)
        *ended = 1;
    (void)base_transition::update(rd, from_time, to_time, context, nullptr);
    return true;
}

// Starts from the given source and creates the record if there is none yet. Returns false when no
// record can be made or the target ends up without one.
bool transition::start(runtime_data*& rd, block_data* source, runtime_data* source_rd, u32 time,
                       update_context& context)
{
    if (!rd)
        create_runtime_data(rd, context);
    if (!rd)
        return false;
    // Set either way: a record that ran before (or was loaded) may hold
    // another block.
    own(rd).outer_from = from_pin.block && from_pin.block == source ? nullptr : source;
    // Both source fields must be set before start_ex, which is not told the source in its
    // arguments.
    own(rd).from_data = source_rd;
    return start_ex(rd, time, context, str_shared());
}

bool transition::start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const
{
    (void)base_transition::start_ex(rd, time, context, name);
    if (context.signals && on_start_name.size() != 0)
        (void)context.signals->add(on_start_name);
    // A target that has its record is what counts as started.
    return own(rd).to_data != nullptr;
}

void transition::stop_ex(runtime_data* rd, u32 time, update_context& context, int silent) const
{
    base_transition::stop_ex(rd, time, context, silent);
    // Cleared after the base call, so that from() still names the outer source while the base
    // stops the run. Afterwards from() answers with the pin again.
    own(rd).outer_from = nullptr;
    if (!silent && context.signals && on_stop_name.size() != 0)
        (void)context.signals->add(on_stop_name);
}

// The record is not used, so a candidate can be tested before it has ever run.
bool transition::evaluate(runtime_data*&, int predict, u32 start_time, u32 limit, u32& time, const int* ended,
                          const block_data* source, const runtime_data* source_rd, const block_data* target,
                          const event_names& names, update_context& context) const
{
    return condition.evaluate(predict, start_time, limit, time, ended, source, source_rd, target, names, context);
}

void transition::on_eval(u32 time, update_context& context) const
{
    // Unlike the start and stop signals, this one carries a time, because the moment found by the
    // evaluation may lie later in the step.
    if (context.timed_signals && on_eval_name.size() != 0)
        (void)context.timed_signals->add(on_eval_name, time);
}

bool transition::check_from(const block_data* block) const
{
    return check_from(block, block ? const_cast<block_data*>(block)->dcast_redirector() : nullptr);
}

// A transition with no block on its source pin accepts any source. Otherwise the block must be the
// pinned one, or a redirector that has the pinned one as a target.
bool transition::check_from(const block_data* block, const redirector* block_as_redirector) const
{
    const block_data* pin = from_pin.block;
    return !pin || pin == block || (block_as_redirector && block_as_redirector->is_target(pin));
}

// Whether `record` is the one this run blends from, either directly or as a target's record behind
// a redirector on the source side.
bool transition::is_from_data(const runtime_data* rd, const block_data* block, const runtime_data* record) const
{
    if (!rd)
        return false;
    const record_type& run = own(rd);
    if (run.from_data == record)
        return true;
    redirector* redir = run.from_block ? run.from_block->dcast_redirector() : nullptr;
    return redir && redir->is_target_data(run.from_data, block, record);
}

// The fields shared by the kinds of transition, kept apart from the virtual load_dynamic so that a
// derived kind can read them first and then its own.
void transition::load_transition_fields(state* owner, u_archive& in, const ls_context& context)
{
    base_transition::load_dynamic(owner, in, context);
    condition.load_dynamic(*this, in, context);
    on_eval_name = in.r_str(0, "on_eval");
    on_start_name = in.r_str(0, "on_start");
    on_stop_name = in.r_str(0, "on_stop");
    // Goes through the same clamping and rounding as any other speed, so a value outside the range
    // is accepted and limited.
    speed = quantise_speed(in.r_fp32(0, "transition_speed"));
    force_transition = in.r_bool(0, "force_transition") ? 1 : 0;
    // Keeps the low eight bits as a signed number: 300 becomes 44, 255 becomes -1, and -1 stays
    // -1. Values from -128 to 127 therefore survive a save and a load.
    weight = s8(u8(u32(in.r_s32(0, "weight")) & 0xFFu));
}

void transition::save_transition_fields(const state* owner, u_archive& out, const ls_context& context) const
{
    base_transition::save_dynamic(owner, out, context);
    condition.save_dynamic(*this, out, context);
    out.w_str(0, "on_eval", "stringz", on_eval_name);
    out.w_str(0, "on_start", "stringz", on_start_name);
    out.w_str(0, "on_stop", "stringz", on_stop_name);
    out.w_fp32(0, "transition_speed", "fp32", speed_of(speed));
    out.w_bool(0, "force_transition", "bool", force_transition != 0);
    out.w_s32(0, "weight", "s32", weight);
}

void transition::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    load_transition_fields(owner, in, context);
}

void transition::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    save_transition_fields(owner, out, context);
}

void transition::load_outer_from(runtime_data* rd, state* owner, u_archive& in)
{
    // Read even when there is no record, so that the fields after it are still read from the right
    // place.
    const u32 index = in.r_u32(0, "outer_from");
    if (rd)
        own(rd).outer_from = index == no_index ? nullptr : block_by_idx(owner, index);
}

void transition::save_outer_from(const runtime_data* rd, const state* owner, u_archive& out) const
{
    // Written without a record too, as a null block, because load_outer_from reads the field in
    // either case.
    out.w_u32(0, "outer_from", "u32", block_idx(owner, outer_from(rd)));
}

void transition::load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context)
{
    // The creation is virtual, so a derived kind gets its own larger record here, which its
    // load_active may then cast to.
    if (!rd)
        create_runtime_data(rd, context);
    // Comes before the base part, so that from() already gives the outer source while the base
    // loads.
    load_outer_from(rd, owner, in);
    base_transition::load_active(rd, owner, in, version, context);
}

void transition::save_active(const runtime_data* rd, const state* owner, u_archive& out,
                             const ls_context& context) const
{
    save_outer_from(rd, owner, out);
    base_transition::save_active(rd, owner, out, context);
}

// ---- as::param_transition ----------------------------------------------------------

float param_transition::motion_speed(uskeleton::skeleton_value* skeleton, u16 from_motion, u16 to_motion,
                                     float fallback)
{
    // 0xFFFF means no motion. With neither side given there is nothing to look up.
    if (from_motion == 0xFFFF && to_motion == 0xFFFF)
        return fallback;
    // The motion blended from has priority: if it is given, its accrue is used, and the other
    // motion's falloff counts only without it. A motion that is not resident gives the fallback.
    const uskeleton::motion* m =
        skeleton ? resident_motion(*skeleton, from_motion != 0xFFFF ? from_motion : to_motion) : nullptr;
    if (!m)
        return fallback;
    const float rate = from_motion != 0xFFFF ? m->accrue : m->falloff;
    // The speed for "at once" is a tenth of the largest float, so a time scale of up to about 10
    // can still multiply it without overflowing.
    return rate >= 1000.0f ? instant_speed : rate;
}

// Finds the motion first, then its speed; the transition's own speed serves when there is no
// motion or it is not resident. The time scale applies in each case.
float param_transition::transition_speed(const runtime_data* rd, update_context& context) const
{
    const float own_speed = speed_of(speed);
    u16 motion = 0xFFFF;
    if (rd) {
        // With a record, the motion noted by pre_update is used, so a parameter changed later in
        // the step does not alter the speed. Without one, the current parameter value is read
        // instead.
        motion = static_cast<const record_type*>(rd)->animation;
    } else if (param != no_param && context.params && param < context.params->size()) {
        const uskeleton::variant_t<6>& value = (*context.params)[param];
        // A value of another kind is not converted; it counts as no motion.
        if (value.kind() == uskeleton::variant_u16)
            motion = value.as_u16();
    }
    if (motion == 0xFFFF)
        return own_speed * context.time_scale;
    // The motion is passed as the first of the two, so its accrue sets the speed and not its
    // falloff.
    return motion_speed(context.skeleton_data, motion, 0xFFFF, own_speed) * context.time_scale;
}

void param_transition::create_runtime_data(runtime_data*& rd, update_context& context) const
{
    (void)runtime_data::create<record_type>(rd, context);
}

void param_transition::destroy_runtime_data(runtime_data*& rd, update_context& context) const
{
    runtime_data::delete_runtime_data<record_type>(rd, context);
}

void param_transition::put_record(runtime_data*& rd, pre_update_context& context) const
{
    runtime_data::put_runtime_data<record_type>(rd, context);
}

bool param_transition::pre_update(runtime_data*& rd, u32 from_time, u32& to_time, u32 sync_flags, int* ended,
                                  pre_update_context& context)
{
    // Put first, so that the motion noted below lands in the record with which the step continues.
    put_record(rd, context);
    if (rd && param != no_param) {
        u16 motion = 0xFFFF;
        if (context.params && param < context.params->size()) {
            const uskeleton::variant_t<6>& value = (*context.params)[param];
            if (value.kind() == uskeleton::variant_u16)
                motion = value.as_u16();
        }
        // Refreshed on each pre-update. A missing value or one of the wrong kind stores 0xFFFF,
        // which returns the blend to its own speed instead of keeping the last motion.
        static_cast<record_type*>(rd)->animation = motion;
    }
    // Comes after the motion is noted, because the blend amount is advanced in this call and
    // transition_speed reads the motion from the record.
    return transition::pre_update(rd, from_time, to_time, sync_flags, ended, context);
}

bool param_transition::start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const
{
    if (!transition::start_ex(rd, time, context, name))
        return false;
    // Forgets the motion of an earlier run. Until the first pre_update the blend has its own
    // speed.
    static_cast<record_type*>(rd)->animation = 0xFFFF;
    return true;
}

void param_transition::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    load_transition_fields(owner, in, context);
    param = r_param_id(in, context, "param", nullptr);
}

void param_transition::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    save_transition_fields(owner, out, context);
    w_param_id(out, context, "param", "Param", param);
}

void param_transition::load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version,
                                   update_context& context)
{
    transition::load_active(rd, owner, in, version, context);
    // Read after the common part and regardless of the record, as save_active writes it in that
    // place, with 0xFFFF when there is no record.
    const u16 motion = r_anim(in, 0, "animation", archive_fields::model_value_ptr(context.model));
    if (rd)
        static_cast<record_type*>(rd)->animation = motion;
}

void param_transition::save_active(const runtime_data* rd, const state* owner, u_archive& out,
                                   const ls_context& context) const
{
    transition::save_active(rd, owner, out, context);
    w_anim(out, 0, "animation", "animation_str", context.model,
           rd ? static_cast<const record_type*>(rd)->animation : u16(0xFFFF));
}

// ---- as::multi_transition ----------------------------------------------------------

block_data* multi_transition::outer_to(const runtime_data* rd) const
{
    return rd ? multi(rd).outer_to : nullptr;
}

// The counterpart of additional_source for the target side: true, with the target's record, when
// this run's target came from outside the pin.
bool multi_transition::additional_source2(runtime_data* rd, runtime_data*& out) const
{
    if (!rd || !multi(rd).outer_to)
        return false;
    out = multi(rd).to_data;
    return true;
}

void multi_transition::create_runtime_data(runtime_data*& rd, update_context& context) const
{
    (void)runtime_data::create<record_type>(rd, context);
}

void multi_transition::destroy_runtime_data(runtime_data*& rd, update_context& context) const
{
    runtime_data::delete_runtime_data<record_type>(rd, context);
}

void multi_transition::put_record(runtime_data*& rd, pre_update_context& context) const
{
    runtime_data::put_runtime_data<record_type>(rd, context);
}

void multi_transition::load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version,
                                   update_context& context)
{
    if (!rd)
        create_runtime_data(rd, context);
    // The outer target comes first in the saved form, ahead of the outer source. That is why this
    // method calls load_outer_from and the base itself and does not go through
    // transition::load_active.
    const u32 index = in.r_u32(0, "outer_to");
    if (rd)
        multi(rd).outer_to = index == no_index ? nullptr : block_by_idx(owner, index);
    load_outer_from(rd, owner, in);
    base_transition::load_active(rd, owner, in, version, context);
}

void multi_transition::save_active(const runtime_data* rd, const state* owner, u_archive& out,
                                   const ls_context& context) const
{
    out.w_u32(0, "outer_to", "u32", block_idx(owner, outer_to(rd)));
    save_outer_from(rd, owner, out);
    base_transition::save_active(rd, owner, out, context);
}

// ---- as::random_transition ---------------------------------------------------------

void random_transition::enumerate_output_pins(output_enumerator each)
{
    // The source pin comes first, then the pins of the possible targets, which m_choice holds.
    each(from_pin, "from");
    multi_source_data::enumerate_output_pins(m_choice.sources, each);
}

void random_transition::unload_dynamic()
{
    multi_transition::unload_dynamic();
    // The pins in m_choice belong to this class, so their block pointers are cleared here and do
    // not outlive the unloading.
    for (pin_output& pin : m_choice.sources)
        pin.block = nullptr;
}

void random_transition::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    // The common fields come first, then those of the choice; save_dynamic writes them in that
    // order.
    load_transition_fields(owner, in, context);
    m_choice.load_dynamic(in, context);
}

void random_transition::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    save_transition_fields(owner, out, context);
    m_choice.save_dynamic(out, context);
}

void random_transition::create_runtime_data(runtime_data*& rd, update_context& context) const
{
    (void)runtime_data::create<record_type>(rd, context);
}

void random_transition::destroy_runtime_data(runtime_data*& rd, update_context& context) const
{
    runtime_data::delete_runtime_data<record_type>(rd, context);
}

void random_transition::put_record(runtime_data*& rd, pre_update_context& context) const
{
    runtime_data::put_runtime_data<record_type>(rd, context);
}

// Does the work of transition::start itself, because the target must be chosen and noted in the
// record before start_ex runs.
bool random_transition::start(runtime_data*& rd, block_data* source, runtime_data* source_rd, u32 time,
                              update_context& context)
{
    if (!rd)
        create_runtime_data(rd, context);
    if (!rd)
        return false;
    record_type& run = *static_cast<record_type*>(rd);
    // Cleared before choosing, so that a failed choice does not leave the target of an earlier run
    // in the record.
    run.outer_to = nullptr;
    block_data* chosen = nullptr;
    uskeleton::motion_key target;
    // The choice keeps its state in this run's record. On success it gives the block, and `target`
    // for the movement started below.
    if (m_choice.choose(run.choice, chosen, target, owner_object(context), time, context, str_shared()))
        run.outer_to = chosen;
    // Null when the source is the pinned block, as in transition::start: from() then finds it
    // through the pin.
    run.outer_from = from_pin.block && from_pin.block == source ? nullptr : source;
    run.from_data = source_rd;
    const bool started = start_ex(rd, time, context, str_shared());
    // Has to follow start_ex, which is where the chosen block's record comes from. It is skipped
    // when movement is off, nothing was chosen or the block has no record.
    if (m_choice.use_movement && chosen && run.to_data)
        (void)chosen->start_p2p(run.to_data, target, 1, 1, 0, time, context);
    return started;
}

bool random_transition::next_event(const runtime_data* rd, const event_names& names, update_context& context,
                                   float& time, str_shared& name) const
{
    // The transition itself is asked first, and its answer ends the search. The possible targets
    // come second, and are asked without their records even while the transition runs.
    if (multi_transition::next_event(rd, names, context, time, name))
        return true;
    return m_choice.next_event_nodata(names, context, time, name);
}

bool random_transition::next_event_nodata(const event_names& names, update_context& context, float& time,
                                          str_shared& name) const
{
    // The same order as in next_event, for a transition that has no record.
    if (multi_transition::next_event_nodata(names, context, time, name))
        return true;
    return m_choice.next_event_nodata(names, context, time, name);
}

} // namespace as
