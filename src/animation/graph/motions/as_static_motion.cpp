/*
 * Plays one motion of the skeleton as a graph block, with the behaviour written once as a template
 * and instantiated at the end for three final classes. Loading turns the motion's name into an id,
 * and the methods that need frames, tags or movement look that id up again through the context's
 * skeleton, so a motion that is not resident is a normal case with its own answer. The block holds
 * only shared settings; time, speed and direction live in the record that start_ex or load_active
 * fills. Methods ending in _nodata answer without a record, from the block and the motion.
 */
#include "animation/graph/motions/as_static_motion.h"

#include <algorithm>
#include <cmath>

#include "animation/graph/as_blender_math.h"
#include "animation/graph/as_cmds.h"
#include "animation/graph/as_events.h"
#include "animation/graph/as_move_ideal.h"
#include "animation/graph/motions/as_cover_motion.h"
#include "animation/graph/motions/as_signal_motion.h"
#include "animation/ik/ik_context.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/player/locator_motion.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/quat_math.h"
#include "vEdiroz/engine/cengine.h"

namespace as {

namespace {

// The order of the script's "flags" bits: bit i stands for block flag
// static_motion_flag_bits[i]; bit 7 is not used.
constexpr u16 static_motion_flag_bits[7] = {0x0001, 0x0002, 0x0010, 0x0020, 0x0040, 0x0080, 0x0100};

// The moment `wait` seconds after `stamp`, in whole milliseconds (rounded
// up or down), into `out`; whether it is at once or not later than the
// `out` passed in. False for a wait never over: not a number, negative (a
// time behind a motion of no length) or beyond what a moment can hold.
bool moment_after(float wait, u32 stamp, bool round_up, u32& out)
{
    // Written as a negated test so that a NaN, which fails every comparison, is refused as well.
    // The bound is the largest float below 2^32, which keeps the conversion to u32 below within
    // range.
    if (!(wait >= 0.0f && 1000.0f * wait < 4294967040.0f))
        return false;
    // A wait of 0.0105 s is 10.5 ms: rounded up it gives 11, rounded down 10.
    const u32 delay = u32(round_up ? std::ceil(1000.0f * wait) : std::floor(1000.0f * wait));
    // `out` carries the caller's limit in and the answer back, so the limit has to be copied
    // before the next line overwrites it.
    const u32 limit = out;
    out = stamp + delay;
    // No delay counts as reached whatever the limit. Otherwise, with stamp 1000 and a wait of 0.25
    // s, `out` becomes 1250: true for a limit of 1300, false for 1200.
    return delay == 0 || out <= limit;
}

motion_runtime_data* motion_record(runtime_data* rd)
{
    // The cast is unchecked, so `rd` must be a record of this motion family. A null pointer stays
    // null, which is why callers test `rd` before they use a field.
    return static_cast<motion_runtime_data*>(rd);
}

const motion_runtime_data* motion_record(const runtime_data* rd)
{
    return static_cast<const motion_runtime_data*>(rd);
}

// A motion of no length has made no progress (rather than dividing by 0).
float local_progress(const motion_runtime_data& record)
{
    const float p = record.total_time_f > 0.0f ? record.local_time() / record.total_time_f : 0.0f;
    // Holds the result to 0..1, so a record at 2.5 s of a 2 s motion reports 1.
    return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}

} // namespace

// ---- the script ------------------------------------------------------------------

template <class Data, class Record, class Final>
void static_motion_t<Data, Record, Final>::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    // The fields are read in the order save_dynamic writes them, the base's first; a field added
    // to one method needs the same place in the other.
    block_data::load_dynamic(owner, in, context);
    m_motion_name = archive_fields::r_reference(in, 0, "animation", "animation_str");
    const uskeleton::skeleton_value* skeleton = context.skeleton_data.get();
    // 0xFFFF is the id for no motion. With no skeleton or an empty name the block still loads,
    // keeps the name it read, and later refuses to start.
    m_motion = skeleton && m_motion_name.size() != 0 ? skeleton->find_motion(m_motion_name) : 0xFFFF;
    // Needs the id set just above. The speeds, forced frames and flags of this script are not read
    // yet and still hold their earlier values during this call.
    this->update_after_load(context, 0);
    const u8 force_looped = in.r_u8(0, "force_looped");
    // Half precision loses digits: 0.1 is kept as about 0.09998, and that is what a later save
    // writes.
    m_force_speed = half_from_float(in.r_fp32(0, "force_speed"));
    m_force_first_frame = in.r_u8(0, "force_first_frame");
    m_force_last_frame = in.r_u8(0, "force_last_frame");
    m_cached_speed = in.r_fp32(0, "cached_speed");
    const u8 bits = in.r_bool8(0, "flags");
    // A plain assignment, so flags from an earlier load are cleared before the loop adds its own.
    // The two-bit value lands in flag_force_looped: 2 becomes 0x0008, and anything above 3 loses
    // its higher bits.
    m_flags = u16((force_looped & 3u) << 2);
    // Script bits and block flags are numbered differently, hence the table: script bits 0x14
    // (bits 2 and 4) become 0x0010 and 0x0040, looped with root movement.
    for (u32 i = 0; i < 7; ++i)
        if (bits & (1u << i))
            m_flags |= static_motion_flag_bits[i];
}

