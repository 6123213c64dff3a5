// The cover-path, fallback and interest commands of level scripts
// (base_npc.h, "cover paths, fallback and interest"): each turns the
// block's request into one of the body's own scripts that the brain's
// scripted task runs, as the go-to command does (base_npc_goto.cpp).
//
// Game thread, under the owner-thread lock (body_lock).
#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/ai_tactical_manager.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/ground/ground_graph.h"
#include "ai/look/ai_look_manager.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/patrol_path_task.h"
#include "ai/tasks/scripted_task.h"
#include "core/log/log.h"
#include "game/npc/npc_angles_local.h"
#include "game/npc/npc_script_local.h"
#include "objects/base/base_npc.h"
#include "objects/base/npc_commands.h"
#include "objects/vs/vs_block.h"

using namespace npc_script;

namespace {

// Serves both as the search radius around a point and as the radius given to the evaluator in
// ground_cover_near, so a change moves both together.
constexpr float ground_cover_radius = 120.0f;

// The cover's type has the body's pathfinding shape.
bool suits(const base_npc& body, const ucover::cover& item)
{
    // A cover whose type can't be found is refused, just like one made for another shape.
    const ucover::cover_type* type = ucover_manager->type_of(item);
    return type && type->shape == body.pathfind_shape_type();
}

// An empty reference suits; a live cover must.
bool suits_if_live(const base_npc& body, const gtl::weak_ptr<ucover::cover>& item)
{
    // An expired reference counts as empty here. Later code must therefore test the pointer again
    // before using it, even after this check has passed.
    const ucover::cover* live = item.get();
    return !live || suits(body, *live);
}

// A cell of -1 marks a cover off the ground. The reference must come from a live cover, so callers
// test the weak pointer first.
bool on_ground(const ucover::cover& item) { return item.ground_cell != -1; }

// A part whose on-enter flag follows the block's fast switch.
void add_entered(ai_script_parts& parts, bool enter, ai::parts code, const value& a, const value& b = {})
{
    // The flag is set only when add hands back a part. With the fast switch off it is written as
    // false, which leaves the part an ordinary step of the queue.
    if (ai_script_part* part = parts.add(code, a, b, {}, {}))
        part->_on_enter = enter;
}

// Queues a part that carries a typed value for the script's exit, such as the -1 that puts the
// cover route mode back.
void add_on_exit_value(ai_script_parts& parts, ai::parts code, const value& a)
{
    if (ai_script_part* part = parts.add(code, a, {}, {}, {}))
        part->_on_exit = true;
}

// Both cover path scripts open with these two parts. The failure callback goes in first, so it is
// already set when the later parts look for a path.
void add_failure_and_stop(ai_script_parts& parts, const vs::cover_path_options& options,
                          const serializable_callback& on_failed)
{
    add_entered(parts, options.fast_switch, ai::part_set_scr_failed_callback, value::callback(on_failed));
    add_entered(parts, options.fast_switch, ai::part_stop_moving, value::uint32(options.fast_switch ? 2 : 1));
}

// The ground cover nearest `point` that the body may take, rated around
// the body itself.
gtl::weak_ptr<ucover::cover> ground_cover_near(base_npc& body, const _vector& point)
{
    // The evaluator is shared and comes back by reference, so init and set_params must both run
    // before its delegate goes to the search.
    ai_cover_evaluator_around_self& rate = ai_tactical_manager::calc_around_self();
    // The rating centre is the body while the search centre is `point`. When a caller passes
    // another cover's position, candidates are gathered around that cover but still rated around
    // the body.
    rate.init(&body, nullptr, body.xform.c, 0.0f, ground_cover_radius, 0);
    static_cast<ai_cover_evaluator&>(rate).set_params(1.0f, 0.0f, 0.1f);
    ucover::cover_search_params search;
    search.flags = ucover::cover_search_params::same_shape | ucover::cover_search_params::lock_rules;
    // Stays empty when no cover qualifies; both callers test it before use.
    gtl::weak_ptr<ucover::cover> found;
    ucover_manager->find_cover_near_point(found, &body, point, ground_cover_radius, rate.delegate(), search);
    return found;
}

// `from` must be live, because its position is read as the start of the search. reach_ground tests
// it first.
bool coverlink_path_exists(base_npc& body, base_brain_unit& brain, const gtl::weak_ptr<ucover::cover>& from,
                           const gtl::weak_ptr<ucover::cover>& to)
{
    const ground::holder* graph = brain.graph();
    // A brain without a graph counts as having no link, which sends the caller to the route
    // through a ground cover.
    return graph && graph->find_coverlink_path(from.get()->position, from, to, nullptr, &body,
                                               brain.allow_cover_group_set(), brain.forbid_cover_group_set(),
                                               brain.pathfind_link_validator(), 0, 4, {});
}

// Callers finish the part list before this point, since the script becomes the task's current one
// here and its priority is raised straight after.
void start_script(base_npc& body, class scripted_task& task, ai_script& script, const char* who)
{
    task.cur_scr(&script);
    body.uprise_priority_script(who);
}

// The running cover path stops; the rebuilt script stops the body and
// tells the block it was canceled, made current again when nothing else
// took over meanwhile.
void detach_cover_path(base_npc& body, const vs::iaction_play_cover_path& action,
                       const serializable_vs_callback& on_canceled, const char* stopped, const char* canceled)
{
    const threading::owner_spin_lock::holder hold(body.body_lock);
    class scripted_task* task = scripted_task_of(body);
    if (!task || !body.takes_motions_of(action.dcast_block()))
        return;
    // Both kinds of cover path use this one script slot, so a single comparison recognises either.
    // If another script is current, the detach changes nothing and on_canceled is not queued.
    ai_script& running = body.script(base_npc::cover_path_script);
    if (task->script() != &running)
        return;
    // The task lets go of the script before its parts are cleared, so the list is not emptied
    // while the script is still current.
    task->cur_scr(nullptr);
    body.scheduler_rtp_enable(stopped);
    running.parts.clear();
    (void)running.parts.add(ai::part_stop_moving, 1);
    add_callback(running.parts, ai::part_call_callback, on_canceled);
    // A script that became current in the meantime wins. The cancel script then stays unstarted,
    // and its callback is not called from here.
    if (task->script())
        return;
    task->cur_scr(&running);
    body.scheduler_rtp_enable(canceled);
}

} // namespace

