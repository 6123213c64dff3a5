/*
 * Keeps a short array of pooled blend records and turns them into a pose in two steps. Playing,
 * fading and loading change the array; update_tracks then moves the records on by engine time, and
 * calculate_bones samples them and applies the bones. The array's order is the blending order, so
 * a removal closes the gap instead of moving the last record into it. Once a skeleton_sequence
 * exists, it does the advancing and update_tracks must not advance the same records too.
 */
#include "animation/direct_player.h"

#include <cmath>

#include "animation/animated_callback.h"
#include "animation/cskeleton.h"
#include "animation/skeleton_manager_impl.h"
#include "animation/skeleton_sequence.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/quat_math.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/objects/uobject.h"

namespace {

// Serves twice: as the stored fade rate of an immediate change, and as a next tag time far beyond
// normal play, meaning that no tag is left.
constexpr float instant_rate = 3.4028235e37f;
// Marks m_last_time as unset, so the next update counts zero elapsed seconds instead of a jump
// from some old time.
constexpr u32 no_time = 0xFFFFFFFF;
// Size of the event buffer in i_update_tracks. Once it is full, further tags and callbacks of that
// update are not queued.
constexpr u32 max_events = 32;

// Rates from fade_at_once upward are stored as one value, which advance treats as immediate.
float rate_of(float rate)
{
    return rate >= uskeleton::fade_at_once ? instant_rate : rate;
}

// A motion's start amount stays within 0 to 1.
float start_amount_of(float accrue, float falloff)
{
    const float a = uskeleton::start_amount(accrue, falloff);
    return a < 0 ? 0 : (a > 1 ? 1 : a);
}

// Null when the instance has no model or the model has no skeleton. blend_keys dereferences the
// result untested, relying on the test in calculate_bones.
uskeleton::skeleton_value* skeleton_of(const cskeleton& skeleton)
{
    return skeleton.model ? skeleton.model->skeleton.get() : nullptr;
}

// a moved toward b by w, through the nearer hemisphere, renormalised.
_quat nlerp(const _quat& a, const _quat& b, float w)
{
    // q and -q are the same rotation. With a dot product of -0.9 the weight of b turns negative,
    // which blends toward -b, the shorter way round. Without the sign, the sum could come close to
    // zero length and have no usable direction.
    const float sign = quat_dot(a, b) < 0 ? -1.0f : 1.0f;
    return quat_normalised(quat_blend(a, 1.0f - w, b, w * sign));
}

} // namespace

// A time tag or callback to deliver once the records are advanced.
struct direct_player::pending_event {
    // A set tag sends the event to the animated callback; with a null tag the callback member
    // below is run instead.
    const uskeleton::time_tag* tag = nullptr;
    serializable_callback callback;
    float time = 0;
    // The record's amount when the event was queued, not the smoothed weight that blend_keys works
    // out.
    float weight = 0;
};

direct_player::direct_player(cskeleton& skeleton) : m_skeleton(skeleton) {}

direct_player::~direct_player()
{
    // The sequence was built on this player, so it goes while the records still exist. Left to
    // member destruction, it would outlive them.
    m_sequence.reset();
    i_stop();
}

uskeleton::skeleton_adv* direct_player::try_skeleton_adv()
{
    if (m_sequence)
        return m_sequence.get();
    const gtl::intrusive_ptr<uskeleton::model_value>& model = m_skeleton.model;
    gtl::intrusive_ptr<skeleton_sequence_value> value;
    if (model && model->skeleton)
        value = skeletons().create_sequence_def(model->name, model, true);
    // Covers a missing model or skeleton as well as a refused description. m_sequence stays empty,
    // so the next call tries again.
    if (!value) {
        rlog("Can't create sequence: %s", model ? model->name.c_str() : "");
        return nullptr;
    }
    // m_sequence is set before construct runs, so a call back into this method from there returns
    // the same sequence instead of making a second.
    m_sequence = std::make_unique<skeleton_sequence>(m_skeleton, *this, value);
    m_sequence->construct();
    return m_sequence.get();
}

