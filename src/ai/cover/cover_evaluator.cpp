// The cover evaluators' rates.

#include "ai/cover/cover_evaluator.h"

#include <cmath>
#include <cstring>

#include "ai/cover/cover_local.h"
#include "animation/skeleton/ground_pos.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/math/urandom.h"
#include "objects/base/uobject.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using ucover::clamp01;

constexpr float pi = 3.14159265358979f;

float dot3(const _vector& a, const _vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float length3(const _vector& v)
{
    return std::sqrt(dot3(v, v));
}

_vector minus(const _vector& a, const _vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0};
}

bool is_zero(const _vector& v)
{
    // An exact test: a zero point stands for no point, which is what init stores when there is no
    // target.
    return v.x == 0 && v.y == 0 && v.z == 0;
}

_vector normal_of(const ucover::cover& item)
{
    const _vec3<float> n = compression::decompress::normal(item.direction);
    return {n.x, n.y, n.z, 0};
}

ground::pos ground_of(const ucover::cover& item)
{
    // Metres become whole millimetres, cut towards zero: 1.2345 m gives 1234. The cell is passed
    // on as it is, so callers test it for -1 first.
    return {s32(item.position.x * 1000.0f), s32(item.position.z * 1000.0f), item.ground_cell};
}

// 1 at the window's near end, 0 at its far end; 0 for an empty window.
float near_term(float d, float low, float high)
{
    // In a window from 2 to 10, a distance of 4 gives 1 - 2/8 = 0.75. The test of high against low
    // also keeps the division from a zero width.
    return high > low ? 1.0f - clamp01((d - low) / (high - low)) : 0.0f;
}

// The polynomial arc cosine of the escape rate.
float fast_acos(float x)
{
    // The four coefficients add up to about pi / 2, so 1 gives about 0, 0 gives pi / 2 and -1
    // gives about pi. The argument isn't clamped; beyond 1 the result is still finite but leaves
    // the range 0 to pi.
    const float x2 = x * x;
    return pi / 2 - x * (0.892399f + x2 * (1.6932f + x2 * (-3.85373f + x2 * 2.83893f)));
}

float random_unit()
{
    return float(urandom::primary.draw()) / 32767.0f;
}

} // namespace

void ai_cover_evaluator::init(uobject* npc, uobject* target, float min_distance, float max_distance, int option)
{
    // The point is the target's position at this moment and doesn't follow it later, unlike the
    // rates that read target->xform themselves.
    const _vector at = target ? target->xform.c : _vector{0, 0, 0, 0};
    init(npc, target, {at.x, at.y, at.z, 0}, min_distance, max_distance, option);
}

void ai_cover_evaluator_base::init(uobject* by, uobject* aim, const _vector& at, float low, float high, int opt)
{
    npc = by;
    target = aim;
    point = at;
    min_distance = low;
    max_distance = high;
    option = opt;
    // Comes last, when the NPC, the target, the point and the window are already in place.
    set_params();
}

// ---- nearest and its kinds ----------------------------------------------------------------------

void ai_cover_evaluator_nearest::set_params(float dist, float dir, float direct_path)
{
    // The values are kept twice: save_dynamic writes m_stored, while the rates read the
    // coefficients.
    m_stored[0] = dist, m_stored[1] = dir, m_stored[2] = direct_path;
    dist_coef = dist, dir_coef = dir, direct_path_coef = direct_path;
}

void ai_cover_evaluator_nearest::load_dynamic(u_archive& in)
{
    // Names and order must match save_dynamic. Of the window only max_distance is stored;
    // min_distance keeps the value it has.
    const float dist = in.r_fp32(0, "dist_coef");
    const float dir = in.r_fp32(0, "dir_coef");
    const float direct = in.r_fp32(0, "direct_path_coef");
    max_distance = in.r_fp32(0, "max_distance");
    set_params(dist, dir, direct);
}

void ai_cover_evaluator_nearest::save_dynamic(u_archive& out) const
{
    out.w_fp32(0, "dist_coef", "fp32", m_stored[0]);
    out.w_fp32(0, "dir_coef", "fp32", m_stored[1]);
    out.w_fp32(0, "direct_path_coef", "fp32", m_stored[2]);
    out.w_fp32(0, "max_distance", "fp32", max_distance);
}

