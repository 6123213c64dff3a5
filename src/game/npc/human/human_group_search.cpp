// The squad's search of a lost enemy, once a second: searches that ended
// or went stale are dismissed, then a leader is chosen (sent to a cover
// near the threat, through a first cover near itself when the threat's
// cover is far or on another floor), then up to two followers near it.

#include <algorithm>
#include <cmath>

#include "ai/cover/ucover.h"
#include "ai/squads/agent_explosive.h"
#include "ai/tasks/human_tasks.h"
#include "game/npc/human/human_group_brain_unit.h"
#include "game/npc/human/human_group_local.h"
#include "objects/base/base_npc.h"
#include "objects/base/human.h"

namespace {

// In order: how long a chosen member's search task may stay inactive, how long an active one may
// go without a path, and how long a member that overran either has to wait before its next search.
constexpr u32 stale_wait_ms = 501, search_grace_ms = 5000, retry_after_ms = 3000;
constexpr u32 explosive_calm_ms = 5000;
constexpr u8 combat_cover_kind = 2, no_group = 0xFF;

void raise_next_search(search_task& task, u32 now)
{
    // The maximum keeps a longer wait already set: at 20000 the time becomes 23000, but one of
    // 30000 stays.
    task.in_black_list = std::max(task.in_black_list, ai::deadline(now, retry_after_ms));
}

bool free_now(const ucover::cover& item, u32 now)
{
    // Having no holder is not enough: a cover just given up can still be barred until its
    // next_lock time.
    const ucover::cover::lock_view lock = item.lock_state();
    return !lock.holder && now >= lock.next_lock;
}

bool combat_kind(const ucover::cover& item)
{
    // Uses ucover_manager untested; the two cover searches that call this check it first.
    const ucover::cover_type* type = ucover_manager->type_of(item);
    return type && type->type == combat_cover_kind;
}

bool shares_group(const ucover::cover& candidate, const ucover::cover& reference)
{
    // 0xFF has to be skipped, or two covers without a group would match on it. Groups (3, 0xFF)
    // and (7, 3) share 3; (3, 0xFF) and (7, 0xFF) share nothing.
    for (u8 id : {candidate.group0, candidate.group1})
        if (id != no_group && (id == reference.group0 || id == reference.group1))
            return true;
    return false;
}

} // namespace

// ---- the once-a-second step ---------------------------------------------------------------------

void human_group_brain_unit::update_search()
{
    // Has to come first, as it also dismisses finished searches: the roles it frees can be given
    // out again in this same step.
    if (should_wait())
        return;
    const u32 now = human_group::now_ms(), safe = explosives().safe_time();
    // `now >= safe` guards the unsigned subtraction: with safe 2 s ahead, the difference would
    // wrap to a huge number and pass as calm. Followers are looked for only once there is a
    // leader, be it an old one or one made just now.
    if (now >= safe && now - safe >= explosive_calm_ms && search_add_leader())
        (void)search_add_followers();
}

// ---- whether to wait ----------------------------------------------------------------------------

bool human_group_brain_unit::should_wait()
{
    const u32 now = human_group::now_ms();
    bool wait = false;
    for (squad_member& member : members().members) {
        // No early exit on the first waiting member: judge_searcher also dismisses members and
        // clears their times, so the rest must still be judged.
        human_brain_unit* brain = member.search_role != role_none ? human_brain_of(member) : nullptr;
        if (brain && judge_searcher(member, *brain, now))
            wait = true;
    }
    return wait;
}

void human_group_brain_unit::dismiss(squad_member& member, search_task& task, u32 now)
{
    // Sets no retry delay by itself; where one is due, judge_searcher calls raise_next_search
    // before this.
    member.search_role = role_none;
    member.search_time = now;
    task.stop_search();
}

