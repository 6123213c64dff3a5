#pragma once
// The player room (animation/player): what makes a skeleton move without an
// animation graph. The interface a skeleton instance asks of its player
// (control.h) and the ones objects drive it through (this header), the
// direct player that plays motions on layers of bone partitions with its
// root movement (direct_player), the sequence player and its shared
// sequence descriptions (skeleton_sequence*, skeleton_adv.h), the mixins
// through which objects play named sequences (animated.h), the time-tag
// callback (animated_callback.h), and the ideal moves that steer a body by
// a motion's root movement (ideal_move_processor, move_ideal_pool). The
// graph's player, the scripted control, is animation/graph/graph_runner.
//
// The motion players of a skeleton control, as world objects drive them.
//
// A skeleton instance (uskeleton::skeleton) runs at most one player: the
// direct player (animated_control, implemented by direct_player.h), which
// plays motions one by one on numbered layers of bone partitions, or the
// scripted player (scripted_control), which runs an animation graph. Both
// are the instance's uskeleton::control (control.h). Objects start and fade
// motions, hand over ideal-move targets and read the root movement through
// these interfaces; the players' own work lives behind them.
//
// Every call comes from the thread that updates the owning object, under
// the object's update lock; the players hold no lock of their own.

#include "animation/graph/as_locator_keys.h"
#include "animation/ik/ik_context.h"
#include "animation/motion/motion.h"
#include "animation/player/control.h"
#include "animation/player/skeleton_adv.h"
#include "animation/procedural/constrained_bone.h"
#include "animation/skeleton/skeleton_value.h"
#include "animation/skeleton/variant.h"
#include "core/archive/serializable_callback.h"
#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "core/types.h"

namespace threading {
class spin_lock;
}
template <class T, u32 N, class Lock>
class segregated_storage;

class u_archive;

namespace as {
struct loco_items;
struct loco_blends;
struct block_data;
class state;
} // namespace as

namespace ground {
struct pos;
}

namespace uskeleton {

// One playing motion of the direct player: the handle play_motion and
// find_motion answer, valid until the motion is removed. Owners adjust its
// time, speed and flags. Records come from the skeleton manager's pool.
// The names in quotes are the saved keys.
struct blend {
    // Set by the player: time advances; looped; additive (the motion's
    // flag 0x40: blended on top and faded out by itself at its end); the
    // two inverse root keys are valid. Set by owners: hold (a finished
    // fade-out leaves the blend at amount 0); time events muted; reversed
    // (sampled from the motion's end).
    static constexpr u8 flag_time_runs = 0x01;
    static constexpr u8 flag_looped = 0x02;
    static constexpr u8 flag_delta = 0x04;
    static constexpr u8 flag_hold = 0x08;
    static constexpr u8 flag_events_muted = 0x10;
    static constexpr u8 flag_inverse_keys = 0x20;
    static constexpr u8 flag_backward = 0x40;

    // "state"
    static constexpr u32 state_removed = 0;
    static constexpr u32 state_playing = 1;
    static constexpr u32 state_fading_in = 2;
    static constexpr u32 state_fading_out = 3;

    // "channel"; -1 in a query means any.
    u32 channel = 0;
    // "amount": the fade weight, 0 to 1.
    float amount = 0;
    // "time_current": play time in seconds, never below 0.
    float time = 0;
    // Cycle length in seconds: frames / 30 looped, else max(frames - 1, 1) / 30.
    float length = 0;
    // "m_id", saved as the motion's name.
    motion_id motion = 0xFFFF;
    // "p_id": a bone partition of the skeleton; 0xFFFF the whole skeleton.
    u16 partition = 0xFFFF;
    // "accrue", "falloff": fade rates in weight per second.
    float accrue = 0;
    float falloff = 0;
    // "speed": the play rate; "accel": its change per second toward
    // "target_speed" (0 for none), which below -0.001 means the motion's
    // own speed.
    float speed = 1;
    float accel = 0;
    float target_speed = -1;
    // "weight": a factor beside the amount.
    float weight = 1;
    // "callback": queued once, then cleared, when the time of a blend that
    // is not looped reaches callback_offset of its length, with `data`.
    serializable_callback callback;
    void* data = nullptr;
    float callback_offset = 1;
    // "callback_on_stop": called when the blend is removed by a fade-out,
    // or queued when an acceleration brings it to a standstill.
    serializable_callback callback_on_stop;
    // "e_time_to_fire", "e_id": the play time of the next time event
    // (3.4028235e38 when none is due) and its index in the motion's tags.
    float next_tag_time = 3.4028235e38f;
    u16 next_tag = 0;
    // "state"
    u32 state = state_fading_in;
    // "flags"
    u8 flags = 0;
    // "mov_quat_inv", "mov_pos_inv": the inverse of the root key last
    // taken for movement accumulation (conjugated rotation, negated
    // position): the next step's delta starts there. A new motion starts
    // from the identity, so its first delta is its whole root key.
    _quat root_q = {-0.0f, -0.0f, -0.0f, 1};
    _vector root_t = {-0.0f, -0.0f, -0.0f, -0.0f};
    // Play time of that root key; below 0 before the first (and after a
    // load), when no wrap of a looped motion can be seen. Not saved.
    float root_time = -1;

