/*
 * Bends three-bone chains so that their end reaches a goal, and turns the result back into keys
 * relative to the parent bone. The matrix holder computes world matrices from keys on demand and
 * caches them; the lock solver writes through pointers into that cache, so a later solve starts
 * from what an earlier one left. Locks take two passes: the first records where chain ends stand,
 * the second pulls the ends of the pose it is given back toward those records. Both passes must
 * see the same lock table order, because a record refers to its lock by index.
 */
#include "animation/ik/ik_solver.h"

#include <cmath>
#include <cstring>

#include "animation/ik/ik_math_local.h"
#include "core/math/object_math.h"
#include "core/math/quat_math.h"

using object_math::cross;
using object_math::length3;

namespace {

using namespace ik_math;

// a at unit length; false (a unchanged) when it has no direction.
bool normalise(_vector& a)
{
    const float length = length3(a);
    // The comparison is negated so that a NaN length fails too.
    if (!(length > 1e-12f) || !std::isfinite(length))
        return false;
    a = mul(a, 1.0f / length);
    return true;
}

// Rows i, j, k of a rotation whose row i is `axis` (unit), turned from the
// old rows as little as the old row k allows.
bool aim_rows(_matrix& m, const _vector& axis)
{
    // The cross product vanishes when the old row k runs along the axis; m is still untouched at
    // that point. With k = (0, 0, 1) and axis = (1, 0, 0), j becomes (0, 1, 0) and k stays as it
    // was.
    _vector j = cross(m.k, axis);
    if (!normalise(j))
        return false;
    const _vector k = cross(axis, j);
    m.i = {axis.x, axis.y, axis.z, 0};
    m.j = {j.x, j.y, j.z, 0};
    m.k = {k.x, k.y, k.z, 0};
    return true;
}

} // namespace

namespace ik_impl {

_quat rotation_of(const _matrix& m)
{
    _quat q = quat_identity;
    // For uniformly scaled rows the cube root of the determinant is the scale: rows of length 2
    // give 8, hence 2.
    _quat::build_exp(q, m, 0.1, std::cbrt(double(object_math::determinant3(m))));
    return q;
}

// Places the middle joint by the law of cosines in the plane of goal direction and pole, then
// turns r and m so that their rows i run along the two bones. Bone lengths are taken from the
// incoming matrices and preserved. e is only moved; its rotation is left to the caller. When it
// returns false, all three matrices are unchanged.
bool solve_ik(_matrix& r, _matrix& m, _matrix& e, const _vector& target, const _vector&, const _vector& pole)
{
    const _vector a = position_of(r);
    _vector d = sub(target, a);
    const _vector upper = sub(position_of(m), a);
    const float h = length3(upper);
    const float o = length3(sub(position_of(e), position_of(m)));
    if (!(h > 0.0f) || !(o > 0.0f))
        return false;
    // Kept just short of full stretch, where x below would equal h and the solve would be
    // declined. With h = 4 and o = 3, a goal 10 away is pulled in to 6.9986.
    const float reach = 0.9998f * (h + o);
    const float span = std::max(length3(d) - std::min(h, o), h + o);
    // A unit pole is pushed out at least 100 chain lengths, so the current upper bone sways the
    // bend direction only when the pole lies almost along the goal direction.
    const _vector u = add(mul(pole, 100.0f * span), upper);
    const float length = length3(d);
    // Too near a goal is moved outward along its own direction: with h = 5 and o = 3, one at
    // distance 1 goes to 2.02. A goal exactly on the root has no direction, stays at 0 and is
    // declined below.
    if (length * length > reach * reach)
        d = mul(d, reach / length);
    else if (const float least = 1.01f * std::fabs(h - o); length < least && length > 0.0f)
        d = mul(d, least / length);
    const float distance = length3(d);
    _vector dir = d;
    if (!normalise(dir))
        return false;
    _vector knee = sub(u, mul(dir, dot(u, dir)));
    if (!normalise(knee))
        return false;
    // x is how far along the goal direction the joint lies, y how far off it. With h = 4, o = 3
    // and distance 5, x is 3.2 and y is 2.4.
    const float x = ((h * h - o * o) / distance + distance) * 0.5f;
    // A joint that would fall behind the root is declined: h = 3, o = 4 and distance 2 give x =
    // -0.75.
    if (!(x > 0.0f) || !(x < h))
        return false;
    const float y = std::sqrt(std::max(h * h - x * x, 0.0f));
    const _vector offset = add(mul(dir, x), mul(knee, y));
    _vector upper_axis = offset;
    _vector lower_axis = sub(d, offset);
    // Both rotations are built on copies, so a failure in the second cannot leave the first half
    // applied.
    _matrix r_new = r, m_new = m;
    if (!normalise(upper_axis) || !normalise(lower_axis) || !aim_rows(r_new, upper_axis) ||
        !aim_rows(m_new, lower_axis))
        return false;
    r = r_new;
    r.c.w = 1;
    m = m_new;
    m.c = {a.x + offset.x, a.y + offset.y, a.z + offset.z, 1};
    e.i.w = e.j.w = e.k.w = 0;
    e.c = {a.x + d.x, a.y + d.y, a.z + d.z, 1};
    return true;
}

// Undoes the key-times-parent product of calc_matrix_heavy: the parent's rotation is taken off the
// bone's, and the offset between them is turned into the parent's frame. Both matrices must
// already be final.
void solve_bone(const _matrix& bone, const _matrix* parent, uskeleton::motion_key& key)
{
    const _quat qb = rotation_of(bone);
    if (!parent) {
        key.rotation = quat_normalised(qb);
        key.position = {bone.c.x, bone.c.y, bone.c.z, key.position.w};
        return;
    }
    const _quat qp = rotation_of(*parent);
    key.rotation = quat_normalised(quat_mul(qb, quat_conj(qp)));
    const _vector offset = sub(position_of(bone), position_of(*parent));
    const _quat local = quat_mul(quat_mul(qp, {offset.x, offset.y, offset.z, 0}), quat_conj(qp));
    key.position = {local.x, local.y, local.z, 0};
}

} // namespace ik_impl

