/*
 * Runs one speech at a time on a skeleton: a sound and, when its name leads to one, a facial
 * animation played as an event on a face::actor_instance. Starting and restoring both go through
 * iplay, which replaces whatever was playing. Each frame update moves the instance's clock, turns
 * its master bones into per-bone offsets in m_bones, which apply blends into the skeleton's pose,
 * and queues the end callback once both sound and event are over. The public play and stop calls
 * take the owner's lock, then m_lock; fx_lock is taken innermost, around calls that change the
 * face layer. save_active and load_active must keep the same fields in the same order.
 */
#include "animation/face/fx_control.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "animation/face/face.h"
#include "animation/face/fx_memory.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/quat_math.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"

namespace {

// Events an actor instance plays at once.
constexpr u32 instance_events = 16;

// Play flags of a speech: an object's sound (0x04) spoken (0x80), at a
// given position; time-scaled on request.
constexpr u32 speech_flags = usound::play_flag::object | 0x80 | usound::play_flag::positioned;

// Bits of the saved speech's "flags".
constexpr u8 saved_event = 1, saved_sound = 2, saved_locked = 4, saved_time_scaled = 8;
// The bus of a restored speech without a sound.
constexpr u32 restored_bus = 12;
// The sound parameter of a restored speech.
constexpr float restored_sound_param = 0.01f;
constexpr u32 never = 0xFFFFFFFF;

u32 now_ms()
{
    return engine.timing().engine_time();
}

float finite_or_zero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// Whole units of `value`, within what a u32 holds (0 for NaN and below).
u32 whole_units(float value)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(value > 0))
        return 0;
    // 4294967040 is the largest float below 2^32. Converting a float of 2^32 or more to u32 is
    // undefined, so large values and infinity saturate here instead.
    return value >= 4294967040.0f ? 0xFFFFFFFFu : u32(value);
}

} // namespace

// The skeleton lock of an instance with a living owner: the owner's lock
// word, held by every update of the skeleton.
class fx_control::skeleton_hold {
public:
    explicit skeleton_hold(const cskeleton& skeleton) : m_held(counted_owner(skeleton)) {}

private:
    static gtl::intrusive_base* counted_owner(const cskeleton& skeleton)
    {
        uskeleton::iskeleton_owner* up = uskeleton::owner_of(skeleton.owner);
        return up ? static_cast<gtl::intrusive_base*>(up) : nullptr;
    }

    gtl::intrusive_base::owner_lock m_held;
};

fx_control::fx_control(cskeleton& skeleton) : m_skeleton(skeleton) {}

// The instance keeps a reference to the actor inside m_actor. It is destroyed in this body, before
// the members go, so that reference is still good while it is torn down.
fx_control::~fx_control()
{
    m_speech.destroy();
    threading::scoped_lock<threading::spin_lock> hold(fx_lock);
    face::destroy(m_instance);
}

threading::spin_lock& fx_control::fx_actor_lock()
{
    return fx_lock;
}

float fx_control::clock() const
{
    // The subtraction is done on whole milliseconds before the conversion to float, so it stays
    // right when the millisecond counter wraps: a start of 4294967000 and a now of 704 give 1000
    // ms, that is 1.0 s.
    return float(now_ms() - m_start_time) / 1000.0f;
}

void fx_control::run_on_game_thread(const serializable_callback& callback)
{
    // Without a game nobody runs callbacks: there is no world to tell.
    if (!callback.empty() && g_game)
        g_game->frame_callbacks.add(callback);
}

// ---- making ------------------------------------------------------------------------

int fx_control::construct()
{
    const uskeleton::skeleton_value* definition = m_skeleton.model ? m_skeleton.model->skeleton.get() : nullptr;
    if (!definition)
        return 0;
    // The cast is there only because the counted pointer takes a non-const definition.
    return construct(skeletons().create_fx_def(
        definition->facefx,
        gtl::intrusive_ptr<uskeleton::skeleton_value>(const_cast<uskeleton::skeleton_value*>(definition)), true));
}

