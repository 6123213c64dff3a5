/*
 * Sends NPCs along a path between two covers and turns the outcome into output signals. execute
 * and execute_detach resolve the NPC and pass it to start or stop, where the plain and the ex
 * block differ in the NPC call they make. The NPC is given callbacks that lead back into the
 * block, so unlink() has to withdraw them from the targets.
 */
#include "vs_blocks/ai/cover_path_blocks.h"

#include "core/archive/u_archive.h"
#include "objects/base/base_npc.h"
#include "vs_blocks/npc/npc_action_base.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

void action_play_cover_path::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(from, "from");
    each(to, "to");
    each(finish, "success");
    each(failed, "failed");
    each(canceled, "canceled");
}

void action_play_cover_path::execute(const gtl::weak_ptr<uobject>& object)
{
    // Each target gets the same pair, the first cover behind "from" and the first behind "to". An
    // object that is not an NPC is skipped and signals nothing.
    if (base_npc* npc = npc_of(object))
        start(*npc, target_ref::get_target_cover(from, 0), target_ref::get_target_cover(to, 0));
}

void action_play_cover_path::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (base_npc* npc = npc_of(object))
        stop(*npc);
}

void action_play_cover_path::start(base_npc& npc, const gtl::weak_ptr<ucover::cover>& start,
                                   const gtl::weak_ptr<ucover::cover>& end)
{
    npc.vs_play_cover_path(this, failed_callback(), end_callback(), start, end);
}

void action_play_cover_path::stop(base_npc& npc) { npc.vs_play_cover_path_detach(this, canceled_callback()); }

void action_play_cover_path_ex::start(base_npc& npc, const gtl::weak_ptr<ucover::cover>& start,
                                      const gtl::weak_ptr<ucover::cover>& end)
{
    (void)npc.vs_play_cover_path_ex(this, failed_callback(), end_callback(), start, end);
}

void action_play_cover_path_ex::stop(base_npc& npc) { npc.vs_play_cover_path_ex_detach(this, canceled_callback()); }

void action_play_cover_path::unlink()
{
    // All three callbacks go, since either a running path or a detach may have handed them out. A
    // callback added to start or stop must be added here too.
    withdraw_from_targets(target, {end_callback(), failed_callback(), canceled_callback()});
    action::unlink();
}

void action_play_cover_path::on_failed()
{
    // Deactivation comes before the signal, so if a block behind "failed" activates this one
    // again, that new start is not undone here.
    on_deactivate();
    failed.signal();
}

serializable_callback action_play_cover_path::failed_callback() const
{
    return serializable_callback::bind<&action_play_cover_path::on_failed>(
        const_cast<action_play_cover_path*>(this), serializable_callback::mark_block);
}

serializable_callback action_play_cover_path::canceled_callback() const
{
    return serializable_callback::bind<&action_play_cover_path::on_canceled>(
        const_cast<action_play_cover_path*>(this), serializable_callback::mark_block);
}

void action_play_cover_path::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    // The flags are collected in a local and assigned together, so a damaged archive leaves all
    // three options as they were.
    cover_path_options read;
    read.fast_switch = in.r_bool(0, "fast_switch");
    read.fast_callback = in.r_bool(0, "fast_callback");
    read.take_last_cover = in.r_bool(0, "take_last_cover");
    if (in.failed()) {
        log_damaged(*this, "cover path");
        return;
    }
    options = read;
}

void action_play_cover_path::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool(0, "fast_switch", "bool", options.fast_switch);
    out.w_bool(0, "fast_callback", "bool", options.fast_callback);
    out.w_bool(0, "take_last_cover", "bool", options.take_last_cover);
}

} // namespace vs
