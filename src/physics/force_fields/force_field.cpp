/*
 * Builds force fields in the physics layer from a force_field_data record, which comes from the
 * owning object or from the field's own copy. Creation picks a kernel and coordinates by the
 * record's type, makes one layer field, or two with a rotator, and then sets pose and
 * interactions. A field is switched on and off through its interaction types while it stays in the
 * scene. Several underscore methods do the work without locking, and their plain counterparts wrap
 * them in the object's read or write lock. The derived kinds add an animated target, a followed
 * object and an expiry time.
 */
#include "physics/force_fields/force_field.h"

#include <algorithm>
#include <cmath>

#include "core/math/constants.h"
#include "core/math/urandom.h"
#include "physics/force_fields/nx_ff_kernels.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The field's collision group 17 (0xF1 & 31) and its mask bits.
constexpr px::filter_data field_groups_mask{0xF1, 0, 0xFFFFFFFF, 0};
// The layer's flags every game field is made with (no scaling flag set).
constexpr u32 field_flags = 0x40;

float axis_length(const _vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Removes the scale from a matrix axis; an axis of length zero is returned as it is, since
// dividing by it would give NaN.
_vector unit_axis(const _vector& v)
{
    const float l = axis_length(v);
    return l > 0 ? _vector{v.x / l, v.y / l, v.z / l, 0} : v;
}

px::vec3 to_px(const _vec3<float>& v) { return {v.x, v.y, v.z}; }

// The box of one shape record in the field's frame.
px::bounds3 shape_box(const force_field_data::shape_def& s)
{
    px::bounds3 b;
    const px::vec3 c = to_px(s.center);
    switch (s.kind) {
    case force_field_data::shape_sphere:
        b.include(c - px::vec3{s.radius, s.radius, s.radius});
        b.include(c + px::vec3{s.radius, s.radius, s.radius});
        break;
    case force_field_data::shape_box: {
        // For a box the record's center holds the half extents, and its position is the
        // translation of the pose; make_shape() reads the record in the same way.
        const px::vec3 h = to_px(s.center);
        for (u32 corner = 0; corner < 8; ++corner) {
            // Each bit of the corner number picks the sign on one axis: corner 5 (binary 101) is
            // +x, -y, +z.
            const float x = corner & 1 ? h.x : -h.x, y = corner & 2 ? h.y : -h.y, z = corner & 4 ? h.z : -h.z;
            const _matrix& m = s.pose;
            b.include({x * m.i.x + y * m.j.x + z * m.k.x + m.c.x, x * m.i.y + y * m.j.y + z * m.k.y + m.c.y,
                       x * m.i.z + y * m.j.z + z * m.k.z + m.c.z});
        }
        break;
    }
    case force_field_data::shape_capsule: {
        const px::vec3 e{s.height / 2 + s.radius, s.radius, s.height / 2 + s.radius};
        b.include(c - e);
        b.include(c + e);
        break;
    }
    default:
        // A kind without a layer shape still counts as a cube of side 1 about its center, so it
        // adds to the volume box although make_shape() makes nothing for it.
        b.include(c - px::vec3{0.5f, 0.5f, 0.5f});
        b.include(c + px::vec3{0.5f, 0.5f, 0.5f});
        break;
    }
    return b;
}

// A layer shape for one record, scaled by the owner's axis lengths `s`;
// false for a kind that makes none or a size that is no shape.
bool make_shape(NxForceFieldShapeGroup& group, const force_field_data::shape_def& record, const px::vec3& s)
{
    switch (record.kind) {
    case force_field_data::shape_sphere: {
        NxSphereForceFieldShapeDesc desc;
        // A sphere has one radius, so only the x axis length scales it: radius 2 under a scale of
        // (3, 1, 1) becomes 6.
        desc.radius = record.radius * s.x;
        desc.pose.p = to_px(record.center);
        return desc.isValid() && group.createShape(desc);
    }
    case force_field_data::shape_box: {
        NxBoxForceFieldShapeDesc desc;
        desc.dimensions = mul(to_px(record.center), s);
        const _matrix& m = record.pose;
        // The scale already went into the dimensions, so the axes are brought to unit length to
        // keep it from entering the pose as well.
        desc.pose = pose_of({unit_axis(m.i), unit_axis(m.j), unit_axis(m.k), m.c});
        return desc.isValid() && group.createShape(desc);
    }
    case force_field_data::shape_capsule: {
        NxCapsuleForceFieldShapeDesc desc;
        desc.radius = record.radius * s.x;
        desc.height = record.height * s.y;
        return desc.isValid() && group.createShape(desc);
    }
    default:
        return false;
    }
}

} // namespace