template <class Data, class Record, class Final>
void static_motion_t<Data, Record, Final>::save_dynamic(const state* owner, u_archive& out,
                                                        const ls_context& context) const
{
    block_data::save_dynamic(owner, out, context);
    out.w_str(0, "animation", "animation_str", m_motion_name);
    out.w_u8(0, "force_looped", "u8", u8((m_flags & flag_force_looped) >> 2));
    out.w_fp32(0, "force_speed", "fp32", float_from_half(m_force_speed));
    out.w_u8(0, "force_first_frame", "u8", m_force_first_frame);
    out.w_u8(0, "force_last_frame", "u8", m_force_last_frame);
    out.w_fp32(0, "cached_speed", "fp32", m_cached_speed);
    // The reverse of the loop in load_dynamic, through the same table. A set bit 7 in a script
    // that was read is not written back, as no block flag stands for it.
    u8 bits = 0;
    for (u32 i = 0; i < 7; ++i)
        if (m_flags & static_motion_flag_bits[i])
            bits |= u8(1u << i);
    out.w_bool8_bits(0, "flags", "bool8", bits);
}

template <class Data, class Record, class Final>
void static_motion_t<Data, Record, Final>::e_animation(const ls_context& context, uskeleton::motion_id id, int flag)
{
    // The name is renewed together with the id because save_dynamic writes only the name; an old
    // name would bring the former motion back on the next load.
    m_motion = id;
    m_motion_name = motion_name(context.skeleton_data.get(), id);
    this->update_after_load(context, flag);
}

template <class Data, class Record, class Final>
void static_motion_t<Data, Record, Final>::prefetch_anims(const ls_context& context)
{
    block_t<Data>::prefetch_anims(context);
    // The request is made by model and motion id, so it is skipped when either is absent.
    if (m_motion != 0xFFFF && context.model)
        g_skeleton->mpf_request(context.model, m_motion);
}

template <class Data, class Record, class Final>
void static_motion_t<Data, Record, Final>::stats(const ls_context& context, u32& total) const
{
    // Rounds up to a multiple of 16: 33 bytes count as 48, while 32 stay 32. A motion that is not
    // resident adds nothing.
    if (const uskeleton::motion* m = resident(context.skeleton_data.get()))
        total += (m->data_size + 15u) & ~15u;
}

// ---- the record ------------------------------------------------------------------