// Compares addresses and does not read through b, so a pointer to a record that was already
// removed may be passed.
bool direct_player::holds(const uskeleton::blend* b) const
{
    for (u32 i = 0; i < m_count; ++i)
        if (m_blends[i] == b)
            return true;
    return false;
}

void direct_player::remove_blend(const uskeleton::blend* b)
{
    for (u32 i = 0; i < m_count; ++i)
        if (m_blends[i] == b) {
            remove_at(i);
            return;
        }
}

// ---- playing ----------------------------------------------------------------------

uskeleton::blend* direct_player::play_motion(u32 layer, u16 part, uskeleton::motion_id id, const serializable_callback& on_end,
                                  void* data, float callback_point, float accrue, float falloff)
{
    // The motion is looked up here for its default rates, speed and flags; i_play_motion looks it
    // up again to start it.
    const uskeleton::skeleton_value* bones = skeleton_of(m_skeleton);
    const uskeleton::motion* m = bones ? resident_motion(*const_cast<uskeleton::skeleton_value*>(bones), id) : nullptr;
    if (!m)
        return nullptr;
    // No rate (0 or less) asks for the motion's own.
    if (accrue <= 0)
        accrue = m->accrue;
    if (falloff <= 0)
        falloff = m->falloff;
    // The resolved falloff also fades the motions being replaced: a falloff argument of 0 with a
    // motion falloff of 2 fades them at 2 per second.
    return i_play_motion(layer, part, id, accrue, falloff, m->speed, (m->flags & uskeleton::motion::flag_looped) != 0,
                         (m->flags & uskeleton::motion::flag_additive) != 0, on_end, data, callback_point, false);
}

uskeleton::blend* direct_player::i_play_motion(u32 layer, u16 part, uskeleton::motion_id id, float accrue, float falloff, float speed,
                                    bool looped, bool delta, const serializable_callback& callback, void* data,
                                    float callback_offset, bool keep_others)
{
    // The lookup comes before the fade, so an id that gives no motion returns null and leaves the
    // playing motions untouched.
    uskeleton::skeleton_value* bones = skeleton_of(m_skeleton);
    const uskeleton::motion* m = bones ? resident_motion(*bones, id) : nullptr;
    if (!m)
        return nullptr;
    // This comes before the test for a full player, because an immediate falloff removes the old
    // motions and frees their slots. With a slower one they keep their slots until they have faded
    // out. A delta motion replaces delta motions and a plain one plain motions.
    if (!keep_others)
        fade_motion(layer, part, falloff, 0, delta ? 1 : 0);
    if (m_count == max_motions)
        return nullptr;
    uskeleton::blend* b = skeletons().blend_create();
    if (!b)
        return nullptr;
    *b = {};
    b->channel = layer;
    b->partition = part;
    b->motion = id;
    b->accrue = rate_of(accrue);
    b->falloff = rate_of(falloff);
    b->amount = start_amount_of(accrue, falloff);
    b->speed = speed;
    b->target_speed = speed;
    // A looped motion also spans the step from its last frame back to the first, while a held one
    // ends on its last frame. With 31 frames that is 31 steps looped and 30 held. A held motion of
    // one frame still gets one step, so its length is not 0.
    b->length = float(looped ? m->frames : (m->frames > 1 ? m->frames - 1 : 1)) / uskeleton::motion::frames_per_second;
    b->flags = uskeleton::blend::flag_time_runs | (looped ? uskeleton::blend::flag_looped : 0) | (delta ? uskeleton::blend::flag_delta : 0);
    b->callback = callback;
    b->data = data;
    b->callback_offset = callback_offset;
    b->next_tag_time = m->tags.empty() ? instant_rate : m->tags[0].time;
    // Appending keeps the array in start order, which both the blending and the newest-first
    // search depend on.
    m_blends[m_count++] = b;
    // An object at rest may be out of the scheduler: it is updated once,
    // and that update enters it while the motion plays.
    if (uobject* owner = m_skeleton.owner.get())
        owner->on_animation_awake();
    return b;
}

