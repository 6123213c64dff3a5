#pragma once
// The mixins through which a world object plays the sequences of its
// model's sequence player (uskeleton::skeleton_adv):
//
// - animated: the object's parameter values, one current sequence on
//   channel 0, and the lock game code and scripts share over the object's
//   animation;
// - animated_planned: the plan of sequences that leads to a destination
//   sequence (its stepping comes with the kinds that walk plans; here it is
//   kept and saved);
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
// Threads: the thread that updates the owner, under its update lock.

#include "animation/player/skeleton_adv.h"
#include "core/containers/u_vector.h"
#include "core/threading/owner_spin_lock.h"

namespace uskeleton {
class skeleton;
}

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
    u32 current_sequence() const { return m_cur_seq; }
    // Held by game code and scripts while they change the object's
    // animation from another thread than its owner's.
    threading::owner_spin_lock& game_lock() { return m_game_lock; }

protected:
    // The name of a sequence of the bound player; empty for none.
    str_shared sequence_name(u32 seq) const;
    // The sequence of a saved name's CRC; none when unbound or unknown.
    u32 r_sequence(u_archive& in, const char* key) const;
    void w_sequence(u_archive& out, const char* key, u32 seq) const;

    uskeleton::skeleton_adv* m_player = nullptr;
    uskeleton::skeleton* m_skeleton = nullptr;

private:
    uskeleton::param_values* m_params;
    u32 m_cur_seq = no_sequence;
    uskeleton::sequence_blend* m_cur_blend = nullptr;
    int m_looped = 0;
    threading::owner_spin_lock m_game_lock;
};

class animated_planned : public animated {
public:
    struct plan_entry {
        u32 sequence = no_sequence;
        // Handed to the player as the step's callback offset.
        float overlap = 1.0f;
    };

    using animated::animated;

    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void on_skeleton_adv(uskeleton::skeleton_adv* player, uskeleton::skeleton* skeleton) override;
    // A sequence of a plan starts and ends; owners listen here.
    virtual void on_seq_start(u32 seq) { (void)seq; }
    virtual void on_seq_end(u32 seq) { (void)seq; }

    const u_vector16<plan_entry>& plan() const { return m_plan; }

private:
    void clear_plan();

    u_vector16<plan_entry> m_plan;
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

    // Plays `seq` on a channel of its own: the record's index, or -1 when
    // the player did not start it (or none is bound). `auto_fade` lets the
    // blend fade out when it has played once; `autoplay` sets its autoplay
    // flag.
    int add_channel(u32 seq, int auto_fade, int autoplay, u32 mark, const serializable_callback& on_end);
    // Fades the channel's blend out at `fall_off` per second (1000 or more:
    // at once) and frees its record. Nothing for an index without a record.
    void remove_channel(u32 ch, float fall_off);
    // The first record whose blend plays `seq`, -1 when none.
    int find_channel(u32 seq) const;
    const u_vector16<channel>& channels() const { return m_channels; }

private:
    u32 create_channel();
    void free_channel(u32 ch);

    u_vector16<channel> m_channels;
    u32 m_free_hint;
    u32 m_next_anim_channel;
};