bool ai_cover_evaluator_nearest::calc_rate(const ucover::cover& item, float d, float& rate) const
{
    // A refused cover leaves rate unwritten.
    if (!in_window(d))
        return false;
    // With dist_coef and dir_coef 1, no direct path, a window from 0 to 10, a distance of 4 and a
    // facing of 0.5, the rate is 0.6 + 0.5 = 1.1. At the point's height it becomes 11.
    const float near = dist_coef != 0 ? near_term(d, min_distance, max_distance) : 0.0f;
    float facing = 0;
    const bool has_point = !is_zero(point);
    if (dir_coef != 0 && has_point) {
        _vector u = minus(point, item.position);
        // A cover exactly at the point has no direction to it; its facing stays 0 instead of
        // dividing by zero.
        const float l = length3(u);
        if (l > 0) {
            u = {u.x / l, u.y / l, u.z / l, 0};
            facing = clamp01(dot3(normal_of(item), u));
        }
    }
    float straight = 0;
    ground::pos from;
    // The walk query comes last, after the cheap tests. Without an NPC, a ground cell for the
    // cover or a ground position for the NPC, the straight path counts as absent.
    if (direct_path_coef != 0 && npc && item.ground_cell != -1 && npc->ground_pos(from))
        straight = npc->check_direction(from, ground_of(item)) ? 1.0f : 0.0f;
    rate = direct_path_coef * straight + (facing * dir_coef + near * dist_coef);
    // Covers within 0.1 m of the point's height weigh ten times as much, which puts them ahead of
    // similar ones on other levels.
    if (has_point && std::fabs(item.position.y - point.y) < 0.1f)
        rate *= 10.0f;
    return true;
}

bool ai_cover_evaluator_nearest::rate_it(ucover::cover* item, const _vector&, float d, float& rate, int&)
{
    float value = 0;
    // The rate is worked out in a local value, so the caller's rate is touched only through
    // accept.
    return calc_rate(*item, d, value) && accept(value, rate);
}

bool ai_cover_evaluator_nearest_back_dir::rate_it(ucover::cover* item, const _vector&, float d, float& rate, int&)
{
    float value = 0;
    if (!calc_rate(*item, d, value))
        return false;
    if (npc && target) {
        // Points from the rated point to the NPC, the way the NPC would back off. If both are at
        // one place there is no such way and the plain rate stands.
        const _vector e = minus(npc->xform.c, point);
        const float g = length3(e);
        if (g != 0) {
            // How many metres the cover lies behind the NPC along that way, held to 0..1, so 1 m
            // or more counts in full.
            const float h = clamp01(dot3(minus(item->position, npc->xform.c), e) / g);
            // A cover that isn't behind loses its own rate and gets a fifth of the NPC's distance
            // to the point. At 10 m, a cover ahead rates 2, while one 0.4 m behind with a plain
            // rate of 1.1 gets 1.1 + 5 * 0.4 = 3.1.
            value = h < 1e-7f ? g / 5.0f : value + 5.0f * h;
        }
    }
    return accept(value, rate);
}

void ai_cover_evaluator_inradius::set_params(float dist, float dir, float margin)
{
    // The third stored value is the margin here, in the slot where the nearest kind keeps
    // direct_path_coef; that coefficient is held at 0, so no straight path is asked for.
    m_stored[0] = dist, m_stored[1] = dir, m_stored[2] = margin;
    dist_coef = dist, dir_coef = dir, radius_margin = margin;
    direct_path_coef = 0;
}

bool ai_cover_evaluator_inradius::rate_it(ucover::cover* item, const _vector& direction, float d, float& rate,
                                          int& stop)
{
    const float own = item->radius_metres();
    // With a radius of 3 and a margin of 2, a cover at 6 m is refused, one at 4 m is taken at a
    // reduced rate and one at 2.5 m is taken in full.
    if (d > own + radius_margin)
        return false;
    // The height part of the d metres along direction, with its sign turned: direction.y -0.5 at 4
    // m gives 2.
    const float h = -(direction.y * d);
    if (!(min_height <= h && h <= max_height))
        return false;
    float value = 0;
    if (!calc_rate(*item, d, value) || !accept(value, rate))
        return false;
    // Runs after accept, so the reduction changes the rate handed back and not the comparison. A
    // cover whose radius reaches d, or one with no radius, asks for the search to stop.
    if (own > 0 && own < d)
        rate /= 10.0f;
    else
        stop = 1;
    return true;
}

void ai_cover_evaluator_inradius_historical::set_params(float dist, float dir, float margin, u32 first, u32 second,
                                                        u32 third)
{
    recent[0] = first, recent[1] = second, recent[2] = third;
    ai_cover_evaluator_inradius::set_params(dist, dir, margin);
}

