// The multiplayer cover evaluators: respawn covers rated by their
// distances to friends and enemies, and the forced choice when none rates.

#include <algorithm>
#include <cmath>

#include "ai/cover/cover_evaluator.h"
#include "ai/cover/cover_local.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/math/urandom.h"

namespace {

using ucover::clamp01;

// Where x lies in the window, 0 at its low end; 0 for an empty window.
float along(float x, float low, float high)
{
    // The result is not clamped: in a 10 to 30 window, 15 gives 0.25 and 40 gives 1.5. The
    // calc_rate methods clamp it themselves, the forced choices use it raw. The comparison also
    // keeps an empty window from dividing by zero.
    return high > low ? (x - low) / (high - low) : 0.0f;
}

bool negligible(float v)
{
    // Tests both sides of zero, so a clearly negative rate still counts as a rate.
    return std::fabs(v) < 1e-7f;
}

} // namespace

// ---- the common state ----------------------------------------------------------------------------

void ai_cover_evaluator_mp::load_dynamic(u_archive& in)
{
    friend_bonus = in.r_fp32(0, "friend_bonus");
    min_friend_dist = in.r_fp32(0, "min_friend_dist");
    max_friend_dist = in.r_fp32(0, "max_friend_dist");
    enemy_bonus = in.r_fp32(0, "enemy_bonus");
    min_enemy_dist = in.r_fp32(0, "min_enemy_dist");
    max_enemy_dist = in.r_fp32(0, "max_enemy_dist");
    // Only the name is stored here. group_index changes when init looks the name up, so a newly
    // loaded group takes effect with the next init.
    cover_group = archive_fields::r_reference(in, 0, "cover_group", "choose, stringz");
    result_deviation = in.r_fp32(0, "result_deviation");
}

void ai_cover_evaluator_mp::save_dynamic(u_archive& out) const
{
    out.w_fp32(0, "friend_bonus", "fp32", friend_bonus);
    out.w_fp32(0, "min_friend_dist", "fp32", min_friend_dist);
    out.w_fp32(0, "max_friend_dist", "fp32", max_friend_dist);
    out.w_fp32(0, "enemy_bonus", "fp32", enemy_bonus);
    out.w_fp32(0, "min_enemy_dist", "fp32", min_enemy_dist);
    out.w_fp32(0, "max_enemy_dist", "fp32", max_enemy_dist);
    out.w_str(0, "cover_group", "choose, stringz", cover_group);
    out.w_fp32(0, "result_deviation", "fp32", result_deviation);
}

// Starts a new search with `with` as the friends and `against` as the enemies. The target and the
// distance window of the base class are left as they were.
void ai_cover_evaluator_mp::init(int use_group, uobject* owner, const _vector& at, const _vector* with,
                                 u32 with_count, const _vector* against, u32 against_count)
{
    option = use_group;
    npc = owner;
    point = at;
    // A null array counts as empty, so the copy below reads nothing from it; 40 friends are cut to
    // the first 32.
    friend_count = with ? std::min(with_count, max_positions) : 0;
    enemy_count = against ? std::min(against_count, max_positions) : 0;
    std::copy(with, with + friend_count, friends);
    std::copy(against, against + enemy_count, enemies);
    group_index = ucover_manager->cover_group_id(cover_group);
    // The remembered distances need no reset, because they are read only while m_forced is set.
    m_forced = false;
}

bool ai_cover_evaluator_mp::passes_group(const ucover::cover& item) const
{
    // A cover belongs to up to two groups and one match is enough: group 3 passes a cover with
    // group0 7 and group1 3.
    return group_index == ucover::cover::no_group || group_index == item.group0 || group_index == item.group1;
}

float ai_cover_evaluator_mp::noise() const
{
    // A deviation below 1e-7, negative ones included, gives 0 and takes no draw from the game's
    // random sequence.
    return result_deviation >= 1e-7f ? result_deviation * (float(urandom::game.draw()) / 32767.0f) : 0.0f;
}

float ai_cover_evaluator_mp::distance(const ucover::cover& item, const _vector& at)
{
    const float x = item.position.x - at.x, y = item.position.y - at.y, z = item.position.z - at.z;
    return std::sqrt(x * x + y * y + z * z);
}

