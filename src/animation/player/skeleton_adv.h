#pragma once
// uskeleton::skeleton_adv: the sequence player of one animated skeleton, as
// the objects that play named sequences on it see it.
//
// A model's sequence set names its sequences (each built of motions chosen
// by parameter values); the player plays them as blends, up to 32 at once,
// each on a numbered channel and a bone partition, fading in and out, each
// blending the motions of its sequence's grid by the owner's parameter
// values and reporting its end through a saveable callback. Objects reach
// it through their model's direct player (animated_control::try_skeleton_adv)
// and drive it through the mixins of animated.h: blend_play, blend_restart
// and blend_fade, then update_state once per update of the owner.
//
// The interface's own bodies do nothing (an empty set, no blends); the
// skeleton library's player is skeleton_sequence (skeleton_sequence.h), and
// tests derive their doubles from this.
//
// Every call comes from the thread that updates the owning object, under
// the object's update lock; the player holds no lock of its own.

#include "animation/skeleton/variant.h"
#include "core/archive/serializable_callback.h"
#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

namespace uskeleton {

struct blend;
class skeleton;

// The parameter values an object hands to its player at every update.
using param_values = u_hvector<variant, 8>;

// One sequence of a model's sequence set: one motion, or a grid of motions
// chosen and blended by up to four skeleton parameters. With parameters
// 0..n-1 of c0..c(n-1) keys, `motions` holds c0 x c1 x ... names and the
// motion of key indices (k0, ..., k(n-1)) is element k0 + c0 x (k1 + c1 x
// (...)): the first parameter varies fastest. An empty name is a grid point
// without a motion.
struct anim_sequence {
    static constexpr u32 max_params = 4;

    struct param {
        // The parameter values at which the grid has motions, ascending.
        u_vector<float> keys;
        // The skeleton parameter's index.
        u16 index = 0xFFFF;
    };

    // Position in the description's table.
    u32 index = 0;
    str_shared name;
    // The action the sequence performs, and its weight among those that
    // perform it.
    str_shared action;
    float action_weight = 0;
    float speed = 1;
    // Fade rates in amount per second; 1000 or more (held as 3.4028235e37)
    // is instant.
    float accrue = 0;
    float falloff = 0;
    bool looped = false;
    // accrue, falloff, looped and delta are settled (make_ready).
    bool ready = false;
    // The sequence came from the file; only those are written back.
    bool defined = false;
    // Its motions play in delta mode ("autoplay" in the file).
    bool delta = false;
    // The skeleton partition it plays on.
    str_shared bonepart;
    u_vector<param> params;
    u_hvector<str_shared, 1> motions;
};

// One edge of the sequence graph: `dst` may follow `src`, overlapping by
// `overlap` seconds.
struct anim_graph_rec {
    u32 src = 0;
    u32 dst = 0;
    float overlap = 0;
};

// The engine's {name, value} token list of a sequence set, ended by {null, 0}.
struct sequence_token {
    const char* name = nullptr;
    u32 index = 0;
};

// One playing sequence of the player.
struct sequence_blend {
    // Ends by itself when its motions have played once (set by callers).
    static constexpr u8 flag_auto_fade = 0x01;
    // Keeps the phase on restart; reports its end when its motions start.
    static constexpr u8 flag_looped = 0x02;
    // Its motions play in delta mode, without callbacks.
    static constexpr u8 flag_autoplay = 0x08;
    // Full amount at once, no automatic change or end, untouched by fades.
    static constexpr u8 flag_manual = 0x10;
    // Set each update: the last slot with a motion holds a running one,
    // and that one has reached its end.
    static constexpr u8 flag_running = 0x20;
    static constexpr u8 flag_reached = 0x40;
    // Processed in the current update.
    static constexpr u8 flag_processed = 0x80;

    enum : u16 { state_free = 0, state_playing = 1, state_fading_in = 2, state_fading_out = 3 };

    // One grid corner's motion in the motion player; its channel is unique
    // in the player.
    struct motion_blend {
        // The targets of the callbacks the player arms on its motions: the
        // owner's callback fires; on_motion_end also empties the slot, so the
        // next update starts its motion again.
        void on_seq_end();
        void on_motion_end();

        blend* motion = nullptr;
        u32 channel = 0;
        sequence_blend* owner = nullptr;
    };
    // Repositions the blend's motions at `progress` (0..1) of their
    // lengths, with their time events from there on; nothing when the
    // blend is there already (within 1e-5). The skeleton loads motions
    // that are not resident.
    void rewind(const skeleton* skeleton, float progress);

    // A per-blend override of a parameter value.
    struct param_value {
        bool use_value = false;
        float value = 0;
    };

    u32 seq_idx = 0xFFFFFFFF;
    u32 channel = 0;
    // The skeleton partition of the sequence's bonepart; 0xFFFF for none
    // (partition 0 then).
    u16 part_id = 0xFFFF;
    u16 state = state_free;
    float amount = 0;
    // Phase of the cycle 0..1, recomputed each update.
    float progress = 0;
    // Fade rates in amount per second; 1000 or more is instant.
    float accrue = 0;
    float falloff = 0;
    float speed = 1;
    float weight = 1;
    // Called once when the sequence ends.
    serializable_callback callback;
    // The fraction of a motion's length at which a non-looped sequence
    // reports its end.
    float callback_offset = 1;
    // Four inline: a grid over two parameters, the common one, keeps its
    // slots beside the blend the update reads them with.
    u_hvector<motion_blend, 4> motion_blends;
    // Indexed by skeleton parameter.
    u_vector<param_value> param_values;
    u8 flags = 0;
};

class skeleton_adv {
public:
    static constexpr u32 all_channels = 0xFFFFFFFF;
    static constexpr u32 no_sequence = 0xFFFFFFFF;

