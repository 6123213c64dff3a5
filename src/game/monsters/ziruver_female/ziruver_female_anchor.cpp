// The ziruver female's anchor and sleep: the wall covers a level script
// keeps her among, gathered over the cover links within a radius, and her
// sleep on a ceiling cover, each with the requester's callback.
//
// The flood fill visits each ceiling cover once per gathering: ceiling
// covers that link to each other in a cycle within the radius would
// otherwise be descended for ever.
//
// Threads: the game thread (the script blocks' hooks and the brain's
// update).

#include <cmath>

#include "ai/cover/ucover.h"
#include "game/monsters/ziruver_female/ziruver_female_brain_unit.h"

namespace {

// Links dearer than this are not hers.
constexpr u32 link_cost_limit = 999999;
// find_cover's radius when a negative one is asked.
constexpr float fallback_radius = 1.0f;

} // namespace

// ---- the callback ---------------------------------------------------------------------------

void ziruver_female_brain_unit::controller(const serializable_callback& callback)
{
    // A different callback still stored is told that it is being replaced. It is copied and
    // cleared before the call, so a nested call from inside it finds cb empty and can't fire it
    // twice. Passing the callback already stored fires nothing and just empties the anchors.
    if (!cb.empty() && !(cb == callback)) {
        const serializable_callback replaced = cb;
        cb = {};
        replaced();
    }
    cb = callback;
    anchors.clear();
}

void ziruver_female_brain_unit::controller()
{
    fail_anchor();
}

void ziruver_female_brain_unit::fail_anchor()
{
    // Everything is cleared before the call and nothing is touched after it, so the callback may
    // ask for a new anchor and that request survives.
    const serializable_callback stored = cb;
    cb = {};
    anchors.clear();
    if (!stored.empty())
        stored();
}

void ziruver_female_brain_unit::unlink(const serializable_callback& callback)
{
    // The anchor is dropped without calling the callback, and just for the requester whose
    // callback is stored; a late unlink from a replaced requester changes nothing.
    if (!(cb == callback))
        return;
    clear_anchor();
    preconds.set(ai::precond_idle_interrupt);
}

void ziruver_female_brain_unit::wander()
{
    clear_anchor();
    preconds.set(ai::precond_idle_interrupt);
}

void ziruver_female_brain_unit::clear_anchor()
{
    cb = {};
    anchors.clear();
}

int ziruver_female_brain_unit::on_script_failed()
{
    // Returns 1 when there was an anchor to give up, its callback having been called, and 0 when
    // she had none.
    if (anchors.empty())
        return 0;
    fail_anchor();
    return 1;
}

// ---- gathering ------------------------------------------------------------------------------

gtl::weak_ptr<ucover::cover> ziruver_female_brain_unit::find_cover(const _vector& point, float radius) const
{
    const float r = radius < 0 ? fallback_radius : radius;
    ucover::manager* covers = ucover_manager;
    u32 index = 0;
    // The walk relies on the cover table being ordered by position_key: it starts at the index
    // found for the box's low corner and ends at the first key not below the high corner's. The
    // key range is a coarse filter; the squared distance below decides.
    const _vector low = {point.x - r, point.y - r, point.z - r, 1};
    if (!covers || !covers->find_cover_ptr(low, index))
        return {};
    const float end_key = ucover::manager::position_key(point.x + r, point.y + r, point.z + r);
    float best = r * r;
    ucover::cover* found = nullptr;
    for (ucover::cover* c = covers->cover_ptr(index);
         c && ucover::manager::position_key(c->position.x, c->position.y, c->position.z) < end_key;
         c = covers->cover_ptr(++index)) {
        const float d2 = squared_distance(c->position, point);
        // `best` starts at the squared radius and shrinks with every match. A cover exactly on the
        // radius counts, and of two equally near the later wins. With radius 0 a cover must lie
        // exactly at the point.
        if (d2 <= best && kind_of(*c) == wall_cover) {
            best = d2;
            found = c;
        }
    }
    return found ? gtl::weak_ptr<ucover::cover>(found) : gtl::weak_ptr<ucover::cover>();
}

bool ziruver_female_brain_unit::listed(u16 cover_id) const
{
    for (const gtl::weak_ptr<ucover::cover>& a : anchors)
        if (const ucover::cover* c = a.get(); c && c->cover_id == cover_id)
            return true;
    return false;
}

void ziruver_female_brain_unit::add_covers(const ucover::cover& from, const _vector& centre, float r2)
{
    u_vector<u16> visited;
    add_covers(from, centre, r2, visited);
}

void ziruver_female_brain_unit::add_covers(const ucover::cover& from, const _vector& centre, float r2,
                                           u_vector<u16>& visited)
{
    // This limit is tested once per call, before a cover's links are walked, while max_count is
    // tested at each push. A walk already begun may therefore pass anchor_limit but not the list's
    // capacity.
    if (anchors.size() >= anchor_limit)
        return;
    ucover::manager& covers = *ucover_manager;
    // The links of one cover stand together in the table, so the walk ends at the first link that
    // starts from another cover.
    for (ucover::link* l = covers.find_link(from); l != covers.links.end() && l->from.object_nolink().get() == &from;
         ++l) {
        ucover::cover* to = l->to.object().get();
        // Distance is measured from the gathering's centre, not from `from`, so a chain of short
        // links can't creep out of the radius. A cost of exactly 999999 still passes.
        if (!to || l->cost > link_cost_limit || squared_distance(to->position, centre) > r2)
            continue;
        const u8 kind = kind_of(*to);
        if (kind == ceiling_cover) {
            bool seen = false;
            for (const u16 id : visited)
                seen = seen || id == to->cover_id;
            // The id is recorded before the descent, which is what ends a cycle: in A to B to A,
            // the second arrival finds its id and stops. When the list can't take another id the
            // cover is skipped, so the recursion stays bounded.
            if (seen || !visited.push_back(to->cover_id))
                continue;
            add_covers(*to, centre, r2, visited);
        } else if (kind == wall_cover && !listed(to->cover_id) && anchors.size() < anchors.max_count) {
            (void)anchors.push_back(gtl::weak_ptr<ucover::cover>(to));
        }
    }
}

