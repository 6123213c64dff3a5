// The go-to-target command of level scripts (npc_commands.h): the body
// turns the block's request into its own goto script, which the brain's
// scripted task runs part by part; the block hears of the end only through
// the two callbacks it handed over.
//
// The goal is the block's entity, else its cover, else a cover that the
// block's evaluator chooses. A request that cannot start (no goal, an
// evaluator the block gives no parameters for, a body in a jump) reports
// failure at once, so that a script waiting on it goes on.
//
// Game thread, under the owner-thread lock (body_lock).
#include "ai/brain/ai_tactical_manager.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/cover/script_cover_evaluator.h"
#include "ai/cover/ucover.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/scripted_task.h"
#include "core/log/log.h"
#include "game/npc/npc_script_local.h"
#include "objects/base/base_npc.h"
#include "objects/base/npc_commands.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using namespace npc_script;

// Search flags of the cover manager: same shape, lock rules, asked of the
// NPC (the evaluator's search); the type "any" above the last cover type.
constexpr u8 evaluated_cover_flags = 7;
constexpr u32 cover_type_count = 23;

// What the request resolved to.
struct goto_goal {
    gtl::weak_ptr<uobject> entity;
    gtl::weak_ptr<ucover::cover> cover;
    const vs::cover_evaluator* evaluator = nullptr;
    float min_dist = 1.0f, max_dist = 10.0f;
    u32 cover_type = 0;
    serializable_callback on_cover_failed;
};

// False when the block names nothing to go to, or an evaluator the block
// gives no search parameters for.
bool resolve_goal(const vs::iaction_goto_target& action, goto_goal& goal)
{
    goal.entity = action.entity();
    if (const uobject* object = goal.entity.get(); !object || !object->is_alive())
        goal.entity = {};
    goal.cover = action.cover();
    goal.evaluator = action.cover_eval();
    if (!goal.entity.get() && !goal.cover.get() && !goal.evaluator)
        return false;
    return !goal.evaluator ||
           action.cover_eval_params(goal.min_dist, goal.max_dist, goal.cover_type, goal.on_cover_failed);
}

// Already at the goal: within "not_going_range" (from 0.001) with a direct
// route to it.
bool within_not_going_range(const base_npc& body, base_brain_unit& brain, const _vector& goal, float range)
{
    if (range < 0.001f || squared_distance(body.xform.c, goal) > range * range)
        return false;
    ground::pos end = ground::pos::invalid();
    return brain.animation.check_direction(goal, end, 0) != 0;
}

// The walk after the path: within the target range and stop, or the whole
// path and wait for it; then success.
void add_walk_tail(ai_script_parts& parts, const vs::goto_target_params& params,
                   const serializable_callback& on_done)
{
    const u32 movement = params.movement_type == 255 ? 4 : params.movement_type;
    if (params.target_range > 0.001f) {
        (void)parts.add(ai::part_move_path_within_dist, value::uint32(movement), value::number(params.target_range),
                        {}, {});
        (void)parts.add(ai::part_stop_moving, 0);
    } else {
        (void)parts.add(ai::part_move_path, value::uint32(movement), value::number(params.target_range), {}, {});
        (void)parts.add(ai::part_wait_for_movement, 0);
    }
    add_callback(parts, ai::part_call_callback, on_done);
}

void add_exit_parts(ai_script_parts& parts)
{
    if (ai_script_part* mode = parts.add(ai::part_set_cover_route_mode)) {
        mode->_data_0 = value::int32(-1);
        mode->_on_exit = true;
    }
    parts.add_on_exit(ai::part_set_path_completed_callback);
    parts.add_on_exit(ai::part_set_scr_failed_callback);
}

void add_turn(ai_script_parts& parts, bool turn)
{
    if (turn)
        (void)parts.add(ai::part_monster_turn_to_target);
}

// Builds the goto script's goal parts for one request.
class goto_builder {
public:
    enum outcome { arrived, walk, walk_to_evaluated };

    goto_builder(base_npc& body, base_brain_unit& brain, ai_script_parts& parts, const vs::goto_target_params& params,
                 float speed)
        : m_body(body), m_brain(brain), m_parts(parts), m_params(params), m_speed(speed),
          m_turn(params.turn_first || (params.target_range > 0.001f && brain.need_turn_before_move()))
    {
    }

    outcome to_entity(const gtl::weak_ptr<uobject>& entity)
    {
        if (arrives_at(entity.get()->xform.c))
            return arrived;
        (void)m_parts.add(ai::part_set_target, weak_value(entity), {}, {}, {});
        add_turn(m_parts, m_turn);
        (void)m_parts.add(ai::part_get_path_to_target, value::number(m_speed), {}, {}, {});
        return walk;
    }

    outcome to_cover(const gtl::weak_ptr<ucover::cover>& cover)
    {
        if (arrives_at(cover.get()->position))
            return arrived;
        (void)m_parts.add(ai::part_set_lock_cover, weak_value(cover), value::boolean(m_params.lock_cover), {}, {});
        add_turn(m_parts, m_turn);
        if (starts_beside_a_cover()) {
            (void)m_parts.add(ai::part_set_cover_route_mode, value::int32(1), {}, {}, {});
            (void)m_parts.add(ai::part_get_cover_by_cover_path, value::uint32(0), value::number(m_speed), {}, {});
        } else {
            add_path_to_cover();
        }
        return walk;
    }