// ---- the plain cover path ----

void base_npc::vs_play_cover_path(const vs::iaction_play_cover_path* action, const serializable_vs_callback& on_failed,
                                  const serializable_vs_callback& on_done, const gtl::weak_ptr<ucover::cover>& from,
                                  const gtl::weak_ptr<ucover::cover>& to)
{
    // Tested before anything else because the ownership check below already reads the action.
    if (!action)
        return;
    // vs_play_cover_path_ex calls this method while holding body_lock, so the lock has to admit
    // its owner a second time.
    const threading::owner_spin_lock::holder hold(body_lock);
    if (!takes_motions_of(action->dcast_block()))
        return;
    // Only a body that is neither alive nor dying is turned away; one still in its dying phase may
    // play the path.
    if (!is_alive() && !is_dying()) {
        rlog("!G dead NPC can't play cover path [%s]", name().c_str());
        return;
    }
    class scripted_task* task = scripted_task_of(*this);
    // The covers and the task are checked before fresh_script, so a refused request leaves the
    // cover path script as it was.
    if (!suits_if_live(*this, from) || !suits_if_live(*this, to) || !task)
        return;
    const vs::cover_path_options& options = action->options;
    ai_script& running = fresh_script(cover_path_script);
    ai_script_parts& parts = running.parts;
    add_failure_and_stop(parts, options, on_failed);
    add_entered(parts, options.fast_switch, ai::part_get_cover_path, weak_value(from), weak_value(to));
    add_entered(parts, options.fast_switch, ai::part_run_path, value::uint32(0));
    // With fast_callback, on_done is attached to the path before the wait. Without it, on_done is
    // a separate part after the wait and after entering the last cover, so the block hears of the
    // end later.
    if (options.fast_callback)
        add_entered(parts, options.fast_switch, ai::part_set_path_completed_callback, value::callback(on_done));
    (void)parts.add(ai::part_wait_for_movement, 0);
    if (options.take_last_cover)
        (void)parts.add(ai::part_enter_cover, weak_value(to), {}, {}, {});
    if (!options.fast_callback)
        add_callback(parts, ai::part_call_callback, on_done);
    // The exit parts name both callback settings again without a callback, so those set for this
    // block don't outlast the script.
    parts.add_on_exit(ai::part_set_path_completed_callback);
    parts.add_on_exit(ai::part_set_scr_failed_callback);
    start_script(*this, *task, running, "base_npc::vs_play_cover_path");
}

