#pragma once
// arahind_brain_unit: the arahind's brain, a monster brain that embeds
// the light-state task (arahind_scripted_task.h) beside its default task,
// turns fast (480 degrees a second), walks no faster than the task lets
// it, forms and joins only arahind squads, and keeps the poison of its
// first hit on the player and whether light damage may play.
//
//   body.brain(std::make_unique<arahind_brain_unit>());   // arahind::_construct
//   brain->light().set_fake_lighting(true, 0.5f);        // a script's light
//
// Threads: the brain's thread; the hit hooks run on the game thread's
// deferred actions, never with the brain's update.

#include "game/monsters/arahind/arahind_scripted_task.h"
#include "game/monsters/monster_brain_unit.h"

class arahind;

class arahind_brain_unit : public monster_brain_unit {
public:
    static constexpr float turn_rate = 8.37758f;

    bool poison_present = true;
    bool crits_enabled = true;

    arahind_scripted_task& light() { return m_light; }
    const arahind_scripted_task& light() const { return m_light; }
    arahind* object() const;
    arahind_brain_unit* is_arahind_brain_unit() override { return this; }

    // The light task first, then the monster's tasks.
    void add_tasks() override;
    float max_body_ang_vel(float speed) const override { return (void)speed, turn_rate; }
    void clamp_move_speed(float& speed, float torso_yaw, float legs_yaw) const override;
    // Its light tracking (the listeners told when a light begins or
    // ends), and the graph's "stand_mode" 1 while it hides from the light.
    void update_preconds(u32 step) override;
    gtl::intrusive_ptr<brain_unit_group> create_group() override;
    bool can_be_in_group(brain_unit_group& squad) const override;
    base_group_brain_unit* is_valid_group_brain(base_group_brain_unit* group) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // Its light task runs the hide-cover script's entering of the cover
    // state (its change-state part with argument 2).
    bool die_in_hide_cover() const;
    // Every listener's lay_beg, then the damage timers reset.
    void lay_beg();
    // The light task's weak and lying, set only while it is the current
    // task.
    void weak(bool w);
    void lay(bool l);

private:
    arahind_scripted_task m_light;
};
