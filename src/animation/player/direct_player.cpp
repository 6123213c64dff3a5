/*
 * Plays motions on one skeleton and turns them into bone matrices and locators. A start takes a
 * blend record from the shared skeleton manager and appends it to m_blends, so the list stays in
 * start order until a fade, an advance or a stop takes the record out through remove_at(), the one
 * place that gives records back. update_tracks() turns engine time into seconds and moves times,
 * speeds and amounts, unless a sequence player exists, which then does the advancing.
 * calculate_bones() only reads the blends: it weighs and sorts them, mixes their keys bone by
 * bone, builds the model matrices and then the locators. Callbacks may start or stop motions, so
 * code that holds an index or a record must not use it after calling one. Saving and loading walk
 * the same list and depend on an identical field order.
 */
#include "animation/player/direct_player.h"

#include <algorithm>
#include <cmath>

#include "animation/manager/skeleton_manager_impl.h"
#include "animation/motion/update_events.h"
#include "animation/player/animated_callback.h"
#include "animation/player/locator_motion.h"
#include "animation/player/skeleton_sequence.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/containers/u_hvector.h"
#include "core/log/log.h"
#include "core/math/quat_math.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using uskeleton::blend;

// A default fade rate of 1000 or more becomes this; a motion flagged
// instant takes no_event_time.
constexpr float instant_rate = 3.4028235e37f;
// Value of m_last_time while the player is at rest; the next update then asks first_update_time()
// where to begin.
constexpr u32 no_time = 0xFFFFFFFF;
constexpr u16 whole = 0xFFFF;
constexpr u32 any_channel = 0xFFFFFFFF;

constexpr u16 motion_flag_root = 0x0010;
constexpr u16 motion_flag_instant = 0x0020;

// Both bits are required: a motion with only one of them starts with ordinary rates.
bool instant_motion(const uskeleton::motion& m)
{
    return (m.flags & (motion_flag_root | motion_flag_instant)) == (motion_flag_root | motion_flag_instant);
}

// A motion's default rate as a start uses it.
float default_rate(float rate)
{
    return rate >= uskeleton::fade_at_once ? instant_rate : rate;
}

// A motion's start amount stays within 0 to 1.
float start_amount_of(float accrue, float falloff)
{
    const float a = uskeleton::start_amount(accrue, falloff);
    return a < 0 ? 0 : (a > 1 ? 1 : a);
}

// The pointer is borrowed from the model; null means the skeleton has no model or the model no
// bones, and callers test for it.
uskeleton::skeleton_value* skeleton_of(const cskeleton& skeleton)
{
    return skeleton.model ? skeleton.model->skeleton.get() : nullptr;
}

// A looped motion has as many intervals as frames, because the last frame runs on into the first;
// one that ends has an interval less. With 31 frames that is 31 intervals looped and 30 otherwise.
// A single frame still counts as one interval, so an unlooped length is never zero.
float cycle_length(const uskeleton::motion& m, bool looped)
{
    return float(looped ? m.frames : (m.frames > 1 ? m.frames - 1 : 1)) / uskeleton::motion::frames_per_second;
}

bool script_bound(const serializable_callback& cb)
{
    return (cb.kind() & serializable_callback::kind_block) != 0;
}

} // namespace

// The time events of one update, each with a counted copy of its tag, in
// the order fired: ten in place, more on the heap.
class direct_player::event_appender {
public:
    struct event {
        uskeleton::time_tag tag;
        float time;
        float late;
    };

    void add(const uskeleton::time_tag& tag, float event_time, float late)
    {
        (void)m_events.push_back({tag, event_time, late});
    }
    // Called once the walk over the blends is over, so a receiver may start or stop motions.
    // Without a receiver the events are dropped.
    void deliver(uskeleton::animated_callback* receiver) const
    {
        if (receiver)
            for (const event& e : m_events)
                receiver->on_event(e.tag, e.time, e.late);
    }

private:
    u_hvector<event, 10> m_events;
};

// A queued completion or acceleration-stop callback.
struct direct_player::cb_struct {
    serializable_callback callback;
};

// Gathers callbacks while the blends are walked, so that they run after the walk and not in the
// middle of it.
struct direct_player::callback_queue {
    cb_struct items[max_callbacks];
    u32 count = 0;

    // Queues the callback and clears it where it was kept; past the limit
    // it is only cleared.
    void take(serializable_callback& callback)
    {
        if (count < max_callbacks)
            items[count++].callback = callback;
        callback = {};
    }
};

direct_player::direct_player(cskeleton& skeleton) : m_skeleton(skeleton) {}

// The sequence was built with a reference to this player, so it goes while the player and its
// blends are still whole; i_stop() then gives the records back without running their stop
// callbacks.
direct_player::~direct_player()
{
    m_movement.reset();
    m_sequence.reset();
    i_stop();
}

// Blends already in the list are left as they are; only the time, the sequence, the event receiver
// and root extraction are reset.
animated_control* direct_player::construct()
{
    m_last_time = no_time;
    m_sequence.reset();
    m_callback = nullptr;
    m_rmove = false;
    return this;
}

// Creates the sequence player on the first successful call and returns the same one afterwards;
// the player keeps ownership. From then on update_tracks() no longer advances the blends itself.
// After a failure nothing is kept, so a later call tries again.
uskeleton::skeleton_adv* direct_player::try_skeleton_adv()
{
    if (m_sequence)
        return m_sequence.get();
    const gtl::intrusive_ptr<uskeleton::model_value>& model = m_skeleton.model;
    gtl::intrusive_ptr<skeleton_sequence_value> value;
    if (model && model->skeleton)
        value = skeletons().create_sequence_def(model->name, model, true);
    if (!value) {
        rlog("Can't create sequence: %s", model ? model->name.c_str() : "");
        return nullptr;
    }
    m_sequence = std::make_unique<skeleton_sequence>(m_skeleton, *this, value);
    m_sequence->construct();
    return m_sequence.get();
}

// Never creates the sequence: null until try_skeleton_adv() has succeeded.
uskeleton::skeleton_adv* direct_player::get_skeleton_adv()
{
    return m_sequence.get();
}

void direct_player::on_scheduler_unreg()
{
    stop();
    if (m_sequence)
        m_sequence->stop();
}

// Compares addresses without reading the record, so it can be asked about a blend that may already
// have been given back.
bool direct_player::holds(const uskeleton::blend* b) const
{
    for (u32 i = 0; i < m_count; ++i)
        if (m_blends[i] == b)
            return true;
    return false;
}

