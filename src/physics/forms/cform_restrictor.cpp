/*
 * Gives an object box and sphere shapes on one physics actor, which is static or kinematic and
 * acts as a trigger or an obstacle. While the actor lives its shapes are what the form reports;
 * without it the kept definitions answer for count, shapes and bounds. Changes to shapes, flags or
 * pose end by refreshing m_raycast, the copies that rays and contact tests read without the
 * scene's lock. The form's lock is taken first and the scene's inside it; helpers such as _clear,
 * _shape and _add_shape expect the form's lock to be held. destroy or clear has to run before the
 * form is deleted.
 */
#include "physics/forms/cform_restrictor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/threading/mutex.h"
#include "physics/forms/cform_nxmesh_static.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"

namespace {

// Scales x, y, z to unit length and keeps w: (3, 4, 0) becomes (0.6, 0.8, 0). A zero row is
// returned as it is, to avoid dividing by zero.
_vector normalised_row(const _vector& row)
{
    const float length = std::sqrt(row.x * row.x + row.y * row.y + row.z * row.z);
    if (length == 0)
        return row;
    return {row.x / length, row.y / length, row.z / length, row.w};
}

// Only ever widens the box, so the starting box matters: whatever it already covers stays covered.
// The w components are carried over.
void grow_box(_aabb3& box, float x, float y, float z)
{
    box.min = {std::min(box.min.x, x), std::min(box.min.y, y), std::min(box.min.z, z), box.min.w};
    box.max = {std::max(box.max.x, x), std::max(box.max.y, y), std::max(box.max.z, z), box.max.w};
}

void grow_box_sphere(_aabb3& box, const _vec3<float>& c, float r)
{
    grow_box(box, c.x - r, c.y - r, c.z - r);
    grow_box(box, c.x + r, c.y + r, c.z + r);
}

// Every component must differ by less than the tolerance; a difference equal to it already counts
// as a change.
bool matrices_close(const _matrix& a, const _matrix& b, float tolerance)
{
    const _vector* ra[4] = {&a.i, &a.j, &a.k, &a.c};
    const _vector* rb[4] = {&b.i, &b.j, &b.k, &b.c};
    for (u32 r = 0; r < 4; ++r) {
        if (std::fabs(ra[r]->x - rb[r]->x) >= tolerance || std::fabs(ra[r]->y - rb[r]->y) >= tolerance ||
            std::fabs(ra[r]->z - rb[r]->z) >= tolerance || std::fabs(ra[r]->w - rb[r]->w) >= tolerance)
            return false;
    }
    return true;
}

px::vec3 to_px_vec(const _vec3<float>& v)
{
    return {v.x, v.y, v.z};
}

// The form's shape flags for its mode: an obstacle simulates and answers
// queries, a trigger only reports.
u8 mode_flags(bool obstacle)
{
    return obstacle ? u8(px::shape_flag::simulation | px::shape_flag::scene_query) : px::shape_flag::trigger;
}

// The forms that hold an actor, for the scene's cleanup.
threading::spin_lock g_living_lock;
// Weak pointers, so that being listed does not keep a form alive. A form is entered once its
// trigger actor exists; setup_as_dynamic swaps the actor without a new entry, as the list names
// forms and not actors.
std::vector<gtl::weak_ptr<icform>> g_living;

// Dead entries are swept out on every insertion, which keeps the list from growing as forms come
// and go.
void note_living(icform* form)
{
    threading::scoped_lock<threading::spin_lock> hold(g_living_lock);
    std::erase_if(g_living, [](const gtl::weak_ptr<icform>& each) { return !each.get(); });
    g_living.push_back(gtl::weak_ptr<icform>(form));
}

} // namespace

cform_restrictor::cform_restrictor(const gtl::weak_ptr<uobject>& owner) : icform_shape(owner)
{
    kind = form_type;
}