// Returns 1 once the instance exists. A second call is refused while there is an instance, because
// m_event is an id within that one instance. A return of 0 leaves m_instance as it was.
int fx_control::construct(const gtl::intrusive_ptr<fx_value>& actor)
{
    const uskeleton::skeleton_value* definition = m_skeleton.model ? m_skeleton.model->skeleton.get() : nullptr;
    if (!definition || !actor || !actor->actor() || m_instance)
        return 0;
    m_actor = actor;
    m_speech_locator = definition->attp_id(str_shared("loc_speech"));
    // A missing locator is only logged; sound_pos then falls back to the owner's origin.
    if (m_speech_locator == uskeleton::no_id)
        rlog("!G FaceFX speech locator [loc_speech] not found in [%s]", definition->name.c_str());
    // Sized by the skeleton's bones, not the actor's master bones, since apply looks frames up by
    // skeleton bone id.
    if (!m_bones.resize(m_skeleton.bone_count()))
        return 0;
    // Bones the actor does not map keep this default frame, as do_update never writes them.
    for (bone_frame& b : m_bones)
        b = bone_frame();
    // The instance's own clock starts at 0, so the control's zero is set to the moment the
    // instance is made.
    m_start_time = now_ms();
    threading::scoped_lock<threading::spin_lock> hold(fx_lock);
    m_instance = face::create_instance(*m_actor->actor(), instance_events);
    return m_instance ? 1 : 0;
}

// ---- the uskeleton::fx operations --------------------------------------------------

usound::sound* fx_control::play(usound::sound& sound, const str_shared& name, str_shared& resolved, float volume,
                                float sound_param, usound::filter_type filter, u32 bus,
                                const serializable_callback& on_start, const serializable_callback& on_end,
                                int need_anim, int flag20, int lock_speech)
{
    // The owner's lock comes first and m_lock second, as in both stop calls; dplay takes fx_lock
    // inside them. A path taking them in another order could deadlock against these.
    skeleton_hold updates(m_skeleton);
    threading::owner_spin_lock::holder hold(m_lock);
    return dplay(sound, name, resolved, volume, sound_param, filter, bus, on_start, on_end, need_anim, flag20,
                 lock_speech);
}

int fx_control::is_playing(int* locked_out)
{
    if (locked_out)
        *locked_out = m_locked;
    return playing();
}

int fx_control::stop(const usound::sound& sound, float fade)
{
    skeleton_hold updates(m_skeleton);
    threading::owner_spin_lock::holder hold(m_lock);
    return dstop(sound, fade);
}

void fx_control::stop(float fade)
{
    skeleton_hold updates(m_skeleton);
    threading::owner_spin_lock::holder hold(m_lock);
    dstop(fade);
}

// The start callback is not kept: iplay takes its own and runs or queues it when the speech
// starts.
void fx_control::assign_callbacks(const serializable_callback&, const serializable_callback& on_end)
{
    m_on_end = on_end;
}

// An empty on_end asks for the current callback: it is handed back through the argument and
// removed here without being run. A filled one is removed only when it equals the current one, so
// a caller cannot drop somebody else's.
void fx_control::remove_callbacks(serializable_callback&, serializable_callback& on_end)
{
    if (on_end.empty())
        on_end = m_on_end;
    if (on_end == m_on_end)
        m_on_end = serializable_callback();
}

// A pending end callback counts as playing even when the sound and the animation are over, until
// update has taken it for queueing.
int fx_control::playing()
{
    if (m_speech.live() || !m_on_end.empty())
        return 1;
    return m_anim && m_instance && !m_instance->idle() ? 1 : 0;
}

// ---- starting and stopping ---------------------------------------------------------

usound::sound* fx_control::dplay(usound::sound& sound, const str_shared& name, str_shared& resolved, float volume,
                                 float sound_param, usound::filter_type filter, u32 bus,
                                 const serializable_callback& on_start, const serializable_callback& on_end,
                                 int need_anim, int flag20, int lock_speech)
{
    // A locked speech gives way only to a call that itself locks.
    if (m_locked && !lock_speech)
        return nullptr;
    // `resolved` is input as well as output: a name the caller has already chosen is used as it
    // is, and only an empty one is selected here.
    if (resolved.size() == 0)
        resolved = g_sound->select(sound, name, str_shared());
    // The resolved name is "group\animation": split a copy at its last
    // backslash. A name too long for the copy is refused rather than cut.
    if (resolved.size() >= max_speech_name)
        return nullptr;
    char text[max_speech_name];
    std::memcpy(text, resolved.c_str(), resolved.size() + 1);
    const char* group = nullptr;
    const char* anim = nullptr;
    // "a\b\c" gives group "a\b" and animation "c". Without a backslash both stay null, and iplay
    // plays the sound alone or, with need_anim, refuses.
    if (char* split = std::strrchr(text, '\\')) {
        *split = 0;
        group = text;
        anim = split + 1;
    }
    const int r = iplay(resolved, group, anim, volume, sound_param, filter, bus, 0.0f, on_start, on_end, need_anim,
                        flag20, lock_speech, 0);
    // The caller gets the control's own m_speech, the same object for each speech, so a later play
    // changes what the pointer refers to.
    return r ? &m_speech : nullptr;
}

