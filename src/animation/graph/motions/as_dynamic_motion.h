#pragma once
// as::dynamic_motion: the motion source whose motion is chosen at run time.
// The block holds nothing of the motion: whoever starts it writes the
// motion id and the play options into its record first, so one block
// serves any number of records playing any motion of the skeleton. It is
// never read from a script and has no motion-info interface.
//
// The record plays as every motion record does (as_motion_runtime.h); the
// motion's own flags say how: looped (0x0002, unless forced), additive
// (0x0040), root movement (0x0100), absolute movement (0x0020) and the
// start event (0x0800).
//
// Active data after the move ideal: the record's saved keys, then
// "force_speed" fp32, "force_last_frame" u16, "animation" (the motion's
// name, resolved against the skeleton) and "force_looped" u8.
//
// Threads: as every block; the block holds no state, so shared instances
// need no lock.

#include "animation/graph/as_block.h"
#include "animation/graph/motions/as_motion_t.h"

namespace as {

// How a dynamic motion loops: as the motion says, always, or never (any
// other value).
enum eforce_looped : u32 { force_looped_as_motion = 0, force_looped_on = 1, force_looped_off = 2 };

struct dynamic_motion_runtime_data : motion_runtime_data {
    // Motion seconds a second; below 0.001 the motion's own speed.
    float force_speed = -1.0f;
    // The last frame played (30 a second); 0: the motion's end.
    u16 force_last_frame = 0;
    uskeleton::motion_id motion_id = 0xFFFF;
    u32 force_looped = force_looped_as_motion;
};

class dynamic_motion : public motion_t<block_data, dynamic_motion_runtime_data, dynamic_motion> {
public:
    // Motion flags read by the block.
    static constexpr u16 motion_flag_absolute = 0x0020;
    static constexpr u16 motion_flag_start_event = 0x0800;

    // Starts the record's motion (its id written before): looped as forced
    // or as the motion says, to the forced last frame (held within the
    // frames of a motion not cyclic) or the motion's end, at the effective
    // speed. Fails without a motion id or a resident motion.
    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override;
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override;

    // For a motion with root movement (0x0100): the record's movement of
    // this update and the play's length; the point-to-point move as every
    // block gives it.
    bool calc_move_info(const runtime_data* rd, const calc_context& context, int& moving, uskeleton::motion_key& key,
                        uskeleton::move_ideal& ideal, int& absolute, uskeleton::motion_key& second,
                        float& cycle) const override;

    // The record's total time at the effective speed; false without one.
    bool total_time_f(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool set_total_time_f(runtime_data* rd, const calc_context& context, float duration) const override;
    bool length(const runtime_data* rd, const calc_context& context, float& out) const override;
    // The record's last and next tags of `names` in real seconds at the
    // effective speed; the synchronising form takes another motion's phase
    // and the effective speed. Both need a motion with tags.
    bool cur_event(const runtime_data* rd, const event_names& names, const calc_context& context, float& before_time,
                   str_shared& before, float& after_time, str_shared& after) const override;
    bool cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                   float after_time, const str_shared& after) const override;
    bool next_event(const runtime_data* rd, const event_names& names, update_context& context, float& time,
                    str_shared& name) const override;
    bool next_event(runtime_data* rd, update_context& context, float delay, const str_shared& name) const override;
    bool progress(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool check_progress(const runtime_data* rd, float progress, u32 stamp, const calc_context& context,
                        u32& out) const override;
    bool current_time_f(const runtime_data* rd, const calc_context& context, float& out) const override;
    // Shifts the record to `time` seconds into its motion, events searched
    // anew; whether it is now there.
    bool set_current_time_f(runtime_data* rd, update_context& context, float time) const override;
    bool check_current_time_f(const runtime_data* rd, float time, u32 stamp, const calc_context& context,
                              u32& out) const override;
    // The record motion's keys of the requested locators (the record's
    // calculate_locator).
    bool calculate_locator(const runtime_data* rd, const calc_context& context, const bone_mask& mask,
                           const locator_list& locators, locator_keys& first, locator_keys& second) const override;
    // The root positions at the record motion's movement points; false for
    // a motion without root movement.
    bool movement_points(const runtime_data* rd, update_context& context, _vector* points) const override;
    // The record's take-off and landing fractions.
    bool jump_land_frames(const runtime_data* rd, update_context& context, float& jump, float& land) const override;
    // The forced mode (true only for force_looped_on), else the motion's
    // flag; false without a record or its motion.
    bool looped(const runtime_data* rd, const calc_context& context, int& out) const override;
    // The motion's additive flag; without a record or its motion, and in
    // the no-data form, additive.
    bool additive(const runtime_data* rd, const calc_context& context, int& out) const override;
    bool additive_nodata(update_context& context, int& out) const override;
    // The root movement from the start to `progress` (0 to 1) of the
    // record's motion; false for a motion without root movement.
    bool movement(const runtime_data* rd, update_context& context, uskeleton::motion_key& key,
                  float progress) const override;
    bool weight(const runtime_data* rd, const calc_context& context, float& out) const override;

    // Each record plays the motion it names (motion_t).
    uskeleton::motion_id record_motion_id(const dynamic_motion_runtime_data& record) const
    {
        return record.motion_id;
    }
    // The speed a record plays at: its forced speed, or the motion's own,
    // times the context's pace.
    static float effective_speed(const dynamic_motion_runtime_data& record, const uskeleton::motion& m,
                                 float time_scale);
    // The end of a play in seconds: the forced last frame (held within the
    // frames of a motion that is not cyclic) or the motion's end.
    static float end_time(const uskeleton::motion& m, u16 force_last_frame);
};

} // namespace as