uskeleton::blend* direct_player::i_find_motion(u32 layer, u16 part, bool include_all)
{
    // Walks from the newest record down. Fading motions are skipped, so null is also the answer
    // when just those are left on the layer and partition.
    for (u32 i = m_count; i-- > 0;) {
        uskeleton::blend* b = m_blends[i];
        if (b->channel == layer && b->partition == part && !(b->flags & uskeleton::blend::flag_fading) &&
            (include_all || !(b->flags & uskeleton::blend::flag_delta)))
            return b;
    }
    return nullptr;
}

// The result counts matching motions, including those already fading, which take the new rate. A
// part of no_id matches each partition, but the layer has to match exactly.
int direct_player::fade_motion(u32 layer, u16 part, float rate, int, int additive_only)
{
    int matched = 0;
    // Goes backwards because remove_at moves the later records down one place, and those have been
    // visited already.
    for (u32 i = m_count; i-- > 0;) {
        uskeleton::blend& b = *m_blends[i];
        if (b.channel != layer || (part != uskeleton::no_id && b.partition != part) ||
            (additive_only != 0) != ((b.flags & uskeleton::blend::flag_delta) != 0))
            continue;
        ++matched;
        if (rate >= uskeleton::fade_at_once) {
            remove_at(i);
            continue;
        }
        b.flags |= uskeleton::blend::flag_fading;
        b.falloff = rate;
        // A motion that does not loop freezes at its present frame while it fades, so its
        // remaining tags and its callback do not fire. A looped one runs on.
        if (!(b.flags & uskeleton::blend::flag_looped))
            b.flags &= u8(~uskeleton::blend::flag_time_runs);
    }
    return matched;
}

// Records above i move down one place, so a loop that removes while counting up must look at index
// i again. i has to be below m_count.
void direct_player::remove_at(u32 i)
{
    skeletons().blend_destroy(m_blends[i]);
    for (u32 j = i + 1; j < m_count; ++j)
        m_blends[j - 1] = m_blends[j];
    m_blends[--m_count] = nullptr;
}

void direct_player::i_stop()
{
    while (m_count)
        remove_at(m_count - 1);
}

// The motions play on; just the calls are dropped, both the one at callback_offset and
// callback_on_stop.
void direct_player::remove_callbacks(const serializable_callback& callback)
{
    for (u32 i = 0; i < m_count; ++i) {
        if (m_blends[i]->callback == callback)
            m_blends[i]->callback = {};
        if (m_blends[i]->callback_on_stop == callback)
            m_blends[i]->callback_on_stop = {};
    }
}

// ---- advancing ---------------------------------------------------------------------

bool direct_player::update_tracks()
{
    const u32 now = engine.timing().engine_time();
    // Engine time is in milliseconds: 1000 followed by 1033 gives 0.033 seconds. The first update,
    // and a clock that went back, give 0 instead of a huge unsigned difference.
    const float seconds = m_last_time == no_time || now < m_last_time ? 0.0f : float(now - m_last_time) * 0.001f;
    m_last_time = now;
    // The sequence player advances the motions itself, once per update.
    if (!m_sequence)
        i_update_tracks(seconds);
    // While nothing moves the time of the update carries nothing (a motion
    // started or faded later begins at its next update), and the saved
    // state of an idle player stays as it was.
    if (at_rest())
        m_last_time = no_time;
    return m_count != 0;
}

