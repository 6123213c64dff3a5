#pragma once
// as::static_motion: the source block that plays one motion of the
// skeleton, chosen in the script, by time. It is the first final class of
// the motion family: its authored part is as::static_motion_data, its
// behaviour as::static_motion_t (a motion fixed in the block, over
// as::motion_t); the cover motion (as_cover_motion.h) is the family's
// second. This is the least of it the
// graph needs now: the script record, a run-time record that advances the
// motion's time (looping or ending), and the length, progress, time,
// looped, additive and weight queries, moving to a time and when a time is
// reached, the motion command of calculate,
// and the root movement of motions that carry it (motion flag 0x0100) up to
// a progress and their movement points; the motion's time tags fire as
// events of the steps that pass them and answer the next-event queries;
// a block so flagged announces its start with an event of time -1.
// Locator keys and the current-event queries arrive with the motion
// player's work.
//
// Script record after the editor data: "animation" (the motion's name,
// resolved against the context's model), "force_looped" u8, "force_speed"
// fp32 (kept at half precision), "force_first_frame" u8, "force_last_frame" u8, "cached_speed" fp32,
// "flags" bool8 (bit 0 backwards, 1 cover, 2 looped, 3 additive, 4 root
// movement, 5 absolute movement, 6 start event).
//
// Active data after the move ideal: the record's saved keys
// (as_motion_runtime.h).
//
// Threads: the authored part is read-only while graphs play, and shared by
// every skeleton that runs the graph; a record is touched only by the
// thread that updates and calculates its graph.

#include "animation/graph/as_block.h"
#include "animation/graph/as_motion_info.h"
#include "animation/graph/motions/as_motion_t.h"
#include "core/math/half_float.h"

namespace as {

// The authored part of a block that plays a motion fixed in the script,
// its fields in the script's order of meaning.
class static_motion_data : public block_data {
public:
    static constexpr u16 flag_backwards = 0x0001;
    static constexpr u16 flag_cover = 0x0002;
    static constexpr u16 flag_force_looped = 0x000C;
    static constexpr u16 flag_looped = 0x0010;
    static constexpr u16 flag_additive = 0x0020;
    static constexpr u16 flag_root_movement = 0x0040;
    static constexpr u16 flag_absolute = 0x0080;
    static constexpr u16 flag_start_event = 0x0100;

    uskeleton::motion_id motion() const { return m_motion; }
    u16 flags() const { return m_flags; }
    float cached_speed() const { return m_cached_speed; }

protected:
    float m_cached_speed = -1.0f;
    // Kept at half precision (the script stores a float): it is only
    // reported.
    u16 m_force_speed = half_from_float(-1.0f);
    u8 m_force_first_frame = 0;
    u8 m_force_last_frame = 0;
    uskeleton::motion_id m_motion = 0xFFFF;
    u16 m_flags = 0;
    // The motion's name as read, so that a script saves again as it was
    // read even without a model to name it.
    str_shared m_motion_name;
};

// What a block whose motion is fixed in `Data` (a static_motion_data) does,
// its records being `Record` (a motion_runtime_data or a record derived
// from it); `Final` is the final class. Its members are defined in
// as_static_motion.cpp for the family's final classes.
template <class Data, class Record, class Final>
class static_motion_t : public motion_t<Data, Record, Final>, public motion_info {
public:
    using Data::flag_absolute;
    using Data::flag_additive;
    using Data::flag_backwards;
    using Data::flag_cover;
    using Data::flag_force_looped;
    using Data::flag_looped;
    using Data::flag_root_movement;
    using Data::flag_start_event;

    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;

    // Asks the skeleton manager to prefetch the motion for the context's
    // model, after the ideal-move settings' motions.
    void prefetch_anims(const ls_context& context) override;
    // Adds the motion's data, in 16-byte units, to `total`.
    void stats(const ls_context& context, u32& total) const override;

    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override;
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override;

