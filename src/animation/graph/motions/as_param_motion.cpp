/*
 * Cross-fades to a new motion when the id read from a graph parameter changes. pre_update reads
 * the wanted id and, when it differs from the current one, asks for a step that ends where it
 * starts; the update that follows makes the change, then advances the blend, both motions and the
 * ideal move, in that order. All of this works on one record, whose target slot becomes the source
 * slot at a change. start_ex makes the first change itself, without waiting for a step.
 */
#include "animation/graph/motions/as_param_motion.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "animation/graph/motions/as_motion_param.h"
#include "animation/graph/transitions/as_transition.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "vEdiroz/engine/cengine.h"

namespace as {

namespace {

// K 5: a speed that ends every blend in its first step.
constexpr float switch_at_once = 1.70141e38f;

const dynamic_motion_runtime_data* dynamic_of(const runtime_data* rd)
{
    return static_cast<const dynamic_motion_runtime_data*>(rd);
}

// An empty slot and a record without a motion both give 0xFFFF, so callers need not tell them
// apart.
uskeleton::motion_id motion_of(const runtime_data* rd)
{
    return rd ? dynamic_of(rd)->motion_id : uskeleton::motion_id(0xFFFF);
}

// K 1 to 3 and 5 name fixed speeds; 0 for any other.
float fixed_speed(u8 k)
{
    // 0 is not a speed but "nothing fixed": process_param replaces it with V or with -1. K 4 never
    // gets here from there, as it is resolved first.
    switch (k) {
    case 1:
        return 2.0f;
    case 2:
        return 5.0f;
    case 3:
        return 10.0f;
    case 5:
        return switch_at_once;
    default:
        return 0.0f;
    }
}

// The step's context for the outgoing motion: nothing it raises is heard.
template <class Context>
Context muted(const Context& context)
{
    // Works on a copy because the caller still needs the full context for the incoming motion of
    // the same step.
    Context quiet(context);
    quiet.events = nullptr;
    quiet.callbacks = nullptr;
    quiet.timed_signals = nullptr;
    quiet.signals = nullptr;
    return quiet;
}

} // namespace

// ---- the script ------------------------------------------------------------------

void param_motion::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    base_transition::load_dynamic(owner, in, context);
    param = r_param_id(in, context, "param", nullptr);
    m_move.load_dynamic(in, *this, context);
}

void param_motion::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    base_transition::save_dynamic(owner, out, context);
    w_param_id(out, context, "param", "Param", param);
    m_move.save_dynamic(out, *this, context);
}

// ---- records, start and stop -------------------------------------------------------

void param_motion::create_runtime_data(runtime_data*& rd, update_context& context) const
{
    // A new record has no valid ideal move until the processor has run on it.
    if (record_type* fresh = runtime_data::create<record_type>(rd, context))
        fresh->ideal.flags = 0;
}

void param_motion::destroy_runtime_data(runtime_data*& rd, update_context& context) const
{
    runtime_data::delete_runtime_data<record_type>(rd, context);
}

bool param_motion::start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const
{
    (void)base_transition::start_ex(rd, time, context, name);
    record_type& r = own(rd);
    // With both ids at none, process_param sees a change exactly when the parameter names a
    // motion; otherwise it returns at once and the block starts idle.
    r.cur_motion = r.next_motion = 0xFFFF;
    r.trans_frame = 0;
    // -1 here means that a first change with M 0 finds no reserved speed and blends at the
    // motions' own rates.
    r.trans_speed = r.next_trans_speed = -1.0f;
    r.next_motion = read_motion_param(context, param).motion;
    update_data(rd, calc_of(context));
    // The target slot may still be empty afterwards, with no motion named or one that could not
    // start. The transition is then stopped, yet the start counts as done, since the block goes on
    // waiting for the parameter.
    process_param(rd, time, context);
    if (!r.to_data)
        base_transition::stop_ex(rd, time, context, 0);
    return true;
}

void param_motion::stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const
{
    base_transition::stop_ex(rd, time, context, flag);
    record_type& r = own(rd);
    // The two shared motions hold no state, so each is told which record to stop.
    prev.stop(r.from_data, time, context, flag);
    cur.stop(r.to_data, time, context, flag);
}

// ---- the parameter -----------------------------------------------------------------