// The stop callback that remove_at() hands back is dropped here, unlike in fade_blend(). A blend
// that is not in the list is ignored.
void direct_player::remove_blend(const uskeleton::blend* b)
{
    for (u32 i = 0; i < m_count; ++i)
        if (m_blends[i] == b) {
            (void)remove_at(i);
            return;
        }
}

// The id is the blend's place among the blends of its own channel, in start order. With channels
// 0, 1, 0 in the list, the third blend has id 1. It shifts down when an earlier blend of the
// channel is removed, so it is no lasting handle. A blend that is not playing gives 0xFFFF.
u16 direct_player::blend_id(const uskeleton::blend* b) const
{
    // The record is read only once it is known to play.
    for (u32 i = 0; i < m_count; ++i) {
        if (m_blends[i] != b)
            continue;
        u16 id = 0;
        for (u32 j = 0; j < i; ++j)
            id += m_blends[j]->channel == b->channel ? 1 : 0;
        return id;
    }
    return 0xFFFF;
}

// The reverse of blend_id(): finds the blend with that place on the channel, or null.
uskeleton::blend* direct_player::find_blend(u32 channel, u16 id)
{
    // Counts only blends of the wanted channel, since the && skips the increment for others. With
    // channels 0, 1, 0 and a request for channel 0, id 1, the first blend uses up count 0, the
    // second is passed over and the third is returned.
    u32 seen = 0;
    for (u32 i = 0; i < m_count; ++i)
        if (m_blends[i]->channel == channel && seen++ == id)
            return m_blends[i];
    return nullptr;
}

// A rate below fade_at_once only marks the blend, and advance() lowers its amount by rate per
// second; from fade_at_once on, the blend leaves the list in this call and its stop callback runs.
void direct_player::fade_blend(const uskeleton::blend* b, float rate)
{
    for (u32 i = 0; i < m_count; ++i) {
        if (m_blends[i] != b)
            continue;
        blend& playing = *m_blends[i];
        playing.state = blend::state_fading_out;
        playing.falloff = rate;
        // An unlooped motion freezes on its current frame while it fades; a looped one goes on
        // moving.
        if (!(playing.flags & blend::flag_looped))
            playing.flags &= u8(~blend::flag_time_runs);
        if (rate >= uskeleton::fade_at_once) {
            // The callback is copied out because the record is gone after remove_at(). It may also
            // change the list, so neither playing nor i is used after it has run.
            const serializable_callback on_stop = remove_at(i);
            if (!on_stop.empty())
                on_stop();
        }
        return;
    }
}

// Null when there is no skeleton or the motion cannot be had; callers then skip the blend or do
// without the motion's data.
const uskeleton::motion* direct_player::motion_of(const uskeleton::blend& b) const
{
    uskeleton::skeleton_value* bones = skeleton_of(m_skeleton);
    return bones ? resident_motion(*bones, b.motion) : nullptr;
}

// Without a skeleton the answer is true, as for the whole body; an index past the skeleton's
// partitions gives false.
bool direct_player::covers_root(u16 part) const
{
    const uskeleton::skeleton_value* bones = skeleton_of(m_skeleton);
    if (part == whole || !bones)
        return true;
    return part < bones->partitions.size() && bones->partitions[part].covers(m_skeleton.root_bone());
}

// Speed is tested beside the running flag, so a motion that reached its end still asks for updates
// while it keeps a speed above 0.001.
bool direct_player::need_update() const
{
    for (u32 i = 0; i < m_count; ++i) {
        const blend& b = *m_blends[i];
        if ((b.flags & blend::flag_time_runs) || b.speed > 0.001f || b.accel > 0.001f)
            return true;
    }
    return false;
}

bool direct_player::mtrpc_restricted() const
{
    for (u32 i = 0; i < m_count; ++i)
        if (script_bound(m_blends[i]->callback) || script_bound(m_blends[i]->callback_on_stop))
            return true;
    return false;
}

// ---- playing ----------------------------------------------------------------------

uskeleton::blend* direct_player::play_motion(u32 channel, u16 part, uskeleton::motion_id id,
                                             const serializable_callback& on_end, void* data, float callback_point,
                                             float accrue, float falloff)
{
    // Fills in what the caller left open from the motion itself, then starts it through
    // i_play_motion(). An unknown motion gives null and leaves what is playing untouched.
    uskeleton::skeleton_value* bones = skeleton_of(m_skeleton);
    const uskeleton::motion* m = bones && id != uskeleton::no_id ? resident_motion(*bones, id) : nullptr;
    if (!m)
        return nullptr;
    const bool instant = instant_motion(*m);
    if (instant) {
        accrue = uskeleton::no_event_time;
        falloff = uskeleton::no_event_time;
    } else {
        // A rate of zero means that the caller gave none, so the motion's own rate is used; a zero
        // rate cannot be asked for through this call.
        if (std::fabs(accrue) < 1e-7f)
            accrue = default_rate(m->accrue);
        if (std::fabs(falloff) < 1e-7f)
            falloff = default_rate(m->falloff);
    }
    // The falloff passed here is the rate at which the replaced motions fade, not the new one.
    return i_play_motion(channel, part, id, accrue, falloff, m->speed, (m->flags & uskeleton::motion::flag_looped) != 0,
                         instant, (m->flags & uskeleton::motion::flag_additive) != 0, on_end, data, callback_point, 0,
                         0);
}

