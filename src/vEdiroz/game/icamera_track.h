#pragma once
// icamera_track: a camera track being played, as the camera manager drives
// it: made through the class registry, given its record, started, updated
// once per frame until update() answers false, asked for its transform and
// post-process contribution, blended with the others through its amount
// and factor, stopped, and saved with the game. ccamera_track
// (camera_track.h) plays a camera_track_data record; the fly, depth-of-
// field and game-track cameras are further kinds.
//
// The word: bits 0-28 the track's group bits (the manager's find and stop
// operations select tracks by them), bit 29 playing, bit 30 finished (end
// reached or faded out), bit 31 a deferred stop (a stop with a fade) under
// way.
//
// Threads: the thread that updates the camera manager.

#include "core/archive/serializable_callback.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/game/iconstructable.h"

class camera_track_data;
class ccamera_track;
namespace uskeleton {
struct time_tag;
}
class u_archive;
class uobject;

class icamera_track : public iconstructable {
public:
    static constexpr u32 group_bits = (1u << 29) - 1;
    static constexpr u32 bit_playing = 1u << 29;
    static constexpr u32 bit_finished = 1u << 30;
    static constexpr u32 bit_deferred = 1u << 31;

    // Called with the tag, its firing time and the lateness.
    using event_delegate = fastdelegate::FastDelegate<void(const uskeleton::time_tag&, float, float)>;

    ~icamera_track() override = default;
    icamera_track* dcast_icamera_track() override { return this; }
    // The track as a player of records; null for the fly cameras.
    virtual ccamera_track* dcast_ccamera_track() { return nullptr; }

    virtual void load_active(u_archive& in, u16 version) = 0;
    virtual void save_active(u_archive& out) const = 0;
    // Whether a stop with this fade is a deferred one.
    virtual bool check_deferred(float fade) const { return fade > 0 && fade <= 1000; }
    virtual float amount() const { return 1; }
    virtual float factor() const { return -1; }
    virtual void factor(float value) { (void)value; }
    virtual void factor(const gtl::weak_ptr<uobject>& object, float target, float max_distance, float min_target,
                        bool squared)
    {
        (void)object, (void)target, (void)max_distance, (void)min_target, (void)squared;
    }
    virtual void factor(const gtl::weak_ptr<uobject>& object, float target, float max_distance, bool direction,
                        bool interest, float min_target, bool squared)
    {
        (void)object, (void)target, (void)max_distance, (void)direction, (void)interest, (void)min_target,
            (void)squared;
    }
    virtual void factor(float target, float speed) { (void)target, (void)speed; }
    virtual void force_speed(float speed) { (void)speed; }
    virtual float length() const { return 0; }
    virtual bool playing() const { return (m_word & bit_playing) != 0; }
    virtual float current_time() const = 0;
    virtual float progress() const = 0;
    virtual void owner(const gtl::weak_ptr<uobject>& object) { (void)object; }
    virtual gtl::weak_ptr<uobject> owner() const { return {}; }
    virtual void on_end_cb(const serializable_callback& callback) { (void)callback; }
    virtual serializable_callback on_end_cb() const { return {}; }
    virtual void on_event_cb(const event_delegate& delegate) { (void)delegate; }
    // The frame's step; false once the track has ended.
    virtual bool update(float dt) = 0;
    virtual void get_xform(_matrix& m) = 0;
    // Adds the track's contribution to the post-process sums.
    virtual void apply_pp(engine_camera::spp& pp) { (void)pp; }
    virtual bool has_cam_moving() = 0;
    virtual bool has_property(unsigned channel) const
    {
        (void)channel;
        return false;
    }
    virtual float get_property(unsigned channel)
    {
        (void)channel;
        return 0;
    }
    virtual void start(float fade, float position) = 0;
    virtual void stop(float fade) = 0;
    virtual void restart(float fade) { (void)fade; }

    // The record played (for the fly cameras a header with its name and
    // flags); null before the kind is given one.
    const camera_track_data* data() const { return m_data; }
    // The track's mark: the record's name when it starts, which callers may
    // overwrite (the HUD's hit tracks are marked "hit_mark"). The manager's
    // find_track(name), stop_tracks(name, fade) and reuse select by it.
    str_shared name;

    u32 word() const { return m_word; }
    void groups(u32 bits) { m_word = (m_word & ~group_bits) | (bits & group_bits); }
    // The manager's drop of a track at once (no fade-out left to wait for).
    void clear_deferred() { m_word &= ~bit_deferred; }

protected:
    const camera_track_data* m_data = nullptr;
    u32 m_word = 0;
};