float param_motion::derived_speed(const runtime_data* rd, u16 frames, update_context& context) const
{
    const record_type& r = own(rd);
    const calc_context calc = calc_of(context);
    float total = 0, now = 0;
    if (frames == 0 || !r.to_data || !cur.total_time_f(r.to_data, calc, total) ||
        !cur.current_time_f(r.to_data, calc, now))
        return 3.0f;
    // Half the sum of X in seconds and the time left. With X 15, a length of 1.0 s and 0.7 s
    // played: (0.5 + 0.3) / 2 = 0.4 s, a speed of 2.5.
    const float u = (float(frames) / uskeleton::motion::frames_per_second + (total - now)) / 2.0f;
    // Written as a negated test so that a NaN also takes the default of 3; it also keeps the
    // division below away from zero and negative times.
    if (!(u > 0.001f))
        return 3.0f;
    return std::max(std::min(1.0f / u, 100.0f), 0.001f);
}

void param_motion::process_param(runtime_data* rd, u32 time, update_context& context) const
{
    record_type& r = own(rd);
    // Only the motion id counts as a change. New options for the same motion have no effect until
    // the id changes, which also makes this cheap to call in every update.
    if (r.next_motion == r.cur_motion)
        return;
    r.cur_motion = r.next_motion;
    const motion_param options = read_motion_param(context, param);
    float speed = -1.0f, next_speed = -1.0f;
    u16 frame = 0, last_frame = 0;
    u32 looping = force_looped_as_motion;
    if (options.m != 0) {
        // A result of 0 falls through to V: K 0 with V 4 gives 4, K 0 with V 0 gives -1, which
        // leaves the choice to transition_speed. This branch reserves nothing, so an earlier
        // reservation is dropped.
        speed = options.k == 4 ? context.time_scale : fixed_speed(options.k);
        if (speed == 0.0f)
            speed = options.v >= 0.001f ? options.v : -1.0f;
        looping = options.x;
    } else {
        // This speed is for the change after this one. For example, M 0, K 4 and X 20 store -2; if
        // the next change also has M 0, with X 15, it derives its speed from 15 frames.
        next_speed = options.k == 4 ? (options.x ? record_type::derive_speed : context.time_scale)
                                    : fixed_speed(options.k);
        if (next_speed == 0.0f)
            next_speed = -1.0f;
        // The test against -1.001 tells the -2 mark from the plain -1. It must run before the
        // slots are swapped, because derived_speed measures the motion still in the target slot.
        speed = r.next_trans_speed < -1.001f ? derived_speed(rd, options.x, context) : r.next_trans_speed;
        frame = last_frame = options.x;
        looping = options.x ? force_looped_on : force_looped_off;
    }
    r.trans_frame = frame;
    r.trans_speed = speed;
    r.next_trans_speed = next_speed;

    // The running blend is stopped while the slots still hold its two sides; the swap then turns
    // the motion that was coming in into the one to fade out.
    base_transition::stop_ex(rd, time, context, 0);
    std::swap(r.from_data, r.to_data);
    if (r.cur_motion != 0xFFFF) {
        cur.create_runtime_data(r.to_data, context);
        if (r.to_data) {
            // Filled in before the transition starts, since the shared `cur` learns what to play
            // from this record alone.
            auto& incoming = *static_cast<dynamic_motion_runtime_data*>(r.to_data);
            incoming.force_speed = -1.0f;
            incoming.force_last_frame = last_frame;
            incoming.force_looped = looping;
            incoming.motion_id = r.cur_motion;
        }
    }
    (void)base_transition::start_ex(rd, time, context, str_shared());
    // The slot is tested again because a failed start releases the record prepared above.
    if (r.cur_motion != 0xFFFF && r.to_data) {
        const gtl::weak_ptr<uobject> owner = context.skeleton ? context.skeleton->owner : gtl::weak_ptr<uobject>();
        (void)ideal_move::processor::start(r.ideal, time, owner, block_move_source(m_move, {cur, r.to_data, context}));
    }
    // The weights must be refreshed once more, as the slots now hold other records.
    update_data(rd, calc_of(context));
}

void param_motion::update_param(runtime_data* rd, u32 time, u32& next_time, update_context& context) const
{
    record_type& r = own(rd);
    r.next_motion = read_motion_param(context, param).motion;
    update_data(rd, calc_of(context));
    // Ending the step at its start keeps the old motion from running past the change: a step from
    // 1000 to 1033 is asked to end at 1000, and the next update swaps the slots there.
    if (r.next_motion != r.cur_motion)
        next_time = time;
}

