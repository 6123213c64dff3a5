#pragma once
// anim_object ("ANIM_OBJECT", "PLAYERS_HANDS", "PLAYERS_KNIFE",
// "HANDS_FOR_DREZINA"): a light effect object whose model plays sequences
// on several channels (animated_channeled) and single motions through its
// direct motion player. The level's hands and knife of the player are
// anim_objects, so the class answers whether it is one of the objects the
// player holds.
//
// The mixin is bound while the object has a model with a skeleton: made in
// on_create_model (the direct player with this object as the receiver of
// its motion events, then the sequence player), let go in on_delete_model.
// Motions whose flags carry root movement (0x10) play through the direct
// player; any other name plays as the sequence of that name on channel 0.
//
// Saved state: the effect object's dynamic data; active data is the effect
// object's, then the channel state (animated.h).
//
// Threads: the game thread, under the object's update lock.

#include "animation/player/animated.h"
#include "objects/effects/uobject_effect.h"
#include "objects/motion/motion_holders.h"

class anim_object : public uobject_effect, public animated_holder, public animated_channeled {
public:
    // Removes a blend at once: above the player's instant threshold.
    static constexpr float fade_at_once = 1001.0f;
    // The motion flag of motions played through the direct player.
    static constexpr u16 direct_motion_flag = 0x10;

    anim_object() : animated_channeled(&m_params, no_channel, 1) {}

    using animated_channeled::update_state;
    void update_state(u32 dt) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    animated_channeled* dcast_animated_channeled() override { return this; }
    animated_planned* dcast_animated_planned() override { return this; }
    // Whether the level's player links this object as its hands (torch,
    // knife, heap).
    bool is_players_hands() const override;
    bool is_players_torch() const override;
    bool is_players_knife() const override;
    bool is_players_heap() const override;
    // The survival timer while the network core's survival mode is on.
    bool is_players_timer() const override;
    using uobject_effect::on_create_model;
    void on_create_model() override;
    using uobject_effect::on_delete_model;
    void on_delete_model() override;
    // A direct motion (flag 0x10) through the direct player, which fades the
    // current sequence at once when it plays on the sequence's bone part;
    // else the sequence of that name becomes the current one. Null unless
    // a direct motion started.
    uskeleton::blend* play_motion(const play_motion_data& data, const play_motion_params& params) override;
    // A direct motion fades as uobject's does; else every sequence channel
    // and the current sequence go at once. Nothing without a model or
    // skeleton.
    void vs_play_motion_detach(const vs::iaction_play_motion* action) override;
    void* game_shared_lock() override { return &game_lock(); }

    uskeleton::param_values& sequence_params() { return m_params; }

protected:
    serializable_callback seq_end_callback() override { return planned_seq_end_callback(*this); }

private:
    // `link` is a cplayer::link_kind.
    bool is_players(u32 link) const;
    // The motion of the name in the model's set (names, then collections),
    // loaded; null for none.
    const uskeleton::motion* named_motion(const str_shared& name) const;

    uskeleton::param_values m_params;
};