bool human_group_brain_unit::abandons(const squad_member& member, human_brain_unit& brain) const
{
    // Without a leader who has a human brain, an active search has nothing to go by and ends. When
    // the leader is dismissed, followers later in the list see that in the same pass; earlier ones
    // are judged again at the next step.
    const squad_member* leader = first_with_roles(role_leader, role_leader_last);
    if (!leader || !human_brain_of(*leader))
        return true;
    const uobject* threat = brain.threat.object.get();
    // Only a player's movement calls the leader back; any other threat may move without ending the
    // search this way.
    const bool chases_player = threat && const_cast<uobject*>(threat)->dcast_cplayer();
    const bool leads = member.search_role >= role_leader && member.search_role <= role_leader_last;
    // A leader whose felt player moved more than 2 m from where it was sent.
    return chases_player && leads && threat_valid && human_group::distance_sq(felt_threat(brain), threat_pos) > 4.0f;
}

// True when the member is still getting ready to search.
bool human_group_brain_unit::judge_searcher(squad_member& member, human_brain_unit& brain, u32 now)
{
    search_task* task = brain.human_search_task();
    if (!task)
        return false;
    // search_time is also a state: non-zero is the time the role was given, and 0 means the path
    // was calculated and the search is under way.
    const u32 t = member.search_time, elapsed = now - t;
    if (!task->is_active()) {
        // Three cases for an inactive task: never started in time, so dismissed with a retry
        // delay; still within the wait, so keep waiting; or time 0, a search that was under way
        // and has ended, so dismissed without a delay.
        if (t != 0 && elapsed >= stale_wait_ms)
            raise_next_search(*task, now);
        else if (t != 0)
            return true;
        dismiss(member, *task, now);
        return false;
    }
    bool abandon = abandons(member, brain);
    const bool started = task->path_calculated;
    bool wait = false;
    if (t == 0) {
        // The search was under way, so a path that no longer counts as calculated ends it.
        abandon = abandon || !started;
    } else if (elapsed <= search_grace_ms || started) {
        // From here on the grace period no longer applies to this member.
        if (started)
            member.search_time = 0;
        wait = !started && elapsed <= search_grace_ms;
    } else {
        // For a role given at 10000 and still without a path, 14000 waits, while 15001 lands here:
        // the member is dismissed and may not search again before 18001.
        raise_next_search(*task, now);
        abandon = true;
    }
    if (abandon)
        dismiss(member, *task, now);
    return wait;
}

// ---- the leader -----------------------------------------------------------------------------------

u32 human_group_brain_unit::collect_leader_candidates(candidate (&out)[agent_manager_member::max_members]) const
{
    u32 count = 0;
    for (squad_member& member : members().members) {
        human_brain_unit* brain = human_brain_of(member);
        // The count test protects the fixed array. An approacher also passes free_role, so it can
        // still be promoted to leader.
        if (count == agent_manager_member::max_members || !brain || !human_group::free_role(member.search_role))
            continue;
        // knows_threat comes first because felt_threat needs a live threat object. The distance is
        // to the threat as this member feels it, not to a squad position.
        if (knows_threat(*brain) && good4search(brain))
            out[count++] = {&member, brain, human_group::distance_sq(felt_threat(*brain), position_of(*brain))};
    }
    return count;
}

bool human_group_brain_unit::search_add_leader()
{
    // A standing leader counts as success, so that the caller can still fill up the followers.
    const squad_member* leader = first_with_roles(role_leader, role_leader_last);
    if (leader && human_brain_of(*leader))
        return true;
    candidate found[agent_manager_member::max_members];
    const u32 count = collect_leader_candidates(found);
    // Equals in any order.
    std::sort(found, found + count,
              [](const candidate& a, const candidate& b) { return a.distance_sq < b.distance_sq; });
    const u32 now = human_group::now_ms();
    squad_member* approacher = nullptr;
    for (u32 i = 0; i < count; ++i) {
        search_task* task = found[i].brain->human_search_task();
        // An active task or a first cover still set means the member is occupied with an earlier
        // search.
        if (!knows_threat(*found[i].brain) || !task || task->is_active() || task->beg_cover.get())
            continue;
        // The list is sorted, so this is the nearest free candidate. It is kept even if
        // make_leader fails for it, to be named approacher when all the others fail too.
        if (!approacher)
            approacher = found[i].member;
        if (make_leader(found[i], now))
            return true;
    }
    name_approacher(approacher, now);
    return false;
}

