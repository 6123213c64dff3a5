#pragma once
// The costs of the kit's off-mesh connections for one NPC's path query.
// Every connection of a route's search is a pe link of the cover manager
// (a jump between two covers, ai/cover/ucover.h) with the same index; a
// cost record decides whether this NPC may take it and what it costs:
//
//   route_costs costs(body, brain, groups);   // on the query's stack
//   graph.find_shortest_path(..., costs.pick(), filter);
//
// calc(link, cost) is given the cost the kit proposes and answers false to
// refuse the link; a refusal for the cover groups, the link validator or
// the shape type sets the cost to 0xFFFFFFFF, one for the link's animation
// or mental state leaves it. A link whose end cover another NPC holds (or
// that is closed until its relock time) costs 100,000 more. The _pos form
// then adds the body's off-mesh penalty, the _neg form takes it off,
// stopping at 0. The <1> forms also ask the brain's pathfind link
// validator.
//
// Threads: plain records of one query; they read the cover manager's
// tables and the covers' lock fields (a stale read gives a stale cost).

#include "ai/brain_unit.h"
#include "ai/nav/nav_kit.h"
#include "core/containers/sbitarray.h"
#include "core/types.h"

class base_brain_unit;
class base_npc;
class uobject;

template <int Validator>
struct cover_validator {
    static constexpr u32 refused = 0xFFFFFFFF;
    static constexpr u32 held_cost = 100000;

    bool calc(u32 link, u32& cost) const;

    const uobject* body = nullptr;
    const uai::brain_unit::group_bits* allowed = nullptr;
    const uai::brain_unit::group_bits* forbidden = nullptr;
    u32 shape_type = 0;
    uai::brain_unit::cover_filter validator;
    u32 anim_state = 0;
    u32 mental_state = 0;
};

template <int Validator>
struct cover_validator_pos : cover_validator<Validator> {
    bool calc(u32 link, u32& cost) const;
    u32 penalty = 0;
};

template <int Validator>
struct cover_validator_neg : cover_validator<Validator> {
    bool calc(u32 link, u32& cost) const;
    u32 penalty = 0;
};

// The six records of one query and the one its body needs, bound as the
// kit's cost delegate.
struct route_costs {
    route_costs(const uobject& body, const base_brain_unit& brain, bool use_groups);
    // Empty when the graph has no off-mesh connections.
    nav::connection_cost pick(const ground::graph& graph);

    // The kit's delegate over a record: the extra cost in millimetres of
    // connection `index`, negative for a refused one.
    template <class Record>
    static s32 kit_cost(const Record& record, u32 index);

    cover_validator<0> plain0;
    cover_validator_pos<0> pos0;
    cover_validator_neg<0> neg0;
    cover_validator<1> plain1;
    cover_validator_pos<1> pos1;
    cover_validator_neg<1> neg1;
    float penalty = 0;

private:
    s32 cost_plain0(u32 index) { return kit_cost(plain0, index); }
    s32 cost_pos0(u32 index) { return kit_cost(pos0, index); }
    s32 cost_neg0(u32 index) { return kit_cost(neg0, index); }
    s32 cost_plain1(u32 index) { return kit_cost(plain1, index); }
    s32 cost_pos1(u32 index) { return kit_cost(pos1, index); }
    s32 cost_neg1(u32 index) { return kit_cost(neg1, index); }
};
