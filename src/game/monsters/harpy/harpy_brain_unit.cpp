/*
 * Moves the harpy from cover to cover, with cur_cover as the cover it sits at and cover() as the
 * one it holds or heads for. Script parts choose and lock a cover, and a path part then turns the
 * pair into a cover path that runs as queued link jumps. Jump steps move cur_cover on to the
 * landing, and dynamic_cover_path names the cover to go to from one just reached. A heavy hit
 * opens a time window that a later jump step may spend on a cover crit. Since paths start at
 * cur_cover, it has to be found again whenever it is empty or no longer fits.
 */
#include "game/monsters/harpy/harpy_brain_unit.h"

#include <cmath>

#include "ai/cover/cover_evaluator.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/scripted_task.h"
#include "core/fs/compression.h"
#include "core/math/urandom.h"
#include "game/monsters/harpy/cover_graph_search.h"
#include "game/monsters/harpy/harpy.h"
#include "game/monsters/harpy/harpy_scripted_task.h"
#include "game/name_tables.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

u32 clock_ms()
{
    return engine.timing().engine_time();
}

using harpy_search::squared_distance;

// Dot product of a direction with the cover's unpacked normal: for unit vectors 1 means the same
// way, 0 across, -1 opposite. The scan uses it to choose between covers at nearly the same
// distance.
float facing(const _vector& d, const ucover::cover& item)
{
    const _vec3<float> n = compression::decompress::normal(item.direction);
    return d.x * n.x + d.y * n.y + d.z * n.z;
}

u8 inner_type(const ucover::cover& item)
{
    const ucover::cover_type* type = ucover_manager->type_of(item);
    return type ? type->type : ucover::cover::no_type;
}

// Where the brain's view placed an object: its own update may be moving
// it on another thread while the brain thinks.
_vector seen_point(const base_brain_unit& brain, const uobject& object)
{
    const _vec3<float> at = brain.view().place_of(object);
    return {at.x, at.y, at.z, 1};
}

// Compares squares to save the root: a cover with radius 3 takes in a point whose squared distance
// is 9 or less, the edge included.
bool within_radius(const ucover::cover& item, const _vector& point)
{
    const float r = item.radius_metres();
    return squared_distance(item.position, point) <= r * r;
}

// The near-point searches' reach, height band and the perch's radius rule.
constexpr float near_reach = 10.0f;
constexpr float band_low = -0.5f, band_high = 2.0f;
constexpr float nearest_reach = 999.0f;
// The crit applies only to a landing on a point cover.
constexpr float point_cover = 0.001f;
// The walk's hops and its choice rules.
constexpr u32 max_hops = 7;
constexpr float take_chance = 0.43f, stop_chance = 0.12f;

} // namespace

harpy_brain_unit::~harpy_brain_unit()
{
    cur_cover.reset();
}

harpy* harpy_brain_unit::object() const
{
    uobject* self = owner();
    return self ? self->dcast_harpy() : nullptr;
}

harpy_scripted_task& harpy_brain_unit::task() const
{
    // construct put the harpy's task in the slot (it is never replaced).
    return *static_cast<harpy_scripted_task*>(default_task());
}

class scripted_task* harpy_brain_unit::scripted_task()
{
    return &task();
}

void harpy_brain_unit::construct(uobject* self, ground::holder* holder)
{
    // task() casts whatever is in this slot without a check, so nothing but a harpy_scripted_task
    // may be put there.
    if (!default_task())
        default_task(std::make_unique<harpy_scripted_task>());
    monster_brain_unit::construct(self, holder);
    last_jump_cover = prev_jump_cover = 0;
    const harpy* body = object();
    // The parameter's index is looked up once here, as write_move_type uses it at every change of
    // cover.
    move_type_param = body ? body->anim_param_index(::params()->move_type) : no_param;
}

void harpy_brain_unit::on_after_load_dynamic()
{
    monster_brain_unit::on_after_load_dynamic();
    crit_stamp = 0;
    crit_used = false;
}

