#pragma once
// Particle actions: blocks that start, tint and steer the particle effects
// of their targets. Each is a vs::action with "activate" and "deactivate";
// each target is asked once per activation, then the block finishes.
//
//   "actions/play particles"  action_play_particles: the target plays
//       "particles" with the record's placement switches
//       (iaction_play_particles.h; bits 0-3 of "particles_flags" are kept,
//       the others stay as they are); "deactivate" stops it, bit 3 saying
//       whether the emitted particles live on.
//   "actions/particles color"  action_particles_color: the target's running
//       effect takes "color"; "deactivate" only finishes.
//   "actions/play modifier"  action_play_particle_modifier: the target's
//       running effect gains the named particle modifier, anchored at the
//       first object behind "position" (the target itself when there is
//       none) and at the locator "attp"; "deactivate" takes it away.
//
// Damaged level data keeps the defaults, with one "!G" line. Game thread
// (the thread that runs the graph).

#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "objects/vs/iaction_play_particles.h"
#include "objects/vs/vs_action.h"

class uobject_effect;

namespace vs {

class action_play_particles : public action, public iaction_play_particles {
public:
    // The level data's bits of `flags`.
    static constexpr u8 stored_flags = 0x0F;

    action_play_particles() : action(true) { flags = flag_keep; }

    const block* action_block() const override { return this; }
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

// "actions/ext/play_particles_ex": the particles above, played by effect
// objects at the locator "locator" with "offset" (free particles, bit 0 of
// the flags; an NPC body attaches them at the locator otherwise). With
// "force_y" the offset is first replaced by a lift to the world height
// "force_y_val" from the locator's height (the object's own when the
// locator is empty or missing); the block keeps that offset, so a save
// writes it. Objects that are no effect objects are skipped and do not
// finish the action. Level data after the play block's: "locator" stringz,
// "force_y" bool, "force_y_val" fp32, "offset" pose (the last two always).
class action_play_particles_ex : public action_play_particles, public iaction_play_particles_ex {
public:
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    // The world height the lift starts from.
    float base_height(const uobject_effect& effect) const;
};

class action_particles_color : public action {
public:
    _vec4<float> color = {1, 1, 1, 1};

    action_particles_color() : action(true) {}

    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_play_particle_modifier : public action, public iaction_play_particle_modifier {
public:
    pin_output position;

    action_play_particle_modifier() : action(true) {}

    void enumerate_output_pins(output_enumerator each) override;
    // The first living object behind "position"; empty when there is none.
    gtl::weak_ptr<uobject> source_entity() const override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    // Level data: the editor's preview model and skeleton (read and
    // dropped), "attp" (the record's `name`), "modifier".
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
