#pragma once
// Two-bone inverse kinematics on local bone keys.
//
//   ik_impl           the chain solver (solve_ik) and the local key of a bone
//                     from its model matrix and its parent's (solve_bone)
//   matrices_holder   model matrices of bones computed lazily from keys,
//                     each at most once per reset, cached by rank in the
//                     keys' mask
//   simple_ik         end-effector locks: the model-space pose of chain ends
//                     recorded from one pose (add_locks) and pulled back to
//                     on another (solve_locks), as the pose evaluator's IK
//                     commands do around an additive layer
//
// Matrices are _matrix with row vectors: rows i, j, k the rotated axes (a
// bone points along its row i), row c the position with w = 1; a bone's
// model matrix is its local matrix times its parent's. The local matrix of
// a key is its rotation's rows (rotation_rows) and its translation.
//
// A chain is the skeleton's ik_chain: its end bone b2, the middle bone its
// parent and the root bone the middle's parent (the parent table decides,
// not b0 and b1). A lock or chain that cannot be solved soundly is skipped:
// a chain index past the skeleton's chains or above 3, an end without
// parent or grandparent, a bone of the chain or an ancestor outside the
// keys' mask, a bone of length 0, a target that leaves no triangle.
//
// Plain state of one evaluation on the caller's stack: any thread, one
// thread per object.

#include "animation/motion/motion.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/containers/sbitarray.h"
#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/types.h"

namespace uskeleton {

// One lock of an IK table. Callers may keep larger records whose first
// fields are these and pass their size as the stride.
struct ik_lock {
    float position_weight = 1;
    float rotation_weight = 1;
    u16 chain = 0xFFFF;  // index in the skeleton's IK chains; 0xFFFF for none
};

} // namespace uskeleton

namespace ik_impl {

// Bends the chain root r, middle m, end e toward `target` with the knee
// toward the pole direction: writes the rotations of r and m, the position
// of m and e (e keeps its rotation rows). The middle position is not used.
// False, changing nothing, when the chain or the target leaves no triangle
// (a bone of length 0, the target on the root, the pole along the target).
bool solve_ik(_matrix& r, _matrix& m, _matrix& e, const _vector& target, const _vector& middle,
              const _vector& pole);
// The local key of a bone of model matrix `bone` under `parent` (null for a
// root): rotation and translation; the scale part is not touched.
void solve_bone(const _matrix& bone, const _matrix* parent, uskeleton::motion_key& key);
// The rotation of a matrix whose 3x3 part is a rotation times a uniform
// scale (the cube root of its determinant).
_quat rotation_of(const _matrix& m);

} // namespace ik_impl

// Model matrices of the bones of a key set, computed on demand.
class matrices_holder {
public:
    static constexpr u32 max_bones = 128;

    // A bone's model matrix with its three ancestors, and the keys of the
    // bone, its parent and grandparent; null where the chain ends.
    struct chain {
        _matrix* matrix[4] = {};
        uskeleton::motion_key* key[3] = {};
    };

    // Forgets every computed matrix. `precomputed` (one transposed 4x3
    // model transform per bone, or null) replaces computing from keys.
    void reset(const _matrix& base, const sbitarray<128>& mask, const u8* parents, u32 bone_count,
               const matrix_43T* precomputed = nullptr);
    // The model matrix of `bone` (of `rank` in the mask) from the keys (at
    // `stride` bytes, `count` of them); with `out`, its ancestors' too. Null
    // when the bone, an ancestor or its key is outside the mask.
    _matrix* calc_matrix(chain* out, u8* keys, u32 stride, u32 count, u32 bone, u32 rank);
    const sbitarray<128>& mask() const { return m_mask; }
    u32 bone_count() const { return m_bone_count; }
    u8 parent(u32 bone) const { return bone < m_bone_count ? m_parents[bone] : u8(255); }

private:
    _matrix* calc_matrix_heavy(u8* keys, u32 stride, u32 count, u32 bone, u32 rank, u32 depth);
    _matrix* cached(u8* keys, u32 stride, u32 count, u32 bone, u32 depth);

    _matrix m_base;
    sbitarray<128> m_mask;
    sbitarray<128> m_computed;
    const matrix_43T* m_precomputed = nullptr;
    const u8* m_parents = nullptr;
    u32 m_bone_count = 0;
    _matrix m_matrices[max_bones];
};

// Locks recorded from one pose and solved on another.
class simple_ik {
public:
    static constexpr u32 max_groups = 4;
    static constexpr u32 max_locks = 4;

    struct recorded {
        _quat rotation = {0, 0, 0, 1};  // the end bone's model rotation
        _vector position = {0, 0, 0, 1};
        u16 chain = 0;
        u16 lock = 0;
    };
    struct group {
        recorded locks[max_locks];
        u16 count = 0;
    };

    void reset() { m_group_count = 0; }
    bool empty() const { return m_group_count == 0; }
    // Records, for each lock of the table, its chain end's model rotation
    // and position from `keys` (the holder's mask, `count` keys).
    void add_locks(uskeleton::motion_key* keys, u32 count, const u8* table, u32 stride, u32 lock_count,
                   const uskeleton::ik_chain* chains, u32 chain_count, matrices_holder& holder);
    // Pulls each recorded lock's chain back toward its record, by the
    // lock's position weight times `weight`, and turns the end toward the
    // recorded rotation by the lock's rotation weight; writes the local keys
    // of the end, middle and root bones.
    void solve_locks(uskeleton::motion_key* keys, u32 count, const u8* table, u32 stride, u32 lock_count,
                     const uskeleton::ik_chain* chains, u32 chain_count, float weight, matrices_holder& holder);

private:
    void solve_lock(recorded& lock, const uskeleton::ik_lock& entry, const uskeleton::ik_chain& chain, u8* keys,
                    u32 count, float weight, matrices_holder& holder);

    group m_groups[max_groups];
    u16 m_group_count = 0;
};
