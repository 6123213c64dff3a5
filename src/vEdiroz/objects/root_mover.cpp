/*
 * Captures the base placement of an object and brings its skeleton up to date ahead of each
 * transform update. The object is held weakly, so after its death or unbind the calls find null
 * and leave it alone.
 */
#include "vEdiroz/objects/root_mover.h"

#include "animation/cskeleton.h"
#include "core/math/constants.h"
#include "vEdiroz/objects/object_math.h"
#include "vEdiroz/objects/uobject.h"

u_object_root_mover::u_object_root_mover(uobject& object, bool root_movement, bool local)
    : base(m4f_identity), m_root_movement(root_movement), m_local(local), m_object(&object)
{
    bind();
}

void u_object_root_mover::bind()
{
    rebind = false;
    const uobject* object = m_object.get();
    // A mover whose object is gone falls back to the identity, as in local mode.
    base = m_local || !object ? m4f_identity : object_math::unit_axes_of(object->xform);
}

void u_object_root_mover::unbind()
{
    m_object.reset();
}

void u_object_root_mover::pre_update()
{
    // bind clears the flag, so one request causes one new capture, taken before the skeleton
    // advances.
    if (rebind)
        bind();
    const uobject* object = m_object.get();
    if (cskeleton* control = object ? object->skeleton() : nullptr; control && m_root_movement)
        control->serial_update("rmove_update");
}

void u_object_root_mover::update(_matrix&, const _vec3<float>&, u32) {}