    // A blend that is not looped stops at its end and stays there.
    bool holds_at_end() const { return (flags & flag_looped) == 0; }
};

// Fade rates of this size or more are instant.
inline constexpr float fade_at_once = 1000.0f;

// The amount a motion or a sequence starts at: just above 0 when what it
// replaces fades out under it, else fully when it fades in at once, else
// accrue / 100 (not clamped).
inline float start_amount(float accrue, float falloff)
{
    if (falloff < fade_at_once)
        return 1e-7f;
    return accrue >= fade_at_once ? 1.0f : 0.01f * accrue;
}

// The weight of a blend amount: 3x^2 - 2x^3.
inline float smoothstep(float x)
{
    return x * x * (3.0f - 2.0f * x);
}

} // namespace uskeleton

namespace uskeleton {
class animated_callback;
class scripted_callback;
} // namespace uskeleton

// The direct player's operations beside the control's, in the order of its
// table: sequence, starting, fading and finding, callbacks, root movement,
// set-up.
class animated_control : public uskeleton::control {
public:
    animated_control* is_animated() override { return this; }

    // The player's sequence player, made on first use from the model's
    // shared description; null, with "Can't create sequence: %s", when it
    // cannot be made.
    virtual uskeleton::skeleton_adv* try_skeleton_adv() = 0;
    // The sequence player or null.
    virtual uskeleton::skeleton_adv* get_skeleton_adv() = 0;
    // False while no further motion fits (the player holds 16).
    virtual bool can_play_motion() const = 0;
    // Starts `motion` on the channel of the partition (0xFFFF: the whole
    // skeleton), fading in at `accrue` and fading out what it replaces at
    // `falloff` (rates below 1e-7 take the motion's own); `on_end` is
    // queued when the motion has played to `callback_point` of its length.
    // Null when nothing was started.
    virtual uskeleton::blend* play_motion(u32 channel, u16 part, uskeleton::motion_id motion,
                                          const serializable_callback& on_end, void* data, float callback_point,
                                          float accrue, float falloff) = 0;
    // Fades the channel's motions on the partition (0xFFFF: every
    // partition; channel -1: every channel); a rate of 1000 or more removes
    // them at once. Answers how many matched.
    virtual int fade_motion(u32 channel, u16 part, float rate, int root_too, int additive_only) = 0;
    // The first motion, neither additive nor fading out, on that channel
    // (-1: any) and partition, or null.
    virtual uskeleton::blend* find_motion(u32 channel, u16 part) = 0;
    // Empties every motion's callback and stop callback equal to
    // `callback` (or aimed at its target without a function).
    virtual void remove_callbacks(const serializable_callback& callback) = 0;
    // The blend's id within its channel: its place among that channel's
    // playing blends in start order. A save keeps the order, so the id finds
    // the blend again after a load. 0xFFFF when the record does not play;
    // only addresses are compared, so a record the player let go is never
    // read.
    virtual u16 blend_id(const uskeleton::blend* b) const = 0;
    // The playing blend of that id on the channel; null when none.
    virtual uskeleton::blend* find_blend(u32 channel, u16 id) = 0;
    // Fades that one blend out at `rate` per second (1000 or more removes it
    // at once, with its stop callback); nothing when it does not play.
    virtual void fade_blend(const uskeleton::blend* b, float rate) = 0;
    // Root-movement extraction on or off.
    virtual void rmove_enabled(bool on) = 0;
    // This frame's root movement.
    virtual void rmove_update(_quat& rotation, _vector& position) = 0;
    // This frame's movement key and ideal-move record; false when there is
    // none.
    virtual bool movement_update(uskeleton::motion_key& key, uskeleton::move_ideal& ideal) = 0;
    // Forgets the ideal move and its targets.
    virtual void clear_movement() = 0;
    // The ideal-move targets of the motions that follow; empty values clear
    // them.
    virtual void move_ideal_params(const uskeleton::variant& pos_target, const uskeleton::variant& rot_target,
                                   const uskeleton::variant& attp_offset) = 0;
    // Where time events go (not owned).
    virtual void init_callback(uskeleton::animated_callback* callback) = 0;
    // Removes every motion at once, without stop callbacks; the time of the
    // last update is forgotten.
    virtual void stop() = 0;
    // Back to a fresh player: no time, no sequence, no receiver, no root
    // movement.
    virtual animated_control* construct() = 0;
};

