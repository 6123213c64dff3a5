/*
 * Overrides one outcome of the monster's script translation. trans_script gathers the facts from
 * the brain, the level and the view into a situation, and answer decides from those values alone,
 * without touching the game.
 */
#include "game/monsters/big_mother/big_mother_scripted_task.h"

#include "game/monsters/monster_brain_unit.h"
#include "vEdiroz/level/igame_level.h"

namespace {

bool asks_to_fight(ai::scripts requested)
{
    return requested == ai::scr_chase_enemy || requested == ai::scr_combat_face_wait ||
           requested == ai::scr_combat_face;
}

float squared_distance(const _vector& a, const _vec3<float>& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

ai::scripts big_mother_scripted_task::answer(ai::scripts requested, const situation& now)
{
    // The monster's choice stands unless all three hold: a live enemy, a chase or face request,
    // and a choice of holding aloof off the map.
    if (!now.live_enemy || !asks_to_fight(requested) || now.monster_choice != ai::scr_hold_aloof_not_on_map)
        return now.monster_choice;
    if (now.player_off_map)
        return ai::scr_hold_aloof_not_on_map;
    // A chase request skips this test and goes on to the range checks.
    if (requested != ai::scr_chase_enemy && now.too_close)
        return ai::scr_monster_get_melee_conds;
    if (!now.too_far)
        return ai::scr_monster_chase_enemy;
    // The margin widens the reach, and squares are compared to spare a root. At melee distance 2
    // the reach is 2.05 and its square 4.2025: a player 2.03 away (4.1209) gets melee, one 2.1
    // away (4.41) a chase.
    const float reach = now.melee_dist + 0.05f;
    return now.player_dist2 < reach * reach ? ai::scr_monster_get_melee_conds : ai::scr_monster_chase_enemy;
}

ai::scripts big_mother_scripted_task::trans_script(ai::scripts requested) const
{
    situation now;
    now.monster_choice = monster_scripted_task::trans_script(requested);
    const monster_brain_unit* brain = brains();
    if (!brain)
        return now.monster_choice;
    now.live_enemy = brain->live_enemy() != nullptr;
    const uobject* player = g_level ? g_level->player() : nullptr;
    const base_brain_unit* player_brain = player ? player->base_brains() : nullptr;
    now.player_off_map = player_brain && player_brain->off_map();
    now.too_close = brain->preconds.test(ai::precond_too_close_to_attack);
    now.too_far = brain->preconds.test(ai::precond_too_far_to_attack);
    // The player's place as the brain's view took it: this runs on the
    // brain's worker while the player moves.
    const sighted_object* seen = brain->view().at(brain->view().player);
    // Without a sighting the distance keeps its huge default, which can never fall within reach.
    if (seen && object()) {
        now.player_dist2 = squared_distance(object()->xform.c, seen->position);
        now.melee_dist = brain->optimal_melee_dist(seen->object);
    }
    return answer(requested, now);
}