bool harpy_brain_unit::need_auto_movement() const
{
    // True while the action "do_not_disturb" runs or the body is dead. The test is written as not
    // above zero, so a health that is not a number counts as dead too.
    static const str_shared do_not_disturb("do_not_disturb");
    const harpy* body = object();
    return current_action.name == do_not_disturb || (body && !(body->health > 0));
}

u32 harpy_brain_unit::crit_time() const
{
    const harpy* body = object();
    return body ? body->harpy_params().cover_crit_time : 0;
}

u32 harpy_brain_unit::crit_cooldown() const
{
    const harpy* body = object();
    return body ? body->harpy_params().cover_crit_cooldown : 0;
}

ai::parts harpy_brain_unit::current_part_code() const
{
    const base_task* current = tasks.cur_task();
    const class scripted_task* running = current ? current->is_scripted_task() : nullptr;
    const ai_script* script = running ? running->script() : nullptr;
    // The index can stand past the last part, so it is checked before the script's parts are read.
    if (!script || running->part_index() >= script->parts.size())
        return ai::part_invalid;
    return script->parts[running->part_index()].code;
}

// The point perch searches measure from: the living enemy's seen position, else the harpy's own
// place, else the origin when there is no owner.
_vector harpy_brain_unit::reference_point() const
{
    // The enemy where the brain's view placed it: its body may be moving
    // on another thread now.
    const sighted_object* foe = view().find(live_enemy());
    if (foe && foe->alive)
        return {foe->position.x, foe->position.y, foe->position.z, 1};
    const uobject* self = owner();
    return self ? self->xform.c : _vector{0, 0, 0, 1};
}

// ---- "move_type" and the nearby-cover scan -------------------------------------------------

void harpy_brain_unit::write_move_type(const ucover::cover* item)
{
    // Writes 1 for a cover that lacks the on_ai_map action, and 0 for one that has it or for no
    // cover at all.
    harpy* body = object();
    if (!body)
        return;
    const bool on_ground = item && (item->allowed_actions & ucover::action::on_ai_map) != 0;
    body->anim_param(move_type_param, item && !on_ground ? 1.0f : 0.0f);
}

// Looks through the level's covers for the nearest one of the harpy's shape and leaves it in
// cur_cover. `best` is a squared distance that shrinks with each cover taken. False means only
// that the level has no covers; after true the caller still has to test cur_cover, which may be
// empty.
bool harpy_brain_unit::scan_covers(u16 exclude, const ucover::cover* held, const _vector& p, const _vector& d,
                                   float& best)
{
    const uobject* self = owner();
    const int shape = self ? self->pathfind_shape_type() : 0;
    ucover::manager& covers = *ucover_manager;
    if (covers.covers.size() == 0)
        return false;
    // A cover left behind must not compete in the scan, so one beyond scan_reach (a squared
    // distance) is dropped first.
    if (ucover::cover* c = cur_cover.get(); c && squared_distance(c->position, p) > scan_reach)
        cur_cover.reset();
    // The window of sort keys a cover within 2 m on every axis may have.
    const float low_key = ucover::manager::position_key(p.x - 2, p.y - 2, p.z - 2);
    const float high_key = ucover::manager::position_key(p.x + 2, p.y + 2, p.z + 2);
    for (ucover::cover& candidate : covers.covers) {
        const float key = ucover::manager::position_key(candidate.position.x, candidate.position.y, candidate.position.z);
        // The key window is a cheap first sieve; the real distance is tested below for those that
        // pass.
        if (key < low_key || key >= high_key)
            continue;
        const float dist = squared_distance(candidate.position, p);
        const ucover::cover_type* type = covers.type_of(candidate);
        // Skips covers farther than the best so far, the cover the brain already holds, the
        // excluded one, and those without a type or made for another shape.
        if (dist > best || (held && candidate.cover_id == held->cover_id) || candidate.cover_id == exclude || !type ||
            type->shape != shape)
            continue;
        const ucover::cover* current = cur_cover.get();
        // A candidate that is nearer by less than near_tie counts as a tie, and the cover facing
        // more along the harpy's forward direction wins. Distance alone would let two covers
        // placed close together swap on tiny movements.
        if (current && best - dist < near_tie) {
            const float theirs = facing(d, candidate);
            if (facing(d, *current) > theirs)
                continue;
            cur_cover = gtl::weak_ptr<ucover::cover>(&candidate);
            best = dist;
            // A tie winner within about 8 degrees of the harpy's direction (cosine 0.99) is good
            // enough to end the scan.
            if (theirs > 0.99f)
                break;
            continue;
        }
        cur_cover = gtl::weak_ptr<ucover::cover>(&candidate);
        best = dist;
    }
    return true;
}

