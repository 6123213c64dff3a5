// The brain's cover search, run on a task-pool worker by the tactical
// manager.

#include <algorithm>

#include "ai/brain/base_brain_unit.h"
#include "ai/cover/cover_evaluator.h"
#include "objects/base/uobject.h"

void base_brain_unit::mt_cover_find()
{
    (void)search_cover_near_enemy();
}

float base_brain_unit::search_cover_near_enemy()
{
    uobject* body = owner();
    uobject* foe = enemy.get();
    if (!body || !foe)
        return no_cover_weight;
    // An evaluator of its own: the shared ones may be in use on the game
    // thread meanwhile.
    ai_cover_evaluator_nearenemy rate;
    rate.init(body, foe, attack_min_distance(), std::min(attack_max_distance(), cover_search_range), 0);
    ucover::cover_search_params params;
    params.flags = ucover::cover_search_params::lock_rules;
    const _vector at = foe->xform.c;
    (void)ucover_manager->find_cover(cover_lock, gtl::weak_ptr<uobject>(body), body, {at.x, at.y, at.z, 1},
                                     rate.delegate(), params);
    cover = cover_lock.cover;
    ucover::cover* found = cover.get();
    float weight = no_cover_weight;
    int stop = 0;
    if (!found || !rate.rate_it(found, {0, 0, 0, 0}, 0, weight, stop))
        return no_cover_weight;
    return weight;
}