// Anchors added on the way are walked in their turn. If wall cover A links to B and B to C, index
// 0 adds B and index 1 adds C, while B's link back to A is refused by listed().
void ziruver_female_brain_unit::extend_anchors(const _vector& centre, float r2, u_vector<u16>& visited)
{
    // The list grows while it is walked: by index, re-reading its size.
    for (u32 i = 0; i < anchors.size(); ++i) {
        const ucover::cover* c = anchors[i].get();
        if (c)
            add_covers(*c, centre, r2, visited);
    }
}

void ziruver_female_brain_unit::anchor(const gtl::weak_ptr<ucover::cover>& cover, float radius,
                                       const serializable_callback& callback)
{
    // The start is copied before controller() empties the anchors and perhaps runs the replaced
    // callback. A null cover gives way to the one she holds, and failing that to her body's
    // position.
    gtl::weak_ptr<ucover::cover> start = cover.get() ? cover : cur_cover;
    const ucover::cover* c = start.get();
    if (!c) {
        const uobject* body = owner();
        if (body)
            anchor(body->xform.c, radius, callback);
        return;
    }
    controller(callback);
    const _vector centre = c->position;
    const float r2 = radius * radius;
    u_vector<u16> visited;
    // A wall cover is its own first anchor. Another kind, such as a ceiling, can't be one, so the
    // wall covers its links lead to are gathered instead.
    if (kind_of(*c) == wall_cover)
        (void)anchors.push_back(start);
    else if (radius > 0)
        add_covers(*c, centre, r2, visited);
    // Nothing was reachable over links, so the nearest wall cover by plain distance is tried. If
    // that fails too, fail_anchor() calls the callback that controller() has just stored.
    if (anchors.empty()) {
        const gtl::weak_ptr<ucover::cover> near = find_cover(centre, radius);
        if (!near.get()) {
            fail_anchor();
            return;
        }
        (void)anchors.push_back(near);
    }
    if (radius > 0)
        extend_anchors(centre, r2, visited);
}

void ziruver_female_brain_unit::anchor(const _vector& point, float radius, const serializable_callback& callback)
{
    controller(callback);
    const gtl::weak_ptr<ucover::cover> first = find_cover(point, radius);
    if (!first.get()) {
        fail_anchor();
        return;
    }
    (void)anchors.push_back(first);
    u_vector<u16> visited;
    if (radius > 0)
        extend_anchors(point, radius * radius, visited);
}

// ---- sleeping -------------------------------------------------------------------------------

void ziruver_female_brain_unit::sleep(const gtl::weak_ptr<ucover::cover>& cover, const serializable_callback& callback)
{
    controller(callback);
    const ucover::cover* c = cover.get();
    const bool sleeping = current_script() == ai::scr_ziruver_sleep;
    // Without a usable ceiling cover she is asked to sleep with no anchor set, unless the sleep
    // script is already running.
    if (!c || kind_of(*c) != ceiling_cover) {
        if (!sleeping)
            preconds.set(ai::precond_sleep);
        return;
    }
    const uobject* body = owner();
    if (body && squared_distance(body->xform.c, c->position) < near_reach) {
        const ucover::cover* held = cur_cover.get();
        // Already asleep on this very cover: the new callback is stored, but her sleep isn't
        // interrupted or asked for again.
        if (_state == ziruver_female::enf_ceil && held && held->cover_id == c->cover_id && sleeping)
            return;
        cur_cover = cover;
        // The cover held in the base brain is released before the new one is taken.
        if (base_brain_unit::cover().get())
            (void)clear_cover(0);
        base_brain_unit::cover(cover, 0.0f, 1);
        state(ziruver_female::enf_ceil);
    }
    (void)anchors.push_back(cover);
    // Asleep elsewhere, she must be interrupted first. The sleep request set next tells
    // on_sleep_interrupt() that the new anchor and callback are to be kept.
    if (sleeping)
        preconds.set(ai::precond_idle_interrupt);
    preconds.set(ai::precond_sleep);
}

bool ziruver_female_brain_unit::can_sleep()
{
    if (_state != ziruver_female::enf_ceil)
        return false;
    // The cover sleep() put first in the list must be the one she is on. Success is not a plain
    // query: it uses up the anchor and the sleep request, while the callback stays stored for the
    // end of the sleep.
    const ucover::cover* first = anchors.empty() ? nullptr : anchors[0].get();
    if (first != cur_cover.get())
        return false;
    anchors.clear();
    preconds.reset(ai::precond_sleep);
    return true;
}

void ziruver_female_brain_unit::on_sleep_interrupt()
{
    // A pending sleep request means the interrupt came with a new call for sleep, so its callback
    // must wait. Otherwise the sleep is over and the callback is called.
    if (!preconds.test(ai::precond_sleep))
        controller();
}
