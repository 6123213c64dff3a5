// The locomotion driver's jump script: the cover links still to be jumped
// (the last element is the next jump), built by the navigation graph's
// cover-link search, and the two lockers that hold the covers at both ends
// of the current jump.

#include <utility>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/ground/ground_graph.h"
#include "ai/motors/ai_motor.h"
#include "ai/movement/movement_math.h"
#include "core/math/urandom.h"
#include "objects/base/base_npc.h"

namespace {

using namespace movement_math;

// Class bit of a ground-jump link, whose jump the brain may interrupt.
constexpr u8 ground_jump_link = 0x02;

// A cover can belong to two groups and either one counts; a null cover belongs to none.
bool in_group(const ucover::cover* c, u8 group)
{
    return c && (c->group0 == group || c->group1 == group);
}

} // namespace

// Appends the links of a cover route to the script. A search that finds no links counts as a
// failure, and the caller is expected to have emptied the script, as create_script does.
bool ai_animation::find_jump_links(const _vector& reference, const gtl::weak_ptr<ucover::cover>& from,
                                   const gtl::weak_ptr<ucover::cover>& to, bool with_groups, bool with_cost)
{
    const ground::holder* graph = brain.graph();
    if (!graph)
        return false;
    u_vector<const ucover::link*> found;
    if (!graph->find_coverlink_path(reference, from, to, &found, npc,
                                    with_groups ? brain.allow_cover_group_set() : nullptr,
                                    with_groups ? brain.forbid_cover_group_set() : nullptr,
                                    brain.interim_link_validator(), 1, 1,
                                    with_cost ? brain.link_cost() : ground::graph::link_cost()) ||
        found.size() == 0)
        return false;
    // The links keep the order the search gave them, and the last one becomes the next jump. If
    // one cannot be added the script is emptied, so a partial route is not left behind.
    for (const ucover::link* l : found)
        if (!jump_script.push_back(const_cast<ucover::link*>(l))) {
            jump_script.clear();
            return false;
        }
    return true;
}

s32 ai_animation::create_script(const gtl::weak_ptr<ucover::cover>& from, const gtl::weak_ptr<ucover::cover>& to,
                                int retry)
{
    // The reference only biases the search's costs: a cover drawn at random.
    const u32 count = ucover_manager->covers.size();
    const u32 drawn = urandom::primary.draw();
    // Without covers the origin is used, which also keeps the modulo from dividing by zero.
    const _vector reference = count ? ucover_manager->covers[drawn % count].position : _vector{0, 0, 0, 1};
    // The first search obeys the brain's group sets and link costs. With `retry`, a second one
    // runs without the group sets and with the default costs.
    jump_script.clear();
    if (!find_jump_links(reference, from, to, true, true) && !(retry && find_jump_links(reference, from, to, false, false)))
        return move_refind_path;
    // The script stays in place even when the motor is missing or its first step does not return
    // 0; the result is then move_stalled.
    return motor && motor->move_jump_step(1, 0) == 0 ? move_ok : move_stalled;
}

int ai_animation::create_jump_script(const ucover::cover* from, const ucover::cover* to)
{
    (void)create_script(gtl::weak_ptr<ucover::cover>(const_cast<ucover::cover*>(from)),
                        gtl::weak_ptr<ucover::cover>(const_cast<ucover::cover*>(to)), 0);
    // Success is read from the script and not from the status, so a route whose first step stalled
    // still gives 1.
    return jump_script.size() != 0 ? 1 : 0;
}

void ai_animation::recreate_jump_script(const ucover::cover* to)
{
    if (jump_script.size() == 0)
        return;
    // The current jump is taken out before the script is cleared, the new route is searched from
    // its landing, and it goes back in last, as the next jump. If no route is found, it alone
    // remains.
    ucover::link* current = jump_script.back();
    jump_script.clear();
    (void)create_script(current->to.object(), gtl::weak_ptr<ucover::cover>(const_cast<ucover::cover*>(to)), 1);
    (void)jump_script.push_back(current);
}

void ai_animation::truncate_jump_script(gtl::weak_ptr<ucover::cover>& cover)
{
    // Runs from the current jump toward the end of the route and stops at the first landing that
    // is not merely passed over. If there is none, the script and `cover` stay unchanged.
    for (u32 i = jump_script.size(); i-- > 0;) {
        const ucover::link* l = jump_script[i];
        ucover::cover* landing = l->to.object_nolink().get();
        // A landing is passed over when it exists, has no pe_index and is not reached by a ground
        // jump. A link whose landing does not resolve therefore ends the scan too.
        const bool walk_on = landing && landing->pe_index == ucover::cover::no_id && !(l->lnk_type & ground_jump_link);
        if (walk_on)
            continue;
        // Keep this link and the ones after it toward the end (the current).
        u_vector<ucover::link*> kept;
        // With the script A, B, C, D, where D is current, if D is passed over and C is not, then C
        // and D are kept and `cover` becomes C's landing.
        for (u32 k = i; k < jump_script.size(); ++k)
            (void)kept.push_back(jump_script[k]);
        std::swap(jump_script, kept);
        cover = gtl::weak_ptr<ucover::cover>(landing);
        return;
    }
}