uskeleton::blend* direct_player::i_play_motion(u32 channel, u16 part, uskeleton::motion_id id, float accrue,
                                               float falloff, float speed, int looped, int instant, int additive,
                                               const serializable_callback& callback, void* data, float callback_point,
                                               int plain, int loading)
{
    // Common path of all starts. A normal start checks the partition and fades what it replaces, a
    // plain one fades only by channel and partition, and one with loading set and plain clear
    // touches no other blend and leaves the time alone. Null means that nothing was started,
    // though the fades may already have taken effect if the player was full or no record was to be
    // had.
    uskeleton::skeleton_value* bones = skeleton_of(m_skeleton);
    const uskeleton::motion* m = bones && id != uskeleton::no_id ? resident_motion(*bones, id) : nullptr;
    if (!m)
        return nullptr;
    if (!loading && !plain) {
        // Tested before the fade, so a start on a missing or unnamed partition does not disturb
        // what is playing.
        if (part != whole && (part >= bones->partitions.size() || bones->partitions[part].name.size() == 0))
            return nullptr;
        // An additive start fades the additive motions of every channel and partition, and no
        // plain ones by channel. An instant motion that covers the root also fades the root
        // motions on other channels.
        i_fade_motion(channel, part, falloff, instant && covers_root(part), additive, 1);
    } else if (plain) {
        i_fade_motion(channel, part, falloff, 0, 0, 1);
    }
    // Checked before a record is taken, and again after the track update,
    // whose callbacks may start motions of their own.
    if (m_count == max_motions) {
        rlog("! motion player of '%s' holds %u motions: '%s' not started", m_skeleton.model->name.c_str(), max_motions,
             motion_name(id).c_str());
        return nullptr;
    }
    // Brings the blends already playing up to the present before the new one joins. If the last
    // update was 40 ms ago, the new motion would otherwise be advanced by 0.04 seconds that it
    // never played.
    if (!loading)
        update_tracks();
    if (m_count == max_motions) {
        rlog("! motion player of '%s' holds %u motions: '%s' not started", m_skeleton.model->name.c_str(), max_motions,
             motion_name(id).c_str());
        return nullptr;
    }
    // The record belongs to this player from here until remove_at() gives it back.
    blend* b = skeletons().blend_create();
    if (!b)
        return nullptr;
    *b = {};
    b->channel = channel;
    b->state = blend::state_fading_in;
    b->amount = start_amount_of(accrue, falloff);
    b->weight = 1;
    b->accrue = accrue;
    // A plain blend needs no falloff until a fade sets one. An additive blend starts to fade by
    // itself at its end in advance(), so its rate must be ready now.
    b->falloff = additive ? default_rate(m->falloff) : 0.0f;
    b->speed = speed > 0 ? speed : 0.0f;
    b->motion = id;
    // The length follows the looping asked for by the caller, which may differ from the motion's
    // own flag.
    b->length = cycle_length(*m, looped != 0);
    b->partition = part;
    b->flags = u8(blend::flag_time_runs | (looped ? blend::flag_looped : 0) | (additive ? blend::flag_delta : 0));
    b->callback = callback;
    b->data = data;
    // A share of the length: 0.5 on a blend of 2 seconds makes the callback due once the time
    // reaches 1 second.
    b->callback_offset = callback_point;
    b->next_tag = 0;
    // Waits for the motion's first tag; without tags there is no event to wait for.
    b->next_tag_time = m->tags.empty() ? uskeleton::no_event_time : m->tags[0].time;
    // Appending keeps the list in start order, which the ids of blend_id() and find_blend() rest
    // on.
    m_blends[m_count++] = b;
    // An object at rest may be out of the scheduler: it is updated once,
    // and that update enters it while the motion plays.
    if (uskeleton::iskeleton_owner* owner = uskeleton::owner_of(m_skeleton.owner))
        owner->on_animation_awake();
    return b;
}

// The partition must match exactly: 0xFFFF finds only blends started on the whole body, whereas in
// i_fade_motion() it stands for any partition. Of several matches the oldest is returned.
uskeleton::blend* direct_player::i_find_motion(u32 channel, u16 part, bool include_additive)
{
    for (u32 i = 0; i < m_count; ++i) {
        blend* b = m_blends[i];
        // A blend fading out has been replaced: what plays on the channel
        // is what follows it.
        if (b->partition == part && (channel == any_channel || b->channel == channel) &&
            b->state != blend::state_fading_out && (include_additive || !(b->flags & blend::flag_delta)))
            return b;
    }
    return nullptr;
}

// Fades the blends picked by any of three tests and returns how many matched, those removed at
// once included. With call_stop zero, blends removed here go without their stop callback.
int direct_player::i_fade_motion(u32 channel, u16 part, float rate, int root_too, int additive_only, int call_stop)
{
    int matched = 0;
    // Walks from the end because remove_at() moves the later blends down by one, and those have
    // already been visited.
    for (u32 i = m_count; i-- > 0;) {
        blend& b = *m_blends[i];
        const uskeleton::motion* m = motion_of(b);
        const u16 flags = m ? m->flags : 0;
        // With additive_only set, channel and partition play no part. Without it, 0xFFFF as the
        // partition and any_channel each match everything, so both together fade the whole list.
        const bool match =
            (root_too && (flags & motion_flag_root) && covers_root(b.partition)) ||
            (additive_only && (flags & uskeleton::motion::flag_additive)) ||
            (!additive_only && (part == whole || part == b.partition) && (channel == any_channel || channel == b.channel));
        if (!match)
            continue;
        ++matched;
        b.state = blend::state_fading_out;
        // A blend that was already fading takes the new rate too, so a later call can speed up or
        // slow down a fade in progress.
        b.falloff = rate;
        if (!(b.flags & blend::flag_looped))
            b.flags &= u8(~blend::flag_time_runs);
        if (rate >= uskeleton::fade_at_once) {
            const serializable_callback on_stop = remove_at(i);
            if (call_stop && !on_stop.empty())
                on_stop();
        }
    }
    return matched;
}

// Returns the stop callback and does not run it, so that each caller decides about it, and only
// once the list is whole again. Every other reference to the record is invalid afterwards.
serializable_callback direct_player::remove_at(u32 i)
{
    // Copied before the record that holds it is given back.
    const serializable_callback on_stop = m_blends[i]->callback_on_stop;
    skeletons().blend_destroy(m_blends[i]);
    for (u32 j = i + 1; j < m_count; ++j)
        m_blends[j - 1] = m_blends[j];
    m_blends[--m_count] = nullptr;
    ++m_removals;
    // A player without blends is at rest: it keeps no time.
    if (m_count == 0)
        m_last_time = no_time;
    return on_stop;
}

// Stop callbacks are dropped, not run. Taking the last blend each time means that nothing has to
// be moved.
void direct_player::i_stop()
{
    while (m_count)
        (void)remove_at(m_count - 1);
    // Needed even when the loop did nothing: load_active() can leave a time on a player without
    // blends.
    m_last_time = no_time;
}

// A callback given without a function clears everything held for its target; with one, both target
// and function must match. The motions themselves play on.
void direct_player::remove_callbacks(const serializable_callback& callback)
{
    auto matches = [&](const serializable_callback& held) {
        // Empty callbacks are ruled out first, so they can never match by an equal empty target.
        return !held.empty() && held.target() == callback.target() &&
               (!callback.function() || held.function() == callback.function());
    };
    for (u32 i = 0; i < m_count; ++i) {
        if (matches(m_blends[i]->callback))
            m_blends[i]->callback = {};
        if (matches(m_blends[i]->callback_on_stop))
            m_blends[i]->callback_on_stop = {};
    }
    if (m_sequence)
        m_sequence->remove_callbacks(callback);
}