void base_npc::vs_play_cover_path_detach(const vs::iaction_play_cover_path* action,
                                         const serializable_vs_callback& on_canceled)
{
    if (action)
        detach_cover_path(*this, *action, on_canceled, "base_npc::vs_play_cover_path_detach - 0",
                          "base_npc::vs_play_cover_path_detach - 1");
}

// Works exactly as the plain detach does, because both starts fill the same script slot; only the
// labels passed to the scheduler differ.
void base_npc::vs_play_cover_path_ex_detach(const vs::iaction_play_cover_path* action,
                                            const serializable_vs_callback& on_canceled)
{
    if (action)
        detach_cover_path(*this, *action, on_canceled, "base_npc::vs_play_cover_path_ex_detach - 0",
                          "base_npc::vs_play_cover_path_ex_detach - 1");
}


// ---- the cover path through ground covers ----

namespace {

// The "ex" script's legs for covers off the ground; false (logged) when a
// ground cover it needs is missing.
class cover_path_ex_builder {
public:
    // Keeps references only, so the body, brain, parts and options must outlive the builder. It
    // lives on the stack of vs_play_cover_path_ex for that reason.
    cover_path_ex_builder(base_npc& body, base_brain_unit& brain, ai_script_parts& parts,
                          const vs::cover_path_options& options)
        : m_body(body), m_brain(brain), m_parts(parts), m_options(options)
    {
    }

    // Through the ground cover nearest the body (leaving a `from` off the
    // ground through a ground cover near that first), unless `from` lives
    // and links to `to`.
    bool reach_ground(const gtl::weak_ptr<ucover::cover>& from, const gtl::weak_ptr<ucover::cover>& to,
                      gtl::weak_ptr<ucover::cover>& start)
    {
        // Preset for the linked case, where no parts are added and the final route begins at
        // `from` itself. After a failure the caller does not use it.
        start = from;
        // The live test must come first, since coverlink_path_exists reads the position of `from`.
        if (from.get() && coverlink_path_exists(m_body, m_brain, from, to))
            return true;
        const gtl::weak_ptr<ucover::cover> nearest = ground_cover_near(m_body, m_body.xform.c);
        if (!nearest.get()) {
            rlog("!cover_path_ex[on ground] : cannot find ground cover");
            return false;
        }
        // Needed only for a live `from` off the ground. An empty `from`, or one on the ground
        // without a link, goes straight to the walk below.
        if (from.get() && !on_ground(*from.get()) && !leave_through_ground_cover(from, nearest))
            return false;
        // The path part that follows names no cover of its own, so the target has to be set ahead
        // of it.
        add(ai::part_set_lock_cover, weak_value(nearest), value::boolean(false));
        add(ai::part_get_path_to_cover, value::uint32(0));
        add(ai::part_run_path, value::uint32(0));
        (void)m_parts.add(ai::part_wait_for_movement, 0);
        // The walk ends at this cover, so the caller's final route must begin here and not at
        // `from`.
        start = nearest;
        return true;
    }

    // Leaves the route mode at 1, so each user must return it to -1: leave_through_ground_cover
    // with a part after its wait, vs_play_cover_path_ex with an exit part. The wait for the
    // movement is also left to the caller.
    void cover_route(const gtl::weak_ptr<ucover::cover>& from, const gtl::weak_ptr<ucover::cover>& to)
    {
        add(ai::part_set_cover_route_mode, value::int32(1));
        add(ai::part_get_cover_path_ex, weak_value(from), weak_value(to));
        add(ai::part_run_path, value::uint32(0));
    }

