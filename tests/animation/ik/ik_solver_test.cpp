// Two-bone IK: the chain solver's reach and clamps, local keys from model
// matrices, the lazy matrix cache, and locks that are skipped rather than
// solved into numbers that are not numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "animation/ik/ik_solver.h"
#include "core/math/object_math.h"
#include "core/math/quat_math.h"

namespace {

using uskeleton::motion_key;

// Row c holds the translation. w is set to 0, so the result has the same form as the targets
// handed to solve_ik.
_vector position_of(const _matrix& m)
{
    return {m.c.x, m.c.y, m.c.z, 0};
}

float distance(const _vector& a, const _vector& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A leg: root at the origin, middle 0.5 below, end 0.4 below that, bent a
// little toward +z at the middle.
struct leg {
    _matrix r = object_math::identity_matrix;
    _matrix m = object_math::identity_matrix;
    _matrix e = object_math::identity_matrix;
    leg()
    {
        // The bone lengths follow from these offsets: sqrt(0.5² + 0.05²) = 0.5025 above and
        // sqrt(0.4² + 0.05²) = 0.4031 below. The tests quote both numbers, so moving a joint here
        // means changing them there. The 0.05 along z keeps the three joints off one line.
        m.c = {0, -0.5f, 0.05f, 1};
        e.c = {0, -0.9f, 0, 1};
    }
};

TEST(ik_solver, a_reachable_target_is_met_with_bones_of_the_same_length)
{
    leg l;
    const _vector target = {0.2f, -0.7f, 0.1f, 0};
    // The target lies sqrt(0.04 + 0.49 + 0.01) = 0.735 from the root, between the shortest reach
    // 0.0994 and the longest 0.9056, so no clamp applies. The three matrices are rewritten in
    // place.
    ASSERT_TRUE(ik_impl::solve_ik(l.r, l.m, l.e, target, {}, {0, 0, 1, 0}));
    EXPECT_NEAR(distance(position_of(l.e), target), 0, 1e-5);
    EXPECT_NEAR(distance(position_of(l.m), position_of(l.r)), 0.5025f, 1e-4);
    EXPECT_NEAR(distance(position_of(l.e), position_of(l.m)), 0.4031f, 1e-4);
    EXPECT_GT(l.m.c.z, 0) << "the knee bends toward the pole";
    // Row i of each bone points along it.
    const _vector along = {l.m.c.x - l.r.c.x, l.m.c.y - l.r.c.y, l.m.c.z - l.r.c.z, 0};
    // Divided by the bone's length, the dot product is 1 for a unit row i running from root to
    // middle; a row pointing the other way would give -1.
    EXPECT_NEAR((l.r.i.x * along.x + l.r.i.y * along.y + l.r.i.z * along.z) / 0.5025f, 1, 1e-4);
}

TEST(ik_solver, targets_out_of_reach_or_too_near_are_clamped)
{
    leg far;
    // The bones span 0.9056 and the target is 5 away. The chain stops at 0.9998 of the span, about
    // 0.9054; the gap of 0.00018 is wider than the tolerance, so a fully straight leg would fail
    // here.
    ASSERT_TRUE(ik_impl::solve_ik(far.r, far.m, far.e, {0, -5, 0, 0}, {}, {0, 0, 1, 0}));
    EXPECT_NEAR(-far.e.c.y, 0.9998f * (0.5025f + 0.4031f), 1e-4);
    leg near;
    // Folded flat, the end can come no closer than 0.0994, while the target is 0.01 away. The near
    // clamp leaves it at 1.01 times the difference, about 0.1004.
    ASSERT_TRUE(ik_impl::solve_ik(near.r, near.m, near.e, {0, -0.01f, 0, 0}, {}, {0, 0, 1, 0}));
    EXPECT_NEAR(-near.e.c.y, 1.01f * (0.5025f - 0.4031f), 1e-4);
}

TEST(ik_solver, chains_that_leave_no_triangle_are_refused_unchanged)
{
    leg flat;
    flat.m.c = flat.r.c;  // an upper bone of length 0
    const leg before = flat;
    EXPECT_FALSE(ik_impl::solve_ik(flat.r, flat.m, flat.e, {0, -0.5f, 0, 0}, {}, {0, 0, 1, 0}));
    // The bytes of the three matrices are compared, so a solver that wrote one of them before
    // refusing would fail.
    EXPECT_EQ(std::memcmp(&flat, &before, sizeof(flat)), 0);
    leg on_root;
    // A target on the root itself gives no direction in which to aim the chain.
    EXPECT_FALSE(ik_impl::solve_ik(on_root.r, on_root.m, on_root.e, {0, 0, 0, 0}, {}, {0, 0, 1, 0}));
}

TEST(ik_solver, solve_bone_gives_the_local_key_under_the_parent)
{
    // The quaternions are built from half angles: the parent is turned 0.6 rad about y, the local
    // key 0.4 rad about x.
    const motion_key parent_key{{0, std::sin(0.3f), 0, std::cos(0.3f)}, {1, 2, 3, 0}, {}};
    const motion_key local{{std::sin(0.2f), 0, 0, std::cos(0.2f)}, {0.5f, -0.25f, 0.1f, 0}, {}};
    const _matrix parent = object_math::key_matrix(parent_key.rotation, parent_key.position);
    // The local matrix stands on the left and the parent on the right. solve_bone has to undo this
    // very product to find the local key again.
    const _matrix bone = object_math::product(object_math::key_matrix(local.rotation, local.position), parent);
    motion_key out;
    // A marker value that shows whether solve_bone writes to the scale part.
    out.extra = {9, 9, 9, 9};
    ik_impl::solve_bone(bone, &parent, out);
    // q and -q are the same rotation, so the sign of the dot product is dropped.
    EXPECT_NEAR(std::fabs(quat_dot(out.rotation, local.rotation)), 1, 1e-5);
    EXPECT_NEAR(out.position.x, 0.5f, 1e-5);
    EXPECT_NEAR(out.position.y, -0.25f, 1e-5);
    EXPECT_NEAR(out.position.z, 0.1f, 1e-5);
    EXPECT_EQ(out.extra.x, 9.0f) << "the scale part is not touched";
    // With no parent the matrix is itself the local one, so the key takes the parent's own
    // position, z = 3.
    ik_impl::solve_bone(parent, nullptr, out);
    EXPECT_EQ(out.position.z, 3.0f);
}

// Four bones in a chain 0 <- 1 <- 2 <- 3, each 0.5 below its parent, the
// knee (bone 2) bent.
struct chain_pose {
    // 255 marks bone 0 as having no parent.
    u8 parents[4] = {255, 0, 1, 2};
    std::vector<motion_key> keys{{{0, 0, 0, 1}, {0, 1, 0, 0}, {}},
                                 {{std::sin(-0.2f), 0, 0, std::cos(-0.2f)}, {0, -0.5f, 0, 0}, {}},
                                 {{std::sin(0.4f), 0, 0, std::cos(0.4f)}, {0, -0.5f, 0, 0}, {}},
                                 {{0, 0, 0, 1}, {0, -0.5f, 0, 0}, {}}};
    sbitarray<128> all;
    uskeleton::ik_chain chain;
    matrices_holder holder;
    chain_pose()
    {
        for (u32 b = 0; b < 4; ++b)
            all.set(b);
        // Naming the end bone is enough: middle and root follow from the parent links, 3 to 2 to
        // 1.
        chain.b2 = 3;
        chain.knee_dir = {0, 0, 1, 0};
        // Every bone is in the mask, and no matrix is computed yet, so a test may still change
        // keys before its first calc_matrix.
        holder.reset(object_math::identity_matrix, all, parents, 4);
    }
    // calc_matrix takes the keys as bytes with a stride, here sizeof(motion_key).
    u8* bytes() { return reinterpret_cast<u8*>(keys.data()); }
};

TEST(ik_solver, the_holder_computes_each_matrix_once_and_gives_the_chain)
{
    chain_pose p;
    matrices_holder::chain c;
    _matrix* end = p.holder.calc_matrix(&c, p.bytes(), sizeof(motion_key), 4, 3, 3);
    ASSERT_NE(end, nullptr);
    // The slots count upward from the bone asked for: slot 0 is bone 3, slot 2 is bone 1 and slot
    // 3 is the root.
    EXPECT_EQ(c.matrix[0], end);
    EXPECT_NE(c.matrix[3], nullptr);
    EXPECT_EQ(c.key[2], &p.keys[1]);
    // A cached matrix is not computed again from changed keys until reset.
    const float y = end->c.y;
    // The root rises from 1 to 5. The cached end must keep its old y, and after the reset it must
    // lie 4 higher.
    p.keys[0].position.y = 5;
    EXPECT_EQ(p.holder.calc_matrix(nullptr, p.bytes(), sizeof(motion_key), 4, 3, 3)->c.y, y);
    p.holder.reset(object_math::identity_matrix, p.all, p.parents, 4);
    EXPECT_NEAR(p.holder.calc_matrix(nullptr, p.bytes(), sizeof(motion_key), 4, 3, 3)->c.y, y + 4, 1e-5);
    // A bone whose parent is outside the mask has no matrix.
    sbitarray<128> no_root = p.all;
    no_root.reset(0);
    p.holder.reset(object_math::identity_matrix, no_root, p.parents, 4);
    EXPECT_EQ(p.holder.calc_matrix(nullptr, p.bytes(), sizeof(motion_key), 3, 3, 2), nullptr);
}

TEST(ik_solver, a_lock_holds_the_end_where_it_was_recorded)
{
    chain_pose p;
    // The last field is the lock's index into the chains passed along with it; 0 is the one chain
    // here.
    const uskeleton::ik_lock lock{1, 1, 0};
    simple_ik ik;
    ik.reset();
    // The end is recorded from the keys as they are now, so this must come before the root moves.
    ik.add_locks(p.keys.data(), 4, reinterpret_cast<const u8*>(&lock), sizeof(lock), 1, &p.chain, 1, p.holder);
    ASSERT_FALSE(ik.empty());
    // Copied by value, since the holder is reset before the comparison.
    const _matrix before = *p.holder.calc_matrix(nullptr, p.bytes(), sizeof(motion_key), 4, 3, 3);
    // Move and turn the root.
    p.keys[0].position = {0.1f, 1.05f, -0.05f, 0};
    p.keys[0].rotation = {0, std::sin(0.15f), 0, std::cos(0.15f)};
    // The matrices cached so far belong to the old root. Without this reset the solver would work
    // from a pose the keys no longer describe.
    p.holder.reset(object_math::identity_matrix, p.all, p.parents, 4);
    ik.solve_locks(p.keys.data(), 4, reinterpret_cast<const u8*>(&lock), sizeof(lock), 1, &p.chain, 1, 1.0f,
                   p.holder);
    // The solution is written into the keys, so the cache is dropped once more to read the end
    // from them.
    p.holder.reset(object_math::identity_matrix, p.all, p.parents, 4);
    const _matrix after = *p.holder.calc_matrix(nullptr, p.bytes(), sizeof(motion_key), 4, 3, 3);
    EXPECT_NEAR(distance(position_of(after), position_of(before)), 0, 1e-4);
    EXPECT_NEAR(std::fabs(quat_dot(ik_impl::rotation_of(after), ik_impl::rotation_of(before))), 1, 1e-4);
}

TEST(ik_solver, locks_it_cannot_solve_soundly_are_skipped)
{
    struct row {
        u16 chain;
        u16 end;
        const char* what;
    };
    const row rows[] = {
        {0xFFFF, 3, "no chain"},
        {1, 3, "a chain index past the skeleton's chains"},
        {0, 1, "an end without a grandparent"},
        {0, 200, "an end past the bones"},
    };
    for (const row& r : rows) {
        chain_pose p;
        p.chain.b2 = r.end;
        const uskeleton::ik_lock lock{1, 1, r.chain};
        simple_ik ik;
        ik.reset();
        ik.add_locks(p.keys.data(), 4, reinterpret_cast<const u8*>(&lock), sizeof(lock), 1, &p.chain, 1, p.holder);
        // Refusal happens while recording, so the solver stays empty and has nothing to solve
        // later.
        EXPECT_TRUE(ik.empty()) << r.what;
    }
    // A chain with a bone of length 0 records but is not solved.
    chain_pose p;
    // A zero offset puts the end bone right on the middle one, which leaves the lower bone without
    // a length.
    p.keys[3].position = {0, 0, 0, 0};
    const uskeleton::ik_lock lock{1, 1, 0};
    simple_ik ik;
    ik.reset();
    ik.add_locks(p.keys.data(), 4, reinterpret_cast<const u8*>(&lock), sizeof(lock), 1, &p.chain, 1, p.holder);
    const std::vector<motion_key> before = p.keys;
    p.holder.reset(object_math::identity_matrix, p.all, p.parents, 4);
    ik.solve_locks(p.keys.data(), 4, reinterpret_cast<const u8*>(&lock), sizeof(lock), 1, &p.chain, 1, 1.0f,
                   p.holder);
    // The positions are compared as bytes, so a value that turned into a NaN shows up as well.
    for (u32 b = 0; b < 4; ++b)
        EXPECT_EQ(std::memcmp(&p.keys[b].position, &before[b].position, sizeof(_vector)), 0) << b;
}

} // namespace
