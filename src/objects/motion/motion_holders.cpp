/*
 * Ties objects to the animation players of their models. The holders borrow a player on create and
 * stop or fade it before forgetting it on destroy, and the sequence-end callback leads from an
 * object back to its plan by a registered name.
 */
#include "objects/motion/motion_holders.h"

#include "animation/player/animated.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "uRender/models/model.h"

namespace {

void on_seq_end_internal(void* target)
{
    // The cast requires that the callback's target is a uobject, which planned_seq_end_callback
    // guarantees by its parameter type.
    if (animated_planned* planned = static_cast<uobject*>(target)->dcast_animated_planned())
        planned->on_current_seq_end();
}

// The constant exists for its initialiser, which registers the name at start-up. The function must
// be the one planned_seq_end_callback passes.
[[maybe_unused]] const bool s_seq_end_registered = serializable_calltarget_registry_instance().append(
    "animated_planned:on_seq_end_internal", &on_seq_end_internal, serializable_callback::kind_object);

} // namespace

serializable_callback planned_seq_end_callback(uobject& owner)
{
    return serializable_callback(&owner, serializable_callback::mark_object, &on_seq_end_internal);
}

void animated_holder::create_animated(const gtl::intrusive_ptr<urender::model>& model)
{
    if (sequence)
        return;
    uskeleton::skeleton* control = model ? model->control() : nullptr;
    if (animated_control* player = control ? control->is_animated() : nullptr) {
        sequence = player->try_skeleton_adv();
        return;
    }
    rlog("!P trying to create skeleton_adv for non-animated model [%s]", model ? model->name().c_str() : "");
}

void animated_holder::destroy_animated()
{
    if (!sequence)
        return;
    // The fade has to come before the pointer is dropped, as nothing here could reach the sequence
    // afterwards.
    sequence->blend_fade(uskeleton::skeleton_adv::all_channels, 3.4028235e37f, false);
    sequence = nullptr;
}

void scripted_holder::create_scripted(const gtl::intrusive_ptr<urender::model>& model)
{
    if (control)
        return;
    uskeleton::skeleton* bones = model ? model->control() : nullptr;
    control = bones ? bones->is_scripted() : nullptr;
}

void scripted_holder::destroy_scripted(const gtl::intrusive_ptr<urender::model>&)
{
    if (!control)
        return;
    control->stop();
    control = nullptr;
}
