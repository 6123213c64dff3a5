#pragma once
// ragdoll ("RAGDOLL", "SIMPLE_NPC"): a body that is not a full NPC, a
// placed corpse or a simple scripted character. While it lives its physics
// shell is kinematic and scripts play motions on it, single motions through
// the direct player or sequences on channels of the mixer; when it dies its
// layer-1 motions are removed at once and the shell turns dynamic, so the
// body falls.
//
// Threads: loaded, updated, killed and driven by scripts on the game
// thread (deaths come through the registry's death pass).

#include "animation/player/animated.h"
#include "objects/kinds/centity.h"
#include "objects/motion/motion_holders.h"

class ragdoll : public centity, public animated_holder, public animated_channeled {
public:
    // Bit of the motion action's flags: play on a channel of the mixer.
    static constexpr u8 channel_play = 0x01;
    // The mark of channels that scripts start.
    static constexpr u32 script_mark = 0xFFFFFFFF;

    using animated_channeled::update_state;
    void update_state(u32 dt) override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    // The entity's saved state, then the mixer's.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    bool die(const hit_info& h) override;
    void* game_shared_lock() override { return &game_lock(); }
    ragdoll* dcast_ragdoll() override { return this; }
    using centity::on_delete_model;
    void on_delete_model() override;
    void vs_play_motion(const vs::iaction_play_motion* action, const serializable_vs_callback& callback) override;
    void vs_play_motion_detach(const vs::iaction_play_motion* action) override;

private:
    void unbind_mixer();
    // The sequence of a channel motion, ready to play; -1 when the mixer's
    // set has none of that name.
    int ready_sequence(const str_shared& name);
};