void ai_cover_evaluator_mp::spread(const ucover::cover& item, const _vector* at, u32 count, float& near, float& far)
{
    // With no positions these start values stay, near above far; band then answers 5 for a window
    // whose high end is an ordinary distance.
    near = 3.4028235e38f;
    far = 0;
    for (u32 i = 0; i < count; ++i) {
        const float d = distance(item, at[i]);
        near = std::min(near, d);
        far = std::max(far, d);
    }
}

// The order of the tests matters, since the codes index the rows and columns of the ops tables.
// For a 10 to 30 window: (5, 40) is 0, (5, 8) is 1, (5, 20) is 2, (12, 20) is 3, (12, 40) is 4 and
// (35, 50) is 5.
u32 ai_cover_evaluator_mp::band(float near, float far, float low, float high)
{
    if (near < low)
        return far < low ? 1 : (far > high ? 0 : 2);
    if (near > high)
        return 5;
    // A far distance equal to the high end falls into band 4 here, while with near below the
    // window it still falls into band 2.
    return far < high ? 3 : 4;
}

// Called for one cover after another, it returns true when this cover has an enemy farther away
// than any seen so far in the search, so the last accepted cover is the choice. With no enemies
// each cover is accepted and `value` is not written.
bool ai_cover_evaluator_mp::forced_cover(const ucover::cover& item, float& value)
{
    bool replaced = false;
    for (u32 i = 0; i < enemy_count; ++i) {
        const float d = distance(item, enemies[i]);
        const float squared = d * d;
        // m_forced_far holds a squared distance here, unlike in the overrides below, which store
        // plain ones. With enemies at 10 and 20 the first cover leaves 400; a later cover whose
        // farthest enemy is at 15 gives 225 and is refused.
        if (!m_forced || squared > m_forced_far) {
            m_forced = true;
            m_forced_far = squared;
            value = along(squared, min_enemy_dist, max_enemy_dist);
            replaced = true;
        }
    }
    return enemy_count == 0 || replaced;
}

// ---- mp_near ---------------------------------------------------------------------------------------

void ai_cover_evaluator_mp_near::load_dynamic(u_archive& in)
{
    ai_cover_evaluator_mp::load_dynamic(in);
    group_bonus = in.r_fp32(0, "group_bonus");
    min_group_dist = in.r_fp32(0, "min_group_dist");
    max_group_dist = in.r_fp32(0, "max_group_dist");
}

void ai_cover_evaluator_mp_near::save_dynamic(u_archive& out) const
{
    ai_cover_evaluator_mp::save_dynamic(out);
    out.w_fp32(0, "group_bonus", "fp32", group_bonus);
    out.w_fp32(0, "min_group_dist", "fp32", min_group_dist);
    out.w_fp32(0, "max_group_dist", "fp32", max_group_dist);
}

void ai_cover_evaluator_mp_near::init(int use_group, uobject* owner, const _vector& at, const _vector* with,
                                      u32 with_count, const _vector* against, u32 against_count)
{
    ai_cover_evaluator_mp::init(use_group, owner, at, with, with_count, against, against_count);
    // This flag belongs to one search like m_forced, so it has to be cleared together with it.
    m_has_enemy_distance = false;
}

bool ai_cover_evaluator_mp_near::calc_rate(const ucover::cover& item, float& rate)
{
    // Set before any test, so a refused cover leaves 0 in `rate`. The result adds the best friend
    // term, the optional group term and the lowest enemy term.
    rate = 0;
    if (!passes_group(item))
        return false;
    float e = 0;
    for (u32 i = 0; i < friend_count; ++i) {
        // Nearer friends give more: at 15 in a 10 to 30 window with a bonus of 4 the term is (1 -
        // 0.25) * 4 = 3.
        const float term = (1 - clamp01(along(distance(item, friends[i]), min_friend_dist, max_friend_dist))) *
                           friend_bonus;
        // The first term is taken as it is; comparing it with the initial 0 would lose the
        // negative terms of a negative bonus.
        e = i == 0 ? term : std::max(e, term);
    }
    // The option is init's use_group; the group term rates closeness to the search point, not to
    // the friends.
    if (option != 0)
        e += (1 - clamp01(along(distance(item, point), min_group_dist, max_group_dist))) * group_bonus;
    float nearest = 0;
    bool taken = false;
    for (u32 i = 0; i < enemy_count; ++i) {
        const float d = distance(item, enemies[i]);
        // One enemy too close refuses the cover, whatever the friend and group terms have added.
        if (d < min_enemy_dist)
            return false;
        if (d > max_enemy_dist)
            break;
        const float term = clamp01(along(d, min_enemy_dist, max_enemy_dist)) * enemy_bonus;
        nearest = taken ? std::min(nearest, term) : term;
        taken = true;
    }
    if (taken)
        e += nearest;
    if (negligible(e))
        return false;
    // The noise comes after the test for zero, so it cannot turn a cover without a rate into a
    // rated one.
    rate = e + noise();
    return true;
}