bool ai_cover_evaluator_inradius_historical::calc_rate(const ucover::cover& item, float d, float& rate) const
{
    if (!ai_cover_evaluator_nearest::calc_rate(item, d, rate))
        return false;
    static constexpr float weights[3] = {0.1f, 0.3f, 0.6f};
    // The first remembered id cuts the rate most, to a tenth. Matches multiply: an id held in the
    // first two places leaves 0.1 * 0.3 = 0.03 of it.
    for (u32 i = 0; i < 3; ++i)
        if (item.cover_id == recent[i])
            rate *= weights[i];
    return true;
}

bool ai_cover_evaluator_inradius_historical::rate_it(ucover::cover* item, const _vector& direction, float d,
                                                     float& rate, int& stop)
{
    // Has to run first, because it may set stop, which the loop below takes back.
    if (!ai_cover_evaluator_inradius::rate_it(item, direction, d, rate, stop))
        return false;
    // A cover held lately never ends the search.
    for (u32 id : recent)
        if (item->cover_id == id)
            stop = 0;
    return true;
}

// ---- nearenemy and nearplayer ------------------------------------------------------------------

void ai_cover_evaluator_nearenemy::set_params(float dist, float dir, float back)
{
    m_stored[0] = dist, m_stored[1] = dir, m_stored[2] = back;
    dist_coef = dist, dir_coef = dir, back_coef = back;
}

void ai_cover_evaluator_nearenemy::load_dynamic(u_archive& in)
{
    // Read in the order save_dynamic writes. Three of the values go through set_params, which also
    // fills m_stored; the other three are set directly.
    const float dist = in.r_fp32(0, "dist_coef");
    const float dir = in.r_fp32(0, "dir_coef");
    const float back = in.r_fp32(0, "back_coef");
    fwd_coef = in.r_fp32(0, "fwd_coef");
    check_enemy_accessibility = in.r_bool(0, "check_enemy_accessibility");
    enemy_dir_coef = in.r_fp32(0, "enemy_dir_coef");
    set_params(dist, dir, back);
}

void ai_cover_evaluator_nearenemy::save_dynamic(u_archive& out) const
{
    out.w_fp32(0, "dist_coef", "fp32", m_stored[0]);
    out.w_fp32(0, "dir_coef", "fp32", m_stored[1]);
    out.w_fp32(0, "back_coef", "fp32", m_stored[2]);
    out.w_fp32(0, "fwd_coef", "fp32", fwd_coef);
    out.w_bool(0, "check_enemy_accessibility", "bool", check_enemy_accessibility);
    out.w_fp32(0, "enemy_dir_coef", "fp32", enemy_dir_coef);
}

bool ai_cover_evaluator_nearenemy::rate_it(ucover::cover* item, const _vector&, float, float& rate, int&)
{
    if (!target)
        return false;
    // Distance and direction are taken from the target's present position; the point and the
    // distance the caller passes are not used.
    const _vector v = minus(target->xform.c, item->position);
    const float f = length3(v);
    // The window excludes its far end, and a cover exactly at the target is refused because the
    // division by f below needs a length.
    if (!(min_distance <= f && f < max_distance) || f <= 0)
        return false;
    // Asks whether the target, not the NPC, can get to the cover. A cover without a ground cell
    // skips the question.
    if (check_enemy_accessibility && item->ground_cell != -1 && !target->accessible(ground_of(*item)))
        return false;
    float s = dist_coef != 0 ? dist_coef * near_term(f, min_distance, max_distance) : 0.0f;
    const _vector u = {v.x / f, v.y / f, v.z / f, 0};
    const _vector n = normal_of(*item);
    const _vector& forward = target->xform.k;
    if (dir_coef != 0)
        s += clamp01(dot3(n, u)) * dir_coef;
    // Blends the two coefficients by how far the cover's normal agrees with the target's forward
    // direction. With back_coef 2, fwd_coef 1 and k 0.25 it adds 0.5 + 0.75 = 1.25. A zero
    // back_coef switches fwd_coef off as well.
    if (back_coef != 0) {
        const float k = clamp01(dot3(n, forward));
        s += k * back_coef + (1 - k) * fwd_coef;
    }
    // u runs from the cover to the target, so the negated product is 1 when the target faces
    // straight at the cover and 0 when it faces away.
    if (enemy_dir_coef != 0)
        s += enemy_dir_coef * clamp01(-dot3(u, forward));
    return accept(s, rate);
}