    // The evaluator's cover is held for this call only: the lock part
    // takes it for the brain when the script runs.
    outcome to_evaluated(const goto_goal& goal)
    {
        ucover::cover_locker locker;
        const outcome result = to_evaluated(goal, locker);
        locker.unlock(0);
        return result;
    }

private:
    outcome to_evaluated(const goto_goal& goal, ucover::cover_locker& locker)
    {
        uobject* enemy = m_brain.enemy.get();
        if (!enemy && g_level)
            enemy = g_level->player();
        ucover::cover_search_params search;
        const bool typed = goal.cover_type < cover_type_count;
        search.cover_type = typed ? s32(goal.cover_type) : ucover::cover_search_params::any;
        search.flags = evaluated_cover_flags;
        const bool found =
            goal.evaluator->find_best(locker, &m_body, enemy, goal.min_dist, goal.max_dist, m_body.xform.c, search);
        const ucover::cover* cover = found ? locker.cover.get() : nullptr;
        if (cover && arrives_at(cover->position))
            return arrived;
        if (cover)
            (void)m_parts.add(ai::part_set_lock_cover, weak_value(locker.cover), value::boolean(false), {}, {});
        else
            add_callback(m_parts, ai::part_call_callback, goal.on_cover_failed);
        add_turn(m_parts, m_turn);
        add_path_to_cover();
        return cover ? walk_to_evaluated : walk;
    }

    bool arrives_at(const _vector& goal) const
    {
        return within_not_going_range(m_body, m_brain, goal, m_params.not_going_range);
    }

    // The brain goes cover by cover and stands in a cover now.
    bool starts_beside_a_cover() const
    {
        if (!m_brain.check_cover_by_cover())
            return false;
        ai_cover_evaluator_inradius& rate = ai_tactical_manager::calc_inradius();
        rate.init(&m_body, nullptr, m_body.xform.c, 0.0f, 0.5f, 0);
        rate.set_params(1.0f, 0.0f, 1.0f);
        ucover::cover_search_params search;
        search.flags = ucover::cover_search_params::same_shape | ucover::cover_search_params::ask_npc_flag;
        gtl::weak_ptr<ucover::cover> beside;
        ucover_manager->find_cover_near_point(beside, &m_body, m_body.xform.c, 0.5f, rate.delegate(), search);
        return beside.get() != nullptr;
    }

    void add_path_to_cover()
    {
        (void)m_parts.add(ai::part_get_path_to_cover, value::uint32(0), value::number(m_speed), {}, {});
    }

    base_npc& m_body;
    base_brain_unit& m_brain;
    ai_script_parts& m_parts;
    const vs::goto_target_params& m_params;
    float m_speed;
    bool m_turn;
};

goto_builder::outcome build_goal(goto_builder& builder, const goto_goal& goal)
{
    if (goal.entity.get())
        return builder.to_entity(goal.entity);
    if (goal.cover.get())
        return builder.to_cover(goal.cover);
    return builder.to_evaluated(goal);
}

} // namespace

void base_npc::vs_goto_target(const vs::iaction_goto_target* action, const serializable_vs_callback& on_done,
                              const serializable_vs_callback& on_failed)
{
    if (!action)
        return;
    const threading::owner_spin_lock::holder hold(body_lock);
    if (!takes_motions_of(action->dcast_block()))
        return;
    if (!is_alive() || is_dying()) {
        rlog("!G dead or dying NPC can't goto target [%s]", name().c_str());
        return;
    }
    base_brain_unit* brain = base_brains();
    class scripted_task* task = brain ? brain->scripted_task() : nullptr;
    if (!task)
        return;
    if (brain->need_complete_movement() && !brain->only_cover_route()) {
        rlog("!G jumping or climbing NPC can't goto target [%s]", name().c_str());
        call_if_set(on_failed);
        return;
    }
    goto_goal goal;
    if (!resolve_goal(*action, goal)) {
        call_if_set(on_failed);
        return;
    }
    task->cur_scr(nullptr);
    const u32 arrival = action->params.arrival_type;
    const float speed = arrival <= 5 ? brain->movement_type_speed(arrival, 0) : -1.0f;
    ai_script& going = fresh_script(goto_script);
    add_callback(going.parts, ai::part_set_scr_failed_callback, on_failed);
    goto_builder builder(*this, *brain, going.parts, action->params, speed);
    const goto_builder::outcome outcome = build_goal(builder, goal);
    if (outcome == goto_builder::arrived) {
        going.parts.clear();
        (void)brain->callbacks.push_back(on_done);
        return;
    }
    add_walk_tail(going.parts, action->params, on_done);
    if (outcome == goto_builder::walk_to_evaluated)
        add_callback(going.parts, ai::part_call_callback, cover_reached_callback());
    add_exit_parts(going.parts);
    task->cur_scr(&going);
    uprise_priority_script("base_npc::vs_goto_target");
}

void base_npc::vs_goto_target_detach(const vs::iaction_goto_target* action)
{
    if (!action)
        return;
    const threading::owner_spin_lock::holder hold(body_lock);
    base_brain_unit* brain = base_brains();
    class scripted_task* task = brain ? brain->scripted_task() : nullptr;
    if (!task || !takes_motions_of(action->dcast_block()) || !is_alive())
        return;
    if (task->script() && task->script() == scripts[goto_script].get())
        task->cur_scr(nullptr);
}