// ---- construction ----

base_force_field::base_force_field(const force_field_data& data) : m_own(new force_field_data(data)) {}

base_force_field::base_force_field(const gtl::weak_ptr<uobject>& owner) : m_owner(owner) {}

base_force_field::~base_force_field() { _destroy(); }

// The owner's record comes first. An owner that has no force field part gives null, and the own
// copy is not tried in its place. first_kernel() and construct_ff() use the result unchecked
// because _create() has tested it before calling them.
const force_field_data* base_force_field::_data() const
{
    if (uphysics::iphysics_owner* owner = uphysics::physics_owner_of(m_owner)) {
        iforce_field* part = owner->dcast_iforce_field();
        return part ? &part->ff_data : nullptr;
    }
    return m_own;
}

NxForceFieldCoordinates base_force_field::first_coordinates(const force_field_data& data) const
{
    switch (data.type()) {
    case force_field_data::type_vortex:
    case force_field_data::type_adv_tornado:
        return NX_FFC_CYLINDRICAL;
    case force_field_data::type_radial:
        return NX_FFC_SPHERICAL;
    case force_field_data::type_flow:
        // A flow field is spherical only when its single shape is a sphere; a second shape of any
        // kind makes it Cartesian.
        return data.shapes.size() == 1 && data.shapes[0].kind == force_field_data::shape_sphere ? NX_FFC_SPHERICAL
                                                                                                : NX_FFC_CARTESIAN;
    default:
        return NX_FFC_CARTESIAN;
    }
}

// The caller owns the kernel returned: _create() stores it in the pair and _destroy() deletes it.
// Types without a case of their own get a linear kernel computed from the record.
NxForceFieldKernel* base_force_field::first_kernel()
{
    const force_field_data& data = *_data();
    switch (data.type()) {
    case force_field_data::type_adv_tornado:
        return new NxForceFieldKernelAdvTornado(*this);
    case force_field_data::type_attractor:
        return new NxForceFieldKernelAttractor(*this);
    case force_field_data::type_directional_anim:
        return new NxForceFieldKernelDirectionalAnim(*this);
    case force_field_data::type_wakeup:
        return new NxForceFieldKernelWakeUp(*this);
    case force_field_data::type_mov_control: {
        auto* kernel = new NxForceFieldKernelMovControl(*this);
        calculate_linear_kernel(data, kernel->desc);
        return kernel;
    }
    default: {
        NxForceFieldLinearKernelDesc desc;
        calculate_linear_kernel(data, desc);
        return new NxForceFieldLinearKernel(desc);
    }
    }
}

// Without a world or a main scene the pair's field is left unset, which is how _create() learns of
// the failure.
void base_force_field::construct_ff(ff_pair& pair, NxForceFieldCoordinates coordinates)
{
    cnxph_world* world = physics_world();
    px::scene* scene = world ? world->main_scene() : nullptr;
    if (!scene)
        return;
    NxForceFieldDesc desc;
    desc.coordinates = coordinates;
    desc.groupsMask = field_groups_mask;
    desc.kernel = pair.kernel;
    desc.flags = field_flags;
    pair.field = nx_ff_create(*scene, desc);
    pair.field->userData = this;
    px::vec3 s{1, 1, 1};
    if (const uphysics::iphysics_owner* owner = uphysics::physics_owner_of(m_owner)) {
        const _matrix& xform = owner->owner_xform();
        // The scale is the length of each axis, so an i axis of (0, 2, 0) gives 2 for x. It is
        // applied to the shapes only here; _update_xform() later changes the pose and not their
        // sizes.
        s = {axis_length(xform.i), axis_length(xform.j), axis_length(xform.k)};
    }
    // A record that gives no shape is passed over and the others are still made.
    for (const force_field_data::shape_def& record : _data()->shapes)
        make_shape(pair.field->getIncludeShapeGroup(), record, s);
}