bool direct_player::at_rest() const
{
    for (u32 i = 0; i < m_count; ++i) {
        const uskeleton::blend& b = *m_blends[i];
        // An amount below 1 counts as moving even without the fading flag, since advance is still
        // raising it. A motion held at its end with full amount is at rest.
        if ((b.flags & (uskeleton::blend::flag_time_runs | uskeleton::blend::flag_fading)) || b.amount < 1)
            return false;
    }
    return true;
}

void direct_player::i_update_tracks(float seconds)
{
    // Each event copies the callback, time and amount, so delivery does not depend on records that
    // are removed below or by an earlier handler.
    pending_event events[max_events];
    u32 event_count = 0;
    // After a removal i stays where it is, because the next record has moved into that place.
    for (u32 i = 0; i < m_count;) {
        if (advance(*m_blends[i], seconds, events, event_count))
            ++i;
        else
            remove_at(i);
    }
    for (u32 e = 0; e < event_count; ++e) {
        if (events[e].tag && m_callback)
            m_callback->on_event(*events[e].tag, events[e].time, events[e].weight);
        else if (!events[e].tag && !events[e].callback.empty())
            events[e].callback();
    }
}

// One record by `seconds`; false when it has faded out.
bool direct_player::advance(uskeleton::blend& b, float seconds, pending_event* events, u32& event_count)
{
    // An amount of 1 with a falloff of 2 drops to 0.8 in 0.1 seconds. An immediate rate is tested
    // separately because with 0 seconds the subtraction would change nothing.
    if (b.flags & uskeleton::blend::flag_fading) {
        b.amount -= b.falloff * seconds;
        if (b.amount <= 0 || b.falloff >= uskeleton::fade_at_once)
            return false;
    } else if (b.amount < 1) {
        b.amount = b.accrue >= uskeleton::fade_at_once ? 1.0f : std::fmin(1.0f, b.amount + b.accrue * seconds);
    }
    // A negative target_speed turns this off. The step cannot overshoot: speed 1 with target 1.5
    // and a step of 0.7 ends at 1.5, not 1.7.
    if (b.accel != 0 && b.target_speed >= 0) {
        const float step = b.accel * seconds;
        b.speed = b.speed < b.target_speed ? std::fmin(b.target_speed, b.speed + step)
                                           : std::fmax(b.target_speed, b.speed - step);
    }
    // The amount and speed of a held motion still change above, but its time, tags and callback
    // stand still.
    if (!(b.flags & uskeleton::blend::flag_time_runs))
        return true;
    const uskeleton::skeleton_value* bones = skeleton_of(m_skeleton);
    const uskeleton::motion* m = bones && b.motion < bones->motions->motions.size() ? bones->motions->motions[b.motion].first
                                                                          : nullptr;
    b.time += b.speed * seconds;
    // Runs before the wrap below, so tags between the old time and the end are still queued in
    // this update.
    fire_tags(b, m, events, event_count);
    // With length 2 and callback_offset 0.5 this fires at the first step that reaches 1.0. The
    // wrap does not clear flag_called, so a looped motion calls once in total, not once per loop.
    if (!(b.flags & uskeleton::blend::flag_called) && b.time >= b.length * b.callback_offset) {
        b.flags |= uskeleton::blend::flag_called;
        if (!b.callback.empty() && event_count < max_events)
            events[event_count++] = {nullptr, b.callback, b.time, b.amount};
    }
    // A length of 0 or less has no end, and must not reach fmod, which gives NaN for a divisor of
    // 0.
    if (b.time < b.length || b.length <= 0)
        return true;
    if (b.flags & uskeleton::blend::flag_looped) {
        // The tags start again after the end.
        b.time = std::fmod(b.time, b.length);
        // A time of 2.1 with length 2 has wrapped to 0.1. Going back to the first tag and firing
        // again queues tags up to 0.1 in this update rather than the next.
        b.next_tag = 0;
        b.next_tag_time = m && !m->tags.empty() ? m->tags[0].time : instant_rate;
        fire_tags(b, m, events, event_count);
    } else {
        // The time stays on the end, so the last frame goes on being sampled until something fades
        // or removes the motion.
        b.time = b.length;
        b.flags &= u8(~uskeleton::blend::flag_time_runs);
    }
    return true;
}