bool human_group_brain_unit::make_leader(const candidate& c, u32 now)
{
    const _vec3<float> target = felt_threat(*c.brain);
    const base_npc* npc = c.brain->owner()->dcast_base_npc();
    u32 index = 0;
    // `index` receives the threat's place in the cover table, which get_beg_cover uses as its
    // reference. Nothing has been written yet, so a failure leaves member and squad as they were.
    ucover::cover* end = get_end_cover(target, index, npc);
    if (!end)
        return false;
    const _vec3<float> self = position_of(*c.brain), at = human_group::point_of(end->position);
    // A far cover, or one on another floor, is reached through a first one.
    const bool far = human_group::distance_sq(at, self) > 100.0f || std::fabs(at.y - self.y) > 1.0f;
    // Finding no first cover is no failure: the leader is still made, with beg_cover empty.
    ucover::cover* beg = far ? get_beg_cover(index, npc, 20.0f) : nullptr;
    search_task& task = *c.brain->human_search_task();
    task.beg_cover = gtl::weak_ptr<ucover::cover>(beg);
    task.end_cover = gtl::weak_ptr<ucover::cover>(end);
    c.member->search_role = role_leader;
    c.member->search_time = now;
    // Remembered so that abandons can later tell how far the felt threat has moved from here.
    threat_pos = target;
    threat_valid = true;
    return true;
}

void human_group_brain_unit::name_approacher(squad_member* approacher, u32 now)
{
    const squad_member* current = first_with_roles(role_approacher, role_approacher);
    const uobject* object = current ? current->object.get() : nullptr;
    // A squad keeps one approacher, but a record whose object is gone or is no human does not
    // block a new one.
    if (!approacher || (object && const_cast<uobject*>(object)->dcast_human()))
        return;
    approacher->search_role = role_approacher;
    approacher->search_time = now;
}

// ---- the followers --------------------------------------------------------------------------------

bool human_group_brain_unit::search_add_followers()
{
    squad_member* leader = first_with_roles(role_leader, role_leader_last);
    human_brain_unit* leads = leader ? human_brain_of(*leader) : nullptr;
    if (!leads)
        return true;
    if (leads->mental_state == human_brain_unit::mental_scary)
        return false;
    const u32 followers = search_get_followers();
    // The cap on followers, counting those from earlier steps.
    if (followers >= 2)
        return true;
    squad_member* chosen[2] = {};
    u32 count = 0;
    const _vec3<float> near = position_of(*leads);
    for (squad_member& member : members().members) {
        human_brain_unit* brain = human_brain_of(member);
        if (!brain || !human_group::free_role(member.search_role) || !good4search(brain) ||
            human_group::distance_sq(position_of(*brain), near) >= 100.0f)
            continue;
        // The first two in member order are kept, not the nearest two, while count goes on past
        // them. The leader cannot turn up here since its role is not a free one.
        if (count < 2)
            chosen[count] = &member;
        ++count;
    }
    const u32 now = human_group::now_ms();
    const auto give = [now](squad_member& member, u32 role) {
        member.search_role = role;
        member.search_time = now;
    };
    // A lone follower changes the leader's role as well, and `give` restarts the leader's
    // search_time, so judge_searcher takes it as newly assigned until it sees the path calculated.
    if (followers == 0 && count == 1) {
        give(*chosen[0], role_single_follower);
        give(*leader, role_leader_of_one);
    } else if (count != 0 && count + followers >= 2) {
        // With no followers yet and three found, the first two get roles 6 and 7. With one
        // follower already there, a single find is enough and gets role 6. chosen[1] is read only
        // when followers is 0, which here means count is at least 2.
        give(*chosen[0], role_first_follower);
        if (followers == 0)
            give(*chosen[1], role_second_follower);
    }
    return true;
}

// ---- the covers -----------------------------------------------------------------------------------