// The list is swapped out under the spin lock and walked without it, so that the form and scene
// locks taken by the clearing are not waited for inside a spin lock. Definitions are kept, so the
// forms still report their shapes and bounds without an actor.
void cform_restrictor::release_actors()
{
    std::vector<gtl::weak_ptr<icform>> forms;
    {
        threading::scoped_lock<threading::spin_lock> hold(g_living_lock);
        forms.swap(g_living);
    }
    for (const gtl::weak_ptr<icform>& each : forms) {
        icform* form = each.get();
        icform_shape* shapes = form ? form->is_cform_restrictor() : nullptr;
        if (!shapes)
            continue;
        cform_restrictor& restrictor = static_cast<cform_restrictor&>(*shapes);
        ph_write_lock lock(restrictor);
        restrictor._clear(false);
    }
}

cform_restrictor::~cform_restrictor()
{
    uassert_msg(!m_actor, "a restrictor form deleted with its actor");
}

// ---- helpers (form lock held) ----

px::scene* cform_restrictor::scene() const
{
    return m_actor ? m_actor->get_scene() : nullptr;
}

// A dynamic actor carries the anchor box at index 0, which is not one of the form's shapes. With 3
// shapes on a dynamic actor, the form's own start at 1 and number 2; on a static actor all 3 are
// its own.
u32 cform_restrictor::first_own() const
{
    return m_actor && m_actor->is_rigid_dynamic() ? 1 : 0;
}

u32 cform_restrictor::own_count() const
{
    if (!m_actor)
        return 0;
    const u32 count = m_actor->shape_count();
    // The comparison keeps the unsigned subtraction from wrapping when a dynamic actor has no
    // shape at all.
    return count > first_own() ? count - first_own() : 0;
}

// Needs an actor and an index below own_count. Callers use the result without a null check, so
// they count under the same scene lock.
px::shape* cform_restrictor::own_shape(u32 index) const
{
    px::shape* shape = nullptr;
    m_actor->shapes(&shape, 1, first_own() + index);
    return shape;
}

px::material* cform_restrictor::first_material() const
{
    cnxph_world* world = physics_world();
    px::material* material = nullptr;
    if (world && world->sdk())
        world->sdk()->materials(&material, 1, 0);
    return material;
}

// Replaces the low ten bits of word0 and keeps the rest: the group goes in from bit 0, the mask
// from bit 5, so a group has to stay below 32 to keep out of the mask. Group 3 over a word0 of
// 0xC01 gives 0xC03 before the mask is added.
px::filter_data cform_restrictor::with_group(px::filter_data data, u32 group)
{
    data.word0 = (data.word0 & ~0x3FFu) | group | (shape_mask << 5);
    data.word2 = 0xFFFFFFFF;
    return data;
}

// Simulation and query filters are changed together, each from its own old data, so contacts and
// scene queries agree on the group.
void cform_restrictor::set_group(px::shape& shape, u32 group)
{
    shape.set_simulation_filter_data(with_group(shape.simulation_filter_data(), group));
    shape.set_query_filter_data(with_group(shape.query_filter_data(), group));
}

// A physics pose holds only a rotation and a position, so the owner's scale is taken out of the
// axes before the conversion. Without an owner the default pose is returned.
px::transform cform_restrictor::owner_pose() const
{
    const uphysics::iphysics_owner* holder = uphysics::physics_owner_of(owner);
    if (!holder)
        return {};
    _matrix m = holder->owner_xform();
    m.i = normalised_row(m.i);
    m.j = normalised_row(m.j);
    m.k = normalised_row(m.k);
    return pose_of(m);
}

bool cform_restrictor::_is_dynamic() const
{
    return m_actor && m_actor->is_rigid_dynamic();
}

// The first own shape speaks for all of them, which works because change_own_shapes treats them
// alike. The test is for the missing trigger flag, so a switched-off obstacle still counts as one.
bool cform_restrictor::_is_obstacle() const
{
    if (!m_actor)
        return false;
    px::scene_read_lock hold(scene());
    if (!own_count())
        return false;
    return !(own_shape(0)->flags() & px::shape_flag::trigger);
}

