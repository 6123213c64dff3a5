#pragma once
// Physics doubles for gameplay entities: a shell that records what the
// entity asks of it and keeps its saved state as one u32 "shell_state"
// (what the entity-list writer puts there), a physics world that makes such
// shells and records their creation arguments, and a collision-form server
// that makes plain forms, static forms that keep their parameters and
// trigger forms that keep their shapes and record what is asked of them.

#include <algorithm>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "physics/forms/cform.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/hit_info.h"
#include "physics/world/physics_world.h"
#include "u_character/commander.h"

namespace physics_test {

// The static lives in an inline function, so source files that include this header share one list.
// Entries don't say which shell made them; with several shells alive, only their order helps.
inline std::vector<std::string>& shell_journal()
{
    static std::vector<std::string> calls;
    return calls;
}

class test_shell final : public cphysics_shell {
public:
    // The journal doesn't belong to the shell, so this entry can still be read once the shell is
    // gone.
    ~test_shell() override { shell_journal().push_back("destroyed"); }
    // The call is noted first and then passed on, so the base class still does its part. hit and
    // block_breaking only record.
    void kinematic(bool on) override
    {
        shell_journal().push_back(on ? "kinematic" : "dynamic");
        cphysics_shell::kinematic(on);
    }
    void wake_up() override
    {
        shell_journal().push_back("wake");
        cphysics_shell::wake_up();
    }
    bool hit(const hit_info& h) override
    {
        pushes.push_back(h.impulse);
        return false;
    }
    void block_breaking(bool block) override { shell_journal().push_back(block ? "block" : "unblock"); }
    void save_dynamic(u_archive& out) override { out.w_u32(0, "shell_state", "u32", state); }

    u32 state = 0;
    std::vector<float> pushes;
};

class test_world final : public cphysics_world {
public:
    commander::commander* commander() override { return &queue; }
    // Parameters are recorded before the refusal, so made counts refused requests too. The world
    // keeps no pointer to the new shell and never deletes it; that is left to whoever receives it.
    cphysics_shell* create_shell(const shell_create_params& params, u_archive* in, u16) override
    {
        made.push_back(params);
        if (refuse)
            return nullptr;
        test_shell* shell = new test_shell;
        shell->clg = u8(params.collision_group);
        // The u32 is read even when load_a is off, so that the reader moves past it to whatever
        // follows. Only load_a makes the shell keep the value; otherwise state stays 0.
        if (params.load_b && in) {
            const u32 saved = in->r_u32(0, "shell_state");
            if (params.load_a)
                shell->state = saved;
        }
        return shell;
    }

    std::vector<shell_create_params> made;
    bool refuse = false;
    commander::commander queue;
};

// A form kind that answers no query and holds nothing.
template <class Form>
class empty_form : public Form {
public:
    void destroy(bool) override {}
    bool _ray_query(const uspatial::ray_defs&, const icform::ray_receiver&) override { return false; }
    void _box_query(const uspatial::box_defs&, const icform::ray_receiver&) override {}
    void _overlap_query(const icform::overlap_receiver&) const override {}
    bool valid() override { return true; }
    void setup_as_dynamic(bool) override {}
    bool is_not_empty() const override { return false; }
    void save_active(u_archive&) const override {}
};

// A static mesh form that keeps the parameters it was made with.
class static_form final : public empty_form<icform> {
public:
    static_form(bool raycast, u16 group, bool from_model) : raycast(raycast), group(group), from_model(from_model)
    {
        // kind is inherited, so it can't be set in the initialiser list.
        kind = kind_static_mesh;
    }
    bool physx__raycast() const override { return raycast; }
    u16 physx__clg() const override { return group; }
    bool physx__clg_from_model() const override { return from_model; }
    // Only destroy(true) is counted; destroy(false) leaves no trace.
    void destroy(bool now) override { destroyed += now ? 1 : 0; }

