#pragma once
// ameba_brain_unit: the ameba's brain, a monster brain that
//
//   - holds the damage it took lately (on_hit adds a hit's power, every
//     frame takes "speed_clamp_falloff" a second off, never below 0) and
//     slows the body down by it: the speed limit is the gait's speed of
//     movement type 5 less held damage x "speed_clamp_mul_coef", never
//     above that speed and never below 0;
//   - makes the body kill itself against the first enemy it sees inside
//     "suicide_radius" (its enemy first, then the player when it treats
//     him as one), one suicide a frame, while it lives;
//   - attacks between 3 and 4 m and leads any squad;
//   - chooses its scripts through ameba_scripted_task.
//
//   body.brain(std::make_unique<ameba_brain_unit>());   // ameba::_construct
//
// Threads: the brain's frame (the game thread) and its heavy update (a
// task-pool worker) never run at once for one brain; held damage belongs
// to the frame and to on_hit, the body's hit thread, which is the game
// thread's deferred actions.

#include "game/monsters/monster_brain_unit.h"

class ameba;
struct perception_view;

class ameba_brain_unit : public monster_brain_unit {
public:
    float held_damage = 0;
    // Engine ms of the last frame; 0: none yet.
    u32 last_update = 0;

    // What is left of `held` after `elapsed_ms` at `falloff` a second.
    static float decayed(float held, u32 elapsed_ms, float falloff);
    // The speed limit of a body holding `held` damage, with `top` the
    // speed of movement type 5.
    static float speed_limit(float speed, float held, float mul_coef, float top);
    // The first enemy of `view` within `radius` of its owner, or null.
    static const sighted_object* enemy_within(const perception_view& view, float radius);

    void construct(uobject* object, ground::holder* holder) override;
    void on_frame(u32 delta) override;
    void on_hit(const hit_info& h) override;
    void clamp_move_speed(float& speed, float torso_yaw, float legs_yaw) const override;
    void load_dynamic(u_archive& in, u16 version) override;

    float attack_min_distance() const override { return 3.0f; }
    float attack_max_distance() const override { return 4.0f; }
    base_group_brain_unit* is_valid_group_brain(base_group_brain_unit* group) const override { return group; }

    ameba* object() const;
    // "movement" on the brain's voice at full volume.
    void play_movement_sound();
    // The frame's movement sound: played while the locomotion has a goal
    // and the body lives.
    void sound_movement();

private:
    void decay_held_damage(u32 now);
    void suicide_against_near_enemy();
};