class scripted_control : public uskeleton::control {
public:
    scripted_control* is_scripted() override { return this; }

    using params = u_hvector<uskeleton::variant_t<6>, 8>;

    // The one pool of the graph blocks' point-to-point move ideals, eight
    // to a chunk under a spin lock (move_ideal_pool.h takes and returns
    // them). Any thread.
    static segregated_storage<uskeleton::move_ideal, 8, threading::spin_lock>& move_ideal_pool();

    // Takes `root` as the graph to run, or the skeleton's own graph when
    // null (a pending start or stop is committed first).
    virtual scripted_control* construct(const as::block_data* root)
    {
        (void)root;
        return this;
    }
    virtual void start() = 0;
    virtual void stop() = 0;
    // The graph reads its parameters from `values` (kept by the caller) from
    // now on.
    virtual void init_params(params* values) = 0;
    // Where the graph's events and signals go (not owned; null: nowhere).
    virtual void init_callback(uskeleton::animated_callback* events, uskeleton::scripted_callback* signals)
    {
        (void)events, (void)signals;
    }
    // This frame's root movement and ideal-move record; `absolute` tells
    // whether the key is absolute. False when there is none.
    virtual bool movement(uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute) const = 0;
    // Forgets this update's root movement.
    virtual void clear_movement() {}
    // The length in seconds of one cycle of what plays (0: none known).
    virtual bool length(float& out) const
    {
        out = 0;
        return false;
    }
    // The root movement over `fraction` of one cycle of what plays; false
    // when it cannot be given.
    virtual bool movement(uskeleton::motion_key& key, float fraction) const = 0;
    // A named request to the graph, with its begin-0, begin-1 and end
    // callbacks (each called with the name) and two flags (the first: an
    // end callback also for a looped target): whether the graph takes it.
    // A control without a graph takes none.
    virtual bool request(const str_shared& name, float blend_time, const serializable_callback& begin0,
                         const serializable_callback& begin1, const serializable_callback& end, bool flag0, bool flag1)
    {
        (void)name, (void)blend_time, (void)begin0, (void)begin1, (void)end, (void)flag0, (void)flag1;
        return false;
    }
    // A request the graph takes apart from its path (a pending start or
    // stop is committed first): the graph's answer.
    virtual bool detached_request(const str_shared& name)
    {
        (void)name;
        return false;
    }
    // Whether the graph would take a request for `name`; nothing changes.
    virtual bool can_request(const str_shared& name, int flag) const
    {
        (void)name, (void)flag;
        return false;
    }
    // A point-to-point move bringing the owner to `target` at `target_pos`:
    // whether the graph takes it. None while the owner stands on no ground.
    virtual bool request2(const uskeleton::motion_key& target, const ground::pos& target_pos)
    {
        (void)target, (void)target_pos;
        return false;
    }
    // The locomotion tables (animation/graph/loco.h) of the graph's set `name`;
    // false when the graph has none.
    virtual bool loco_params(const str_shared& name, as::loco_items& items, as::loco_blends& blends, u32& index)
    {
        (void)name, (void)items, (void)blends, (void)index;
        return false;
    }
    // The graph's answers about what it plays: up to four points of its
    // root movement, its progress (0 to 1), its take-off and landing frames.
    // False when it gives none.
    virtual bool movement_points(_vector* points) const
    {
        (void)points;
        return false;
    }
    virtual bool progress(float& out) const
    {
        (void)out;
        return false;
    }
    virtual bool jump_land_frames(float& jump, float& land) const
    {
        (void)jump, (void)land;
        return false;
    }
    // The next update starts at the engine time now: the time before it is
    // not caught up on.
    virtual void rewind() {}
    // The graph's root as a state (null without one) and the skeleton
    // instance the control runs on.
    virtual as::state* as_as() { return nullptr; }
    virtual cskeleton* skeleton() const { return owner; }

