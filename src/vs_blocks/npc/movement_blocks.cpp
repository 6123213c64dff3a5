/*
 * Implements blocks that move NPCs or test whether they could move. Goto and fallback hand the NPC
 * a success and a failure callback, and unlink withdraws both. The movement check asks the brain's
 * animation and answers within the same call. The path block gives the NPC a pointer to itself, so
 * it keeps a list of walkers and detaches them before it goes. The loaders here read into locals
 * and assign the fields once the archive reports no failure, so damaged data leaves earlier values
 * whole.
 */
#include "vs_blocks/npc/movement_blocks.h"

#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/patrol_path_task.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"
#include "objects/vs/entity_link_field.h"
#include "vs_blocks/npc/npc_action_base.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

// ---- goto target ----

void action_goto_target_base::enumerate_output_pins(output_enumerator each)
{
    each(point, "point");
    each(target, "target");
    // The inherited finish pin appears in graphs as "success", paired with "failed".
    each(finish, "success");
    each(failed, "failed");
}

void action_goto_target_base::execute(const gtl::weak_ptr<uobject>& object)
{
    base_npc* npc = npc_of(object);
    if (!npc) {
        // Signals the pin directly instead of calling on_failed, so this path does not deactivate
        // the block.
        failed.signal();
        return;
    }
    // A dead NPC is neither sent nor reported: this branch only logs, and neither output fires
    // from here.
    if (npc->health > 0)
        npc->vs_goto_target(goto_interface(), end_callback(), failed_callback());
    else
        rlog("!G [%s] [%s] is dead", "", npc->name().c_str());
}

void action_goto_target_base::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (base_npc* npc = npc_of(object))
        npc->vs_goto_target_detach(goto_interface());
}

void action_goto_target_base::unlink()
{
    // Must name the same callbacks that execute hands out. A further callback passed to the NPC
    // there has to be added here, or it would outlive the link.
    withdraw_from_targets(target, {end_callback(), failed_callback()});
    action::unlink();
}

bool action_goto_target_base::cover_eval_params(float& min_dist, float& max_dist, u32& flags,
                                                serializable_callback& callback) const
{
    (void)min_dist, (void)max_dist, (void)flags, (void)callback;
    // The default has no cover parameters: the outputs stay untouched, so a caller may read them
    // only after true. The void casts just quiet unused-parameter warnings.
    return false;
}

void action_goto_target_base::on_failed()
{
    // Deactivation comes before the signal. If the graph activates this block again from "failed",
    // that new activation is not then undone by a late deactivate.
    on_deactivate();
    failed.signal();
}

serializable_callback action_goto_target_base::failed_callback() const
{
    return serializable_callback::bind<&action_goto_target_base::on_failed>(
        const_cast<action_goto_target_base*>(this), serializable_callback::mark_block);
}

gtl::weak_ptr<uobject> action_goto_target::entity() const
{
    // The point pin is resolved anew on each call, here as an object and in the next two methods
    // as a cover or an evaluator; nothing is cached in the block.
    return target_ref::get_target(point, 0, 0, 0);
}

gtl::weak_ptr<ucover::cover> action_goto_target::cover() const
{
    return target_ref::get_target_cover(point, 0);
}

cover_evaluator* action_goto_target::cover_eval() const
{
    return target_ref::get_target_evaluator(point, 0);
}

void action_goto_target::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const float range = in.r_fp32(0, "target_range");
    const float not_going = in.r_fp32(0, "not_going_range");
    // Version 0 data names this field differently. The saver writes the newer name, so the two
    // must stay in step.
    const u8 movement = in.r_u8(0, version == 0 ? "movement_type" : "goto_movement_type");
    const u8 arrival = in.r_u8(0, "arrival_type");
    const u8 flags = in.r_bool8(0, "flags");
    if (in.failed()) {
        log_damaged(*this, "goto target");
        return;
    }
    params.target_range = range;
    params.not_going_range = not_going;
    params.movement_type = movement;
    params.arrival_type = arrival;
    // Bit 1 is lock_cover and bit 2 is turn_first: a stored 2 gives false and true, a stored 3
    // sets both. Other bits are ignored and so are lost at the next save.
    params.lock_cover = (flags & 1) != 0;
    params.turn_first = (flags & 2) != 0;
}

