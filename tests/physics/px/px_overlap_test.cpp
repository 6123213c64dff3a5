// The boolean overlaps of spheres, capsules and boxes answer what Bullet's
// own narrow phase answers for the same pair (a capsule and a box are
// Bullet's own answer still): a table of plain cases, then
// random poses of every pair checked against btCollisionWorld's
// contactPairTest. Poses within a few centimetres of touching are left out
// of the random check: Bullet rounds a box's corners by its margin there.

#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>

#include "physics/px/px.h"

namespace {

using namespace px;

// Checks overlap against answers worked out by hand, then against a second physics engine. Each
// table row is asked in both argument orders. The random test draws pose pairs from a seeded
// generator, drops those whose answer changes when the second shape shifts 6 cm, and hands the
// rest to bullet_tester, which converts shapes and poses, runs one pair query and folds the
// contact points into a yes or no.
struct overlap_case {
    const char* name;
    geometry_holder a;
    transform pose_a;
    geometry_holder b;
    transform pose_b;
    bool overlaps;
};

TEST(px_overlap, primitive_pairs_touch_apart_and_inside)
{
    // A 45 degree turn about z, so a unit box's corner points along x and reaches 1.414 instead of
    // 1. The next quaternion turns 90 degrees about z, which stands a capsule, long along its
    // local x, up along y.
    const quat turned = axis_angle({0, 0, 1}, 0.7853982f);
    const quat upright{0, 0, 0.7071068f, 0.7071068f};
    // Several rows sit close to the boundary. The sphere at (1.8, 1.8) is 0.8 past the box's
    // corner on each axis, less than its radius, yet 1.131 away in a straight line, so apart. Two
    // turned boxes reach 1.414 each, 2.828 together, short of 2.9. Exact touching counts as
    // overlap: unit spheres 2 apart answer true.
    const overlap_case cases[] = {
        {"spheres apart", sphere_geometry{1}, {}, sphere_geometry{1}, {{}, {2.01f, 0, 0}}, false},
        {"spheres touching", sphere_geometry{1}, {}, sphere_geometry{1}, {{}, {2, 0, 0}}, true},
        {"sphere inside a box", sphere_geometry{0.1f}, {}, box_geometry{{5, 5, 5}}, {}, true},
        {"sphere by a box's corner", sphere_geometry{1}, {{}, {1.8f, 1.8f, 0}}, box_geometry{{1, 1, 1}}, {}, false},
        {"sphere by a turned box's corner", sphere_geometry{0.5f}, {{}, {1.8f, 0, 0}}, box_geometry{{1, 1, 1}},
         {turned, {}}, true},
        {"sphere by a capsule's end", sphere_geometry{1}, {{}, {3.4f, 0, 0}}, capsule_geometry{0.5f, 2}, {}, true},
        {"sphere beside an upright capsule", sphere_geometry{1}, {{}, {1.6f, 1.5f, 0}}, capsule_geometry{0.5f, 2},
         {upright, {}}, false},
        {"crossed capsules", capsule_geometry{0.2f, 2}, {}, capsule_geometry{0.2f, 2}, {upright, {0, 0, 0.39f}}, true},
        {"parallel capsules apart", capsule_geometry{0.2f, 2}, {}, capsule_geometry{0.2f, 2}, {{}, {1, 0.41f, 0}},
         false},
        {"capsule through a box", capsule_geometry{0.1f, 5}, {}, box_geometry{{1, 1, 1}}, {}, true},
        {"capsule past a box's edge", capsule_geometry{0.3f, 5}, {upright, {1.3f, 0, 1.3f}}, box_geometry{{1, 1, 1}},
         {}, false},
        {"capsule end on a box's face", capsule_geometry{0.3f, 1}, {upright, {0, 2.25f, 0}}, box_geometry{{1, 1, 1}},
         {}, true},
        {"boxes face to face", box_geometry{{1, 1, 1}}, {}, box_geometry{{1, 1, 1}}, {{}, {1.99f, 0, 0}}, true},
        {"boxes by their edges", box_geometry{{1, 1, 1}}, {turned, {}}, box_geometry{{1, 1, 1}},
         {turned, {2.9f, 0, 0}}, false},
        {"turned box's corner in a face", box_geometry{{1, 1, 1}}, {turned, {}}, box_geometry{{1, 1, 1}},
         {{}, {2.3f, 0, 0}}, true},
    };
    for (const overlap_case& c : cases) {
        EXPECT_EQ(overlap(c.a, c.pose_a, c.b, c.pose_b), c.overlaps) << c.name;
        EXPECT_EQ(overlap(c.b, c.pose_b, c.a, c.pose_a), c.overlaps) << c.name << ", swapped";
    }
}

// Bullet's answer for one pair, as the layer asked it before.
struct bullet_tester {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    // Holds pointers to the three members above, so it must stay declared after them: members are
    // built in declaration order and destroyed in reverse.
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};

