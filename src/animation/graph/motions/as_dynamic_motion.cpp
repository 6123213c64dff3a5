/*
 * Plays a motion picked per record: the caller writes a motion id and play options into the
 * record, and start_ex turns them into playback settings. Methods that need the motion's data look
 * it up by id on each call, and those that shift the record or calculate its movement first
 * refresh its motion pointer. The effective speed is worked out on demand from the forced speed,
 * the motion's own speed and the context's time scale, while timing and events are left to the
 * base record. Loading restores a record, starts it afresh when its saved times cannot be used,
 * and releases it when that fails too.
 */
#include "animation/graph/motions/as_dynamic_motion.h"

#include <algorithm>
#include <cmath>

#include "animation/graph/as_blender_math.h"
#include "animation/graph/as_events.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/motion/motions_value.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "vEdiroz/engine/cengine.h"

namespace as {

namespace {

// The cast is unchecked, so rd must be null or a dynamic_motion_runtime_data; null passes through.
dynamic_motion_runtime_data* dynamic_record(runtime_data* rd)
{
    return static_cast<dynamic_motion_runtime_data*>(rd);
}

const dynamic_motion_runtime_data* dynamic_record(const runtime_data* rd)
{
    return static_cast<const dynamic_motion_runtime_data*>(rd);
}

// The record's motion, loaded when it is not resident; null without an id,
// a skeleton or the motion.
const uskeleton::motion* motion_of(const dynamic_motion_runtime_data& record, uskeleton::skeleton_value* skeleton)
{
    return skeleton && record.motion_id != 0xFFFF ? resident_motion(*skeleton, record.motion_id) : nullptr;
}

bool plays_looped(const dynamic_motion_runtime_data& record, const uskeleton::motion& m)
{
    // A forced mode wins over the motion's flag: with force_looped_off even a motion flagged as
    // looped plays once.
    if (record.force_looped != force_looped_as_motion)
        return record.force_looped == force_looped_on;
    return (m.flags & uskeleton::motion::flag_looped) != 0;
}

// A record whose motion carries tags, or null.
const dynamic_motion_runtime_data* tagged(const runtime_data* rd, uskeleton::skeleton_value* skeleton,
                                          const uskeleton::motion*& m)
{
    // m is set even when the result is null: a motion without tags leaves it non-null, so callers
    // must test the returned record and not m.
    m = rd ? motion_of(*dynamic_record(rd), skeleton) : nullptr;
    return m && !m->tags.empty() ? dynamic_record(rd) : nullptr;
}

} // namespace

float dynamic_motion::effective_speed(const dynamic_motion_runtime_data& record, const uskeleton::motion& m,
                                      float time_scale)
{
    // With a forced speed of 0.5 and a time scale of 2 the result is 1.0; with the default -1, an
    // own speed of 1.5 and a scale of 1 it is 1.5. A forced speed that is not a number fails the
    // comparison and also falls back to the motion's own.
    return (record.force_speed >= 0.001f ? record.force_speed : m.speed) * time_scale;
}

float dynamic_motion::end_time(const uskeleton::motion& m, u16 force_last_frame)
{
    // The motion's own flag decides here, not the record's forced loop mode.
    const bool cyclic = (m.flags & uskeleton::motion::flag_looped) != 0;
    // A motion that is not cyclic spans one interval fewer than it has frames: 31 frames give 30
    // intervals, one second, while a cyclic motion counts all its frames. The floor of 2 gives
    // motions of 0 or 1 frames one interval and keeps the unsigned subtraction from wrapping.
    const u32 frames = cyclic ? m.frames : std::max(m.frames, 2u) - 1;
    // For a 31-frame motion that is not cyclic, a forced frame of 45 is held to 30 and the play
    // lasts 1 second. A cyclic motion keeps 45 and plays 1.5 seconds, which may be longer than one
    // cycle.
    const u32 last = force_last_frame == 0 ? frames : (cyclic ? force_last_frame : std::min<u32>(force_last_frame, frames));
    return float(last) / uskeleton::motion::frames_per_second;
}

// ---- the record ------------------------------------------------------------------

bool dynamic_motion::start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared&) const
{
    if (!rd)
        return false;
    dynamic_motion_runtime_data& record = *dynamic_record(rd);
    const uskeleton::motion* m = motion_of(record, context.skeleton_data);
    // A cyclic motion of no frames has no length to loop or fire over.
    if (!m || !(motion_runtime_data::length_of(*m) > 0.0f))
        return false;
    // The settings are gathered completely before the record is touched, so each failure above
    // leaves it unchanged.
    motion_runtime_data::start_settings settings;
    settings.root_movement = (m->flags & uskeleton::motion::flag_xform) != 0;
    settings.absolute = (m->flags & motion_flag_absolute) != 0;
    settings.looped = plays_looped(record, *m);
    // The speed is taken with the context's pace at the moment of the start.
    settings.speed = effective_speed(record, *m, context.time_scale);
    settings.end_time = end_time(*m, record.force_last_frame);
    motion_runtime_data::jump_land_of(*m, settings.jump, settings.land);
    record.start(*m, settings, time);
    // Announced only after the record has started, and only if the context has somewhere to put
    // events.
    if ((m->flags & motion_flag_start_event) && context.events)
        announce_start(context.skeleton_data, record.motion_id, *context.events);
    return true;
}

