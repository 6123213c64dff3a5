/*
 * Lets a script graph branch on an NPC brain, by asking for one precondition bit or by listening
 * for an invalid cover. The checker sends each target object through do_process, which answers on
 * one of two pins; the trigger adds itself to a human brain on link and leaves it on unlink. Both
 * loaders read into a local first, so damaged data never replaces a default.
 */
#include "vs_blocks/ai/precond_blocks.h"

#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"
#include "vs_blocks/npc/npc_action_base.h"

namespace vs {

// ---- the precondition checker ----

void precond_checker::enumerate_input_pins(input_enumerator each) { each(process, "process"); }

void precond_checker::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(matched, "matched");
    each(not_matched, "not_matched");
}

void precond_checker::on_process()
{
    target.handle_target(fastdelegate::MakeDelegate<&precond_checker::do_process>(this), 0);
}

void precond_checker::do_process(const gtl::weak_ptr<uobject>& object)
{
    // Either step can come up empty: an object that is no NPC, or an NPC without a brain. Neither
    // pin signals then, so a graph must not count on one answer per target.
    base_npc* npc = npc_of(object);
    const base_brain_unit* brain = npc ? npc->base_brains() : nullptr;
    if (!brain)
        return;
    // The set's own bounds test answers false past its last bit.
    if (brain->preconds.test(precond))
        matched.signal();
    else
        not_matched.signal();
}

void precond_checker::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const u32 read = in.r_u32(0, "precond");
    if (in.failed()) {
        log_damaged(*this, "precondition checker");
        return;
    }
    precond = read;
    // The value stays as read, so a later save writes it back unchanged; 136 is the last that
    // passes quietly.
    if (precond >= ai::precond_count)
        rlog("!G script [%s]: precondition %u is not one (0 to %u), never matched", dbg_script(), precond,
             ai::precond_count - 1);
}

void precond_checker::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_u32(0, "precond", "u32", precond);
}

// ---- the cover-invalid trigger ----

void trigger_cover_invalid::do_link(const gtl::weak_ptr<uobject>& object)
{
    if (human_brain_unit* brain = human_brain_of(object))
        m_entries.join(*brain, this);
}

void trigger_cover_invalid::do_unlink(const gtl::weak_ptr<uobject>& object)
{
    if (const human_brain_unit* brain = human_brain_of(object))
        m_entries.leave(*brain);
}

void trigger_cover_invalid::load_dynamic(u_archive& in, u16 version)
{
    trigger_base::load_dynamic(in, version);
    const float read = in.r_fp32(0, "weight_delta");
    // Comparisons with NaN are false, so such a threshold could never be exceeded.
    if (in.failed() || std::isnan(read)) {
        log_damaged(*this, "cover-invalid threshold");
        return;
    }
    weight_delta = read;
}

void trigger_cover_invalid::save_dynamic(u_archive& out) const
{
    trigger_base::save_dynamic(out);
    out.w_fp32(0, "weight_delta", "fp32", weight_delta);
}

} // namespace vs