void base_force_field::_create()
{
    const force_field_data* data = _data();
    if (!data || is_contructed())
        return;
    // The kernel has to exist before construct_ff(), which writes its pointer into the layer
    // field's description.
    m_first.kernel = first_kernel();
    construct_ff(m_first, first_coordinates(*data));
    if (data->has(force_field_data::flag_rotator)) {
        m_second.kernel = new NxForceFieldKernelRotator(*this);
        construct_ff(m_second, NX_FFC_CARTESIAN);
    }
    // The first field decides success. On failure _destroy() also deletes the kernels made above,
    // and with them goes the own record.
    if (!m_first.field) {
        _destroy();
        return;
    }
    _update_xform(my_xform());
    // All interactions are set to none first, so a record without the active flag leaves a field
    // that is in the scene but acts on nothing until activate() or a data update.
    _activate(0);
    if (data->has(force_field_data::flag_active))
        _activate(1);
}

void base_force_field::create()
{
    write_lock();
    _create();
    write_unlock();
}

// The order matters: back pointers are cleared first, then both fields are released, and only then
// are the kernels they were made with deleted. Every pointer is nulled because the destructor runs
// this again after destroy(). The owner and the own record, the two sources _data() reads, are
// dropped too.
void base_force_field::_destroy()
{
    for (ff_pair* pair : {&m_first, &m_second}) {
        if (pair->field)
            pair->field->userData = nullptr;
        if (pair->kernel)
            pair->kernel->userData = nullptr;
        nx_ff_release(pair->field);
        pair->field = nullptr;
    }
    for (ff_pair* pair : {&m_first, &m_second}) {
        delete pair->kernel;
        pair->kernel = nullptr;
    }
    m_owner.reset();
    delete m_own;
    m_own = nullptr;
}

void base_force_field::destroy()
{
    // The world's field update drops fields that are no longer constructed
    // on the physics side, perhaps with their last count, as soon as the
    // teardown below clears the first field: without a count of our own the
    // destructor's teardown would run there beside this one.
    gtl::intrusive_ptr<base_force_field> hold(this);
    // The count is taken before the lock and so given up after write_unlock(), which still needs
    // this object alive.
    write_lock();
    _destroy();
    write_unlock();
}

// ---- pose ----

_matrix base_force_field::my_xform()
{
    if (const uphysics::iphysics_owner* owner = uphysics::physics_owner_of(m_owner))
        return owner->owner_xform();
    return m4f_identity;
}

void base_force_field::_update_xform(const _matrix& m)
{
    // Only rotation and translation reach the layer, because the shapes were scaled when they were
    // made.
    const nx_pose pose = pose_of({unit_axis(m.i), unit_axis(m.j), unit_axis(m.k), m.c});
    for (ff_pair* pair : {&m_first, &m_second})
        if (pair->field)
            pair->field->setPose(pose);
}

void base_force_field::update_xform(const _matrix& m)
{
    write_lock();
    _update_xform(m);
    write_unlock();
}

void base_force_field::update_xform()
{
    write_lock();
    _update_xform(my_xform());
    write_unlock();
}

// ---- interactions ----

void base_force_field::set_active_state(int on, ff_pair& pair)
{
    if (!pair.field)
        return;
    const force_field_data* data = _data();
    auto type_of = [&](u16 flag) {
        // A kind of body interacts only if the field is on and the record has that kind's flag.
        // With on = 1 and only the rigid flag set, rigid bodies get OTHER, while cloth and fluids
        // get NO_INTERACTION. A missing record turns all of them off.
        return on && data && data->has(flag) ? u32(NX_FF_TYPE_OTHER) : u32(NX_FF_TYPE_NO_INTERACTION);
    };
    pair.field->setRigidBodyType(type_of(force_field_data::flag_rigid));
    pair.field->setClothType(type_of(force_field_data::flag_cloth));
    pair.field->setSoftBodyType(NX_FF_TYPE_NO_INTERACTION);
    pair.field->setFluidType(type_of(force_field_data::flag_fluid));
}

