#pragma once
// human_cover_evaluator: how a human scores the combat positions of covers
// against one enemy. The cover manager's search
// (ucover::manager::find_human_combat_cover) calls valid(), initialize(),
// then accessible() and evaluate() per candidate and finalize(); the
// highest weight wins. The weights are a behaviour type's
// (behaviour_type_rec, W0 to W24 in its order).
//
//   evaluator.init(body, enemy, enemy_pos, enemy_node, allowed, forbidden);
//   manager.find_human_combat_cover(out, record, evaluator, &behaviour_type);
//
// A combat position (human_combat_cover's body, laid out as
// combat_position::decode reads it) has up to six firing points; each
// point's protection code holds a direction sector s (bits 12-15) and the
// protection, 0 to 15, toward s (bits 4-7), s + 1 (bits 0-3) and s - 1
// (bits 8-11).
//
// Threads: the brain's thread writes it (init) before a threaded search is
// queued; the search's worker then reads it and owns its cache. The
// squad's terms read the squad's member table (changed only on the game
// thread between searches) and its danger locations under their lock.

#include <functional>
#include <vector>

#include "ai/cover/cover_evaluator.h"
#include "ai/cover/ucover.h"
#include "core/containers/sbitarray.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"

class brain_unit_group;
class u_archive;
class uobject;

struct combat_position {
    static constexpr u32 most_points = 6;
    struct point {
        _vec3<float> pos = {0, 0, 0};
        s32 node = -1;
        u16 protection = 0;
    };
    u8 mask = 0;
    point points[most_points];
    // From a record's body: the mask byte, then six points of 18 bytes
    // (three fp32, an s32 node, a u16 protection), unaligned.
    static combat_position decode(const ucover::human_combat_cover& record);
    void encode(ucover::human_combat_cover& record) const;
};

// What one candidate's weight is computed from.
struct cover_score_input {
    _vec3<float> enemy = {0, 0, 0};
    _vec3<float> cover = {0, 0, 0};
    _vec3<float> body = {0, 0, 0};
    // Horizontal unit vectors.
    _vec3<float> body_facing = {0, 0, 1};
    _vec3<float> cover_direction = {0, 0, 1};
    combat_position position;
    bool enemy_has_node = false;
    // Bit i: the graph finds a free direction from firing point i toward
    // the enemy's node (read only when both have nodes).
    u8 free_directions = 0;
    // The path distance enemy to cover (negative: the straight one) and
    // body to cover (negative: the straight one).
    float enemy_path = -1;
    float body_path = -1;
    // The squad: a member's cover within W3; the location agent's penalty.
    bool member_cover_near = false;
    float agent_penalty = 0;
};

class human_cover_evaluator final : public ucover::human_combat_cover_evaluator {
public:
    using group_bits = sbitarray<256>;
    static constexpr float no_limit = 3.4028235e38f;
    static constexpr u8 cache_unknown = 0, cache_reachable = 1, cache_unreachable = 2;

    // The enemy direction's sector, 0 to 7.
    static u32 sector_of(const _vec3<float>& dir);
    // The protection of a code toward `sector`, 0 to 15 (0 when the code
    // names another side).
    static u32 protection_toward(u16 code, u32 sector);
    // The weight of one candidate with the weights W[0..24]. A position
    // without firing points scores as the worst weight (-3.4028235e38).
    static float score(const float* w, const cover_score_input& in);
    // The accessibility rules without the graph: -1 when the graph must
    // decide (the regions differ), else 0 or 1.
    static int accessible_without_graph(const ucover::cover& item, const uobject* body, bool body_alive,
                                        s32 body_region, u32 now, const group_bits& allowed,
                                        const group_bits& forbidden);

    // The squad's two threat terms of a candidate: another member's cover
    // within `range` that the body would take from it
    // (check_member_covers), and the squad's danger penalty at the cover.
    static void squad_threats(const brain_unit_group* squad, uobject* body, const ucover::cover& item, float range,
                              cover_score_input& in);

    // The body's squad is taken from its brain.
    void init(uobject* body, uobject* enemy, const _vec3<float>& enemy_point, s32 enemy_node,
              const group_bits* allowed, const group_bits* forbidden);
    void deinit();

    bool valid() const override;
    void initialize() override;
    bool accessible(const ucover::cover& item) override;
    bool evaluate(const ucover::cover& item, const ucover::human_combat_cover& record, void* argument, float& rate,
                  void* reserved, int flags) override;
    void finalize(const ucover::cover* chosen) override;
    void load_active(u_archive& in);
    void save_active(u_archive& out) const;

    // ---- its fields, in this order ----
    gtl::weak_ptr<uobject> body;
    gtl::weak_ptr<uobject> enemy;
    s32 self_region = -1;
    _vec4<float> self_point = {0, 0, 0, 1};
    _vec4<float> enemy_point = {0, 0, 0, 1};
    s32 self_node = -1;
    s32 enemy_node = -1;
    s32 shape_type = 0;
    u32 inner_shape_type = 0;
    u32 obstacle_set[8] = {};
    gtl::weak_ptr<ucover::cover> self_cover;
    float self_to_self_cover = no_limit;
    gtl::weak_ptr<ucover::cover> enemy_cover;
    float enemy_cover_to_enemy = no_limit;
    group_bits allowed_groups;
    group_bits forbidden_groups;
    gtl::intrusive_ptr<brain_unit_group> squad;
    // The graph's reachability of a region (null: every other region is
    // unreachable).
    std::function<bool(s32 from, s32 to)> reachable;
    // By connected region: cache_unknown, cache_reachable, cache_unreachable.
    std::vector<u8> cache;
};