// Active means visible to scene queries and also either simulating or triggering. A shape with the
// trigger flag alone is inactive, which is how construct_trigger asks for its shapes until
// activate adds the query flag. A dynamic actor with fewer than 2 shapes has only its anchor.
bool cform_restrictor::_is_active() const
{
    if (!m_actor || (_is_dynamic() && m_actor->shape_count() < 2))
        return false;
    px::scene_read_lock hold(scene());
    if (!own_count())
        return false;
    const u8 flags = own_shape(0)->flags();
    return (flags & px::shape_flag::scene_query) && (flags & (px::shape_flag::simulation | px::shape_flag::trigger));
}

// Needs the form's write lock. An inactive form ends with an empty cache, and that alone makes
// rays, contact and is_not_empty answer no. If the cache fills up, the shapes copied so far stay
// in use.
void cform_restrictor::_update_raycast_shapes()
{
    m_raycast.clear(true);
    if (!_is_active())
        return;
    px::scene_read_lock hold(scene());
    const u32 count = own_count();
    for (u32 i = 0; i < count; ++i) {
        if (!m_raycast.push_back(nx_raycast_copy(*own_shape(i)))) {
            rlog("! restrictor form: more shapes than the ray cache holds, %u cached", m_raycast.size());
            return;
        }
    }
}

// Clears user_data on all shapes, the anchor included, before the world gets the actor for
// release, since the form must not touch it afterwards. With `forget_definitions` false the form
// can still report its shapes. The last call empties the ray cache, because there is no actor any
// more.
void cform_restrictor::_clear(bool forget_definitions)
{
    if (m_actor) {
        {
            px::scene_read_lock hold(scene());
            const u32 count = m_actor->shape_count();
            for (u32 i = 0; i < count; ++i) {
                px::shape* shape = nullptr;
                m_actor->shapes(&shape, 1, i);
                shape->user_data = nullptr;
            }
        }
        if (cnxph_world* world = physics_world())
            world->actor_release(m_actor);
        m_actor = nullptr;
    }
    if (forget_definitions)
        m_definitions.clear(true);
    _update_raycast_shapes();
}

void cform_restrictor::_add_shape(NX_SHAPE_DESC& desc)
{
    // The mode is read from the existing shapes before the new one joins them, and before the
    // scene's write lock is taken, as the check takes the read lock itself. An actor without own
    // shapes counts as no obstacle, so its first added shape becomes a trigger.
    desc.flags = mode_flags(_is_obstacle());
    desc.material = first_material();
    px::shape* shape = nullptr;
    {
        px::scene_write_lock hold(scene());
        shape = nx_create_shape(*m_actor, desc);
        if (shape)
            wrap(shape);
        if (scene())
            scene()->reset_filtering(*m_actor);
    }
    _update_raycast_shapes();
}

// An index past the end leaves `out` untouched, so callers initialise it. Poses are relative to
// the actor. For a box, `center` carries the half extents and `pose` the placement; for a sphere,
// `center` is the position. Other geometry gets the kind -1, which compute_bounds passes over.
void cform_restrictor::_shape(u16 index, shape_def& out) const
{
    if (!m_actor) {
        if (index < m_definitions.size())
            out = m_definitions[index];
        return;
    }
    px::scene_read_lock hold(scene());
    if (index >= own_count())
        return;
    const px::shape& s = *own_shape(index);
    out.kind = u32(-1);
    const px::transform& local = s.local_pose();
    if (s.type() == px::geometry_type::box) {
        out.kind = shape_def::box;
        out.pose = matrix_of(local);
        const px::vec3 half = s.geometry().box().half_extents;
        out.center = {half.x, half.y, half.z};
    } else if (s.type() == px::geometry_type::sphere) {
        out.kind = shape_def::sphere;
        out.center = {local.p.x, local.p.y, local.p.z};
        out.radius = s.geometry().sphere().radius;
    }
}

// ---- construction ----

