// The small aqua male brain's answer to hits: by medium a climb crit, a
// water crit, or on land the explosion and overpower reactions, the mouth
// crit and the body crit.

#include "ai/ai_animation.h"
#include "ai/ai_types.h"
#include "animation/skeleton/skeleton.h"
#include "game/monsters/aqua/aqua_male_small.h"
#include "game/monsters/aqua/aqua_male_small_brain_unit.h"
#include "game/name_tables.h"
#include "vEdiroz/game/igame.h"

// Sets the flag that the climb and water handlers read as permission to start a crit, and stamps
// the time from which on_hit_in_water measures its pause between crits. When on_hit turns an
// overpower into heavy damage it sets the flag alone, so that path leaves the stamp as it was.
void aqua_male_small_brain_unit::register_heavy_damage()
{
    preconds.set(ai::precond_heavy_damage);
    heavy_damage_time = clock_now();
}

// Matches by name through the model's skeleton. A missing body, skeleton or model, an index past
// the bone table and an empty name all give false, so an unset bone name in the parameters matches
// no bone.
bool aqua_male_small_brain_unit::bone_named(u16 bone, const str_shared& name) const
{
    const aqua_male_small* body = small_object();
    const uskeleton::skeleton* bones = body ? const_cast<aqua_male_small*>(body)->skeleton() : nullptr;
    const uskeleton::skeleton_value* def = bones && bones->model ? bones->model->skeleton.get() : nullptr;
    return def && bone < def->bones.size() && name.size() > 0 && def->bones[bone].name == name;
}

bool aqua_male_small_brain_unit::on_normal_crit_bone(u16 bone) const
{
    const aqua_male_small* body = small_object();
    if (!body)
        return false;
    for (const str_shared& name : body->small_params().aqua.normal_crit_bones)
        if (bone_named(bone, name))
            return true;
    return false;
}

// Needs a body, which on_hit has checked. The thresholds are compared with the accumulated head
// and body deltas, not with the power of this hit; a flag that is already set skips them.
void aqua_male_small_brain_unit::on_hit_climbing(const hit_info& h, float threshold)
{
    (void)h;
    aqua_male_small& body = *small_object();
    if (!preconds.test(ai::precond_heavy_damage) && !body.climb_crit &&
        (body.head_health_delta >= body.small_params().aqua.climb_crit_head_health ||
         body.body_health_delta >= threshold))
        register_heavy_damage();
    if (!preconds.test(ai::precond_heavy_damage))
        return;
    body.crit_taken = true;
    body.clear_deltas();
    // Set before the turn below: on_hit drops hits on a body climbing into the water unless
    // climb_crit is set.
    body.climb_crit = true;
    // A crit on the way out of the water sends the body back in. The qualified call runs the base
    // climb, not this class's override.
    if (body.climb_mode == aqua_monster_params::climb_out_of_water)
        body.aqua_monster_params::climb(aqua_monster_params::climb_into_water);
    animation.stop(1);
}

void aqua_male_small_brain_unit::on_hit_in_water(float threshold, u32 recrit)
{
    aqua_male_small& body = *small_object();
    // With a recrit of 3000 and a stamp of 10000, a hit at 12000 registers nothing new and one at
    // 13000 can.
    const bool recrit_passed = clock_now() - heavy_damage_time >= recrit;
    if (!preconds.test(ai::precond_heavy_damage) && recrit_passed &&
        (body.head_health_delta >= body.small_params().aqua.water_crit_head_health ||
         body.body_health_delta >= threshold))
        register_heavy_damage();
    if (!preconds.test(ai::precond_heavy_damage))
        return;
    body.crit_taken = true;
    body.clear_deltas();
    write_param(::params()->crit_type, enemy_is_accessible() ? 0.0f : 2.0f);
}