// Whether the harpy really sits at the cover it holds rather than at the one the scan found. The
// held cover must not be the excluded one, must lie no farther than `best`, and must face the
// harpy's direction at least as well as the scanned one. The caller makes sure that cur_cover is
// set.
bool harpy_brain_unit::should_swap(const ucover::cover& held, u16 exclude, const _vector& p, const _vector& d,
                                   float best) const
{
    const ucover::cover* current = cur_cover.get();
    const float held_dist = squared_distance(held.position, p);
    if (best <= near_tie || held.cover_id == exclude || held_dist > best || facing(d, *current) > facing(d, held))
        return false;
    // Within about 2 m (3.99 is squared) those tests are enough. Beyond that the distance to
    // cur_cover is measured anew, because `best` may still be the starting scan_reach when the
    // scan kept the old cover.
    return best <= 3.99f || held_dist <= squared_distance(current->position, p);
}

// Keeps a cur_cover that is already set, so passing its own id as `exclude` is the way to force a
// new scan. The "move_type" parameter is written again on each path that knows whether there is a
// cover.
bool harpy_brain_unit::set_cur_cover(u16 exclude)
{
    if (const ucover::cover* c = cur_cover.get(); c && c->cover_id != exclude) {
        write_move_type(c);
        return true;
    }
    const gtl::weak_ptr<ucover::cover> held = cover();
    const uobject* self = owner();
    if (!self)
        return false;
    const _vector p = self->xform.c, d = self->xform.k;
    float best = scan_reach;
    if (!scan_covers(exclude, held.get(), p, d, best))
        return false;
    const ucover::cover* current = cur_cover.get();
    if (!current) {
        write_move_type(nullptr);
        return false;
    }
    write_move_type(current);
    const ucover::cover* b = held.get();
    if (!b || !should_swap(*b, exclude, p, d, best))
        return true;
    // The two covers trade roles: the held one becomes the seat and the scanned one the held
    // cover. The copy is taken before cur_cover is overwritten, and the old hold is cleared before
    // the new cover is set and locked.
    const gtl::weak_ptr<ucover::cover> scanned = cur_cover;
    cur_cover = held;
    (void)clear_cover(0);
    cover(scanned, 0.0f, 1);
    (void)lock_cover(0);
    return true;
}

// ---- the link validator and the next cover --------------------------------------------------

int harpy_brain_unit::my_pathfind_validator(const ucover::cover* from, const ucover::cover* to)
{
    const uobject* foe = live_enemy();
    if (!foe)
        return 1;
    if (!from || !to || !ucover_manager->type_of(*from) || !ucover_manager->type_of(*to))
        return 0;
    const bool to_near = inner_type(*to) == harpy_search::near_only_type;
    const bool from_near = inner_type(*from) == harpy_search::near_only_type;
    if (to_near && !within_radius(*to, seen_point(*this, *foe)))
        return 0;
    const uobject* self = owner();
    if (from_near && (!self || !within_radius(*from, self->xform.c)))
        return 0;
    // A link between two near-only covers is refused even when both radius tests hold.
    return to_near && from_near ? 0 : 1;
}

uai::brain_unit::cover_filter harpy_brain_unit::pathfind_link_validator() const
{
    // The delegate needs a non-const object, hence the cast; it points at this brain, so it must
    // not be called after the brain is gone.
    return fastdelegate::MakeDelegate<&harpy_brain_unit::my_pathfind_validator>(const_cast<harpy_brain_unit*>(this));
}

