/*
 * Turns block activation into calls on the target objects: execute resolves a weak reference to
 * one object and applies the effect, and execute_detach undoes it for the force, the attraction
 * and the aura. The force and the attraction hand over their own address, and the same pointer is
 * passed again for removal. Loading reads the base class's data first and then the block's own, in
 * the order in which saving writes it.
 */
#include "vs_blocks/actions/world/vs_physics_actions.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

// ---- action_force ----

void action_force::execute(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_pforce_add(this);
    // Runs even when the object is gone, so a vanished target does not hold back the end.
    on_end();
}

void action_force::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_pforce_remove(this);
}

void action_force::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    if (!load_fields(in))
        rlog("!G script [%s]: damaged force action, defaults kept", dbg_script());
}

void action_force::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    save_fields(out);
}

// ---- action_attraction ----

void action_attraction::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(satellite, "satellite");
}

u32 action_attraction::get_satellites_count() const
{
    // The count comes back signed; a negative one cast straight to u32 would be huge, -1 becoming
    // 4294967295, so it is clamped to 0 first.
    const int count = target_ref::get_targets_count(satellite, 0);
    return count > 0 ? u32(count) : 0;
}

gtl::weak_ptr<uobject> action_attraction::get_satellite(u32 index) const
{
    return target_ref::get_target(satellite, index, 0, 0);
}

void action_attraction::execute(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_attraction_add(this);
    // on_end is still called here, although the enumerated pins leave out "finish".
    on_end();
}

void action_attraction::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_attraction_remove(this);
}

void action_attraction::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    if (!load_fields(in))
        rlog("!G script [%s]: damaged attraction action, defaults kept", dbg_script());
}

void action_attraction::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    save_fields(out);
}

// ---- action_collision_group ----

void action_collision_group::execute(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_clg_group_set(group);
    on_end();
}

void action_collision_group::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u8 read = in.r_u8(0, "collisions_group");
    if (in.failed()) {
        rlog("!G script [%s]: damaged collision group action, defaults kept", dbg_script());
        return;
    }
    group = read;
}

void action_collision_group::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_u8(0, "collisions_group", "u8", group);
}

// ---- action_aura ----

void action_aura::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    // A dead or vanished target returns before on_end, unlike in the other three blocks.
    if (!found || !found->is_alive())
        return;
    // The atomic OR keeps the other bits of the shared word intact; relaxed order gives no
    // ordering with the two plain writes below.
    found->type_flags.fetch_or(query_flag::fixed_sector, std::memory_order_relaxed);
    found->renderable_flags = u8(found->renderable_flags | renderable::flag_direct_parts);
    // The occlusion test runs once the frame number reaches this: never.
    found->vis_next_test = 0xFFFFFFFFu;
    on_end();
}

void action_aura::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found || !found->is_alive())
        return;
    found->type_flags.fetch_and(u16(~query_flag::fixed_sector), std::memory_order_relaxed);
    found->renderable_flags = u8(found->renderable_flags & ~renderable::flag_direct_parts);
    // Frame number 0 has already been reached, so the occlusion test is due again at once.
    found->vis_next_test = 0;
}

} // namespace vs
