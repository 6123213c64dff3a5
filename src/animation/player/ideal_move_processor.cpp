/*
 * Measures a motion's root movement as keys relative to the moment a move began, and resolves
 * where that move should end. Starting a move stores the owner's place and the movement key at the
 * present progress; updating then samples the movement again and measures it from that stored key,
 * so a start has to come first for the result to count from the move's beginning. Progress,
 * movement and targets are pulled through the source interface, which the direct player
 * implements, and the results are left in the move_ideal record.
 */
#include "animation/player/ideal_move_processor.h"

#include <cmath>

#include "animation/ik/ik_solver.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/constants.h"
#include "core/math/object_math.h"
#include "core/math/quat_math.h"

namespace ideal_move {

namespace {

using uskeleton::motion_key;
using uskeleton::move_ideal;
using uskeleton::variant;

// "attp_offset" switches: bit 0 "move_to", bit 1 "precise_dest", bit 2
// ignore the rotation target, bit 3 half a turn, bits 4-15 a distance limit.
constexpr u16 switch_move_to = 0x1;
constexpr u16 switch_precise = 0x2;
constexpr u16 switch_no_rotation = 0x4;
constexpr u16 switch_half_turn = 0x8;

// Negates the i and k axes, keeps j and the position.
constexpr _matrix half_turn = {{-1, 0, 8.742278e-8f, 0}, {0, 1, 0, 0}, {-8.742278e-8f, 0, -1, 0}, {0, 0, 0, 1}};

// The switches of an "attp_offset" value of kind 10, 12 or 13.
bool offset_switches(const variant& v, u16& switches)
{
    // On false the output is left untouched, so callers set their switches to 0 beforehand.
    const u8 kind = v.kind();
    if (kind != uskeleton::variant_u16 && kind != 12 && kind != uskeleton::variant_attp)
        return false;
    switches = v.as_u16();
    return true;
}

// The object's transform, or the transform a cover places things at.
bool transform_of(const variant& v, _matrix& out)
{
    if (const uskeleton::iskeleton_owner* object = uskeleton::owner_of(v.entity())) {
        out = object->owner_xform();
        return true;
    }
    return v.kind() == uskeleton::variant_cover && uskeleton::g_cover_refs &&
           uskeleton::g_cover_refs->xform(v.cover(), out);
}

motion_key key_of(const _matrix& m)
{
    motion_key key;
    key.rotation = ik_impl::rotation_of(m);
    key.position = {m.c.x, m.c.y, m.c.z, 0};
    return key;
}

// The attachment point named by "attp_offset" on the entity's skeleton,
// carried by m; false when it is not found or not computed yet.
bool attach_point(_matrix& m, const uskeleton::iskeleton_owner& entity, const str_shared& name)
{
    // The point is composed first and m second, so m has to hold the entity's placement already.
    // It is written only at the end: after a false return it still holds what the caller put in.
    uskeleton::skeleton* bones = entity.owner_skeleton();
    cskeleton* instance = bones ? bones->is_cskeleton() : nullptr;
    if (!instance || !instance->model || !instance->model->skeleton)
        return false;
    const u16 id = instance->model->skeleton->attp_id(name);
    matrix_43T point;
    if (id == uskeleton::no_id || !instance->attp_transform_nodeadlock(id, point))
        return false;
    m = object_math::product(uskeleton::matrix_of_43T(point), m);
    return true;
}

// The source's offset, turned by the rotation target: R* ⊗ T ⊗ R onto the
// position target, R ⊗ Q the rotation target.
void apply_offset(move_ideal& ideal, const source& from)
{
    _quat q = quat_identity;
    _vector t = {0, 0, 0, 0};
    if (!from.dest_offset(q, t))
        return;
    // The old rotation is copied because both steps need it: its conjugate turns the offset, and
    // the product then replaces the target rotation.
    const _quat r = ideal.target_rotation;
    const _vector turned = quat_rotate(quat_conj(r), t);
    ideal.target_position = {ideal.target_position.x + turned.x, ideal.target_position.y + turned.y,
                             ideal.target_position.z + turned.z, 0};
    ideal.target_rotation = quat_mul(r, q);
}

// The dominant movement at progress p, or key 1 when the source gives none.
motion_key relative_at(const move_ideal& ideal, const source& from, float p)
{
    motion_key moved;
    return from.movement(moved, p) ? relative_key(ideal.key1, moved) : ideal.key1;
}

} // namespace

// The change from one key to another, with the offset expressed in the frame of the first. The
// conjugate serves as the inverse, which holds only for a unit quaternion, so calc_delta
// normalises its sampled keys. With an identity first rotation, going from x = 1 to x = 3 gives x
// = 2. The fourth position component and the extra values are plain differences.
motion_key relative_key(const motion_key& from, const motion_key& to)
{
    motion_key out;
    out.rotation = quat_mul(to.rotation, quat_conj(from.rotation));
    const _vector offset = {to.position.x - from.position.x, to.position.y - from.position.y,
                            to.position.z - from.position.z, 0.0f};
    const _vector turned = quat_rotate(from.rotation, offset);
    out.position = {turned.x, turned.y, turned.z, to.position.w - from.position.w};
    out.extra = {to.extra.x - from.extra.x, to.extra.y - from.extra.y, to.extra.z - from.extra.z,
                 to.extra.w - from.extra.w};
    return out;
}

bool target_usable(const variant& value)
{
    return uskeleton::owner_of(value.entity()) != nullptr || variant::alive(value.cover());
}

// Returns false when the source has no jump and land limits; by then key0 has already been
// replaced, while the other fields keep their earlier values.
bool processor::start(move_ideal& ideal, u32 now, const gtl::weak_ptr<uobject>& owner, const source& from)
{
    ideal.key0 = motion_key();
    if (const uskeleton::iskeleton_owner* object = uskeleton::owner_of(owner))
        ideal.key0 = key_of(object->owner_xform());
    float jump_from = 0, jump_to = 1;
    if (!from.jump_land_frames(jump_from, jump_to))
        return false;
    float p = 0;
    if (from.progress(p)) {
        // Moves the window so that it does not begin in the part already played and stays about
        // 0.001 wide at least. At progress 0.5 a window of 0.2 to 0.4 becomes 0.5 to 0.501; at
        // progress 1 it becomes 0.999 to 1.
        jump_from = std::fmin(std::fmax(jump_from, p), 0.999f);
        jump_to = std::fmin(std::fmax(std::fmax(jump_to, p), jump_from + 0.001f), 1.0f);
    }
    ideal.window_start = jump_from;
    ideal.window_end = jump_to;
    // Has to precede the three samples below, since relative_at measures from key1. The correction
    // is thus the movement left from the present progress to the end of the motion.
    if (!from.movement(ideal.key1, p))
        ideal.key1 = motion_key();
    ideal.correction = relative_at(ideal, from, 1.0f);
    ideal.start = relative_at(ideal, from, jump_from);
    ideal.end = relative_at(ideal, from, jump_to);
    ideal.current = motion_key();
    ideal.reserved = now;
    return true;
}

bool processor::update(move_ideal& ideal, const source& from)
{
    ideal.flags |= flag_updated;
    u16 switches = 0;
    const bool switched = offset_switches(from.attp_offset(), switches);
    _matrix target;
    int pos_valid = 0, rot_valid = 0;
    // Read before the flag can be set below, so the step that freezes the targets still stores
    // them, and later steps keep them while the flag lasts. The direct player zeroes the flags
    // before its updates, so there the targets are resolved afresh.
    const bool frozen = (ideal.flags & flag_frozen) != 0;
    if (update_posrot_targets(target, pos_valid, rot_valid, frozen, from)) {
        ideal.flags &= ~(move_ideal::target_position_given | move_ideal::target_rotation_given);
        ideal.flags |= (pos_valid ? move_ideal::target_position_given : 0) |
                       (rot_valid ? move_ideal::target_rotation_given : 0);
        if (from.freezes_targets())
            ideal.flags |= flag_frozen;
        if (!frozen) {
            ideal.target_position = {target.c.x, target.c.y, target.c.z, 0};
            // Without a valid rotation target the matrix's own rotation is dropped, even if an
            // attachment point gave it one.
            ideal.target_rotation = rot_valid ? ik_impl::rotation_of(target) : quat_identity;
            apply_offset(ideal, from);
        }
    }
    float p = 0;
    // The targets are already refreshed at this point, so a source without progress still gets
    // them; only the time, current key and switches are skipped.
    if (!from.progress(p))
        return false;
    ideal.time = p;
    ideal.flags |= move_ideal::current_key_given;
    ideal.current = relative_at(ideal, from, p);
    // Cleared first so that a switch turned off since the last step does not linger. Switches of
    // 0x3, for instance, set both toward_end and correct_by_key.
    ideal.flags &= ~(move_ideal::toward_end | move_ideal::correct_by_key | flag_step);
    if (!switched)
        ideal.flags |= from.default_switches();
    else
        ideal.flags |= ((switches & switch_move_to) ? move_ideal::toward_end : 0) |
                       ((switches & switch_precise) ? move_ideal::correct_by_key : 0);
    return true;
}

// Returns false, with the outputs unwritten, when neither target is usable. When frozen it returns
// true with the two validity results but leaves the matrix unfilled, so the caller must not read
// it then.
bool processor::update_posrot_targets(_matrix& target, int& pos_valid, int& rot_valid, int frozen, const source& from)
{
    const variant& pos = from.pos_target();
    const variant& rot = from.rot_target();
    bool pos_usable = target_usable(pos), rot_usable = target_usable(rot);
    if (!pos_usable && !rot_usable)
        return false;
    u16 switches = 0;
    bool half = false;
    float limit = -1;
    if (rot_usable && offset_switches(from.attp_offset(), switches)) {
        rot_usable = !(switches & switch_no_rotation);
        half = (switches & switch_half_turn) != 0;
        // The upper 12 bits map 0 to 4095 onto 0 to 10, so 2048 gives about 5. The initial -1
        // means no limit, whereas a stored 0 is a real limit of zero length.
        limit = float(switches >> 4) * 10.0f / 4095.0f;
    }
    pos_valid = pos_usable;
    rot_valid = rot_usable;
    if (frozen)
        return true;
    target = m4f_identity;
    _matrix rot_xform = m4f_identity;
    if (rot_usable && transform_of(rot, rot_xform))
        target = half ? object_math::product(half_turn, rot_xform) : rot_xform;
    const bool differ = !(pos == rot);
    _matrix pos_xform;
    if (differ && pos_usable && transform_of(pos, pos_xform)) {
        // Replaces the position alone, so the orientation taken from the rotation target survives.
        target.c = {pos_xform.c.x, pos_xform.c.y, pos_xform.c.z, 1};
        if (rot_usable && limit >= 0 && limit <= 10.001f) {
            const float dx = target.c.x - rot_xform.c.x, dy = target.c.y - rot_xform.c.y,
                        dz = target.c.z - rot_xform.c.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Pulls a position beyond the limit back along the line to the rotation target: at
            // distance 4 with limit 2 the scale is 0.5, leaving it 2 away. The test for d avoids
            // dividing by zero when both places coincide and the limit is 0.
            if (d >= limit) {
                const float s = d > 0 ? limit / d : 0.0f;
                target.c = {rot_xform.c.x + dx * s, rot_xform.c.y + dy * s, rot_xform.c.z + dz * s, 1};
            }
        }
    }
    const uskeleton::iskeleton_owner* entity = uskeleton::owner_of(pos.entity());
    const variant& offset = from.attp_offset();
    // Comes last because the point is carried by the finished matrix, including any half turn and
    // distance limit. If the point cannot be found, the matrix stays as it is and the result is
    // still true.
    if (entity && offset.kind() == uskeleton::variant_attp && offset.name().size() != 0)
        attach_point(target, *entity, offset.name());
    return true;
}

} // namespace ideal_move
