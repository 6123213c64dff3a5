// The human brain's combat cover: when to look for a new one, the search
// on a task-pool worker (queued through the tactical manager), its result
// taken over, locked and committed on the game thread, the hold time, the
// release of a cover that lost its worth, and covers forced by scripts.
// The worker and the game thread meet only under the body's owner-thread
// lock (human_brain_unit.h says who writes what).

#include <cfloat>
#include <cmath>

#include "ai/brain/ai_tactical_manager.h"
#include "ai/cover/ucover.h"
#include "ai/scripts/ai_parts.h"
#include "ai/scripts/ai_script.h"
#include "core/math/urandom.h"
#include "core/threading/owner_spin_lock.h"
#include "game/cgame/cgame.h"
#include "game/npc/human/human_brain_unit.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/game/igame.h"

namespace {

using lock_holder = threading::owner_spin_lock::holder;

// A weight at or below the base brain's mark is no weight at all.
bool has_weight(float weight)
{
    return weight > base_brain_unit::no_cover_weight;
}

// Keeps a deadline from wrapping into the past: 0xFFFFFF00 plus 0x200 gives 0xFFFFFFFF, where
// plain addition would give 0x100.
u32 saturated_sum(u32 a, u32 b)
{
    return b > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + b;
}

} // namespace

// ---- what a search is made against ----------------------------------------------------------------

bool human_brain_unit::cover_eval_params(cover_search_inputs& out) const
{
    if (uobject* foe = enemy.get()) {
        out = {foe, enemy_pos, enemy_node.cell};
        return true;
    }
    if (!has_threat)
        return false;
    out = {threat.object.get(), threat.feel_pos, threat.ground.cell};
    return true;
}

// Fills an evaluator for either side: the game thread weighs single covers with evaluator, while
// search_evaluator belongs to the worker's search and is filled under the body lock. The ground is
// refreshed first because the node and region are read from it.
void human_brain_unit::cover_evaluator(const cover_search_inputs& inputs, human_cover_evaluator& target)
{
    refresh_ground();
    target.init(owner(), inputs.enemy, inputs.position, inputs.node, allow_cover_group_set(), forbid_cover_group_set());
    target.self_node = ground_position().cell;
    target.self_region = region();
    // Holds a pointer to this brain, so the evaluator must not be used after the brain is gone.
    target.reachable = [this](s32 from, s32 to) { return accessible(from, to, 0, 0, {}); };
}

// Null when there is no game object. The table follows behaviour_type(), so the same cover can
// weigh differently once the NPC is wounded or searching.
const float* human_brain_unit::cover_weights() const
{
    cgame* game = g_game ? g_game->dcast_cgame() : nullptr;
    return game ? game->behaviour_type(behaviour_type()) : nullptr;
}

// ---- the current cover's worth ---------------------------------------------------------------------

bool human_brain_unit::cover_accessible(const ucover::cover& item)
{
    refresh_ground();
    static const human_cover_evaluator::group_bits none;
    const human_cover_evaluator::group_bits* allowed = allow_cover_group_set();
    const human_cover_evaluator::group_bits* forbidden = forbid_cover_group_set();
    // The cheap test comes first. It answers 1 or 0 when it can decide; a negative value leaves
    // the matter to the graph query below.
    const int known = human_cover_evaluator::accessible_without_graph(
        item, owner(), body_alive(), region(), now(), allowed ? *allowed : none, forbidden ? *forbidden : none);
    if (known >= 0)
        return known == 1;
    return item.conn_reg >= 0 && accessible(region(), item.conn_reg, 0, 0, {});
}

// Weighs the held cover against the present enemy or threat. False means it could not be weighed,
// and the callers treat that as a lost cover.
bool human_brain_unit::calc_cover_weight(float& weight)
{
    weight = 0;
    const ucover::cover* held = held_cover.get();
    cover_search_inputs inputs;
    if (!held || !has_weight(cover_weight) || !cover_hcc || !cover_eval_params(inputs))
        return false;
    cover_evaluator(inputs, evaluator);
    if (!evaluator.valid() || !cover_accessible(*held))
        return false;
    evaluator.initialize();
    return evaluator.evaluate(*held, *cover_hcc, const_cast<float*>(cover_weights()), weight, nullptr, 0);
}