void base_force_field::_activate(int on)
{
    set_active_state(on, m_first);
    if (m_second.field)
        set_active_state(on, m_second);
}

void base_force_field::activate(int on)
{
    write_lock();
    _activate(on);
    write_unlock();
}

bool base_force_field::_is_active()
{
    // Activity is read back from the first field's types and not stored, so a field switched on
    // with none of the three flags in its record still reports inactive.
    const NxForceField* f = m_first.field;
    return f && (f->getRigidBodyType() != NX_FF_TYPE_NO_INTERACTION ||
                 f->getClothType() != NX_FF_TYPE_NO_INTERACTION || f->getFluidType() != NX_FF_TYPE_NO_INTERACTION);
}

bool base_force_field::is_active()
{
    read_lock();
    const bool active = _is_active();
    read_unlock();
    return active;
}

// ---- the record ----

void base_force_field::_update_by_data()
{
    const force_field_data* data = _data();
    if (!data || !is_contructed())
        return;
    const u8 type = data->type();
    // first_kernel() computes no linear description for these four types, so there is none to
    // refresh.
    const bool own_kernel = type == force_field_data::type_adv_tornado || type == force_field_data::type_attractor ||
                            type == force_field_data::type_directional_anim || type == force_field_data::type_wakeup;
    if (!own_kernel && m_first.kernel) {
        NxForceFieldLinearKernelDesc desc;
        calculate_linear_kernel(*data, desc);
        // The kernel's own type is tested before the cast to the linear class.
        if (m_first.kernel->getType() == 0) {
            NxForceFieldLinearKernelDesc& k = static_cast<NxForceFieldLinearKernel*>(m_first.kernel)->desc;
            u32& counter = m_first.kernel->change_counter;
            // The counter is raised ahead of each of the five writes. Whatever else the
            // description holds keeps its value from creation.
            ++counter, k.positionTarget = desc.positionTarget;
            ++counter, k.positionMultiplier = desc.positionMultiplier;
            ++counter, k.noise = desc.noise;
            ++counter, k.velocityTarget = desc.velocityTarget;
            ++counter, k.velocityMultiplier = desc.velocityMultiplier;
        } else if (type == force_field_data::type_mov_control) {
            static_cast<NxForceFieldKernelMovControl*>(m_first.kernel)->desc = desc;
            ++m_first.kernel->change_counter;
        }
    }
    // A data update switches an inactive field on, whether or not the record has the active flag.
    // The call for the second pair does nothing when that field was not made.
    if (!_is_active()) {
        set_active_state(1, m_first);
        set_active_state(1, m_second);
    }
}

void base_force_field::update_by_data()
{
    write_lock();
    _update_by_data();
    write_unlock();
}

void base_force_field::update_power_and_vel(float power, const _vec3<float>& velocity)
{
    write_lock();
    // Only the field's own record is written, and only for these two types; an owner's record
    // stays as it is. The update below runs in either case.
    if (m_own && (m_own->type() == force_field_data::type_radial || m_own->type() == force_field_data::type_mov_control)) {
        m_own->params[0] = power;
        m_own->params[1] = velocity.x;
    }
    _update_by_data();
    write_unlock();
}

// ---- volume ----

px::bounds3 base_force_field::_volume_bbox() const
{
    const force_field_data* data = _data();
    if (!data || !m_first.field)
        return {};
    px::bounds3 local;
    for (const force_field_data::shape_def& s : data->shapes)
        local.include(shape_box(s));
    if (local.empty())
        return local;
    const nx_pose& pose = m_first.field->getPose();
    // The box is rebuilt from the eight turned corners, so it can be larger than the shapes: a box
    // of ±1 turned 45 degrees about z reaches about ±1.41 in x and y.
    px::bounds3 world;
    for (u32 corner = 0; corner < 8; ++corner)
        world.include(pose.apply({corner & 1 ? local.max.x : local.min.x, corner & 2 ? local.max.y : local.min.y,
                                  corner & 4 ? local.max.z : local.min.z}));
    return world;
}

px::bounds3 base_force_field::volume_bbox()
{
    read_lock();
    const px::bounds3 box = _volume_bbox();
    read_unlock();
    return box;
}