ucover::cover* human_group_brain_unit::get_end_cover(const _vec3<float>& position, u32& index,
                                                     const base_npc* npc) const
{
    if (!ucover_manager || !ucover_manager->find_cover_ptr({position.x, position.y, position.z, 1}, index))
        return nullptr;
    // Signed 64-bit, so that start - k can drop below zero and be rejected by the range test
    // instead of wrapping.
    const s64 start = index, size = ucover_manager->cover_ptr_count();
    const u32 now = human_group::now_ms();
    ucover::cover* best = nullptr;
    float best_sq = 0;
    u32 passed = 0;
    for (s64 k = 0; k < 250 && passed <= 199; ++k) {
        // Walks outward in pairs: from entry 100 it reads 100 and 101, then 99 and 102, then 98
        // and 103.
        for (s64 at : {start - k, start + 1 + k}) {
            ucover::cover* item = at >= 0 && at < size ? ucover_manager->cover_ptr(u32(at)) : nullptr;
            if (!item || !free_now(*item, now) || !combat_kind(*item))
                continue;
            // Counted before the access test, so covers the body cannot reach use up the budget of
            // 200 too and the walk stays bounded.
            ++passed;
            if (npc && !npc->accessible(*item, 0))
                continue;
            const float d2 = human_group::distance_sq(human_group::point_of(item->position), position);
            if (!best || d2 < best_sq)
                best = item, best_sq = d2;
            // Within 3 m is good enough: it is taken at once, even if a later entry might be
            // nearer.
            if (d2 < 9.0f)
                return item;
        }
    }
    return best;
}

ucover::cover* human_group_brain_unit::get_beg_cover(u32 reference, const base_npc* npc, float max_dist) const
{
    u32 start = 0;
    if (!ucover_manager || !npc || !ucover_manager->find_cover_ptr(npc->xform.c, start))
        return nullptr;
    const s64 last = s64(ucover_manager->cover_ptr_count()) - 1;
    // Two windows widen together, one around the threat's entry and one around the body's. With
    // reference 40, pass 0 reads 40 and 41, and pass 9 reads 31 and 50.
    s64 ref_low = reference, ref_high = std::min<s64>(s64(reference) + 1, last);
    // end_mark is exclusive: from entry 100 the first pass looks at 100 alone, the tenth at 91 to
    // 109.
    s64 low = start, end_mark = std::min<s64>(s64(start) + 1, last);
    const u32 now = human_group::now_ms();
    const _vec3<float> self = human_group::point_of(npc->xform.c);
    ucover::cover* best = nullptr;
    float best_sq = 0;
    for (u32 pass = 0; pass < 10; ++pass) {
        for (s64 at : {ref_low, ref_high}) {
            const ucover::cover* ref = at >= 0 && at <= last ? ucover_manager->cover_ptr(u32(at)) : nullptr;
            if (!ref || !free_now(*ref, now) || !combat_kind(*ref))
                continue;
            for (s64 i = std::max<s64>(low, 0); low >= 0 && i < end_mark; ++i) {
                ucover::cover* item = ucover_manager->cover_ptr(u32(i));
                // A cover held by this very body would fail free_now, so it is let through
                // separately.
                const bool mine = item && item->owner.get() == npc;
                if (!item || !(mine || free_now(*item, now)) || !combat_kind(*item) || !shares_group(*item, *ref) ||
                    !npc->accessible(*item, 0))
                    continue;
                const float d2 = human_group::distance_sq(human_group::point_of(item->position), self);
                // Leaves covers more than 1 m and at most max_dist away, and of those only one
                // nearer than the best so far. `best` carries over between references, so the
                // nearest match over all passes wins.
                if (d2 > max_dist * max_dist || (best && d2 >= best_sq) || d2 <= 1.0f)
                    continue;
                best = item, best_sq = d2;
                // Under 3 m ends the search early, as in get_end_cover.
                if (d2 < 9.0f)
                    return item;
            }
        }
        ref_high = std::min(ref_high + 1, last);
        end_mark = std::min(end_mark + 1, last);
        --ref_low;
        --low;
    }
    return best;
}
