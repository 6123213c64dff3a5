// The aqua female on the coast (out of the water after a jump at her
// enemy): what she does next by the enemy's distance and bearing, the
// whistle's test, and the ends of her target actions.

#include <cmath>

#include "ai/scripts/ai_script.h"
#include "core/math/urandom.h"
#include "game/monsters/aqua/aqua_female.h"
#include "game/monsters/aqua/aqua_female_brain_unit.h"

namespace {

// Metres. Under 2.5 the choice is to strike or leave; from 14 on there is no spit.
constexpr float near_coast = 2.5f, far_coast = 14.0f;

struct action_names {
    str_shared attack{"coast_attack"}, fall{"coast_fall_in_water"}, ground{"coast_goto_ground"},
        sputum{"coast_sputum"}, wisle{"coast_wisle"}, water_sputum{"water_sputum"},
        surface_sputum{"surface_sputum"}, reset{"reset"};
};

// The table is built on the first call and lives to the program's end, so coast_action_name can
// hand out references into it.
const action_names& coast_names()
{
    static const action_names table;
    return table;
}

float length(const _vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

aqua_female_brain_unit::coast_choice aqua_female_brain_unit::choose_coast(float d, float c, float u, bool early,
                                                                         bool whistled, bool cant_exit)
{
    const coast_choice leave = cant_exit ? coast_fall_in_water : coast_goto_ground;
    if (d < near_coast) {
        if (c >= cos_45)
            return coast_attack;
        return u > 0.5f ? coast_fall_in_water : leave;
    }
    if (d < far_coast && c >= cos_45) {
        if (early)
            return u < 0.66f ? coast_sputum : coast_wisle;
        if (u < 0.25f)
            return coast_sputum;
        // With no way onto the surface this quarter goes to the spit, which then covers every draw
        // below 0.5.
        if (u < 0.5f)
            return cant_exit ? coast_sputum : coast_goto_ground;
        return u < 0.75f ? coast_fall_in_water : coast_wisle;
    }
    // Reached from 14 m on, or from 2.5 m on with the enemy off to the side. Before a whistle the
    // limit is 0, so no draw falls in; after one, 0.1 falls, 0.3 goes to the ground (whistles if
    // barred) and 0.7 whistles.
    if (u < (whistled ? 0.25f : 0.0f))
        return coast_fall_in_water;
    if (u < 0.5f && !cant_exit)
        return coast_goto_ground;
    return coast_wisle;
}

const str_shared& aqua_female_brain_unit::coast_action_name(coast_choice choice)
{
    const action_names& n = coast_names();
    switch (choice) {
    case coast_attack:
        return n.attack;
    case coast_fall_in_water:
        return n.fall;
    case coast_goto_ground:
        return n.ground;
    case coast_sputum:
        return n.sputum;
    default:
        return n.wisle;
    }
}

float aqua_female_brain_unit::yaw_cosine(const _vector& head_dir, const _vector& to_enemy)
{
    // Height is ignored. A vector with no horizontal part counts as yaw 0, the +z direction.
    const auto yaw = [](const _vector& v) { return v.x == 0 && v.z == 0 ? 0.0f : std::atan2(v.x, v.z); };
    return std::cos(yaw(head_dir) - yaw(to_enemy));
}

// Not a plain query: a call on the coast uses up a draw and may switch the shell on or mark the
// whistle, so call it once per decision.
str_shared aqua_female_brain_unit::coast_action()
{
    aqua_female* body = object();
    if (!coast || !body)
        return {};
    const _vector head = body->head_position();
    const _vector to = {enemy_pos.x - head.x, enemy_pos.y - head.y, enemy_pos.z - head.z, 0};
    const float d = length(to);
    const _vector dir = body->head_direction();
    // A zero distance or direction gives 0, which avoids the division and, being below cos_45,
    // rules out the attack.
    const float c = d > 0 && length(dir) > 0
                        ? (dir.x * to.x + dir.y * to.y + dir.z * to.z) / (d * length(dir))
                        : 0.0f;
    const coast_choice choice =
        choose_coast(d, c, urandom::primary.unit(), clock_now() < coast_timer, wisle_done, cant_exit_to_surf);
    if (choice == coast_attack)
        body->add_shell().add_shell_active(1, body);
    if (choice == coast_wisle)
        wisle_done = true;
    return coast_action_name(choice);
}

bool aqua_female_brain_unit::whistle_test()
{
    aqua_female* body = object();
    uobject* foe = enemy.get();
    if (!body || !foe || !foe->dcast_base_npc() || clock_now() < wisle_timer)
        return false;
    const aqua_female::static_params& p = body->aqua_params();
    const _vector from = body->head_position(), at = foe->head_position();
    const _vector to = {at.x - from.x, at.y - from.y, at.z - from.z, 0};
    // The draw stands last, so it is used up only when angle and distance pass. A failed test
    // leaves the timer alone and may be repeated at once.
    if (yaw_cosine(body->head_direction(), to) < p.wisle_angle || length(to) < p.wisle_dist ||
        urandom::primary.unit() > p.wisle_prob)
        return false;
    wisle_timer = std::max(wisle_timer, ai::deadline(clock_now(), p.wisle_cooldown));
    return true;
}

void aqua_female_brain_unit::start_current_action(const str_shared& action)
{
    if (current_action.name == action)
        cur_action(coast_names().reset, 0, 0, 0);
    target_action = action;
    cur_action(action, 1, 1, 0);
}

int aqua_female_brain_unit::target_action_run(base_task& task, const str_shared& action)
{
    aqua_female* body = object();
    const action_names& n = coast_names();
    const bool spit = action == n.water_sputum || action == n.surface_sputum || action == n.sputum;
    // A spit ends when the body's sputum_state is back at none; other actions end by
    // action_finished.
    if (!body || (spit ? body->sputum_state != aqua_female::sputum_none : !action_finished(action)))
        return 0;
    // This bit makes select_aqua_script turn from the spit to hiding.
    if (action == n.water_sputum)
        preconds.set(ai::precond_aqua_monster_hide);
    if (action == n.attack)
        body->add_shell().add_shell_active(0, body);
    // Both ways off the coast must drop the flag and the bit together; with the bit left set,
    // select_aqua_script would pick the coast script again.
    if (action == n.ground || action == n.fall) {
        coast = cant_exit_to_surf = false;
        preconds.reset(ai::precond_aqua_female_coast);
    }
    if (action == n.fall) {
        // With hide_request set, part_wait_for_movement_run breaks off on damage instead of on an
        // accessible enemy.
        body->hide_request = true;
        body->on_climb_fall_in_water();
        am_state(am_water);
    }
    return on_part_completed(task, false);
}