// The near-only cover around `point`, rated with the last two attack landings as history. With
// `from` given, a result not linked to it is dropped and no second choice is tried, so the answer
// may be empty although other covers are in reach.
gtl::weak_ptr<ucover::cover> harpy_brain_unit::near_point_cover(const _vector& point, const ucover::cover* from) const
{
    ai_cover_evaluator_inradius_historical rate;
    rate.init(owner(), nullptr, point, 0.0f, near_reach, 0);
    rate.height(band_low, band_high);
    rate.recent[0] = last_jump_cover;
    rate.recent[1] = prev_jump_cover;
    ucover::cover_search_params params;
    params.cover_type = harpy_search::near_only_type;
    params.flags = ucover::cover_search_params::same_shape | ucover::cover_search_params::lock_rules;
    gtl::weak_ptr<ucover::cover> found;
    ucover_manager->find_cover_near_point(found, owner(), point, near_reach, rate.delegate(), params);
    const ucover::cover* item = found.get();
    if (item && from && !harpy_search::linked(*ucover_manager, *from, *item))
        found.reset();
    return found;
}

// The perch nearest to the harpy itself, under the same link rule as near_point_cover. The npc is
// asked as well here, through ask_npc.
gtl::weak_ptr<ucover::cover> harpy_brain_unit::nearest_perch(const ucover::cover* from) const
{
    ai_cover_evaluator_nearest rate;
    const uobject* self = owner();
    const _vector at = self ? self->xform.c : _vector{0, 0, 0, 1};
    rate.init(owner(), nullptr, at, 0.0f, nearest_reach, 0);
    ucover::cover_search_params params;
    params.cover_type = harpy_search::perch_type;
    params.flags = ucover::cover_search_params::same_shape | ucover::cover_search_params::lock_rules |
                   ucover::cover_search_params::ask_npc;
    gtl::weak_ptr<ucover::cover> found;
    ucover_manager->find_cover_near_point(found, owner(), at, nearest_reach, rate.delegate(), params);
    const ucover::cover* item = found.get();
    if (item && from && !harpy_search::linked(*ucover_manager, *from, *item))
        found.reset();
    return found;
}

ucover::cover* harpy_brain_unit::random_walk(ucover::cover* start, const ucover::cover* reached) const
{
    ucover::manager& covers = *ucover_manager;
    // From 1 to 7 hops: a draw of 15 leaves 1 after division by 7 and gives 2 hops.
    const u32 hops = urandom::game.draw() % max_hops + 1;
    ucover::cover* at = start;
    for (u32 hop = 0; hop < hops; ++hop) {
        ucover::cover* choice = nullptr;
        // A cover's links lie next to each other in the table, so the loop starts at the first and
        // ends where the source cover changes.
        for (ucover::link* l = covers.find_link(*at); l != covers.links.end() && l->from.object_nolink().get() == at;
             ++l) {
            ucover::cover* to = l->to.object().get();
            if (!to || to == reached || inner_type(*to) != harpy_search::perch_type)
                continue;
            // The first perch found is taken whatever the draw, so a cover with a usable link
            // always yields a choice. For later ones, 0.60 keeps the earlier choice, 0.30 takes
            // the new one and looks on, and 0.05 takes it and stops, being under both limits.
            const float q = urandom::game.unit();
            if (!choice || q < take_chance)
                choice = to;
            if (q < stop_chance)
                break;
        }
        // A dead end or a way back to the start ends the walk at the cover reached so far; with no
        // hop made that is `start`, which the caller reads as no walk.
        if (!choice || choice == start || choice == reached)
            break;
        at = choice;
    }
    return at;
}

