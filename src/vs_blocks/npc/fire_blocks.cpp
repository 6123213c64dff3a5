/*
 * Drives weapons and human firing modes from the graph. The open fire and one shot blocks resolve
 * each target to an entity and call it with numeric switches. The mode blocks share one path in
 * human_switch, which resolves a human and leaves the change itself to the subclass's set(). Every
 * visit ends in on_end, whether or not the target resolved.
 */
#include "vs_blocks/npc/fire_blocks.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/human.h"
#include "objects/kinds/centity.h"
#include "objects/vs/entity_link_field.h"
#include "vs_blocks/npc/npc_action_base.h"
#include "vs_blocks/refs/target_ref.h"
#include "vs_blocks/triggers/entity_lists.h"

namespace vs {

// ---- open fire ----

void action_fire::enumerate_output_pins(output_enumerator each)
{
    // The inherited target pin is named "subject" here; "object" is the pin that target_object()
    // looks behind first.
    each(target, "subject");
    each(finish, "finish");
    each(object, "object");
}

gtl::weak_ptr<uobject> action_fire::target_object() const
{
    gtl::weak_ptr<uobject> named = target_ref::get_target(object, 0, 0, 0);
    if (named.get())
        return named;
    // Used only when the pin yields no object, so a graph link wins over the one from the level
    // data. The cast is there because this method is const and the link's object() is called on a
    // non-const link.
    return const_cast<u_link&>(target_link).object();
}

void action_fire::execute(const gtl::weak_ptr<uobject>& target)
{
    if (centity* entity = entity_of(target))
        (void)entity->vs_fire(this, 1, weapon_only ? 1 : 0);
    on_end();
}

void action_fire::execute_detach(const gtl::weak_ptr<uobject>& target)
{
    // Zero stops what execute started with 1; the block and the weapon switch are passed the same
    // way in both calls.
    if (centity* entity = entity_of(target))
        (void)entity->vs_fire(this, 0, weapon_only ? 1 : 0);
    on_end();
}

void action_fire::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    u_link link = read_entity_link(in, "target");
    const u32 size_min = in.r_u32(0, "min_queue_size");
    const u32 size_max = in.r_u32(0, "max_queue_size");
    const u32 interval_min = in.r_u32(0, "min_queue_interval");
    const u32 interval_max = in.r_u32(0, "max_queue_interval");
    const u8 flags = in.r_bool8(0, "flags0");
    if (in.failed()) {
        log_damaged(*this, "open fire");
        return;
    }
    target_link = link;
    min_size = size_min;
    // A stored pair of 8 and 5 becomes 8 and 8, while 2 and 5 stays as it is, so the maximum never
    // falls below the minimum after a load.
    max_size = std::max(size_min, size_max);
    min_interval = interval_min;
    max_interval = std::max(interval_min, interval_max);
    // A flags value of 3 sets both switches, and save_dynamic packs them back as 1 | 2 = 3.
    weapon_only = (flags & 1) != 0;
    no_ammo_needed = (flags & 2) != 0;
}

void action_fire::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    write_entity_link(out, "target", const_cast<u_link&>(target_link));
    out.w_u32(0, "min_queue_size", "u32", min_size);
    out.w_u32(0, "max_queue_size", "u32", max_size);
    out.w_u32(0, "min_queue_interval", "u32", min_interval);
    out.w_u32(0, "max_queue_interval", "u32", max_interval);
    out.w_bool8_bits(0, "flags0", "bool8", u8((weapon_only ? 1 : 0) | (no_ammo_needed ? 2 : 0)));
}

// ---- one shot ----

void action_one_shot::execute(const gtl::weak_ptr<uobject>& target)
{
    if (centity* entity = entity_of(target)) {
        uobject* holder = entity->parent.get();
        // Set before the shot so that it is in place when vs_one_shot runs, and not set back
        // afterwards. An entity without a human parent still fires; only this step is skipped.
        if (human* body = holder ? holder->dcast_human() : nullptr)
            body->shot_animation = !no_animation;
        (void)entity->vs_one_shot(first_arg ? 1 : 0, second_arg ? 1 : 0);
    }
    on_end();
}

void action_one_shot::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u8 flags = in.r_bool8(0, "flags0");
    if (in.failed()) {
        log_damaged(*this, "one shot");
        return;
    }
    // A flags value of 5 sets both shot arguments and leaves the animation on.
    first_arg = (flags & 1) != 0;
    no_animation = (flags & 2) != 0;
    second_arg = (flags & 4) != 0;
}

void action_one_shot::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool8_bits(0, "flags0", "bool8",
                     u8((first_arg ? 1 : 0) | (no_animation ? 2 : 0) | (second_arg ? 4 : 0)));
}

// ---- the human's modes ----

void human_switch::apply(const gtl::weak_ptr<uobject>& target, bool on)
{
    // set() is reached only with a resolved human, so the subclasses need no null check of their
    // own.
    if (human* body = human_of(target))
        set(*body, on);
    on_end();
}

void action_scripted_fire::set(human& body, bool on) const
{
    body.scripted_fire = on;
}

void action_freegun::set(human& body, bool on) const
{
    body.freegun_mode(on);
}

void action_animated_gunmode::set(human& body, bool on) const
{
    body.animated_gunmode(on);
}

} // namespace vs