// ---- advancing ---------------------------------------------------------------------

// A player without a time takes its first from its top owner's last
// scheduler update, so that a motion started between updates advances from
// there.
u32 direct_player::first_update_time() const
{
    const u32 now = engine.timing().engine_time();
    const uskeleton::iskeleton_owner* owner = uskeleton::owner_of(m_skeleton.owner);
    if (!owner)
        return now;
    // An owner the scheduler never processed or that sleeps out of it
    // (stamp 0) has no time to give: its first motion would jump by the
    // whole game time, or by the time it slept.
    const u32 stamp = owner->root_update_stamp();
    // The unsigned difference exceeds now exactly when the stamp lies ahead of now. At now 5000, a
    // stamp of 4980 gives 20 and is used, while 5040 wraps to 4294967256 and now is taken.
    return stamp == 0 || u32(now - stamp) > now ? now : stamp;
}

// While paused nothing is touched, the saved time included. Repeated calls at the same engine time
// advance the blends only once, which lets every start call this freely.
bool direct_player::update_tracks()
{
    if (engine.timing().paused())
        return true;
    const u32 now = engine.timing().engine_time();
    if (m_last_time == no_time)
        m_last_time = first_update_time();
    if (now != m_last_time) {
        // Unsigned subtraction survives a wrap of the millisecond counter: from 0xFFFFFFF0 to 0x10
        // it gives 32, which is 0.032 seconds.
        const float seconds = float(u32(now - m_last_time)) * 0.001f;
        // Stored before the blends advance: a callback may start a motion, which comes back into
        // this method and must not count the same time again.
        m_last_time = now;
        // The sequence player advances the motions itself, once per update.
        if (!m_sequence)
            i_update_tracks(seconds);
    }
    // While nothing moves the time of the update carries nothing (a motion
    // started or faded later begins at its next update), and the saved
    // state of an idle player stays as it was.
    if (at_rest())
        m_last_time = no_time;
    return true;
}

// Drops the time that has passed since the last update, so the motions carry on without a jump. A
// player at rest has no time and stays that way.
void direct_player::restart_tracks_time()
{
    if (m_last_time != no_time)
        m_last_time = engine.timing().engine_time();
    // The sequence player advances the motions in its own updates.
    if (m_sequence)
        m_sequence->restart_time();
}

// True when another update would change nothing. A blend that ended before its fade-in was
// complete still counts as moving while its amount is below 1, because advance() keeps raising it.
bool direct_player::at_rest() const
{
    for (u32 i = 0; i < m_count; ++i) {
        const blend& b = *m_blends[i];
        // Kept in the list by flag_hold after fading to zero; it would otherwise count as fading
        // out for ever.
        const bool held_out = b.state == blend::state_fading_out && (b.flags & blend::flag_hold) && b.amount <= 0;
        if (held_out)
            continue;
        // A time that runs at no speed stands still (a track an owner holds
        // at speed 0).
        const bool moves = (b.flags & blend::flag_time_runs) && b.speed != 0;
        if (moves || b.state == blend::state_fading_in || b.state == blend::state_fading_out || b.amount < 1 ||
            b.accel != 0)
            return false;
    }
    return true;
}

// Events go out first, then the queued callbacks, both after the loop, so what they do to the list
// cannot upset the walk. The stop callback of a blend that has faded out is the exception:
// advance() runs it inside the loop.
void direct_player::i_update_tracks(float seconds)
{
    event_appender events;
    callback_queue callbacks;
    // The index moves on only if the blend is still there; after a removal the next blend has slid
    // into the same slot.
    for (u32 i = 0; i < m_count;)
        if (advance(i, seconds, events, callbacks))
            ++i;
    events.deliver(m_callback);
    for (u32 c = 0; c < callbacks.count; ++c)
        if (!callbacks.items[c].callback.empty())
            callbacks.items[c].callback();
}

// Moves one blend by the elapsed seconds: speed, time and events first, then the amount, then
// completion. Returns false when the blend has been removed.
bool direct_player::advance(u32 i, float seconds, event_appender& events, callback_queue& callbacks)
{
    blend& b = *m_blends[i];
    const uskeleton::motion* m = motion_of(b);
    const bool looped = (b.flags & blend::flag_looped) != 0;
    if (b.flags & blend::flag_time_runs) {
        // A target below -0.001 stands for the motion's own speed.
        const float target = b.target_speed < -0.001f && m ? m->speed : b.target_speed;
        if (b.accel != 0) {
            // Only the size of accel counts; the direction comes from comparing speed and target.
            // From speed 1 to target 0 with accel 2, a step of 0.1 seconds gives 0.8, and fmin or
            // fmax stops the speed from passing the target.
            const float step = std::fabs(b.accel) * seconds;
            b.speed = b.speed < target ? std::fmin(target, b.speed + step) : std::fmax(target, b.speed - step);
            if (std::fabs(b.speed - target) < 0.001f) {
                b.speed = target;
                // Clearing accel ends the change of speed, so this block is not entered again
                // until a new one is set.
                b.accel = 0;
                // The blend has slowed to a halt. Taking the callback also clears it in the blend,
                // so a later removal does not run it a second time.
                if (b.speed < 1e-7f && !b.callback_on_stop.empty())
                    callbacks.take(b.callback_on_stop);
            }
        }
        // The time is not wrapped at the length: a looped blend runs past it, and sample_time()
        // folds it back.
        b.time = std::fmax(0.0f, b.time + b.speed * seconds);
        if (m && !(b.flags & blend::flag_events_muted)) {
            u32 index = b.next_tag;
            uskeleton::update_events(b.time, b.next_tag_time, index, m->tags, looped, b.length,
                                     [&](const uskeleton::time_tag& tag, float at, float late) {
                                         events.add(tag, at, late);
                                     });
            b.next_tag = u16(index);
        }
        // Keeps the time of a long loop small. With length 2, a time of 8.5 holds four whole
        // lengths and becomes 0.5; a next tag at 9.0 moves to 1.0 with it, so the distance between
        // them stays 0.5.
        if (b.length > 0 && b.time > 4 * b.length) {
            const float whole_lengths = std::floor(b.time / b.length) * b.length;
            b.time -= whole_lengths;
            // The mark for no event must keep its exact value, so it is not shifted.
            if (b.next_tag_time != uskeleton::no_event_time)
                b.next_tag_time -= whole_lengths;
        }
    }
    switch (b.state) {
    case blend::state_fading_out:
        // The falloff is per second: at 2, a full blend is gone after half a second.
        b.amount -= b.falloff * seconds;
        if (b.amount <= 0) {
            // A held blend stays in the list at amount 0, where it adds nothing to the pose but
            // keeps its record.
            if (b.flags & blend::flag_hold) {
                b.amount = 0;
                return true;
            }
            // b refers to the record given back here, so from this line on only the copied
            // callback is used.
            const serializable_callback on_stop = remove_at(i);
            if (!on_stop.empty())
                on_stop();
            return false;
        }
        // A blend that is fading out skips the completion test below, so its completion callback
        // no longer comes due.
        return true;
    default:
        // Reached while fading in and while playing, so an amount that was still short of 1 when
        // the motion ended goes on rising.
        b.amount = std::fmin(1.0f, b.amount + b.accrue * seconds);
        break;
    }
    // The completion callback fires once, looped or not: the sequence
    // player and the object's looped motions count on it.
    if ((b.flags & blend::flag_time_runs) && !b.callback.empty() && b.time >= b.length * b.callback_offset)
        callbacks.take(b.callback);
    if (!looped) {
        // At its end an unlooped motion stops on its last frame. A plain blend holds that pose
        // until something fades it, while an additive one begins to fade out at the rate it was
        // given at its start.
        if (b.time >= b.length) {
            b.time = b.length;
            b.flags &= u8(~blend::flag_time_runs);
            b.state = (b.flags & blend::flag_delta) ? blend::state_fading_out : blend::state_playing;
        }
    }
    // A fade-in that is complete plays on; an additive blend that reached
    // its end meanwhile keeps fading out.
    if (b.state == blend::state_fading_in && b.amount >= 1)
        b.state = blend::state_playing;
    return true;
}

