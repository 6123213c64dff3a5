/*
 * Forwards ray and box queries to a physics shell held by weak reference, once the shell is found
 * alive and not flagged destroyed. Both factories call construct() straight after new, because a
 * form built from a holder starts with no shell.
 */
#include "physics/forms/shell_cform.h"

#include "physics/forms/cform_nxmesh_static.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"

shell_cform::shell_cform(const gtl::weak_ptr<cphysics_shell>& shell) : m_shell(shell)
{
    cphysics_shell* living = shell.get();
    owner = uphysics::owner_ref(living ? living->owner_get() : nullptr);
}

shell_cform::shell_cform(const gtl::weak_ptr<uobject>& holder) : icform(holder) {}

shell_cform* shell_cform::construct()
{
    uphysics::iphysics_owner* holder = uphysics::physics_owner_of(owner);
    if (!m_shell.get() && holder)
        m_shell = gtl::weak_ptr<cphysics_shell>(holder->slow_physics_shell());
    return this;
}

bool shell_cform::is_not_empty() const
{
    const cphysics_shell* shell = m_shell.get();
    // A destroyed shell can still be referenced, so a resolving weak pointer alone doesn't prove
    // it usable.
    return shell && !shell->read_flag(cphysics_base::phf_destroyed);
}

void shell_cform::destroy(bool)
{
    // Emptied before the release is queued: is_not_empty() turns false at once, so queries
    // arriving before the queue is drained find nothing.
    m_shell = nullptr;
    if (cnxph_world* world = physics_world())
        world->add_release_event(this);
}

bool shell_cform::_ray_query(const uspatial::ray_defs& ray, const ray_receiver& receiver)
{
    return is_not_empty() && m_shell.get()->ray_query(this, ray, receiver);
}

void shell_cform::_box_query(const uspatial::box_defs& box, const ray_receiver& receiver)
{
    if (is_not_empty())
        m_shell.get()->box_query(box, receiver);
}

gtl::intrusive_ptr<icform> cnx_cform_server_nx::create_shell_form(const gtl::weak_ptr<cphysics_shell>& shell)
{
    return (new shell_cform(shell))->construct();
}

gtl::intrusive_ptr<icform> cnx_cform_server_nx::create_shell_form(const gtl::weak_ptr<uobject>& holder)
{
    return (new shell_cform(holder))->construct();
}
