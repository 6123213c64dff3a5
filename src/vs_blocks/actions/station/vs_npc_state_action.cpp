/*
 * Turns a script request into an animation request on an NPC's brain. execute() settles which
 * behaviour is wanted, then hands the driver three callbacks, and the output signals come from
 * those calls, not from execute() itself. The settled state is kept in the block and saved with
 * it.
 */
#include "vs_blocks/actions/station/vs_npc_state_action.h"

#include "ai/brain/base_brain_unit.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"
#include "objects/base/npc_name_tables.h"
#include "objects/base/uobject.h"

namespace vs {

void action_npc_state::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(blend_started_out, "blend_started");
    each(started_out, "started");
    each(finish, "finish");
}

u32 action_npc_state::state_of(const str_shared& request)
{
    if (request == actions()->drezina_pump)
        return pump;
    if (request == actions()->drezina_pump_ne_gonka)
        return pump_ne_gonka;
    return nothing;
}

void action_npc_state::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    base_npc* npc = found ? found->dcast_base_npc() : nullptr;
    if (!npc)
        return;
    // Reached only with a live NPC, so other targets leave 255 in place. state_of() never returns
    // 255: an unknown name becomes 0 and the name is not looked at again.
    if (state == unresolved)
        state = state_of(request);
    base_brain_unit* brain = npc->base_brains();
    if (!brain || (state != pump && state != pump_ne_gonka))
        return;
    (void)brain->animation.drezina_state(
        int(state), serializable_callback::bind<&action_npc_state::on_blend_started>(this, serializable_callback::mark_block),
        serializable_callback::bind<&action_npc_state::on_started>(this, serializable_callback::mark_block),
        end_callback());
}

void action_npc_state::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const str_shared name = in.r_str(0, "request");
    const u8 read = in.r_u8(0, "state");
    // Both values wait in locals until this check, so a failed read changes neither field.
    if (in.failed()) {
        rlog("!G script [%s]: damaged npc state block, defaults kept", dbg_script());
        return;
    }
    request = name;
    state = read;
}

void action_npc_state::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_str(0, "request", "stringz", request);
    out.w_u8(0, "state", "u8", u8(state));
}

} // namespace vs