void ai_cover_evaluator_nearplayer::init(uobject* by, float low, float high)
{
    // Without a level or a player, the target is null and the point zero.
    uobject* player = g_level ? g_level->player() : nullptr;
    const _vector at = player ? player->xform.c : _vector{0, 0, 0, 0};
    init(by, player, {at.x, at.y, at.z, 0}, low, high, 0);
}

// ---- around the NPC ----------------------------------------------------------------------------

void ai_cover_evaluator_around_self::load_dynamic(u_archive& in)
{
    back_coef = in.r_fp32(0, "back_coef");
    fwd_coef = in.r_fp32(0, "fwd_coef");
}

void ai_cover_evaluator_around_self::save_dynamic(u_archive& out) const
{
    out.w_fp32(0, "back_coef", "fp32", back_coef);
    out.w_fp32(0, "fwd_coef", "fp32", fwd_coef);
}

bool ai_cover_evaluator_around_self::rate_it(ucover::cover* item, const _vector&, float, float& rate, int&)
{
    // A non-zero option admits only covers that have a pe_index.
    if (!npc || (option != 0 && item->pe_index == ucover::cover::no_id))
        return false;
    // Measured from where the NPC is now, not with the distance the caller passes.
    const float f = length3(minus(npc->xform.c, item->position));
    if (!in_window(f))
        return false;
    float g = 0;
    // A cover whose normal points the NPC's way gets back_coef, one square to it or opposed gets
    // fwd_coef. With back_coef 0 the rate is 0, whatever fwd_coef is.
    if (back_coef != 0) {
        const float k = clamp01(dot3(normal_of(*item), npc->xform.k));
        g = (1 - k) * fwd_coef + k * back_coef;
    }
    return accept(g, rate);
}

// ---- hiding ----------------------------------------------------------------------------------------

float ai_cover_evaluator_hide::free_distance(u32 dist_in_dir, float x, float z)
{
    // Sectors 0 to 3 are +z, +x, -z and -x, the larger component deciding; each has one byte of
    // dist_in_dir, from the lowest up.
    u32 sector = 0;
    if (std::fabs(z) > std::fabs(x))
        sector = z >= 0 ? 0 : 2;
    else
        sector = x > 0 ? 1 : 3;
    // The angle about the vertical from +z towards +x, to 16 bits of a turn;
    // its offset from the sector's middle weighs in the neighbour sector
    // (half and half at the sector's edge).
    const float turn = 2 * pi;
    const float angle = std::round(std::atan2(x, z) / turn * 65536.0f) / 65536.0f * turn;
    float offset = angle - float(sector) * (pi / 2);
    // Brings the offset into half a turn either way. For -x the angle is -90 degrees and the
    // sector's middle 270, so -360 becomes 0.
    offset -= turn * std::round(offset / turn);
    const float weight = std::fabs(offset) / (pi / 2);
    // Adding 3 under the mask steps one sector back without going below 0, so sector 0 has 3 as
    // its neighbour.
    const u32 neighbour = offset > 0 ? (sector + 1) & 3 : (sector + 3) & 3;
    // A byte of 255 means 10 m, so 51 is 2 m and 204 is 8 m. For a direction 30 degrees from +z
    // towards +x, with these in sectors 0 and 1, the result is 2/3 * 2 + 1/3 * 8 = 4 m.
    const auto metres = [&](u32 s) { return float((dist_in_dir >> (8 * s)) & 0xFF) * 10.0f / 255.0f; };
    return (1 - weight) * metres(sector) + weight * metres(neighbour);
}

bool ai_cover_evaluator_hide::calc_rate(const ucover::cover& item, float d, float& rate) const
{
    // Hiding needs something to hide from, so without a point no cover is rated.
    if (!in_window(d) || is_zero(point))
        return false;
    const _vector u = minus(point, item.position);
    const float l = length3(u);
    if (l == 0)
        return false;
    const float mid = (min_distance + max_distance) / 2;
    // Best in the middle of the window: from 2 to 10 the middle is 6, so 6 m gives 1 and 3 m gives
    // 0.5.
    const float near = mid != 0 ? 1.0f - clamp01(std::fabs(d - mid) / mid) : 0.0f;
    const float room = free_distance(item.dist_in_dir, u.x / l, u.z / l);
    // More than 2 m of free space towards the point is no shelter. Below that, less room rates
    // higher: none adds 3 and 1 m adds 1.5, so a cover at the middle distance with 1 m of room
    // rates 2.5.
    if (room > 2.0f)
        return false;
    rate = near + (2.0f - room) * 0.5f * 3.0f;
    return true;
}