// Decides whether this cover replaces the one remembered from earlier calls of the same search;
// `value` is written only when it does.
bool ai_cover_evaluator_mp_near::forced_cover(const ucover::cover& item, float& value)
{
    if (friend_count == 0 && enemy_count == 0) {
        value = 0;
        return true;
    }
    // The row is the band of the remembered cover and the column the band of this one, both
    // against the friend window; the entry picks the case in the switch. ops[3][3] is 3, the wider
    // spread: 11 to 25 replaces 12 to 20, as 8 <= 14.
    static constexpr u8 ops[6][6] = {{4, 2, 0, 1, 2, 2}, {1, 0, 0, 1, 2, 2}, {1, 0, 0, 1, 2, 2},
                                     {2, 2, 2, 3, 2, 2}, {1, 1, 1, 1, 0, 2}, {1, 1, 1, 1, 1, 0}};
    float near = 0, far = 0, enemy_near = 0, enemy_far = 0;
    spread(item, friends, friend_count, near, far);
    spread(item, enemies, enemy_count, enemy_near, enemy_far);
    const u32 candidate = band(near, far, min_friend_dist, max_friend_dist);
    bool accepted = true;
    if (m_forced) {
        switch (ops[band(m_forced_near, m_forced_far, min_friend_dist, max_friend_dist)][candidate]) {
        // Equal distances go to the newer cover here, while mp_dm keeps the remembered one on a
        // tie.
        case 0: accepted = near <= m_forced_near; break;
        case 1: accepted = true; break;
        case 2: accepted = false; break;
        case 3: accepted = m_forced_far - m_forced_near <= far - near; break;
        default: accepted = m_forced_far - m_forced_near >= far - near; break;
        }
    }
    if (accepted && !m_has_enemy_distance)
        accepted = candidate >= 1 && candidate <= 3 && enemy_near == min_enemy_dist;
    if (!accepted)
        return false;
    // The remembered distances change only on acceptance, so a refused cover does not affect later
    // comparisons.
    m_forced = true;
    m_forced_near = near, m_forced_far = far;
    m_has_enemy_distance = true;
    // (near - max friend) over the friend window, less (max enemy - t) over
    // the enemy window.
    value = (along(near, min_friend_dist, max_friend_dist) - 1.0f) -
            (1.0f - along(enemy_near, min_enemy_dist, max_enemy_dist));
    return true;
}

// ---- mp_far, mp_dm, mp_equidistant -------------------------------------------------------------

bool ai_cover_evaluator_mp_far::calc_rate(const ucover::cover& item, float& rate)
{
    rate = 0;
    if (!passes_group(item))
        return false;
    float value = 0;
    bool any = false;
    const auto take = [&](float term) {
        // The lowest term over friends and enemies decides. In 10 to 30 windows, a friend at 20
        // with bonus 4 gives 2 and an enemy at 15 with bonus 6 gives 1.5, so the value is 1.5.
        value = any ? std::min(value, term) : term;
        any = true;
    };
    for (u32 i = 0; i < friend_count; ++i)
        take(clamp01(along(distance(item, friends[i]), min_friend_dist, max_friend_dist)) * friend_bonus);
    for (u32 i = 0; i < enemy_count; ++i)
        take(clamp01(along(distance(item, enemies[i]), min_enemy_dist, max_enemy_dist)) * enemy_bonus);
    // With positive bonuses, one friend or enemy at or below the low end of its window makes the
    // value 0 and refuses the cover, as does having no positions at all.
    if (negligible(value))
        return false;
    rate = value + noise();
    return true;
}