void action_goto_target::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_fp32(0, "target_range", "fp32", params.target_range);
    out.w_fp32(0, "not_going_range", "fp32", params.not_going_range);
    // Stored in one byte, matching the loader's r_u8, so a value above 255 would not survive a
    // save.
    out.w_u8(0, "goto_movement_type", "u8", u8(params.movement_type));
    out.w_u8(0, "arrival_type", "u8", u8(params.arrival_type));
    // Packs the bits as load_dynamic unpacks them: only turn_first set gives 0 | 2 = 2.
    out.w_bool8_bits(0, "flags", "bool8", u8((params.lock_cover ? 1 : 0) | (params.turn_first ? 2 : 0)));
}

// ---- fallback ----

void action_fallback::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(finish, "success");
    each(failed, "failed");
}

void action_fallback::execute(const gtl::weak_ptr<uobject>& object)
{
    // Health is not tested here, unlike goto: a dead NPC is still passed on, and only an object
    // that is no NPC signals failure at once.
    if (base_npc* npc = npc_of(object))
        npc->vs_fallback(min_radius, max_radius, end_callback(), failed_callback());
    else
        failed.signal();
}

void action_fallback::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    // The detach carries nothing that identifies this block, whereas goto passes its interface.
    if (base_npc* npc = npc_of(object))
        npc->vs_fallback_detach();
}

void action_fallback::unlink()
{
    withdraw_from_targets(target, {end_callback(), failed_callback()});
    action::unlink();
}

void action_fallback::on_failed()
{
    // Same order as in goto: the block is already inactive when "failed" reaches the graph.
    on_deactivate();
    failed.signal();
}

serializable_callback action_fallback::failed_callback() const
{
    return serializable_callback::bind<&action_fallback::on_failed>(const_cast<action_fallback*>(this),
                                                                    serializable_callback::mark_block);
}

void action_fallback::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u32 low = in.r_u32(0, "min_radius");
    const u32 high = in.r_u32(0, "max_radius");
    if (in.failed()) {
        log_damaged(*this, "fallback");
        return;
    }
    // Assigned together after the check, so the pair never mixes a newly read radius with an old
    // one.
    min_radius = low;
    max_radius = high;
}

void action_fallback::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_u32(0, "min_radius", "u32", min_radius);
    out.w_u32(0, "max_radius", "u32", max_radius);
}

// ---- check movement ----

void action_check_movement::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(finish, "finish");
    each(failed, "failed");
}

_vector action_check_movement::tested_point(const uobject& object) const
{
    // Turns the object's forward axis about the vertical; the angle is in radians, as std::sin
    // expects. With forward (0, 0, 1), an angle of 0 keeps it and a quarter turn gives (1, 0, 0).
    // The y part is carried over unchanged, so a tilted forward axis keeps its slope.
    const float s = std::sin(angle), c = std::cos(angle);
    const _vector& f = object.xform.k;
    const _vector d = {c * f.x + s * f.z, f.y, -s * f.x + c * f.z, 0};
    const _vector& at = object.xform.c;
    // From (10, 0, 0) with dist 5 and direction (1, 0, 0) the tested point is (15, 0, 0). The last
    // component is 1 because this is a position, while the direction has 0.
    return {at.x + dist * d.x, at.y + dist * d.y, at.z + dist * d.z, 1};
}

void action_check_movement::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    // Each lookup tolerates a null from the one before, so a vanished object, a non-NPC or a
    // missing brain ends in "failed" like a blocked direction.
    base_npc* npc = found ? found->dcast_base_npc() : nullptr;
    base_brain_unit* brain = npc ? npc->base_brains() : nullptr;
    // Needed only as an argument of the check; the position it may receive is not used afterwards.
    ground::pos end = ground::pos::invalid();
    if (brain && brain->animation.check_direction(tested_point(*found), end, check_npc ? 1 : 0))
        on_end();
    else
        failed.signal();
}

void action_check_movement::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const float d = in.r_fp32(0, "dist");
    const float a = in.r_angle(0, "angle");
    const bool npc = in.r_bool(0, "check_npc");
    if (in.failed()) {
        log_damaged(*this, "check movement");
        return;
    }
    dist = d;
    angle = a;
    check_npc = npc;
}

