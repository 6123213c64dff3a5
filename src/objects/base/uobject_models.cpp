// The world object's render model: binding, swapping and replacing it,
// its scale, the fx of its skeleton control, and the root mover from the
// object's side.

#include "animation/skeleton/skeleton.h"
#include "core/log/log.h"
#include "core/math/object_math.h"
#include "objects/base/uobject.h"
#include "objects/kinds/uobject_static.h"
#include "objects/motion/root_mover.h"
#include "uRender/front/server.h"

namespace {

using update_lock = gtl::intrusive_base::owner_lock;

// Options of the render server for swapped and replaced models.
constexpr u32 model_options_plain = 1;

gtl::intrusive_ptr<urender::model> make_model(const str_shared& name)
{
    return g_render->model_create(name, nullptr, model_options_plain);
}

// The entry's sphere is made from the model's box, while an update only
// re-makes it when the kind's sphere moved past its thresholds from the
// saved record: a new model of about the same bounding-sphere radius would
// leave the old box's sphere in the database, and rays through the new
// body's upper part would never find the object. The sphere is made now
// and the record dropped, so that the next update also places it anew.
void refresh_entry_for_model(uobject& object)
{
    object.spatial_invalidate_saved();
    if (object.registered())
        object.spatial_move();
}

} // namespace

uskeleton::skeleton* uobject::skeleton() const
{
    return model ? model->control() : nullptr;
}

bool uobject::is_static_object() const
{
    // A static kind answers its virtual cast with itself.
    uobject* self = const_cast<uobject*>(this);
    return static_cast<uobject*>(self->dcast_uobject_static()) == self;
}

void uobject::release_hold()
{
    // The pointer takes over the holder's count; its end gives the count
    // back, and a last one destroys the object in its two steps.
    const gtl::intrusive_ptr<uobject> taken = gtl::intrusive_ptr<uobject>::adopt(this);
}

void uobject::on_create_model()
{
    refresh_scale();
    on_create_model(model);
}

void uobject::on_create_model(const gtl::intrusive_ptr<urender::model>& bound)
{
    uskeleton::skeleton* control = bound ? bound->control() : nullptr;
    if (!control)
        return;
    if (control->owner.get() != this)
        control->owner = object_ref(this);
    if (!control->is_animated() && !control->is_scripted())
        control->create_animated(this);
}

void uobject::on_delete_model()
{
    delete_rootmover();
    on_delete_model(model);
}

void uobject::on_delete_model(gtl::intrusive_ptr<urender::model>& handle)
{
    if (!handle)
        return;
    uskeleton::skeleton* control = handle->control();
    // The control lives as long as its model: keep the model until the
    // control is cleared.
    const gtl::intrusive_ptr<urender::model> keep = handle;
    {
        update_lock lock(*this);
        handle.reset();
    }
    if (control)
        control->clear();
}

void uobject::swap_model(const str_shared& name)
{
    gtl::intrusive_ptr<urender::model> fresh = make_model(name);
    if (!fresh) {
        rlog("!G %s: cannot make model [%s], the current model stays", this->name().c_str(), name.c_str());
        return;
    }
    {
        // The old model goes with `fresh`, outside the lock.
        update_lock lock(*this);
        if (model)
            fresh->swap_control(model.get());
        model.swap(fresh);
    }
    // A model of another skeleton keeps its own control (no exchange):
    // it is bound to the object as a new model is.
    on_create_model(model);
    refresh_scale();
    refresh_entry_for_model(*this);
    update_once();
}

void uobject::replace_model(const str_shared& name)
{
    gtl::intrusive_ptr<urender::model> fresh = make_model(name);
    if (!fresh) {
        rlog("!G %s: cannot make model [%s], the current model stays", this->name().c_str(), name.c_str());
        return;
    }
    on_delete_model();
    {
        update_lock lock(*this);
        model = fresh;
    }
    on_create_model();
    refresh_entry_for_model(*this);
}

void uobject::refresh_scale()
{
    if (model && is_scaled())
        model->update_visy(&xform);
}

bool uobject::try_create_fx()
{
    uskeleton::skeleton* control = skeleton();
    if (!control)
        return false;
    if (control->is_fx())
        return true;
    if (!control->fx_enabled())
        return false;
    control->create_fx();
    return control->is_fx() != nullptr;
}

void uobject::create_rootmover(int first, int second)
{
    uassert_msg(!root_mover, "the object has a root mover already");
    root_mover = new u_object_root_mover(*this, first != 0, second != 0);
    clear_ideal_params();
}

void uobject::delete_rootmover()
{
    if (!root_mover)
        return;
    u_object_root_mover* mover = root_mover;
    root_mover = nullptr;
    mover->unbind();
    delete mover;
    clear_ideal_params();
}