// ---- bones -------------------------------------------------------------------------

// One blend as the mixing takes it: its motion, weight (amount x weight in
// 16 bits), sampling time and kind.
struct direct_player::blend_data {
    const uskeleton::motion* motion = nullptr;
    u16 weight = 0;
    u16 partition = 0xFFFF;
    float time = 0;
    bool additive = false;
};

namespace {

constexpr u8 state_none = 0, state_rest = 1, state_keyed = 2;

// The time a blend samples: reversed from the motion's end, then whole
// frames and a fraction held to the motion's frames.
float sample_time(const blend& b, const uskeleton::motion& m)
{
    const float frames = float(m.frames);
    const float cycle = frames / uskeleton::motion::frames_per_second;
    float t = std::fmax(0.0f, b.time);
    if (b.flags & blend::flag_backward) {
        t = cycle - t;
        // Adds as many double cycles as bring the time back to zero or above. With a cycle of 2
        // seconds and a blend time of 5, t is -3, one double cycle of 4 is added and 1 remains.
        if (t < 0 && cycle > 0)
            t += std::ceil(-t / (2 * cycle)) * 2 * cycle;
    }
    const float f = t * uskeleton::motion::frames_per_second;
    float frame = std::floor(f);
    float fraction = f - frame;
    // A motion without frames samples at 0, which also avoids the fmod by zero below.
    if (m.frames == 0)
        return 0;
    if (b.flags & blend::flag_looped) {
        // Frame 31.5 of a motion with 30 frames becomes 1.5.
        frame = std::fmod(frame, frames);
    } else if ((m.flags & uskeleton::motion::flag_looped) && frame >= frames) {
        // A motion made to loop but played once closes on its first frame, where the loop would
        // have come round.
        frame = 0;
        fraction = 0;
    } else if (frame + 1 >= frames) {
        // There is no next frame to mix with, so the last one is held: with 30 frames, anything
        // from frame 29 on samples frame 29 exactly.
        frame = frames - 1;
        fraction = 0;
    }
    return (frame + fraction) / uskeleton::motion::frames_per_second;
}

// q and -q are the same rotation; taking the sign that lies closer to the other key makes the
// blend turn the short way.
_quat nearer(const _quat& q, const _quat& to)
{
    return quat_dot(q, to) < 0 ? _quat{-q.x, -q.y, -q.z, -q.w} : q;
}

// The w of the first operand is passed through unchanged.
_vector add3(const _vector& a, const _vector& d, float w)
{
    return {a.x + d.x * w, a.y + d.y * w, a.z + d.z * w, a.w};
}

} // namespace

// The bones' mixed keys: per bone the key, its state (0 none yet, 1 the
// rest key, 2 a key from a motion) and the running weight sum.
struct direct_player::mixed_pose {
    // A key means something only where its state is not 0; calculate_bones() fills in the others
    // from the bind pose. The sums serve plain keys only.
    uskeleton::bone_key keys[cskeleton::max_bones];
    u8 states[cskeleton::max_bones] = {};
    float sums[cskeleton::max_bones] = {};
};

// Fills data, which needs room for max_motions entries, with the blends that count, and returns
// their number. Blends of practically no weight or without a motion are left out.
u32 direct_player::calc_bones_ctx(blend_data* data) const
{
    u32 count = 0;
    for (u32 i = 0; i < m_count; ++i) {
        const blend& b = *m_blends[i];
        const float w = b.weight * b.amount;
        const uskeleton::motion* m = w >= 1e-7f ? motion_of(b) : nullptr;
        if (!m)
            continue;
        // A weight of 0.5 becomes 32767. The result is held to at least 1, so the running sum that
        // apply_blend_data() divides by cannot be zero.
        const float scaled = std::floor(std::fmin(w, 1.0f) * 65535.0f);
        data[count++] = {m, u16(scaled < 1 ? 1 : scaled), b.partition, sample_time(b, *m),
                         (b.flags & blend::flag_delta) != 0};
    }
    // Exchange sort: plain blends before additive ones, heavier first.
    const auto before = [](const blend_data& a, const blend_data& b) {
        // The order matters: an additive key marks its bone as keyed without adding to the sum, so
        // a plain key arriving later would get a share of 1 and wipe it out.
        return a.additive != b.additive ? !a.additive : a.weight > b.weight;
    };
    for (u32 i = 0; i < count; ++i)
        for (u32 j = i + 1; j < count; ++j)
            if (before(data[j], data[i]))
                std::swap(data[i], data[j]);
    return count;
}

