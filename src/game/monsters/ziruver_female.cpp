/*
 * Loads and saves the female's class record, gives her a brain when she is constructed, feeds two
 * animation parameters and turns a landed special attack into a slowed player. Load and save
 * mirror each other section by section, and female_params gives the typed view of the loaded
 * record.
 */
#include "game/monsters/ziruver_female.h"

#include "core/archive/u_archive.h"
#include "game/monsters/ziruver/ziruver_female_brain_unit.h"
#include "objects/base/cplayer.h"

namespace {

void read_action(u_archive& in, ziruver_female::action_params_t& a)
{
    a.dist_min = in.r_fp32(0, "dist_min");
    a.dist_max = in.r_fp32(0, "dist_max");
    a.cooldown_min = in.r_u32(0, "cooldown_min");
    a.cooldown_max = in.r_u32(0, "cooldown_max");
    a.count_min = in.r_s32(0, "count_min");
    a.count_max = in.r_s32(0, "count_max");
}

void write_action(u_archive& out, const ziruver_female::action_params_t& a)
{
    out.w_fp32(0, "dist_min", "fp32", a.dist_min);
    out.w_fp32(0, "dist_max", "fp32", a.dist_max);
    out.w_u32(0, "cooldown_min", "u32", a.cooldown_min);
    out.w_u32(0, "cooldown_max", "u32", a.cooldown_max);
    out.w_s32(0, "count_min", "s32", a.count_min);
    out.w_s32(0, "count_max", "s32", a.count_max);
}

} // namespace

void ziruver_female::static_params::load(u_archive& in, u16 version)
{
    monster::static_params::load(in, version);
    for (u32 i = 0; i < action_count; ++i) {
        // Resetting first means that a missing section leaves the defaults (one repetition, no
        // cooldown, a window of 0 to 0) and not the values of an earlier load.
        actions[i] = {};
        if (auto section = in.do_r_section(0, sections[i]))
            read_action(*section, actions[i]);
    }
    melee_dot_min = in.r_fp32(0, "melee_dot_min");
    melee_dot_max = in.r_fp32(0, "melee_dot_max");
}

void ziruver_female::static_params::save(u_archive& out) const
{
    monster::static_params::save(out);
    for (u32 i = 0; i < action_count; ++i)
        if (auto section = out.do_w_section(0, sections[i], "section"))
            write_action(*section, actions[i]);
    out.w_fp32(0, "melee_dot_min", "fp32", melee_dot_min);
    out.w_fp32(0, "melee_dot_max", "fp32", melee_dot_max);
}

iconstructable* ziruver_female::_construct()
{
    // A brain attached earlier is kept; a new one is handed over before the base construction
    // runs, so it is already in place there.
    if (!brain_link())
        brain(std::make_unique<ziruver_female_brain_unit>());
    return monster::_construct();
}

const ziruver_female::static_params& ziruver_female::female_params() const
{
    static const static_params defaults;
    // The cast is unchecked: params must hold this class's own record. Without params the shared
    // defaults are returned, so callers need no null test.
    return params ? static_cast<const static_params&>(*params) : defaults;
}

void ziruver_female::enemy_yaw_param_value(float yaw)
{
    static const str_shared name("enemy_yaw");
    anim_param(anim_param_index(name), yaw);
}

void ziruver_female::dist_param_value(float height)
{
    static const str_shared name("dist");
    anim_param(anim_param_index(name), height);
}

void ziruver_female::on_hit_player(cplayer* player, const hit_info&)
{
    if (!player || !special.landing)
        return;
    // The flag is dropped before the slowing starts, so one landing slows once however many hits
    // follow; a hit with no player leaves it set.
    special.landing = false;
    player->vs_actor_movement_set(special.factor, special.blend_ms, special.duration_ms, special.reset_blend_ms);
}