    // For parts that follow the fast switch. The movement waits go to m_parts directly and so stay
    // ordinary steps whatever the option says.
    void add(ai::parts code, const value& a, const value& b = {})
    {
        add_entered(m_parts, m_options.fast_switch, code, a, b);
    }

private:
    // `near` must be live, as its position is the centre of the search; reach_ground has checked
    // it by then.
    bool leave_through_ground_cover(const gtl::weak_ptr<ucover::cover>& from, const gtl::weak_ptr<ucover::cover>& near)
    {
        const gtl::weak_ptr<ucover::cover> out = ground_cover_near(m_body, near.get()->position);
        if (!out.get()) {
            rlog("!cover_path_ex[not on ground] : cannot find ground cover to out");
            return false;
        }
        cover_route(from, out);
        (void)m_parts.add(ai::part_wait_for_movement, 0);
        // Put back after the wait, so the walk to `near` that reach_ground adds next is not
        // planned in mode 1.
        add(ai::part_set_cover_route_mode, value::int32(-1));
        return true;
    }

    base_npc& m_body;
    base_brain_unit& m_brain;
    ai_script_parts& m_parts;
    const vs::cover_path_options& m_options;
};

} // namespace

// Returns 0 when the request is refused, without calling on_failed. It returns 1 when its own
// script was started or when the request was handed on to vs_play_cover_path.
int base_npc::vs_play_cover_path_ex(const vs::iaction_play_cover_path* action,
                                    const serializable_vs_callback& on_failed, const serializable_vs_callback& on_done,
                                    const gtl::weak_ptr<ucover::cover>& from, const gtl::weak_ptr<ucover::cover>& to)
{
    if (!action)
        return 0;
    const threading::owner_spin_lock::holder hold(body_lock);
    if (!takes_motions_of(action->dcast_block()) || !suits_if_live(*this, from) || !suits_if_live(*this, to))
        return 0;
    const ucover::cover* start = from.get();
    const ucover::cover* end = to.get();
    // Both ends must be live and on the ground for the plain path. With an empty `from` and `to`
    // in cell 12, for example, the builder below takes over.
    if (start && end && on_ground(*start) && on_ground(*end)) {
        vs_play_cover_path(action, on_failed, on_done, from, to);
        return 1;
    }
    class scripted_task* task = scripted_task_of(*this);
    if (!task)
        return 0;
    const vs::cover_path_options& options = action->options;
    ai_script& running = fresh_script(cover_path_script);
    ai_script_parts& parts = running.parts;
    add_failure_and_stop(parts, options, on_failed);
    // Reading the brain without a test relies on the task check above: a body that has a scripted
    // task is taken to have a brain.
    cover_path_ex_builder legs(*this, *base_brains(), parts, options);
    gtl::weak_ptr<ucover::cover> first;
    if (!legs.reach_ground(from, to, first)) {
        // The failure part is already queued by now. Clearing the list keeps a half-built script
        // from lingering, and the task's current script has not been replaced.
        parts.clear();
        return 0;
    }
    legs.cover_route(first, to);
    // The two branches differ only in how on_done is delivered: attached to the path before the
    // wait, or called as a part after it. Both return the route mode to -1 on exit.
    if (options.fast_callback) {
        legs.add(ai::part_set_path_completed_callback, value::callback(on_done));
        (void)parts.add(ai::part_wait_for_movement, 0);
        add_on_exit_value(parts, ai::part_set_cover_route_mode, value::int32(-1));
    } else {
        (void)parts.add(ai::part_wait_for_movement, 0);
        add_on_exit_value(parts, ai::part_set_cover_route_mode, value::int32(-1));
        add_callback(parts, ai::part_call_callback, on_done);
    }
    parts.add_on_exit(ai::part_set_path_completed_callback);
    start_script(*this, *task, running, "base_npc::vs_play_cover_path_ex");
    return 1;
}