// With a stored weight of 0.8, a present one of 0.5 and a weight_delta of 0.2, the drop of 0.3 is
// a loss. A cover that cannot be weighed is lost too.
bool human_brain_unit::cover_lost_worth()
{
    float now_weight = 0;
    return !calc_cover_weight(now_weight) || cover_weight - now_weight > weight_delta;
}

// True lets a new search begin: no usable cover held, its lock not ours, the hold time over while
// in cover, or its worth gone. The costly weighing comes last.
bool human_brain_unit::can_change_cover()
{
    const ucover::cover* held = held_cover.get();
    if (!held || !cover_accessible(*held) || held->lock_state().holder != owner())
        return true;
    if ((state_bits & cover_task::mem_in_cover) && now() >= cover_timeout)
        return true;
    return cover_lost_worth();
}

bool human_brain_unit::check_cur_cover()
{
    // A cover without a weight or a record has nothing to compare with and counts as good.
    if (!has_weight(cover_weight) || !cover_hcc)
        return true;
    float now_weight = 0;
    if (!calc_cover_weight(now_weight))
        return false;
    const float drop = cover_weight - now_weight;
    if (drop > weight_delta)
        return false;
    tell_cover_drop(drop);
    return true;
}

// Tells the triggers whose own threshold lies below the drop: at 0.15, one set to 0.1 fires and
// one set to 0.2 does not. check_cur_cover comes here with drops that are still within
// weight_delta.
void human_brain_unit::tell_cover_drop(float drop)
{
    cover_invalid_triggers.tell([drop](vs::itrigger_cover_invalid& trigger) {
        if (trigger.weight_delta() < drop)
            trigger.cover_invalid();
    });
}

// ---- scheduling and committing ---------------------------------------------------------------------

int human_brain_unit::schedule_find_set_lock_cover(int commit, int recheck, const char*& verdict)
{
    if (force_cover.get())
        return lock_commit_cover(verdict);
    // Pairs with the release store in find_set_lock_completed: whoever sees search_done also sees
    // the cover the worker wrote.
    const u32 state = find_set_lock_state.load(std::memory_order_acquire);
    bool search = state == search_idle;
    if (state == search_done) {
        const ucover::cover* held = held_cover.get();
        // A finished result may have gone bad before it was used. It is then dropped and a new
        // search begins in this same call.
        const bool gone = !held || !cover_accessible(*held);
        const bool weighed = recheck && held && has_weight(cover_weight) && cover_hcc;
        if (gone || (weighed && cover_lost_worth())) {
            (void)clear_cover(0);
            find_set_lock_reset();
            search = true;
        }
    }
    if (!search)
        return state == search_done && commit ? lock_commit_cover(verdict) : -1;
    if (!can_change_cover())
        return 1;
    cover_search_inputs inputs;
    if (!cover_eval_params(inputs)) {
        verdict = "no enemy || not in uber alert || no threat";
        return 0;
    }
    if (!find_set_lock_cover(inputs)) {
        verdict = "this->find_set_lock_cover failed";
        return 0;
    }
    return -1;
}

int human_brain_unit::find_set_lock_cover(const cover_search_inputs& inputs)
{
    base_npc* npc = body();
    if (!npc || behaviour_type() == no_behaviour_type)
        return 0;
    // Under the lock the worker's search holds: a search of this body that
    // is under way reads its evaluator whole, before or after this.
    lock_holder hold(npc->body_lock);
    cover_evaluator(inputs, search_evaluator);
    // The state is written with the lock still held. The worker needs that lock to search, so it
    // cannot report its result first and have it overwritten by search_running. If registering
    // fails, the state is unchanged and a later call can try again.
    if (ai_tactical_manager::instance().register_cover_find(npc))
        find_set_lock_state.store(search_running, std::memory_order_relaxed);
    return 1;
}

