/*
 * Ties the lurker object to its brain: it loads and saves the lurker's tuning values, creates the
 * brain during construction and passes cover and death events on to it. Each hook also calls the
 * monster version, so the lurker adds to that behaviour and does not replace it. The brain is
 * looked up again on each use and may be missing, in which case the brain's share of the work is
 * skipped.
 */
#include "game/monsters/lurker/lurker.h"

#include <memory>

#include "ai/cover/ucover.h"
#include "core/archive/u_archive.h"
#include "game/monsters/lurker/lurker_brain_unit.h"

const char* const lurker::estate_tokens[3] = {"hidden", "alerted", "aggressive"};

// The names and their order match save(), so a field added to one must be added to the other.
// version goes to the monster part alone; the six lurker fields are read whatever it is.
void lurker::static_params::load(u_archive& in, u16 version)
{
    monster::static_params::load(in, version);
    lookout_timeout = in.r_u32(0, "lookout_timeout");
    change_lair_dist = in.r_fp32(0, "change_lair_dist");
    change_lair_chance = in.r_fp32(0, "change_lair_chance");
    lookback_retreat_chance = in.r_fp32(0, "lookback_retreat_chance");
    second_attack_chance = in.r_fp32(0, "second_attack_chance");
    nolair_attack_chance = in.r_fp32(0, "nolair_attack_chance");
}

void lurker::static_params::save(u_archive& out) const
{
    monster::static_params::save(out);
    out.w_u32(0, "lookout_timeout", "u32", lookout_timeout);
    out.w_fp32(0, "change_lair_dist", "fp32", change_lair_dist);
    out.w_fp32(0, "change_lair_chance", "fp32", change_lair_chance);
    out.w_fp32(0, "lookback_retreat_chance", "fp32", lookback_retreat_chance);
    out.w_fp32(0, "second_attack_chance", "fp32", second_attack_chance);
    out.w_fp32(0, "nolair_attack_chance", "fp32", nolair_attack_chance);
}

iconstructable* lurker::_construct()
{
    iconstructable* made = monster::_construct();
    // A brain that the base construction has already attached is kept.
    if (!brain_link())
        brain(std::make_unique<lurker_brain_unit>());
    return made;
}

const lurker::static_params& lurker::lurker_params() const
{
    // Lurkers without params share this one default set. The static_cast does no check, so params
    // must point to a lurker::static_params.
    static const static_params defaults;
    return params ? static_cast<const static_params&>(*params) : defaults;
}

lurker_brain_unit* lurker::lurker_brain() const
{
    base_brain_unit* unit = const_cast<lurker*>(this)->base_brains();
    monster_brain_unit* monster_brain = unit ? unit->is_monster_brains() : nullptr;
    return monster_brain ? monster_brain->is_lurker_brains() : nullptr;
}

bool lurker::in_safety() const
{
    const lurker_brain_unit* brain = lurker_brain();
    // A relaxed load gives the flag's value alone and orders no other brain data for the reader.
    return brain && brain->in_safety_copy.load(std::memory_order_relaxed);
}

void lurker::on_pass_cover(ucover::cover* cover, const ucover::link* link)
{
    const ucover::cover_type* type = cover && ucover_manager ? ucover_manager->type_of(*cover) : nullptr;
    // Passing an escape cover marks the brain safe; nothing here takes the mark away again.
    if (type && type->type == cover_escape)
        if (lurker_brain_unit* brain = lurker_brain())
            brain->safe(true);
    monster::on_pass_cover(cover, link);
}

bool lurker::die(const hit_info& h)
{
    // The brain is told before monster::die runs, whatever that call then returns.
    if (lurker_brain_unit* brain = lurker_brain())
        brain->on_death_begin();
    return monster::die(h);
}