    static std::unique_ptr<btCollisionShape> shape_of(const geometry_holder& g)
    {
        switch (g.type()) {
        case geometry_type::sphere:
            return std::make_unique<btSphereShape>(g.sphere().radius);
        case geometry_type::capsule:
            // Bullet takes the full length between the cap centres, hence the doubling: a half
            // height of 0.8 becomes 1.6.
            return std::make_unique<btCapsuleShapeX>(g.capsule().radius, 2 * g.capsule().half_height);
        default:
            return std::make_unique<btBoxShape>(
                btVector3(g.box().half_extents.x, g.box().half_extents.y, g.box().half_extents.z));
        }
    }

    static btTransform bt(const transform& t)
    {
        return btTransform(btQuaternion(t.q.x, t.q.y, t.q.z, t.q.w), btVector3(t.p.x, t.p.y, t.p.z));
    }

    struct touch : btCollisionWorld::ContactResultCallback {
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override
        {
            // Bullet can report a point with a positive distance, which is a gap, so at least one
            // point at zero or below is needed.
            touching = touching || point.getDistance() <= 0;
            return 0;
        }
        bool touching = false;
    };

    bool overlaps(const geometry_holder& a, const transform& pa, const geometry_holder& b, const transform& pb)
    {
        // The collision objects keep bare pointers to these shapes, so the shapes are declared
        // first and outlive them.
        std::unique_ptr<btCollisionShape> sa = shape_of(a), sb = shape_of(b);
        btCollisionObject first, second;
        first.setCollisionShape(sa.get());
        first.setWorldTransform(bt(pa));
        second.setCollisionShape(sb.get());
        second.setWorldTransform(bt(pb));
        touch result;
        world.contactPairTest(&first, &second, result);
        return result.touching;
    }
};

TEST(px_overlap, random_primitive_pairs_agree_with_bullet)
{
    const geometry_holder kinds[] = {sphere_geometry{0.6f}, capsule_geometry{0.3f, 0.8f},
                                     box_geometry{{0.5f, 0.3f, 0.8f}}};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-2, 2), unit(-1, 1);
    auto pose = [&] {
        // Braced values are evaluated left to right, so the seeded draws land in the same
        // components on each run.
        const quat q = normalized(quat{unit(random), unit(random), unit(random), unit(random)});
        return transform{q, {place(random), place(random), place(random)}};
    };
    bullet_tester bullet;
    u32 compared = 0;
    for (const geometry_holder& a : kinds)
        for (const geometry_holder& b : kinds)
            for (int i = 0; i < 400; ++i) {
                const transform pa = pose(), pb = pose();
                const vec3 away = normalized(pb.p - pa.p) * 0.06f;
                const bool nearer = overlap(a, pa, b, {pb.q, pb.p - away});
                const bool farther = overlap(a, pa, b, {pb.q, pb.p + away});
                // The surfaces are too close to call. Two 0.6 spheres with centres 1.23 apart
                // overlap at 1.17 but not at 1.29, so the pair is skipped; at 1.30 both shifted
                // poses are apart and it is compared.
                if (nearer != farther)
                    continue;
                ++compared;
                ASSERT_EQ(overlap(a, pa, b, pb), bullet.overlaps(a, pa, b, pb))
                    << int(a.type()) << " against " << int(b.type()) << ", case " << i;
            }
    // Of 3 * 3 * 400 = 3600 pairs, more than 3000 must survive the skip, or the agreement above
    // would prove little.
    EXPECT_GT(compared, 3000u);
}

} // namespace