    // After the pose: the limb IK bends the chains in `keys` (one key per
    // bone, indexed by bone) when the owner wants IK and the animation gave
    // rules (else the targets go, and without rules the cached results
    // too); then the bones are computed from the keys (write_bones), then
    // the driven bones, the position/orientation constraints, the dynamic
    // bones and the look-at constraints. The owner first hears that IK is
    // off.
    void apply_postprocesses(cskeleton& skeleton, uskeleton::motion_key* keys, u32 count,
                             const uskeleton::bone_mask& without_face);
    // The bones from `keys`, parents first. While fx_frame is set the
    // facial control's keys are added to the bones it drives (in `keys`),
    // and the locators of `without_face` are computed from the pose as it
    // was without them (do_calc_locators through those matrices).
    void write_bones(cskeleton& skeleton, uskeleton::motion_key* keys, u32 count,
                     const uskeleton::bone_mask& without_face);

    // ---- weighted keys (key_accumulate.cpp) ----
    // One key from a run of `count` weighted keys `stride` bytes apart:
    // blended one by one, heaviest first, by normalised interpolation of
    // the rotations along the shorter arc and linear interpolation of the
    // translations, each at its weight over the running sum. A rotation on
    // the far hemisphere of the running result is negated in the run. The
    // forms differ in their order among equal weights and in whether they
    // copy a scale offset (the one-key, nearly-weightless two-key and
    // general forms do; the others leave out's as it was). No key (count 0)
    // gives the identity; a run whose weights are all 0 counts its keys
    // equally.
    static void bone_accumulate(uskeleton::key_w* keys, u32 stride, u32 count, uskeleton::motion_key& out);
    // Three and four keys: ordered by a compare-and-select network, the
    // later of equal weights first.
    static void bone_accumulate3(uskeleton::key_w* keys, u32 stride, u32 count, uskeleton::motion_key& out);
    static void bone_accumulate4(uskeleton::key_w* keys, u32 stride, u32 count, uskeleton::motion_key& out);
    // Five to eight: selection, the last found of equal weights first.
    static void bone_accumulate5(uskeleton::key_w* keys, u32 stride, u32 count, uskeleton::motion_key& out);
    static void bone_accumulate6(uskeleton::key_w* keys, u32 stride, u32 count, uskeleton::motion_key& out);
    static void bone_accumulate7(uskeleton::key_w* keys, u32 stride, u32 count, uskeleton::motion_key& out);
    static void bone_accumulate8(uskeleton::key_w* keys, u32 stride, u32 count, uskeleton::motion_key& out);
    // Any other count: the first 32 keys by an exchange sort.
    static void bone_accumulate_slow(uskeleton::key_w* keys, u32 stride, u32 count, uskeleton::motion_key& out);

    // ---- locators (locator_accumulate.cpp) ----
    // One locator of `skeleton` from the keys its motions gave it: without
    // a base key its bind pose; else each list folded per reference
    // (sort_keys), the additive keys applied to the base entries of their
    // reference (by their weight over the entry's, to the fifth-order
    // rotation power), the entries taken into model space (through
    // `matrices` by reference, those of no_id as they are; without
    // matrices by the skeleton's locator_global, `flag` handed on),
    // blended (bone_accumulate) and stored in the locator's instance.
    // Entries whose reference lies past the matrices are dropped. The
    // lists may be changed.
    static void accumulate_locator(cskeleton& skeleton, const u_svector<_matrix, 128>* matrices,
                                   const uskeleton::locator_def& locator, int flag, as::locator_key_list& base,
                                   as::locator_key_list& additive);
    // Orders a list of two or more keys by reference, heaviest first within
    // one, and folds each reference's keys into one entry of their summed
    // weight (a key after an entry of weight below 1e-7 opens an entry of
    // its own, except in proc_slow); `out` takes the entries.
    static void sort_keys(as::locator_key_list& keys, as::locator_key_list& out);
    static void proc3(as::locator_key_list& keys, as::locator_key_list& out);
    static void proc4(as::locator_key_list& keys, as::locator_key_list& out);
    static void proc5(as::locator_key_list& keys, as::locator_key_list& out);
    static void proc6(as::locator_key_list& keys, as::locator_key_list& out);
    static void proc7(as::locator_key_list& keys, as::locator_key_list& out);
    static void proc8(as::locator_key_list& keys, as::locator_key_list& out);
    static void proc_slow(as::locator_key_list& keys, as::locator_key_list& out);

    // This update's IK rules and constrained bones, from the animation.
    as::ik_rule_list ik_rules;
    as::constrained_bone_list constrained_bones;
    // Kept between updates by the limb IK.
    ik_targets ik_goals;
    ik_cache ik_results;

private:
    void apply_ik(cskeleton& skeleton, uskeleton::iskeleton_owner& owner, uskeleton::motion_key* keys, u32 count);
};

namespace uskeleton {

// Clears the player's ideal-move targets (three empty values).
inline void clear_ideal_params(animated_control& control)
{
    control.move_ideal_params({}, {}, {});
}

} // namespace uskeleton
