/*
 * Rates covers for one human against one enemy, mostly by subtracting penalties, so that the least
 * bad cover has the highest weight. init stores the two sides, the group filters and the squad; a
 * search then resets the region cache, filters covers by lock, group and region, and scores the
 * remaining ones from their firing points, distances, facing and squad threats. The scoring and
 * the graph-free filter are static and work from their arguments alone, while the virtual methods
 * feed them from the fields. The saved state covers the fields that describe both sides, not the
 * squad, the reachability function or the cache.
 */
#include "game/npc/human/human_cover_evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/squads/agent_location.h"
#include "ai/squads/brain_unit_group.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// The lowest finite float. It marks a position without firing points and is compared with ==, so
// it must be passed on without arithmetic.
constexpr float worst = -3.4028235e38f;
// A firing point the enemy stands on (horizontally) scores 0.
constexpr float on_point = 0.3f;
// Cos 45 degrees: a cover outside it of the body's facing has no direct path.
constexpr float direct_path_dot = 0.70710677f;
// 12 bytes of position, 4 of node and 2 of protection. The point struct is padded to a multiple of
// 4, so points cannot be copied whole.
constexpr u32 point_bytes = 18;
constexpr u32 initial_cache = 100;
// Regions past it (a damaged graph) are asked each time, not cached.
constexpr u32 most_cached_regions = 65536;