float param_motion::transition_speed(const runtime_data* rd, update_context& context) const
{
    const record_type& r = own(rd);
    // Only a positive stored speed is used as it is; -1 goes on to the motions' own rates.
    if (r.trans_speed > 0.001f)
        return r.trans_speed;
    // A slot whose motion cannot be had gives no rate: it switches at once
    // rather than holding a blend that never ends.
    const float fallback = r.from_data || r.to_data ? motion_runtime_data::at_once : 0.0f;
    // With both slots empty the fallback is 0, as there is nothing to blend.
    return param_transition::motion_speed(context.skeleton_data, motion_of(r.to_data), motion_of(r.from_data),
                                          fallback);
}

// ---- the step ----------------------------------------------------------------------

bool param_motion::pre_update(runtime_data*& rd, u32 from_time, u32& to_time, u32 sync_flags, int* ended,
                              pre_update_context& context)
{
    // This may move the record, so references into it are taken only afterwards.
    runtime_data::put_runtime_data<record_type>(rd, context);
    if (!rd)
        return false;
    // Comes before the blend and the motions so that they see the shortened end of the step.
    update_param(rd, from_time, to_time, context);
    (void)update_amount(rd, 1, from_time, to_time, context);
    record_type& r = own(rd);
    pre_update_context quiet = muted(context);
    // The outgoing motion gets no `ended`, so only the incoming one can report an end to the
    // caller.
    if (r.from_data)
        (void)prev.pre_update(r.from_data, from_time, to_time, sync_flags, nullptr, quiet);
    if (r.to_data)
        (void)cur.pre_update(r.to_data, from_time, to_time, sync_flags, ended, context);
    // Active while it has a record, idle or not: it waits for the
    // parameter to name a motion.
    return true;
}

bool param_motion::update(runtime_data*& rd, u32 from_time, u32 to_time, update_context& context, int* ended)
{
    if (!rd)
        return false;
    // The change is made at the start of the step, before anything advances, so the new motion
    // plays through this same step.
    process_param(rd, from_time, context);
    // The blend gets its own copy of the end time; both motions below step to to_time whatever
    // becomes of it.
    u32 end = to_time;
    // A positive result means the blend is over: the transition is stopped and the weights are
    // refreshed before the motions step.
    if (update_amount(rd, 0, from_time, end, context) > 0) {
        base_transition::stop_ex(rd, to_time, context, 0);
        update_data(rd, calc_of(context));
    }
    record_type& r = own(rd);
    update_context quiet = muted(context);
    if (r.from_data)
        (void)prev.update(r.from_data, from_time, to_time, quiet, nullptr);
    if (r.to_data)
        (void)cur.update(r.to_data, from_time, to_time, context, ended);
    // Flags other than the frozen targets must be earned again in each step, so they do not
    // outlive an incoming record that has gone.
    r.ideal.flags &= ideal_frozen_targets;
    if (r.to_data)
        (void)ideal_move::processor::update(r.ideal, block_move_source(m_move, {cur, r.to_data, context}));
    update_p2p(rd, context);
    return true;
}

// ---- movement, events and queries ----------------------------------------------------

bool param_motion::calc_move_info(const runtime_data* rd, const calc_context& context, int& moving,
                                  uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute,
                                  uskeleton::motion_key& second, float& cycle) const
{
    if (!rd)
        return false;
    (void)base_transition::calc_move_info(rd, context, moving, key, ideal, absolute, second, cycle);
    // Replaces whatever ideal move the transition reported; with none of its own, the block clears
    // the flags so that the transition's does not pass for it.
    if (own(rd).ideal.flags & ideal_move_valid)
        ideal = own(rd).ideal;
    else
        ideal.flags = 0;
    (void)defaults::calc_move_info(rd, ideal);
    return true;
}