void dynamic_motion::load_active(runtime_data*& rd, state*, u_archive& in, u16, update_context& context)
{
    if (!rd)
        create_runtime_data(rd, context);
    defaults::load_p2p(rd, in);
    // When no record could be made, the keys are read into a scratch record, so whatever follows
    // in the archive is still read from the right place.
    dynamic_motion_runtime_data scratch;
    dynamic_motion_runtime_data& record = rd ? *dynamic_record(rd) : scratch;
    const u32 now = engine.timing().engine_time();
    record.load_keys(in, now);
    record.force_speed = in.r_fp32(0, "force_speed");
    record.force_last_frame = in.r_u16(0, "force_last_frame");
    const str_shared name = archive_fields::r_reference(in, 0, "animation", "animation_str");
    const uskeleton::skeleton_value* skeleton = context.skeleton_data;
    // The motion is saved by name and turned back into an id of the skeleton at hand. Without a
    // skeleton or a name the record holds no motion.
    record.motion_id = skeleton && name.size() != 0 ? skeleton->find_motion(name) : 0xFFFF;
    record.force_looped = in.r_u8(0, "force_looped");
    // The block's keys have all been read by this point, so leaving early does not put the archive
    // out of step.
    if (in.failed() || !rd)
        return;
    const uskeleton::motion* m = motion_of(record, context.skeleton_data);
    // The pointer is not among the saved keys and has to be found again from the id.
    record.motion = m;
    if (m) {
        // The motion found now may have fewer tags than the one that was saved, so the saved event
        // position is held to the present count.
        record.clamp_event(m->tags.size());
        float jump = 0, land = 1;
        motion_runtime_data::jump_land_of(*m, jump, land);
        // Both fractions are taken from the motion found now, in the quantised form that
        // jump_land_frames converts back.
        record.jump_fraction = motion_runtime_data::quantise(jump);
        record.land_fraction = motion_runtime_data::quantise(land);
    }
    const bool numbers = record.numbers() && std::isfinite(record.force_speed);
    // A record whose numbers are finite is kept if it lasts some time, and also if it has no
    // motion, since there would be nothing to start. The rest goes on to the restart below.
    if (numbers && (record.lasts() || !m))
        return;
    // -1 selects the motion's own speed. Without this an infinite forced speed would pass the
    // threshold in effective_speed and reach the restart.
    if (!std::isfinite(record.force_speed))
        record.force_speed = -1.0f;
    // The play begins again at the current time, but with the loop mode and last frame read above.
    const bool restarted = start_ex(rd, now, context, str_shared());
    rlog("! saved motion '%s' %s: %s", name.c_str(), numbers ? "lasts no time" : "holds times that are not numbers",
         restarted ? "it starts again" : (m ? "dropped, it has no length" : "dropped, it has no motion"));
    if (!restarted)
        destroy_runtime_data(rd, context);
}

void dynamic_motion::save_active(const runtime_data* rd, const state*, u_archive& out, const ls_context& context) const
{
    defaults::save_p2p(rd, out);
    // Without a record the defaults are written (no motion, forced speed -1), so load_active finds
    // the same keys in the same order either way.
    const dynamic_motion_runtime_data empty_record;
    const dynamic_motion_runtime_data& record = rd ? *dynamic_record(rd) : empty_record;
    record.save_keys(out, engine.timing().engine_time());
    out.w_fp32(0, "force_speed", "fp32", record.force_speed);
    out.w_u16(0, "force_last_frame", "u16", record.force_last_frame);
    out.w_str(0, "animation", "animation_str", motion_name(context.skeleton_data.get(), record.motion_id));
    out.w_u8(0, "force_looped", "u8", u8(record.force_looped));
}

// ---- movement --------------------------------------------------------------------

