/*
 * Walks an NPC along linked path points for a script block and reports the end or a failure to
 * that block. goal stores the order and resets part_stage, which update then drives: start_walk
 * picks the first point and sets a movement goal, follow_path watches the route run out, and
 * face_path_end turns the body if exact rotation is asked. A failed start waits in the retry
 * stage, then starts again. A null path means no order, and update then does nothing.
 */
#include "ai/tasks/patrol_path_task.h"

#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "ai/motors/ai_motor.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/threading/owner_spin_lock.h"
#include "objects/base/npc_commands.h"
#include "objects/kinds/uobject_aipoint.h"
#include "objects/vs/entity_link_field.h"
#include "objects/vs/vs_action.h"

namespace {

// Link lookups of the points fill the links' caches: NPCs on several
// workers may search the same path at once.
threading::owner_spin_lock s_point_links;

float distance(const _vector& a, const _vector& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// The distance from `h` to the nearest point of the segment l-o.
float segment_distance(const _vector& h, const _vector& l, const _vector& o)
{
    const float len = distance(o, l);
    if (len <= 0)
        return distance(h, l);
    // s is how far along the segment the point nearest to h lies, as a distance. With l at x 0, o
    // at x 10 and h at x 4, z 3, s is 40 / 10 = 4, t is 0.4 and the result is 3.
    const float s = ((h.x - l.x) * (o.x - l.x) + (h.y - l.y) * (o.y - l.y) + (h.z - l.z) * (o.z - l.z)) / len;
    if (s >= len)
        return distance(h, o);
    if (s <= 0)
        return distance(h, l);
    const float t = s / len;
    const _vector p = {l.x + (o.x - l.x) * t, l.y + (o.y - l.y) * t, l.z + (o.z - l.z) * t, 1};
    return distance(h, p);
}

// The caller keeps index below link_count; it is not checked here. A link that does not resolve
// gives an empty pointer.
gtl::weak_ptr<uobject> linked_point(uobject_aipoint& point, int index)
{
    const threading::owner_spin_lock::holder hold(s_point_links);
    u_link& link = point.links[index].object;
    return link.try_link() ? link.object_nolink() : gtl::weak_ptr<uobject>();
}

bool visited_before(const patrol_visited& visited, const uobject* point)
{
    for (const gtl::weak_ptr<uobject>& each : visited)
        if (each.get() == point)
            return true;
    return false;
}

// The block's callbacks run the script graph, which belongs to the game
// thread: brains update on workers, so they go on the game's deferred list.
} // namespace

// Searches depth first from current. The caller fills best and best_distance beforehand: only a
// strictly nearer segment replaces them, and a search cut short leaves the best found so far.
// visited ends the search on paths that loop.
void do_find_nearest(const uobject& npc, const gtl::weak_ptr<uobject>& current, gtl::weak_ptr<uobject>& best,
                     float& best_distance, patrol_visited& visited)
{
    // Each frame: a point and the next of its links to look at, as the
    // recursive form would hold them.
    struct frame {
        gtl::weak_ptr<uobject> point;
        int link = 0;
    };
    u_vector<frame> stack;
    if (!grown(stack.push_back({current, 0}), "patrol search points"))
        return;
    while (stack.size() != 0) {
        frame& top = stack[stack.size() - 1];
        uobject* object = top.point.get();
        uobject_aipoint* point = object ? object->dcast_uobject_aipoint() : nullptr;
        if (!point || top.link >= uobject_aipoint::link_count) {
            stack.pop_back();
            continue;
        }
        // The link is advanced before the push below, which may move the frames that top refers
        // to. When the search returns to this point, it goes on with the next link.
        const gtl::weak_ptr<uobject> next = linked_point(*point, top.link++);
        uobject* reached = next.get();
        if (!reached)
            continue;
        if (visited_before(visited, reached)) {
            stack.pop_back();
            continue;
        }
        if (!grown(visited.push_back(next), "patrol visited points"))
            return;
        const float d = segment_distance(npc.xform.c, object->xform.c, reached->xform.c);
        if (d < best_distance) {
            // The far end of the nearest segment is taken, so the NPC goes forward along the path.
            // With the start at x 0, the next point at x 10 and the NPC at x 4, z 3, the start is
            // 5 away but the segment only 3, so x 10 wins.
            best = next;
            best_distance = d;
        }
        if (!grown(stack.push_back({next, 0}), "patrol search points"))
            return;
    }
}

int patrol_path_task::can_be_active(int controlled, int dead) const
{
    (void)controlled;
    return !dead && path.get() ? 1 : 0;
}

void patrol_path_task::goal(const patrol_path_goal& given, vs::iaction_play_path* block)
{
    // Read before path is overwritten: an order given during a walk leaves refind_start and
    // new_path as they are.
    const bool walking = path.get() != nullptr;
    path = given.start;
    fire_while_move = given.fire_while_move;
    movement_type = given.movement_type;
    match_exact_goal = given.match_exact_goal;
    start_from_nearest = given.start_from_nearest;
    exact_rotation = given.exact_rotation;
    action_play = block;
    if (!walking) {
        refind_start = false;
        new_path = true;
    }
    // A walk in progress heads for the new path at once.
    part_stage = stage_start;
}

void patrol_path_task::clear_goal()
{
    // The brain's movement goal is cleared only while this task is active, since otherwise it may
    // belong to another task.
    if (path.get() && is_active())
        if (base_brain_unit* brain = brains())
            brain->animation.clear_goal(0, 0);
    refind_start = false;
    path.reset();
    action_play = nullptr;
    part_stage = stage_start;
}

void patrol_path_task::soft_deactivate()
{
    if (path.get())
        finish_walk(true);
}

void patrol_path_task::detach(const vs::iaction_play_path* block)
{
    if (path.get() && action_play && action_play == block)
        clear_goal();
}

gtl::weak_ptr<uobject> patrol_path_task::find_start()
{
    uobject* body = object();
    if (!body || !(start_from_nearest || refind_start))
        return path;
    // This request holds for one search, while start_from_nearest applies to each start of the
    // order.
    refind_start = false;
    gtl::weak_ptr<uobject> best = path;
    float best_distance = path.get() ? distance(body->xform.c, path.get()->xform.c) : 0;
    patrol_visited visited;
    do_find_nearest(*body, path, best, best_distance, visited);
    return best;
}

void patrol_path_task::start_walk()
{
    base_brain_unit* brain = brains();
    patrol_target = find_start();
    new_path = false;
    // The end point of an earlier route must not decide the facing at the end of this one.
    m_path_end.reset();
    if (!brain || !patrol_target.get()) {
        fail_walk();
        return;
    }
    ai_movement_goal g;
    g.type = ai::goal_patrol;
    g.tolerance = match_exact_goal ? 0.2f : ai_movement_goal::brain_default;
    g.target0.assign(patrol_target);
    const bool point = patrol_target.get()->dcast_uobject_aipoint() != nullptr;
    if (!brain->animation.goal(g, point ? 0 : 8)) {
        fail_walk();
        return;
    }
    // A movement name the table lacks (255) keeps the brain's own type
    // rather than walking at no speed.
    if (movement_type >= 1 && movement_type <= 5)
        brain->move_path(movement_type);
    part_stage = stage_walk;
}

void patrol_path_task::finish_walk(bool tell_block)
{
    // clear_goal forgets the block, so the pointer is kept here for the callback.
    vs::iaction_play_path* block = action_play;
    clear_goal();
    if (tell_block && block)
        tell_game_thread(block->on_end_callback());
}

// Keeps the order and tries again after retry_ms, from the nearest point. With a brain present,
// each failed try signals the block again.
void patrol_path_task::fail_walk()
{
    refind_start = true;
    if (base_brain_unit* brain = brains()) {
        brain->animation.clear_goal(0, 0);
        if (action_play)
            tell_game_thread(action_play->on_failed_callback());
    }
    m_retry_ms = 0;
    part_stage = stage_retry;
}

void patrol_path_task::update(u32 delta)
{
    base_brain_unit* brain = brains();
    if (!brain || !path.get())
        return;
    switch (part_stage) {
    case stage_start:
        start_walk();
        break;
    case stage_walk:
        follow_path(*brain);
        break;
    case stage_face:
        if (face_path_end(*brain, delta))
            finish_walk(true);
        break;
    default:
        m_retry_ms += delta;
        // Once the wait is over only the stage changes; start_walk runs on the next update.
        if (m_retry_ms >= retry_ms)
            part_stage = stage_start;
        break;
    }
}

void patrol_path_task::follow_path(base_brain_unit& brain)
{
    ai_path_manager& route = brain.animation.path_manager;
    // The end point is noted on each update while waypoints remain, because it cannot be read from
    // the route once they are gone.
    if (route.waypoints.size() != 0) {
        // The route keeps its goal first.
        m_path_end = route.waypoints[0].path_point;
        return;
    }
    // An empty route alone is no arrival: the walk ends only when the movement goal is gone and
    // the path counts as completed.
    if (route.goaltype_value != ai::goal_none || !route.is_path_completed())
        return;
    const uobject* end = m_path_end.get();
    if (!exact_rotation || !end) {
        finish_walk(true);
        return;
    }
    brain.animation.set_target_yaw(ai_motor::yaw_of(end->xform.k.x, end->xform.k.z),
                                   "patrol_path_task: the path's end facing");
    part_stage = stage_face;
}

bool patrol_path_task::face_path_end(base_brain_unit& brain, u32 delta)
{
    ai_motor* motor = brain.animation.motor;
    // Without a motor nothing here could turn the body, so the walk ends instead of staying in the
    // facing stage.
    if (!motor || brain.animation.facing_target(face_tolerance))
        return true;
    motor->update_yaw(float(delta) / 1000.0f, -1.0f);
    return brain.animation.facing_target(face_tolerance) != 0;
}

// The order survives a deactivation: path and block are kept and only the movement goal is
// dropped. A task in the retry stage stays there.
void patrol_path_task::on_deactivate(int reason)
{
    base_task::on_deactivate(reason);
    if (base_brain_unit* brain = brains())
        brain->animation.clear_goal(0, 0);
    // A walk taken up again starts from its start (or the nearest point).
    if (part_stage == stage_walk || part_stage == stage_face)
        part_stage = stage_start;
}

// These bits are the saved form, so set_flags must read the same ones. An exact goal with exact
// rotation and nothing else gives 1 + 4 = 5.
u8 patrol_path_task::flags_byte() const
{
    return u8((match_exact_goal ? 1 : 0) | (start_from_nearest ? 2 : 0) | (exact_rotation ? 4 : 0) |
              (fire_while_move ? 8 : 0) | (refind_start ? 16 : 0) | (new_path ? 32 : 0));
}

void patrol_path_task::set_flags(u8 flags)
{
    match_exact_goal = flags & 1;
    start_from_nearest = flags & 2;
    exact_rotation = flags & 4;
    fire_while_move = flags & 8;
    refind_start = flags & 16;
    new_path = flags & 32;
}

void patrol_path_task::load_active(u_archive& in, uobject* body, u16 version)
{
    // The fields are read in the order save_active writes them; a change to one needs the same
    // change in the other.
    base_task::load_active(in, body, version);
    u_link start = vs::read_entity_link(in, "start");
    movement_type = in.r_u8(0, "movement_type");
    set_flags(in.r_bool8(0, "flags"));
    auto* block = static_cast<vs::block*>(load_block_ref(in));
    u_link target = vs::read_entity_link(in, "_patrol_target");
    path = start.object();
    patrol_target = target.object();
    // A block of another kind leaves action_play null: the walk still goes on, but reports its end
    // to no block.
    action_play = block ? block->dcast_iaction_play_path() : nullptr;
    if (block && !action_play)
        rlog("! patrol: [%s] walks for block [%s], which plays no path", body ? body->name().c_str() : "",
             block->dbg_script());
    // A walk loaded mid-way goes on from the nearest point of its path.
    if (path.get() && part_stage != stage_retry) {
        refind_start = true;
        part_stage = stage_start;
    }
}

void patrol_path_task::save_active(u_archive& out, uobject* body)
{
    base_task::save_active(out, body);
    u_link start(path);
    vs::write_entity_link(out, "start", start);
    out.w_u8(0, "movement_type", "u8", movement_type);
    out.w_bool8_bits(0, "flags", "bool8", flags_byte());
    save_block_ref(out, action_play ? static_cast<const vs::block*>(action_play->dcast_action()) : nullptr);
    u_link target(patrol_target);
    vs::write_entity_link(out, "_patrol_target", target);
}
