#include "game/monsters/ziruver/ziruver_tasks.h"

#include "ai/scripts/ai_script.h"
#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "game/monsters/ziruver/ziruver_brain_unit.h"
#include "game/name_tables.h"

namespace {

bool is_integer(const ai_script_part::value& v)
{
    return v.kind() == uskeleton::variant_s32 || v.kind() == uskeleton::variant_u32 ||
           v.kind() == uskeleton::variant_u16;
}

} // namespace

// ---- the scripted task --------------------------------------------------------------------------

ziruver_brain_unit* ziruver_scripted_task::brains() const
{
    monster_brain_unit* brain = monster_scripted_task::brains();
    return brain ? brain->is_ziruver_brains() : nullptr;
}

ai::scripts ziruver_scripted_task::select_script()
{
    ziruver_brain_unit* brain = brains();
    const ai::scripts chosen = monster_scripted_task::select_script();
    if (!brain)
        return chosen;
    if (brain->preconds.test(ai::precond_crit))
        return ai::scr_monster_crit;
    if (brain->preconds.test(ai::precond_jump_crit))
        return ai::scr_monster_jump_crit;
    if (brain->hold_aloof_ex())
        return ai::scr_monster_hold_aloof_ex;
    return chosen == ai::scr_hold_aloof ? ai::scr_monster_hold_aloof : chosen;
}

ai::scripts ziruver_scripted_task::select_fail_script() const
{
    switch (current_scr()) {
    case ai::scr_monster_wander_medium:
    case ai::scr_monster_wander_standoff:
        return ai::scr_ziruver_wander_fail_snarl;
    case ai::scr_hold_aloof:
    case ai::scr_monster_hold_aloof:
        if (float(urandom::game.draw()) / 32767.0f > 0.666f)
            return ai::scr_monster_hold_aloof_ex;
        return monster_scripted_task::select_fail_script();
    default:
        return monster_scripted_task::select_fail_script();
    }
}

// ---- the overpower task -------------------------------------------------------------------------

ziruver_brain_unit* ziruver_overpower_task::brains() const
{
    base_brain_unit* brain = base_task::brains();
    monster_brain_unit* monster_brain = brain ? brain->is_monster_brains() : nullptr;
    return monster_brain ? monster_brain->is_ziruver_brains() : nullptr;
}

int ziruver_overpower_task::can_be_active(int controlled, int dead) const
{
    if (controlled != 0 || dead != 0)
        return 0;
    const ziruver_brain_unit* brain = brains();
    if (brain && (brain->preconds.test(ai::precond_overpower) || brain->preconds.test(ai::precond_crit) ||
                  brain->preconds.test(ai::precond_jump_crit)))
        return 1;
    return stage != 0 ? 1 : 0;
}

ai::scripts ziruver_overpower_task::select_script()
{
    const ziruver_brain_unit* brain = brains();
    const ai::preconds none = {};
    const ai::preconds& set = brain ? brain->preconds : none;
    if (set.test(ai::precond_overpower_clamp))
        return ai::scr_monster_overpower_clamp;
    if (set.test(ai::precond_overpower))
        return ai::scr_monster_overpower;
    if (set.test(ai::precond_crit))
        return ai::scr_monster_crit;
    if (set.test(ai::precond_jump_crit)) {
        stage = stage_jump_crit;
        return ai::scr_monster_jump_crit;
    }
    stage = 0;
    return ai::scr_nosach_idle;
}

int ziruver_overpower_task::part_start(const ai_script_part& part)
{
    if (part.code == ai::part_overpower_action)
        return start_overpower_action(part);
    return ai_scripted_task::part_start(part);
}

int ziruver_overpower_task::part_run(const ai_script_part& part)
{
    if (part.code == ai::part_overpower_action)
        return run_overpower_action(part);
    if (part.code == ai::part_set_action)
        return run_set_action(part);
    return ai_scripted_task::part_run(part);
}