// An event id is only ever obtained from m_instance, so passing the check below also means the
// instance exists.
void fx_control::stop_event(float seconds)
{
    if (m_event == no_event)
        return;
    threading::scoped_lock<threading::spin_lock> hold(fx_lock);
    m_instance->stop(m_event, seconds);
    m_event = no_event;
}

// The animation is looked up, and a call needing one refused, before anything is touched, so a
// refused call leaves the current speech running. After that the old speech is ended, then the new
// event, sound and callbacks are set up in turn. `restore` marks a call from load_active: it
// notifies nobody and places the sound by audio_time.
int fx_control::iplay(const str_shared& sound_name, const char* group, const char* anim, float volume,
                      float sound_param, usound::filter_type filter, u32 bus, float audio_time,
                      const serializable_callback& on_start, const serializable_callback& on_end, int need_anim,
                      int flag20, int lock_speech, int restore)
{
    const face::animation* found = nullptr;
    if (group && anim) {
        threading::scoped_lock<threading::spin_lock> hold(fx_lock);
        const face::actor& actor = *m_actor->actor();
        const int g = actor.find_group(group);
        found = g >= 0 ? actor.group_at(u32(g)).find_animation(anim) : nullptr;
    }
    if (need_anim && !found)
        return 0;
    // A replaced speech still tells its listener that it ended. The member is cleared before the
    // new callback is stored below, so the two cannot be mixed.
    if (!restore && !m_on_end.empty()) {
        const serializable_callback older = m_on_end;
        m_on_end = serializable_callback();
        run_on_game_thread(older);
    }
    stop_event(clock());
    m_speech.stop();
    m_locked = 0;
    m_anim = found;
    u32 delay = 0;
    if (found) {
        threading::scoped_lock<threading::spin_lock> hold(fx_lock);
        // With all event slots taken this is no_event, and the speech goes on with its sound only.
        m_event = m_instance->play(group, anim);
        // The animation starts ahead of its sound: a start time of -0.25 delays the sound by 250
        // ms, when the animation reaches its time 0.
        if (found->start_time() < 0)
            delay = whole_units(-found->start_time() * 1000.0f);
    }
    if (sound_name.size() != 0 || !restore) {
        u32 delay_ms = delay, offset_us = 0;
        // A restored sound ignores the animation's lead and resumes from its own saved time: -0.5
        // waits another 500 ms from the beginning, while 2.5 starts at once, 2500000 microseconds
        // in.
        if (restore) {
            delay_ms = audio_time < 0 ? whole_units(audio_time * -1000.0f) : 0;
            offset_us = audio_time >= 0 ? whole_units(audio_time * 1000000.0f) : 0;
        }
        play_speech_sound(sound_name, sound_param, filter, bus, delay_ms, offset_us, flag20);
        // The sound is started at volume 1 and gets the requested volume here. Feedback is touched
        // only when the sound really is live.
        if (m_speech.live())
            m_speech.feedback->volume(volume);
    }
    m_on_end = on_end;
    m_locked = lock_speech ? 1 : 0;
    // A restored speech was already announced when it first started, and load_active sets its
    // saved position itself.
    if (restore)
        return 1;
    process_sound_pos();
    // The start callback goes with the sound, not the animation: with a delay of 250 ms it is
    // queued for 250 ms from now, otherwise it runs before this call returns.
    if (!on_start.empty()) {
        if (delay > 0)
            engine.timing().queue().add(on_start, now_ms() + delay);
        else
            on_start();
    }
    return 1;
}

void fx_control::play_speech_sound(const str_shared& sound_name, float sound_param, usound::filter_type filter,
                                   u32 bus, u32 delay_ms, u32 offset_us, int flag20)
{
    g_sound->create(m_speech, sound_name);
    usound::play_params params;
    params.flags = speech_flags | (flag20 ? usound::play_flag::time_scaled : 0);
    params.volume = 1.0f;
    params.delay = delay_ms;
    params.fade_in = sound_param;
    params.start_offset = offset_us;
    params.value = -1;
    params.filter = filter;
    params.bus = bus;
    params.position = sound_pos();
    g_sound->play(m_speech, params);
}

// The end callback is dropped before stopping, so an explicit stop does not notify the listener,
// unlike a replacement in iplay or a natural end in update.
void fx_control::dstop(float fade)
{
    m_on_end = serializable_callback();
    istop(0, fade);
}

