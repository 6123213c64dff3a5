/*
 * Puts one static, upward-facing plane actor into the main scene. The constructor fills the
 * descriptors, creates the actor and wraps its shape; the destructor cuts the links back to this
 * object, then hands the actor to the world for release.
 */
#include "physics/forms/cnx_bottom_plane.h"

#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"

cnx_bottom_plane::cnx_bottom_plane(float lowest)
{
    cnxph_world* world = physics_world();
    if (!world || !world->main_scene())
        return;
    NX_PLANE_SHAPE_DESC plane;
    plane.flags = px::shape_flag::simulation | px::shape_flag::scene_query;
    // A quarter turn about z turns the plane's normal (+x) to +y.
    plane.local_pose = {{0, 0, 0.70710677f, 0.70710677f}, {0, lowest - depth, 0}};
    px::material* first = nullptr;
    world->sdk()->materials(&first, 1, 0);
    plane.material = first;
    plane.simulation_filter = {0, 0, 0xFFFFFFFF, 0};
    plane.query_filter = plane.simulation_filter;
    NX_ACTOR_DESC actor;
    actor.type = NX_ACTOR_DESC::type_static;
    actor.actor_flags = px::actor_flag::visualization;
    if (!grown(actor.shapes.push_back(&plane), "bottom plane"))
        return;
    px::rigid_actor* made = world->actor_create(world->main_scene(), &actor, "cnx_bottom_plane::cnx_bottom_plane", 0, 0);
    if (!made)
        return;
    px::shape* shape = nullptr;
    {
        px::scene_read_lock hold(made->get_scene());
        made->shapes(&shape, 1);
    }
    if (shape)
        wrap(shape);
}

cnx_bottom_plane::~cnx_bottom_plane()
{
    if (!m_shape)
        return;
    px::rigid_actor* actor = m_shape->actor();
    // The actor can outlive this object until the deferred release runs, so its back pointers are
    // cleared first.
    m_shape->user_data = nullptr;
    actor->user_data = nullptr;
    m_shape = nullptr;
    if (cnxph_world* world = physics_world())
        world->actor_release(actor);
}

const gtl::weak_ptr<uobject>& cnx_bottom_plane::owner_object() const
{
    static const gtl::weak_ptr<uobject> nobody;
    return nobody;
}