void human_brain_unit::find_set_lock_completed()
{
    // A forced cover makes the search result pointless, so the state goes back to idle.
    find_set_lock_state.store(force_cover.get() ? search_idle : search_done, std::memory_order_release);
}

int human_brain_unit::lock_commit_cover(const char*& verdict)
{
    base_npc* npc = body();
    if (!npc) {
        verdict = "cannot find cover";
        return 0;
    }
    lock_holder hold(npc->body_lock);
    if (!force_cover.get() && find_set_lock_state.load(std::memory_order_acquire) == search_running) {
        verdict = "still processing";
        return -1;
    }
    // The result is used up here, even if locking or committing fails below, so the next schedule
    // call starts from idle.
    find_set_lock_reset();
    const ucover::cover* held = held_cover.get();
    if (!held) {
        verdict = "cannot find cover";
        return 0;
    }
    // A cover already locked by this NPC is not locked again, which lets the commit be repeated.
    if (held->lock_state().holder != npc && !lock_cover(0)) {
        verdict = "cannot lock cover";
        return 0;
    }
    if (!m_cover.commit_cover(0)) {
        verdict = "cannot commit cover to AS";
        return 0;
    }
    restart_cover_timeout();
    verdict = "OK";
    return 1;
}

// Rechecks without committing. True means nothing is pending, which includes failure.
bool human_brain_unit::recalc_cover()
{
    const char* verdict = "";
    return schedule_find_set_lock_cover(0, 1, verdict) != -1;
}

// ---- the cover scripts' search part -----------------------------------------------------------------

int human_brain_unit::part_start(base_task& task, const ai_script_part& part)
{
    if (part.code != ai::part_find_lock_combat_cover)
        return ai_brain_unit::part_start(task, part);
    const char* verdict = "";
    // Only failure ends the part here. A commit that already succeeded is repeated by part_run,
    // which then completes the part.
    if (schedule_find_set_lock_cover(1, 0, verdict) == 0)
        return on_part_failed(task, verdict);
    aim_begin(1);
    return 0;
}

int human_brain_unit::part_run(base_task& task, const ai_script_part& part)
{
    if (part.code != ai::part_find_lock_combat_cover)
        return part_run_walking(task, part);
    const char* verdict = "";
    // Polled until the worker is done; meanwhile the NPC may shoot or reload.
    switch (lock_commit_cover(verdict)) {
    case 0:
        return on_part_failed(task, verdict);
    case 1:
        return on_part_completed(task, false);
    default:
        (void)fire_if_can(1);
        return 0;
    }
}

// ---- the threaded search -----------------------------------------------------------------------------

void human_brain_unit::mt_cover_find()
{
    base_npc* npc = body();
    if (!npc)
        return;
    lock_holder hold(npc->body_lock);
    // A cover may have been forced while the search was waiting in the queue; it must not be
    // replaced.
    if (force_cover.get()) {
        find_set_lock_reset();
        return;
    }
    gtl::weak_ptr<ucover::cover> found;
    const ucover::human_combat_cover* record = nullptr;
    const float weight =
        ucover_manager ? ucover_manager->find_human_combat_cover(found, record, search_evaluator,
                                                                 const_cast<float*>(cover_weights()))
                       : ucover::manager::worst_rate;
    const ucover::cover* held = held_cover.get();
    ucover::cover* next = found.get();
    if (!settle_cover_mode(next, held, weight)) {
        find_set_lock_reset();
        return;
    }
    // Sets the retry time that makes check_combat_rules hold back from cover for a while.
    if (!next && !held) {
        cover_find_failed = saturated_sum(now(), cover_find_retry_ms);
        find_set_lock_reset();
        return;
    }
    // Finding the held cover again changes nothing. Finding none gives up the held one, with a
    // delayed release.
    if (next && next != held)
        (void)set_hc_cover(found, record, weight, {}, cover_release_ms, 1, 1);
    else if (!next)
        (void)clear_cover(cover_release_ms);
    // Comes last, because it publishes what was written above.
    find_set_lock_completed();
}

