#pragma once
// as::motion_runtime_data: the record of one motion playing inside one
// instance of a motion block. It keeps the motion's time (advanced by the
// engine's clock and the play speed, looping or stopping at its end), the
// blend amount and its fades, the next time tag to fire and the root
// movement since it was last taken, and answers the event and timing
// queries of the graph's transitions. It is saved with the game.
//
// Times inside the record are motion seconds (30 frames a second); stamps
// are the engine clock in milliseconds; speeds are motion seconds per real
// second. A looped motion's time keeps growing past its length (the
// accumulated axis); the local time is that less the whole lengths in it.
//
// The record owns no heap memory, so the runner's arena moves it with a
// byte copy (as_runtime_data.h). The motion it points at is immutable, but
// a skeleton's motions can be unloaded under a running graph: the block
// sets the pointer to the resident motion (or null) before each operation
// that reads it.
//
// Saved keys, in order: "cur_time", "prev_time" (ages), "cur_time_f",
// "prev_time_f", "total_time_f", "end_time_f", "inv_end_time_f", "amount",
// "accrue", "falloff", "speed" fp32, "state" u8, "flags" flags8, "e_id" u16,
// "e_time_to_fire" fp32, "mov_time" (age), "mov_quat" vec4f, "mov_pos"
// vec3f, "mov_quat_inv" vec4f, "mov_pos_inv" vec3f. The motion and the jump
// and land fractions are the block's to restore.
//
// Threads: a record belongs to one block instance of one running graph and
// is touched only by the thread that updates or calculates that graph.

#include <limits>

#include "animation/graph/as_block.h"
#include "animation/graph/as_events.h"
#include "animation/motion/motion.h"
#include "core/math/quat.h"
#include "core/math/vector.h"

class u_archive;

namespace as {

struct motion_runtime_data;

template <class Record>
struct e_local_callback;

// Fires a record's tags into an event set during one update.
template <>
struct e_local_callback<motion_runtime_data> {
    anim_event_set& events;
    const motion_runtime_data& record;
    // The stamps of the update before this one, of the step's start and of
    // now.
    u32 prev_stamp;
    u32 step_start;
    u32 now;
    // The motion times before (after the catch-up) and after the step.
    float prev_time_f;
    float new_time_f;

    // Appends the event of `tag` fired at `fired_at` on the accumulated axis,
    // `late` seconds of motion time before the step's end.
    void call(const uskeleton::time_tag& tag, float fired_at, float late) const;
};

struct motion_runtime_data : runtime_data {
    static constexpr u8 playing = 0x01;
    static constexpr u8 looped = 0x02;
    // The last cyclic root sample spanned the motion's seam.
    static constexpr u8 wrapped = 0x04;
    // The movement reference is taken again at the next movement.
    static constexpr u8 take_reference = 0x08;
    static constexpr u8 movement_valid = 0x10;
    static constexpr u8 root_movement = 0x20;
    // No fades, and the movement is measured from the motion's start.
    static constexpr u8 absolute = 0x40;
    static constexpr u8 backwards = 0x80;

    static constexpr u32 state_full = 1;
    static constexpr u32 state_fading_in = 2;
    static constexpr u32 state_fading_out = 3;

    // "No tag will fire", and the rates of no fade.
    static constexpr float never = std::numeric_limits<float>::max();
    static constexpr float at_once = 3.4028235e37f;

    // What start takes besides the motion and the stamp.
    struct start_settings {
        bool root_movement = false;
        bool absolute = false;
        bool looped = false;
        bool backwards = false;
        float speed = 1.0f;
        float start_time = 0.0f;
        float end_time = 0.0f;
        float jump = 0.0f;
        float land = 1.0f;
    };

