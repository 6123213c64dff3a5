#pragma once
// fx_control: the skeleton library's facial-animation player (uskeleton::fx,
// fx.h says what the object model asks of it). A skeleton instance that
// speaks owns one (cskeleton::create_fx): an instance of its skeleton's
// shared actor (fx_value), the speech sound, the callback to run when the
// speech ends, and per skeleton bone the facial delta of the last update.
//
// A speech is a sound and an event of the actor started together: the
// sound's resolved name names the animation ("group\animation"), and an
// animation whose start is negative leads its sound, which is then
// delayed by that much. The speech plays while its sound lives, its event
// runs, or its end callback waits; when both the sound and the event have
// ended, the end callback goes to the game's frame callbacks and runs once
// on the game thread. A newer speech ends the older one the same way;
// stop ends it silently (the end callback is dropped).
//
// Threads. play and stop come from game code on any thread while a worker
// may update the skeleton: they take the skeleton lock of an instance with
// a living owner (the owner's lock word, which every update of the
// skeleton holds, re-entrant), then the control's own re-entrant lock, so
// the speech, event and end callback they change and the locator they
// read meet update's under one lock. update, do_update, apply and
// process_sound_pos run on the thread that updates the skeleton, under the
// skeleton lock. Every call that changes the layer's state holds fx_lock;
// the read-only looks at events do not. Order: skeleton lock, the
// control's lock, fx_lock.

#include "animation/face/fx_value.h"
#include "animation/skeleton/fx.h"
#include "core/containers/u_vector.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/threading/owner_spin_lock.h"

class cskeleton;

namespace face {
class actor_instance;
class animation;
} // namespace face

namespace uskeleton {
struct bone_def;
}

class fx_control final : public uskeleton::fx {
public:
    // The facial delta of one skeleton bone.
    struct bone_frame {
        _quat rotation = {0, 0, 0, 1};
        _vector translation = {0, 0, 0, 0};
        _vector scale = {0, 0, 0, 0};  // the layer's, kept and not used
        float weight = 0;
    };

    static constexpr u32 no_event = 0xFFFFFFFF;
    // Resolved speech names this long or longer are refused.
    static constexpr u32 max_speech_name = 272;

    explicit fx_control(cskeleton& skeleton);
    ~fx_control() override;
    fx_control(const fx_control&) = delete;
    fx_control& operator=(const fx_control&) = delete;

    // ---- uskeleton::fx ----
    usound::sound* play(usound::sound& sound, const str_shared& name, str_shared& resolved, float volume,
                        float sound_param, usound::filter_type filter, u32 bus, const serializable_callback& on_start,
                        const serializable_callback& on_end, int need_anim, int flag20, int lock_speech) override;
    int is_playing(int* locked_out) override;
    int stop(const usound::sound& sound, float fade) override;
    void stop(float fade) override;
    usound::sound* sound() override { return &m_speech; }
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void assign_callbacks(const serializable_callback& on_start, const serializable_callback& on_end) override;
    void remove_callbacks(serializable_callback& on_start, serializable_callback& on_end) override;

    // Takes the skeleton's actor and makes this control's instance of it;
    // 0 when no actor could be had (the skeleton then deletes the control).
    int construct();
    // The same with a given actor of the skeleton.
    int construct(const gtl::intrusive_ptr<fx_value>& actor);
    // A speech plays (its sound lives, its end callback waits, or its
    // animation runs); a finished sound is let go.
    int playing();
    usound::sound* dplay(usound::sound& sound, const str_shared& name, str_shared& resolved, float volume,
                         float sound_param, usound::filter_type filter, u32 bus, const serializable_callback& on_start,
                         const serializable_callback& on_end, int need_anim, int flag20, int lock_speech);
    // Starts a speech: the named animation (when group and anim are given)
    // and the sound; with restore, a saved speech at its saved place.
    int iplay(const str_shared& sound_name, const char* group, const char* anim, float volume, float sound_param,
              usound::filter_type filter, u32 bus, float audio_time, const serializable_callback& on_start,
              const serializable_callback& on_end, int need_anim, int flag20, int lock_speech, int restore);
    void dstop(float fade);
    int dstop(const usound::sound& sound, float fade);
    void istop(int unused, float fade);

    // The per-frame step (the skeleton's pre_update): advances the actor
    // instance to the speech's clock, computing the facial bones when
    // `near`, and ends a speech whose sound and event are both over. Not 0
    // when this update's facial deltas are to be applied.
    int update(int near);
    // Under fx_lock: ticks the instance to `seconds` and computes the bone
    // frames; 0 when no animation runs.
    int do_update(float seconds);
    // Adds the bone's facial delta, raised to its weight, to a local key.
    void apply(const uskeleton::bone_def* bone, _quat& rotation, _vector& translation) const;
    // The speech's place in the world: the skeleton's "loc_speech" carried
    // by the owner's transform, or the owner's position.
    _vec3<float> sound_pos();
    // Moves the playing speech sound to sound_pos.
    void process_sound_pos();

    static threading::spin_lock& fx_actor_lock();

    bool drives(u32 bone) const { return m_actor && bone < 128 && m_actor->driven.test(bone); }
    const bone_frame& bone(u32 b) const { return m_bones[b]; }
    const fx_value* actor() const { return m_actor.get(); }
    u32 event() const { return m_event; }
    u32 start_time() const { return m_start_time; }
    u16 speech_locator() const { return m_speech_locator; }
    bool locked() const { return m_locked != 0; }

private:
    // Seconds on the instance's clock now.
    float clock() const;
    void stop_event(float seconds);
    void play_speech_sound(const str_shared& sound_name, float sound_param, usound::filter_type filter, u32 bus,
                           u32 delay_ms, u32 offset_us, int flag20);
    static void run_on_game_thread(const serializable_callback& callback);

    class skeleton_hold;

    threading::owner_spin_lock m_lock;
    cskeleton& m_skeleton;
    gtl::intrusive_ptr<fx_value> m_actor;
    usound::sound m_speech;
    serializable_callback m_on_end;
    u_vector<bone_frame> m_bones;
    face::actor_instance* m_instance = nullptr;
    const face::animation* m_anim = nullptr;
    u32 m_event = no_event;
    u32 m_start_time = 0;
    u16 m_speech_locator = 0xFFFF;
    u8 m_locked = 0;
};
