#pragma once
// The raycast scene: the bind-pose shapes of animated models' physics
// bones, one static actor per (physics model, skeleton) in a scene of its
// own that is never simulated, shared by every skeleton form of that
// model.
//
// Who calls it: skeleton forms (cform_nxskeleton.h) when they are built
// and destroyed, on the threads that make and release objects. The world
// makes one with each level's scene and deletes it at the scene's cleanup.
//
// What it promises: a form gets a copy of the shared shapes (so its rays
// need no lock); the actor lives while some form uses it, counted. The
// list of links has its own lock: forms are made on loading threads and
// released on the physics side. When the scene goes (with the level's),
// the forms still holding shapes forget them: the shapes' meshes go with
// the level's physics models.

#include "core/containers/u_vector.h"
#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "physics/forms/nx_raycast_shape.h"

namespace uskeleton {
class skeleton_value;
}
class physics_model;
class icform;

// One shape of a bone: its geometry (posed at the shape's origin), its
// bone, and its pose relative to the bone's model-space transform.
struct nx_rc_slot {
    NX_RAYCAST_SHAPE shape;
    u16 bone = 0xFFFF;
    _matrix to_bone = m4f_identity;
};

// What a skeleton form holds: its copy of the slots, and the shared actor.
struct nx_rc_actor {
    u_vector16<nx_rc_slot> slots;
    px::rigid_actor* actor = nullptr;
};

class cnx_raycast_scene {
public:
    explicit cnx_raycast_scene(px::physics& sdk);
    ~cnx_raycast_scene();
    cnx_raycast_scene(const cnx_raycast_scene&) = delete;
    cnx_raycast_scene& operator=(const cnx_raycast_scene&) = delete;

    // The shapes of the model's bone-named actors at the skeleton's bind
    // pose; empty when there is no model or no such actor.
    nx_rc_actor create_cf_model(const physics_model* model, const uskeleton::skeleton_value& skeleton,
                                icform* user);
    // Gives the form's copy back (the actor goes with its last user) and
    // empties it; a copy no link holds is only emptied.
    void destroy_cf_model(nx_rc_actor& rc);
    u32 link_count();
    px::scene* scene() const { return m_scene; }

private:
    struct link {
        str_shared physics_name;
        str_shared skeleton_name;
        nx_rc_actor shared;
        u32 count = 0;
    };
    bool construct(const physics_model& model, const uskeleton::skeleton_value& skeleton, nx_rc_actor& out);

    px::scene* m_scene = nullptr;
    threading::spin_lock m_lock;
    u_vector16<link*> m_links;
    // The forms given shapes, told to forget them when the scene goes.
    u_vector16<gtl::weak_ptr<icform>> m_users;
};
