/*
 * Queues attach, reparent and detach requests in g_entities and computes the matrices and point
 * ids that they and the archives need. Without a registry a request answers false or does nothing.
 * An attach settles its offset through calc_attach_matr before it is queued, so a computed offset
 * reflects the transforms at the time of the call, not at the time the request is carried out.
 * calc_att_matrix is the opposite step: it turns an offset back into a world matrix.
 */
#include "objects/base/attachment.h"

#include <cmath>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/archive_stream.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "core/math/object_math.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "uRender/backend/device/matrix4.h"

using object_math::cross;
using object_math::determinant3;
using object_math::unit_axes;
using object_math::unit_axes_of;
using object_math::unit_row;

namespace {


// Determinants of the 3x3 part below this cannot be inverted into a usable
// offset.
constexpr float singular_determinant = 1e-12f;

// A dead or empty reference becomes no_id, which reparent_ids also uses to mean the root.
u16 id_of(const gtl::weak_ptr<uobject>& object)
{
    const uobject* living = object.get();
    return living ? living->id : uobject::no_id;
}

// Null at the first missing link: object, skeleton or model. The pointer is borrowed from the
// model, so it must not outlive it.
const uskeleton::model_value* skeleton_data(const uobject* object)
{
    const uskeleton::skeleton* control = object ? object->skeleton() : nullptr;
    return control ? control->model.get() : nullptr;
}

bool finite_matrix(const _matrix& m)
{
    for (const _vector* row : {&m.i, &m.j, &m.k, &m.c})
        if (!std::isfinite(row->x) || !std::isfinite(row->y) || !std::isfinite(row->z) || !std::isfinite(row->w))
            return false;
    return true;
}

// Forward and up first; the position row stays.
void orthonormalise(_matrix& m)
{
    // Forward keeps its direction and up gives way. With k = (0, 0, 1) and j = (0, 0.8, 0.6), i
    // becomes (1, 0, 0) and j is rebuilt as (0, 1, 0).
    m.k = unit_row(m.k);
    m.j = unit_row(m.j);
    m.i = unit_row(cross(m.j, m.k));
    m.j = unit_row(cross(m.k, m.i));
}

// Goes through angles, so whatever the three axes hold besides rotation is lost; the caller passes
// unit axes. The position is copied separately because the result starts from the identity.
_matrix pure_rotation_of(const _matrix& m)
{
    float x, y, z;
    _matrix::get_angles_xyz(x, y, z, m.i, m.j, m.k);
    _matrix out = m4f_identity;
    out.set_angles_xyz_preserve_pos_scale(x, y, z);
    out.c = {m.c.x, m.c.y, m.c.z, 1.0f};
    return out;
}

_matrix point_matrix(const uskeleton::skeleton* skeleton, u16 id, int mode)
{
    return skeleton ? urender::from_43T(skeleton->attp_transform(id, mode)) : m4f_identity;
}

} // namespace

// ---- requests ----------------------------------------------------------------

bool attach(const gtl::weak_ptr<uobject>& child, const gtl::weak_ptr<uobject>& parent, const str_shared& point,
            const matrix_43T* offset)
{
    if (!g_entities)
        return false;
    // A copy, because calc_attach_matr may store a looked-up object into its child argument.
    gtl::weak_ptr<uobject> child_ref = child;
    matrix_43T m;
    calc_attach_matr(m, child_ref, uobject::no_id, nullptr, id_of(parent), nullptr, point, offset);
    return g_entities->register_attach(child, id_of(parent), nullptr, point, m);
}

bool attach_ids(u16 child_id, const guid* child_guid, u16 parent_id, const guid* parent_guid,
                const str_shared& point, const matrix_43T* offset, int s0, int s1, int s2)
{
    if (!g_entities)
        return false;
    // Left empty so that calc_attach_matr finds the child by id, which it does only when it has to
    // compute the offset.
    gtl::weak_ptr<uobject> child;
    matrix_43T m;
    calc_attach_matr(m, child, child_id, child_guid, parent_id, parent_guid, point, offset);
    return g_entities->register_attach(child_id, child_guid, parent_id, parent_guid, point, m, s0, s1, s2);
}

bool reparent(const gtl::weak_ptr<uobject>& child, const gtl::weak_ptr<uobject>& parent, int flag)
{
    return reparent_ids(id_of(child), nullptr, id_of(parent), nullptr, flag);
}