float length(const _vec3<float>& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float dot(const _vec3<float>& a, const _vec3<float>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
_vec3<float> minus(const _vec3<float>& a, const _vec3<float>& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
_vec3<float> unit(const _vec3<float>& v)
{
    // A zero vector stays zero instead of dividing by 0; its dot product with any direction is
    // then 0.
    const float l = length(v);
    return l > 0 ? _vec3<float>{v.x / l, v.y / l, v.z / l} : _vec3<float>{0, 0, 0};
}
_vec3<float> xyz(const _vec4<float>& v) { return {v.x, v.y, v.z}; }

// W indexes (behaviour_type_rec's order).
enum weight : u32 {
    // The position in this list is the index into the weight array, from 0 to 24 for w_max_schema.
    // Inserting or moving a name shifts the weights after it.
    w_enemy_in_cover = 0, w_enemy_in_cover_dist, w_friend_cover, w_member_cover_dist, w_closer_than_effective,
    w_further_than_effective, w_effective_penalty, w_fire_closed, w_fire_closed_effective, w_line_invalid,
    w_line_invalid_effective, w_direction_penalty, w_direction_border, w_enemy_dist_penalty, w_no_direct_path,
    w_closer_than_move, w_further_than_move, w_move_penalty, w_walk_through_dot, w_walk_through_penalty,
    w_min_effective, w_max_effective, w_min_cover, w_max_cover, w_max_schema
};

// Each point in the mask loses weight for missing protection and for lacking a free line to the
// enemy. With protection 9 of 15, a closed weight of 10 and a line weight of 5, a point without a
// line gets -(1 - 0.6) * 10 - 5 = -9. The effective band selects its own pair of weights.
float points_score(const float* w, const cover_score_input& in, u32 sector, bool in_band)
{
    float sum = 0, best = worst;
    u32 count = 0;
    for (u32 i = 0; i < combat_position::most_points; ++i) {
        if (!(in.position.mask & (1u << i)))
            continue;
        const combat_position::point& p = in.position.points[i];
        ++count;
        float score = 0;
        const float dx = in.enemy.x - p.pos.x, dz = in.enemy.z - p.pos.z;
        // Compares squared horizontal distances, so height does not matter and no root is needed.
        if (dx * dx + dz * dz > on_point * on_point) {
            const float g = float(human_cover_evaluator::protection_toward(p.protection, sector)) / 15.0f;
            score = -(1 - g) * (in_band ? w[w_fire_closed_effective] : w[w_fire_closed]);
            // The direction bit means something only when both the enemy and the point have a
            // node, so a missing node counts as a blocked line.
            const bool free = in.enemy_has_node && p.node != -1 && (in.free_directions & (1u << i));
            if (!free)
                score -= in_band ? w[w_line_invalid_effective] : w[w_line_invalid];
        }
        sum += score;
        best = std::max(best, score);
    }
    if (count == 0)
        return worst;
    // Schema 0 takes the average and other values take the best point: scores of -4 and -10 give
    // -7 or -4.
    return w[w_max_schema] == 0 ? sum / float(count) : best;
}

} // namespace

// ---- the record's points --------------------------------------------------------------------------

combat_position combat_position::decode(const ucover::human_combat_cover& record)
{
    combat_position out;
    // Keeps the six bits that have a point behind them.
    out.mask = record.body[0] & 0x3F;
    for (u32 i = 0; i < most_points; ++i) {
        // Point i starts at byte 1 + 18 * i, so point 2 starts at byte 37. memcpy is needed
        // because such offsets are not aligned for floats.
        const u8* at = record.body + 1 + i * point_bytes;
        std::memcpy(&out.points[i].pos, at, 12);
        std::memcpy(&out.points[i].node, at + 12, 4);
        std::memcpy(&out.points[i].protection, at + 16, 2);
    }
    return out;
}

// Writes all six points, also those outside the mask, with the same offsets that decode reads; the
// two layouts must change together.
void combat_position::encode(ucover::human_combat_cover& record) const
{
    record.body[0] = mask & 0x3F;
    for (u32 i = 0; i < most_points; ++i) {
        u8* at = record.body + 1 + i * point_bytes;
        std::memcpy(at, &points[i].pos, 12);
        std::memcpy(at + 12, &points[i].node, 4);
        std::memcpy(at + 16, &points[i].protection, 2);
    }
}

// ---- the weight ------------------------------------------------------------------------------------

u32 human_cover_evaluator::sector_of(const _vec3<float>& d)
{
    if (std::fabs(d.x) < std::fabs(d.z)) {
        if (d.z >= 0)
            return d.x >= 0 ? 0 : 7;
        return d.x > 0 ? 3 : 4;
    }
    if (d.z >= 0)
        return d.x > 0 ? 1 : 6;
    return d.x > 0 ? 2 : 5;
}

u32 human_cover_evaluator::protection_toward(u16 code, u32 sector)
{
    // For the code 0x2A5C, s is 2: sector 2 gets 5, sector 3 gets 12, sector 1 gets 10 and the
    // other sectors get 0.
    const u32 s = code >> 12 & 0xF;
    if (sector == s)
        return code >> 4 & 0xF;
    if (sector == (s + 1) % 8)
        return code & 0xF;
    // Adding 7 modulo 8 steps back by one without going below 0, so the neighbour before sector 0
    // is 7.
    if (sector == (s + 7) % 8)
        return code >> 8 & 0xF;
    return 0;
}

// Sums four parts: threats, firing points with the effective band, facing, and movement. The array
// must hold all 25 weights.
float human_cover_evaluator::score(const float* w, const cover_score_input& in)
{
    // 1. The enemy's distances.
    const float e = length(minus(in.enemy, in.cover));
    const bool in_band = w[w_min_effective] <= e && e <= w[w_max_effective];
    // The path length is used only for the movement cost; the effective band and the enemy's
    // nearness go by the straight distance e.
    const float p = in.enemy_path >= 0 ? in.enemy_path : e;
    // 2.-3. The firing points toward the enemy's sector.
    const _vec3<float> d = unit(minus(in.enemy, in.cover));
    float s = points_score(w, in, sector_of(d), in_band);
    // Leaves before the other terms are subtracted, so that a position without points keeps
    // exactly the worst weight.
    if (s == worst)
        return worst;
    // 4. The effective band.
    if (e < w[w_min_effective])
        s -= w[w_closer_than_effective];
    else if (e > w[w_max_effective] && !in_band)
        s -= w[w_further_than_effective] + (e - w[w_max_effective]) * w[w_effective_penalty];
    // 5. Facing.
    float o = dot(in.cover_direction, d);
    // Within the border the cover counts as facing the enemy fully and costs nothing. Below it the
    // cost grows with the angle, and it doubles once the cover faces away: with a penalty of 4, o
    // = 0.5 costs 2 and o = -0.5 costs 2 * 6 = 12.
    if (o >= w[w_direction_border])
        o = 1;
    float f = -(1 - o) * w[w_direction_penalty];
    if (o < 0)
        f *= 2;
    // 6. Threats.
    float t = e < w[w_enemy_in_cover_dist] ? -w[w_enemy_in_cover] : 0;
    if (in.member_cover_near)
        t -= w[w_friend_cover];
    // Penalties that are tiny or negative are ignored, so this term can never raise the weight.
    if (in.agent_penalty >= 1e-7f)
        t -= in.agent_penalty;
    // 7. Movement.
    float m = -p * w[w_enemy_dist_penalty];
    const _vec3<float> to_cover = minus(in.cover, in.body);
    const float r = in.body_path >= 0 ? in.body_path : length(to_cover);
    // Distances below the minimum or above the maximum cost a flat amount; between them the cost
    // grows from 0. With a minimum of 2 and 0.1 per unit, a distance of 12 costs 1.
    if (r < w[w_min_cover])
        m -= w[w_closer_than_move];
    else if (r <= w[w_max_cover])
        m -= (r - w[w_min_cover]) * w[w_move_penalty];
    else
        m -= w[w_further_than_move];
    const _vec3<float> cover_dir = unit(to_cover);
    // A body standing exactly at the cover has a zero direction, so the dot is 0 and the penalty
    // applies.
    if (dot(in.body_facing, cover_dir) < direct_path_dot)
        m -= w[w_no_direct_path];
    const _vec3<float> to_enemy = minus(in.enemy, in.body);
    // Applies when the enemy stands in nearly the same direction as the cover and nearer than it,
    // so that the way there leads past him.
    if (dot(cover_dir, unit(to_enemy)) > w[w_walk_through_dot] && length(to_enemy) < length(to_cover))
        m -= w[w_walk_through_penalty];
    return t + s + f + m;
}

// ---- accessibility -----------------------------------------------------------------------------

int human_cover_evaluator::accessible_without_graph(const ucover::cover& item, const uobject* who, bool alive,
                                                    s32 region, u32 now, const group_bits& allowed,
                                                    const group_bits& forbidden)
{
    if (!alive)
        return 0;
    const ucover::cover::lock_view lock = item.lock_state();
    // A lock held by the body itself does not exclude the cover, nor does its next_lock time.
    const bool mine = lock.holder && lock.holder == who;
    // A next_lock of 0 means no waiting time; otherwise the cover opens again once now reaches it.
    if (!mine && (lock.holder || (lock.next_lock != 0 && now < lock.next_lock)))
        return 0;
    // An empty allowed set lets every group through. Otherwise one of the cover's two groups must
    // be in it, while one forbidden group is enough to refuse the cover even if the other is
    // allowed.
    const bool groups_any = allowed.count() != 0;
    if (groups_any && !allowed.test(item.group0) && !allowed.test(item.group1))
        return 0;
    if (forbidden.test(item.group0) || forbidden.test(item.group1))
        return 0;
    return item.conn_reg == region ? 1 : -1;
}

// ---- the search's steps ----------------------------------------------------------------------------

void human_cover_evaluator::init(uobject* who, uobject* foe, const _vec3<float>& foe_point, s32 foe_node,
                                 const group_bits* allowed, const group_bits* forbidden)
{
    body = gtl::weak_ptr<uobject>(who);
    enemy = gtl::weak_ptr<uobject>(foe);
    if (who) {
        const _vector& at = who->xform.c;
        self_point = {at.x, at.y, at.z, 1};
    }
    enemy_point = {foe_point.x, foe_point.y, foe_point.z, 1};
    enemy_node = foe_node;
    allowed_groups = allowed ? *allowed : group_bits{};
    forbidden_groups = forbidden ? *forbidden : group_bits{};
    const base_brain_unit* brain = who ? who->base_brains() : nullptr;
    // The counted reference keeps the squad alive until deinit or the next init replaces it.
    squad = gtl::intrusive_ptr<brain_unit_group>(brain ? brain->group_ptr() : nullptr);
}

// Drops the covers and the squad reference; the body, enemy, points and group filters stay as they
// were.
void human_cover_evaluator::deinit()
{
    self_cover = {};
    enemy_cover = {};
    squad = nullptr;
}

void human_cover_evaluator::squad_threats(const brain_unit_group* team, uobject* who, const ucover::cover& item,
                                          float range, cover_score_input& in)
{
    // Without a constructed squad the input keeps what it held, which for a fresh one is no member
    // cover and a penalty of 0.
    if (!team || !team->constructed())
        return;
    const agent_manager_location& places = team->locations();
    // check_member_covers answers true when there is no conflict, hence the negation.
    in.member_cover_near = !places.check_member_covers(who, item, range);
    in.agent_penalty = places.penalty(item.position, who);
}

bool human_cover_evaluator::valid() const
{
    const uobject* who = body.get();
    return who && who->is_alive() && self_node != -1;
}

void human_cover_evaluator::initialize()
{
    // Entries are keyed by the target region alone, so they hold only for one self_region and must
    // be reset for each search.
    cache.assign(initial_cache, cache_unknown);
}

void human_cover_evaluator::finalize(const ucover::cover* chosen)
{
    (void)chosen;
    cache.clear();
}

bool human_cover_evaluator::accessible(const ucover::cover& item)
{
    const uobject* who = body.get();
    const int known = accessible_without_graph(item, who, who && who->is_alive(), self_region,
                                               engine.timing().engine_time(), allowed_groups, forbidden_groups);
    // 0 and 1 are final answers; only -1 goes on to the region test.
    if (known >= 0)
        return known == 1;
    // Must come before the cast below, which would turn -1 into 4294967295.
    if (item.conn_reg < 0)
        return false;
    const u32 region = u32(item.conn_reg);
    const bool cached = region < most_cached_regions;
    // Grows just far enough: region 150 makes 151 entries. Old answers are kept and new entries
    // start as unknown.
    if (cached && region >= cache.size())
        cache.resize(region + 1, cache_unknown);
    if (cached && cache[region] != cache_unknown)
        return cache[region] == cache_reachable;
    // Tests the function first, because calling an empty std::function throws.
    const bool yes = reachable && reachable(self_region, item.conn_reg);
    if (cached)
        cache[region] = yes ? cache_reachable : cache_unreachable;
    return yes;
}

// Returns true in every case; without weights the rate is the worst value, so the candidate is
// rated last rather than refused. The argument must point at the 25 weights as consecutive floats.
// The path distances keep their -1, so score uses straight ones.
bool human_cover_evaluator::evaluate(const ucover::cover& item, const ucover::human_combat_cover& record,
                                     void* argument, float& rate, void* reserved, int flags)
{
    (void)reserved, (void)flags;
    const float* w = static_cast<const float*>(argument);
    cover_score_input in;
    in.enemy = xyz(enemy_point);
    in.cover = {item.position.x, item.position.y, item.position.z};
    in.body = xyz(self_point);
    const _matrix pose = item.create_xform();
    // Drops the height before normalising, so that a tilted pose still gives a horizontal unit
    // vector.
    in.cover_direction = unit({pose.k.x, 0, pose.k.z});
    // If the body is gone, body_facing keeps its default of +z.
    if (const uobject* who = body.get()) {
        const _matrix& at = who->xform;
        in.body_facing = unit({at.k.x, 0, at.k.z});
    }
    in.position = combat_position::decode(record);
    in.enemy_has_node = enemy_node != -1;
    if (w)
        squad_threats(squad.get(), body.get(), item, w[w_member_cover_dist], in);
    rate = w ? score(w, in) : -3.4028235e38f;
    return true;
}

// ---- saves ---------------------------------------------------------------------------------------------

namespace {

// Object links are saved as ids, with 0xFFFF for none; entity_of turns that value back into an
// empty pointer.
u16 id_of(const gtl::weak_ptr<uobject>& who)
{
    const uobject* object = who.get();
    return object ? object->id : u16(0xFFFF);
}

u16 cover_id_of(const gtl::weak_ptr<ucover::cover>& item)
{
    const ucover::cover* c = item.get();
    return c ? ucover_link_base::id_of(*c) : u16(0xFFFF);
}

gtl::weak_ptr<uobject> entity_of(u16 id)
{
    return id == 0xFFFF || !g_entities ? gtl::weak_ptr<uobject>() : g_entities->e_find(id);
}

void save_bits(u_archive& out, const char* key, const u32* words)
{
    u_vector<u32> values;
    for (u32 i = 0; i < 8; ++i)
        (void)values.push_back(words[i]);
    out.w_u32_array(0, key, "u32_array", values);
}

// Eight words; a shorter array leaves the rest 0, a longer one is cut.
void load_bits(u_archive& in, const char* key, u32* words)
{
    u_vector<u32> values;
    in.r_u32_array(0, key, values);
    for (u32 i = 0; i < 8; ++i)
        words[i] = i < values.size() ? values[i] : 0;
}

} // namespace

// The keys and types must match load_active, which reads them in the same order. Objects and
// covers are written as ids, not as pointers.
void human_cover_evaluator::save_active(u_archive& out) const
{
    out.w_u16(0, "_object", "u16", id_of(body));
    out.w_vec4f(0, "_self_pnt", "vec4f", self_point);
    out.w_s32(0, "_self_pos", "s32", self_node);
    out.w_s32(0, "_self_conn_reg", "s32", self_region);
    out.w_s32(0, "_self_shape_type", "s32", shape_type);
    out.w_u32(0, "_self_inner_shape_type", "u32", inner_shape_type);
    save_bits(out, "_self_obstacle_set", obstacle_set);
    out.w_u16(0, "_self_cover", "u16", cover_id_of(self_cover));
    out.w_fp32(0, "_self2self_cover_dist", "fp32", self_to_self_cover);
    out.w_u16(0, "_enemy", "u16", id_of(enemy));
    out.w_u16(0, "_enemy_cover", "u16", cover_id_of(enemy_cover));
    out.w_fp32(0, "_enemy_cover2enemy_dist", "fp32", enemy_cover_to_enemy);
    out.w_vec4f(0, "_enemy_pnt", "vec4f", enemy_point);
    out.w_s32(0, "_enemy_pos", "s32", enemy_node);
    save_bits(out, "_allow_groups", allowed_groups.words);
    save_bits(out, "_forbid_groups", forbidden_groups.words);
}

void human_cover_evaluator::load_active(u_archive& in)
{
    body = entity_of(in.r_u16(0, "_object"));
    self_point = in.r_vec4f(0, "_self_pnt");
    self_node = in.r_s32(0, "_self_pos");
    self_region = in.r_s32(0, "_self_conn_reg");
    shape_type = in.r_s32(0, "_self_shape_type");
    inner_shape_type = in.r_u32(0, "_self_inner_shape_type");
    load_bits(in, "_self_obstacle_set", obstacle_set);
    // The saved id is resolved back to a cover here, the counterpart of cover_id_of.
    self_cover = ucover_link_base::link(in.r_u16(0, "_self_cover"), nullptr);
    self_to_self_cover = in.r_fp32(0, "_self2self_cover_dist");
    enemy = entity_of(in.r_u16(0, "_enemy"));
    enemy_cover = ucover_link_base::link(in.r_u16(0, "_enemy_cover"), nullptr);
    enemy_cover_to_enemy = in.r_fp32(0, "_enemy_cover2enemy_dist");
    enemy_point = in.r_vec4f(0, "_enemy_pnt");
    enemy_node = in.r_s32(0, "_enemy_pos");
    // One buffer serves both group sets; load_bits overwrites all eight words, so nothing of the
    // first set remains in the second.
    u32 words[8] = {};
    load_bits(in, "_allow_groups", words);
    for (u32 i = 0; i < 8; ++i)
        allowed_groups.set_word(i, words[i]);
    load_bits(in, "_forbid_groups", words);
    for (u32 i = 0; i < 8; ++i)
        forbidden_groups.set_word(i, words[i]);
}
