/*
 * Hands each target the block itself as the source of the blow's parameters, through vs_hit or
 * vs_explode, and looks up the initiator from the pins when it is asked for. Loading and saving
 * both run the base class's record first and the parameter fields after it, so the two orders must
 * stay alike.
 */
#include "vs_blocks/actions/world/vs_hit_actions.h"

#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "objects/vs/entity_link_field.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

gtl::weak_ptr<uobject> first_of(const pin_output& out)
{
    return target_ref::get_target(out, 0, 0, 0);
}

} // namespace

// ---- action_hit ----

void action_hit::enumerate_output_pins(output_enumerator each)
{
    action::enumerate_output_pins(each);
    each(initiator_out, "initiator");
}

gtl::weak_ptr<uobject> action_hit::get_initiator() const
{
    // A live object behind the pin wins; an empty or expired pointer falls through to the stored
    // link.
    if (gtl::weak_ptr<uobject> linked = first_of(initiator_out); linked.get())
        return linked;
    return iaction_hit::get_initiator();
}

void action_hit::execute(const gtl::weak_ptr<uobject>& object)
{
    // A target that is gone is skipped, yet on_end still runs.
    if (uobject* found = object.get())
        found->vs_hit(this);
    // "finish" once, right after the first target.
    on_end();
}

void action_hit::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    if (!load_fields(in))
        rlog("!G script [%s]: damaged hit action, defaults kept", dbg_script());
}

void action_hit::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    write_entity_link(out, "initiator", initiator);
    out.w_fp32(0, "amount", "fp32", amount);
    // With no target, or a target without a model, model_control is given null.
    const uobject* first = first_of(target).get();
    // The bone-string writer stores the names as the record's string.
    w_bone_str(out, 0, "bone", "stringz", archive_fields::model_control(first ? first->model : nullptr), bones);
    out.w_u8(0, "hit_type", "u8", u8(hit_type));
    out.w_bool8_bits(0, "flags", "bool8", flags);
}

// ---- action_explode ----

gtl::weak_ptr<uobject> action_explode::get_initiator() const
{
    // Unlike the hit, there is no stored link to fall back on, so the pin's answer is returned
    // even when it is empty.
    return first_of(initiator);
}

void action_explode::execute(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_explode(this, end_callback());
    on_end();
}

void action_explode::load_dynamic(u_archive& in, u16 version)
{
    iaction_explode::load_dynamic(in, version);
    if (!load_fields(in))
        rlog("!G script [%s]: damaged explode action, defaults kept", dbg_script());
}

void action_explode::save_dynamic(u_archive& out) const
{
    iaction_explode::save_dynamic(out);
    save_fields(out);
}

} // namespace vs
