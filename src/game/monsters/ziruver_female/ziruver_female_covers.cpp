// The ziruver female's choice of her next cover (part_find_lock_cover):
// her only anchor cover, the best-rated of several, or the best cover of
// the search over the cover links from the cover she clings to; the
// ordinary search of the other NPCs when she asks for a ground cover, has
// no cover to start from, or finds none.
//
// Threads: the thread that updates the brain.

#include <cfloat>
#include <cmath>

#include "ai/cover/ucover.h"
#include "ai/scripts/ai_params.h"
#include "game/monsters/ziruver_female/cover_dijkstra.h"
#include "game/monsters/ziruver_female/ziruver_cover_evaluator.h"
#include "game/monsters/ziruver_female/ziruver_female_brain_unit.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// A cover left for another is closed to her this long; the same cover
// taken again is not.
constexpr u32 leave_delay = 1000;

// Reads the cover type packed into the part's first parameter. A parameter that is not a whole
// number carries no type, so the answer is false and her own choice of cover goes ahead.
bool asks_for_ground(const ai_script_part& part)
{
    if (part._data_0.kind() != uskeleton::variant_u32)
        return false;
    unsigned low = 0, high = 0;
    ucover::e_cover_type type = ucover::e_cover_type(ucover::cover::no_type);
    ai::uncombine_params(part._data_0.as_u32(), low, high, type);
    return u32(type) == ziruver_female_brain_unit::ground_cover;
}

// Where the brain's view placed `object`: its own update may be moving it
// on another worker now.
_vector seen_place(const base_brain_unit& brain, const uobject& object)
{
    // The fourth component is 1 because the result is a point; choose_cover sets it to 0 when it
    // hands the place to the evaluator.
    const _vec3<float> at = brain.view().place_of(object);
    return {at.x, at.y, at.z, 1};
}

} // namespace

ziruver_female_scripted_task& ziruver_female_brain_unit::task() const
{
    return *static_cast<ziruver_female_scripted_task*>(default_task());
}

ai_cover_evaluator* ziruver_female_brain_unit::dynamic_cover_eval(ai::scripts script)
{
    (void)script;
    // One shared evaluator serves whatever script runs, so choose_cover must set its target and
    // parameters again before each rating.
    return &ziruver_cover_evaluator::shared();
}

// The list must not be empty, because its first entry is read unconditionally; choose_cover calls
// this with two or more anchors.
gtl::weak_ptr<ucover::cover> ziruver_female_brain_unit::best_anchor(ai_cover_evaluator& eval) const
{
    const uobject* foe = live_enemy();
    const ucover::cover* first = anchors[0].get();
    // Distances are measured from the enemy, or without one from the first anchor, which then
    // rates at distance 0.
    const _vector reference = foe ? seen_place(*this, *foe) : (first ? first->position : _vector{0, 0, 0, 1});
    float best = -FLT_MAX;
    gtl::weak_ptr<ucover::cover> chosen;
    for (const gtl::weak_ptr<ucover::cover>& a : anchors) {
        ucover::cover* item = a.get();
        if (!item)
            continue;
        const _vector d = {item->position.x - reference.x, item->position.y - reference.y,
                           item->position.z - reference.z, 0};
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // A cover lying exactly on the reference gets a zero direction instead of a division by
        // zero. An offset of (3, 0, 4) gives distance 5 and direction (0.6, 0, 0.8).
        const float inv = distance > 0 ? 1.0f / distance : 0.0f;
        float rate = 0;
        int stop = 0;
        // The strict comparison keeps the earlier of two equally rated anchors.
        if (eval.rate_it(item, {d.x * inv, d.y * inv, d.z * inv, 0}, distance, rate, stop) && rate > best) {
            best = rate;
            chosen = a;
        }
        if (stop)
            break;
    }
    return chosen;
}

