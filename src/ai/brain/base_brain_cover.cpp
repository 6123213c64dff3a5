// The brain's cover: found with an evaluator, taken, locked through the
// brain's cover locker, let go with a reservation, and the nearest human
// combat cover to a point. The tactical manager's search runs on a
// task-pool worker; every change of the cover fields takes the owner's
// game lock, which the game thread's cover parts take too.

#include <algorithm>

#include "ai/brain/base_brain_unit.h"
#include "ai/brain/brain_local.h"
#include "ai/cover/cover_evaluator.h"
#include "ai/cover/ucover.h"
#include "ai/memory/perception_world.h"
#include "ai/scripts/ai_params.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/base_task.h"
#include "ai/tasks/script_selector_task.h"
#include "core/threading/owner_spin_lock.h"
#include "objects/base/base_npc.h"
#include "objects/base/uobject.h"
#include "vEdiroz/level/igame_level.h"

using namespace brain_local;

// The held cover, its human combat record, the locker's lock and the squad's copy describe one
// choice, and cover() and clear_cover() are where they change together. The other setters and
// find_set_cover go through those two, while the job's search copies the result straight from the
// brain's locker. Holding a cover and locking it are separate steps: lock_cover comes after a
// cover is held. cover_taken remembers that a cover was held, which lets check_cover_alive tell a
// cover that has vanished from one never taken.
float base_brain_unit::brute_force_delta = 2.0f;