bool ai_cover_evaluator_mp_dm::calc_rate(const ucover::cover& item, float& rate)
{
    rate = 0;
    if (!passes_group(item))
        return false;
    float value = 0;
    for (u32 i = 0; i < enemy_count; ++i) {
        const float d = distance(item, enemies[i]);
        if (d < min_enemy_dist)
            return false;
        // Nearer enemies give more and the lowest term counts, so with a positive bonus the
        // farthest enemy decides. Enemies at 15 and 25 in a 10 to 30 window with bonus 8 give 6
        // and 2, hence 2; one at 30 or beyond gives 0 and refuses the cover.
        const float term = (1 - clamp01(along(d, min_enemy_dist, max_enemy_dist))) * enemy_bonus;
        value = i == 0 ? term : std::min(value, term);
    }
    if (negligible(value))
        return false;
    rate = value + noise();
    return true;
}

bool ai_cover_evaluator_mp_dm::forced_cover(const ucover::cover& item, float& value)
{
    if (enemy_count == 0) {
        value = 0;
        return true;
    }
    // Indexed as in mp_near, remembered band first, but with bands taken against the enemy window;
    // the codes also select other rules than there.
    static constexpr u8 ops[6][6] = {{0, 0, 0, 1, 1, 1}, {0, 0, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1},
                                     {2, 2, 2, 3, 2, 2}, {2, 2, 2, 1, 0, 0}, {2, 2, 2, 1, 0, 0}};
    float near = 0, far = 0;
    spread(item, enemies, enemy_count, near, far);
    bool accepted = true;
    if (m_forced) {
        const u32 remembered = band(m_forced_near, m_forced_far, min_enemy_dist, max_enemy_dist);
        switch (ops[remembered][band(near, far, min_enemy_dist, max_enemy_dist)]) {
        case 0: accepted = near > m_forced_near; break;
        case 1: accepted = true; break;
        case 2: accepted = false; break;
        default: accepted = far - near > m_forced_far - m_forced_near; break;
        }
    }
    if (!accepted)
        return false;
    m_forced = true;
    m_forced_near = near, m_forced_far = far;
    // Below the window the value is negative: near 5 with a minimum of 10 gives -0.5. Inside 10 to
    // 30 it falls from 1 to 0, so 20 gives 0.5, and beyond 30 it turns negative again.
    if (near < min_enemy_dist)
        value = min_enemy_dist != 0 ? (near - min_enemy_dist) / min_enemy_dist : 0.0f;
    else
        value = max_enemy_dist > min_enemy_dist ? (max_enemy_dist - near) / (max_enemy_dist - min_enemy_dist) : 0.0f;
    return true;
}

void ai_cover_evaluator_mp_equidistant::load_dynamic(u_archive& in)
{
    // The base loader is not called, so the bonuses and windows keep their values; calc_rate here
    // does not use them.
    cover_group = archive_fields::r_reference(in, 0, "cover_group", "choose, stringz");
    result_deviation = in.r_fp32(0, "result_deviation");
}

void ai_cover_evaluator_mp_equidistant::save_dynamic(u_archive& out) const
{
    out.w_str(0, "cover_group", "choose, stringz", cover_group);
    out.w_fp32(0, "result_deviation", "fp32", result_deviation);
}

bool ai_cover_evaluator_mp_equidistant::calc_rate(const ucover::cover& item, float& rate)
{
    rate = 0;
    // A single position has nothing to be compared with, so at least two are needed, friends and
    // enemies counted together.
    if (!passes_group(item) || friend_count + enemy_count <= 1)
        return false;
    float sum = 0, low = 3.4028235e38f, high = 0;
    const auto take = [&](const _vector& at) {
        const float d = distance(item, at);
        sum += d;
        low = std::min(low, d);
        high = std::max(high, d);
    };
    for (u32 i = 0; i < friend_count; ++i)
        take(friends[i]);
    for (u32 i = 0; i < enemy_count; ++i)
        take(enemies[i]);
    const float mean = sum / float(friend_count + enemy_count);
    // The closer the distances lie to their mean, the higher the value: 10, 20, 30 give 1 + 1 = 2,
    // while 18, 20, 22 give 5 + 5 = 10.
    float value = 10.0f / (high - mean) + 10.0f / (mean - low);
    // Identical distances divide by zero. The negated comparison catches NaN as well as infinity,
    // and the 0 then refuses the cover.
    if (!(std::fabs(value) < 1.7014117e38f))
        value = 0;
    if (negligible(value))
        return false;
    rate = value + noise();
    return true;
}