// Stops only when the current speech is that sound; 0 means another speech, or none, was left
// alone.
int fx_control::dstop(const usound::sound& sound, float fade)
{
    if (!m_speech.same_sound(sound))
        return 0;
    dstop(fade);
    return 1;
}

// The facial event ends at once even when the sound fades out. m_on_end is left to the caller.
void fx_control::istop(int, float fade)
{
    stop_event(clock());
    if (fade > 0.01f)
        m_speech.stop_deferred(fade);
    else
        m_speech.stop();
    m_locked = 0;
}

// ---- the frame ---------------------------------------------------------------------

int fx_control::update(int near)
{
    // Read once, so that the tick and a stop further down use the same time. When not near, only
    // the clock moves, so events still end on time, but no bones are computed and the result is 0.
    const float t = clock();
    int d = 0;
    {
        threading::scoped_lock<threading::spin_lock> hold(fx_lock);
        if (near)
            d = do_update(t);
        else
            m_instance->pseudo_tick(t);
    }
    // The speech lasts as long as the longer of its two parts: a live sound or a live event alone
    // keeps it going.
    if (m_speech.live())
        return d && playing();
    if (m_event != no_event && m_instance->find(m_event))
        return d && playing();
    // Also reached on frames without a speech, where the callback is empty and nothing is queued.
    // The member is cleared first because playing() would otherwise still report a speech.
    const serializable_callback ended = m_on_end;
    m_on_end = serializable_callback();
    stop_event(t);
    m_speech.stop();
    m_locked = 0;
    run_on_game_thread(ended);
    return d && playing();
}

// Returns 0 when no event is left after the tick; m_bones then keeps its last values.
int fx_control::do_update(float seconds)
{
    face::actor_instance& instance = *m_instance;
    instance.tick(seconds);
    if (instance.idle())
        return 0;
    instance.begin_frame();
    const u32 count = m_actor->bone_map.size();
    for (u32 i = 0; i < count; ++i) {
        // i counts the actor's master bones and b is the skeleton bone it drives. An entry outside
        // the skeleton drives nothing and is skipped.
        const u16 b = m_actor->bone_map[i];
        if (b >= m_bones.size())
            continue;
        const face::bone_pose& pose = instance.bone(i);
        _vector p;
        _quat q;
        fx_value::fx2eng(pose.position, pose.rotation, p, q);
        // The reference is indexed by skeleton bone, not by master bone. Combined with it, the
        // pose becomes an offset that apply adds on top of the bone's transform.
        const fx_value::reference_pose& r = m_actor->reference[b];
        bone_frame& out = m_bones[b];
        out.rotation = quat_normalised(quat_mul(q, r.rotation));
        out.translation = {p.x + r.position.x, p.y + r.position.y, p.z + r.position.z, 0};
        out.scale = {pose.scale.x, pose.scale.y, pose.scale.z, 0};
        out.weight = pose.weight;
    }
    instance.end_frame();
    return 1;
}

// Adds the stored offset, scaled by the bone's weight, to the pose passed in: with weight 0.5 and
// an offset x of 4, x grows by 2. With weight 0 the translation is unchanged. The bone id is not
// checked, so the bone must belong to this skeleton and construct must have succeeded.
void fx_control::apply(const uskeleton::bone_def* bone, _quat& rotation, _vector& translation) const
{
    const bone_frame& f = m_bones[bone->id];
    const float w = f.weight;
    rotation = quat_normalised(quat_mul(quat_wrot(f.rotation, w), rotation));
    translation = {translation.x + w * f.translation.x, translation.y + w * f.translation.y,
                   translation.z + w * f.translation.z, translation.w};
}

// The locator's position is within the skeleton and is carried through the owner's transform.
// Without an owner it is returned untransformed, or as the origin when there is no locator either.
_vec3<float> fx_control::sound_pos()
{
    _vector at = {0, 0, 0, 1};
    if (m_speech_locator != uskeleton::no_id)
        at = uskeleton::translation_43T(m_skeleton.attp_transform(m_speech_locator, 0));
    const uskeleton::iskeleton_owner* owner = uskeleton::owner_of(m_skeleton.owner);
    if (!owner)
        return {at.x, at.y, at.z};
    const _matrix& m = owner->owner_xform();
    if (m_speech_locator == uskeleton::no_id)
        return {m.c.x, m.c.y, m.c.z};
    return transform_point(_vec3<float>{at.x, at.y, at.z}, m);
}

void fx_control::process_sound_pos()
{
    const _vec3<float> at = sound_pos();
    if (m_speech.live())
        m_speech.feedback->position(at.x, at.y, at.z);
}

