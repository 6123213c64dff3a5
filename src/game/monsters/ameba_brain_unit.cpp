/*
 * Runs the ameba's per-frame behaviour on top of the monster brain. Hits add their power to held
 * damage, each frame drains it by the time elapsed, and the speed clamp turns what is left into a
 * lower limit. The same frame looks for an enemy close enough to end the body's life against. The
 * tuning numbers come from the body's record, so without a body or a record the drain, the clamp
 * and the suicide do nothing.
 */
#include "game/monsters/ameba_brain_unit.h"

#include <algorithm>
#include <memory>

#include "game/monsters/ameba.h"
#include "game/monsters/ameba_scripted_task.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// The gait whose speed bounds the ameba's.
constexpr u8 top_movement_type = 5;

const ameba::static_params* record_of(const ameba* body)
{
    // The cast is unchecked: it relies on an ameba's params being an ameba record. A null params
    // stays null, which the callers test for.
    return body ? static_cast<const ameba::static_params*>(body->params) : nullptr;
}

float squared_distance(const _vec3<float>& a, const _vec3<float>& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

float ameba_brain_unit::decayed(float held, u32 elapsed_ms, float falloff)
{
    return std::max(held - float(elapsed_ms) / 1000.0f * falloff, 0.0f);
}

// With top 5, held 40 and coefficient 0.05 the slow-down is 2, so a speed of 4 is cut to 3 and a
// speed of 2 stays 2. Held 200 would ask for 10, which is capped at 5 and gives a limit of 0, not
// a negative one.
float ameba_brain_unit::speed_limit(float speed, float held, float mul_coef, float top)
{
    const float slow_down = std::max(std::min(held * mul_coef, top), 0.0f);
    return std::min(speed, top - slow_down);
}

const sighted_object* ameba_brain_unit::enemy_within(const perception_view& view, float radius)
{
    const u32 candidates[] = {view.enemy, view.player_is_enemy ? view.player : perception_view::none};
    for (u32 index : candidates) {
        const sighted_object* foe = view.at(index);
        if (foe && foe->object.get() && squared_distance(foe->position, view.self.position) <= radius * radius)
            return foe;
    }
    return nullptr;
}

ameba* ameba_brain_unit::object() const
{
    uobject* body = owner();
    return body ? body->dcast_ameba() : nullptr;
}

void ameba_brain_unit::construct(uobject* self, ground::holder* holder)
{
    if (!default_task())
        default_task(std::make_unique<ameba_scripted_task>());
    monster_brain_unit::construct(self, holder);
}

void ameba_brain_unit::on_frame(u32 delta)
{
    monster_brain_unit::on_frame(delta);
    sound_movement();
    decay_held_damage(engine.timing().engine_time());
    suicide_against_near_enemy();
}

void ameba_brain_unit::sound_movement()
{
    if (animation.path_manager.goaltype_value != ai::goal_none && object()->is_alive())
        play_movement_sound();
}

void ameba_brain_unit::play_movement_sound()
{
    static const str_shared movement("movement");
    voice.play(movement, false, false, false, 1.0f);
}

void ameba_brain_unit::decay_held_damage(u32 now)
{
    const ameba::static_params* record = record_of(object());
    // The difference is unsigned, so a clock that stood behind last_update would wrap to a huge
    // elapsed time and wipe the held damage at once.
    if (record && last_update != 0 && now > last_update)
        held_damage = decayed(held_damage, now - last_update, record->speed_clamp_falloff);
    last_update = now;
}

void ameba_brain_unit::suicide_against_near_enemy()
{
    ameba* body = object();
    const ameba::static_params* record = record_of(body);
    if (!record || !body->is_alive())
        return;
    if (const sighted_object* foe = enemy_within(view(), record->suicide_radius))
        body->commit_suicide(foe->object);
}

void ameba_brain_unit::on_hit(const hit_info& h)
{
    monster_brain_unit::on_hit(h);
    held_damage += h.power;
}

void ameba_brain_unit::clamp_move_speed(float& speed, float torso_yaw, float legs_yaw) const
{
    monster_brain_unit::clamp_move_speed(speed, torso_yaw, legs_yaw);
    const ameba::static_params* record = record_of(object());
    if (record)
        speed = speed_limit(speed, held_damage, record->speed_clamp_mul_coef, anim_state_speed(top_movement_type, 0));
}

void ameba_brain_unit::load_dynamic(u_archive& in, u16 version)
{
    monster_brain_unit::load_dynamic(in, version);
    // Damage held before a load must not slow the loaded body, and the drain restarts from the
    // present clock.
    held_damage = 0;
    last_update = engine.timing().engine_time();
}
