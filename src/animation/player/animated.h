#pragma once
// The mixins through which a world object plays the sequences of its
// model's sequence player (uskeleton::skeleton_adv):
//
// - animated: the object's parameter values, one current sequence on
//   channel 0, and the lock game code and scripts share over the object's
//   animation;
// - animated_planned: the plan of sequences that leads to a destination
//   sequence through the set's transition graph, one step after another as
//   each step's sequence ends;
// - animated_channeled: further sequences beside the current one, each on a
//   player channel of its own, with a mark its owner chooses.
//
// The owner binds the mixin to its model's player when it takes the player
// and unbinds it (null, null) when it lets go. Every operation that reaches
// the player needs a bound one and does nothing without.
//
// Saved state (active data; each mixin writes its base's fields first): the
// player's own state (only while bound), "flags0", "_cur_seq",
// "_cur_seq_blend"; "_plan" with its entries, "_plan_idx", "_dest_seq";
// "_channels" with their records, "_free_channel", "_free_anim_channel".
// Sequences are saved by the CRC of their name, so a save still loads when
// the model's sequence set changed; a name the set lacks loads as none.
//
// A plan step's end reaches the mixin through seq_end_callback(): a plain
// callback to the mixin here (it cannot be saved), and for world objects
// the saveable call target "animated_planned:on_seq_end_internal" aimed at
// the object, so that a saved plan walks on after a load. Each step's start
// disarms the callbacks earlier steps left with the player, so an end
// always speaks of the current sequence.
//
// Threads: the thread that updates the owner, under its update lock. End
// callbacks come from the player's update, inside update_state.

#include "animation/player/skeleton_adv.h"
#include "core/containers/u_vector.h"
#include "core/threading/owner_spin_lock.h"

namespace uskeleton {
class skeleton;

// One step of a plan: the sequence and the callback offset handed to the
// player when it starts (1.0 for steps not taken from the graph).
struct plan_entry {
    u32 sequence = 0xFFFFFFFF;
    float overlap = 1.0f;
};
using plan = u_vector16<plan_entry>;
}

// Sizes `values` to the parameters of the skeleton's description and sets
// each to the number 0 (values that held strings or objects let go of
// them); nothing without a description. The mixins bind with it.
void zero_param_values(uskeleton::param_values& values, const uskeleton::skeleton* skeleton);
// Saved parameter values: "_param_values" (u32 count), then each value in
// a section "param". A count above 65,535 or past the data left fails the
// archive with a "!" line naming the `kind` and its `owner` and leaves no
// values.
void save_param_values(u_archive& out, const uskeleton::param_values& values);
void load_param_values(u_archive& in, uskeleton::param_values& values, const char* kind, const char* owner);

class animated {
public:
    static constexpr u32 no_sequence = uskeleton::skeleton_adv::no_sequence;

    // `params` (kept by the owner, may be null) are sized to the skeleton's
    // parameters when the mixin is bound.
    explicit animated(uskeleton::param_values* params = nullptr) : m_params(params) {}
    virtual ~animated() = default;

    // ---- virtual operations, in this order ----
    virtual void load_active(u_archive& in, u16 version);
    virtual void save_active(u_archive& out);
    // The sequence's action weight when it performs `action`, else 0.
    virtual float calc_seq_weight(const str_shared& action, const uskeleton::anim_sequence& seq) const;
    // Advances the player with the parameter values.
    virtual void update_state();
    // Binds the mixin to a player and its skeleton, or unbinds it (null).
    virtual void on_skeleton_adv(uskeleton::skeleton_adv* player, uskeleton::skeleton* skeleton);

    uskeleton::skeleton_adv* player() const { return m_player; }
    // The sequence's index, or -1 when unbound or the set has none.
    int find_seq(const str_shared& name) const
    {
        const u32 seq = m_player ? m_player->find_seq(name) : no_sequence;
        return seq == no_sequence ? -1 : int(seq);
    }
    // The first sequence (set order) performing the action; -1 for none.
    int find_seq_action(const str_shared& action) const;
    bool have_seq_action(const str_shared& action) const;
    u32 current_sequence() const { return m_cur_seq; }
    uskeleton::sequence_blend* current_blend() const { return m_cur_blend; }
    bool looped() const { return m_looped != 0; }

    // Makes `seq` the current sequence on channel 0 (no_sequence clears the
    // record and leaves the player alone). `looped` forces the blend's loop
    // flag; a speed of 0 or less keeps the sequence's own. The blend is null
    // when the player could not start it.
    void cur_seq(u32 seq, const serializable_callback& on_end, float callback_offset, bool keep, bool looped,
                 float speed);
    // Fades the current blend out at `fall_off` per second (1000 or more: at
    // once) and forgets it; the current sequence stays.
    void cur_seq_fade(float fall_off, bool flag);

    // Queries over phases from..to of a sequence at the parameter values;
    // false (outputs 0) when unbound or the player cannot answer.
    bool length_seq(u32 seq, float from, float to, float& length) const;
    bool movement_seq(u32 seq, float from, float to, _quat& rotation, _vector& translation) const;
    bool vel_seq(u32 seq, float from, float to, _vector& velocity) const;
    // The length of the velocity.
    bool speed_seq(u32 seq, float from, float to, float& speed) const;
    // The heading of the root movement, atan2(x, z); 0 for none.
    bool yaw_seq(u32 seq, float from, float to, float& yaw) const;