bool base_force_field::in_volume(const _aabb3& box)
{
    // This compares boxes, so true means that the bounds overlap, not that the other box touches a
    // shape.
    const px::bounds3 mine = volume_bbox();
    if (mine.empty())
        return false;
    const px::bounds3 other{{box.min.x, box.min.y, box.min.z}, {box.max.x, box.max.y, box.max.z}};
    return mine.overlaps(other);
}

void base_force_field::simulate(float dt)
{
    // The write lock keeps destroy() from releasing the fields in the middle of a step.
    write_lock();
    if (is_contructed()) {
        m_first.field->simulate(dt);
        if (m_second.field)
            m_second.field->simulate(dt);
    }
    write_unlock();
}

// ---- kinds ----

void directional_anim_force_field::animate(float dt)
{
    write_lock();
    if (const force_field_data* data = _data()) {
        const float* p = data->params;
        // p[8] is half the cycle: 4 gives a period of 8. Subtracting the period keeps the
        // overshoot, so a time of 8.1 goes on from 0.1.
        const float period = 2 * p[8];
        m_time += dt;
        if (m_time >= period)
            m_time -= period;
        const _vec4<float> a{p[2], p[3], p[4], p[0]}, b{p[5], p[6], p[7], p[1]};
        // The middle half of the cycle starts from a, the rest from b. With a period of 8, middle
        // is true between 2 and 6.
        const bool middle = 0.25f * period < m_time && m_time < 0.75f * period;
        const _vec4<float>& from = middle ? a : b;
        const _vec4<float>& to = middle ? b : a;
        auto lerp = [&](float k) {
            return _vec4<float>{from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k,
                                from.z + (to.z - from.z) * k, from.w + (to.w - from.w) * k};
        };
        switch (data->anim_type()) {
        case 0:
            m_target = from;
            break;
        case 1:
            // A new random target is drawn only when the time crosses into or out of the middle
            // half, and then held. Each component has its own draw, so the result need not lie on
            // the line from a to b.
            if (middle != m_was_middle) {
                float k[4];
                for (float& each : k)
                    each = float(urandom::primary.draw()) / 32767.0f;
                m_target = {from.x + (to.x - from.x) * k[0], from.y + (to.y - from.y) * k[1],
                            from.z + (to.z - from.z) * k[2], from.w + (to.w - from.w) * k[3]};
            }
            break;
        case 2: {
            const float quarter = 0.25f * period;
            // Gives a steady swing between the two ends. With a period of 8, time 0 is halfway
            // from b to a, a is reached towards 2, time 4 is halfway back, and b is reached
            // towards 6.
            const float f = m_time < quarter ? quarter + m_time
                            : m_time < 0.75f * period ? m_time - quarter
                                                      : m_time - 0.75f * period;
            m_target = lerp(f * 2 / period);
            break;
        }
        default:
            break;
        }
        // Has to follow the switch, where mode 1 compares it with the current half to notice a
        // crossing.
        m_was_middle = middle;
    }
    write_unlock();
}

void directional_anim_force_field::update() { animate(engine.timing().delta()); }

wakeup_force_field::wakeup_force_field(const force_field_data& data, const gtl::weak_ptr<uobject>& followed)
    : base_force_field(data), m_followed(followed)
{
}

void wakeup_force_field::update_xform()
{
    write_lock();
    // The pose comes from the followed object, which is not the field's owner and supplies no
    // record. If it no longer resolves, the last pose stays.
    if (const uphysics::iphysics_owner* followed = uphysics::physics_owner_of(m_followed))
        _update_xform(followed->owner_xform());
    write_unlock();
}

self_destruct_force_field::self_destruct_force_field(const force_field_data& data, u32 expiry,
                                                     const _vec3<float>& center)
    : base_force_field(data), m_expiry(expiry), m_xform(m4f_identity)
{
    m_xform.c = {center.x, center.y, center.z, 1};
}

void self_destruct_force_field::update()
{
    // The expiry is an absolute engine time, not a duration: with 5000 the field is destroyed at
    // the first update at or after 5000.
    if (engine.timing().engine_time() >= m_expiry.load(std::memory_order_relaxed))
        destroy();
}