bool dynamic_motion::calc_move_info(const runtime_data* rd, const calc_context& context, int& moving,
                                    uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute,
                                    uskeleton::motion_key&, float& cycle) const
{
    const uskeleton::motion* m = rd ? motion_of(*dynamic_record(rd), context.skeleton_data) : nullptr;
    // The outputs are left untouched on this path, so a caller must not read them after false.
    if (!m || !(m->flags & uskeleton::motion::flag_xform) || !(dynamic_record(rd)->flags & motion_runtime_data::playing))
        return false;
    // The record caches the movement of its update; only the thread that
    // updates and calculates its graph touches it (as_motion_runtime.h).
    motion_runtime_data& record = const_cast<dynamic_motion_runtime_data&>(*dynamic_record(rd));
    // The movement calculation receives only the record, so the pointer has to be current before
    // the call.
    record.motion = m;
    // Converts motion seconds into played seconds: an end at 2 seconds with a speed of 0.5 gives a
    // cycle of 4.
    cycle = record.end_time_f / record.speed;
    bool from_start = false;
    moving = motion_runtime_data::do_calculate_movement(record, key, from_start) ? 1 : 0;
    absolute = from_start ? 1 : 0;
    (void)defaults::calc_move_info(rd, ideal);
    return true;
}

// ---- queries ---------------------------------------------------------------------

bool dynamic_motion::total_time_f(const runtime_data* rd, const calc_context& context, float& out) const
{
    const uskeleton::motion* m = rd ? motion_of(*dynamic_record(rd), context.skeleton_data) : nullptr;
    const float speed = m ? effective_speed(*dynamic_record(rd), *m, context.time_scale) : 0.0f;
    // Covers a missing motion too, whose speed was set to 0 above, and keeps the division from
    // seeing zero.
    if (!(speed > 0.0f))
        return false;
    // A total of 3 motion seconds at an effective speed of 1.5 gives 2 seconds; if the time scale
    // then doubles, the same record answers 1.
    out = dynamic_record(rd)->total_time_f / speed;
    return true;
}

bool dynamic_motion::set_total_time_f(runtime_data* rd, const calc_context& context, float duration) const
{
    return rd && dynamic_record(rd)->set_total_time_f(context.time_scale, duration);
}

bool dynamic_motion::length(const runtime_data* rd, const calc_context&, float& out) const
{
    // Unlike total_time_f, this divides by the speed stored in the record. It needs no motion
    // lookup and does not follow the time scale of the context passed in.
    if (!rd || !(dynamic_record(rd)->speed > 0.0f))
        return false;
    out = dynamic_record(rd)->total_time_f / dynamic_record(rd)->speed;
    return true;
}

bool dynamic_motion::cur_event(const runtime_data* rd, const event_names& names, const calc_context& context,
                               float& before_time, str_shared& before, float& after_time, str_shared& after) const
{
    const uskeleton::motion* m = nullptr;
    const dynamic_motion_runtime_data* record = tagged(rd, context.skeleton_data, m);
    return record && record->cur_event(names, effective_speed(*record, *m, context.time_scale), before_time, before,
                                       after_time, after);
}

bool dynamic_motion::cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                               float after_time, const str_shared& after) const
{
    const uskeleton::motion* m = nullptr;
    if (!tagged(rd, context.skeleton_data, m))
        return false;
    dynamic_motion_runtime_data& record = *dynamic_record(rd);
    // The pointer is refreshed before the record shifts itself to the other motion's phase.
    record.motion = m;
    return record.cur_event(effective_speed(record, *m, context.time_scale), before_time, before, after_time, after,
                            this, &context);
}

bool dynamic_motion::next_event(const runtime_data* rd, const event_names& names, update_context& context, float& time,
                                str_shared& name) const
{
    const uskeleton::motion* m = nullptr;
    const dynamic_motion_runtime_data* record = tagged(rd, context.skeleton_data, m);
    return record && record->next_event(names, effective_speed(*record, *m, context.time_scale), time, name);
}

bool dynamic_motion::next_event(runtime_data* rd, update_context& context, float delay, const str_shared& name) const
{
    const uskeleton::motion* m = nullptr;
    if (!tagged(rd, context.skeleton_data, m))
        return false;
    dynamic_record(rd)->motion = m;
    // The record is given the bare time scale here, whereas the query form above receives the
    // effective speed.
    return dynamic_record(rd)->next_event(delay, name, context.time_scale);
}

