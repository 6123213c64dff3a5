#pragma once
// ccamera_track: plays a camera_track_data record. It samples the record's
// 38 channels at the track time, keeps a fade level (the amount) and a
// weight (the factor, possibly driven by the distance or direction to an
// object), and fires the record's tags, sounds and particle effects on an
// event clock of its own, which advances with the track time and keeps
// running across loops.
//
// The frame: update(dt) steps the amount and the weight, moves the track
// time (looping or ending at the record's end) and evaluates the channels;
// an evaluation then fires the due sounds and sets every playing sound's
// volume (its volume envelope times weight times amount), fires the due
// particle effects, and hands the due tags to the event delegate.
//
// Sounds go through the sound service (g_sound) on the track's own copies
// of the record's sound handles; a sound that follows the track (its
// follow bit) is faded out when a looped track wraps, when the track is
// destroyed, and silenced by an immediate stop; the others play to their
// end. Particle effects go through the game's HUD.
//
// Threads: the thread that updates the camera manager; the sounds'
// feedbacks are shared with the sound threads through their counts.

#include "core/containers/u_vector.h"
#include "game/camera/camera_track_data.h"
#include "sound/sound.h"
#include "vEdiroz/game/icamera_track.h"

class ccamera_track : public icamera_track {
public:
    // The fade level: value moves to target at speed per second.
    struct amount_t {
        float value = 1;
        float target = 0;
        float speed = 0;

        void update(float dt);
    };

    // The weight. With a living object it follows the object's distance
    // from the level's view entity (or its direction from it); otherwise it
    // moves to target at speed per second.
    struct weight_t {
        static constexpr u8 flag_direction = 0x1;
        // Linked to a look interest (used by the game's track kind).
        static constexpr u8 flag_interest = 0x2;
        static constexpr u8 flag_squared = 0x4;

        float value = 1;
        float target = 0;
        float speed = 0;
        float min_target = 0;
        float max_distance = 0;
        gtl::weak_ptr<uobject> object;
        u8 flags = 0;

        void update(float dt);
        // Everything zero, no object.
        void clear() { *this = weight_t{0, 0, 0, 0, 0, {}, 0}; }
    };

    // The next item of one list to fire and the clock time it fires at.
    struct event_cursor {
        u32 index = 0;
        float next_time = 3.4028235e38f;
    };

    ccamera_track() = default;
    ccamera_track(const ccamera_track&) = delete;
    ccamera_track& operator=(const ccamera_track&) = delete;
    ~ccamera_track() override;

    // ---- icamera_track ----
    ccamera_track* dcast_ccamera_track() override { return this; }
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
    bool check_deferred(float fade) const override;
    float amount() const override { return m_amount.value; }
    float factor() const override;
    void factor(float value) override;
    void factor(const gtl::weak_ptr<uobject>& object, float target, float max_distance, float min_target,
                bool squared) override;
    void factor(const gtl::weak_ptr<uobject>& object, float target, float max_distance, bool direction,
                bool interest, float min_target, bool squared) override;
    void factor(float target, float speed) override;
    void force_speed(float speed) override { m_force_speed = speed; }
    float length() const override;
    using icamera_track::playing;
    float current_time() const override { return m_clock; }
    float progress() const override;
    void owner(const gtl::weak_ptr<uobject>& object) override { m_owner = object; }
    gtl::weak_ptr<uobject> owner() const override { return m_owner; }
    void on_end_cb(const serializable_callback& callback) override { m_on_end = callback; }
    serializable_callback on_end_cb() const override { return m_on_end; }
    void on_event_cb(const event_delegate& delegate) override { m_on_event = delegate; }
    bool update(float dt) override;
    void get_xform(_matrix& m) override;
    void apply_pp(engine_camera::spp& pp) override;
    bool has_cam_moving() override;
    bool has_property(unsigned channel) const override;
    float get_property(unsigned channel) override;
    void start(float fade, float position) override;
    void stop(float fade) override;
    void restart(float fade) override;

    // ---- ccamera_track's own slots ----
    // The playing bit, for callers holding a track they may change.
    virtual bool playing() { return (m_word & bit_playing) != 0; }
    // Steps the amount, then the weight.
    virtual void update_factor(float dt);

    // Points the track at the record (which outlives it): its name, fresh
    // sound handles, the record's particle effects stopped, the channels
    // evaluated at the start.
    using icamera_track::data;
    void data(const camera_track_data& record);
    // Evaluates the channels at track time t with the event clock at
    // `clock`, then fires the due sounds, particles and tags. Unless
    // forced, a time within 1e-5 of the last is not evaluated (and not
    // stored).
    void tick(float t, float clock, bool forced);

    // The keys of the channel's envelope around t (their times, or t where
    // one is missing); true when both exist.
    bool find_nearest_key(unsigned channel, float t, float& prev, float& next, float eps) const;
    // The same over every channel that has both keys: the latest previous
    // and the earliest next time (t when none).
    void find_nearest_key(float t, float& prev, float& next, float eps) const;
    // Reads and drops a saved state.
    static void skip_load_active(u_archive& in);

    // ---- events, sounds, particles ----
    void update_events();
    void update_particles();
    void on_sounds_set();
    void play_sound(const sound_item& item, float time, float late);
    // Without `no_events` first fires the due sounds; then sets every
    // playing sound's volume. With `follow_test` sounds that do not follow
    // the track keep theirs.
    void update_sounds(int no_events, int follow_test);
    void stop_sounds();
    void play_particles(const particles_item& item, float time, float late);
    void stop_particles();

    const float* channels() const { return m_channels; }
    float eval_time() const { return m_eval_time; }
    const amount_t& amount_state() const { return m_amount; }
    const weight_t& weight_state() const { return m_weight; }
    const u_vector16<usound::sound>& sounds() const { return m_sounds; }

protected:
    // For kinds that shape the weight after the weight step.
    weight_t& weight() { return m_weight; }
    // For kinds that drive channels themselves.
    void channel(unsigned index, float value)
    {
        if (index < cam_track_channel_count)
            m_channels[index] = value;
    }

private:
    bool looped() const;
    float time_end() const;

    gtl::weak_ptr<uobject> m_owner;
    float m_channels[cam_track_channel_count] = {};
    float m_eval_time = 0;
    float m_clock = 0;
    float m_force_speed = 1;
    amount_t m_amount;
    weight_t m_weight;
    event_cursor m_tag_events;
    event_cursor m_sound_events;
    event_cursor m_particle_events;
    event_delegate m_on_event;
    serializable_callback m_on_end;
    u_vector16<usound::sound> m_sounds;
};