template <class Data, class Record, class Final>
float static_motion_t<Data, Record, Final>::motion_length(uskeleton::skeleton_value* skeleton) const
{
    // A length of 0 stands for no motion; start_ex relies on it to refuse the start.
    if (!skeleton || m_motion == 0xFFFF)
        return 0.0f;
    const uskeleton::motion* m = resident_motion(*skeleton, m_motion);
    if (!m)
        return 0.0f;
    // A cyclic motion also spends a frame going from its last key back to its first, so 30 frames
    // last 1 s; played once, 31 frames have 30 steps between them and last 1 s too. A single frame
    // played once still counts as one step, while a cyclic motion of 0 frames gives 0.
    const u32 frames = (m->flags & uskeleton::motion::flag_looped) ? m->frames : (m->frames > 1 ? m->frames - 1 : 1);
    return float(frames) / uskeleton::motion::frames_per_second;
}

template <class Data, class Record, class Final>
float static_motion_t<Data, Record, Final>::play_speed(float time_scale) const
{
    // Zero or a negative cached speed, such as the default -1, means none and gives 1. A cached
    // speed of 1.5 under a time scale of 0.5 plays at 0.75. m_force_speed takes no part.
    return (m_cached_speed > 0.0f ? m_cached_speed : 1.0f) * time_scale;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::start_ex(runtime_data* rd, u32 time, update_context& context,
                                                    const str_shared&) const
{
    // Without its motion a block has nothing to play; a cyclic motion of no
    // frames has no length to loop or fire over. Neither starts. (A motion
    // played once always lasts a frame.)
    const uskeleton::motion* m = resident(context.skeleton_data);
    const float length = motion_length(context.skeleton_data);
    // The test is negated so that a length that is not a number is refused too. On this path the
    // record is left untouched and no start event is sent.
    if (!m || !(length > 0.0f))
        return false;
    // Flags and speed are copied into the record here; the queries that read the record, such as
    // inverted and length, then answer from that copy rather than from the block.
    motion_runtime_data::start_settings settings;
    settings.root_movement = (m_flags & flag_root_movement) != 0;
    settings.absolute = (m_flags & flag_absolute) != 0;
    settings.looped = (m_flags & flag_looped) != 0;
    settings.backwards = (m_flags & flag_backwards) != 0;
    settings.speed = play_speed(context.time_scale);
    // Forced frames (0: the motion's own start and end); a motion played
    // once is held within its frames.
    const bool cyclic = (m->flags & uskeleton::motion::flag_looped) != 0;
    // Turns the length back into frame steps, so a motion of 31 frames played once gives 30, the
    // last position a forced frame may take.
    const float frames = length * uskeleton::motion::frames_per_second;
    const auto forced = [cyclic, frames](u8 frame) {
        // With 30 steps, a forced frame 45 is held at 30 (1 s) in a motion played once, but stays
        // 45 (1.5 s) in a cyclic one, which may run on into its next round.
        return (cyclic ? float(frame) : std::min(float(frame), frames)) / uskeleton::motion::frames_per_second;
    };
    settings.start_time = m_force_first_frame ? forced(m_force_first_frame) : 0.0f;
    settings.end_time = m_force_last_frame ? forced(m_force_last_frame) : length;
    // These defaults mean no take-off or landing and must be set beforehand, since the call leaves
    // them alone when it fails.
    float jump = 0, land = 1;
    (void)jump_land_frames_nodata(context, jump, land);
    settings.jump = jump;
    settings.land = land;
    motion_record(rd)->start(*m, settings, time);
    // Reached only once the record has started, so a refused start is never announced. The context
    // may come without an event list.
    if ((m_flags & flag_start_event) && context.events)
        this->announce_start(context.skeleton_data, m_motion, *context.events);
    return true;
}

template <class Data, class Record, class Final>
void static_motion_t<Data, Record, Final>::load_active(runtime_data*& rd, state*, u_archive& in, u16,
                                                       update_context& context)
{
    if (!rd)
        this->create_runtime_data(rd, context);
    // Same order as save_active: the point-to-point move first, then the record's keys.
    defaults::load_p2p(rd, in);
    // Stands in when no record could be created: the saved keys must still be read, or whatever
    // follows them in the archive would be read from the wrong place.
    motion_runtime_data scratch;
    motion_runtime_data& record = rd ? *motion_record(rd) : scratch;
    // One reading of the engine's time serves both the keys and a possible restart below, so the
    // two agree on the present moment.
    const u32 now = engine.timing().engine_time();
    record.load_keys(in, now);
    if (in.failed() || !rd)
        return;
    const uskeleton::motion* m = resident(context.skeleton_data);
    record.motion = m;
    if (m) {
        // The saved event position is bounded by the number of tags the motion has now, which need
        // not be the number it had when saved.
        record.clamp_event(m->tags.size());
        float jump = 0, land = 1;
        (void)jump_land_frames_nodata(context, jump, land);
        // Taken from the motion as it is now, replacing whatever the record held.
        record.jump_fraction = motion_runtime_data::quantise(jump);
        record.land_fraction = motion_runtime_data::quantise(land);
    }
    // A time that is not a number would reach the curves' knot search; a
    // resident motion always has a length and an end, so a saved one of no
    // time is damage too.
    const bool numbers = record.numbers();
    // A record whose motion is not resident is kept even when it lasts no time, as there is no
    // motion to judge it by. Times that are not numbers are never kept.
    if (numbers && (record.lasts() || !m))
        return;
    // The call is virtual, so a derived block's own start_ex, such as signal_motion's, runs for
    // this restart as well.
    const bool restarted = start_ex(rd, now, context, str_shared());
    rlog("! saved motion '%s' %s: %s", m_motion_name.c_str(),
         numbers ? "lasts no time" : "holds times that are not numbers",
         restarted ? "it starts again" : (m ? "dropped, it has no length" : "dropped, it has no motion"));
    // Without a restart the record would keep its damaged times, so it is given up.
    if (!restarted)
        this->destroy_runtime_data(rd, context);
}

template <class Data, class Record, class Final>
void static_motion_t<Data, Record, Final>::save_active(const runtime_data* rd, const state*, u_archive& out,
                                                       const ls_context&) const
{
    defaults::save_p2p(rd, out);
    // With no record, the keys of a default one are written, because load_active reads both parts
    // whether or not a record existed.
    const motion_runtime_data empty_record;
    const motion_runtime_data& record = rd ? *motion_record(rd) : empty_record;
    record.save_keys(out, engine.timing().engine_time());
}

// ---- events --------------------------------------------------------------------

template <class Data, class Record, class Final>
const uskeleton::motion* static_motion_t<Data, Record, Final>::resident(uskeleton::skeleton_value* skeleton) const
{
    // Null covers three cases alike: no skeleton, no motion chosen, and a motion that is not
    // resident.
    return skeleton && m_motion != 0xFFFF ? resident_motion(*skeleton, m_motion) : nullptr;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::next_tag(const uskeleton::motion& m, const event_names& names, float now,
                                                    float length, bool looped, bool backwards, float& at,
                                                    str_shared& name)
{
    // One pass gathers two candidates: the nearest wanted tag at or after `now`, and the earliest
    // wanted tag of all, needed if a looped motion has to go round. Tags need not be sorted by
    // time.
    bool found = false;
    float first_place = 0;
    str_shared first_name;
    for (const uskeleton::time_tag& tag : m.tags) {
        bool named = false;
        for (const str_shared& wanted : names)
            named = named || wanted == tag.name;
        if (!named)
            continue;
        // Played backwards, the time axis is mirrored: in a 2 s motion a tag at 0.5 s is met after
        // 1.5 s.
        const float place = backwards ? length - tag.time : tag.time;
        // A tag exactly at `now` still counts as ahead. Of two tags at the same place, the one
        // listed first wins.
        if (place >= now && (!found || place < at)) {
            found = true;
            at = place;
            name = tag.name;
        }
        if (first_name.size() == 0 || place < first_place) {
            first_place = place;
            first_name = tag.name;
        }
    }
    // A motion played once has no next round, so tags already behind give false, with `at` and
    // `name` unchanged.
    if (found || !looped || first_name.size() == 0)
        return found;
    // In a 2 s loop at 1.5 s whose only wanted tag is at 0.5 s, the answer is 2.5. It lies past
    // the length on purpose, so that the caller's `at - now` gives 1 s.
    at = first_place + length;
    name = first_name;
    return true;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::next_event(const runtime_data* rd, const event_names& names,
                                                      update_context& context, float& time, str_shared& name) const
{
    if (!rd)
        return next_event_nodata(names, context, time, name);
    const motion_runtime_data& record = *motion_record(rd);
    const uskeleton::motion* m = resident(context.skeleton_data);
    // The delay at the speed the motion plays at now: the block's speed
    // times the context's factor (a record's own speed is the one it was
    // started or last set with).
    const float speed = play_speed(context.time_scale);
    // A speed of 0, as under a time scale of 0, would never reach a tag and would divide by zero
    // below.
    if (!m || !(speed > 0.0f))
        return false;
    const float now = record.local_time();
    float at = 0;
    if (!next_tag(*m, names, now, record.total_time_f, (record.flags & motion_runtime_data::looped) != 0,
                  (record.flags & motion_runtime_data::backwards) != 0, at, name))
        return false;
    // Turns motion seconds into real ones: from 1.5 to 2.5 at speed 2 takes 0.5 s.
    time = (at - now) / speed;
    return true;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::next_event_nodata(const event_names& names, update_context& context,
                                                             float& time, str_shared& name) const
{
    // Without a record: the first tag of the names in the motion, at its
    // place in the motion.
    const uskeleton::motion* m = resident(context.skeleton_data);
    return m && !m->tags.empty() && motion_runtime_data::e_next_event(*m, names, time, name);
}

// ---- set speeds ------------------------------------------------------------------

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::set_total_time_f(runtime_data* rd, const calc_context& context,
                                                            float duration) const
{
    return rd && motion_record(rd)->set_total_time_f(context.time_scale, duration);
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::next_event(runtime_data* rd, update_context& context, float delay,
                                                      const str_shared& name) const
{
    if (!rd)
        return false;
    // The record's pointer is set afresh from this context before the record searches the tags; it
    // becomes null when the motion is not resident.
    motion_record(rd)->motion = resident(context.skeleton_data);
    return motion_record(rd)->next_event(delay, name, context.time_scale);
}

// ---- movement points -----------------------------------------------------------

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::movement_points(const runtime_data*, update_context& context,
                                                           _vector* points) const
{
    // The record is not used, which is why movement_points_nodata can pass null.
    const uskeleton::motion* m = resident(context.skeleton_data);
    return m && motion_runtime_data::movement_points(*m, points);
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::movement_points_nodata(update_context& context, _vector* points) const
{
    return movement_points(nullptr, context, points);
}

template <class Data, class Record, class Final>
u32 static_motion_t<Data, Record, Final>::e_movement_points(const runtime_data*, update_context& context, _vector* out,
                                                            float from) const
{
    const uskeleton::motion* m = resident(context.skeleton_data);
    if (!m || !(m->flags & uskeleton::motion::flag_xform))
        return 0;
    // Frames are 16-bit: a time past the last one leaves none.
    const float frame = std::floor(from * uskeleton::motion::frames_per_second);
    // 65536 is above every 16-bit frame, so it excludes all points. Otherwise the frame is rounded
    // down: 1.05 s is frame 31.5 and starts at 31. A negative time, or one that is not a number,
    // starts at 0.
    const u32 first = frame > 0.0f ? (frame < 65536.0f ? u32(frame) : 65536u) : 0u;
    u32 count = 0;
    u32 previous = 0xFFFF;
    for (const u16 point : m->movement_points) {
        // Compares only with the last point taken, so frames 10, 10, 20, 20 give two positions.
        if (point < first || point == previous)
            continue;
        out[count++] = motion_runtime_data::root_position(*m, point);
        previous = point;
    }
    return count;
}

// ---- queries ---------------------------------------------------------------------

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::calc_move_info(const runtime_data* rd, const calc_context& context,
                                                          int& moving, uskeleton::motion_key& key,
                                                          uskeleton::move_ideal& ideal, int& absolute,
                                                          uskeleton::motion_key& second, float& cycle) const
{
    // The block decides whether there is root movement, the record whether it is playing; a
    // finished record gives no movement.
    if (!rd || !(m_flags & flag_root_movement) || !(motion_record(rd)->flags & motion_runtime_data::playing))
        return false;
    // The record caches the movement of its update; records are written
    // only by the thread that updates and calculates their graph
    // (as_motion_runtime.h), and none is made const.
    motion_runtime_data& record = const_cast<motion_runtime_data&>(*motion_record(rd));
    // Set before do_calculate_movement below, so that the record works on the motion resident now.
    record.motion = resident(context.skeleton_data);
    cycle = record.end_time_f / record.speed;
    if (const uskeleton::motion* m = record.motion; m && (m->flags & uskeleton::motion::flag_xform)) {
        const float length = motion_runtime_data::length_of(*m);
        // A negative end time means the whole motion.
        const float end = record.end_time_f < 0.0f ? length : record.end_time_f;
        // A cyclic motion needs to know whether the end is a full cycle. This is tested within
        // 1e-5, since an end computed from frames may miss the length by a rounding error.
        if (m->flags & uskeleton::motion::flag_looped)
            (void)bone_motion_blend_movement(second.rotation, second.position, end, std::fabs(length - end) < 1e-5f,
                                             *m);
        else
            bone_motion_blend_movement(second.rotation, second.position, end, *m, false,
                                       (record.flags & motion_runtime_data::backwards) != 0);
    }
    bool from_start = false;
    moving = motion_runtime_data::do_calculate_movement(record, key, from_start) ? 1 : 0;
    // Tells the caller whether the key counts from the start of the play or is only this update's
    // share.
    absolute = from_start ? 1 : 0;
    (void)defaults::calc_move_info(rd, ideal);
    return true;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::calculate_locator(const runtime_data* rd, const calc_context& context,
                                                             const bone_mask&, const locator_list& locators,
                                                             locator_keys& first, locator_keys& second) const
{
    const uskeleton::motion* m = rd ? resident(context.skeleton_data) : nullptr;
    if (!m)
        return false;
    return motion_record(rd)->calculate_locator(*m, context, locators, first, second);
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::length(const runtime_data* rd, const calc_context&, float& out) const
{
    // Refused at speed 0, when the play would never end. The result is in real seconds: 3 s of
    // motion at speed 1.5 last 2 s.
    if (!rd || motion_record(rd)->speed <= 0.0f)
        return false;
    out = motion_record(rd)->total_time_f / motion_record(rd)->speed;
    return true;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::length_nodata(const calc_context& context, float& out) const
{
    // Without a record the speed is the one start_ex would give a record in this context.
    const float speed = play_speed(context.time_scale);
    if (!resident(context.skeleton_data) || speed <= 0.0f)
        return false;
    out = motion_length(context.skeleton_data) / speed;
    return true;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::total_time_f(const runtime_data* rd, const calc_context& context,
                                                        float& out) const
{
    const float speed = play_speed(context.time_scale);
    if (rd)
        out = motion_record(rd)->total_time_f / speed;
    else if (resident(context.skeleton_data))
        out = motion_length(context.skeleton_data);
    else
        return false;
    return true;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::progress(const runtime_data* rd, const calc_context&, float& out) const
{
    if (!rd)
        return false;
    out = local_progress(*motion_record(rd));
    return true;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::check_progress(const runtime_data* rd, float progress, u32 stamp,
                                                          const calc_context&, u32& out) const
{
    if (!rd) {
        out = stamp;
        return true;
    }
    const motion_runtime_data& record = *motion_record(rd);
    const float length = record.total_time_f;
    const float now = record.local_time();
    // For half of a 2 s motion, with the record at 0.5 s and speed 2, `wanted` is 1 s and the wait
    // 0.25 s, so `out` is `stamp` + 250.
    const float wanted = progress * length;
    if (length <= 0.0f || now >= wanted) {
        out = stamp;
        return true;
    }
    // A motion played once stops at its end.
    const bool looped = (record.flags & motion_runtime_data::looped) != 0;
    // A looped motion may be asked for more than one round: progress 1.25 of 2 s is a wait until
    // 2.5 s. Played once, that point is never reached.
    if (!(record.speed > 0.0f) || (!looped && wanted > length))
        return false;
    // Rounded up: at that moment the progress has reached what was asked.
    return moment_after((wanted - now) / record.speed, stamp, true, out);
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::current_time_f(const runtime_data* rd, const calc_context&, float& out) const
{
    if (!rd)
        return false;
    out = motion_record(rd)->local_time();
    return true;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::set_current_time_f(runtime_data* rd, update_context& context,
                                                              float time) const
{
    if (!rd || m_motion == 0xFFFF)
        return false;
    motion_runtime_data& record = *motion_record(rd);
    // Must be read before the time changes, as recalc needs the progress on both sides of the
    // jump.
    const float before = local_progress(record);
    // Shifts by the difference rather than assigning, so any offset between cur_time_f and
    // local_time() is kept.
    record.cur_time_f += time - record.local_time();
    // Lets a record that had finished play on from the new time.
    record.flags |= motion_runtime_data::playing;
    if (rd->p2p_move_ideal)
        move_ideal_p2p::recalc(*rd->p2p_move_ideal, before, local_progress(record), *this, rd, context);
    return std::fabs(record.cur_time_f - time) < 1e-5f;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::check_current_time_f(const runtime_data* rd, float time, u32 stamp,
                                                                const calc_context&, u32& out) const
{
    if (!rd) {
        out = stamp;
        return true;
    }
    const motion_runtime_data& record = *motion_record(rd);
    const float length = record.total_time_f;
    const float now = record.local_time();
    float behind = now - time;
    // Measures the shorter way round the loop. In a 2 s loop at 1.9995 s, a wanted time of 0 is
    // 1.9995 behind by plain subtraction but 0.0005 away across the seam, and so counts as
    // reached.
    if ((record.flags & motion_runtime_data::looped) && length > 0.0f) {
        if (behind > 0.5f * length)
            behind -= length;
        else if (behind < -0.5f * length)
            behind += length;
    }
    if (std::fabs(behind) < 0.001f) {
        out = stamp;
        return true;
    }
    if (!(record.speed > 0.0f))
        return false;
    // Negative when the time has passed. At 1.5 s of a 2 s motion with speed 1, a wanted 0.5 s
    // gives -1; std::fmod keeps the sign, and adding one round makes it 1 s.
    float wait = (time - now) / record.speed;
    // Past the time wanted: once round the motion.
    if (wait < 0.0f && length > 0.0f)
        wait = std::fmod(wait, length / record.speed) + length / record.speed;
    // Rounded down, unlike check_progress: arriving a fraction of a millisecond early is covered
    // by the tolerance above at ordinary speeds. A wait still negative, for a motion of no length,
    // is refused there.
    return moment_after(wait, stamp, false, out);
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::looped(const runtime_data*, const calc_context&, int& out) const
{
    // Answers from the block's setting even when a record is given.
    out = (m_flags & flag_looped) ? 1 : 0;
    return true;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::additive(const runtime_data*, const calc_context&, int& out) const
{
    out = (m_flags & flag_additive) ? 1 : 0;
    return true;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::additive_nodata(update_context&, int& out) const
{
    out = (m_flags & flag_additive) ? 1 : 0;
    return true;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::movement(const runtime_data* rd, update_context& context,
                                                    uskeleton::motion_key& key, float progress) const
{
    if (!context.skeleton_data || m_motion == 0xFFFF)
        return false;
    const uskeleton::motion* m = resident_motion(*context.skeleton_data, m_motion);
    if (!m || !(m->flags & uskeleton::motion::flag_xform))
        return false;
    // A running record keeps the direction it was started with, so that one is used; the block's
    // flag serves only when there is no record.
    const bool backwards =
        rd ? (motion_record(rd)->flags & motion_runtime_data::backwards) != 0 : (m_flags & flag_backwards) != 0;
    const float t = progress * motion_length(context.skeleton_data);
    // A negative progress is taken as the start of the motion.
    movement_blend(key, t > 0.0f ? t : 0.0f, *m, backwards ? 1 : 0);
    return true;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::movement_nodata(update_context& context, uskeleton::motion_key& key,
                                                           float progress) const
{
    return movement(nullptr, context, key, progress);
}

// The fractions of the motion's length at its take-off and landing frames
// (0 and 1 where it has none).
template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::jump_land_frames(const runtime_data*, update_context& context, float& jump,
                                                            float& land) const
{
    return jump_land_frames_nodata(context, jump, land);
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::jump_land_frames_nodata(update_context& context, float& jump,
                                                                   float& land) const
{
    const uskeleton::motion* m = resident(context.skeleton_data);
    // `jump` and `land` stay as passed in, so callers that ignore the result must set them first.
    if (!m)
        return false;
    motion_runtime_data::jump_land_of(*m, jump, land);
    return true;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::e_movement(const runtime_data* rd, update_context& context,
                                                      uskeleton::motion_key& out, float from, float to) const
{
    if (!context.skeleton_data || m_motion == 0xFFFF)
        return false;
    const uskeleton::motion* m = resident_motion(*context.skeleton_data, m_motion);
    if (!m || !(m->flags & uskeleton::motion::flag_xform))
        return false;
    int backwards = 0;
    (void)inverted(rd, context, backwards);
    const float length = motion_length(context.skeleton_data);
    const float begin = from > 0.0f ? from : 0.0f;
    // With a 2 s motion, `from` 1.5 and `to` 0.5, the end moves to 2.5 below, and the result
    // covers the 1 s across the seam.
    float until = to < 0.0f ? length : to;
    if (std::fabs(begin - until) < 0.001f) {
        out = uskeleton::motion_key();
        return true;
    }
    // A time before the start is on the next round: the root goes on
    // across the seam rather than back.
    if (begin > until)
        until += length;
    // Both movements are measured from the start of the motion; the stretch between them is found
    // by taking the first out of the second.
    uskeleton::motion_key start, end;
    movement_blend(start, begin, *m, backwards);
    movement_blend(end, until > 0.0f ? until : 0.0f, *m, backwards);
    // The part after `from`: end = part then start, with row vectors.
    const _quat back = quat_conj(start.rotation);
    // The conjugate undoes a unit rotation: with 90 degrees at `from` and 120 at `to` about the
    // same axis, 30 remain. Normalising removes the rounding drift of the product.
    out.rotation = quat_normalised(quat_mul(end.rotation, back));
    const _vector moved = {end.position.x - start.position.x, end.position.y - start.position.y,
                           end.position.z - start.position.z, 0};
    // The difference is still in the frame of the motion's start; turning it by the inverse
    // rotation expresses it as seen by the root at `from`.
    out.position = turned_by(moved, back);
    out.extra = {end.extra.x - start.extra.x, end.extra.y - start.extra.y, end.extra.z - start.extra.z, 0};
    return true;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::looped(const runtime_data* rd, update_context& context, int& out) const
{
    // Forwards to the other overload, so the two cannot disagree.
    return looped(rd, calc_of(context), out);
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::inverted(const runtime_data* rd, update_context&, int& out) const
{
    out = rd ? (motion_record(rd)->flags & motion_runtime_data::backwards) != 0 : (m_flags & flag_backwards) != 0;
    return true;
}

template <class Data, class Record, class Final>
bool static_motion_t<Data, Record, Final>::weight(const runtime_data*, const calc_context&, float& out) const
{
    out = 1.0f;
    return true;
}

// The family's final classes.
template class static_motion_t<static_motion_data, motion_runtime_data, static_motion>;
// The members are defined in this source file, so another final class of the family needs its own
// line here, or its use fails to link.
template class static_motion_t<static_motion_data, cover_motion_runtime_data, cover_motion>;
template class static_motion_t<signal_motion_data, motion_runtime_data, signal_motion>;

} // namespace as