    // With root movement (flag_root_movement) on a playing record: the
    // record's movement of this update (do_calculate_movement, taken once
    // an update), the root's whole travel to the play's end (for a motion
    // with root movement) and the play's length in real seconds; the
    // point-to-point move as every block gives it. False otherwise.
    bool calc_move_info(const runtime_data* rd, const calc_context& context, int& moving, uskeleton::motion_key& key,
                        uskeleton::move_ideal& ideal, int& absolute, uskeleton::motion_key& second,
                        float& cycle) const override;
    // Per requested locator, the motion's keys at the record's time
    // (uskeleton::blend_locator<0>, weight 1, owned by the record): its
    // track's, or the locator's rest offset where the motion does not
    // animate it (none from an additive motion). Whether any locator got
    // keys; false without a record or a resident motion.
    bool calculate_locator(const runtime_data* rd, const calc_context& context, const bone_mask& mask,
                           const locator_list& locators, locator_keys& first, locator_keys& second) const override;
    bool length(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool length_nodata(const calc_context& context, float& out) const override;
    bool total_time_f(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool progress(const runtime_data* rd, const calc_context& context, float& out) const override;
    // The moment (`out`) the record's progress reaches `progress` from the
    // moment `stamp`: at once when it has, else after the motion time
    // between at the record's speed (past the end of a looped motion: into
    // its next round); whether that is not later than the `out` passed in.
    // A motion played once never passes its end. Without a record: at once.
    bool check_progress(const runtime_data* rd, float progress, u32 stamp, const calc_context& context,
                        u32& out) const override;
    bool current_time_f(const runtime_data* rd, const calc_context& context, float& out) const override;
    // Moves the record to `time` seconds into the motion (playing again);
    // a point-to-point move the record owns is corrected for the jump
    // (move_ideal_p2p::recalc). Whether its time is now that time.
    bool set_current_time_f(runtime_data* rd, update_context& context, float time) const override;
    // The moment (`out`) the record reaches `time` seconds into the motion
    // from the moment `stamp`: at once within 1 ms of motion time, else
    // after the motion time between at the record's speed (once round the
    // length when it is behind); whether that is not later than the `out`
    // passed in. Without a record: at once.
    bool check_current_time_f(const runtime_data* rd, float time, u32 stamp, const calc_context& context,
                              u32& out) const override;
    bool looped(const runtime_data* rd, const calc_context& context, int& out) const override;
    bool additive(const runtime_data* rd, const calc_context& context, int& out) const override;
    bool additive_nodata(update_context& context, int& out) const override;
    // The root movement from the start to `progress` (0 to 1) of the motion,
    // whole cycles chained; false for a motion without root movement.
    bool movement(const runtime_data* rd, update_context& context, uskeleton::motion_key& key,
                  float progress) const override;
    bool movement_nodata(update_context& context, uskeleton::motion_key& key, float progress) const override;
    // The take-off and landing frames of the motion as fractions of its
    // length (0 and 1 where there are none); false without the motion.
    bool jump_land_frames(const runtime_data* rd, update_context& context, float& jump, float& land) const override;
    bool jump_land_frames_nodata(update_context& context, float& jump, float& land) const override;
    bool weight(const runtime_data* rd, const calc_context& context, float& out) const override;
    // The first of the motion's tags named in `names` that lies ahead of
    // the record's time (round the seam of a looped motion): the seconds
    // until it at the record's speed and its name. Without a record, from
    // the motion's start at the block's speed.
    bool next_event(const runtime_data* rd, const event_names& names, update_context& context, float& time,
                    str_shared& name) const override;
    bool next_event_nodata(const event_names& names, update_context& context, float& time,
                           str_shared& name) const override;
    // Sets the record's speed so that one length lasts `duration` seconds:
    // 1 within 1e-5 of the length, then at least 0.001 and at most 4 times
    // the context's pace. Refuses (false) a duration below 1e-7.
    bool set_total_time_f(runtime_data* rd, const calc_context& context, float duration) const override;
    // Sets the record's speed so that the next tag named `name` fires after
    // `delay` seconds: 1 within 1e-5 of its motion delay, 4 times the pace
    // for no delay, and within the bounds above. False, the speed kept,
    // when no such tag lies ahead.
    bool next_event(runtime_data* rd, update_context& context, float delay, const str_shared& name) const override;
    // The root positions at the motion's four movement-point frames, in the
    // object's local frame; false for a motion without root movement.
    bool movement_points(const runtime_data* rd, update_context& context, _vector* points) const override;
    bool movement_points_nodata(update_context& context, _vector* points) const override;

    motion_info* dcast_motion_info() override { return this; }
    const motion_info* dcast_motion_info() const override { return this; }
    // As a motion block: its motion, the root movement between two times
    // and the movement points (from its movement keys), its looped and
    // backwards settings (the record's when there is one).
    uskeleton::motion_id e_animation() const override { return m_motion; }
    // Plays `id` from now on (saved under its name in the skeleton's
    // motion list).
    void e_animation(const ls_context& context, uskeleton::motion_id id, int flag) override;
    float e_force_speed() const override { return float_from_half(m_force_speed); }
    // The root movement from `from` to `to` seconds (`to` below 0: the
    // motion's end), whole cycles chained, in the frame of the root at
    // `from`; a `to` before `from` lies on the next round. None (the
    // identity) within 1 ms.
    bool e_movement(const runtime_data* rd, update_context& context, uskeleton::motion_key& out, float from,
                    float to) const override;
    // The movement points from the frame of `from` seconds on, a frame
    // repeated once: how many (at most four); 0 for a motion without root
    // movement.
    u32 e_movement_points(const runtime_data* rd, update_context& context, _vector* out, float from) const override;
    bool looped(const runtime_data* rd, update_context& context, int& out) const override;
    bool inverted(const runtime_data* rd, update_context& context, int& out) const override;
    const block_data* motion_block() const override { return this; }

    // Every record plays the block's motion (motion_t).
    uskeleton::motion_id record_motion_id(const Record&) const { return m_motion; }

protected:
    using Data::m_cached_speed;
    using Data::m_flags;
    using Data::m_force_first_frame;
    using Data::m_force_last_frame;
    using Data::m_force_speed;
    using Data::m_motion;
    using Data::m_motion_name;

    // The motion's length in seconds at 30 frames a second: its frame
    // count when cyclic, else one frame less (at least one).
    float motion_length(uskeleton::skeleton_value* skeleton) const;
    float play_speed(float time_scale) const;
    // The resident motion of the block, or null.
    const uskeleton::motion* resident(uskeleton::skeleton_value* skeleton) const;
    // The next tag of `names` at or after `now` on a time axis of the
    // record's direction: its place there (a looped motion's next round
    // when none lies ahead) and its name.
    static bool next_tag(const uskeleton::motion& m, const event_names& names, float now, float length, bool looped,
                         bool backwards, float& at, str_shared& name);
};

class static_motion : public static_motion_t<static_motion_data, motion_runtime_data, static_motion> {};

} // namespace as