// Needs a skeleton, which calculate_bones() has checked. The whole motion is sampled once, then
// the keys of the bones that both the motion and the partition cover are passed on.
void direct_player::process_blend_data(mixed_pose& pose, const blend_data& d) const
{
    const uskeleton::skeleton_value& bones = *skeleton_of(m_skeleton);
    // A partition the skeleton lacks, like 0xFFFF, covers every bone.
    const uskeleton::part_def* part = d.partition < bones.partitions.size() ? &bones.partitions[d.partition] : nullptr;
    uskeleton::bone_key sampled[cskeleton::max_bones];
    uskeleton::calc_motion(sampled, d.time, *d.motion);
    const float weight = float(d.weight) / 65535.0f;
    for (u32 bone = 0; bone < m_skeleton.bone_count(); ++bone) {
        if (!d.motion->bone_mask.test(bone) || (part && !part->covers(u16(bone))))
            continue;
        // A bone that the motion covers without a curve still counts: a plain motion pulls it
        // towards the rest key, an additive one leaves it alone.
        const bool keyed = d.motion->track_mask.test(bone);
        if (keyed || !d.additive)
            apply_blend_data(pose, bone, sampled[bone], keyed, d, weight);
    }
}

// Additive keys turn the key by the weighted rotation power and add their
// offsets; plain keys (or the rest key where the motion has no curve) join
// the running-weight blend.
void direct_player::apply_blend_data(mixed_pose& pose, u32 bone, const uskeleton::bone_key& sampled, bool keyed,
                                     const blend_data& d, float weight) const
{
    const uskeleton::bone_key* rest = m_skeleton.bind_keys();
    uskeleton::bone_key& key = pose.keys[bone];
    u8& state = pose.states[bone];
    if (d.additive) {
        // An additive motion with no plain key beneath it builds on the bind pose.
        if (state != state_keyed) {
            key = rest[bone];
            state = state_keyed;
        }
        const _quat delta = nearer(sampled.q, key.q);
        key.q = quat_normalised(quat_mul(quat_wrot(delta, weight), key.q));
        key.t = add3(key.t, sampled.t, weight);
        key.s = add3(key.s, sampled.s, weight);
        return;
    }
    const uskeleton::bone_key& incoming = keyed ? sampled : rest[bone];
    // The first plain key is taken whole whatever its weight, so a lone blend at amount 0.3 still
    // shows its full pose; weights only matter against each other.
    if (state == state_none) {
        key = incoming;
        state = keyed ? state_keyed : state_rest;
        pose.sums[bone] = weight;
        return;
    }
    // Rest mixed with rest is still rest, so only the weight is recorded, for keys that may
    // follow.
    if (state == state_rest && !keyed) {
        pose.sums[bone] += weight;
        return;
    }
    if (state == state_rest) {
        key = rest[bone];
        state = state_keyed;
    }
    pose.sums[bone] += weight;
    // Each key gets its share of the sum so far, which ends in a proper weighted mean. Weights
    // 0.5, 0.25 and 0.25 give shares of 1, 1/3 and 1/4, and the result holds 0.5, 0.25 and 0.25 of
    // the three keys.
    const float c = weight / pose.sums[bone];
    const _quat q = nearer(incoming.q, key.q);
    key.q = quat_normalised(quat_blend(key.q, 1.0f - c, q, c));
    key.t = add3(key.t, {incoming.t.x - key.t.x, incoming.t.y - key.t.y, incoming.t.z - key.t.z, 0}, c);
    key.s = add3(key.s, {incoming.s.x - key.s.x, incoming.s.y - key.s.y, incoming.s.z - key.s.z, 0}, c);
}

// The switches are fixed at compile time, so the common case without callbacks, facial frame or
// root extraction carries no tests for them inside the bone loop.
template <bool callbacks, bool facial, bool root>
void direct_player::apply_datas(uskeleton::bone_key* keys, uskeleton::skeleton_value& bones)
{
    const u32 count = m_skeleton.bone_count();
    // Works on the local keys before any matrix is built, so the changes reach the child bones as
    // well.
    if constexpr (facial) {
        if (fx_frame)
            for (u32 b = 0; b < count; ++b)
                m_skeleton.bone_apply_fx(&m_skeleton.bone_defs()[b], keys[b]);
    }
    const u8* order = m_skeleton.bone_order();
    if constexpr (root) {
        // Must come before the loop: the root's key is emptied here, and the matrices below then
        // leave the motion of the root out. The first bone in the order is taken as the root.
        if (m_rmove && root_keyed(order[0], bones))
            process_rootmover(order[0], keys[order[0]]);
    }
    const uskeleton::bone_def* defs = m_skeleton.bone_defs();
    uskeleton::bone_inst* out = m_skeleton.bones();
    // The order has to list a parent before its children, since each model matrix is built from
    // the parent's finished one.
    for (u32 n = 0; n < count; ++n) {
        const u32 b = order[n];
        if constexpr (callbacks) {
            m_skeleton.bone_apply(&defs[b], &out[b], keys[b].q, keys[b].t);
        } else {
            const matrix_43T local = uskeleton::local_43T(quat_normalised(keys[b].q), keys[b].t);
            const u16 parent = defs[b].parent_id;
            // A parent index outside the skeleton marks a bone without a parent, whose local
            // matrix is its model matrix.
            out[b].model = parent < count ? uskeleton::mul_43T(local, out[parent].model) : local;
        }
    }
}

// Bones whose scale offset reaches 0.001 on some axis are scaled along
// their own axes by (1 + offset).
void direct_player::apply_scale_offsets(const mixed_pose& pose) const
{
    for (u32 bone = 0; bone < m_skeleton.bone_count(); ++bone)
        uskeleton::scale_axes_43T(m_skeleton.bones()[bone].model, pose.keys[bone].s);
}