// A ground jump counts here only while the brain allows it to be interrupted. clear_goal and stop
// rely on that to decide whether the script may be dropped.
int ai_animation::ground_jumping() const
{
    return jump_script.size() != 0 && (jump_script.back()->lnk_type & ground_jump_link) &&
                   brain.interrupt_ground_jumping()
               ? 1
               : 0;
}

bool ai_animation::jump_script_resolves() const
{
    return jump_script.size() != 0 && jump_script.back()->from.object().get() && jump_script.back()->to.object().get();
}

const ucover::link* ai_animation::jump_script_link(int& near_end, int& enemy_in_reach) const
{
    // Near the end means that this is the last jump and fewer than three waypoints remain.
    near_end = jump_script.size() == 1 && path_manager.waypoints.size() < 3;
    enemy_in_reach = 0;
    // The script must not be empty here, because the last element is taken without a test.
    ucover::link* current = jump_script.back();
    ucover::cover* landing = current->to.object().get();
    // The enemy as the brain's view placed it: its body may be moving on
    // another thread now, and the enemy field is the memory job's while
    // one runs.
    const sighted_object* foe = brain.memory_job_in_flight() ? nullptr : brain.view().find(brain.enemy.get());
    if (near_end && foe && foe->alive && landing) {
        const float r = landing->radius_metres();
        const _vector at = {foe->position.x, foe->position.y, foe->position.z, 1};
        // Both sides are squared, so no root is needed, and an enemy exactly on the radius is in
        // reach.
        enemy_in_reach = squared_distance(landing->position, at) <= r * r;
    }
    return current;
}

int ai_animation::jump_position(_vector& out) const
{
    const ucover::cover* landing = jump_script.size() ? jump_script.back()->to.object().get() : nullptr;
    if (!landing)
        return 0;
    out = landing->position;
    return 1;
}

int ai_animation::cvr_grp_in_jump_script(u8 group, int& current_in_group) const
{
    // With an empty script `current_in_group` is not written, so the caller has to initialise it.
    if (jump_script.size() == 0)
        return 0;
    current_in_group = in_group(jump_script.back()->to.object().get(), group) ? 1 : 0;
    for (const ucover::link* l : jump_script)
        if (in_group(l->to.object_nolink().get(), group))
            return 1;
    return 0;
}

void ai_animation::cover_jumping_clear(_matrix* xform)
{
    // Element 0 is the last jump of the route, so the transform given out is that of the final
    // landing and not of the next one. Without a landing `xform` is left as it was.
    const ucover::cover* landing = jump_script.size() ? jump_script[0]->to.object().get() : nullptr;
    if (xform && landing)
        *xform = landing->create_xform();
    jump_script.clear();
}

void lock_cover(ucover::cover_locker& locker, const gtl::weak_ptr<ucover::cover>& cover,
                const gtl::weak_ptr<uobject>& owner)
{
    // A locker still held for another owner is released first, with no delay, before it locks for
    // the new one.
    if (locker.owner.get() != owner.get())
        locker.unlock(0);
    (void)locker.lock(cover, owner, 0, true);
}

void ai_animation::lock_cover_from(const gtl::weak_ptr<ucover::cover>& cover)
{
    lock_cover(lock_from, cover, gtl::weak_ptr<uobject>(npc));
}

void ai_animation::lock_cover_to(const gtl::weak_ptr<ucover::cover>& cover)
{
    lock_cover(lock_to, cover, gtl::weak_ptr<uobject>(npc));
}

void ai_animation::unlock_cover_from()
{
    // The cover is released with the body's reuse delay, or with none when there is no body.
    lock_from.unlock(npc ? npc->offmesh_inter_reuse_delay() : 0);
}

void ai_animation::unlock_cover_to()
{
    lock_to.unlock(npc ? npc->offmesh_inter_reuse_delay() : 0);
}

void ai_animation::pass_landing_lock()
{
    // After a landing the cover jumped to becomes the one jumped from. Swapping moves both locks
    // without releasing either, and leaves the old starting cover in `lock_to`.
    std::swap(lock_from, lock_to);
}
