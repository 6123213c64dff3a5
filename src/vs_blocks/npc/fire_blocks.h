#pragma once
// The fire control blocks (the room's essay: npc_action_base.h). Each
// visits the objects of its target output and signals "finish" after each
// (once per activation, the action's rule), also for a target of the wrong
// kind.
//
//   action_fire          "actions/open fire": starts (activation) or stops
//                        (deactivation) each entity's fire through
//                        centity::vs_fire, which reads the burst values
//                        and the object through iaction_fire. Outputs
//                        "subject", "finish", "object".
//   action_one_shot      "actions/one shot": one shot of each entity
//                        (vs_one_shot); a held weapon's human skips its
//                        recoil motion when bit 1 asks.
//   action_scripted_fire "actions/scripted fire", action_freegun
//   action_freegun       "actions/freegun", action_animated_gunmode
//   action_animated_gunmode "actions/animated_gunmode": switch a human's
//                        mode on while active, off on deactivation.
//
// Level data after "posx", "posy": open fire "target" (entity link),
// "min_queue_size", "max_queue_size", "min_queue_interval",
// "max_queue_interval" (u32; each max raised to its min on load), "flags0"
// (bool8: bit 0 weapon only, bit 1 ignore ammo); one shot "flags0" (bool8,
// 1: bit 0 first shot argument, bit 1 no shot animation, bit 2 second shot
// argument). Damaged data keeps the defaults with one "!G" line.
// Game thread.

#include "objects/base/npc_commands.h"
#include "objects/base/u_link.h"
#include "objects/vs/vs_action.h"

class human;

namespace vs {

class action_fire final : public action, public iaction_fire {
public:
    pin_output object;
    u_link target_link{u16(0xFFFF)};
    u32 min_size = 0, max_size = 0;
    u32 min_interval = 0, max_interval = 0;
    bool weapon_only = false;
    bool no_ammo_needed = false;

    action_fire() : action(true) {}
    action_fire(const action_fire& other) = default;

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& target) override;
    void execute_detach(const gtl::weak_ptr<uobject>& target) override;

    gtl::weak_ptr<uobject> target_object() const override;
    u32 min_queue_size() const override { return min_size; }
    u32 max_queue_size() const override { return max_size; }
    u32 min_queue_interval() const override { return min_interval; }
    u32 max_queue_interval() const override { return max_interval; }
    bool ignore_ammo() const override { return no_ammo_needed; }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_one_shot final : public action {
public:
    bool first_arg = true;
    bool no_animation = false;
    bool second_arg = false;

    action_one_shot() = default;
    action_one_shot(const action_one_shot& other) = default;

    void execute(const gtl::weak_ptr<uobject>& target) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

// A human's mode, on while the block is active; no level data of its own.
class human_switch : public action {
public:
    human_switch() : action(true) {}
    human_switch(const human_switch& other) = default;

    void execute(const gtl::weak_ptr<uobject>& target) override { apply(target, true); }
    void execute_detach(const gtl::weak_ptr<uobject>& target) override { apply(target, false); }

protected:
    virtual void set(human& body, bool on) const = 0;

private:
    void apply(const gtl::weak_ptr<uobject>& target, bool on);
};

class action_scripted_fire final : public human_switch {
protected:
    void set(human& body, bool on) const override;
};

class action_freegun final : public human_switch {
protected:
    void set(human& body, bool on) const override;
};

class action_animated_gunmode final : public human_switch {
protected:
    void set(human& body, bool on) const override;
};

} // namespace vs