// ---- the fallback ----

namespace {

// The goal away from the enemy becomes the brain's last position; false
// without a live enemy or a goal.
bool fallback_goal(const base_npc& body, base_brain_unit& brain, float min_dist, float max_dist)
{
    const uobject* enemy = brain.enemy.get();
    if (!enemy || !enemy->is_alive())
        return false;
    const _vector& at = body.xform.c;
    // Points from the brain's stored enemy position to the body, not from the enemy's own
    // transform. With the body at x = 10 and the stored position at x = 4, away.x is 6, leading
    // further from the enemy. It is not normalised here.
    _vector away = {at.x - brain.enemy_pos.x, at.y - brain.enemy_pos.y, at.z - brain.enemy_pos.z, 0};
    _vector goal = body.xform.c;
    ground::pos node = ground::pos::invalid();
    if (!brain.animation.find_sector_goal(body.xform.c, goal, node, min_dist, max_dist, away, npc_angles::pi))
        return false;
    // Written only once a goal is found, so a failed search keeps the previous position and node.
    // The fallback script's path part takes its destination from here.
    brain.last_position = {goal.x, goal.y, goal.z};
    brain.last_node = node;
    return true;
}

} // namespace

// The refusals differ for the block: a dead body or one that must complete its movement is only
// logged, while a missing brain, enemy or goal also reports through on_failed.
void base_npc::vs_fallback(u32 min_radius, u32 max_radius, const serializable_vs_callback& on_success,
                           const serializable_vs_callback& on_failed)
{
    const threading::owner_spin_lock::holder hold(body_lock);
    base_brain_unit* brain = base_brains();
    if (!is_alive()) {
        rlog("!G dead NPC can't fallback [%s]", name().c_str());
        return;
    }
    if (brain && brain->need_complete_movement()) {
        rlog("!G jumping or climbing NPC can't fallback [%s]", name().c_str());
        return;
    }
    if (!brain || !fallback_goal(*this, *brain, float(min_radius), float(max_radius))) {
        // Called directly and not through a script, so the callback runs while body_lock is held.
        call_if_set(on_failed);
        rlog("!G no enemy or cannot find fallback path [%s]", name().c_str());
        return;
    }
    class scripted_task* task = brain->scripted_task();
    if (!task)
        return;
    // The current script is dropped before the rebuild, because it may be an earlier fallback
    // using the same slot.
    task->cur_scr(nullptr);
    ai_script& running = fresh_script(fallback_script);
    ai_script_parts& parts = running.parts;
    add_callback(parts, ai::part_set_scr_failed_callback, on_failed);
    (void)parts.add(ai::part_stop_moving, 1);
    (void)parts.add(ai::part_get_path_to_lastposition);
    (void)parts.add(ai::part_walk_path, 0);
    (void)parts.add(ai::part_wait_for_movement, 0);
    add_callback(parts, ai::part_call_callback, on_success);
    parts.add_on_exit(ai::part_set_path_completed_callback);
    parts.add_on_exit(ai::part_set_scr_failed_callback);
    start_script(*this, *task, running, "base_npc::vs_fallback");
}

void base_npc::vs_fallback_detach()
{
    if (!is_alive())
        return;
    const threading::owner_spin_lock::holder hold(body_lock);
    class scripted_task* task = scripted_task_of(*this);
    if (!task) {
        rlog("~can't stop fallback - npc is not scripted [%s]", name().c_str());
        return;
    }
    // The first test matters when the task has no script and the slot is empty too: two null
    // pointers would otherwise compare equal and pass for a running fallback.
    if (task->script() && task->script() == scripts[fallback_script].get()) {
        task->cur_scr(nullptr);
        return;
    }
    rlog("~can't stop fallback - npc is not fall back now [%s]", name().c_str());
}

// ---- the interest ----