    virtual ~skeleton_adv() = default;

    // ---- the sequence set ----
    // Settles the sequence from its first motion (loading it); non-zero
    // when it is ready.
    virtual int make_ready(u32 seq) { return (void)seq, 0; }
    virtual const u_vector<anim_sequence>& sequences() const;
    virtual const u_vector32<sequence_token>& sequence_tokens() const;
    // The sequence's index, or no_sequence.
    virtual u32 find_seq(const str_shared& name) const { return (void)name, no_sequence; }
    // Empty for an index outside the set.
    virtual const str_shared& seq_name(u32 seq) const;
    // Asks for the motion of a one-motion sequence to be prefetched.
    virtual void precache_seq(u32 seq) { (void)seq; }
    // Readies here what is ready in `other`'s set.
    virtual void precache_synchronize(skeleton_adv* other) { (void)other; }
    virtual void load_active(u_archive& in, u16 version) { (void)in, (void)version; }
    virtual void save_active(u_archive& out) { (void)out; }
    // The first sequence (set order) performing the action, or no_sequence.
    virtual u32 find_seq_action(const str_shared& action) const { return (void)action, no_sequence; }
    virtual bool have_seq_action(const str_shared& action) const { return find_seq_action(action) != no_sequence; }
    virtual const u_vector<anim_graph_rec>& graph() const;

    // ---- blends ----
    // Restarts the channel's blend of `seq` (others on the channel fade
    // out), or plays it anew; null when no blend is free.
    virtual sequence_blend* blend_restart(u32 channel, u32 seq, const serializable_callback& callback,
                                          float callback_offset, int keep_progress, float speed)
    {
        (void)keep_progress;
        return blend_play(channel, seq, callback, callback_offset, speed);
    }
    // Starts `seq` on the channel, fading out the channel's others at its
    // fade-out rate; null when no blend is free or seq is no sequence. A
    // speed of 0 or less keeps the sequence's own. Motions start at the
    // next update.
    virtual sequence_blend* blend_play(u32 channel, u32 seq, const serializable_callback& callback,
                                       float callback_offset, float speed)
    {
        (void)channel, (void)seq, (void)callback, (void)callback_offset, (void)speed;
        return nullptr;
    }
    // Fades out the channel's blends (all_channels: every channel) at
    // `rate` per second; 1000 or more releases them at once. Manual blends
    // are kept. Answers how many blends it touched.
    virtual u32 blend_fade(u32 channel, float rate, bool unused)
    {
        (void)channel, (void)rate, (void)unused;
        return 0;
    }
    // The first active blend on the channel or playing the sequence.
    virtual sequence_blend* find_blend_by_channel(u32 channel) { return (void)channel, nullptr; }
    virtual sequence_blend* find_blend_by_seq_idx(u32 seq) { return (void)seq, nullptr; }
    // A blend's position in the player (kept by saves), 0xFFFFFFFF for
    // none; blend_by_idx answers null for 0xFFFFFFFF.
    virtual u32 blend_idx(const sequence_blend* blend) const { return (void)blend, 0xFFFFFFFF; }
    virtual sequence_blend* blend_by_idx(u32 index) { return (void)index, nullptr; }
    // Disarms every blend callback equal to `callback`.
    virtual void remove_callbacks(const serializable_callback& callback) { (void)callback; }
    // The per-update step with the owner's parameter values.
    virtual void update_state(const param_values& values) { (void)values; }
    // Releases every blend and stops every motion.
    virtual void stop() {}

    // ---- queries over phases from..to (0..1) of a sequence ----
    virtual bool length_seq(u32 seq, float from, float to, const param_values& values, float& length)
    {
        (void)seq, (void)from, (void)to, (void)values;
        length = 0;
        return false;
    }
    virtual bool movement_seq(u32 seq, float from, float to, const param_values& values, _quat& rotation,
                              _vector& translation)
    {
        (void)seq, (void)from, (void)to, (void)values, (void)rotation, (void)translation;
        return false;
    }
    virtual bool vel_seq(u32 seq, float from, float to, const param_values& values, _vector& velocity)
    {
        (void)seq, (void)from, (void)to, (void)values, (void)velocity;
        return false;
    }
    // The largest key of the sequence's parameter `param` (0 without one).
    virtual float param_max_value_seq(u16 param, u32 seq) const { return (void)param, (void)seq, 0.0f; }
    // The largest key of the parameter at which the grid names a motion.
    virtual bool param_valid_value_seq(u16 param, const param_values& values, u32 seq, float& value)
    {
        (void)param, (void)values, (void)seq, (void)value;
        return false;
    }
    // Seconds left of the longest non-looped blend.
    virtual float seq_remain() const { return 0; }
    virtual uskeleton::skeleton* skeleton() const { return nullptr; }
    // Sets up the blends.
    virtual void construct() {}

    u32 sequence_count() const { return sequences().size(); }
    const anim_sequence& sequence(u32 seq) const { return sequences()[seq]; }
};

} // namespace uskeleton