// Needs m_blends brought up to date beforehand, as it advances nothing itself. Without bones or a
// skeleton it leaves the matrices as they were.
void direct_player::calculate_bones(const uskeleton::bone_mask& pending, const uskeleton::bone_mask& after_fx)
{
    const u32 count = m_skeleton.bone_count();
    uskeleton::skeleton_value* bones = skeleton_of(m_skeleton);
    if (!count || !bones)
        return;
    mixed_pose pose;
    blend_data data[max_motions];
    const u32 blends = calc_bones_ctx(data);
    for (u32 e = 0; e < blends; ++e)
        process_blend_data(pose, data[e]);
    const uskeleton::bone_key* rest = m_skeleton.bind_keys();
    // Bones that no motion keyed take the bind key, so every key is valid from here on.
    for (u32 b = 0; b < count; ++b)
        if (pose.states[b] != state_keyed)
            pose.keys[b] = rest[b];
    // Bone by bone only where a bone callback, the facial frame or root
    // extraction asks for it.
    if (m_skeleton.bone_callback || fx_frame || m_rmove)
        apply_datas<true, true, true>(pose.keys, *bones);
    else
        apply_datas<false, false, false>(pose.keys, *bones);
    procedural::apply_driven_bones(m_skeleton);
    procedural::apply_dynamic_bones(m_skeleton);
    // The locators wanted before and after the facial step are merged into one set and computed
    // once, when the bones have their final places.
    uskeleton::bone_mask locators = pending;
    for (u32 w = 0; w < uskeleton::bone_mask::word_count; ++w)
        locators.words[w] |= after_fx.words[w];
    if (locators.count())
        do_calc_locators(locators, nullptr);
    // Comes last so that the scale changes only the bone's own matrix: children and locators have
    // already been computed from the unscaled ones.
    apply_scale_offsets(pose);
}

// ---- locators ----------------------------------------------------------------------

void direct_player::locator_blend(const uskeleton::locator_def& locator, as::locator_key_list& base,
                                  as::locator_key_list& additive) const
{
    const uskeleton::skeleton_value& bones = *skeleton_of(m_skeleton);
    const u32 points = m_skeleton.bone_count() + m_skeleton.locator_count();
    for (u32 i = 0; i < m_count; ++i) {
        const blend& b = *m_blends[i];
        // Locators ignore blends below a weight of 0.001, a coarser limit than the one the bones
        // use.
        const float w = b.amount * b.weight;
        const uskeleton::motion* m = w >= 0.001f ? motion_of(b) : nullptr;
        if (!m)
            continue;
        // Either list may receive the next key, so both are checked; the blends already gathered
        // are still used.
        if (base.size() > 31 || additive.size() > 31) {
            rlog("~not enough memory for additional blends");
            return;
        }
        // A partition the skeleton lacks, like 0xFFFF, covers every bone.
        const uskeleton::part_def* part = b.partition < bones.partitions.size() ? &bones.partitions[b.partition] : nullptr;
        uskeleton::blend_locator<1>(b.time, (b.flags & blend::flag_looped) != 0, (b.flags & blend::flag_backward) != 0,
                                    w, *m, locator, base, additive, part, nullptr, points);
    }
}

void direct_player::do_calc_locators(const uskeleton::bone_mask& locators, const u_svector<_matrix, 128>* matrices)
{
    const uskeleton::skeleton_value* bones = skeleton_of(m_skeleton);
    if (!bones)
        return;
    // The skeleton and its model each have a locator count; the smaller one keeps the index valid
    // in both.
    const u32 count = std::min(m_skeleton.locator_count(), bones->locators.size());
    for (u32 i = 0; i < count; ++i) {
        if (!locators.test(i))
            continue;
        as::locator_key_list base;
        as::locator_key_list additive;
        locator_blend(bones->locators[i], base, additive);
        scripted_control::accumulate_locator(m_skeleton, matrices, bones->locators[i], 0, base, additive);
    }
}

// Computes a single locator on request, outside the pass over the bones; a missing definition or
// skeleton is ignored.
void direct_player::calculate_locator(const uskeleton::locator_def* def, int force)
{
    if (!def || !skeleton_of(m_skeleton))
        return;
    as::locator_key_list base;
    as::locator_key_list additive;
    locator_blend(*def, base, additive);
    scripted_control::accumulate_locator(m_skeleton, nullptr, *def, force, base, additive);
}

// Whether some playing motion drives the root (its key is then the blended
// one, the bind key where those motions have no curve for it).
bool direct_player::root_keyed(u32 root, uskeleton::skeleton_value& bones) const
{
    for (u32 i = 0; i < m_count; ++i)
        if (const uskeleton::motion* m = resident_motion(bones, m_blends[i]->motion))
            if (m->bone_mask.test(root))
                return true;
    return false;
}

// The root's key goes to the owner; the root itself stays in place.
void direct_player::process_rootmover(u16, uskeleton::bone_key& key)
{
    // Kept until the owner fetches it with rmove_update(); a new pose overwrites it without adding
    // to it.
    m_root.rotation = key.q;
    m_root.position = key.t;
    key.q = quat_identity;
    key.t = {0, 0, 0, key.t.w};
}

// The stored key is cleared when switching on and when switching off, so an old root key is never
// handed out later.
void direct_player::rmove_enabled(bool on)
{
    m_rmove = on;
    m_root = {};
}

void direct_player::rmove_update(_quat& rotation, _vector& position)
{
    // m_root is written while bones are calculated, so it is read after this call and not before.
    m_skeleton.serial_update("rmove_update");
    rotation = m_root.rotation;
    position = m_root.position;
}

// ---- saved state -------------------------------------------------------------------

str_shared direct_player::motion_name(uskeleton::motion_id id) const
{
    // An id outside the motion set, or a missing set, gives an empty name.
    const uskeleton::skeleton_value* bones = skeleton_of(m_skeleton);
    return bones && bones->motions && id < bones->motions->motions.size() ? bones->motions->motions[id].second
                                                                          : str_shared();
}

// The order of the fields is the format, and load_active() reads them in the same order. A player
// without blends writes neither records nor the root key.
void direct_player::save_active(u_archive& out)
{
    save_time(out, "_update_tracks_last_time", m_last_time, engine.timing().engine_time());
    out.w_u8(0, "playing_motions", "u8", u8(m_count));
    if (m_count == 0)
        return;
    out.w_u32(0, "blends", "u32", m_count);
    for (u32 i = 0; i < m_count; ++i)
        save_blend(out, *m_blends[i]);
    const _quat& q = m_root.rotation;
    const _vector& t = m_root.position;
    out.w_vec4f(0, "key_Q", "vec4f", {q.x, q.y, q.z, q.w});
    out.w_vec3f(0, "key_T", "vec3f", {t.x, t.y, t.z});
}

