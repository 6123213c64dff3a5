/*
 * Turns graph signals into changes on an NPC's body, brain or cover task, one target at a time.
 * Each action resolves the target to the kind it needs and skips the change when the lookup gives
 * null; apart from the flinch block, execution calls on_end either way. Loading reads the block's
 * fields after the base's, in the order saving writes them, and keeps them only if the archive has
 * not failed. The trigger works the other way round: it subscribes to humans and passes their
 * reports to its pins.
 */
#include "vs_blocks/npc/combat_task_blocks.h"

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/cover_task.h"
#include "core/archive/u_archive.h"
#include "game/npc/human/human_brain_unit.h"
#include "objects/base/base_npc.h"
#include "vs_blocks/npc/npc_action_base.h"

namespace vs {

namespace {

// Null when there is no NPC, otherwise whatever base_brains() gives, so callers test the result
// once for both cases.
base_brain_unit* npc_brain_of(const gtl::weak_ptr<uobject>& object)
{
    base_npc* npc = npc_of(object);
    return npc ? npc->base_brains() : nullptr;
}

// One bool field after the base's; damage keeps `value`.
void read_flag(u_archive& in, const block& item, const char* name, bool& value)
{
    // Read into a local first, so that a failed read never reaches the caller's value.
    const bool read = in.r_bool(0, name);
    if (in.failed()) {
        log_damaged(item, name);
        return;
    }
    value = read;
}

} // namespace

// ---- make scripted ----

void action_scripted::execute(const gtl::weak_ptr<uobject>& object)
{
    if (base_npc* npc = npc_of(object)) {
        // Each branch changes one bit in a single operation and leaves the other flags alone. The
        // complement is computed as int, hence the cast back to u16: a flag of 4 would give the
        // mask 0xFFFB.
        if (make_scripted)
            npc->npc_flags.fetch_or(base_npc_flag::scripted);
        else
            npc->npc_flags.fetch_and(u16(~base_npc_flag::scripted));
    }
    on_end();
}

void action_scripted::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    read_flag(in, *this, "make_scripted", make_scripted);
}

void action_scripted::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool(0, "make_scripted", "bool", make_scripted);
}

// ---- cover combat ----

void action_cover_combat::execute(const gtl::weak_ptr<uobject>& object)
{
    if (human_brain_unit* brain = human_brain_of(object))
        brain->cover_combat_allowed(make_cover_combat != 0);
    on_end();
}

void action_cover_combat::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    // Writes the opposite of the setting, not the value the brain had before activation: with
    // make_cover_combat at 1, activation passes true and this passes false; with 0 it is the
    // reverse.
    if (human_brain_unit* brain = human_brain_of(object))
        brain->cover_combat_allowed(make_cover_combat == 0);
}

void action_cover_combat::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    // read_flag needs a bool, while the field is a u32. The local starts from the present value,
    // so a damaged read writes the same truth value back, and the field ends as 0 or 1.
    bool value = make_cover_combat != 0;
    read_flag(in, *this, "make_cover_combat", value);
    make_cover_combat = value ? 1 : 0;
}

void action_cover_combat::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool(0, "make_cover_combat", "bool", make_cover_combat != 0);
}

// ---- common combat ----

void action_common_combat::execute(const gtl::weak_ptr<uobject>& object)
{
    (void)object;
    on_end();
}

// ---- cover task params ----

void action_cover_task_params::execute(const gtl::weak_ptr<uobject>& object)
{
    human_brain_unit* brain = human_brain_of(object);
    // One test covers both a target without a human brain and a brain without a cover task. The
    // cooldown pair goes before the aim timeout here, unlike in the level data.
    if (class cover_task* task = brain ? brain->cover_task() : nullptr)
        task->set_params(enemy_seen_timeout, lookout_min, lookout_max, lookout_cooldown_min, lookout_cooldown_max,
                         aim_while_lookout_timeout);
    on_end();
}