void cform_restrictor::construct_trigger(const shape_list& definitions)
{
    ph_write_lock lock(*this);
    // Stored before the world is checked: without a scene the form has no actor but still answers
    // for its count, shapes and bounds.
    m_definitions = definitions;
    cnxph_world* world = physics_world();
    if (!world || !world->main_scene())
        return;
    NX_ACTOR_DESC actor;
    actor.global_pose = owner_pose();
    u_vector<NX_SHAPE_DESC*> owned;
    for (const shape_def& def : m_definitions) {
        NX_SHAPE_DESC* desc = nullptr;
        if (def.kind == shape_def::box) {
            auto* box = new NX_BOX_SHAPE_DESC;
            box->geom.half_extents = to_px_vec(def.center);
            box->local_pose = pose_of(def.pose);
            desc = box;
        } else if (def.kind == shape_def::sphere) {
            auto* sphere = new NX_SPHERE_SHAPE_DESC;
            sphere->geom.radius = def.radius;
            sphere->local_pose.p = to_px_vec(def.center);
            desc = sphere;
        } else {
            continue;
        }
        desc->flags = px::shape_flag::trigger;
        desc->material = first_material();
        // Only a starting group: wrap replaces it with the trigger group once the shapes exist.
        desc->simulation_filter = with_group({}, anchor_group);
        desc->query_filter = desc->simulation_filter;
        if (!owned.push_back(desc) || !actor.shapes.push_back(desc)) {
            delete desc;
            break;
        }
    }
    m_actor = world->actor_create(world->main_scene(), &actor, "cform_restrictor::construct_trigger", 0, 0);
    if (m_actor) {
        note_living(this);
        px::scene_write_lock hold(scene());
        const u32 count = m_actor->shape_count();
        for (u32 i = 0; i < count; ++i) {
            px::shape* shape = nullptr;
            m_actor->shapes(&shape, 1, i);
            wrap(shape);
        }
    }
    // actor.shapes only points at these descriptions, so they have to live until actor_create
    // returns. They are freed whether or not an actor was made.
    for (NX_SHAPE_DESC* desc : owned)
        delete desc;
    _update_raycast_shapes();
}

// Chooses the group by the trigger flag, so a shape's flags must be set before it is wrapped.
void cform_restrictor::wrap(px::shape* shape)
{
    cnx_shape_base::wrap(shape);
    set_group(*shape, (shape->flags() & px::shape_flag::trigger) ? trigger_group : obstacle_group);
}

// ---- icform ----

void cform_restrictor::destroy(bool)
{
    {
        ph_write_lock lock(*this);
        _clear(true);
    }
    if (cnxph_world* world = physics_world())
        world->add_release_event(this);
}

void cform_restrictor::clear()
{
    ph_write_lock lock(*this);
    _clear(true);
}

// The shape goes to the actor alone and the definitions do not learn of it, so it is gone once the
// actor is released. Without an actor the call does nothing.
void cform_restrictor::add_sphere(const _sphere& sphere)
{
    ph_write_lock lock(*this);
    if (!m_actor)
        return;
    NX_SPHERE_SHAPE_DESC desc;
    desc.geom.radius = sphere.r;
    desc.local_pose.p = to_px_vec(sphere.c);
    _add_shape(desc);
}

void cform_restrictor::add_box(const _matrix& pose, const _vec3<float>& half)
{
    ph_write_lock lock(*this);
    if (!m_actor)
        return;
    NX_BOX_SHAPE_DESC desc;
    desc.geom.half_extents = to_px_vec(half);
    desc.local_pose = pose_of(pose);
    _add_shape(desc);
}

// The pose is compared under the scene's read lock first, so an object at rest costs no write lock
// and no new ray copies.
void cform_restrictor::update_form(bool teleport)
{
    ph_write_lock lock(*this);
    if (!m_actor || !uphysics::physics_owner_of(owner))
        return;
    const px::transform pose = owner_pose();
    {
        px::scene_read_lock hold(scene());
        if (matrices_close(matrix_of(pose), matrix_of(m_actor->global_pose()), pose_tolerance))
            return;
    }
    {
        px::scene_write_lock hold(scene());
        px::rigid_dynamic* body = m_actor->is_rigid_dynamic();
        // A kinematic target lets the simulation carry the body to the pose in its next step,
        // while a teleport or a static actor is placed at once.
        if (!teleport && body)
            body->set_kinematic_target(pose);
        else
            m_actor->set_global_pose(pose, false);
        if (body && !(body->body_flags() & px::body_flag::kinematic) && !body->is_sleeping())
            body->put_to_sleep();
    }
    _update_raycast_shapes();
}