// ---- matrices_holder ---------------------------------------------------------------

void matrices_holder::reset(const _matrix& base, const sbitarray<128>& mask, const u8* parents, u32 bone_count,
                            const matrix_43T* precomputed)
{
    m_base = base;
    m_mask = mask;
    // Clearing the marks is enough to drop the old pose; each matrix is recomputed before it is
    // handed out again.
    m_computed = {};
    m_parents = parents;
    m_bone_count = bone_count < max_bones ? bone_count : max_bones;
    m_precomputed = precomputed;
}

// The cached matrix of a bone of the mask, computing it first.
_matrix* matrices_holder::cached(u8* keys, u32 stride, u32 count, u32 bone, u32 depth)
{
    // Keys and cached matrices share this index into the mask; only the parent and precomputed
    // tables go by bone number.
    const u32 rank = m_mask.index_of_one(bone);
    if (rank >= count)
        return nullptr;
    if (m_computed.test(rank))
        return &m_matrices[rank];
    return calc_matrix_heavy(keys, stride, count, bone, rank, depth);
}

// Fills one cache slot, recursing through cached() so that each ancestor is computed at most once
// per reset.
_matrix* matrices_holder::calc_matrix_heavy(u8* keys, u32 stride, u32 count, u32 bone, u32 rank, u32 depth)
{
    // A parent table with a cycle would never reach a root.
    if (bone >= m_bone_count || depth > max_bones)
        return nullptr;
    _matrix& out = m_matrices[rank];
    if (m_precomputed) {
        // The table stores translation in its fourth column, so it is transposed into rows here.
        // Its entries need only the base applied: parents are not walked and keys are neither read
        // nor changed.
        const matrix_43T& t = m_precomputed[bone];
        const _matrix local = {{t.m[0][0], t.m[1][0], t.m[2][0], 0},
                               {t.m[0][1], t.m[1][1], t.m[2][1], 0},
                               {t.m[0][2], t.m[1][2], t.m[2][2], 0},
                               {t.m[0][3], t.m[1][3], t.m[2][3], 1}};
        out = object_math::product(local, m_base);
    } else {
        const u8 up = m_parents[bone];
        const _matrix* parent = &m_base;
        if (up != 255 && !(parent = cached(keys, stride, count, up, depth + 1)))
            return nullptr;
        uskeleton::motion_key key;
        std::memcpy(&key, keys + rank * stride, sizeof(key));
        key.rotation = quat_normalised(key.rotation);
        // The normalised rotation goes back into the caller's keys, so asking for a matrix also
        // modifies the pose data.
        std::memcpy(keys + rank * stride, &key.rotation, sizeof(key.rotation));
        out = object_math::product(object_math::key_matrix(key.rotation, key.position), *parent);
    }
    // Marked only on success; a bone whose parent failed is tried again on the next request.
    m_computed.set(rank);
    return &out;
}