// load_blend() must read the same fields in the same order. The motion goes out by name and is
// looked up again on loading; the length and the data pointer are not written.
void direct_player::save_blend(u_archive& out, const uskeleton::blend& b) const
{
    out.w_u32(0, "channel", "u32", b.channel);
    out.w_fp32(0, "amount", "fp32", b.amount);
    out.w_fp32(0, "time_current", "fp32", b.time);
    out.w_str(0, "m_id", "stringz", motion_name(b.motion));
    out.w_u16(0, "p_id", "u16", b.partition);
    out.w_fp32(0, "accrue", "fp32", b.accrue);
    out.w_fp32(0, "falloff", "fp32", b.falloff);
    out.w_fp32(0, "speed", "fp32", b.speed);
    out.w_fp32(0, "accel", "fp32", b.accel);
    out.w_fp32(0, "target_speed", "fp32", b.target_speed);
    out.w_fp32(0, "weight", "fp32", b.weight);
    serializable_callback::serialize(out, "callback", &b.callback);
    serializable_callback::serialize(out, "callback_on_stop", &b.callback_on_stop);
    out.w_fp32(0, "e_time_to_fire", "fp32", b.next_tag_time);
    out.w_u16(0, "e_id", "u16", b.next_tag);
    out.w_u32(0, "state", "u32", b.state);
    out.w_u8(0, "flags", "flags8", b.flags);
    // The flags are written just before, so the reader knows whether these two fields follow.
    if (b.flags & blend::flag_inverse_keys) {
        out.w_vec4f(0, "mov_quat_inv", "vec4f", {b.root_q.x, b.root_q.y, b.root_q.z, b.root_q.w});
        out.w_vec3f(0, "mov_pos_inv", "vec3f", {b.root_t.x, b.root_t.y, b.root_t.z});
    }
}

// A save comes from outside: every record is read in full, and one whose
// motion is gone, whose numbers are not finite or that finds the player
// full is dropped.
void direct_player::load_active(u_archive& in, u16)
{
    i_stop();
    // Read after i_stop(), which would otherwise reset it.
    m_last_time = load_time(in, "_update_tracks_last_time", engine.timing().engine_time());
    if (in.r_u8(0, "playing_motions") == 0)
        return;
    const u32 count = in.r_u32(0, "blends");
    if (count > max_motions)
        rlog("! saved motion player holds %u motions, at most %u are kept", count, max_motions);
    // Records beyond the limit are still read, because the root key follows them; load_blend()
    // drops them. A failed archive ends the loop, however large the count claims to be.
    for (u32 i = 0; i < count && !in.failed(); ++i)
        load_blend(in);
    const _vec4<float> q = in.r_vec4f(0, "key_Q");
    const _vec3<float> t = in.r_vec3f(0, "key_T");
    // One infinite or undefined component makes the whole sum so, and a single test covers all
    // seven values. If it fails, the previous root key stays.
    if (!in.failed() && std::isfinite(q.x + q.y + q.z + q.w + t.x + t.y + t.z)) {
        m_root.rotation = {q.x, q.y, q.z, q.w};
        m_root.position = {t.x, t.y, t.z, 0};
    }
}

void direct_player::load_blend(u_archive& in)
{
    blend saved;
    saved.channel = in.r_u32(0, "channel");
    saved.amount = in.r_fp32(0, "amount");
    saved.time = in.r_fp32(0, "time_current");
    const str_shared name = in.r_str(0, "m_id");
    saved.partition = in.r_u16(0, "p_id");
    saved.accrue = in.r_fp32(0, "accrue");
    saved.falloff = in.r_fp32(0, "falloff");
    saved.speed = in.r_fp32(0, "speed");
    saved.accel = in.r_fp32(0, "accel");
    saved.target_speed = in.r_fp32(0, "target_speed");
    saved.weight = in.r_fp32(0, "weight");
    serializable_callback::deserialize(in, "callback", &saved.callback);
    serializable_callback::deserialize(in, "callback_on_stop", &saved.callback_on_stop);
    saved.next_tag_time = in.r_fp32(0, "e_time_to_fire");
    saved.next_tag = in.r_u16(0, "e_id");
    saved.state = in.r_u32(0, "state");
    in.r_debug_info_impl(0, "flags", "flags8");
    saved.flags = in.r_u8(0, "flags");
    if (saved.flags & blend::flag_inverse_keys) {
        const _vec4<float> q = in.r_vec4f(0, "mov_quat_inv");
        const _vec3<float> t = in.r_vec3f(0, "mov_pos_inv");
        saved.root_q = {q.x, q.y, q.z, q.w};
        saved.root_t = {t.x, t.y, t.z, -0.0f};
    }
    // The checks start only after the last field, so a dropped record leaves the archive at the
    // start of the next one.
    if (in.failed())
        return;
    uskeleton::skeleton_value* bones = skeleton_of(m_skeleton);
    const uskeleton::motion_id id = bones && bones->motions ? bones->motions->find(name) : uskeleton::no_id;
    const uskeleton::motion* m = id != uskeleton::no_id ? resident_motion(*bones, id) : nullptr;
    // next_tag_time is tested only against NaN, so an infinite value is accepted.
    const bool finite = std::isfinite(saved.amount + saved.time + saved.accrue + saved.falloff + saved.speed +
                                      saved.accel + saved.target_speed + saved.weight) &&
                        !std::isnan(saved.next_tag_time) &&
                        std::isfinite(saved.root_q.x + saved.root_q.y + saved.root_q.z + saved.root_q.w +
                                      saved.root_t.x + saved.root_t.y + saved.root_t.z);
    if (!m) {
        rlog("! saved motion '%s' is not in the motion set: dropped", name.c_str());
        return;
    }
    if (!finite || saved.state > blend::state_fading_out) {
        rlog("! saved motion '%s' has damaged values: dropped", name.c_str());
        return;
    }
    if (m_count == max_motions)
        return;
    // Made as its start made it (the motion's own looping gives its length;
    // an owner may have changed the blend's looping since), then the saved
    // fields over it.
    const bool looped = (m->flags & uskeleton::motion::flag_looped) != 0;
    // The final 1 marks loading: the player's time is not advanced and no blend restored before
    // this one is faded. The zero rates do not matter, as the saved ones replace them.
    blend* b = i_play_motion(saved.channel, saved.partition, id, 0, 0, m->speed, looped, 0,
                             (saved.flags & blend::flag_delta) != 0, {}, nullptr, 1.0f, 0, 1);
    if (!b)
        return;
    // The assignment below overwrites the whole record, so the length just worked out is kept
    // aside and the id found by name is put back after it.
    const float length = b->length;
    *b = saved;
    b->motion = id;
    b->length = length;
    b->time = std::fmax(0.0f, b->time);
    b->root_time = -1;
    // A spent list saves the index past its last tag.
    if (b->next_tag > m->tags.size()) {
        // If the motion now has fewer tags than when it was saved, the index is pulled back to the
        // end of the list and no further event is awaited.
        b->next_tag = u16(m->tags.size());
        b->next_tag_time = uskeleton::no_event_time;
    }
}