    // The shortest way through the transition graph from `from` to `to`
    // (ties: the edge first in graph order). With `plan`, the steps after
    // `from` are appended and the first entry's sequence is answered
    // (no_sequence for an empty plan); without, the step after `from`
    // (no_sequence when `to` cannot be reached). `to` itself when `from` is
    // none, either is outside the set or the graph has no edges. Edges
    // naming sequences outside the set are skipped.
    u32 find_trans_plan(u32 from, u32 to, uskeleton::plan* plan) const;
    // Held by game code and scripts while they change the object's
    // animation from another thread than its owner's.
    threading::owner_spin_lock& game_lock() { return m_game_lock; }
    // The owner's parameter values the sequences play at (a gauge's
    // needle set by the gun it shows); null when the owner keeps none.
    uskeleton::param_values* param_values_ptr() const { return m_params; }

protected:
    // The name of a sequence of the bound player; empty for none.
    str_shared sequence_name(u32 seq) const;
    // The sequence of a saved name's CRC; none when unbound or unknown.
    u32 r_sequence(u_archive& in, const char* key) const;
    void w_sequence(u_archive& out, const char* key, u32 seq) const;

    uskeleton::skeleton_adv* m_player = nullptr;
    uskeleton::skeleton* m_skeleton = nullptr;

private:
    const uskeleton::param_values& values() const;

    uskeleton::param_values* m_params;
    u32 m_cur_seq = no_sequence;
    uskeleton::sequence_blend* m_cur_blend = nullptr;
    int m_looped = 0;
    threading::owner_spin_lock m_game_lock;
};

class animated_planned : public animated {
public:
    using plan_entry = uskeleton::plan_entry;

    using animated::animated;

    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void on_skeleton_adv(uskeleton::skeleton_adv* player, uskeleton::skeleton* skeleton) override;
    // A sequence of a plan starts and ends; owners listen here.
    virtual void on_seq_start(u32 seq) { (void)seq; }
    virtual void on_seq_end(u32 seq) { (void)seq; }

    // Sets the destination and leads there: the way from the current
    // sequence through the graph is appended to the plan (the destination
    // alone without a current sequence or a graph) and played when the
    // running step ends, or at once with `force`. `out_plan` (may be null)
    // gets the steps still to play.
    void dest_seq(u32 seq, float speed, bool force, uskeleton::plan* out_plan);
    // Restarts the running step; nothing when none runs.
    void play_plan_seq(float speed);
    // Starts the step after the running one; past the last the plan ends.
    void next_plan_seq(float speed);
    // The running step's sequence `seq` ended: a non-looped destination
    // reached as the only step clears the current sequence and the
    // destination; the next step starts; on_seq_end follows.
    void do_seq_end_internal(u32 seq, float speed);
    void on_seq_end_internal(u32 seq) { do_seq_end_internal(seq, 1.0f); }
    // The end of the current sequence, as its callback reports it.
    void on_current_seq_end() { on_seq_end_internal(current_sequence()); }

    const uskeleton::plan& plan() const { return m_plan; }
    int plan_index() const { return m_plan_index; }
    u32 destination() const { return m_destination; }

protected:
    // The callback every plan step hands the player; owners that are world
    // objects answer one a save can keep.
    virtual serializable_callback seq_end_callback();

private:
    void clear_plan();
    void start_step(float speed);
    bool running() const { return m_plan_index >= 0 && u32(m_plan_index) < m_plan.size(); }

    uskeleton::plan m_plan;
    int m_plan_index = -1;
    u32 m_destination = no_sequence;
};

class animated_channeled : public animated_planned {
public:
    struct channel {
        // The player's channel number, kept when the record is reused.
        u32 anim_channel = 0;
        // Null marks a free record.
        uskeleton::sequence_blend* blend = nullptr;
        // A name the owner keeps with the channel; saved, not interpreted.
        str_shared action;
        u32 mark = 0;
    };
    static constexpr u32 no_channel = 0xFFFFFFFF;

    // `next_anim_channel`: the player channel of the first new record
    // (channel 0 carries the current sequence).
    explicit animated_channeled(uskeleton::param_values* params = nullptr, u32 free_hint = no_channel,
                                u32 next_anim_channel = 1)
        : animated_planned(params), m_free_hint(free_hint), m_next_anim_channel(next_anim_channel)
    {
    }

    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // Frees every record (keeping its player channel): the blends belong
    // to the player let go of.
    void on_skeleton_adv(uskeleton::skeleton_adv* player, uskeleton::skeleton* skeleton) override;
    // The animated update, then every record whose blend has ended is
    // freed.
    void update_state() override;

    // A free record at or after the free hint, else a new one on the next
    // player channel; no_channel when the list is full.
    u32 create_channel();
    // Frees the record (its player channel stays with it).
    void free_channel(u32 ch);
    // Plays `seq` on a channel of its own: the record's index, or -1 when
    // the player did not start it (or none is bound). `auto_fade` lets the
    // blend fade out when it has played once; `autoplay` sets its autoplay
    // flag.
    int add_channel(u32 seq, int auto_fade, int autoplay, u32 mark, const serializable_callback& on_end);
    // Fades the channel's blend out at `fall_off` per second (1000 or more:
    // at once) and frees its record. Nothing for an index without a record.
    void remove_channel(u32 ch, float fall_off);
    // The same for a record of this list.
    void remove_channel(channel& record, float fall_off);
    // Removes every open record carrying `mark`.
    void remove_marked_channels(u32 mark, float fall_off);
    // Restarts the channel's blend from its beginning.
    void rewind_channel(u32 ch);
    // The first record whose blend plays `seq`, -1 when none.
    int find_channel(u32 seq) const;
    // The record's blend; null for a free record or an index past the list.
    uskeleton::sequence_blend* channel_blend(u32 ch) const;
    // The sequence of the record's blend; -1 for no_channel, a free record
    // or an index past the list.
    int channel_seq(u32 ch) const;
    const u_vector16<channel>& channels() const { return m_channels; }

private:

    u_vector16<channel> m_channels;
    u32 m_free_hint;
    u32 m_next_anim_channel;
};
