/*
 * Scores one candidate cover at a time, adding a random draw, a distance term and a facing term
 * into one rate. rate_it runs through the refusals, lets from_female or from_target add its terms
 * by the sign of b, then takes off the penalties for recently found covers. The npc, the window
 * and the weights are state on the instance, so they must be set before a search rates its first
 * cover.
 */
#include "game/monsters/ziruver_female/ziruver_cover_evaluator.h"

#include <cfloat>

#include "core/fs/compression.h"
#include "core/math/urandom.h"
#include "game/monsters/ziruver_female/ziruver_female.h"
#include "game/monsters/ziruver_female/ziruver_female_brain_unit.h"

namespace {

// Past this largest distance the distance term is a ramp over the window.
constexpr float ramp_from = 0.1f;
constexpr float bonus_reach = 1.0f;
constexpr float near_bonus = 100.0f;
constexpr float last_found_penalty = 200.0f, prev_found_penalty = 100.0f;

float facing_dot(const _vector& v, const _vec3<float>& n)
{
    return v.x * n.x + v.y * n.y + v.z * n.z;
}

} // namespace

ziruver_cover_evaluator& ziruver_cover_evaluator::shared()
{
    static thread_local ziruver_cover_evaluator instance = [] {
        ziruver_cover_evaluator made;
        made.min_distance = made.max_distance = -FLT_MAX;
        return made;
    }();
    return instance;
}

ziruver_female_brain_unit* ziruver_cover_evaluator::brain() const
{
    ziruver_female* female = npc ? npc->dcast_ziruver_female() : nullptr;
    return female ? female->brain() : nullptr;
}

bool ziruver_cover_evaluator::leads_up(const ucover::cover& item)
{
    ucover::manager& covers = *ucover_manager;
    // The walk ends at the first link that starts at another cover, so it relies on the links of
    // one cover lying side by side.
    for (const ucover::link* l = covers.find_link(item);
         l != covers.links.end() && l->from.object_nolink().get() == &item; ++l) {
        const ucover::cover* to = l->to.object_nolink().get();
        const u8 kind = to ? ziruver_female_brain_unit::kind_of(*to) : 0;
        if (kind == ziruver_female_brain_unit::wall_cover || kind == ziruver_female_brain_unit::ceiling_cover)
            return true;
    }
    return false;
}

bool ziruver_cover_evaluator::from_female(const ucover::cover& item, float& rate) const
{
    const _vector at = npc->xform.c;
    const _vector e = {item.position.x - at.x, item.position.y - at.y, item.position.z - at.z, 0};
    const float e2 = e.x * e.x + e.y * e.y + e.z * e.z;
    const float low2 = min_distance * min_distance, high2 = max_distance * max_distance;
    if (e2 < low2 || (max_distance > 0 && e2 > high2))
        return false;
    // With a = -1 and a window of 0 to 10 m, a cover 5 m off gets -(100 - 25) / 100 = -0.75 and
    // one at 10 m gets 0. Without a window the same a gives plain e2, which has no upper bound.
    const float t = max_distance > ramp_from ? a * (high2 - e2) / (high2 - low2) : -(a * e2);
    // e keeps its length, so the facing term grows with the distance as well as with the angle.
    rate += t - b * facing_dot(e, compression::decompress::normal(item.direction));
    if (e2 < bonus_reach)
        rate += near_bonus;
    return true;
}

void ziruver_cover_evaluator::from_target(const ucover::cover& item, const _vector& direction, float distance,
                                          float& rate) const
{
    const float t = max_distance > min_distance ? (max_distance - distance) * a / (max_distance - min_distance)
                                                : -(a * distance);
    rate += b * facing_dot(direction, compression::decompress::normal(item.direction)) + t;
}

bool ziruver_cover_evaluator::rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate,
                                      int& stop)
{
    (void)stop;
    const ziruver_female_brain_unit* female = brain();
    if (!item || !female || !npc)
        return false;
    if (b >= 0 && (distance < min_distance || (max_distance > 0 && distance >= max_distance)))
        return false;
    const ucover::cover* own = female->cur_cover.get();
    if (own && own->cover_id == item->cover_id)
        return false;
    if (!npc->accessible(*item, own ? 1 : 0))
        return false;
    if (ziruver_female_brain_unit::kind_of(*item) == ziruver_female_brain_unit::ground_cover && !leads_up(*item))
        return false;
    // Overwrites whatever the caller had in rate. from_female can still refuse after this, so rate
    // means something only when the result is true.
    rate = c * urandom::primary.unit();
    if (b < 0) {
        if (!from_female(*item, rate))
            return false;
    } else {
        from_target(*item, direction, distance, rate);
    }
    // The penalties do not add up: a cover that is both the last and the previous find loses 200,
    // not 300.
    if (item->cover_id == female->last_found_cover)
        rate -= last_found_penalty;
    else if (item->cover_id == female->prev_found_cover)
        rate -= prev_found_penalty;
    return true;
}