// Names the cover to go to after `reached`, or nothing. A near-only cover by the enemy comes
// first, then a random walk, then the landing already queued, and last the nearest linked perch.
gtl::weak_ptr<ucover::cover> harpy_brain_unit::dynamic_cover_path(const ucover::cover* reached) const
{
    ucover::cover* f = const_cast<ucover::cover*>(reached);
    const gtl::weak_ptr<ucover::cover> arrived(f);
    if (!arrived.get())
        return {};
    cur_cover = arrived;
    const base_task* current = tasks.cur_task();
    // While the scripted task runs, its script chooses the destinations, so no cover is added
    // here.
    if (current && current == const_cast<harpy_brain_unit*>(this)->scripted_task())
        return {};
    // The jump script runs from its back: the back's landing is the first
    // cover of the path, the front's the last.
    const u_vector<ucover::link*>& records = animation.jump_script;
    if (records.size() != 0 && !records.front()->to.object().get())
        return {};
    const uobject* target = live_enemy();
    if (target) {
        gtl::weak_ptr<ucover::cover> near = near_point_cover(seen_point(*this, *target), f);
        if (near.get() && near.get()->cover_id != f->cover_id)
            return near;
    }
    ucover::cover* start = records.size() != 0 ? records.back()->to.object().get() : f;
    if (!start)
        start = f;
    // With two or more jumps queued there is still a path to follow, so the walk extends it only
    // when one jump or none is left.
    if (records.size() < 2) {
        ucover::cover* walked = random_walk(start, f);
        if (walked != start)
            return gtl::weak_ptr<ucover::cover>(walked);
        if (records.size() == 0)
            return {};
    }
    // The queued landing serves as the answer only if it is not a near-only cover and is not the
    // one just reached.
    if (inner_type(*start) != harpy_search::near_only_type && start->cover_id != f->cover_id)
        return gtl::weak_ptr<ucover::cover>(start);
    gtl::weak_ptr<ucover::cover> nearest = nearest_perch(f);
    if (nearest.get() && nearest.get()->cover_id == f->cover_id)
        return {};
    return nearest;
}

// ---- jumps and the cover crit --------------------------------------------------------------

bool harpy_brain_unit::try_cover_crit(const ucover::link& link, int near_end, int& mode, int& flag)
{
    const ucover::cover* to = const_cast<ucover::link&>(link).to.object().get();
    if (mode != jump_plain || near_end != 0 || !to || to->radius_metres() >= point_cover || crit_used ||
        link.move_action_add.size() == 0 || clock_ms() - crit_stamp > crit_time())
        return false;
    mode = jump_crit;
    crit_stamp = clock_ms();
    crit_used = true;
    flag = 0;
    return true;
}

// cur_cover moves to the link's landing here, before the base handles the step. `mode` is a
// reference, so a crit reaches the caller, while the cleared `flag` goes only to the base.
int harpy_brain_unit::on_move_jump_step(const ucover::link& link, int near_end, int& mode, int flag)
{
    if (in_set_lock_cover())
        return 0;
    const gtl::weak_ptr<ucover::cover> to = const_cast<ucover::link&>(link).to.object();
    if (const ucover::cover* end = to.get()) {
        cur_cover = to;
        write_move_type(end);
        // Only attack jumps enter the two-place history that near_point_cover hands to its
        // evaluator.
        if (mode == jump_attack) {
            prev_jump_cover = last_jump_cover;
            last_jump_cover = end->cover_id;
        }
    }
    (void)try_cover_crit(link, near_end, mode, flag);
    return monster_brain_unit::on_move_jump_step(link, near_end, mode, flag);
}

void harpy_brain_unit::on_hit(const hit_info& h)
{
    monster_brain_unit::on_hit(h);
    if (!preconds.test(ai::precond_heavy_damage))
        return;
    // With a crit time of 2000 and a cooldown of 5000, a heavy hit at 10000 allows a crit until
    // 12000. If it is taken at 11500, a heavy hit at 16000 is ignored (4500 passed) and one at
    // 17000 opens a new window. While no crit was taken, each heavy hit starts the window again.
    if (crit_used && clock_ms() - crit_stamp <= crit_cooldown())
        return;
    crit_stamp = clock_ms();
    crit_used = false;
}

void harpy_brain_unit::on_path_completed()
{
    if (in_set_lock_cover())
        return;
    // Arriving with no seat known means the harpy sits at the cover it was sent to. With cur_cover
    // filled first, set_cur_cover keeps it and just refreshes "move_type".
    if (cover().get() && !cur_cover.get()) {
        cur_cover = cover();
        (void)set_cur_cover(exclude_none);
    }
    monster_brain_unit::on_path_completed();
}

