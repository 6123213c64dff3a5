/*
 * Runs one script part, the overpower action, from a start call through repeated run calls, and
 * passes other parts to the scripted-task base. The stage ties it together: motion tags set it,
 * start and run turn it into an action name through the brain, and the archive keeps it.
 */
#include "game/monsters/monster_overpower_task.h"

#include "ai/scripts/ai_script.h"
#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/monsters/monster_brain_unit.h"
#include "game/name_tables.h"

namespace {

// Signed values pass as well as unsigned ones; other kinds are turned away before as_u32 reads
// them.
bool integer_argument(const ai_script_part::value& v)
{
    return v.kind() == uskeleton::variant_s32 || v.kind() == uskeleton::variant_u32 ||
           v.kind() == uskeleton::variant_u16;
}

} // namespace

// Null when the task has no brain or when the brain answers null, so callers need one test.
monster_brain_unit* monster_overpower_task::monster_brains() const
{
    base_brain_unit* brain = base_task::brains();
    return brain ? brain->is_monster_brains() : nullptr;
}

bool monster_overpower_task::action_done(const monster_brain_unit& brain, const str_shared& name) const
{
    return brain.is_action_finished(name);
}

int monster_overpower_task::part_start(const ai_script_part& part)
{
    if (part.code == ai::part_overpower_action)
        return start_overpower_action(part);
    return ai_scripted_task::part_start(part);
}

int monster_overpower_task::part_run(const ai_script_part& part)
{
    if (part.code == ai::part_overpower_action)
        return run_overpower_action();
    return ai_scripted_task::part_run(part);
}

int monster_overpower_task::start_overpower_action(const ai_script_part& part)
{
    monster_brain_unit* brain = monster_brains();
    if (!brain)
        return 0;
    if (!integer_argument(part._data_0))
        return brain->on_part_failed(*this, "unknown data");
    switch (part._data_0.as_u32()) {
    case 0:
        stage = 0;
        return brain->on_part_completed(*this, false);
    case 1:
        // The action is chosen before the stage changes: from 0, overpower_action(0) plays, and
        // later runs ask with 3.
        brain->cur_action(brain->overpower_action(stage), 1, 1, 0);
        if (stage == 0)
            stage = 3;
        // Run takes this bit for a new hit; left set, it would play the action a second time at
        // once.
        brain->preconds.reset(ai::precond_overpower);
        brain->preconds.reset(ai::precond_overpower_clamp);
        return 0;
    default:
        return brain->on_part_failed(*this, "unknown data 2");
    }
}

int monster_overpower_task::run_overpower_action()
{
    monster_brain_unit* brain = monster_brains();
    if (!brain)
        return 0;
    // Asked for on each run, because a tag heard in between can change the stage and with it the
    // action.
    const str_shared name = brain->overpower_action(stage);
    if (brain->preconds.test(ai::precond_overpower)) {
        brain->cur_action(name, 0, 1, 0);
        // Clearing the bit gives one replay per hit.
        brain->preconds.reset(ai::precond_overpower);
        return 0;
    }
    if (!action_done(*brain, name))
        return 0;
    brain->overpower_finished();
    return brain->on_part_completed(*this, false);
}

void monster_overpower_task::on_event(const uskeleton::time_tag& tag)
{
    if (ai_map_clamping)
        return;
    const str_shared* tags[] = {&events()->shoot_stage_1, &events()->shoot_stage_2, &events()->shoot_stage_3};
    // A match at i = 1 gives stage 2; a tag that matches none leaves the stage alone.
    for (u8 i = 0; i < 3; ++i)
        if (tag.name == *tags[i])
            stage = u8(i + 1);
}

void monster_overpower_task::load_dynamic()
{
    stage = 0;
    ai_map_clamping = false;
}

void monster_overpower_task::load_active(u_archive& in, uobject* body, u16 version)
{
    ai_scripted_task::load_active(in, body, version);
    const u8 saved = in.r_u8(0, "_stage");
    // Read before the stage is checked, so both fields are consumed in saved order even when the
    // stage is refused.
    ai_map_clamping = in.r_bool(0, "_ai_map_clamping");
    if (known_stage(saved)) {
        stage = saved;
        return;
    }
    rlog("! %s overpower task: saved stage %u is none, read as 0", kind_name(), saved);
    stage = 0;
}

void monster_overpower_task::save_active(u_archive& out, uobject* body)
{
    ai_scripted_task::save_active(out, body);
    out.w_u8(0, "_stage", "u8", stage);
    out.w_bool(0, "_ai_map_clamping", "bool", ai_map_clamping);
}