template <class Change>
void cform_restrictor::change_own_shapes(Change change)
{
    {
        px::scene_write_lock hold(scene());
        const u32 count = own_count();
        for (u32 i = 0; i < count; ++i)
            change(*own_shape(i));
        // The pairs of the changed shapes are decided again.
        if (scene())
            scene()->reset_filtering(*m_actor);
    }
    _update_raycast_shapes();
}

// The trigger flag is never changed here, so it remembers the mode while the form is off. An
// obstacle goes from simulation and query to no flags, and back to both; a trigger only gains or
// loses the query flag.
void cform_restrictor::activate(bool on)
{
    ph_write_lock lock(*this);
    if (!m_actor)
        return;
    change_own_shapes([on](px::shape& shape) {
        if (!on)
            shape.set_flag(px::shape_flag::simulation, false);
        else if (!(shape.flags() & px::shape_flag::trigger))
            shape.set_flag(px::shape_flag::simulation, true);
        shape.set_flag(px::shape_flag::scene_query, on);
    });
}

void cform_restrictor::set_obstacle(bool on)
{
    // Asked before the write lock, because is_obstacle takes the same lock for reading.
    if (is_obstacle() == on)
        return;
    ph_write_lock lock(*this);
    if (!m_actor)
        return;
    change_own_shapes([on](px::shape& shape) {
        if (on) {
            shape.set_flag(px::shape_flag::trigger, false);
            // With the trigger flag gone, remaining flags mean the shape was active: trigger plus
            // query leaves query, so simulation comes on. An inactive trigger is left with 0 and
            // stays off until activate. In both directions one flag is cleared before the other is
            // set, so a shape never has both.
            shape.set_flag(px::shape_flag::simulation, shape.flags() != 0);
            set_group(shape, obstacle_group);
        } else {
            shape.set_flag(px::shape_flag::simulation, false);
            shape.set_flag(px::shape_flag::trigger, true);
            set_group(shape, trigger_group);
        }
    });
}

// Switching between static and dynamic means a new actor: the old shapes are copied into
// descriptions, the old actor is released and another is made at the same pose. The scene's write
// lock is held throughout, so no other thread that locks the scene sees the gap. If creation
// fails, the form goes on without an actor.
void cform_restrictor::setup_as_dynamic(bool on)
{
    ph_write_lock lock(*this);
    if (!m_actor || _is_dynamic() == on)
        return;
    cnxph_world* world = physics_world();
    if (!world || !world->main_scene())
        return;
    px::scene_write_lock hold(world->main_scene());
    NX_ACTOR_DESC actor;
    actor.type = on ? NX_ACTOR_DESC::type_dynamic : NX_ACTOR_DESC::type_static;
    u_vector<NX_SHAPE_DESC*> owned;
    if (on) {
        actor.body_flags = px::body_flag::kinematic;
        actor.mass = 1.0f;
        // Pushed before the own shapes so that it lands at index 0, where first_own expects it.
        // Its flags are 0, so it neither collides, triggers nor answers queries.
        auto* anchor = new NX_BOX_SHAPE_DESC;
        anchor->geom.half_extents = {anchor_half, anchor_half, anchor_half};
        anchor->flags = 0;
        anchor->material = first_material();
        anchor->simulation_filter = with_group({}, anchor_group);
        anchor->query_filter = anchor->simulation_filter;
        if (!owned.push_back(anchor) || !actor.shapes.push_back(anchor))
            delete anchor;
    }
    const u32 count = own_count();
    for (u32 i = 0; i < count; ++i) {
        const px::shape& shape = *own_shape(i);
        NX_SHAPE_DESC* desc = nullptr;
        if (shape.type() == px::geometry_type::box)
            desc = new NX_BOX_SHAPE_DESC;
        else if (shape.type() == px::geometry_type::sphere)
            desc = new NX_SPHERE_SHAPE_DESC;
        else
            continue;
        nx_shape2desc(shape, *desc);
        if (!owned.push_back(desc) || !actor.shapes.push_back(desc)) {
            delete desc;
            break;
        }
    }
    // The pose and the shapes must be read before _clear, which drops the old actor.
    actor.global_pose = m_actor->global_pose();
    _clear(false);
    m_actor = world->actor_create(world->main_scene(), &actor, "cform_restrictor::setup_as_dynamic", 0, 0);
    if (m_actor && on && m_actor->shape_count()) {
        px::shape* anchor = nullptr;
        m_actor->shapes(&anchor, 1, 0);
        set_group(*anchor, anchor_group);
    }
    for (NX_SHAPE_DESC* desc : owned)
        delete desc;
    _update_raycast_shapes();
}