void harpy_brain_unit::complete_movement()
{
    // At a cover the base's completion is skipped; it runs only for a harpy that sits at none.
    if (!cur_cover.get())
        monster_brain_unit::complete_movement();
}

void harpy_brain_unit::update_preconds(u32 step)
{
    monster_brain_unit::update_preconds(step);
    // Attack is forbidden first and allowed again only for a living, reachable enemy. This comes
    // after the base's update, so its result for this precondition is replaced.
    preconds.set(ai::precond_cannot_attack);
    if (live_enemy() && !preconds.test(ai::precond_enemy_unreachable))
        preconds.reset(ai::precond_cannot_attack);
}

// ---- the parts ------------------------------------------------------------------------------

int harpy_brain_unit::part_start(base_task& task, const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_get_chase_path_to_enemy:
        return part_chase(task, part);
    case ai::part_get_path_to_cover:
    case ai::part_get_cover_by_cover_path:
        return part_cover_path(task, part);
    case ai::part_find_lock_cover:
        // Only a bool argument selects the harpy's own search; other kinds keep the monster's
        // meaning of the part.
        if (part._data_0.kind() == uskeleton::variant_bool)
            return part_find_lock(task, part);
        return monster_brain_unit::part_start(task, part);
    case ai::part_set_lock_cover:
        return part_set_lock(task, part);
    case ai::part_stop_moving:
        return part_stop(task, part);
    default:
        return monster_brain_unit::part_start(task, part);
    }
}

int harpy_brain_unit::part_run(base_task& task, const ai_script_part& part)
{
    // part_set_lock leaves the part open when jumps are still queued; it completes here once the
    // last of them is gone.
    if (part.code == ai::part_set_lock_cover) {
        if (animation.jump_script.size() == 0)
            return on_part_completed(task, false);
        return 0;
    }
    return monster_brain_unit::part_run(task, part);
}

int harpy_brain_unit::part_chase(base_task& task, const ai_script_part& part)
{
    if (live_enemy())
        return monster_brain_unit::part_start(task, part);
    const harpy* body = object();
    if (body && s32(body->friend_type) > 0)
        return on_part_failed(task, "part_get_chase_path_to_enemy: no enemy - no route");
    return on_part_failed(task, "part_get_path_to_enemy: enemy is unreachable or not exist");
}

// Builds the link path from cur_cover to the held cover and completes as soon as the path is
// built, without waiting for the arrival. If both are the same cover there is nothing to do, and
// without a cur_cover the base handles the part.
int harpy_brain_unit::part_cover_path(base_task& task, const ai_script_part& part)
{
    if (!cur_cover.get())
        (void)set_cur_cover(exclude_none);
    const ucover::cover* target = cover().get();
    if (!target)
        return on_part_failed(task, "empty cover");
    const ucover::cover* from = cur_cover.get();
    if (!from)
        return monster_brain_unit::part_start(task, part);
    if (from->cover_id == target->cover_id)
        return on_part_completed(task, false);
    // The driver walks the cover links of a cover path by its jump script.
    ai_movement_goal goal;
    goal.type = ai::goal_cover_ex;
    goal.pos = target->position;
    goal.node = target->node();
    goal.target0.assign(cur_cover);
    goal.target1.assign(cover());
    // The usual start may have no route, so a failed first try scans again with that cover
    // excluded and starts from the result. The second failure is final.
    if (!animation.goal(goal, ai_movement_goal::arrival_direction)) {
        (void)set_cur_cover(from->cover_id);
        if (!cur_cover.get())
            return on_part_failed(task, "cannot refind cur_cover");
        goal.target0.assign(cur_cover);
        if (!animation.goal(goal, ai_movement_goal::arrival_direction))
            return on_part_failed(task, "cannot build path after 2nd try");
    }
    const ai_script_part::value& first = part._data_0;
    // A bool or a non-zero number as first argument leaves the arrival direction alone; the number
    // 0 or any other kind makes the harpy face along the cover's normal.
    if (first.kind() != uskeleton::variant_bool && (first.kind() != uskeleton::variant_u32 || first.as_u32() == 0))
        face_cover_normal(*target);
    return on_part_completed(task, false);
}