void aqua_male_small_brain_unit::start_body_crit()
{
    const aqua_male_small* body = small_object();
    const u32 t = clock_now();
    // Only the first crit of a running cooldown sets crit_time; later ones just move the deadline.
    if (!crit_cooldown_started())
        crit_time = t;
    crit_cooldown = ai::deadline(t, body ? body->monster_params().crit_cooldown : 0);
    preconds.set(ai::precond_crit);
    preconds.reset(ai::precond_heavy_damage);
}

void aqua_male_small_brain_unit::on_hit_on_surface(const hit_info& h)
{
    aqua_male_small& body = *small_object();
    const bool busy = overpower_task.is_active();
    if (h.has(hit_info::explosion)) {
        preconds.reset(ai::precond_heavy_damage);
        preconds.reset(ai::precond_overpower);
        preconds.reset(ai::precond_overpower_clamp);
        preconds.set(ai::precond_explosion_crit);
        return;
    }
    // A pending overpower takes the whole hit. If the overpower task is already running, the new
    // request is dropped instead of being queued.
    if (preconds.test(ai::precond_overpower)) {
        if (busy) {
            preconds.reset(ai::precond_overpower);
            preconds.reset(ai::precond_overpower_clamp);
        }
        return;
    }
    const bool mouth = bone_named(h.bone, body.small_params().normal_mouth_crit_bone);
    if (!mouth && busy)
        return;
    const u32 t = clock_now();
    // The window is half open: with a timer of 5000 and an allowed time of 8000, hits at 5000 to
    // 7999 count and one at 8000 does not. A mouth hit outside it is still tried as a normal crit
    // bone below.
    if (mouth && t < body.normal_mouth_crit_allowed && t >= body.normal_mouth_crit_timer && !body.mouth_crit_pending) {
        preconds.reset(ai::precond_overpower);
        preconds.reset(ai::precond_overpower_clamp);
        register_heavy_damage();
        body.mouth_crit_pending = true;
        body.normal_mouth_crit_timer =
            std::max(body.normal_mouth_crit_timer, ai::deadline(t, body.small_params().normal_mouth_crit_cooldown));
    } else if (on_normal_crit_bone(h.bone)) {
        // During a sprint a crit bone changes nothing, and a heavy damage flag stays as it was.
        if (!sprinting()) {
            if (restart_cooldown())
                start_body_crit();
            else
                preconds.reset(ai::precond_heavy_damage);
        }
    } else {
        preconds.reset(ai::precond_heavy_damage);
    }
    if (preconds.test(ai::precond_see_threat))
        write_param(::params()->crit_type, mouth ? 1.01f : -0.01f);
}

void aqua_male_small_brain_unit::on_hit(const hit_info& h)
{
    aqua_male_base_brain_unit::on_hit(h);
    aqua_male_small* body = small_object();
    const uobject* by = const_cast<hit_info&>(h).initiator.get();
    if (!body || !by || !by->is_alive() || body->is_friend(by))
        return;
    // A body hit of 0.04 stops here, while a headshot passes with any power.
    if (!body->is_headshot(h.bone) && h.power < aqua_male_small::least_crit_damage)
        return;
    if (body->climb_mode == aqua_monster_params::climb_into_water && !body->climb_crit) {
        preconds.reset(ai::precond_heavy_damage);
        preconds.reset(ai::precond_overpower);
        return;
    }
    igame::damage_limits limits;
    if (g_game)
        g_game->damage_limits_at(body->damage_handle_preset_id(), limits);
    // The overpower task cannot be active in water or on a climb, so the request becomes heavy
    // damage, which those handlers answer without testing their thresholds.
    if ((water() || climb()) && preconds.test(ai::precond_overpower)) {
        preconds.reset(ai::precond_overpower);
        preconds.set(ai::precond_heavy_damage);
    }
    // The climb is tested first, so it decides when both states hold.
    if (climb())
        on_hit_climbing(h, limits.crit_damage);
    else if (water())
        on_hit_in_water(limits.crit_damage, limits.crit_cooldown);
    else
        on_hit_on_surface(h);
}
