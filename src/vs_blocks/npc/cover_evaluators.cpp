/*
 * Gives every cover rating kind its searches and its level-data reading through one template. A
 * search copies the configured rating, initialises the copy with the searcher, the enemy and the
 * band, and hands its delegate to the cover manager. Loading also works on a copy and commits it
 * only on success. The construction defaults come from overloads that chain from the base kind to
 * the more special ones.
 */
#include "vs_blocks/npc/cover_evaluators.h"

#include <limits>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"

namespace vs {

void vs_cover_evaluator::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    // The order of the test matters: once the base's part has failed, read_fields is not tried,
    // and either failure gives the same single log line.
    if (in.failed() || !read_fields(in))
        rlog("!G script [%s]: damaged cover evaluator, defaults kept", dbg_script());
}

void vs_cover_evaluator::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    configured().save_dynamic(out);
}

// ---- construction defaults ---------------------------------------------------------------

void start_block_rating(ai_cover_evaluator_base& rating)
{
    // No finite distance lies below minus infinity, so as a lower bound it excludes nothing.
    rating.min_distance = -std::numeric_limits<float>::infinity();
}

void start_block_rating(ai_cover_evaluator_nearest& rating)
{
    // The cast selects the base overload; without it the call would choose this same function and
    // recurse without end.
    start_block_rating(static_cast<ai_cover_evaluator_base&>(rating));
    rating.max_distance = 0;
}

void start_block_rating(ai_cover_evaluator_mp& rating)
{
    start_block_rating(static_cast<ai_cover_evaluator_base&>(rating));
    rating.friend_bonus = 10.0f, rating.min_friend_dist = 0, rating.max_friend_dist = 10.0f;
    rating.enemy_bonus = 10.0f, rating.min_enemy_dist = 10.0f, rating.max_enemy_dist = 20.0f;
    rating.result_deviation = 1.0f;
    rating.group_index = ucover::cover::no_group;
}

void start_block_rating(ai_cover_evaluator_mp_near& rating)
{
    // Runs the whole chain first: the base's band, then the friend and enemy values, and only then
    // the group's own.
    start_block_rating(static_cast<ai_cover_evaluator_mp&>(rating));
    rating.group_bonus = 10.0f, rating.min_group_dist = 0, rating.max_group_dist = 10.0f;
}

// ---- the kinds ---------------------------------------------------------------------------

template <class rating_kind>
gtl::weak_ptr<ucover::cover> vs_cover_evaluator_of<rating_kind>::find_near(uobject* self, uobject* enemy, float low,
                                                                           float high, const _vector& point,
                                                                           float radius,
                                                                           const ucover::cover_search_params& params) const
{
    rating_kind search(rating);
    // The band form of every kind (the multiplayer kinds hide it behind
    // their respawn form).
    static_cast<ai_cover_evaluator&>(search).init(self, enemy, low, high, 0);
    // Starts empty and is returned that way if the manager puts no cover into it.
    gtl::weak_ptr<ucover::cover> found;
    ucover_manager->find_cover_near_point(found, self, point, radius, search.delegate(), params);
    return found;
}

template <class rating_kind>
bool vs_cover_evaluator_of<rating_kind>::find_best(ucover::cover_locker& locker, uobject* self, uobject* enemy,
                                                   float low, float high, const _vector& point,
                                                   const ucover::cover_search_params& params) const
{
    rating_kind search(rating);
    static_cast<ai_cover_evaluator&>(search).init(self, enemy, low, high, 0);
    (void)ucover_manager->find_cover(locker, gtl::weak_ptr<uobject>(self), self, point, search.delegate(), params);
    // Success is judged by whether the locker holds a lock after the search; the manager's own
    // return value is dropped.
    return locker.locked();
}

template <class rating_kind>
bool vs_cover_evaluator_of<rating_kind>::read_fields(u_archive& in)
{
    // The copy starts from the present rating, so whatever load_dynamic does not set keeps its
    // value, and a failure halfway discards the copy as a whole.
    rating_kind stored(rating);
    stored.load_dynamic(in);
    if (in.failed())
        return false;
    rating = stored;
    return true;
}

// The header declares these instantiations extern, so a kind added there also needs its line here,
// or its searches will not link.
template class vs_cover_evaluator_of<ai_cover_evaluator_nearest>;
template class vs_cover_evaluator_of<ai_cover_evaluator_dirrandom>;
template class vs_cover_evaluator_of<ai_cover_evaluator_nearenemy>;
template class vs_cover_evaluator_of<ai_cover_evaluator_nearplayer>;
template class vs_cover_evaluator_of<ai_cover_evaluator_hide>;
template class vs_cover_evaluator_of<ai_cover_evaluator_escape>;
template class vs_cover_evaluator_of<ai_cover_evaluator_random>;
template class vs_cover_evaluator_of<ai_cover_evaluator_mp_near>;
template class vs_cover_evaluator_of<ai_cover_evaluator_mp_far>;
template class vs_cover_evaluator_of<ai_cover_evaluator_mp_dm>;
template class vs_cover_evaluator_of<ai_cover_evaluator_mp_equidistant>;

} // namespace vs
