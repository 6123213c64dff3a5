// What the AI asks of a body about the ground: where a navigation position
// lies, whether places and covers can be reached, whether a direction is
// free, and which avoidance rings the body puts into the path finder's
// obstacle sets. Most forward to the brain (its navigation place and its
// locomotion's direction tests). On the thread that runs the body's brain
// or asks for it (script and AI code on the game frame).

#include "objects/base/base_npc.h"

#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/ground/ground_graph.h"

namespace {

// The queries refresh the brain's place on the ground first, which the
// const interface of the body cannot show.
base_brain_unit* brain_of(const base_npc& body)
{
    return const_cast<base_brain_unit*>(body.base_brains());
}

// The brain's place refreshed at its body's position.
void refresh_place(base_brain_unit& brain)
{
    if (const uobject* owner = brain.owner())
        brain.update_light(owner->xform.c, brain.valid_y_offset(), brain.max_multiplier(), 0, 0);
}

// A cover's groups against the allowed and forbidden sets: refused when
// neither group is allowed (and some group is), or either is forbidden.
bool groups_allow(const uai::brain_unit::group_bits& allowed, const uai::brain_unit::group_bits& forbidden,
                  const ucover::cover& cover)
{
    if (allowed.count() != 0 && !allowed.test(cover.group0) && !allowed.test(cover.group1))
        return false;
    return !forbidden.test(cover.group0) && !forbidden.test(cover.group1);
}

} // namespace

bool base_npc::ground_position(const ground::pos& at, _vector& out) const
{
    const base_brain_unit* brain = base_brains();
    if (!at.valid() || !brain || !brain->graph())
        return false;
    out = brain->graph()->position(at);
    return true;
}

bool base_npc::accessible(const ground::pos& from, const ground::pos& to) const
{
    base_brain_unit* brain = brain_of(*this);
    if (!brain || !move_agent_shape())
        return false;
    return brain->uai::brain_unit::accessible(from, to, 0, 1, 1, brain->interim_link_validator());
}

bool base_npc::accessible(const ground::pos& to) const
{
    base_brain_unit* brain = brain_of(*this);
    if (!brain || !move_agent_shape())
        return false;
    const uai::brain_unit::cover_filter validator = brain->interim_link_validator();
    refresh_place(*brain);
    return brain->uai::brain_unit::accessible(brain->ground_position(), to, 0, 1, 1, validator);
}

bool base_npc::accessible(const ucover::cover& cover, int skip_path) const
{
    base_brain_unit* brain = brain_of(*this);
    if (!brain)
        return false;
    const uai::brain_unit::group_bits* allowed = brain->allow_cover_group_set();
    const uai::brain_unit::group_bits* forbidden = brain->forbid_cover_group_set();
    if (allowed && forbidden && !groups_allow(*allowed, *forbidden, cover))
        return false;
    if (skip_path != 0)
        return true;
    if (!move_agent_shape())
        return false;
    const uai::brain_unit::cover_filter validator = brain->interim_link_validator();
    refresh_place(*brain);
    // The cover's region stands for its node (its connected region on the
    // brain's graph).
    return brain->uai::brain_unit::accessible(brain->region(), cover.conn_reg, 0, 1, validator);
}

bool base_npc::check_direction(const _vector& to, ground::pos& end, int moving) const
{
    const base_brain_unit* brain = base_brains();
    return brain && move_agent_shape() && brain->animation.check_direction(to, end, moving) != 0;
}

bool base_npc::check_direction(const ground::pos& from, const _vector& to, ground::pos& end, int moving) const
{
    const base_brain_unit* brain = base_brains();
    return brain && move_agent_shape() && brain->animation.check_direction(from, to, end, moving) != 0;
}

bool base_npc::try_check_direction(const _vector& to, ground::pos& end, int moving) const
{
    const base_brain_unit* brain = base_brains();
    return brain && move_agent_shape() && brain->animation.try_check_direction(to, end, moving, 0) != 0;
}

bool base_npc::try_check_direction(const ground::pos& from, const _vector& to, ground::pos& end, int moving) const
{
    const base_brain_unit* brain = base_brains();
    return brain && move_agent_shape() && brain->animation.try_check_direction(from, to, end, moving, 0) != 0;
}

void base_npc::fill_avoids(iObstacleSet* pathfind_a, iObstacleSet* pathfind_b, iObstacleSet* move,
                           const ground::pos& at) const
{
    const base_brain_unit* brain = base_brains();
    ground::holder* graph = brain ? const_cast<ground::holder*>(brain->graph()) : nullptr;
    if (!graph)
        return;
    const static_params& record = npc_params();
    for (u32 i = 0; i < 4; ++i)
        graph->add_agent(pathfind_a, pathfind_b, at, record.pathfind_avoids[i].radius, 6 + 2 * i,
                         record.pathfind_avoids[i].cost, this);
    for (u32 i = 0; i < 4; ++i)
        graph->add_agent(move, nullptr, at, record.move_avoids[i].radius, 6 + 2 * i, record.move_avoids[i].cost,
                         this);
}