// Matters while the common task has its cover mode open. A new cover that is good enough keeps the
// mode and is taken; the held one again closes the mode and goes on; anything else closes it and
// the search is dropped.
bool human_brain_unit::settle_cover_mode(const ucover::cover* found, const ucover::cover* held, float weight)
{
    class common_combat_task& open = m_common_combat;
    if (!open.cover_mode())
        return true;
    const bool worth = found && open.is_cover_valid(weight);
    if (!worth || found == held)
        open.cancel_cover_mode();
    return worth || found == held;
}

// ---- holding and forcing ---------------------------------------------------------------------------

void human_brain_unit::restart_cover_timeout()
{
    if (mental_state != mental_danger) {
        cover_timeout = saturated_sum(now(), approach_task::approach_in_cover_time());
        return;
    }
    const bool sees = preconds.test(ai::precond_see_enemy);
    const u32 low = sees ? timeout_min_see : timeout_min, high = sees ? timeout_max_see : timeout_max;
    // The settings keep high above low; a damaged pair holds at low.
    const u32 span = high > low ? high - low : 1;
    cover_timeout = saturated_sum(now(), saturated_sum(low, urandom::game.draw() % span));
}

void human_brain_unit::set_force_cover(const gtl::weak_ptr<ucover::cover>& c, const serializable_callback& cb)
{
    base_npc* npc = body();
    if (!npc)
        return;
    lock_holder hold(npc->body_lock);
    // Worked out before force_cover is overwritten. An empty cover lifts the force, and the held
    // cover is released just when it was the forced one.
    const bool old_was_current = force_cover.get() && force_cover.get() == held_cover.get();
    force_cover = c;
    force_cover_cb = cb;
    if (c.get()) {
        if (set_hc_cover(c, nullptr, ucover::manager::worst_rate, {}, cover_release_ms, 1, 0) && lock_cover(0))
            return;
        // If the cover cannot be set or locked, the force and its callback are both withdrawn, so
        // the callback is not called for it.
        force_cover = {};
        force_cover_cb = {};
        return;
    }
    if (old_was_current)
        (void)clear_cover(cover_release_ms);
}

void human_brain_unit::on_enter_cover()
{
    restart_cover_timeout();
    serializable_callback told = force_cover_cb;
    // Cleared before the call, so it runs once, and a callback that forces another cover does not
    // have its new callback wiped.
    force_cover_cb = {};
    if (!told.empty())
        told();
}

// ---- covers taken by the base brain and asked for by scripts ----------------------------------------

void human_brain_unit::cover(const gtl::weak_ptr<ucover::cover>& c, float score, int flag)
{
    const ucover::cover* item = c.get();
    const ucover::human_combat_cover* record = nullptr;
    uobject* foe = enemy.get();
    if (item && ucover_manager && ucover_manager->find_corresponding_hcc(*item, record) && record && foe) {
        cover_evaluator({foe, enemy_pos, enemy_node_valid ? enemy_node.cell : -1}, evaluator);
        evaluator.initialize();
        (void)evaluator.evaluate(*item, *record, const_cast<float*>(cover_weights()), score, nullptr, 0);
    }
    ai_brain_unit::cover(c, record, score, flag);
}

// Searches at once on the calling thread and does not take or lock the cover. The result is 1 even
// if nothing was found, so callers must look at out.
int human_brain_unit::vs_find_best_cover(uobject* target, gtl::weak_ptr<ucover::cover>& out,
                                         const ucover::human_combat_cover*& position)
{
    out.reset();
    position = nullptr;
    uobject* foe = enemy.get();
    uobject* who = target ? target : foe;
    if (!who || !ucover_manager)
        return 0;
    cover_search_inputs inputs{who, enemy_pos, enemy_node_valid ? enemy_node.cell : -1};
    // Another target is judged from its own place, as enemy_pos belongs to the enemy.
    if (who != foe) {
        const base_brain_unit* theirs = who->base_brains();
        inputs.position = {who->xform.c.x, who->xform.c.y, who->xform.c.z};
        inputs.node = theirs ? theirs->ground_position().cell : -1;
    }
    cover_evaluator(inputs, evaluator);
    (void)ucover_manager->find_human_combat_cover(out, position, evaluator, const_cast<float*>(cover_weights()));
    return 1;
}