gtl::weak_ptr<ucover::cover> ziruver_female_brain_unit::search_cover(ai_cover_evaluator& eval) const
{
    ucover::manager& covers = *ucover_manager;
    const ucover::cover* from = cur_cover.get();
    const uobject* body = owner();
    // The start is an index taken by pointer difference, which is only defined for a cover inside
    // the manager's own array.
    if (!from || !body || from < covers.covers.data() || from >= covers.covers.data() + covers.covers.size())
        return {};
    find_cover_dijkstra goal;
    goal.evaluator = &eval;
    goal.covers = &covers;
    goal.start = u32(from - covers.covers.data());
    goal.object = body;
    goal.allowed = allow_cover_group_set();
    goal.forbidden = forbid_cover_group_set();
    const uobject* foe = live_enemy();
    goal.target = foe ? seen_place(*this, *foe) : body->xform.c;
    goal.state = _state;
    goal.now = ziruver_female::now_ms();
    CDijkstra search(covers);
    (void)search.find(goal);
    // The search's return value is not needed: the goal gathers the best cover itself, and it
    // stays empty when none was accepted.
    return goal.best;
}

gtl::weak_ptr<ucover::cover> ziruver_female_brain_unit::choose_cover(const ai_script_part& part)
{
    ai_cover_evaluator* eval = dynamic_cover_eval(current_script());
    // A single anchor is returned unrated. If its cover is gone, the caller sees an empty choice
    // and runs the ordinary search.
    if (anchors.size() == 1)
        return anchors[0];
    if (!eval)
        return {};
    uobject* target = live_enemy();
    // The player stands in only for the evaluator's target; best_anchor and search_cover look up
    // the live enemy themselves.
    if (!target && g_level)
        target = g_level->player();
    const _vector at = target ? seen_place(*this, *target) : _vector{0, 0, 0, 1};
    eval->init(owner(), target, {at.x, at.y, at.z, 0}, 0.0f, 0.0f, 0);
    if (part._data_3.kind() == uskeleton::variant_u32) {
        float a = 0, b = 0, c = 0;
        ai::unpack_params(part._data_3.as_u32(), a, b, c);
        eval->set_params(a, b, c);
    } else {
        eval->set_params(-1.0f, -1.0f, 1.0f);
    }
    return anchors.size() >= 2 ? best_anchor(*eval) : search_cover(*eval);
}

// The choice must name a live cover, since its id is read here.
bool ziruver_female_brain_unit::take_cover(const gtl::weak_ptr<ucover::cover>& choice)
{
    if (const ucover::cover* held = base_brain_unit::cover().get())
        (void)clear_cover(held->cover_id == choice.get()->cover_id ? 0 : leave_delay);
    // The cover is set before the lock because lock_cover is given no cover of its own; a failed
    // lock clears it again.
    base_brain_unit::cover(choice, 0.0f, 1);
    if (lock_cover(0))
        return true;
    (void)clear_cover(0);
    return false;
}

int ziruver_female_brain_unit::part_find_lock_cover_start(base_task& task, const ai_script_part& part)
{
    int locked_by_other = 0;
    bool found = false;
    if (!owner() || !cur_cover.get() || asks_for_ground(part)) {
        found = run_part_find_lock_cover(task, part, locked_by_other, 1, 0);
    } else {
        const gtl::weak_ptr<ucover::cover> choice = choose_cover(part);
        if (!choice.get()) {
            found = run_part_find_lock_cover(task, part, locked_by_other, 1, 0);
        } else {
            // A choice held by another fails the part, without a second try through the ordinary
            // search.
            found = take_cover(choice);
            locked_by_other = found ? 0 : 1;
        }
    }
    // The older id moves first, or it would be overwritten: with 7 stored last, finding 9 leaves 9
    // as last and 7 as previous.
    prev_found_cover = last_found_cover;
    if (found) {
        const ucover::cover* taken = base_brain_unit::cover().get();
        last_found_cover = taken ? taken->cover_id : ucover::cover::no_id;
        return on_part_completed(task, false);
    }
    return on_part_failed(task, locked_by_other ? "cover node is already locked by someone else"
                                                : "cannot find cover_node");
}
