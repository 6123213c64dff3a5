/*
 * Starts a colour animation on each target and settles how it will end: at once, by stopping the
 * target, or through a deactivation queued on the engine's timer queue. Activation, deactivation,
 * unlinking and destruction all withdraw queued entries before doing anything else, so the queue
 * holds entries of the current activation only.
 */
#include "vs_blocks/actions/vs_coloranim_action.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/coloranim.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/coloranim_library.h"

namespace vs {

action_play_coloranim::~action_play_coloranim()
{
    withdraw_timers();
}

void action_play_coloranim::withdraw_timers()
{
    engine.timing().queue().remove(deactivation_callback());
}

void action_play_coloranim::on_activate()
{
    // Withdrawn before the base activation, so that the entries execute queues for this activation
    // are not removed with the old ones.
    withdraw_timers();
    action::on_activate();
}

void action_play_coloranim::on_deactivate()
{
    withdraw_timers();
    action::on_deactivate();
}

void action_play_coloranim::execute(const gtl::weak_ptr<uobject>& object)
{
    // A target whose object is gone skips only the play call; the ending below is still arranged
    // for it.
    if (uobject* found = object.get())
        found->vs_play_coloranim(this, animation);
    // This test also guards the reads of animation->length below against a missing animation.
    if (looped || !animation) {
        on_end();
        return;
    }
    if (animation->length <= end_lead_ms) {
        execute_detach(object);
        return;
    }
    // A 1000 ms animation is due 966 ms from now. Each target queues its own entry, and the first
    // to run withdraws the rest through on_deactivate.
    engine_timing& timing = engine.timing();
    timing.queue().add(deactivation_callback(), timing.engine_time() + (animation->length - end_lead_ms));
}

void action_play_coloranim::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    stop_target(object);
    on_end();
}

void action_play_coloranim::unlink()
{
    withdraw_timers();
    // Walks stop_target rather than execute_detach, so unlinking stops the animation without
    // calling on_end for each target.
    walk_targets(fastdelegate::MakeDelegate<&action_play_coloranim::stop_target>(this));
    action::unlink();
}

void action_play_coloranim::stop_target(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_stop_coloranim(this);
}

void action_play_coloranim::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const str_shared name = archive_fields::r_reference(in, 0, "coloranim", "ref_coloranim");
    const bool stored_looped = in.r_bool(0, "looped");
    if (in.failed()) {
        rlog("!G script [%s]: damaged colour animation block, defaults kept", dbg_script());
        return;
    }
    animation = canim_lib->get_animation(name);
    looped = stored_looped ? 1 : 0;
}

void action_play_coloranim::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_str(0, "coloranim", "ref_coloranim", animation ? animation->name : str_shared());
    out.w_bool(0, "looped", "bool", looped != 0);
}

} // namespace vs