    u32 cur_time = 0;
    u32 prev_time = 0;
    float cur_time_f = 0;
    float prev_time_f = 0;
    float total_time_f = 0;
    float end_time_f = 0;
    float inv_end_time_f = 0;
    float amount = 0;
    float accrue = 0;
    float falloff = 0;
    float speed = 1;
    u32 state = 0;
    u8 flags = 0;
    // The next tag to fire (the tag count once a motion played once has
    // fired its last) and where it fires on the accumulated axis.
    u16 e_id = 0;
    float e_time_to_fire = never;
    // Fractions of the length times 65535.
    u16 jump_fraction = 0;
    u16 land_fraction = 0xFFFF;
    const uskeleton::motion* motion = nullptr;
    // The stamp of the update whose movement mov_* hold, that movement and
    // the reference the next one is measured from (the conjugated rotation
    // and negated translation of the root then).
    u32 mov_time = 0;
    _vector mov_pos = {0, 0, 0, 0};
    _vector mov_pos_inv = {0, 0, 0, 0};
    _quat mov_quat = {0, 0, 0, 1};
    _quat mov_quat_inv = {0, 0, 0, 1};

    // 0 within 1e-5 of 0, 0xFFFF within 1e-5 of 1, else f × 65535.
    static u16 quantise(float fraction);
    static float fraction(u16 stored) { return float(stored) / 65535.0f; }

    // The motion's length in seconds: frames / 30 when cyclic, else
    // max(frames - 1, 1) / 30.
    static float length_of(const uskeleton::motion& m);
    // The motion's take-off and landing frames as fractions of its length
    // in frames, within [0, 1] (0 and 1 where there are none).
    static void jump_land_of(const uskeleton::motion& m, float& jump, float& land);

    // Fills every field for a play of `m` from `stamp`.
    void start(const uskeleton::motion& m, const start_settings& settings, u32 stamp);
    // Moves the accumulated time back by its whole lengths.
    void restart();
    // Shifts the time axis by `shift` seconds and plays again. With
    // `reinit_events` the next tag is searched anew and a point-to-point move
    // the record owns is corrected for the jump (for `block`, when given).
    void restart(float shift, bool reinit_events, const block_data* block, update_context* context);
    // The next tag is the first.
    void init_events();
    // The next tag is the first at or after `time` (less 1 ms).
    void init_events(float time);
    // The movement reference and cache are reset; with `retake` the
    // reference is taken again at the next movement.
    void init_movement(bool retake);

    // Advances the time from its stamp to `now` (the step started at
    // `step_start`; a stamp older than that counts from the step's start,
    // so that the runner's bounded catch-up holds for its motions), fires
    // the tags passed into the context's events and advances the fades.
    // Sets *ended when a play completes or the record is not playing. False
    // when a fade-out has finished (the block stops).
    bool update(u32 step_start, u32 now, update_context& context, int* ended);
    u32 step_from(u32 step_start, u32 now) const;
    // A motion block's step of the record: a zero step (an inactive input
    // of a blender) holds it still, its stamp following the clock so that
    // it does not leap when it counts again; otherwise it plays `resident`,
    // the motion resident now (motions may be unloaded under a running
    // graph; none: no tags). Whether the record plays on.
    bool step(u32 step_start, u32 now, update_context& context, int* ended, const uskeleton::motion* resident);
    // The same time step and firing on copies: the record is not changed.
    void update_events_only(u32 step_start, u32 now, update_context& context, int* ended) const;

    // The next (previous) tag whose name is one of `names` (any tag when
    // there are none): its index and its time on the accumulated axis.
    static bool e_time_to_fire_fwd(float& fire, u16& tag, const motion_runtime_data& record,
                                   const u_vector<uskeleton::time_tag>& tags, const str_shared* names, u32 count);
    static bool e_time_to_fire_bwd(float& fire, u16& tag, const motion_runtime_data& record,
                                   const u_vector<uskeleton::time_tag>& tags, const str_shared* names, u32 count);
    // Motion seconds until the next tag named in the list, in [0, length].
    bool find_next_event(const u_vector<uskeleton::time_tag>& tags, const str_shared* names, u32 count, float& delay,
                         float& fire, u16& tag) const;
    bool next_event_impl(const event_names& names, float& delay, float& fire, u16& tag) const;
    // Motion seconds (0 or below) since the last tag named in the list.
    bool prev_event_impl(const event_names& names, float& delay, float& fire, u16& tag) const;
    // Both of the above in real seconds (divided by `divisor`): whether
    // either was found.
    bool cur_event(const event_names& names, float divisor, float& prev_delay, str_shared& prev_name,
                   float& next_delay, str_shared& next_name) const;
    // The first tag of `m`, in tag order, named in the list.
    static bool e_next_event(const uskeleton::motion& m, const event_names& names, float& time, str_shared& name);
    // Real seconds until the next tag named in the list.
    bool next_event(const event_names& names, float divisor, float& delay, str_shared& name) const;
    // Sets the speed so that the next tag named `name` fires after `delay`
    // seconds; within [0.001, 4 × pace]. False, the speed kept, when no such
    // tag lies ahead.
    bool next_event(float delay, const str_shared& name, float pace);
    // Jumps to the phase of another motion given by its previous event
    // (`prev_delay` ago) and next one (`next_delay` ahead) and takes speed
    // `speed`. False, nothing changed, when neither name is a tag here.
    bool cur_event(float speed, float prev_delay, const str_shared& prev_name, float next_delay,
                   const str_shared& next_name, const block_data* block, update_context* context);
    // Sets the speed so that one length lasts `duration` seconds; within
    // [0.001, 4 × pace]. False for a duration below 1e-7.
    bool set_total_time_f(float pace, float duration);