    bool raycast;
    u16 group;
    bool from_model;
    int destroyed = 0;
};

// A trigger form of spheres and boxes. It keeps its shapes, answers
// contacts against each shape's axis-aligned box (box rotations ignored),
// records the switches it is given, and saves its state as one u32
// "form_state".
class trigger_form final : public empty_form<icform_shape> {
public:
    explicit trigger_form(const shape_list& list)
    {
        for (const shape_def& shape : list)
            shapes.push_back(shape);
    }
    void destroy(bool now) override { destroyed += now ? 1 : 0; }
    // One call raises exactly one counter: forced_updates for true, moved_updates for false.
    void update_form(bool force) override { ++(force ? forced_updates : moved_updates); }
    void activate(bool on) override { active = on; }
    void setup_as_dynamic(bool on) override { dynamic = on; }
    void load_active(u_archive& in, u16) override { state = in.r_u32(0, "form_state"); }
    void save_active(u_archive& out) const override { out.w_u32(0, "form_state", "u32", state); }
    _aabb3 compute_bounds() const override
    {
        // Starts from the base class's box and only ever grows it, so without shapes the base
        // result comes back unchanged.
        _aabb3 box = icform::compute_bounds();
        for (const shape_def& shape : shapes) {
            const _aabb3 part = box_of(shape);
            box.min = {std::min(box.min.x, part.min.x), std::min(box.min.y, part.min.y),
                       std::min(box.min.z, part.min.z), 0};
            box.max = {std::max(box.max.x, part.max.x), std::max(box.max.y, part.max.y),
                       std::max(box.max.z, part.max.z), 0};
        }
        return box;
    }
    bool contact(const _sphere& sphere) override
    {
        // Tests one axis at a time with the ends included, which treats the sphere as a box as
        // well. Against a shape spanning -2 to 2 on each axis, a sphere of radius 1.5 at (3, 3, 3)
        // counts as touching, though the corner is about 1.73 away.
        const auto near = [&sphere](float v, float lo, float hi) { return v + sphere.r >= lo && v - sphere.r <= hi; };
        for (const shape_def& shape : shapes) {
            const _aabb3 box = box_of(shape);
            if (near(sphere.c.x, box.min.x, box.max.x) && near(sphere.c.y, box.min.y, box.max.y) &&
                near(sphere.c.z, box.min.z, box.max.z))
                return true;
        }
        return false;
    }
    // The index must be below nb_shapes(); it is not checked here.
    void shape(u16 index, shape_def& out) const override { out = shapes[index]; }
    u16 nb_shapes() const override { return u16(shapes.size()); }
    void set_obstacle(bool on) override { obstacle = on; }

    std::vector<shape_def> shapes;
    int destroyed = 0;
    int forced_updates = 0;
    int moved_updates = 0;
    bool active = false;
    bool dynamic = false;
    bool obstacle = false;
    u32 state = 0;

private:
    // The meaning of center depends on the kind: a sphere's middle, but a box's half size, with
    // the box's middle taken from pose.c. A box at (5, 6, 7) with center (1, 2, 3) spans 4 to 6, 4
    // to 8 and 4 to 10.
    static _aabb3 box_of(const shape_def& shape)
    {
        const bool sphere = shape.kind == shape_def::sphere;
        const _vec3<float> c = sphere ? shape.center : _vec3<float>{shape.pose.c.x, shape.pose.c.y, shape.pose.c.z};
        const _vec3<float> h = sphere ? _vec3<float>{shape.radius, shape.radius, shape.radius} : shape.center;
        return {{c.x - h.x, c.y - h.y, c.z - h.z, 0}, {c.x + h.x, c.y + h.y, c.z + h.z, 0}};
    }
};

class test_forms final : public cnx_cform_server {
public:
    gtl::intrusive_ptr<icform_shape> create_trigger_form(const gtl::weak_ptr<uobject>&,
                                                         const icform_shape::shape_list& shapes) override
    {
        // Counted before the refusal, so a test can tell a refused form from one that was never
        // requested.
        ++trigger_forms;
        return refuse_triggers ? nullptr : new trigger_form(shapes);
    }
    gtl::intrusive_ptr<icform> create_static_mesh_form(const gtl::weak_ptr<uobject>&, bool raycast, u16 group,
                                                        bool from_model) override
    {
        ++static_forms;
        return new static_form(raycast, group, from_model);
    }
    void cache_static_cform(const gtl::intrusive_ptr<urender::model>&) override { ++cached_forms; }

    gtl::intrusive_ptr<icform> create_skeleton_form(const gtl::weak_ptr<uobject>&) override
    {
        ++skeleton_forms;
        return new empty_form<icform>;
    }
    gtl::intrusive_ptr<icform> create_shell_form(const gtl::weak_ptr<uobject>&) override
    {
        ++shell_forms;
        return new empty_form<icform>;
    }
    int skeleton_forms = 0;
    int shell_forms = 0;
    int trigger_forms = 0;
    bool refuse_triggers = false;
    int static_forms = 0;
    int cached_forms = 0;
};

// Installs the doubles for the life of the value.
class installed {
public:
    // The old pointers are saved before the body overwrites them. Nested values must therefore end
    // in reverse order of their creation, or a stale pointer is put back.
    installed() : m_world(g_physics_world), m_forms(g_nx_cform_creator)
    {
        g_physics_world = &world;
        g_nx_cform_creator = &forms;
        shell_journal().clear();
    }
    // The globals are restored in the body, before the members world and forms are destroyed, so
    // they don't point at dead doubles.
    ~installed()
    {
        g_physics_world = m_world;
        g_nx_cform_creator = m_forms;
    }
    // A copy would restore the globals a second time when it ends, perhaps while the first value
    // is still in use.
    installed(const installed&) = delete;
    installed& operator=(const installed&) = delete;

    test_world world;
    test_forms forms;

private:
    cphysics_world* m_world;
    cnx_cform_server* m_forms;
};

} // namespace physics_test