namespace {

// Where a cover search may take `target` to stand: the brain may search on
// a worker beside the target's own update, which moves its transform. The
// brain's view holds it while no memory job writes the view, else the last
// safe point's table; an object neither holds, where the spatial database
// placed it.
_vector searched_place(const base_brain_unit& brain, const uobject& target)
{
    const sighted_object* seen =
        brain.memory_job_in_flight() ? perception_world::instance().find(&target) : brain.view().sighting(target);
    if (seen)
        return {seen->position.x, seen->position.y, seen->position.z, 0};
    const _vector c = target.placed_center();
    return {c.x, c.y, c.z, 0};
}

// The owner's game lock for a scope; nothing for an owner without one.
class owner_lock {
public:
    // What lock() returns decides whether the destructor unlocks, so a scope whose lock() returned
    // false leaves the lock as it found it. Scopes do nest on one thread: clear_cover holds one
    // while it calls check_cover_alive, which may open another.
    explicit owner_lock(uobject* owner)
        : m_lock(owner ? static_cast<threading::owner_spin_lock*>(owner->game_shared_lock()) : nullptr),
          m_taken(m_lock && m_lock->lock())
    {
    }
    ~owner_lock()
    {
        if (m_taken)
            m_lock->unlock();
    }
    owner_lock(const owner_lock&) = delete;
    owner_lock& operator=(const owner_lock&) = delete;

private:
    // Declared before m_taken because members are initialised in this order, and m_taken's
    // initialiser calls lock() through this pointer.
    threading::owner_spin_lock* m_lock;
    bool m_taken;
};

float squared_distance(const _vector& a, const _vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

void base_brain_unit::mt_cover_find()
{
    (void)search_cover_near_enemy();
}

float base_brain_unit::search_cover_near_enemy()
{
    uobject* body = owner();
    uobject* foe = enemy.get();
    // Without a body or an enemy the cover already held stays as it is.
    if (!body || !foe)
        return no_cover_weight;
    // An evaluator of its own: the shared ones may be in use on the game
    // thread meanwhile.
    ai_cover_evaluator_nearenemy rate;
    const _vector at = searched_place(*this, *foe);
    rate.init(body, foe, at, attack_min_distance(), std::min(attack_max_distance(), cover_search_range), 0);
    ucover::cover_search_params params;
    params.flags = ucover::cover_search_params::lock_rules;
    // Taken before the search, since find_cover works on the brain's own locker and the fields
    // below must match what it leaves there.
    owner_lock hold(body);
    (void)ucover_manager->find_cover(cover_lock, gtl::weak_ptr<uobject>(body), body, {at.x, at.y, at.z, 1},
                                     rate.delegate(), params);
    // Copied whatever the search gave: an empty locker empties the held cover and cover_taken with
    // it.
    held_cover = cover_lock.cover;
    cover_taken = held_cover.get() != nullptr;
    ucover::cover* found = held_cover.get();
    float weight = no_cover_weight;
    int stop = 0;
    // The search's own result is dropped, so the cover is rated once more here, by the same
    // evaluator, to get the weight to return.
    if (!found || !rate.rate_it(found, {0, 0, 0, 0}, 0, weight, stop))
        return no_cover_weight;
    return weight;
}

// ---- taking and letting go ------------------------------------------------------------

namespace {

// The member's entry keeps the cover its brain holds: the other members'
// cover choices read it.
void squad_cover(brain_unit_group* squad, const uobject* body, const gtl::weak_ptr<ucover::cover>& c)
{
    if (squad_member* entry = squad && squad->constructed() ? squad->members().find(body) : nullptr)
        entry->cover = c;
}

} // namespace

// Returns true only when a live cover was let go; ms is passed to the locker as the reservation
// left behind. A held cover whose object is gone goes to check_cover_alive instead, which marks it
// invalid, and the answer is false.
bool base_brain_unit::clear_cover(u32 ms)
{
    owner_lock hold(owner());
    if (!held_cover.get()) {
        check_cover_alive();
        return false;
    }
    cover_lock.unlock(ms);
    held_cover = {};
    squad_cover(group.get(), owner(), {});
    cover_hcc = nullptr;
    cover_weight = no_cover_weight;
    cover_taken = false;
    // Letting go on purpose is not a loss, so the invalid mark that check_cover_alive sets is
    // taken back.
    preconds.reset(ai::precond_cover_is_invalid);
    return true;
}

bool base_brain_unit::lock_cover(u32 ms)
{
    uobject* self = owner();
    owner_lock hold(self);
    // A lock already there counts as success without a look at held_cover. That works because
    // cover() and clear_cover() unlock the old cover before they change the held one.
    if (cover_lock.cover.get())
        return true;
    const ucover::cover* wanted = held_cover.get();
    if (!wanted)
        return false;
    if (!ucover::manager::may_take(*wanted, self, now_ms()))
        return false;
    return cover_lock.lock(held_cover, gtl::weak_ptr<uobject>(self), ucover::cover_locker::clamp_delay(ms), true);
}

// The setter that the others end in. It unlocks the old cover with no reservation, so a caller who
// wants one calls clear_cover with its time first. An empty c is allowed and leaves the brain
// holding nothing, with cover_taken false.
void base_brain_unit::cover(const gtl::weak_ptr<ucover::cover>& c, const ucover::human_combat_cover* hc, float score,
                            int flag)
{
    owner_lock hold(owner());
    cover_lock.unlock(0);
    held_cover = c;
    cover_hcc = hc;
    cover_weight = score;
    cover_flag = u32(flag);
    cover_taken = c.get() != nullptr;
    preconds.reset(ai::precond_cover_is_invalid);
    squad_cover(group.get(), owner(), c);
}

void base_brain_unit::cover(const gtl::weak_ptr<ucover::cover>& c, float score, int flag)
{
    cover(c, nullptr, score, flag);
}

void base_brain_unit::set_cover(const gtl::weak_ptr<ucover::cover>& c, u32 ms, int flag)
{
    // Has to come before cover(), whose own unlock passes 0: by then the old cover is already
    // released with ms as its reservation.
    if (held_cover.get())
        (void)clear_cover(ms);
    cover(c, no_cover_weight, flag);
}

bool base_brain_unit::set_hc_cover(const gtl::weak_ptr<ucover::cover>& c, const ucover::human_combat_cover* hc,
                                   float score, const serializable_callback& cb, u32 ms, int flag, int lock)
{
    const ucover::cover* wanted = c.get();
    // The flag is part of the comparison: the same cover under another flag goes on and is taken
    // again.
    if (wanted && wanted == held_cover.get() && u32(flag) == cover_flag)
        return true;
    if (wanted) {
        // The reservation is for a cover being left. When the same cover is taken again, 0 is
        // passed so that no delay stands against it.
        if (held_cover.get())
            (void)clear_cover(held_cover.get() == wanted ? 0 : ms);
        if (hc)
            cover(c, hc, score, flag);
        else
            cover(c, score, flag);
    }
    // Also reached with an empty c, when a cover held from before still counts as success.
    if (held_cover.get()) {
        // The lock's result does not change the answer: true means that a cover is held, not that
        // it is locked.
        if (lock)
            (void)lock_cover(0);
        return true;
    }
    // The callback is put on the brain's list here, not called, and only when no cover is held at
    // the end.
    if (!cb.empty())
        (void)callbacks.push_back(cb);
    return false;
}

void base_brain_unit::refresh_ground()
{
    if (const uobject* self = owner())
        update_light({self->xform.c.x, self->xform.c.y, self->xform.c.z, 1}, valid_y_offset(), max_multiplier(), 0, 0);
}

void base_brain_unit::check_cover_alive()
{
    // A cover was taken but its weak pointer now gives null, so the cover object has gone. This is
    // the case that sets the invalid mark; a brain that never took a cover returns here.
    if (!cover_taken || held_cover.get())
        return;
    owner_lock hold(owner());
    cover_lock.unlock(0);
    held_cover = {};
    cover_hcc = nullptr;
    cover_weight = no_cover_weight;
    cover_taken = false;
    preconds.set(ai::precond_cover_is_invalid);
}

// ---- searching ------------------------------------------------------------------------

bool base_brain_unit::find_set_cover(ucover::cover_locker& locker, float min, float max, u8 type1, u8 type2, int a,
                                     int b, ai_cover_evaluator& eval, const float* params,
                                     const serializable_callback& cb, int c, u32 ms, int flag, int ret)
{
    uobject* self = owner();
    if (!self)
        return false;
    // The evaluator is aimed at the enemy, else at the level's player; with neither it gets a null
    // target and a zero position.
    uobject* target = enemy.get();
    if (!target && g_level)
        target = g_level->player();
    eval.init(self, target, target ? searched_place(*this, *target) : _vector{0, 0, 0, 0}, min, max, 0);
    if (params)
        eval.set_params(params[0], params[1], params[2]);
    ucover::cover_search_params query;
    query.cover_type = type1 == ucover::cover::no_type ? ucover::cover_search_params::any : s32(type1);
    query.pe_cover_type = type2 == ucover::cover::no_type ? ucover::cover_search_params::any : s32(type2);
    using q = ucover::cover_search_params;
    query.flags = u8((c ? q::same_shape : 0) | (b ? q::lock_rules : 0) | (a ? q::ask_npc : 0) |
                     (ret ? q::ask_npc_flag : 0));
    (void)ucover_manager->find_cover(locker, gtl::weak_ptr<uobject>(self), self, self->xform.c, eval.delegate(), query);
    // The search fills only the caller's locker, so the brain's cover is replaced just when
    // something was found. After an empty search an older live cover stays held, and the function
    // still returns true for it.
    if (locker.cover.get()) {
        if (held_cover.get())
            (void)clear_cover(ms);
        cover(locker.cover, no_cover_weight, flag);
    }
    if (held_cover.get())
        return true;
    if (!cb.empty())
        (void)callbacks.push_back(cb);
    return false;
}

// Unpacks the script part into a search. The first value holds the distances and a cover type, the
// second an evaluator, and the kinds of the third and fourth decide what they mean.
// locked_by_other is set only when a cover was found but its lock was refused, which lets the
// caller name the right failure.
bool base_brain_unit::run_part_find_lock_cover(base_task& task, const ai_script_part& part, int& locked_by_other,
                                               int c, int a)
{
    locked_by_other = 0;
    unsigned min = 0, max = 0;
    ucover::e_cover_type type1 = ucover::e_cover_type(ucover::cover::no_type);
    ai::uncombine_params(u32_of(part._data_0), min, max, type1);
    ai_cover_evaluator* eval = nullptr;
    if (part._data_1.kind() == uskeleton::variant_pointer)
        eval = static_cast<ai_cover_evaluator*>(part._data_1.as_pointer());
    // A part that carries no evaluator takes the one the selector task's current script gives.
    // Without either the part fails before a search.
    if (!eval)
        if (const script_selector_task* selector = task.is_script_selector_task())
            eval = dynamic_cover_eval(selector->current_scr());
    // One value serves two uses by its kind: a u32 is the second cover type, a callback is what to
    // queue on failure.
    const u8 type2 = part._data_2.kind() == uskeleton::variant_u32 ? u8(part._data_2.as_u32()) : ucover::cover::no_type;
    serializable_callback cb;
    if (part._data_2.kind() == uskeleton::variant_callback)
        cb = part._data_2.as_callback();
    const bool lock = part.code == ai::part_find_lock_cover || part.code == ai::part_find_lock_cover_return;
    float params[3] = {1, 1, 1};
    bool with_params = false;
    // A u32 here packs three evaluator parameters, while a bool replaces the caller's a. With
    // neither kind the evaluator's set_params is not called.
    if (part._data_3.kind() == uskeleton::variant_u32) {
        ai::unpack_params(part._data_3.as_u32(), params[0], params[1], params[2]);
        with_params = true;
    } else if (part._data_3.kind() == uskeleton::variant_bool) {
        a = part._data_3.as_bool() ? 1 : 0;
    }
    refresh_ground();
    if (!eval)
        return false;
    // A locker apart from cover_lock, so the search does not disturb the brain's own lock. It is
    // released last, after that lock has been tried, on success and failure alike.
    ucover::cover_locker search;
    bool found = find_set_cover(search, float(min), float(max), u8(type1), type2, a, lock, *eval,
                                with_params ? params : nullptr, cb, c, 0, 0,
                                part.code == ai::part_find_lock_cover_return);
    if (found && lock && !lock_cover(0)) {
        (void)clear_cover(0);
        locked_by_other = 1;
        found = false;
    }
    search.unlock(search.reuse_delay);
    return found;
}

void base_brain_unit::nearest_cover(const base_brain_unit* brain, const _vector& p, gtl::weak_ptr<ucover::cover>& c,
                                    const ucover::human_combat_cover*& hc, float radius, _vector& last)
{
    const ucover::cover* given = c.get();
    // The given pair counts only when both the cover and its record are there. Otherwise the
    // largest float stands in, and the first candidate with both parts wins.
    float best = given && hc ? squared_distance(p, given->position) : 3.4028235e38f;
    const auto consider = [&](const gtl::weak_ptr<ucover::cover>& each, const ucover::human_combat_cover* record) {
        const ucover::cover* item = each.get();
        if (!item || !record)
            return;
        const float d = squared_distance(p, item->position);
        if (d < best) {
            best = d;
            c = each;
            hc = record;
        }
    };
    uobject* body = brain ? brain->owner() : nullptr;
    auto* self = body ? static_cast<threading::owner_spin_lock*>(body->game_shared_lock()) : nullptr;
    const bool mine = self && self->held_by_caller();
    // The brain may belong to a body that another thread is working on. Its lock is tried, not
    // waited for, and when it is busy these candidates are left out. A lock the caller holds
    // already is used as it is and not released below.
    if (brain && (!self || mine || self->try_lock())) {
        consider(brain->held_cover, brain->cover_hcc);
        const gtl::weak_ptr<ucover::cover> task_cover = brain->cover_task_cover();
        const ucover::human_combat_cover* task_record = nullptr;
        if (const ucover::cover* item = task_cover.get())
            (void)ucover_manager->find_corresponding_hcc(*item, task_record);
        consider(task_cover, task_record);
        gtl::weak_ptr<ucover::cover> tracked;
        const ucover::human_combat_cover* tracked_record = nullptr;
        if (const_cast<base_brain_unit*>(brain)->tracked_cover(tracked, tracked_record))
            consider(tracked, tracked_record);
        if (self && !mine)
            self->unlock();
    }
    if (best < radius * radius)
        return;
    // The wide search is repeated only once the point has moved at least brute_force_delta from
    // the last one searched. With 2, a move of 1.5 gives 2.25 against 4 and returns, while a move
    // of 2.5 gives 6.25 and searches.
    if (squared_distance(p, last) < brute_force_delta * brute_force_delta)
        return;
    // Stored before the search, so one that finds nothing is not repeated for the same spot
    // either.
    last = p;
    gtl::weak_ptr<ucover::cover> found;
    const ucover::human_combat_cover* record = nullptr;
    if (ucover_manager->find_nearest_hcc({p.x, p.y, p.z}, radius, radius, found, record)) {
        c = found;
        hc = record;
    }
}

void base_brain_unit::on_cover_group_remove(u8 id)
{
    const ucover::cover* held = held_cover.get();
    // A cover can belong to two groups, and losing either one is reported to the body.
    if (m_body && held && (held->group0 == id || held->group1 == id))
        m_body->on_cover_locking(1, 0);
}