    // The root movement of this update (computed once an update): whether
    // it is valid; *absolute tells that it is measured from the start.
    static bool do_calculate_movement(motion_runtime_data& record, uskeleton::motion_key& key, bool& absolute);
    static void calc_movement(motion_runtime_data& record, bool& valid, bool& wrap, bool& reference,
                              uskeleton::motion_key& key, bool absolute);

    // Emits `m` (the motion `id`) at the record's time (as_cmds.h): looped
    // when it plays looped or its time is within its length, additive from
    // the motion's flag, reversed when played backwards; then the requests
    // of the motion's IK rules at its local progress
    // (uskeleton::try_init_rule over the bones of `mask`), unless the
    // motion sets flag_no_ik_rules. False without a command list.
    bool calculate(const uskeleton::motion& m, uskeleton::motion_id id, const bone_mask& mask,
                   const calc_context& context, calc_result& result) const;

    // Per requested locator, the keys of `m` at the record's time
    // (uskeleton::blend_locator<0>, weight 1, owned by this record): its
    // track's, or the locator's rest offset where the motion does not
    // animate it (none from an additive motion). Whether any locator got
    // keys.
    bool calculate_locator(const uskeleton::motion& m, const calc_context& context, const locator_list& locators,
                           locator_keys& first, locator_keys& second) const;
    // The motion's root position at a frame, in the object's local frame.
    static _vector root_position(const uskeleton::motion& m, u16 frame);
    // The root positions at the motion's four movement-point frames; false
    // for a motion without root movement.
    static bool movement_points(const uskeleton::motion& m, _vector* points);

    // The stamp (into `out`) at which the local progress (time) is reached
    // from `now`; whether it is not later than the `out` passed in. False,
    // `out` kept, for a time never reached (no speed, no length).
    bool check_progress(float progress, u32 now, u32& out) const;
    bool check_current_time_f(float time, u32 now, u32& out) const;

    float local_time() const;
    float local_time(float time) const;
    float local_progress() const;

    void save_keys(u_archive& out, u32 now) const;
    void load_keys(u_archive& in, u32 now);
    // Whether the loaded times are numbers, and whether the length and the
    // end lie after the start (else the block starts the motion again).
    bool numbers() const;
    // Sets the times and weights a step has carried past the floats (a
    // loaded record of huge numbers stepped on) to 0 and stops the play:
    // saved, they would be no numbers, which a load refuses. True when one
    // had.
    bool drop_overflow();
    bool lasts() const { return total_time_f > 0.0f && end_time_f > 0.0f; }
    // A loaded next tag past the tags becomes the tag count.
    void clamp_event(u32 tag_count);

private:
    // The time step of update on the values given (the record's or copies).
    struct clock {
        float cur_time_f;
        float prev_time_f;
        float e_time_to_fire;
        u16 e_id;
    };
    void advance(clock& c, float dt, u32 prev_stamp, u32 step_start, u32 now, anim_event_set* events,
                 int* ended) const;
    bool fades(float dt);
};

// The name of the motion `id` in the skeleton's motion list; empty for an
// id past it or without the list.
str_shared motion_name(const uskeleton::skeleton_value* skeleton, uskeleton::motion_id id);

} // namespace as