bool ai_cover_evaluator_hide::rate_it(ucover::cover* item, const _vector&, float d, float& rate, int&)
{
    float value = 0;
    return calc_rate(*item, d, value) && accept(value, rate);
}

bool ai_cover_evaluator_other_floor::rate_it(ucover::cover* item, const _vector&, float d, float& rate, int&)
{
    float value = 0;
    if (!calc_rate(*item, d, value))
        return false;
    // Adds the whole metres of height between cover and point, up or down: 3.7 m adds 3 and 0.9 m
    // adds nothing.
    value += std::fabs(std::trunc(item->position.y - point.y));
    return accept(value, rate);
}

// ---- random ----------------------------------------------------------------------------------------

bool ai_cover_evaluator_dirrandom::rate_it(ucover::cover* item, const _vector& direction, float d, float& rate, int&)
{
    if (!in_window(d))
        return false;
    // The random part is added to a facing term of at most 1, so covers whose normal opposes
    // direction are favoured but not certain to win.
    return accept(clamp01(-dot3(direction, normal_of(*item))) + random_unit(), rate);
}

bool ai_cover_evaluator_random::rate_it(ucover::cover*, const _vector&, float d, float& rate, int&)
{
    if (!in_window(d))
        return false;
    // Written without accept: the rate the caller passes plays no part, and each cover in the
    // window returns true.
    rate = random_unit();
    return true;
}

// ---- escape ----------------------------------------------------------------------------------------

bool ai_cover_evaluator_escape::rate_it(ucover::cover* item, const _vector&, float d, float& rate, int&)
{
    if (!in_window(d) || !npc)
        return false;
    _vector w = minus(item->position, npc->xform.c);
    const float l2 = dot3(w, w);
    // A cover exactly at the NPC keeps a zero vector, which the next test catches.
    if (l2 > 0) {
        const float inv = 1.0f / std::sqrt(l2);
        w = {w.x * inv, w.y * inv, w.z * inv, 0};
    }
    // Covers almost straight above or below, with less than 0.2 of the unit vector lying across,
    // get a flat 0, as a heading means little there.
    if (w.x * w.x + w.z * w.z < 0.04f) {
        rate = 0;
        return true;
    }
    const float a1 = fast_acos(forward_coef * dot3(npc->xform.k, w));
    const float a2 = fast_acos(dot3(normal_of(*item), w));
    // The angles are best when the cover lies straight ahead and its normal faces back at the NPC:
    // a1 is 0, a2 is pi and the sum 2 pi. Each full 30 m takes 2 pi off, as much as the angles can
    // give while forward_coef is within -1 to 1, so distance bands come first. At 45 m that best
    // cover rates 0.
    rate = 2 * pi - ((pi - a2) + a1) - 2 * pi * std::floor(d / 30.0f);
    const uobject* enemy = npc->enemy().get();
    if (enemy) {
        const _vector e = minus(item->position, enemy->xform.c);
        // An enemy within 1.5 m of the cover costs as much as one distance band more. The rate may
        // go below zero.
        if (dot3(e, e) < 2.25f)
            rate -= 2 * pi;
    }
    return true;
}

// ---- the kinds by name ---------------------------------------------------------------------------

ai_cover_evaluator* make_cover_evaluator(const char* name)
{
    using maker = ai_cover_evaluator* (*)();
    // The casts give all the makers one function type, so they fit in one constant table.
    static constexpr struct {
        const char* name;
        maker make;
    } kinds[] = {
        {"nearest", [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_nearest); }},
        {"nearest back dir", [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_nearest_back_dir); }},
        {"inradius", [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_inradius); }},
        {"inradius_historical",
         [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_inradius_historical); }},
        {"nearenemy", [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_nearenemy); }},
        {"nearplayer", [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_nearplayer); }},
        {"around_self", [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_around_self); }},
        {"hide", [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_hide); }},
        {"other floor", [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_other_floor); }},
        {"dirrandom", [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_dirrandom); }},
        {"random", [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_random); }},
        {"escape", [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_escape); }},
        {"mp_near", [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_mp_near); }},
        {"mp_far", [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_mp_far); }},
        {"mp_dm", [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_mp_dm); }},
        {"mp_equidistant", [] { return static_cast<ai_cover_evaluator*>(new ai_cover_evaluator_mp_equidistant); }},
    };
    // Names must match exactly, including case, spaces and underscores. A match makes a new
    // evaluator on each call and hands it over as a plain pointer; a null or unknown name gives
    // null.
    for (const auto& kind : kinds)
        if (name && std::strcmp(name, kind.name) == 0)
            return kind.make();
    return nullptr;
}