void harpy_brain_unit::face_cover_normal(const ucover::cover& item)
{
    // No object to face on arrival: the cover's own way.
    animation.path_manager.goaldir_target = {};
    const _vec3<float> n = compression::decompress::normal(item.direction);
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A zero normal has no direction, and dividing by its length would put invalid numbers into
    // the goal, so the old value stays.
    if (length > 0)
        animation.path_manager.goaldir_value = {n.x / length, n.y / length, n.z / length, 0};
}

int harpy_brain_unit::part_set_lock(base_task& task, const ai_script_part& part)
{
    const gtl::weak_ptr<ucover::cover> wanted = part._data_0.cover();
    const ucover::cover* item = wanted.get();
    if (!item)
        return on_part_failed(task, "cannot find cover_node");
    // Without a cover to leap from, the harpy can't use links, so the wanted cover needs a valid
    // node on the graph. The test comes before clear_cover, so failing here leaves the held cover
    // as it was.
    if (!cur_cover.get() && (!graph() || !graph()->valid(item->node())))
        return on_part_failed(task, "cover is not on AI map");
    if (const ucover::cover* current = cover().get())
        (void)clear_cover(current == item ? 0 : 1000);
    const int flag = part._data_1.kind() == uskeleton::variant_bool && part._data_1.as_bool() ? 1 : 0;
    cover(wanted, -3.4028235e38f, flag);
    // The cover is set first and locked second; when the lock is refused it is cleared again, so
    // the brain does not keep a cover that another holds.
    if (!lock_cover(0)) {
        (void)clear_cover(0);
        return on_part_failed(task, "cover node is already locked by someone else");
    }
    if (cur_cover.get() && animation.jump_script.size() != 0)
        return 0;
    return on_part_completed(task, false);
}

// An empty result fails before anything is cleared, so the old cover stays held. Once a cover was
// found the old one is given up, and a refused lock then leaves the harpy with none.
int harpy_brain_unit::take_and_lock(base_task& task, const gtl::weak_ptr<ucover::cover>& found)
{
    if (!found.get())
        return on_part_failed(task, "cover not found");
    (void)clear_cover(0);
    cover(found, 0.0f, 1);
    if (lock_cover(0))
        return on_part_completed(task, false);
    (void)clear_cover(0);
    return on_part_failed(task, "cover node is already locked by someone else");
}

int harpy_brain_unit::part_find_lock(base_task& task, const ai_script_part& part)
{
    const ucover::cover* start = cur_cover.get() ? cur_cover.get() : cover().get();
    if (!start && set_cur_cover(exclude_none))
        start = cur_cover.get();
    if (!start)
        return on_part_failed(task, "cover not found");
    // The enemy where the brain's view placed it: its transform is its own
    // update's while this brain may run on a worker.
    const uobject* foe = live_enemy();
    // False asks for a near-only cover by the enemy, if there is one alive. True, or no enemy,
    // searches the cover graph for a perch from `start`.
    if (!part._data_0.as_bool() && foe) {
        const sighted_object* seen = view().find(foe);
        const _vector at = seen ? _vector{seen->position.x, seen->position.y, seen->position.z, 1} : reference_point();
        return take_and_lock(task, near_point_cover(at, start));
    }
    harpy_search::cover_graph_query query;
    query.start = start;
    query.reference = reference_point();
    query.self = owner();
    query.now = clock_ms();
    query.allowed = allow_cover_group_set();
    query.forbidden = forbid_cover_group_set();
    return take_and_lock(task, gtl::weak_ptr<ucover::cover>(harpy_search::find_perch(*ucover_manager, query)));
}

int harpy_brain_unit::part_stop(base_task& task, const ai_script_part& part)
{
    // The order matters: movement stops, the queued links go, and only then is the seat looked up,
    // before the base starts its own part.
    animation.stop(0);
    // The links still queued would carry the stopped harpy on from the
    // perch it stopped at.
    animation.jump_script.clear(true);
    (void)set_cur_cover(exclude_none);
    return monster_brain_unit::part_start(task, part);
}
