/*
 * Decides whether a hit makes the NPC flinch and which action it plays, and takes the damage bits
 * off again afterwards. can_be_active makes a trial call to flinch_action, select_script then
 * chooses the script, and part_run clears the bits when a flinch part finishes. All of them work
 * on the brain's own precond bits, so a bit cleared here is gone for the brain's other users too.
 */
#include "ai/tasks/flinch_task.h"

#include "ai/brain/base_brain_unit.h"
#include "ai/scripts/ai_script.h"
#include "objects/base/base_npc.h"
#include "objects/base/npc_name_tables.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The full and the delta flinch of a hit body part (2 head to 8 chest);
// null for a part without its own.
struct part_flinch {
    str_shared full, delta;
};

bool body_part_names(u8 part, part_flinch& out)
{
    const auto* a = actions();
    switch (part) {
    case 2:
        out = {a->flinch_head, a->delta_flinch_head};
        return true;
    case 3:
        out = {a->flinch_stomach, a->delta_flinch_stomach};
        return true;
    case 4:
        out = {a->flinch_leftarm, a->delta_flinch_leftarm};
        return true;
    case 5:
        out = {a->flinch_rightarm, a->delta_flinch_rightarm};
        return true;
    case 6:
        out = {a->flinch_leftleg, a->delta_flinch_leftleg};
        return true;
    case 7:
        out = {a->flinch_rightleg, a->delta_flinch_rightleg};
        return true;
    case 8:
        out = {a->flinch_chest, a->delta_flinch_chest};
        return true;
    default:
        return false;
    }
}

str_shared general_flinch(bool big, int delta)
{
    const auto* a = actions();
    if (big)
        return delta ? a->delta_big_flinch : a->big_flinch;
    return delta ? a->delta_small_flinch : a->small_flinch;
}

} // namespace

// Although const, this can clear the heavy damage bit on the brain. The restricted test comes
// last, so a restricted body with nothing to play still loses the bit.
int flinch_task::can_be_active(int restricted, int dead) const
{
    base_brain_unit* brain = brains();
    if (dead || !brain)
        return 0;
    ai::preconds& bits = brain->preconds;
    if (!bits.test(ai::precond_heavy_damage) && !bits.test(ai::precond_long_crit))
        return 0;
    if (flinch_action(1, 0).size() == 0) {
        // Nothing to play: the hit counts as handled, or the bit would
        // break off every script that lists it, for ever.
        bits.reset(ai::precond_heavy_damage);
        return 0;
    }
    const base_npc* npc = brain->body();
    return !(restricted && npc && npc->zombie_links() != 0);
}

ai::scripts flinch_task::select_script()
{
    base_brain_unit* brain = brains();
    if (!brain)
        return ai::scr_big_flinch;
    ai::preconds& bits = brain->preconds;
    bits.reset(ai::precond_flinch_interrupt);
    if (!bits.test(ai::precond_long_crit))
        return ai::scr_big_flinch;
    // The long crit script has its damage bits cleared at selection, while the big flinch keeps
    // them until its flinch part finishes in part_run.
    damage_handled(1);
    return ai::scr_long_crit;
}

int flinch_task::part_run(const ai_script_part& part)
{
    // The base runs the part first. The bits must outlast an unfinished flinch, so a zero result
    // returns before they are touched.
    const int finished = script_selector_task::part_run(part);
    if (!finished || (part.code != ai::part_small_flinch && part.code != ai::part_big_flinch))
        return finished;
    damage_handled(1);
    if (part.code == ai::part_big_flinch)
        last_flinch_time = engine.timing().engine_time();
    return finished;
}

void flinch_task::damage_handled(int heavy) const
{
    base_brain_unit* brain = brains();
    if (!brain)
        return;
    brain->preconds.reset(ai::precond_light_damage);
    brain->preconds.reset(ai::precond_light_damage_restricted);
    if (heavy)
        brain->preconds.reset(ai::precond_heavy_damage);
}

bool flinch_task::can_play(const str_shared& name, int delta) const
{
    const base_brain_unit* brain = brains();
    return brain && brain->can_action(name, delta);
}

// A playable long crit action wins over the body part's flinch. The wounded form is tried for full
// motions only, and before the plain name is tested, so it can play even where the plain one
// cannot.
str_shared flinch_task::flinch_action(int heavy, int delta) const
{
    const base_brain_unit* brain = brains();
    const base_npc* npc = brain ? brain->body() : nullptr;
    if (!npc || !(npc->drawn_last_frame(engine.frame()) || brain->play_invisible_flinch()))
        return {};
    if (brain->preconds.test(ai::precond_long_crit) && can_play(actions()->long_crit, delta))
        return actions()->long_crit;
    str_shared name = body_part_flinch(heavy, delta);
    if (!delta && wounded_flinch_action(name))
        return name;
    return can_play(name, delta) ? name : str_shared{};
}

// Reads the brain unchecked, so the caller must have one, as flinch_action does. A heavy full hit
// on part 4 tries flinch_leftarm, then big_flinch, and ends with small_flinch untested. A light
// hit returns its first name untested, so the caller still has to ask can_play.
str_shared flinch_task::body_part_flinch(int heavy, int delta) const
{
    part_flinch own;
    str_shared name = body_part_names(brains()->hits.body_part, own) ? (delta ? own.delta : own.full)
                                                                      : general_flinch(heavy != 0, delta);
    if (can_play(name, delta) || !heavy)
        return name;
    name = general_flinch(true, delta);
    if (can_play(name, delta))
        return name;
    return general_flinch(false, delta);
}

bool flinch_task::wounded_flinch_action(str_shared& name) const
{
    if (!next_wounded)
        return false;
    str_shared wounded;
    wounded.sprintf("wounded_%s", name.c_str());
    if (!can_play(wounded, 0))
        return false;
    // The name changes only on success, so after a false return the caller can go on with the
    // plain flinch.
    name = wounded;
    return true;
}
