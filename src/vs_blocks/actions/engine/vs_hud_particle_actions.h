#pragma once
// Blocks that play particle effects on the HUD (screen space, drawn with
// the HUD's track particles, game/hud/ext_particles.h):
//
//   "actions/engine/play_hud_particles"  action_play_hud_particles: plays
//       "particles" in the HUD particle group "hud_particles_type" (the low
//       byte; the high byte is written 0 and ignored), once per "target"
//       object, or once when "target" has no links; the first object behind
//       "direction" owns the effect (the HUD turns it toward its owner).
//       "particles_flags" bit 0 fixes the effect to the camera, bit 1 plays
//       it unrotated, bit 2 lets it finish on "deactivate" instead of
//       stopping it at once. "finish" fires once per activation, also when
//       there are no targets (every activation clears "finish_sig").
//   "actions/engine/stop_hud_particles"  action_stop_hud_particles: at once,
//       stops the group "hud_particles_type" (255 every group, 254 those of
//       "controlled" types), letting them finish with "deferred_stop".
//   "actions/engine/wipe_hud_particles"  action_wipe_hud_particles: at
//       once, plays the HUD particle groups' wipe-out effects.
//
// Damaged level data keeps the defaults, with one "!G" line. Game thread
// (the thread that runs the graph); the HUD's list takes its own spin lock.

#include "core/strings/str_shared.h"
#include "objects/vs/vs_action.h"

namespace vs {

class action_play_hud_particles final : public action {
public:
    static constexpr u8 flag_camera_fixed = 1u << 0;
    static constexpr u8 flag_unrotated = 1u << 1;
    static constexpr u8 flag_deferred_stop = 1u << 2;
    static constexpr u8 stored_flags = 0x07;

    pin_output direction;
    str_shared particles;
    u8 group = 0;
    u8 flags = flag_camera_fixed | flag_deferred_stop;

    action_play_hud_particles() : action(true) {}

    void enumerate_output_pins(output_enumerator each) override;
    void on_activate() override;
    void on_deactivate() override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    // "particles" stringz, "hud_particles_type" u16, "particles_flags" bool8.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    bool has_targets() const;
};

class action_stop_hud_particles final : public simple_action {
public:
    u8 group = 254;
    bool deferred_stop = false;

    void do_activate() override;

    // "hud_particles_type" u8, "deferred_stop" bool.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_wipe_hud_particles final : public simple_action {
public:
    void do_activate() override;
};

} // namespace vs