void cform_restrictor::load_active(u_archive& in, u16)
{
    // Both values are read first, in the order save_active writes them. The mode is applied after
    // the actor change, so it acts on the shapes of the new actor. Each setter locks for itself,
    // so no lock is held here.
    const bool dynamic = in.r_bool(0, "is_dynamic");
    const bool obstacle = in.r_bool(0, "is_obstacle");
    setup_as_dynamic(dynamic);
    set_obstacle(obstacle);
}

void cform_restrictor::save_active(u_archive& out) const
{
    out.w_bool(0, "is_dynamic", "bool", is_dynamic());
    out.w_bool(0, "is_obstacle", "bool", is_obstacle());
}

// ---- queries ----

bool cform_restrictor::is_dynamic() const
{
    ph_read_lock lock(*this);
    return _is_dynamic();
}

bool cform_restrictor::is_obstacle() const
{
    ph_read_lock lock(*this);
    return _is_obstacle();
}

bool cform_restrictor::is_not_empty() const
{
    ph_read_lock lock(*this);
    // Counts ray copies and not shapes, so a form that is switched off reports itself empty.
    return m_actor && m_raycast.size() != 0;
}

// Returns the actor's shape 0, which on a dynamic actor is the anchor and not an own shape. The
// locks end with the call, so the pointer is good only while this actor stays.
px::shape* cform_restrictor::nx_collide_shape() const
{
    ph_read_lock lock(*this);
    if (!m_actor || !m_actor->shape_count())
        return nullptr;
    px::scene_read_lock hold(scene());
    px::shape* shape = nullptr;
    m_actor->shapes(&shape, 1, 0);
    return shape;
}

u16 cform_restrictor::nb_shapes() const
{
    ph_read_lock lock(*this);
    if (!m_actor)
        return u16(m_definitions.size());
    px::scene_read_lock hold(scene());
    return u16(std::min<u32>(own_count(), 0xFFFF));
}

void cform_restrictor::shape(u16 index, shape_def& out) const
{
    ph_read_lock lock(*this);
    _shape(index, out);
}

