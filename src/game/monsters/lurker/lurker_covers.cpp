/*
 * Answers the lurker's cover questions by walking the manager's link tables, in which links from
 * the same cover lie side by side. Covers are told apart by the class of their type entry, and
 * links whose ends no longer resolve are passed over. Escapes are rated by a per-thread evaluator
 * that is refilled from the lair before it is handed out. The climb-out search instead takes its
 * evaluator from the caller and filters candidates by kind, lock and path before it rates them.
 */
#include "game/monsters/lurker/lurker_covers.h"

#include <algorithm>

#include "ai/brain/ai_tactical_manager.h"
#include "core/fs/compression.h"
#include "game/monsters/lurker/lurker_brain_unit.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace lurker_covers {

u8 kind_of(const ucover::cover& item)
{
    const ucover::cover_type* type = ucover_manager->type_of(item);
    return type ? type->type : u8(0xFF);
}

} // namespace lurker_covers

namespace {

// False for null, so the weak link ends below can be passed in without a test of their own.
bool of_kind(const ucover::cover* item, u8 kind)
{
    return item && lurker_covers::kind_of(*item) == kind;
}

_vector normal_of(const ucover::cover& item)
{
    const _vec3<float> n = compression::decompress::normal(item.direction);
    return {n.x, n.y, n.z, 0};
}

} // namespace

str_shared find_anim(const gtl::weak_ptr<ucover::cover>& from, ucover::e_cover_type kind,
                     gtl::weak_ptr<ucover::cover>& out)
{
    const ucover::cover* start = from.get();
    if (!start)
        return str_shared();
    ucover::manager& covers = *ucover_manager;
    // Walks the run of links that share this start cover; the end of the table is tested first
    // because the second test reads the link. If the links lead to kinds 4, 6 and 6 and a 6 is
    // asked for, the second link wins.
    for (ucover::link* at = covers.find_link(*start); at != covers.links.end() && at->from.object_nolink().get() == start;
         ++at) {
        const gtl::weak_ptr<ucover::cover> end = at->to.object_nolink();
        if (of_kind(end.get(), u8(kind))) {
            out = end;
            return at->move_action;
        }
    }
    return str_shared();
}

// ---- the blacklist escape evaluator ----------------------------------------------------------------

blacklist_escape_ev& blacklist_escape_ev::instance()
{
    static thread_local blacklist_escape_ev shared;
    return shared;
}

bool blacklist_escape_ev::rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate,
                                  int& stop)
{
    // The base class decides acceptance, and the blacklist changes only the rate. A rate of 1.5
    // falls to about -4.78, so a blacklisted cover can still be chosen when nothing better is
    // accepted.
    const bool accepted = ai_cover_evaluator_escape::rate_it(item, direction, distance, rate, stop);
    if (accepted && std::find(blacklist.begin(), blacklist.end(), item) != blacklist.end())
        rate -= penalty;
    return accepted;
}

void blacklist_escape_ev::refill(const ucover::cover* lair)
{
    // Emptied before the null check, so a call without a lair leaves no penalties from an earlier
    // brain on this thread.
    blacklist.release();
    if (!lair)
        return;
    ucover::manager& covers = *ucover_manager;
    // The loop reads the table directly, so its links have to be resolved first.
    covers.validate_pe_links();
    // The lair is the far end of these links, so the whole table is scanned. A cover with two
    // links into the lair is listed twice but penalised once, as rate_it only asks whether it is
    // present.
    for (const ucover::pe_link& each : covers.pe_links) {
        ucover::cover* start = each.from.object_nolink().get();
        if (each.to.object_nolink().get() == lair && of_kind(start, lurker_covers::escape))
            (void)blacklist.push_back(start);
    }
}

// ---- the brain's cover operations --------------------------------------------------------------------

int lurker_brain_unit::my_pathfind_validator(const ucover::cover* a, const ucover::cover* b)
{
    // Comes before kind_of so that a type id outside the table refuses the link; kind_of alone
    // would answer 0xFF and let it pass as "not an escape".
    if (!a || a->cover_type_id >= ucover_manager->cover_types.size())
        return 0;
    if (lurker_covers::kind_of(*a) != lurker_covers::escape)
        return 1;
    // With the brain holding cover H, a step from an escape cover to H gives 1 and a step to any
    // other cover gives 0.
    return b == held_cover.get() ? 1 : 0;
}

