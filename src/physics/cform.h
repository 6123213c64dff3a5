#pragma once
// icform: an object's collision form, a counted handle held by the object.
//
// Only what the world object reads of a form is here: its kind (2 for a
// static mesh form), its local bounding box, the parameters it was made
// with, and the tear-down that removes it from the physics scene before its
// handle goes.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class icform : public gtl::intrusive_base {
public:
    static constexpr u32 kind_static_mesh = 2;

    virtual ~icform() = default;
    // Removes the form from the physics scene; `now` tears it down at once.
    virtual void destroy(bool now) { (void)now; }
    // Prepares a new form once its owner is collidable.
    virtual void form_setup() {}
    // The parameters of a static mesh form: answers ray queries, its
    // collision group, and whether the group comes from the model.
    virtual bool physx__raycast() const { return false; }
    virtual u16 physx__clg() const { return default_group; }
    virtual bool physx__clg_from_model() const { return false; }

    static constexpr u16 default_group = 4;

    u32 kind = 0;
    _aabb3 local_box = {};
};

class uobject;
namespace urender {
class model;
}

// The collision-form server: makes the forms of entities. Null forms while
// no physics library installs its own server.
class cnx_cform_server {
public:
    virtual ~cnx_cform_server() = default;
    // A form from the entity's skeleton.
    virtual gtl::intrusive_ptr<icform> create_skeleton_form(uobject& entity)
    {
        (void)entity;
        return nullptr;
    }
    // A form that follows the entity's physics shell.
    virtual gtl::intrusive_ptr<icform> create_shell_form(uobject& entity)
    {
        (void)entity;
        return nullptr;
    }
    // A static form (kind 2) from the object's model.
    virtual gtl::intrusive_ptr<icform> create_static_mesh_form(const gtl::weak_ptr<uobject>& entity, bool raycast,
                                                                u16 collision_group, bool group_from_model)
    {
        (void)entity, (void)raycast, (void)collision_group, (void)group_from_model;
        return nullptr;
    }
    // Prepares the static form of a model in advance.
    virtual void cache_static_cform(const gtl::intrusive_ptr<urender::model>& model) { (void)model; }
};

// Never null: a server making no forms stands in until the physics library
// installs its own.
extern cnx_cform_server* g_nx_cform_creator;