bool dynamic_motion::check_progress(const runtime_data* rd, float progress, u32 stamp, const calc_context&,
                                    u32& out) const
{
    // A missing record counts as having reached the progress at the given stamp, so a caller
    // waiting for it is not held up.
    if (!rd) {
        out = stamp;
        return true;
    }
    return dynamic_record(rd)->check_progress(progress, stamp, out);
}

bool dynamic_motion::set_current_time_f(runtime_data* rd, update_context& context, float time) const
{
    const uskeleton::motion* m = rd ? motion_of(*dynamic_record(rd), context.skeleton_data) : nullptr;
    if (!m)
        return false;
    dynamic_motion_runtime_data& record = *dynamic_record(rd);
    record.motion = m;
    // restart takes an offset from the present position: at 0.8 seconds, a request for 0.5 passes
    // -0.3.
    record.restart(time - record.local_time(), true, this, &context);
    // The record may settle somewhere other than the requested time, so success is judged by where
    // it ended up, within 0.00001 seconds.
    return std::fabs(record.cur_time_f - time) < 1e-5f;
}

bool dynamic_motion::check_current_time_f(const runtime_data* rd, float time, u32 stamp, const calc_context&,
                                          u32& out) const
{
    // As in check_progress, a missing record counts as already there.
    if (!rd) {
        out = stamp;
        return true;
    }
    return dynamic_record(rd)->check_current_time_f(time, stamp, out);
}

bool dynamic_motion::calculate_locator(const runtime_data* rd, const calc_context& context, const bone_mask&,
                                       const locator_list& locators, locator_keys& first, locator_keys& second) const
{
    const uskeleton::motion* m = rd ? motion_of(*dynamic_record(rd), context.skeleton_data) : nullptr;
    return m && dynamic_record(rd)->calculate_locator(*m, context, locators, first, second);
}

bool dynamic_motion::movement_points(const runtime_data* rd, update_context& context, _vector* points) const
{
    const uskeleton::motion* m = rd ? motion_of(*dynamic_record(rd), context.skeleton_data) : nullptr;
    return m && motion_runtime_data::movement_points(*m, points);
}

bool dynamic_motion::jump_land_frames(const runtime_data* rd, update_context&, float& jump, float& land) const
{
    if (!rd)
        return false;
    jump = motion_runtime_data::fraction(dynamic_record(rd)->jump_fraction);
    land = motion_runtime_data::fraction(dynamic_record(rd)->land_fraction);
    return true;
}

bool dynamic_motion::progress(const runtime_data* rd, const calc_context&, float& out) const
{
    if (!rd)
        return false;
    out = dynamic_record(rd)->local_progress();
    return true;
}

bool dynamic_motion::current_time_f(const runtime_data* rd, const calc_context&, float& out) const
{
    if (!rd)
        return false;
    out = dynamic_record(rd)->local_time();
    return true;
}

bool dynamic_motion::looped(const runtime_data* rd, const calc_context& context, int& out) const
{
    const uskeleton::motion* m = rd ? motion_of(*dynamic_record(rd), context.skeleton_data) : nullptr;
    if (!m)
        return false;
    out = plays_looped(*dynamic_record(rd), *m) ? 1 : 0;
    return true;
}

bool dynamic_motion::additive(const runtime_data* rd, const calc_context& context, int& out) const
{
    const uskeleton::motion* m = rd ? motion_of(*dynamic_record(rd), context.skeleton_data) : nullptr;
    // The conditional applies to the whole "or": a missing motion gives 1 just as the additive
    // flag does.
    out = !m || (m->flags & uskeleton::motion::flag_additive) ? 1 : 0;
    return true;
}

bool dynamic_motion::additive_nodata(update_context&, int& out) const
{
    out = 1;
    return true;
}

bool dynamic_motion::movement(const runtime_data* rd, update_context& context, uskeleton::motion_key& key,
                              float progress) const
{
    const uskeleton::motion* m = rd ? motion_of(*dynamic_record(rd), context.skeleton_data) : nullptr;
    if (!m || !(m->flags & uskeleton::motion::flag_xform))
        return false;
    const float end = dynamic_record(rd)->end_time_f;
    // The end is in motion seconds, so progress 0.5 of a play ending at 2 samples at 1 second. A
    // negative end is replaced by the motion's full length.
    const float t = progress * (end < 0.0f ? motion_runtime_data::length_of(*m) : end);
    // A negative time, or one that is not a number, becomes 0. Progress above 1 is not held back
    // here.
    movement_blend(key, t > 0.0f ? t : 0.0f, *m, 0);
    return true;
}

bool dynamic_motion::weight(const runtime_data*, const calc_context&, float& out) const
{
    out = 1.0f;
    return true;
}

} // namespace as
