#pragma once
// anim_entity ("O_ANIM_ENTITY"): a gameplay entity whose model plays
// sequences through a plan (animated_planned): props, hazards, plants and
// capture points that walk the transition graph of their model's sequence
// set to the sequence a script or the game asks for.
//
// The mixin is bound to the model's sequence player while the level data is
// loaded and let go on unload or when the model is deleted. Plan steps end
// through the saveable call target "animated_planned:on_seq_end_internal"
// aimed at the entity, so a saved plan walks on after a load.
//
// Saved state: the entity's dynamic data; active data is the entity's,
// then the plan's (animated.h).
//
// Threads: loaded, updated and saved on the game thread, under the
// entity's update lock (game_lock for scripts on other threads).

#include "animation/player/animated.h"
#include "objects/kinds/centity.h"
#include "objects/motion/motion_holders.h"

class anim_entity : public centity, public animated_holder, public animated_planned {
public:
    // The update scheduler's bit of objects that play sequences.
    static constexpr u32 update_sequences = 0x200;

    anim_entity() : animated_planned(&m_params) {}

    using animated_planned::update_state;
    // The entity's update, then the player advances with the values.
    void update_state(u32 dt) override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    u32 update_type() const override;
    using centity::on_delete_model;
    void on_delete_model() override;
    void* game_shared_lock() override { return &game_lock(); }
    animated_planned* dcast_animated_planned() override { return this; }

    uskeleton::param_values& sequence_params() { return m_params; }

protected:
    serializable_callback seq_end_callback() override { return planned_seq_end_callback(*this); }

private:
    uskeleton::param_values m_params;
};