void action_check_movement::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_fp32(0, "dist", "fp32", dist);
    out.w_angle(0, "angle", "angle, fp32", angle);
    out.w_bool(0, "check_npc", "bool", check_npc);
}

// ---- play path ----

action_play_path::action_play_path(const action_play_path& other)
    : action(other), iaction_play_path(other), soft_deactivate_in(other.soft_deactivate_in), failed(other.failed),
      start_point_out(other.start_point_out), start_point(other.start_point), from_nearest(other.from_nearest)
{
}

action_play_path::~action_play_path()
{
    // Walkers hold a pointer to this block, so they are detached even if unlink was not called.
    detach_from_walkers();
}

void action_play_path::enumerate_input_pins(input_enumerator each)
{
    action::enumerate_input_pins(each);
    each(soft_deactivate_in, "soft deactivate");
}

void action_play_path::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(finish, "finish");
    each(failed, "failed");
    each(start_point_out, "start point");
}

gtl::weak_ptr<uobject> action_play_path::start_object()
{
    gtl::weak_ptr<uobject> linked = target_ref::get_target(start_point_out, 0, 0, 0);
    // A live link wins over the stored start point but does not replace it, unlike the leader link
    // of a follow block. Once the link is empty, the level's own point counts again.
    if (linked.get())
        return linked;
    return start_point.object();
}

serializable_callback action_play_path::on_failed_callback() const
{
    return serializable_callback::bind<&action_play_path::on_failed>(const_cast<action_play_path*>(this),
                                                                     serializable_callback::mark_block);
}

void action_play_path::execute(const gtl::weak_ptr<uobject>& object)
{
    base_npc* npc = npc_of(object);
    // Without a start object no order is given, and neither "finish" nor "failed" is signalled
    // here.
    if (!npc || !start_object().get())
        return;
    npc->vs_play_path(this, end_callback());
    // The order above is given on each execution, but the list keeps one entry per walker: two
    // runs on the same NPC call vs_play_path twice and store it once.
    for (const gtl::weak_ptr<uobject>& walker : m_walkers)
        if (walker.get() == object.get())
            return;
    (void)grown(m_walkers.push_back(object), "play path walkers");
}

void action_play_path::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    // The walker stays in m_walkers, so the final detach may reach the same NPC again.
    if (base_npc* npc = npc_of(object))
        npc->vs_play_path_detach(this);
}

void action_play_path::detach_from_walkers()
{
    // Walkers are weak pointers; one that no longer yields an NPC is skipped.
    for (const gtl::weak_ptr<uobject>& walker : m_walkers)
        if (base_npc* npc = npc_of(walker))
            npc->vs_play_path_detach(this);
    // Emptying the list makes the second call, from the destructor after an unlink, do nothing.
    m_walkers.clear();
}

void action_play_path::unlink()
{
    detach_from_walkers();
    action::unlink();
}

void action_play_path::soft_deactivate(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    base_brain_unit* brain = found ? found->base_brains() : nullptr;
    // The `class` keyword makes the name mean the type, although the brain has a method of the
    // same name. Targets without a brain or a patrol task are passed over.
    if (class patrol_path_task* task = brain ? brain->patrol_path_task() : nullptr)
        task->soft_deactivate();
}

void action_play_path::do_soft_deactivate()
{
    walk_targets(fastdelegate::MakeDelegate<&action_play_path::soft_deactivate>(this));
}

void action_play_path::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    u_link link = read_entity_link(in, "start_point");
    const bool nearest = in.r_bool(0, "start_from_nearest");
    if (in.failed()) {
        log_damaged(*this, "play path");
        return;
    }
    // Reached only if both fields were read, so the link and the nearest option always change
    // together.
    start_point = link;
    from_nearest = nearest;
}

void action_play_path::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    // The cast is there because the writer takes a non-const link while saving is a const method.
    write_entity_link(out, "start_point", const_cast<u_link&>(start_point));
    out.w_bool(0, "start_from_nearest", "bool", from_nearest);
}

} // namespace vs
