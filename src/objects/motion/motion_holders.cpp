#include "objects/motion/motion_holders.h"

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "core/log/log.h"
#include "uRender/models/model.h"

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
