#include "game/monsters/plain_monsters.h"

#include <memory>

#include "core/archive/u_archive.h"
#include "game/monsters/monster_brain_unit.h"

iconstructable* dark::_construct()
{
    iconstructable* made = monster::_construct();
    if (!brain_link())
        brain(std::make_unique<monster_brain_unit>());
    return made;
}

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