// The time tags the record's time has passed, in order.
void direct_player::fire_tags(uskeleton::blend& b, const uskeleton::motion* m, pending_event* events,
                              u32& event_count) const
{
    while (m && b.time >= b.next_tag_time && b.next_tag < m->tags.size()) {
        if (event_count < max_events)
            events[event_count++] = {&m->tags[b.next_tag], {}, b.time, b.amount};
        // Moves on whether or not the event found room, so a tag is not sent late and the loop
        // comes to an end.
        ++b.next_tag;
        b.next_tag_time = b.next_tag < m->tags.size() ? m->tags[b.next_tag].time : instant_rate;
    }
}

// ---- bones -------------------------------------------------------------------------

// Blends the motion's keys at the record's time into `keys`.
void direct_player::blend_keys(uskeleton::bone_key* keys, const uskeleton::blend& b, const uskeleton::motion& m) const
{
    const float w = uskeleton::smoothstep(b.amount < 0 ? 0 : (b.amount > 1 ? 1 : b.amount)) * b.weight;
    if (w <= 0)
        return;
    uskeleton::bone_key sampled[cskeleton::max_bones];
    uskeleton::calc_motion(sampled, b.time, m);
    const uskeleton::skeleton_value& bones = *skeleton_of(m_skeleton);
    // A partition number outside the list gives null, which below means the whole skeleton at full
    // weight.
    const uskeleton::part_def* part = b.partition < bones.partitions.size() ? &bones.partitions[b.partition] : nullptr;
    const u32 count = m_skeleton.bone_count();
    for (u32 bone = 0; bone < count; ++bone) {
        // A bone without a track keeps what the earlier motions, or the bind pose, left in its
        // key.
        if (!m.track_mask.test(bone))
            continue;
        // Influences run from 0 to 255: 51 gives 0.2, so a motion weight of 0.5 leaves 0.1 for
        // this bone. Bones past the end of the list get 0.
        const float pw = part ? (bone < part->infl.size() ? float(part->infl[bone]) / 255.0f : 0.0f) : 1.0f;
        const float bw = w * pw;
        if (bw <= 0)
            continue;
        uskeleton::bone_key& key = keys[bone];
        const uskeleton::bone_key& s = sampled[bone];
        if (b.flags & uskeleton::blend::flag_delta) {
            // The delta is scaled by going only bw of the way from the identity, then multiplied
            // onto the pose below it.
            key.q = quat_normalised(quat_mul(nlerp(quat_identity, s.q, bw), key.q));
            key.t = {key.t.x + s.t.x * bw, key.t.y + s.t.y * bw, key.t.z + s.t.z * bw, key.t.w};
        } else {
            // A plain motion takes its share from what lies below: at 0.25 a coordinate of 4 with
            // a sample of 8 becomes 5, and at 1 the earlier value is replaced.
            key.q = nlerp(key.q, s.q, bw);
            key.t = {key.t.x + (s.t.x - key.t.x) * bw, key.t.y + (s.t.y - key.t.y) * bw,
                     key.t.z + (s.t.z - key.t.z) * bw, key.t.w};
        }
    }
}