void action_cover_task_params::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    // All six values are read before the single check, so a record that breaks at the fifth leaves
    // every default in place instead of a mix of old and new.
    const u32 seen = in.r_u32(0, "enemy_seen_timeout");
    const u32 low = in.r_u32(0, "lookout_min");
    const u32 high = in.r_u32(0, "lookout_max");
    // The aim timeout sits between the lookout and cooldown pairs in the record; save_dynamic must
    // keep the same order.
    const u32 aim = in.r_u32(0, "aim_while_lookout_timeout");
    const u32 pause_low = in.r_u32(0, "lookout_cooldown_min");
    const u32 pause_high = in.r_u32(0, "lookout_cooldown_max");
    if (in.failed()) {
        log_damaged(*this, "cover task params");
        return;
    }
    enemy_seen_timeout = seen, lookout_min = low, lookout_max = high, aim_while_lookout_timeout = aim;
    lookout_cooldown_min = pause_low, lookout_cooldown_max = pause_high;
}

void action_cover_task_params::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_u32(0, "enemy_seen_timeout", "u32", enemy_seen_timeout);
    out.w_u32(0, "lookout_min", "u32", lookout_min);
    out.w_u32(0, "lookout_max", "u32", lookout_max);
    out.w_u32(0, "aim_while_lookout_timeout", "u32", aim_while_lookout_timeout);
    out.w_u32(0, "lookout_cooldown_min", "u32", lookout_cooldown_min);
    out.w_u32(0, "lookout_cooldown_max", "u32", lookout_cooldown_max);
}

// ---- no combat ----

void action_no_combat::execute(const gtl::weak_ptr<uobject>& object)
{
    // Starts from the base brain so that NPCs other than humans are covered too; for those the
    // mode is written straight into the brain's field.
    if (base_brain_unit* brain = npc_brain_of(object)) {
        // A human also gives up its static-combat post.
        if (human_brain_unit* human = brain->is_human_brains())
            human->set_no_combat_mode(make_no_combat);
        else
            brain->no_combat_mode = make_no_combat ? 1 : 0;
    }
    on_end();
}

void action_no_combat::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    read_flag(in, *this, "make_no_combat", make_no_combat);
}

void action_no_combat::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool(0, "make_no_combat", "bool", make_no_combat);
}

// ---- wounded ----

void action_wounded::execute(const gtl::weak_ptr<uobject>& object)
{
    if (human_brain_unit* brain = human_brain_of(object))
        brain->wounded(true);
    on_end();
}

void action_wounded::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    // Passes false whatever the brain's state was before activation; nothing earlier is restored.
    if (human_brain_unit* brain = human_brain_of(object))
        brain->wounded(false);
    on_end();
}

// ---- clear flinch ----

void action_clear_flinch::execute(const gtl::weak_ptr<uobject>& object)
{
    // The base brain is enough here, so the target need not be human; only this one precondition
    // is reset.
    if (base_brain_unit* brain = npc_brain_of(object))
        brain->preconds.reset(ai::precond_heavy_damage);
}

// ---- the wounded trigger ----

void trigger_wounded::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    // The base trigger's event pin goes out under the name "begin"; trigger_enabled() signals it,
    // and trigger_disabled() signals end_out.
    each(event, "begin");
    each(end_out, "end");
}

void trigger_wounded::do_link(const gtl::weak_ptr<uobject>& object)
{
    // The entry holds a plain pointer to this trigger as its owner and forwards the human's
    // reports through it, so it must not outlive the trigger.
    if (human* body = human_of(object))
        m_entries.join(*body, this);
}

void trigger_wounded::do_unlink(const gtl::weak_ptr<uobject>& object)
{
    // The body itself identifies the entry to drop, so a target that does not resolve to a human
    // is passed over.
    if (const human* body = human_of(object))
        m_entries.leave(*body);
}

} // namespace vs