int ziruver_overpower_task::start_overpower_action(const ai_script_part& part)
{
    ziruver_brain_unit* brain = brains();
    if (!brain)
        return 0;
    if (!is_integer(part._data_0))
        return brain->on_part_failed(*this, "unknown data");
    switch (part._data_0.as_u32()) {
    case 0:
        stage = 0;
        return brain->on_part_completed(*this, false);
    case 1:
        brain->cur_action(brain->overpower_action(stage), 1, 1, 0);
        if (stage == 0)
            stage = 3;
        brain->preconds.reset(ai::precond_overpower);
        brain->preconds.reset(ai::precond_overpower_clamp);
        return 0;
    default:
        return brain->on_part_failed(*this, "unknown data 2");
    }
}

int ziruver_overpower_task::run_overpower_action(const ai_script_part& part)
{
    (void)part;
    ziruver_brain_unit* brain = brains();
    if (!brain)
        return 0;
    const str_shared name = brain->overpower_action(stage);
    if (brain->preconds.test(ai::precond_overpower)) {
        brain->cur_action(name, 0, 1, 0);
        brain->preconds.reset(ai::precond_overpower);
        return 0;
    }
    if (!brain->action_finished(name))
        return 0;
    brain->overpower_finished();
    return brain->on_part_completed(*this, false);
}

int ziruver_overpower_task::run_set_action(const ai_script_part& part)
{
    ziruver_brain_unit* brain = brains();
    if (!brain)
        return ai_scripted_task::part_run(part);
    if (current_scr() == ai::scr_monster_jump_crit && stage == 0 && brain->preconds.test(ai::precond_crit))
        return brain->on_part_failed(*this, "crit");
    if (stage == stage_jump_crit && brain->action_finished(part._data_0.string()))
        stage = 0;
    return ai_scripted_task::part_run(part);
}

void ziruver_overpower_task::on_deactivate(int reason)
{
    ai_scripted_task::on_deactivate(reason);
    stage = 0;
    ai_map_clamping = false;
    if (ziruver_brain_unit* brain = brains())
        brain->preconds.reset(ai::precond_overpower);
}

void ziruver_overpower_task::on_event(const uskeleton::time_tag& tag)
{
    if (ai_map_clamping)
        return;
    const str_shared* tags[] = {&events()->shoot_stage_1, &events()->shoot_stage_2, &events()->shoot_stage_3};
    for (u8 i = 0; i < 3; ++i)
        if (tag.name == *tags[i])
            stage = u8(i + 1);
}

void ziruver_overpower_task::on_signal(const str_shared& signal)
{
    // "overpower_fallen" and "overpower_rise" move a human's danger
    // activity: a ziruver has none.
    if (signal == signals()->jump_crit_stop)
        stage = 0;
}

void ziruver_overpower_task::on_ai_map_clamp()
{
    ziruver_brain_unit* brain = brains();
    if (!brain || ai_map_clamping || stage == 3)
        return;
    brain->preconds.set(ai::precond_overpower_clamp);
    ai_map_clamping = true;
    brain->uprise_priority_ai(0);
}

void ziruver_overpower_task::load_dynamic()
{
    stage = 0;
    ai_map_clamping = false;
}

void ziruver_overpower_task::load_active(u_archive& in, uobject* body, u16 version)
{
    ai_scripted_task::load_active(in, body, version);
    const u8 saved = in.r_u8(0, "_stage");
    ai_map_clamping = in.r_bool(0, "_ai_map_clamping");
    if (saved <= 3 || saved == stage_jump_crit) {
        stage = saved;
        return;
    }
    rlog("! ziruver overpower task: saved stage %u is none, read as 0", saved);
    stage = 0;
}

void ziruver_overpower_task::save_active(u_archive& out, uobject* body)
{
    ai_scripted_task::save_active(out, body);
    out.w_u8(0, "_stage", "u8", stage);
    out.w_bool(0, "_ai_map_clamping", "bool", ai_map_clamping);
}
