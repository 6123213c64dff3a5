#pragma once
// Attaching world objects to one another: the requests other threads queue
// in the entity registry, the matrices of attachment, and the attach-point
// field of archives.
//
// An attached child's world matrix is offset x T x P: its offset from the
// attach point, the point's matrix T in the parent model's space, and the
// parent's transform P (row vectors, matrix.h). Attach points are named by
// their skeleton: bones first, then locators, one id space per skeleton;
// archives keep the name's CRC-32 (0xFFFFFFFF for none), not the id, so a
// stored point survives a changed skeleton.
//
// The request functions may be called from any thread; the registry's
// serial and attach passes carry them out on the game thread
// (entities_core.h). The matrix functions are plain; calc_attach_matr looks
// objects up in g_entities.

#include "animation/skeleton/skeleton_fields.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class archive_stream;
namespace uskeleton {
class skeleton;
}
class uobject;
struct guid;
namespace uskeleton {
class model_value;
class skeleton_value;
}

// ---- requests ------------------------------------------------------------
// The attach, reparent and detach requests answer whether they were queued.
bool attach(const gtl::weak_ptr<uobject>& child, const gtl::weak_ptr<uobject>& parent, const str_shared& point,
            const matrix_43T* offset);
bool attach_ids(u16 child_id, const guid* child_guid, u16 parent_id, const guid* parent_guid,
                const str_shared& point, const matrix_43T* offset, int s0, int s1, int s2);
bool reparent(const gtl::weak_ptr<uobject>& child, const gtl::weak_ptr<uobject>& parent, int flag);
// A child that has another living parent goes back to the root first.
bool reparent_ids(u16 child_id, const guid* child_guid, u16 parent_id, const guid* parent_guid, int flag);
// The object leaves its parent and is placed at the matrix.
void unparent(const gtl::weak_ptr<uobject>& object, const _matrix& transform);
void unparent_ids(u16 id, const guid* identity, const _matrix& transform);
bool detach(const gtl::weak_ptr<uobject>& object);
// Detaches and destroys: a child attached to a point of a living parent one
// serial frame later than any other object.
bool detach_destroy(const gtl::weak_ptr<uobject>& object);

// ---- matrices --------------------------------------------------------------
// The world matrix of an attached object; returns 1. A scaled parent's
// scale is not passed on; the child's own `scale` (may be null) is. A
// pending displacement `delta` (may be null) moves the result, is folded
// into *offset_out and then cleared.
int calc_att_matrix(_matrix& out, const _vec3<float>* scale, const _matrix& parent_xform, int,
                    const uskeleton::skeleton* skeleton, u16 id, const matrix_43T& offset, matrix_43T* offset_out,
                    _vector* delta);
// The offset that keeps a child at `child_xform` when it is attached to the
// point `point` (model space) of a parent at `parent_xform`. A point whose
// world matrix cannot be inverted gives the identity ("!").
void calc_att_offset(_matrix& out, const _matrix& parent_xform, const _matrix& point, const _matrix& child_xform,
                     int normalize);
// The offset to queue with an attach request: the given one, or the one
// that keeps the child where it is; the identity when the point is empty or
// the child, the parent or the point cannot be found. A dead `child` is
// looked up by id and stored back.
void calc_attach_matr(matrix_43T& out, gtl::weak_ptr<uobject>& child, u16 child_id, const guid* child_guid,
                      u16 parent_id, const guid* parent_guid, const str_shared& point, const matrix_43T* offset);

// ---- attach points ---------------------------------------------------------
// The name of an attach point id on a skeleton; empty when it has none.
const str_shared& attp_name(const uskeleton::skeleton_value& skeleton, u16 id);
// The attach points of the object's skeleton (bones, locators and
// auxiliary bones; their ids are 0 to the count - 1); 0 without one.
u32 attp_count(const uobject* object);
// The world matrix of the object's attach point `id` (its point in the
// model's space times the object's transform). False, `out` untouched, for
// no object, one without a skeleton, or an id past its points.
bool attp_world_matrix(const uobject* object, u16 id, _matrix& out);
// The id of the object's attach point of that name; uobject::no_bone for
// none, or an object without a skeleton.
u16 attp_id_of(const uobject* object, const str_shared& name);

// The name forms, save_attp(ar, key, name) and load_attp(ar, key), are
// the skeletons' (animation/skeleton/skeleton_fields.h).
void save_attp(archive_stream& ar, const char* key, u16 id, const uskeleton::model_value* data);
u16 load_attp(archive_stream& ar, const char* key, const uskeleton::model_value* data);
// With the skeleton data of the object's model (none when the object is
// dead or has no skeleton).
void save_attp(archive_stream& ar, const char* key, u16 id, const gtl::weak_ptr<uobject>& object);
u16 load_attp(archive_stream& ar, const char* key, const gtl::weak_ptr<uobject>& object);