namespace {

constexpr u8 interest_object = 2;
constexpr u8 aim_full_body = 3;

const char* look_target_name(const base_brain_unit& brain)
{
    const uobject* target = brain.look.look_target().get();
    // The placeholder text keeps the log lines printable when the brain has no look target.
    return target ? target->name().c_str() : "EMPTY LOOK TARGET";
}

// The whole body turns only for an object aimed at with the full body,
// and only while the script (or a parent, or the player, or dying) has the
// body.
bool enforces_interest(const base_npc& body, const base_brain_unit& brain, const vs::set_interest_request& action)
{
    const bool held = brain.is_scripted() || body.parent.get() || brain.is_player() || body.is_dying();
    // A live object is part of the condition because vs_set_interest later takes the script's name
    // from it without testing again.
    return held && action.mode == interest_object && action.aim_mode == aim_full_body && action.object.get();
}

// Refuses the turn while a movement must be completed, or while the scripted or patrol path task
// is current. The interest script needs the scripted task itself, so a second full-body request
// made while the first still runs there changes the look but starts no new turn.
bool interest_turn_allowed(const base_npc& body, base_brain_unit& brain)
{
    if (brain.need_complete_movement()) {
        rlog("!G jumping or climbing NPC can't look at the interest [%s][%s]", body.name().c_str(),
             look_target_name(brain));
        return false;
    }
    const base_task* current = brain.tasks.cur_task();
    // `current` is tested as well, so that no current task and a brain without a scripted task
    // don't match as two nulls.
    if (current && current == brain.scripted_task()) {
        rlog("~G NPC is doing something scripted, interest won't be enforced [%s][%s]", body.name().c_str(),
             look_target_name(brain));
        return false;
    }
    if (current && current == brain.patrol_path_task()) {
        rlog("~G NPC is walking by patrol path, interest won't be enforced [%s][%s]", body.name().c_str(),
             look_target_name(brain));
        return false;
    }
    return true;
}

} // namespace

void base_npc::vs_set_interest(const vs::set_interest_request* action, const serializable_callback& on_done,
                               const serializable_callback& on_end)
{
    base_brain_unit* brain = base_brains();
    if (!brain) {
        rlog("~G cannot set interest mode [absent brains :] [%s]", name().c_str());
        return;
    }
    if (!action)
        return;
    // The look request is applied in every case, before the lock is taken. The checks below decide
    // only whether the body must also turn, so a refusal there leaves the new look in place.
    brain->look.vs_set_interest(*action, on_done, on_end);
    if (!enforces_interest(*this, *brain, *action))
        return;
    const threading::owner_spin_lock::holder hold(body_lock);
    class scripted_task* task = brain->scripted_task();
    if (!task || !interest_turn_allowed(*this, *brain))
        return;
    // Any script the task still holds is let go before the interest script is rebuilt, as that may
    // be the same one.
    task->cur_scr(nullptr);
    ai_script& running = fresh_script(interest_script);
    running._name = action->object.get()->name();
    ai_script_parts& parts = running.parts;
    (void)parts.add(ai::part_stop_moving, 0);
    (void)parts.add(ai::part_wait_for_turning, 0);
    (void)parts.add(ai::part_target_action, str_shared("idle"));
    (void)parts.add(ai::part_wait, 300, 500);
    (void)parts.add(ai::part_enable_turn_on_place, 1);
    (void)parts.add(ai::part_wait_for_turning, 0);
    (void)parts.add(ai::part_face_look_target, 0);
    // Queued as the last ordinary part, after the turn to the look target. An empty callback adds
    // no part at all.
    if (!on_done.empty())
        add_callback(parts, ai::part_call_callback, on_done);
    // The script switches turning on the spot to 1 for its own turn; this exit part sets it back
    // to 0 so the setting doesn't carry over.
    parts.add_on_exit(ai::part_enable_turn_on_place, 0);
    start_script(*this, *task, running, "base_npc::vs_set_interest");
}

void base_npc::vs_clear_interest(const vs::set_interest_request* action)
{
    (void)action;
    // Clears the brain's current interest whichever request set it, since the action is ignored.
    // An interest script that is already running is not stopped here.
    if (base_brain_unit* brain = base_brains())
        brain->look.vs_clear_interest();
}