bool reparent_ids(u16 child_id, const guid* child_guid, u16 parent_id, const guid* parent_guid, int flag)
{
    if (!g_entities)
        return false;
    const gtl::weak_ptr<uobject> new_parent = g_entities->e_find(parent_id, parent_guid);
    const gtl::weak_ptr<uobject> child = g_entities->e_find(child_id, child_guid);
    const uobject* living = child.get();
    const uobject* current = living ? living->parent.get() : nullptr;
    // A move between two parents takes two requests, first to the root and then to the new parent.
    // If the first is refused the second is not queued. A child already under the requested
    // parent, or with no living parent, needs just the last one.
    if (current && current != new_parent.get() &&
        !g_entities->register_reparent(child_id, child_guid, uobject::no_id, nullptr, flag))
        return false;
    return g_entities->register_reparent(child_id, child_guid, parent_id, parent_guid, flag);
}

void unparent(const gtl::weak_ptr<uobject>& object, const _matrix& transform)
{
    unparent_ids(id_of(object), nullptr, transform);
}

void unparent_ids(u16 id, const guid* identity, const _matrix& transform)
{
    if (g_entities)
        g_entities->register_unparent(id, identity, transform);
}

bool detach(const gtl::weak_ptr<uobject>& object)
{
    return g_entities && g_entities->register_detach_destroy(object, 0);
}

bool detach_destroy(const gtl::weak_ptr<uobject>& object)
{
    const uobject* living = object.get();
    const uobject* up = living ? living->parent.get() : nullptr;
    // The countdown is 2 only when the parent is alive and the child sits on a point; a child
    // parented without a point gets 1, as does an object without a parent.
    const u32 countdown = up && living->att_bone_id != uobject::no_bone ? 2 : 1;
    return g_entities && g_entities->register_detach_destroy(object, countdown);
}

// ---- matrices ----------------------------------------------------------------

int calc_att_matrix(_matrix& out, const _vec3<float>* scale, const _matrix& parent_xform, int,
                    const uskeleton::skeleton* skeleton, u16 id, const matrix_43T& offset, matrix_43T* offset_out,
                    _vector* delta)
{
    const _matrix point_world = urender::mul(point_matrix(skeleton, id, 0), parent_xform);
    out = urender::mul(urender::from_43T(offset), point_world);
    // With a parent scaled by 2 the product's axes have length 2; they are reduced to a rotation.
    // The position keeps the parent's scale, which matches the offsets calc_att_offset produces.
    if (!unit_axes(parent_xform))
        out = pure_rotation_of(unit_axes_of(out));
    // The threshold is on the squared length, so a displacement of about 0.003 or less is neither
    // applied nor cleared and stays with the caller.
    if (delta && object_math::length2(*delta) > 1e-5f) {
        out.c = {out.c.x + delta->x, out.c.y + delta->y, out.c.z + delta->z, out.c.w};
        *delta = vec_zero;
        // Solves offset x point_world = out for the moved matrix. This must come before the
        // child's scale is applied below, or the scale would enter the stored offset and be
        // applied again on the next call.
        if (offset_out)
            *offset_out = urender::to_43T(urender::mul(out, urender::inverse(point_world)));
    }
    const _vec3<float> s = scale ? *scale : v3f_one;
    // A scale within 0.01 of one on all three axes is skipped; otherwise each row is stretched by
    // its own factor and the position stays.
    if (std::fabs(s.x - 1.0f) >= 0.01f || std::fabs(s.y - 1.0f) >= 0.01f || std::fabs(s.z - 1.0f) >= 0.01f) {
        out.i = object_math::scaled(out.i, s.x);
        out.j = object_math::scaled(out.j, s.y);
        out.k = object_math::scaled(out.k, s.z);
    }
    return 1;
}

void calc_att_offset(_matrix& out, const _matrix& parent_xform, const _matrix& point, const _matrix& child_xform,
                     int normalize)
{
    const _matrix world = urender::mul(point, parent_xform);
    const _matrix child = normalize && !unit_axes(child_xform) ? unit_axes_of(child_xform) : child_xform;
    // Written as a negated comparison so that a NaN determinant is refused too. A point scaled by
    // 0.001 has a determinant of about 1e-9 and passes; one scaled by 0.00001 gives 1e-15 and is
    // refused.
    if (!(std::fabs(determinant3(world)) > singular_determinant)) {
        rlog("! attach offset: the attach point's matrix cannot be inverted, the identity is used");
        out = m4f_identity;
        return;
    }
    out = urender::mul(child, urender::inverse(world));
    // A determinant above the limit does not rule out infinite or NaN elements in the inputs or
    // the product, so the result is tested as well.
    if (!finite_matrix(out)) {
        rlog("! attach offset: the attach point's matrix cannot be inverted, the identity is used");
        out = m4f_identity;
        return;
    }
    // Under a parent scaled by 2 at the origin, an unrotated child at x = 4 gets axes of length
    // 0.5 and position 2. The axes are brought back to 1, while the position stays 2, since 2 x 2
    // lands on 4 again.
    if (!unit_axes(out))
        orthonormalise(out);
}