// Bounds are relative to the owner, as the shapes' local poses are. The base form's box is the
// start and the shapes only widen it, while a form with nothing to measure returns a small fixed
// box.
_aabb3 cform_restrictor::compute_bounds() const
{
    ph_read_lock lock(*this);
    _aabb3 box = icform::compute_bounds();
    if (m_actor) {
        u32 count = 0;
        {
            px::scene_read_lock hold(scene());
            count = own_count();
        }
        if (!count)
            return {{0, 0, 0, 0}, {1, 1, 1, 1}};
        for (u32 i = 0; i < count; ++i) {
            shape_def s;
            _shape(u16(i), s);
            if (s.kind == shape_def::sphere) {
                grow_box_sphere(box, s.center, s.radius);
            } else if (s.kind == shape_def::box) {
                // The three bits of `corner` choose the sign on each axis, which covers all 8
                // corners of the turned box: corner 5 of half extents 1, 2, 3 is (1, -2, 3) before
                // the pose is applied.
                for (u32 corner = 0; corner < 8; ++corner) {
                    const float a = corner & 1 ? s.center.x : -s.center.x;
                    const float b = corner & 2 ? s.center.y : -s.center.y;
                    const float c = corner & 4 ? s.center.z : -s.center.z;
                    const _matrix& m = s.pose;
                    grow_box(box, m.c.x + m.i.x * a + m.j.x * b + m.k.x * c,
                            m.c.y + m.i.y * a + m.j.y * b + m.k.y * c, m.c.z + m.i.z * a + m.j.z * b + m.k.z * c);
                }
            }
        }
        return box;
    }
    if (m_definitions.empty())
        return {{-0.125f, -0.125f, -0.125f, 0}, {0.125f, 0.125f, 0.125f, 0}};
    for (const shape_def& s : m_definitions) {
        if (s.kind == shape_def::sphere) {
            grow_box_sphere(box, s.center, s.radius);
        } else if (s.kind == shape_def::box) {
            const _vector& c = s.pose.c;
            grow_box(box, c.x - s.center.x, c.y - s.center.y, c.z - s.center.z);
            grow_box(box, c.x + s.center.x, c.y + s.center.y, c.z + s.center.z);
        }
    }
    return box;
}

// The copies hold world poses, so the ray is used unchanged. The result names the physics form of
// the owner, or none without an owner. Hits come in shape order, and a first-hit ray stops at the
// first shape it meets.
bool cform_restrictor::_ray_query(const uspatial::ray_defs& ray, const ray_receiver& receiver)
{
    ph_read_lock lock(*this);
    if (m_raycast.empty())
        return false;
    uspatial::rq_result result;
    const uphysics::iphysics_owner* holder = uphysics::physics_owner_of(owner);
    result.form = holder ? holder->physics_form() : nullptr;
    // A restrictor hit names no triangle; element 0 keeps it a hit for the
    // ray front, which drops results whose element is none.
    result.element = 0;
    result.material = 0xFFFF;
    result.has_triangle = 1;
    result.user = nullptr;
    bool any = false;
    for (const NX_RAYCAST_SHAPE& shape : m_raycast) {
        if (!raycast_shape(shape, ray, result, receiver))
            continue;
        any = true;
        if (ray.query_flags & uspatial::ray_defs::flag_first_hit)
            break;
    }
    return any;
}

// Tests a world-space sphere against the ray copies, so an inactive form touches nothing and the
// anchor is never met.
bool cform_restrictor::contact(const _sphere& sphere)
{
    ph_read_lock lock(*this);
    const px::geometry_holder ball = px::sphere_geometry{sphere.r};
    px::transform at;
    at.p = to_px_vec(sphere.c);
    for (const NX_RAYCAST_SHAPE& shape : m_raycast) {
        if (px::overlap(ball, at, shape.geometry, shape.pose))
            return true;
    }
    return false;
}

// Goes through every shape of the actor, the anchor included. The scene's lock is held only to
// fetch each pointer and is free again when the world runs the overlap and calls the receiver; the
// form's read lock stays held throughout.
void cform_restrictor::_overlap_query(const overlap_receiver& receiver) const
{
    ph_read_lock lock(*this);
    cnxph_world* world = physics_world();
    if (!m_actor || !world)
        return;
    u32 count = 0;
    {
        px::scene_read_lock hold(scene());
        count = m_actor->shape_count();
    }
    for (u32 i = 0; i < count; ++i) {
        px::shape* shape = nullptr;
        {
            px::scene_read_lock hold(scene());
            m_actor->shapes(&shape, 1, i);
        }
        world->_overlap_query(&shape, 1, receiver);
    }
}

// ---- the server ----

gtl::intrusive_ptr<icform_shape> cnx_cform_server_nx::create_trigger_form(const gtl::weak_ptr<uobject>& owner,
                                                                           const icform_shape::shape_list& shapes)
{
    auto* form = new cform_restrictor(owner);
    // Held before construct_trigger, which enters a weak pointer to the form in the list of living
    // forms.
    gtl::intrusive_ptr<icform_shape> held(form);
    form->construct_trigger(shapes);
    return held;
}