// Returns the bone's matrix and, when out is given, also the bone and up to three ancestors,
// nearest first. The fourth level has a matrix but no key, as it serves only as parent of the
// third. A chain that ends early leaves the remaining entries as cleared.
_matrix* matrices_holder::calc_matrix(chain* out, u8* keys, u32 stride, u32 count, u32 bone, u32 rank)
{
    if (rank >= count || m_mask.index_of_one(bone) != rank)
        return nullptr;
    _matrix* self = m_computed.test(rank) ? &m_matrices[rank] : calc_matrix_heavy(keys, stride, count, bone, rank, 0);
    if (!self || !out)
        return self;
    *out = {};
    u32 at = bone;
    for (u32 level = 0; level < 4 && at != 255; ++level) {
        const u32 at_rank = m_mask.index_of_one(at);
        _matrix* m = cached(keys, stride, count, at, 0);
        if (!m)
            return nullptr;
        out->matrix[level] = m;
        if (level < 3)
            out->key[level] = reinterpret_cast<uskeleton::motion_key*>(keys + at_rank * stride);
        at = parent(at);
    }
    return self;
}

// ---- simple_ik ---------------------------------------------------------------------

namespace {

uskeleton::ik_lock lock_at(const u8* table, u32 stride, u32 index)
{
    uskeleton::ik_lock out;
    // Copied bytewise because entries are spaced by the caller's stride, which may exceed the
    // struct.
    std::memcpy(&out, table + index * stride, sizeof(out));
    return out;
}

// The chain a lock names, when it is one this solver takes: an index
// below the chain count and at most 3, an end bone with a parent and a
// grandparent, all three in the holder's mask.
const uskeleton::ik_chain* chain_of(const uskeleton::ik_lock& lock, const uskeleton::ik_chain* chains,
                                    u32 chain_count, const matrices_holder& holder)
{
    if (lock.chain >= chain_count || lock.chain >= simple_ik::max_groups)
        return nullptr;
    const uskeleton::ik_chain& chain = chains[lock.chain];
    const u32 middle = holder.parent(chain.b2);
    const u32 root = holder.parent(middle);
    if (chain.b2 >= holder.bone_count() || middle == 255 || root == 255)
        return nullptr;
    const sbitarray<128>& mask = holder.mask();
    return mask.test(chain.b2) && mask.test(middle) && mask.test(root) ? &chain : nullptr;
}

} // namespace

void simple_ik::add_locks(uskeleton::motion_key* keys, u32 count, const u8* table, u32 stride, u32 lock_count,
                          const uskeleton::ik_chain* chains, u32 chain_count, matrices_holder& holder)
{
    if (!table || stride < sizeof(uskeleton::ik_lock))
        return;
    u8* bytes = reinterpret_cast<u8*>(keys);
    for (u32 i = 0; i < lock_count; ++i) {
        const uskeleton::ik_lock lock = lock_at(table, stride, i);
        const uskeleton::ik_chain* chain = chain_of(lock, chains, chain_count, holder);
        if (!chain)
            continue;
        const _matrix* end = holder.calc_matrix(nullptr, bytes, sizeof(uskeleton::motion_key), count, chain->b2,
                                                holder.mask().index_of_one(chain->b2));
        if (!end)
            continue;
        // Groups are opened, and emptied, up to the chain's index: a first lock on chain 2 opens
        // 0, 1 and 2. Groups already open keep their locks.
        while (m_group_count <= lock.chain)
            m_groups[m_group_count++].count = 0;
        group& g = m_groups[lock.chain];
        if (g.count >= max_locks)
            continue;
        recorded& r = g.locks[g.count++];
        r.rotation = ik_impl::rotation_of(*end);
        r.position = {end->c.x, end->c.y, end->c.z, 1};
        r.chain = lock.chain;
        r.lock = u16(i);
    }
}