// ---- the saved speech --------------------------------------------------------------

void fx_control::save_active(u_archive& out)
{
    const bool sound_live = m_speech.live();
    // Only a live event is written: the names of one that ended are gone.
    const face::event* playing_event = m_event != no_event ? m_instance->find(m_event) : nullptr;
    // These bits decide which fields follow, and load_active reads by them: event, sound and lock
    // together give 1 + 2 + 4 = 7. With neither event nor sound, the flags are all that is
    // written.
    u8 flags = 0;
    flags |= playing_event ? saved_event : 0;
    flags |= sound_live ? saved_sound : 0;
    flags |= m_locked ? saved_locked : 0;
    flags |= sound_live && (m_speech.feedback->play_flags() & usound::play_flag::time_scaled) ? saved_time_scaled : 0;
    out.w_bool8_bits(0, "flags", "bool8", flags);
    if (!(flags & (saved_event | saved_sound)))
        return;
    serializable_callback::serialize(out, "_on_end", &m_on_end);
    save_time(out, "start_time", m_start_time, now_ms());
    if (playing_event) {
        out.w_str(0, "group", "stringz", str_shared(playing_event->group_name()));
        out.w_str(0, "anim", "stringz", str_shared(playing_event->animation_name()));
        // The time played so far is saved, since the event id means nothing to the instance that
        // will replay it.
        out.w_fp32(0, "time", "fp32", m_instance->event_tick_time(m_event));
    }
    if (sound_live) {
        const usound::play_feedback& f = *m_speech.feedback;
        out.w_str(0, "sound_name", "stringz", f.source_name());
        out.w_fp32(0, "sound_volume", "fp32", f.volume());
        out.w_fp32(0, "audio_time", "fp32", f.time_current());
        out.w_u8(0, "sound_filter", "u8", u8(f.filter()));
        out.w_u8(0, "sound_bus", "u8", u8(f.bus()));
        out.w_vec3f(0, "sound_position", "vec3f", f.position());
    }
}

void fx_control::load_active(u_archive& in, u16)
{
    const u8 flags = in.r_bool8(0, "flags");
    m_locked = (flags & saved_locked) ? 1 : 0;
    if (!(flags & (saved_event | saved_sound)))
        return;
    serializable_callback on_end;
    serializable_callback::deserialize(in, "_on_end", &on_end);
    const u32 now = now_ms();
    // A time saved as never leaves the clock as it is.
    const u32 start = load_time(in, "start_time", now);
    if (start != never)
        m_start_time = start;
    str_shared group, anim;
    float time = -FLT_MAX;
    if (flags & saved_event) {
        group = in.r_str(0, "group");
        anim = in.r_str(0, "anim");
        // A NaN or infinity here would otherwise end up in the instance's clock through the tick
        // below.
        time = finite_or_zero(in.r_fp32(0, "time"));
    }
    str_shared sound_name;
    float volume = 1.0f, audio_time = 0;
    u32 filter = 0, bus = restored_bus;
    _vec3<float> position = {0, 0, 0};
    if (flags & saved_sound) {
        sound_name = in.r_str(0, "sound_name");
        volume = in.r_fp32(0, "sound_volume");
        volume = std::isfinite(volume) ? volume : 1.0f;
        audio_time = finite_or_zero(in.r_fp32(0, "audio_time"));
        filter = in.r_u8(0, "sound_filter");
        bus = in.r_u8(0, "sound_bus");
        position = in.r_vec3f(0, "sound_position");
    }
    // Everything is read before anything is started, so a broken archive does not start a
    // half-read speech.
    if (in.failed())
        return;
    const bool has_event = (flags & saved_event) != 0;
    // need_anim is 0, so a speech whose animation the actor no longer has still gets its sound
    // back. m_locked goes in by value, which keeps the saved lock although iplay clears the member
    // on its way.
    iplay(sound_name, has_event ? group.c_str() : nullptr, has_event ? anim.c_str() : nullptr, volume, restored_sound_param, filter,
          bus, audio_time, serializable_callback(), on_end, 0, (flags & saved_time_scaled) ? 1 : 0, m_locked, 1);
    if (has_event && m_event != no_event) {
        threading::scoped_lock<threading::spin_lock> hold(fx_lock);
        // An event starts at its first tick, so that tick is placed in the past: with the clock at
        // 10 s and 3 s played, it is given 7, and the next update at 10 finds the event 3 s in.
        m_instance->tick(clock() - time);
    }
    if ((flags & saved_sound) && m_speech.live())
        m_speech.feedback->position(position.x, position.y, position.z);
}