// ---- the cover pose of the animation control -------------------------------------------------------

float human_brain_unit::cover_pose_of_mask(u32 mask, const _vec3<float>& offset, const _vec3<float>& facing)
{
    const auto bit = [mask](u32 i) { return (mask >> i) & 1u; };
    // One of bits 2 and 3 alone settles the pose: mask 0x04 gives 2 and 0x08 gives 3.
    if (bit(2) != bit(3))
        return bit(2) ? 2.0f : 3.0f;
    if (bit(2) || bit(0) == bit(1)) {
        // With bits 0 to 3 clear, one of bits 4 and 5 decides: mask 0x10 gives 4.
        if (!bit(0) && !bit(2) && bit(4) != bit(5))
            return bit(4) ? 4.0f : 5.0f;
        // Both sides are open, so the side the reference point lies on decides. Facing (0, 0, 1)
        // with an offset x of -3 compares 0 with -3 and gives the lower pose, 0 or 2; an offset x
        // of 3 gives 1 or 3.
        if (facing.x * offset.z > facing.z * offset.x)
            return bit(2) ? 2.0f : 0.0f;
        return bit(2) ? 3.0f : 1.0f;
    }
    return bit(0) ? 0.0f : 1.0f;
}

namespace {

float horizontal_distance(const _vector& a, const _vector& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

// A pose asked for by the current action wins. Otherwise the side is chosen towards the enemy, or
// towards the second route point, or from the NPC's own place.
float human_brain_unit::held_cover_pose(const ucover::cover& item) const
{
    const u32 requested = cover_task::pose_by_request(current_action.name);
    if (requested != cover_task::pose_none)
        return float(requested);
    const ucover::human_combat_cover* record = m_cover.hc_cover();
    const uobject* self = owner();
    if (!record || !self)
        return float(cover_task::pose_none);
    _vec3<float> reference = {self->xform.c.x, self->xform.c.y, self->xform.c.z};
    const auto& route = animation.path_manager.waypoints;
    if (enemy.get())
        reference = enemy_pos;
    else if (route.size() > 1)
        reference = {route[1].pos.x, route[1].pos.y, route[1].pos.z};
    const _matrix pose = item.create_xform();
    const _vec3<float> offset = {item.position.x - reference.x, 0, item.position.z - reference.z};
    return cover_pose_of_mask(combat_position::decode(*record).mask, offset, {pose.k.x, 0, pose.k.z});
}

void human_brain_unit::update_cover_anim()
{
    base_npc* npc = body();
    if (!npc)
        return;
    // The control's committed cover is written under the owner's lock.
    lock_holder hold(npc->body_lock);
    ai_animation& control = animation;
    const gtl::weak_ptr<ucover::cover>& task_cover = m_cover.held_cover();
    const ucover::cover* task = task_cover.get();
    const ucover::cover* committed = control.committed_cover.get();
    const ucover::cover* held = held_cover.get();
    // A committed cover that is no longer the task's is kept until the body is more than 2 away
    // from it, so the pose holds while the NPC is leaving.
    const bool stale = committed && committed != task && horizontal_distance(committed->position, npc->xform.c) > 2;
    if ((!committed && task) || stale) {
        // The control takes the task's cover just when the brain holds the same one; otherwise it
        // is left with none.
        control.committed_cover = task == held ? task_cover : gtl::weak_ptr<ucover::cover>();
        committed = task;
    }
    float pose = float(cover_task::pose_none);
    if (task != held)
        control.cover_params(0, 0, 0, FLT_MAX, FLT_MAX, FLT_MAX);
    else if (task && committed == task)
        pose = held_cover_pose(*task);
    if (control.params[ai_animation::p_cover_pose] != ai_animation::no_index)
        (void)control.set_param(control.params[ai_animation::p_cover_pose], pose);
}