void direct_player::calculate_bones(const uskeleton::bone_mask& pending, const uskeleton::bone_mask& after_fx)
{
    const u32 count = m_skeleton.bone_count();
    uskeleton::skeleton_value* bones = skeleton_of(m_skeleton);
    if (!count || !bones)
        return;
    uskeleton::bone_key keys[cskeleton::max_bones];
    // Starting from the bind pose each time means that nothing carries over from the previous
    // calculation.
    for (u32 b = 0; b < count; ++b)
        keys[b] = m_skeleton.bind_keys()[b];
    for (u32 i = 0; i < m_count; ++i)
        if (const uskeleton::motion* m = resident_motion(*bones, m_blends[i]->motion))
            blend_keys(keys, *m_blends[i], *m);
    if (fx_frame)
        for (u32 b = 0; b < count; ++b)
            m_skeleton.bone_apply_fx(&m_skeleton.bone_defs()[b], keys[b]);
    const u8* order = m_skeleton.bone_order();
    // Has to come before the bones are applied, or the root movement would reach the bones below
    // it as well. It comes after the fx step, so the extracted key includes that step's changes to
    // the root.
    if (m_rmove)
        extract_root(keys[order[0]], order[0], *bones);
    for (u32 n = 0; n < count; ++n) {
        const u32 b = order[n];
        m_skeleton.bone_apply(&m_skeleton.bone_defs()[b], &m_skeleton.bones()[b], keys[b].q, keys[b].t);
    }
    procedural::apply_driven_bones(m_skeleton);
    procedural::apply_dynamic_bones(m_skeleton);
    // Both masks are joined and answered in one pass, after the driven and dynamic bones, so that
    // locators follow the finished pose.
    uskeleton::bone_mask locators = pending;
    for (u32 w = 0; w < uskeleton::bone_mask::word_count; ++w)
        locators.words[w] |= after_fx.words[w];
    if (locators.count())
        m_skeleton.do_calc_locators(locators);
}

void direct_player::calculate_locator(const uskeleton::locator_def* def, int force)
{
    m_skeleton.calculate_locator(def, force);
}

// The root's blended key (its bind key where the covering motions have no
// curve for it) goes to the owner; the root itself stays in place.
void direct_player::extract_root(uskeleton::bone_key& key, u32 root, uskeleton::skeleton_value& bones)
{
    // One motion covering the root is enough, whatever its amount. When none does, the key stays
    // in the pose and m_root keeps its former value.
    bool covered = false;
    for (u32 i = 0; i < m_count && !covered; ++i)
        if (const uskeleton::motion* m = resident_motion(bones, m_blends[i]->motion))
            covered = m->bone_mask.test(root);
    if (!covered)
        return;
    m_root.rotation = key.q;
    m_root.position = key.t;
    key.q = quat_identity;
    key.t = {0, 0, 0, key.t.w};
}

void direct_player::rmove_enabled(bool on)
{
    m_rmove = on;
    m_root = {};
}

void direct_player::rmove_update(_quat& rotation, _vector& position)
{
    // The update may run calculate_bones, which writes m_root, so reading the key first could
    // return that of an earlier pose.
    m_skeleton.serial_update("rmove_update");
    rotation = m_root.rotation;
    position = m_root.position;
}

// ---- saved state -------------------------------------------------------------------

void direct_player::save_active(u_archive& out)
{
    const uskeleton::skeleton_value* bones = skeleton_of(m_skeleton);
    // The order and types of these fields must match load_active exactly. data, callback_on_stop,
    // accel and target_speed are not written, so a loaded record has the defaults of blend there.
    out.w_u32(0, "_update_tracks_last_time", "u32", m_last_time);
    out.w_u8(0, "playing_motions", "u8", u8(m_count));
    for (u32 i = 0; i < m_count; ++i) {
        const uskeleton::blend& b = *m_blends[i];
        const bool named = bones && bones->motions && b.motion < bones->motions->motions.size();
        // An id outside the motion set writes an empty name but still its full row of fields,
        // which keeps the reader in step.
        out.w_str(0, "motion", "stringz", named ? bones->motions->motions[b.motion].second : str_shared());
        out.w_u32(0, "channel", "u32", b.channel);
        out.w_u16(0, "part", "u16", b.partition);
        out.w_fp32(0, "time", "fp32", b.time);
        out.w_fp32(0, "length", "fp32", b.length);
        out.w_fp32(0, "speed", "fp32", b.speed);
        out.w_fp32(0, "amount", "fp32", b.amount);
        out.w_fp32(0, "weight", "fp32", b.weight);
        out.w_fp32(0, "accrue", "fp32", b.accrue);
        out.w_fp32(0, "falloff", "fp32", b.falloff);
        out.w_fp32(0, "callback_offset", "fp32", b.callback_offset);
        out.w_u16(0, "next_tag", "u16", b.next_tag);
        out.w_u8(0, "flags", "u8", b.flags);
        serializable_callback::serialize(out, "callback", &b.callback);
        out.w_vec4f(0, "key_Q", "vec4f", {b.root_q.x, b.root_q.y, b.root_q.z, b.root_q.w});
        out.w_vec4f(0, "key_T", "vec4f", {b.root_t.x, b.root_t.y, b.root_t.z, b.root_t.w});
    }
}