void calc_attach_matr(matrix_43T& out, gtl::weak_ptr<uobject>& child, u16 child_id, const guid* child_guid,
                      u16 parent_id, const guid* parent_guid, const str_shared& point, const matrix_43T* offset)
{
    // A given offset wins before any lookup, so child is then left as it was.
    if (offset) {
        out = *offset;
        return;
    }
    // Set before the checks, so that each early return below leaves the identity.
    out = m43f_identity;
    if (point.size() == 0)
        return;
    if (!child.get())
        child = a_find_entity(child_id, child_guid);
    const uobject* living = child.get();
    if (!living)
        return;
    const gtl::weak_ptr<uobject> parent = a_find_entity(parent_id, parent_guid);
    const uobject* up = parent.get();
    const uskeleton::model_value* data = skeleton_data(up);
    if (!data || !data->skeleton)
        return;
    const u16 id = data->skeleton->attp_id(point);
    if (id == uobject::no_bone)
        return;
    _matrix m;
    calc_att_offset(m, up->xform, point_matrix(up->skeleton(), id, 1), living->xform, 1);
    out = urender::to_43T(m);
}

// ---- attach points -----------------------------------------------------------

const str_shared& attp_name(const uskeleton::skeleton_value& skeleton, u16 id)
{
    if (id < skeleton.bones.size())
        return skeleton.bones[id].name;
    // Locator ids follow the bones: with 40 bones, id 42 is locator 2. Smaller ids have already
    // returned, so the subtraction cannot wrap.
    const u32 locator = u32(id) - skeleton.bones.size();
    if (id != uobject::no_bone && locator < skeleton.locators.size())
        return skeleton.locators[locator].name;
    return str_shared::empty;
}

u32 attp_count(const uobject* object)
{
    const uskeleton::model_value* data = skeleton_data(object);
    if (!data || !data->skeleton)
        return 0;
    const uskeleton::skeleton_value& skeleton = *data->skeleton;
    return skeleton.bones.size() + skeleton.locators.size() + skeleton.aux_bones.size();
}

u16 attp_id_of(const uobject* object, const str_shared& name)
{
    const uskeleton::model_value* data = skeleton_data(object);
    return data && data->skeleton ? data->skeleton->attp_id(name) : uobject::no_bone;
}

bool attp_world_matrix(const uobject* object, u16 id, _matrix& out)
{
    // attp_count is 0 for a null object or one without a skeleton, so no id gets past this test
    // and the object can be dereferenced below.
    if (id == uobject::no_bone || u32(id) >= attp_count(object))
        return false;
    out = urender::mul(point_matrix(object->skeleton(), id, 0), object->xform);
    return true;
}

void save_attp(archive_stream& ar, const char* key, u16 id, const uskeleton::model_value* data)
{
    // Without a usable point the empty name is still written, so the field is present for
    // load_attp to read.
    const bool named = id != uobject::no_bone && data && data->skeleton;
    save_attp(ar, key, named ? attp_name(*data->skeleton, id) : str_shared::empty);
}

u16 load_attp(archive_stream& ar, const char* key, const uskeleton::model_value* data)
{
    // Read before the skeleton is checked, so the field is consumed even when the result is
    // no_bone.
    const str_shared name = load_attp(ar, key);
    if (name.size() == 0 || !data || !data->skeleton)
        return uobject::no_bone;
    // The name is resolved on the skeleton given now, so the id may differ from the one saved.
    return data->skeleton->attp_id(name);
}

void save_attp(archive_stream& ar, const char* key, u16 id, const gtl::weak_ptr<uobject>& object)
{
    save_attp(ar, key, id, skeleton_data(object.get()));
}

u16 load_attp(archive_stream& ar, const char* key, const gtl::weak_ptr<uobject>& object)
{
    return load_attp(ar, key, skeleton_data(object.get()));
}