bool param_motion::cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                             float after_time, const str_shared& after) const
{
    const calc_context calc = calc_of(context);
    float was = 0;
    // Sampled before the transition handles the event, because that call can move the incoming
    // motion.
    const bool had_progress = progress(rd, calc, was);
    if (!base_transition::cur_event(rd, context, before_time, before, after_time, after))
        return false;
    float now = 0;
    uskeleton::motion_key moved;
    // Without a real change of progress (more than 0.00001) there is no key to record. The answer
    // stays true, since the transition has already accepted the event.
    if (!had_progress || !progress(rd, calc, now) || !(std::fabs(now - was) > 1e-5f) ||
        !movement(rd, context, moved, now))
        return true;
    uskeleton::move_ideal& ideal = own(rd).ideal;
    // Keeps the window from closing. With a window of 0.2 to 0.5, progress 0.6 gives 0.6 to 0.601,
    // and progress 1 gives 0.999 to 1; progress 0.3 moves only the start.
    if (now > ideal.window_start) {
        ideal.window_start = std::min(now, 0.999f);
        ideal.start = moved;
    }
    if (now >= ideal.window_end) {
        ideal.window_end = std::min(now + 0.001f, 1.0f);
        ideal.end = moved;
    }
    return true;
}

bool param_motion::progress(const runtime_data* rd, const calc_context& context, float& out) const
{
    return rd && own(rd).to_data && cur.progress(own(rd).to_data, context, out);
}

bool param_motion::check_progress(const runtime_data* rd, float progress_wanted, u32 time,
                                  const calc_context& context, u32& out) const
{
    // Without an incoming motion the wanted progress counts as reached at the given time.
    if (!rd || !own(rd).to_data) {
        out = time;
        return true;
    }
    return cur.check_progress(own(rd).to_data, progress_wanted, time, context, out);
}

bool param_motion::looped(const runtime_data* rd, const calc_context& context, int& out) const
{
    return rd && own(rd).to_data && cur.looped(own(rd).to_data, context, out);
}

bool param_motion::need_start_stop(const runtime_data* rd) const
{
    return !rd || !own(rd).from_data || motion_of(own(rd).from_data) == 0xFFFF;
}

// ---- saved state -------------------------------------------------------------------

void param_motion::save_active(const runtime_data* rd, const state* owner, u_archive& out,
                               const ls_context& context) const
{
    base_transition::save_active(rd, owner, out, context);
    // Without a record the default values are written, so the saved fields are the same either
    // way.
    const record_type none;
    const record_type& r = rd ? own(rd) : none;
    const uskeleton::skeleton_value* skeleton = context.skeleton_data.get();
    out.w_str(0, "cur_motion", "animation_str", motion_name(skeleton, r.cur_motion));
    out.w_str(0, "next_motion", "animation_str", motion_name(skeleton, r.next_motion));
    out.w_u16(0, "trans_frame", "u16", r.trans_frame);
    out.w_fp32(0, "trans_speed", "fp32", r.trans_speed);
    out.w_fp32(0, "next_trans_speed", "fp32", r.next_trans_speed);
    save_move_ideal(out, "move_ideal", r.ideal, engine.timing().engine_time());
}

void param_motion::load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context)
{
    base_transition::load_active(rd, owner, in, version, context);
    // Takes the values when there is no record, so the fields are still read from the archive.
    record_type scratch;
    record_type& r = rd ? own(rd) : scratch;
    const uskeleton::skeleton_value* skeleton = context.skeleton_data;
    // Motions are saved by name and looked up again here; an empty name or no skeleton gives
    // 0xFFFF.
    const auto motion_named = [&](const char* key) {
        const str_shared name = archive_fields::r_reference(in, 0, key, "animation_str");
        return skeleton && name.size() != 0 ? skeleton->find_motion(name) : uskeleton::motion_id(0xFFFF);
    };
    r.cur_motion = motion_named("cur_motion");
    r.next_motion = motion_named("next_motion");
    r.trans_frame = in.r_u16(0, "trans_frame");
    r.trans_speed = in.r_fp32(0, "trans_speed");
    r.next_trans_speed = in.r_fp32(0, "next_trans_speed");
    // A speed that is not a number would never end a blend.
    if (!std::isfinite(r.trans_speed))
        r.trans_speed = -1.0f;
    // Infinities are replaced as well as NaN; the derive mark of -2 is finite and survives
    // loading.
    if (!std::isfinite(r.next_trans_speed))
        r.next_trans_speed = -1.0f;
    (void)load_move_ideal(in, "move_ideal", r.ideal, engine.timing().engine_time());
}

} // namespace as