// Every value is checked before it is used: a save comes from outside.
void direct_player::load_active(u_archive& in, u16)
{
    i_stop();
    uskeleton::skeleton_value* bones = skeleton_of(m_skeleton);
    m_last_time = in.r_u32(0, "_update_tracks_last_time");
    const u32 count = in.r_u8(0, "playing_motions");
    if (count > max_motions) {
        rlog("! saved motion player holds %u motions, at most %u are kept", count, max_motions);
    }
    // Does not stop at max_motions: surplus entries are read and dropped, so the archive stands at
    // the right place for whatever follows.
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        const str_shared name = in.r_str(0, "motion");
        // Filled as a local first, so a rejected entry takes no record from the pool.
        uskeleton::blend saved;
        saved.channel = in.r_u32(0, "channel");
        saved.partition = in.r_u16(0, "part");
        saved.time = in.r_fp32(0, "time");
        saved.length = in.r_fp32(0, "length");
        saved.speed = in.r_fp32(0, "speed");
        saved.amount = in.r_fp32(0, "amount");
        saved.weight = in.r_fp32(0, "weight");
        saved.accrue = in.r_fp32(0, "accrue");
        saved.falloff = in.r_fp32(0, "falloff");
        saved.callback_offset = in.r_fp32(0, "callback_offset");
        saved.next_tag = in.r_u16(0, "next_tag");
        saved.flags = in.r_u8(0, "flags");
        serializable_callback::deserialize(in, "callback", &saved.callback);
        const _vec4<float> q = in.r_vec4f(0, "key_Q");
        const _vec4<float> t = in.r_vec4f(0, "key_T");
        // A unit rotation is kept as saved, so a load saves the same bytes.
        const float norm2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        saved.root_q = std::fabs(norm2 - 1.0f) < 1e-6f ? _quat{q.x, q.y, q.z, q.w} : quat_normalised({q.x, q.y, q.z, q.w});
        saved.root_t = {t.x, t.y, t.z, 0};
        saved.motion = bones && bones->motions ? bones->motions->find(name) : uskeleton::no_id;
        const uskeleton::motion* m = saved.motion != uskeleton::no_id ? resident_motion(*bones, saved.motion) : nullptr;
        // Tested only after the whole entry has been read, so skipping it leaves the archive at
        // the start of the next one.
        if (!m || m_count == max_motions || !std::isfinite(saved.time) || !std::isfinite(saved.length) ||
            !std::isfinite(saved.speed) || !std::isfinite(saved.amount))
            continue;
        // The motion may now have fewer tags than when it was saved: an index of 7 with 3 tags
        // becomes 3, which means none is left.
        if (saved.next_tag > m->tags.size())
            saved.next_tag = u16(m->tags.size());
        // Not in the save, but taken from the present tag list, so it agrees with next_tag.
        saved.next_tag_time = saved.next_tag < m->tags.size() ? m->tags[saved.next_tag].time : instant_rate;
        if (uskeleton::blend* b = skeletons().blend_create()) {
            *b = saved;
            m_blends[m_count++] = b;
        }
    }
}