uai::brain_unit::cover_filter lurker_brain_unit::pathfind_link_validator() const
{
    // With nothing held, the validator would refuse every step from an escape cover to a real
    // cover, so no filter is set.
    if (!held_cover.get())
        return {};
    // The delegate needs a non-const object, though the validator changes nothing. It keeps a
    // plain pointer to this brain and must not outlive it.
    return fastdelegate::MakeDelegate<&lurker_brain_unit::my_pathfind_validator>(
        const_cast<lurker_brain_unit*>(this));
}

gtl::weak_ptr<ucover::cover> lurker_brain_unit::dynamic_cover_path(const ucover::cover* from) const
{
    // on_new_scr opens this search with the chase scripts and closes it when the attack or an
    // escape begins.
    if (!can_attack)
        return {};
    return find_cover(&ai_tactical_manager::calc_nearenemy(), gtl::weak_ptr<ucover::cover>(const_cast<ucover::cover*>(from)));
}

ai_cover_evaluator* lurker_brain_unit::dynamic_cover_eval(ai::scripts script)
{
    (void)script;
    // A lurker that never had a lair has no escape to rate against it.
    const ucover::cover* home = lair.get();
    if (!home)
        return nullptr;
    blacklist_escape_ev& ev = blacklist_escape_ev::instance();
    // The evaluator is shared by the brains of this thread, so the returned pointer is good for
    // one search: the next brain that asks refills the same list.
    ev.refill(home);
    return &ev;
}

namespace {

// Free for the lurker now: its own lock, or no live holder and the
// reservation over.
bool free_for(const ucover::cover& item, const uobject* self)
{
    return ucover::manager::may_take(item, self, engine.timing().engine_time());
}

} // namespace

gtl::weak_ptr<ucover::cover> lurker_brain_unit::find_cover(ai_cover_evaluator* ev,
                                                           const gtl::weak_ptr<ucover::cover>& from) const
{
    ucover::cover* home = lair.get();
    if (!home || !ev)
        return {};
    ucover::manager& covers = *ucover_manager;
    ucover::pe_link* at = covers.find_pe_link(*home);
    if (at == covers.pe_links.end())
        return {};
    uobject* self = owner();
    uobject* foe = live_enemy();
    // Paths are searched with the enemy's place as reference, or the lair's own position without
    // an enemy. The facing is filled in only because enemy_place returns both.
    _vector reference = home->position, facing;
    if (foe)
        enemy_place(*foe, reference, facing);
    ev->init(self, foe, 0.0f, 1000.0f, 0);
    float best = ucover::manager::worst_rate;
    ucover::cover* result = nullptr;
    for (; at != covers.pe_links.end() && at->from.object_nolink().get() == home; ++at) {
        ucover::cover* x = at->to.object_nolink().get();
        if (!of_kind(x, lurker_covers::climb_out) || !free_for(*x, self))
            continue;
        const gtl::weak_ptr<ucover::cover> target(x);
        // An empty `from` skips the path test and leaves kind and lock as the only filters. With a
        // live `from` but no graph, no candidate passes and the result is empty.
        if (from.get() && (!graph() || !graph()->find_coverlink_path(reference, from, target, nullptr, self,
                                                                     allow_cover_group_set(), forbid_cover_group_set(),
                                                                     interim_link_validator(), 1, 1, {})))
            continue;
        float rating = best;
        int stop = 0;
        if (!ev->rate_it(x, normal_of(*x), 0.0f, rating, stop))
            continue;
        // A strict comparison, so ties keep the earlier link: ratings of 2, 5 and 5 choose the
        // second cover. A cover rated no better than worst_rate is not taken.
        if (rating > best) {
            best = rating;
            result = x;
        }
    }
    return result ? gtl::weak_ptr<ucover::cover>(result) : gtl::weak_ptr<ucover::cover>();
}