// Solves in recorded order, so several locks on one chain act one after another, each on the pose
// the previous one left.
void simple_ik::solve_locks(uskeleton::motion_key* keys, u32 count, const u8* table, u32 stride, u32 lock_count,
                            const uskeleton::ik_chain* chains, u32 chain_count, float weight,
                            matrices_holder& holder)
{
    if (!table || stride < sizeof(uskeleton::ik_lock))
        return;
    for (u32 g = 0; g < m_group_count; ++g)
        for (u32 i = 0; i < m_groups[g].count; ++i) {
            recorded& lock = m_groups[g].locks[i];
            // The table may be shorter now than when the locks were recorded.
            if (lock.lock >= lock_count)
                continue;
            const uskeleton::ik_lock entry = lock_at(table, stride, lock.lock);
            if (const uskeleton::ik_chain* chain = chain_of(entry, chains, chain_count, holder))
                solve_lock(lock, entry, *chain, reinterpret_cast<u8*>(keys), count, weight, holder);
        }
}

void simple_ik::solve_lock(recorded& lock, const uskeleton::ik_lock& entry, const uskeleton::ik_chain& chain,
                           u8* keys, u32 count, float weight, matrices_holder& holder)
{
    matrices_holder::chain c;
    if (!holder.calc_matrix(&c, keys, sizeof(uskeleton::motion_key), count, chain.b2,
                            holder.mask().index_of_one(chain.b2)))
        return;
    _matrix& e = *c.matrix[0];
    _matrix& m = *c.matrix[1];
    _matrix& r = *c.matrix[2];
    const _vector end = position_of(e);
    const float w = length3(sub(position_of(m), position_of(r)));
    const float u = length3(sub(end, position_of(m)));
    // A bone of length 0 leaves no triangle to solve.
    if (!(w > 0.0f) || !(u > 0.0f))
        return;
    // Both weights scale the pull: an end at 10 recorded at 14, with weights 0.5 and 0.5, aims for
    // 11.
    const _vector target = add(end, mul(sub(lock.position, end), entry.position_weight * weight));
    _vector pole;
    if (chain.knee_dir.x != 0 || chain.knee_dir.y != 0 || chain.knee_dir.z != 0) {
        // The knee direction is given in the root bone's frame and must be read before the solve
        // rewrites r.
        pole = add(add(mul(r.i, chain.knee_dir.x), mul(r.j, chain.knee_dir.y)), mul(r.k, chain.knee_dir.z));
    } else {
        const _vector to_end = sub(end, position_of(r));
        const float t = length3(to_end);
        // A straight chain gives no plane to bend in.
        if (t > 0.9998f * (u + w) || !(t > 0.0f))
            return;
        // Points from the spot one upper-bone length along the root-to-end line to the joint,
        // which keeps the chain bending the way it already does.
        pole = sub(sub(position_of(m), position_of(r)), mul(to_end, w / t));
        if (!normalise(pole))
            return;
    }
    // A target the solver declines leaves the chain as posed; the end
    // still turns toward the recorded rotation.
    (void)ik_impl::solve_ik(r, m, e, target, position_of(m), pole);
    lock.rotation = quat_normalised(lock.rotation);
    const _vector position = e.c;
    rotation_rows(lock.rotation, e.i, e.j, e.k);
    e.c = {position.x, position.y, position.z, 1};
    uskeleton::motion_key& end_key = *c.key[0];
    // Saved before solve_bone overwrites it. This is a rotation relative to the middle bone, so at
    // rotation weight 0 the end simply turns along with that bone.
    const _quat old = end_key.rotation;
    ik_impl::solve_bone(e, &m, end_key);
    const float rw = entry.rotation_weight;
    // q and -q are the same rotation; flipping the sign keeps the two from cancelling when
    // blended.
    const float s = quat_dot(old, end_key.rotation) < 0.0f ? -rw : rw;
    end_key.rotation = quat_normalised(quat_normalised(quat_blend(end_key.rotation, s, old, 1.0f - rw)));
    ik_impl::solve_bone(m, &r, *c.key[1]);
    // The fourth matrix is null when the chain starts at a skeleton root, which selects the
    // parentless case of solve_bone.
    ik_impl::solve_bone(r, c.matrix[3], *c.key[2]);
}
