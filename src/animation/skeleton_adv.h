#pragma once
// uskeleton::skeleton_adv: the sequence player of one animated skeleton, as
// the objects that play named sequences on it see it.
//
// A model's sequence set names its sequences (each built of motions chosen
// by parameter values); the player plays them as blends, each on a numbered
// channel, fading in and out. Objects reach it through their model's direct
// player (animated_control::try_skeleton_adv) and drive it through the
// mixins of animated.h.
//
// Every call comes from the thread that updates the owning object, under
// the object's update lock; the player holds no lock of its own.

#include "animation/variant.h"
#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "vEdiroz/objects/serializable_callback.h"

class u_archive;

namespace uskeleton {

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

// One playing sequence on a channel of the player.
struct sequence_blend {
    // Fades out by itself when it has played once.
    static constexpr u8 flag_auto_fade = 0x01;
    static constexpr u8 flag_looped = 0x02;
    static constexpr u8 flag_autoplay = 0x08;

    u32 channel = 0;
    u32 sequence = 0xFFFFFFFF;
    u8 flags = 0;
    // Runs when the blend has played `callback_offset` of its length.
    serializable_callback on_end;
    float callback_offset = 1.0f;
    float speed = 1.0f;
};

class skeleton_adv {
public:
    static constexpr u32 all_channels = 0xFFFFFFFF;
    static constexpr u32 no_sequence = 0xFFFFFFFF;

    virtual ~skeleton_adv() = default;

    // ---- the sequence set ----
    // The sequence's index, or -1 when the set has none of that name.
    virtual int find_seq(const str_shared& name) const = 0;
    virtual u32 sequence_count() const = 0;
    // The record of a sequence below sequence_count.
    virtual const anim_sequence& sequence(u32 seq) const = 0;
    // Loads the sequence's motions; its record is then ready.
    virtual void make_ready(u32 seq) = 0;

    // ---- blends ----
    // Starts `seq` on the channel; null when it cannot be started. A speed
    // below 0 keeps the sequence's own.
    virtual sequence_blend* blend_play(u32 channel, u32 seq, const serializable_callback& on_end,
                                       float callback_offset, float speed) = 0;
    // The blend playing on the channel, or null once it has ended.
    virtual sequence_blend* find_blend_by_channel(u32 channel) = 0;
    // Fades the channel's blends (all_channels: every channel) out over
    // `time` seconds; 1000 or more removes them at once.
    virtual void blend_fade(u32 channel, float time, bool keep) = 0;
    // A blend's position in the player, kept by saves; blend_by_idx answers
    // null for a position that holds none.
    virtual u32 blend_idx(const sequence_blend* blend) const = 0;
    virtual sequence_blend* blend_by_idx(u32 index) = 0;

    // Advances the blends with the owner's parameter values (null: none).
    virtual void update(const param_values* params) = 0;
    virtual void load_active(u_archive& in, u16 version) = 0;
    virtual void save_active(u_archive& out) = 0;
};

} // namespace uskeleton
