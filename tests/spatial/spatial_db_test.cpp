// The spatial database: where entities are placed in the loose octree, the
// two-phase changes (immediate registration, queued moves and removals,
// delayed removals), the freeing of empty nodes, and the three queries,
// compared with a brute-force loop over the same spheres.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "core/math/frustum.h"
#include "spatial/spatial_db.h"

namespace {

using uspatial::entity;

// The smallest concrete entity: it sets only its sphere and type flags and does not file itself in
// the tree. Each test calls spatial_register when it wants that, so an entity can also be checked
// while still unregistered.
class thing final : public entity {
public:
    // The sphere and flags are assigned in the body because they belong to the base class. With
    // the default flags of 0 the entity passes box and ray queries only when their mask is 0.
    explicit thing(uSpatialDB& db, _vec3<float> c = {0, 0, 0}, float r = 0.5f, u16 flags = 0) : entity(&db)
    {
        center = c;
        radius = r;
        type_flags = flags;
    }
};

using things = std::vector<std::unique_ptr<thing>>;

// Collects what a query hands over.
struct found_set {
    // The set folds duplicates together while calls counts every delivery, so the two can differ.
    // The returned answer is what a ray query in test mode stops on.
    bool take(entity* e)
    {
        found.insert(e);
        ++calls;
        return answer;
    }
    // The size is recorded before the loop, so an empty call leaves a 0 in batches although it
    // adds no entity.
    void take_batch(entity** batch, unsigned int n)
    {
        batches.push_back(n);
        for (unsigned int i = 0; i < n; ++i)
            found.insert(batch[i]);
    }
    // The delegate holds a plain pointer to this object, so the found_set has to stay alive and in
    // place until the query returns.
    uspatial::dbase::entity_receiver receiver() { return fastdelegate::MakeDelegate<&found_set::take>(this); }
    uspatial::dbase::batch_receiver batch_receiver()
    {
        return fastdelegate::MakeDelegate<&found_set::take_batch>(this);
    }

    // Ordered by address and without duplicates, so it shows which entities were found but not in
    // what order. The digest test uses ordered_record for that.
    std::set<entity*> found;
    std::vector<unsigned int> batches;
    int calls = 0;
    // False lets a test-mode ray run on past every entity; a test sets it to true to see where the
    // query stops.
    bool answer = false;
};

// Asks whether the tree finds the entity at the centre it has now, which may not be where it is
// filed. After a move out of the old node's loose cube this is false until a commit, even though
// the entity is still registered.
bool in_box(uSpatialDB& db, entity& e)
{
    found_set seen;
    // The half-size of 0.01 makes the box nearly a point, so the answer depends on the cubes of
    // the nodes above the entity and not on a generous search area. Flags 0 and mask 0 accept
    // every type.
    db.q_box(seen.receiver(), 0, 0, e.center, {0.01f, 0.01f, 0.01f});
    return seen.found.count(&e) > 0;
}

// ---- placement -------------------------------------------------------------

TEST(spatial_db, a_small_entity_sits_in_the_deepest_node_that_holds_its_centre)
{
    // Here and in the tests below the database is declared before the entities. Locals are
    // destroyed in reverse order, so the entities go first, while the database they point to still
    // exists.
    uSpatialDB db;
    thing small(db, {10, 10, 10}, 0.5f);
    small.spatial_register();
    ASSERT_TRUE(small.registered());
    EXPECT_EQ(small.node_reach, 8.0f) << "half-size 4: never split further";
    // The root's half-size is 2048, and halving it nine times gives 4: 1024, 512, 256, 128, 64,
    // 32, 16, 8, 4. Each level adds one node on the way to this entity.
    EXPECT_EQ(db.nodes(), 10u) << "the root and nine levels below it";
    EXPECT_TRUE(small.spatial_inside());
    // Its loose cube is centred on the node's centre: (8 + 4) on each axis.
    EXPECT_EQ(small.node_center.x, 12.0f);

    // Twice the radius is 10. A half-size of 16 is still above that, so the descent goes on; 8 is
    // not, so the entity stays there, and the reach is twice 8.
    thing wide(db, {10, 10, 10}, 5.0f);
    wide.spatial_register();
    EXPECT_EQ(wide.node_reach, 16.0f) << "the first node whose half-size is at most twice the radius keeps it";
}

TEST(spatial_db, large_and_outlying_entities_sit_in_the_root_list)
{
    uSpatialDB db;
    // Twice this radius is 2048, exactly the root's half-size, so the limit is inclusive and no
    // child is made.
    thing huge(db, {0, 0, 0}, 1024);
    huge.spatial_register();
    EXPECT_EQ(huge.node_reach, 4096.0f);
    EXPECT_EQ(db.nodes(), 1u);

    // The centre lies beyond the root's half-size of 2048, so the small radius does not matter and
    // no child takes it. Its reach is 2048 and not the 4096 that huge gets, and since 3000 is
    // outside that, spatial_inside is false.
    thing far(db, {3000, 0, 0}, 1);
    far.spatial_register();
    EXPECT_EQ(far.node_reach, 2048.0f);
    EXPECT_FALSE(far.spatial_inside()) << "so every move of it is queued";
    EXPECT_TRUE(in_box(db, far)) << "the root's loose cube reaches 4096";

    // The sphere starts at x = 4999, past the root cube's loose edge at 4096. A box around it
    // misses the root, so the walk ends before it looks at the list.
    thing beyond(db, {5000, 0, 0}, 1);
    beyond.spatial_register();
    EXPECT_FALSE(in_box(db, beyond)) << "filed in the root, but beyond its loose cube";
}

TEST(spatial_db, an_entity_on_a_mid_plane_goes_to_the_negative_side)
{
    uSpatialDB db;
    // Zero is the root's mid-plane on all three axes. The entity ends in the cell from -8 to 0,
    // whose centre is -4, where the positive side would have given +4.
    thing on_plane(db, {0, 0, 0}, 0.5f);
    on_plane.spatial_register();
    EXPECT_LT(on_plane.node_center.x, 0.0f);
    EXPECT_LT(on_plane.node_center.y, 0.0f);
    EXPECT_LT(on_plane.node_center.z, 0.0f);
}

TEST(spatial_db, verify_sp_is_inclusive)
{
    uSpatialDB db;
    thing t(db, {3, 0, 0}, 1);
    // The sphere has to lie wholly within the other one: distance 3 plus radius 1 is 4, which just
    // fits. At 3.99 the spheres still overlap widely, yet the test fails, so this is containment
    // and not contact.
    EXPECT_TRUE(entity::verify_sp(t, {0, 0, 0}, 4));
    EXPECT_FALSE(entity::verify_sp(t, {0, 0, 0}, 3.99f));
}

// ---- changes -----------------------------------------------------------------

TEST(spatial_db, registering_twice_and_unregistering_the_unregistered_do_nothing)
{
    uSpatialDB db;
    thing t(db, {1, 1, 1});
    t.spatial_unregister(0);
    EXPECT_FALSE(t.registered());
    t.spatial_register();
    // A marker value: if the second registration did its work again and looked the sector up, the
    // 5 would be lost.
    t.sector = 5;
    t.spatial_register();
    EXPECT_EQ(t.sector, 5) << "a registered entity keeps its sector";
    EXPECT_EQ(db.entities(), 1u);
}

TEST(spatial_db, an_entity_unregistered_then_registered_before_a_commit_is_filed_once)
{
    uSpatialDB db;
    thing t(db, {1, 1, 1});
    t.spatial_register();
    t.spatial_unregister(0);
    EXPECT_FALSE(t.registered());
    EXPECT_TRUE(in_box(db, t)) << "until the commit the tree still holds it";
    // This has to cancel the queued removal as well as leave the entity where it is. If the
    // removal stayed in the queue, the commit below would take out an entity that counts as
    // registered.
    t.spatial_register();
    EXPECT_EQ(db.entities(), 1u);
    db.commit();
    EXPECT_EQ(db.entities(), 1u);
    EXPECT_TRUE(in_box(db, t));
}

TEST(spatial_db, a_removal_with_delay_2_leaves_the_tree_at_the_third_commit)
{
    uSpatialDB db;
    thing t(db, {1, 1, 1});
    t.spatial_register();
    t.spatial_unregister(2);
    // A delay of 2 lets two commits pass: the first and second only count down, and the third
    // removes the entity and frees its branch, which leaves the root alone.
    for (int commit = 1; commit <= 3; ++commit) {
        db.commit();
        EXPECT_EQ(in_box(db, t), commit < 3) << commit;
    }
    EXPECT_EQ(db.nodes(), 1u);
}

TEST(spatial_db, a_delayed_removal_of_a_registering_entity_is_due_at_once)
{
    uSpatialDB db;
    thing t(db, {1, 1, 1});
    t.spatial_register();
    t.spatial_unregister(5);
    t.spatial_register();
    EXPECT_EQ(db.entities(), 1u);
    // A delay of 5 would fall due at the sixth commit, so eight commits go past the point where a
    // forgotten removal would strike.
    for (int i = 0; i < 8; ++i)
        db.commit();
    EXPECT_TRUE(in_box(db, t)) << "the old removal does not take the new registration out";
}

// A registration may run on a worker of the update pass: it files its own
// entity and leaves every other entity's queued change, and the fields
// those changes would write, to the frame's commit.
TEST(spatial_db, a_registration_leaves_the_queued_changes_of_others_to_the_commit)
{
    uSpatialDB db;
    thing moved(db, {1, 1, 1}), removed(db, {-50, 1, 1}), delayed(db, {50, 1, 1}), late(db, {1, 50, 1});
    moved.spatial_register();
    removed.spatial_register();
    delayed.spatial_register();
    moved.center = {100, 1, 1};
    moved.spatial_move();
    removed.spatial_unregister(0);
    delayed.spatial_unregister(1);
    // Remembered so that the check after the registration can tell whether the pending move was
    // applied early, which would change the node.
    const u32 moved_node = moved.node;
    late.spatial_register();
    EXPECT_TRUE(in_box(db, late));
    EXPECT_EQ(moved.node, moved_node);
    EXPECT_FALSE(in_box(db, moved)) << "the move waits for the commit";
    EXPECT_EQ(db.entities(), 4u) << "so do both removals";
    // The move and the removal with delay 0 take effect here, while the removal with delay 1 only
    // counts down. The second commit takes that one out, leaving moved and late.
    db.commit();
    EXPECT_TRUE(in_box(db, moved));
    EXPECT_FALSE(in_box(db, removed));
    EXPECT_TRUE(in_box(db, delayed)) << "a registration is not one of the commits a delay counts";
    db.commit();
    EXPECT_FALSE(in_box(db, delayed));
    EXPECT_EQ(db.entities(), 2u);
}

// The same on two threads: one registers while the other's owner reads its
// moved entity's node fields (the thread sanitizer sees any write).
TEST(spatial_db, registrations_on_one_thread_leave_another_threads_moved_entity_alone)
{
    uSpatialDB db;
    thing moved(db, {1, 1, 1});
    moved.spatial_register();
    moved.center = {100, 1, 1};
    // The new centre is outside the old node's loose cube, so the move is queued and
    // spatial_inside stays false until the commit. The reading loop relies on that: a true result
    // could only mean that a registration applied the move.
    moved.spatial_move();
    things fresh;
    // The entities are built on this thread before the other one starts, so only their
    // registration runs in parallel. Being 3 apart on x, they spread over several nodes and make
    // the tree grow.
    for (int i = 0; i < 20; ++i)
        fresh.push_back(std::make_unique<thing>(db, _vec3<float>{float(i) * 3, -40, 0}));
    std::atomic<bool> started{false};
    std::thread registrar([&] {
        // Waits until the main thread is about to read, so that the registrations and the reads
        // are likely to overlap.
        while (!started)
            std::this_thread::yield();
        for (auto& t : fresh)
            t->spatial_register();
    });
    started = true;
    int inside = 0;
    for (int i = 0; i < 2000; ++i)
        inside += moved.registered() && moved.spatial_inside() ? 1 : 0;
    // All 20 registrations are finished after the join, so the commit and the final count of 21 no
    // longer depend on timing.
    registrar.join();
    EXPECT_EQ(inside, 0) << "the move is not applied before the commit";
    db.commit();
    EXPECT_TRUE(moved.spatial_inside());
    EXPECT_EQ(db.entities(), 21u);
}

TEST(spatial_db, moves_become_visible_at_the_commit)
{
    uSpatialDB db;
    thing t(db, {1, 1, 1});
    t.spatial_register();
    // The node's cell runs from 0 to 8 on each axis and its loose cube from -4 to 12. A centre at
    // 1.2 stays inside, so the entity keeps its node, while 100 leaves it.
    t.center = {1.2f, 1, 1};
    t.spatial_move();
    EXPECT_TRUE(in_box(db, t)) << "still inside its loose cube: nothing queued";
    t.center = {100, 1, 1};
    t.spatial_move();
    EXPECT_FALSE(in_box(db, t)) << "the old node's cube culls the new place";
    db.commit();
    EXPECT_TRUE(in_box(db, t));
    EXPECT_TRUE(t.spatial_inside());
}

TEST(spatial_db, a_move_then_a_removal_before_the_commit_takes_the_entity_out)
{
    uSpatialDB db;
    thing t(db, {1, 1, 1});
    t.spatial_register();
    t.center = {100, 1, 1};
    t.spatial_move();
    // The removal has to win over the move already waiting for the same entity. If the move were
    // applied after it, the entity would be filed again and a branch would remain.
    t.spatial_unregister(0);
    db.commit();
    EXPECT_EQ(db.entities(), 0u);
    EXPECT_EQ(db.nodes(), 1u);
    EXPECT_FALSE(t.registered());
}

TEST(spatial_db, removing_the_last_entity_of_a_branch_frees_it_up_to_a_kept_ancestor)
{
    uSpatialDB db;
    // The two at 500 and 500.5 share the cell from 496 to 504, so near adds no node. The keeper is
    // on the negative side of the root, so removing the others must not touch its branch.
    thing keeper(db, {-100, -100, -100}), deep(db, {500, 500, 500}), near(db, {500.5f, 500.5f, 500.5f});
    keeper.spatial_register();
    // Counted while only the keeper is filed: freeing the shared branch has to bring the number
    // back to exactly this.
    const u32 with_keeper = db.nodes();
    deep.spatial_register();
    near.spatial_register();
    const u32 with_all = db.nodes();
    near.spatial_unregister(0);
    db.commit();
    EXPECT_EQ(db.nodes(), with_all) << "the shared branch still holds one";
    deep.spatial_unregister(0);
    db.commit();
    EXPECT_EQ(db.nodes(), with_keeper);
    keeper.spatial_unregister(0);
    db.commit();
    EXPECT_EQ(db.nodes(), 1u) << "the root stays";
}

TEST(spatial_db, the_33rd_queued_change_commits_first)
{
    uSpatialDB db;
    things all;
    // The queue has room for 32 changes, so one entity more than that is needed to overflow it.
    for (int i = 0; i < 33; ++i) {
        all.push_back(std::make_unique<thing>(db, _vec3<float>{float(i) * 10, 0, 0}));
        all.back()->spatial_register();
    }
    for (int i = 0; i < 32; ++i) {
        all[i]->center.y = 300;
        all[i]->spatial_move();
    }
    EXPECT_FALSE(in_box(db, *all[0]));
    all[32]->center.y = 300;
    // With the queue full, this move first commits the 32 waiting ones to make room and then takes
    // a place itself. That is why the others become visible without a call to commit while this
    // one does not.
    all[32]->spatial_move();
    for (int i = 0; i < 32; ++i)
        EXPECT_TRUE(in_box(db, *all[i])) << i;
    EXPECT_FALSE(in_box(db, *all[32])) << "the 33rd itself waits for the next commit";
}

TEST(spatial_db, many_delayed_removals_never_drop_a_queued_change)
{
    uSpatialDB db;
    things all;
    // Far more delayed removals than the queue's 32 places, all waiting at the same time, so they
    // cannot all stay in that queue until they are due.
    for (int i = 0; i < 300; ++i) {
        all.push_back(std::make_unique<thing>(db, _vec3<float>{float(i), 0, 0}));
        all.back()->spatial_register();
    }
    for (auto& t : all)
        t->spatial_unregister(200);
    // A delay of 200 falls due at the 201st commit; the rest are slack. One lost removal would
    // leave an entity, and with it a branch, behind.
    for (int i = 0; i < 300; ++i)
        db.commit();
    EXPECT_EQ(db.entities(), 0u);
    EXPECT_EQ(db.nodes(), 1u);
}

TEST(spatial_db, commits_the_queue_forces_do_not_count_down_delayed_removals)
{
    uSpatialDB db;
    things delayed, moving;
    for (int i = 0; i < 40; ++i) {
        delayed.push_back(std::make_unique<thing>(db, _vec3<float>{float(i), 0, 0}));
        delayed.back()->spatial_register();
        moving.push_back(std::make_unique<thing>(db, _vec3<float>{float(i), 50, 0}));
        moving.back()->spatial_register();
    }
    for (auto& t : delayed)
        t->spatial_unregister(1);
    // Four rounds of 40 moves, each round 20 further along z so that the entities leave their
    // loose cubes again. This overfills the queue repeatedly and forces commits inside
    // spatial_move.
    for (int round = 0; round < 4; ++round) {
        for (auto& t : moving) {
            t->center.z = float(round + 1) * 20;
            t->spatial_move();
        }
    }
    EXPECT_TRUE(in_box(db, *delayed[0])) << "a hundred moves forced commits";
    // The first commit that counts for the delay of 1. Had the forced commits counted too, the
    // delayed entities would be gone already, and the check before this line would fail.
    db.commit();
    EXPECT_TRUE(in_box(db, *delayed[0]));
    db.commit();
    for (auto& t : delayed)
        EXPECT_FALSE(in_box(db, *t));
}

TEST(spatial_db, a_destroyed_entity_leaves_no_queued_change_behind)
{
    uSpatialDB db;
    auto moved = std::make_unique<thing>(db, _vec3<float>{1, 1, 1});
    auto delayed = std::make_unique<thing>(db, _vec3<float>{2, 2, 2});
    moved->spatial_register();
    delayed->spatial_register();
    moved->center = {100, 0, 0};
    moved->spatial_move();
    delayed->spatial_unregister(3);
    // Destroying a registered entity takes it out of the tree at once, which is why the count is 0
    // before any commit. Its waiting move, and the countdown of the other's removal, must go with
    // it, because the commit would otherwise follow a dangling pointer.
    moved.reset();
    delayed.reset();
    EXPECT_EQ(db.entities(), 0u);
    db.commit();  // touches neither (the sanitizer would see it)
    EXPECT_EQ(db.nodes(), 1u);
}

TEST(spatial_db, a_node_holds_more_than_65535_entities_and_still_finds_each_to_remove)
{
    uSpatialDB db;
    things all;
    // More than a 16-bit index can express. The spheres are all the same, so every entity lands in
    // the same node's list.
    constexpr u32 n = 70000;
    all.reserve(n);
    for (u32 i = 0; i < n; ++i) {
        all.push_back(std::make_unique<thing>(db, _vec3<float>{1, 1, 1}, 0.1f));
        all.back()->spatial_register();
    }
    EXPECT_EQ(db.entities(), n);
    // The last one registered sits beyond position 65535 if the list keeps the order of arrival. A
    // position cut to 16 bits would then point at another entity.
    all.back()->spatial_unregister(0);
    db.commit();
    EXPECT_EQ(db.entities(), n - 1);
    // Taking the rest out one by one would be quadratic: they leave with
    // the database instead.
    for (auto& t : all)
        t->db = nullptr;
}

// ---- queries -----------------------------------------------------------------

TEST(spatial_db, box_queries_are_inclusive_and_need_every_mask_bit)
{
    uSpatialDB db;
    thing a(db, {10, 0, 0}, 1, 0x3), b(db, {10, 0, 0}, 1, 0x1);
    a.spatial_register();
    b.spatial_register();
    found_set touching;
    // The mask asks for both bits, and b carries only the lower one, so a alone is found although
    // the spheres are equal.
    db.q_box(touching.receiver(), 0, 0x3, {7, 0, 0}, {2, 2, 2});  // reaches x = 9, the spheres' edge
    EXPECT_EQ(touching.found, (std::set<entity*>{&a}));
    found_set skipped;
    db.q_box(skipped.receiver(), 2, 0, {10, 0, 0}, {5, 5, 5});
    EXPECT_TRUE(skipped.found.empty()) << "flags bit 1 visits nothing";
}

TEST(spatial_db, ray_modes)
{
    uSpatialDB db;
    thing a(db, {10, 0, 0}), b(db, {20, 0, 0}), aside(db, {10, 5, 0});
    for (thing* t : {&a, &b, &aside})
        t->spatial_register();
    const _vec3<float> o = {0, 0, 0}, x = {1, 0, 0};

    found_set collect;
    // Answering true makes the test meaningful: in this mode the ray still visits both spheres and
    // still returns false.
    collect.answer = true;
    EXPECT_FALSE(db.q_ray(collect.receiver(), 0, 0, o, x, 100)) << "collect mode ignores the answers";
    EXPECT_EQ(collect.found, (std::set<entity*>{&a, &b})) << "mask 0 accepts every type; a zero direction "
                                                            "component still culls";

    found_set first;
    first.answer = true;
    EXPECT_TRUE(db.q_ray(first.receiver(), 2, 0, o, x, 100));
    EXPECT_EQ(first.calls, 1) << "test mode stops at the first true answer";

    found_set none;
    EXPECT_FALSE(db.q_ray(none.receiver(), 6, 0, o, x, 100));
    EXPECT_EQ(none.calls, 0) << "flags 6 visit nothing";

    found_set short_ray;
    // The nearest sphere begins at 10 - 0.5 = 9.5, just beyond the end of the ray.
    db.q_ray(short_ray.receiver(), 0, 0, o, x, 9.4f);
    EXPECT_TRUE(short_ray.found.empty()) << "ends before the first sphere";

    found_set inside;
    // The origin is 0.2 from the centre of a sphere of radius 0.5, and a ray of 0.01 never reaches
    // the surface. A test that only looked for surface crossings would miss it.
    db.q_ray(inside.receiver(), 0, 0, {10, 0.2f, 0}, {0, 0, -1}, 0.01f);
    EXPECT_EQ(inside.found, (std::set<entity*>{&a})) << "an origin inside the sphere always passes";
}

// The entity tests of the queries, written out plainly.
bool ray_hits_sphere(const _vec3<float>& o, const _vec3<float>& d, float length, const entity& e)
{
    // The nearest point of the segment to the centre.
    const float mx = e.center.x - o.x, my = e.center.y - o.y, mz = e.center.z - o.z;
    // The direction has to be of unit length for t to be a distance. Clamping keeps the nearest
    // point on the segment: with centre 10 on x, radius 0.5 and length 9.4, t stops at 9.4 and the
    // gap of 0.6 is a miss. An origin inside the sphere always hits.
    const float t = std::clamp(mx * d.x + my * d.y + mz * d.z, 0.0f, length);
    const float px = o.x + d.x * t - e.center.x, py = o.y + d.y * t - e.center.y, pz = o.z + d.z * t - e.center.z;
    return px * px + py * py + pz * pz <= e.radius * e.radius;
}

TEST(spatial_db, queries_find_what_a_brute_force_loop_finds)
{
    uSpatialDB db;
    // The seed makes runs repeatable, but the results of the standard distributions differ between
    // libraries. The expected sets are therefore computed by a loop and not stored as numbers.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-300, 300), size(0.1f, 20), unit(-1, 1);
    things all;
    for (int i = 0; i < 2000; ++i) {
        all.push_back(std::make_unique<thing>(db, _vec3<float>{place(random), place(random) / 4, place(random)},
                                              size(random), u16(i & 3)));
        all.back()->spatial_register();
    }
    // Half of them move; the commit files them anew.
    for (size_t i = 0; i < all.size(); i += 2) {
        // A shift of up to 30 takes many entities out of their nodes, while others stay within the
        // loose cube and keep the old node. The queries have to find both kinds.
        all[i]->center.x += place(random) / 10;
        all[i]->spatial_move();
    }
    db.commit();

    for (int q = 0; q < 100; ++q) {
        const _vec3<float> c = {place(random), place(random) / 4, place(random)};
        const _vec3<float> h = {size(random) * 3, size(random), size(random) * 3};
        found_set seen;
        db.q_box(seen.receiver(), 0, 1, c, h);
        std::set<entity*> expected;
        for (auto& t : all) {
            // Each axis is compared on its own, so this is the box against the cube around the
            // sphere. A sphere that only comes near a corner of the box counts as well, and the
            // sets match exactly only if the query uses the same rule.
            const bool meets = std::fabs(t->center.x - c.x) <= h.x + t->radius &&
                               std::fabs(t->center.y - c.y) <= h.y + t->radius &&
                               std::fabs(t->center.z - c.z) <= h.z + t->radius;
            if (meets && (t->type_flags & 1))
                expected.insert(t.get());
        }
        EXPECT_EQ(seen.found, expected) << "box " << q;

        _vec3<float> d = {unit(random), unit(random) / 4, unit(random)};
        const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Both the query and the loop measure the length of 400 along a unit direction.
        d = {d.x / n, d.y / n, d.z / n};
        found_set crossed;
        db.q_ray(crossed.receiver(), 0, 0, c, d, 400);
        std::set<entity*> along;
        for (auto& t : all)
            if (ray_hits_sphere(c, d, 400, *t))
                along.insert(t.get());
        // The query's sphere test may pass a sphere whose surface the ray
        // just grazes; every true crossing must be among what it found.
        for (entity* e : along)
            EXPECT_TRUE(crossed.found.count(e)) << "ray " << q;
        // The other direction of the comparison: whatever the query found must really be hit, with
        // 0.01 added to the length for rounding at the far end.
        for (entity* e : crossed.found)
            EXPECT_TRUE(along.count(e) || ray_hits_sphere(c, d, 400.01f, *e)) << "ray " << q;
    }
}

// Rays along the axes have infinite inverse components, and an origin on a
// node's plane gives 0 times infinity in the cube tests: those lanes count
// as unbounded, so the walk loses nothing a brute-force loop finds.
TEST(spatial_db, axis_rays_from_node_planes_find_what_a_brute_force_loop_finds)
{
    uSpatialDB db;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(-200, 200), size(0.5f, 6);
    things all;
    for (int i = 0; i < 1500; ++i) {
        all.push_back(std::make_unique<thing>(db, _vec3<float>{place(random), place(random) / 8, place(random)},
                                              size(random), u16(1)));
        all.back()->spatial_register();
    }
    // Apart from 7.5 these are multiples of 16, so they lie on planes between nodes. The 7.5 lies
    // on none and serves as the ordinary case.
    const float planes[] = {0, 16, -32, 64, 128, -128, 7.5f};
    const _vec3<float> axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0},
                                 {0.6f, 0, 0.8f}, {0, 0.6f, -0.8f}};
    for (float a : planes)
        for (float b : planes)
            for (const _vec3<float>& d : axes) {
                // Where the ray moves along an axis it starts before the field, at -250 or -30
                // times the direction; where the component is zero it sits on a chosen plane. The
                // planes are divided by 8 on y because the entities are that much flatter there.
                const _vec3<float> origin = {d.x != 0 ? -250 * d.x : a, d.y != 0 ? -30 * d.y : b / 8,
                                             d.z != 0 ? -250 * d.z : b};
                found_set crossed;
                db.q_ray(crossed.receiver(), 0, 0, origin, d, 500);
                for (auto& t : all) {
                    // Only misses are checked here, since losing a branch is what the infinite
                    // inverse components could cause. Extra finds are covered by the test above.
                    if (ray_hits_sphere(origin, d, 500, *t)) {
                        EXPECT_TRUE(crossed.found.count(t.get()))
                            << "ray from " << origin.x << " " << origin.y << " " << origin.z;
                    }
                }
            }
}

// A frustum of the four sides of the box [-w, w] on x and y, open on z.
frustum box_sides(float w)
{
    // Opposite sides are pairs of planes with opposite normals and the same distance. Nothing
    // bounds z, so an entity at z = 500 is still in view.
    frustum f;
    f._add(_plane{{1, 0, 0}, -w});
    f._add(_plane{{-1, 0, 0}, -w});
    f._add(_plane{{0, 1, 0}, -w});
    f._add(_plane{{0, -1, 0}, -w});
    f._finalize();
    return f;
}

TEST(spatial_db, a_raw_frustum_batch_is_followed_by_an_empty_call)
{
    // The first count fills a batch exactly and the second leaves one entity over. That gives 128,
    // 0 for the first and 128, 0, 1, 0 for the second: the full batch is closed by its own empty
    // call before the remainder starts.
    for (u32 n : {128u, 129u}) {
        uSpatialDB db;
        things all;
        for (u32 i = 0; i < n; ++i) {
            all.push_back(std::make_unique<thing>(db, _vec3<float>{1, 1, 1}, 0.1f));
            all.back()->spatial_register();
        }
        const frustum view = box_sides(50);
        found_set seen;
        EXPECT_EQ(db.q_frustum(seen.batch_receiver(), 0, 0, &view, nullptr, 0, 0), n);
        const std::vector<unsigned int> expected =
            n == 128 ? std::vector<unsigned int>{128, 0} : std::vector<unsigned int>{128, 0, 1, 0};
        EXPECT_EQ(seen.batches, expected);
    }
}

TEST(spatial_db, filtered_frustum_batches_test_type_sphere_size_and_distance)
{
    uSpatialDB db;
    // Each entity but the first is made to fail one test: its place at x = 80, its missing type
    // bit, its distance of 500 or its tiny radius.
    thing inside(db, {0, 0, 10}, 1, 0x2), outside(db, {80, 0, 10}, 1, 0x2), untyped(db, {0, 0, 10}, 1, 0),
        far(db, {0, 0, 500}, 1, 0x2), tiny(db, {0, 0, 20}, 0.001f, 0x2);
    for (thing* t : {&inside, &outside, &untyped, &far, &tiny})
        t->spatial_register();
    const frustum view = box_sides(50);

    found_set any_distance;
    // The mask is 0x3 and the entities carry only 0x2, so one shared bit is enough here, unlike in
    // a box query. The limits of 1000 and 1 would reject everything if they applied without a view
    // point.
    EXPECT_EQ(db.q_frustum(any_distance.batch_receiver(), 8, 0x3, &view, nullptr, 1000, 1), 3u);
    EXPECT_EQ(any_distance.found, (std::set<entity*>{&inside, &far, &tiny})) << "no view point: no size test";

    const _vec3<float> eye = {0, 0, 0};
    found_set near_and_large;
    // With an eye both limits apply. Far, at 500, is beyond 100. Tiny has a radius over distance
    // of 0.00005, under the limit of 0.0001 whether or not it is squared, while inside has 0.1.
    db.q_frustum(near_and_large.batch_receiver(), 8, 0x3, &view, &eye, 0.0001f, 100);
    EXPECT_EQ(near_and_large.found, (std::set<entity*>{&inside}));

    found_set no_mask;
    EXPECT_EQ(db.q_frustum(no_mask.batch_receiver(), 8, 0, &view, nullptr, 0, 0), 0u);
    EXPECT_TRUE(no_mask.found.empty()) << "filtered with mask 0 reports nothing";
}

TEST(spatial_db, queries_run_while_another_thread_moves_and_commits)
{
    uSpatialDB db;
    things all;
    for (int i = 0; i < 500; ++i) {
        all.push_back(std::make_unique<thing>(db, _vec3<float>{float(i % 50) * 4, 0, float(i / 50) * 4}));
        all.back()->spatial_register();
    }
    std::atomic<bool> done{false};
    std::thread mover([&] {
        for (int round = 0; round < 200; ++round) {
            // Each round starts one place further on, so seven rounds move every entity once, and
            // y cycles through 0, 40 and 80.
            for (size_t i = size_t(round) % 7; i < all.size(); i += 7) {
                all[i]->center.y = float(round % 3) * 40;
                all[i]->spatial_move();
            }
            db.commit();
        }
        done = true;
    });
    int queries = 0;
    // The second condition guarantees at least one query even if the mover finishes before this
    // loop begins.
    while (!done || queries == 0) {
        found_set seen;
        db.q_box(seen.receiver(), 0, 0, {100, 40, 20}, {200, 100, 30});
        // Only an upper bound holds while the mover runs: an entity with a queued move may be
        // culled by its old node's cube. The exact count is checked after the join, with a box
        // that covers all three heights.
        EXPECT_LE(seen.found.size(), all.size());
        ++queries;
    }
    mover.join();
    db.commit();
    found_set every;
    db.q_box(every.receiver(), 0, 0, {100, 40, 20}, {200, 100, 30});
    EXPECT_EQ(every.found.size(), all.size());
}

// A gatherer looks the sector up from the sphere of the last move while
// the owner writes the next one: the point is the placed copy, each
// component of some move, never of the fields being written.
TEST(spatial_db, the_sector_point_is_the_placed_sphere_while_the_owner_moves)
{
    uSpatialDB db;
    thing moved(db, {1, 2, 3}, 0.5f);
    moved.spatial_register();
    moved.center = {7, 8, 9};
    EXPECT_EQ(moved.spatial_sector_point().x, 1) << "not yet moved";
    moved.spatial_move();
    EXPECT_EQ(moved.spatial_sector_point().x, 7);
    EXPECT_EQ(moved.spatial_sector_point().w, 0.5f);

    std::atomic<bool> done{false};
    std::thread owner([&] {
        for (int round = 0; round < 20000; ++round) {
            // The values 0 to 4 differ from the 7 placed before the thread starts, so a reader can
            // tell an old point from a new one. Only x changes, which is why y has to be 8 in
            // every read.
            moved.center.x = float(round % 5);
            moved.spatial_move();
        }
        done = true;
    });
    while (!done) {
        const _vector point = moved.spatial_sector_point();
        // The 7 is allowed because the reader may look before the owner's first move.
        EXPECT_TRUE((point.x >= 0 && point.x < 5) || point.x == 7) << point.x;
        EXPECT_EQ(point.y, 8);
    }
    owner.join();
}

// ---- the order of results ---------------------------------------------------

// Every query's answers in the order they come, over a random world built,
// moved, thinned and refilled: a digest of the whole sequence, so a change
// of how the tree is stored that changes any answer or its order fails here.
// The numbers come from a fixed integer generator (the same on every
// standard library) and every float is exact in its construction.
class ordered_record {
public:
    // Entities are known by their index in the list, because their addresses differ from run to
    // run and would change the digest. The list has to be complete by now: a query that hands over
    // an unlisted entity makes at() throw.
    explicit ordered_record(const things& all)
    {
        for (u32 i = 0; i < all.size(); ++i)
            ids[all[i].get()] = i;
    }
    bool take(entity* e)
    {
        add(ids.at(e));
        // The count runs over all queries of the record and is raised before the comparison, so a
        // stop_after of 0 never matches and every answer is false.
        return ++calls == stop_after;
    }
    void take_batch(entity** batch, unsigned int n)
    {
        // The batch size goes in ahead of the entities, so the same entities split into other
        // batches give another digest, and an empty call leaves its mark too.
        add(0xB000u + n);
        for (unsigned int i = 0; i < n; ++i)
            add(ids.at(batch[i]));
    }
    // Takes the word byte by byte, lowest first, by shifting, so the byte order of the machine
    // does not matter. Each step depends on the digest so far, so two words in exchanged order
    // normally give a different result.
    void add(u32 word)
    {
        for (int b = 0; b < 4; ++b)
            digest = (digest ^ ((word >> (8 * b)) & 0xFF)) * 0x100000001B3ull;
    }
    uspatial::dbase::entity_receiver receiver() { return fastdelegate::MakeDelegate<&ordered_record::take>(this); }
    uspatial::dbase::batch_receiver batch_receiver()
    {
        return fastdelegate::MakeDelegate<&ordered_record::take_batch>(this);
    }

    u64 digest = 0xCBF29CE484222325ull;
    u32 calls = 0;
    // A position in the running total and not within one query: the caller sets it to calls plus
    // the number of answers it wants.
    u32 stop_after = 0;

private:
    std::map<const entity*, u32> ids;
};

struct fixed_random {
    // Unsigned arithmetic wraps, which gives the same sequence everywhere. The upper 31 bits are
    // used because the low bits of such a generator repeat after short periods.
    u32 next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return u32(state >> 33);
    }
    // A multiple of 1/256 in [lo, hi).
    float in(float lo, float hi) { return lo + float(next() % u32((hi - lo) * 256)) / 256; }
    // The starting state is fixed, and the digest test makes a new generator for each world, so
    // both worlds draw from the same beginning.
    u64 state = 12345;
};

// Where a world of the digest test lies: its places are offset + scale x
// the drawn ones, its sizes scale x the drawn ones (a power of two, so every
// float stays exact).
struct world_frame {
    _vec3<float> offset;
    float scale;
    u64 digest;

    // For points, which take the offset as well. In the second world an x of 1000 becomes 300 +
    // 1000 * 0.125 = 425 and -1000 becomes 175.
    _vec3<float> place(const _vec3<float>& p) const
    {
        return {offset.x + p.x * scale, offset.y + p.y * scale, offset.z + p.z * scale};
    }
    // For lengths and steps, which are scaled but must not be shifted.
    _vec3<float> size(const _vec3<float>& p) const { return {p.x * scale, p.y * scale, p.z * scale}; }
};

// Adds the answers of a fixed mix of queries to the digest. The generator is shared with the
// caller, so one draw more or less, or two in another order, changes every later query and with it
// the stored digests.
void ask_everything(uSpatialDB& db, ordered_record& record, fixed_random& random, const world_frame& frame)
{
    // The node count is part of the digest, so a change in when empty nodes are freed shows up
    // even if all answers stay the same.
    record.add(db.nodes());
    record.add(db.entities());
    for (int q = 0; q < 60; ++q) {
        const _vec3<float> c = frame.place({random.in(-900, 900), random.in(-120, 120), random.in(-900, 900)});
        // Drawn one statement at a time: compilers order a call's arguments
        // differently.
        const u32 mask = random.next() % 3 == 0 ? 1 : 0;
        const _vec3<float> half = frame.size({random.in(0, 90), random.in(0, 40), random.in(0, 90)});
        db.q_box(record.receiver(), 0, mask, c, half);
        // Closes the query with the running count, so an entity cannot slip from the end of one
        // query to the start of the next unnoticed.
        record.add(0xA000u + record.calls);

        const _vec3<float> axis_or_not[] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
        _vec3<float> d = {random.in(-1, 1), random.in(-0.25f, 0.25f), random.in(-1, 1)};
        const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Every fifth ray follows an axis, and q % 3 runs through all three of them. The random
        // direction is drawn even then, so the later draws do not depend on this choice.
        d = q % 5 == 0 ? axis_or_not[q % 3] : _vec3<float>{d.x / n, d.y / n, d.z / n};
        const float length = random.in(10, 1500) * frame.scale;
        // Test mode with stop_after at 0: no answer is true, so the ray has to run to its end in
        // the order of that mode.
        db.q_ray(record.receiver(), 0, q % 4 == 0 ? 2 : 0, c, d, length);
        // Makes one of the first six answers of the next query true. If the ray meets fewer
        // entities than that, the query returns false and 0xC000 is recorded.
        record.stop_after = record.calls + 1 + random.next() % 6;
        record.add(db.q_ray(record.receiver(), 2, 0, c, d, length) ? 0xC001u : 0xC000u);
        // Without this reset a later query could reach the old position in the total and stop in
        // the middle.
        record.stop_after = 0;
    }
    // The same frustum serves both worlds and is not scaled. Its side at x = 300 cuts through the
    // second world, which spreads around that value, and both sides cut the first.
    const frustum view = box_sides(300);
    const _vec3<float> eye = {10, 0, 20};
    record.add(db.q_frustum(record.batch_receiver(), 0, 0, &view, nullptr, 0, 0));
    record.add(db.q_frustum(record.batch_receiver(), 8, 0x1, &view, &eye, 0.0001f, 700));
}

// The first world spreads around the root's centre, some of it beyond the
// root cube; the second lies in one corner, below a chain of nodes that
// hold nothing but one child each.
TEST(spatial_db, the_answers_and_their_order_hold_over_a_changing_world)
{
    const world_frame frames[] = {
        {{0, 0, 0}, 1, 0x1630ea4fd1d21d3eull},
        {{300, 300, 300}, 0.125f, 0x79a715f94c938f42ull},
    };
    for (const world_frame& frame : frames) {
        uSpatialDB db;
        fixed_random random;
        things all;
        for (u32 i = 0; i < 6000; ++i) {
            // A tenth in a few crowded spots, so that node lists grow long;
            // some large enough for the root list, some beyond the root cube.
            const bool crowded = i % 10 == 0;
            // The remainders 7 and 3 give at most 21 crowded spots. Those entities draw no place,
            // so the sequence of random numbers depends on which entities are crowded.
            const _vec3<float> c = crowded ? _vec3<float>{float(i % 7) * 33.5f, 1.5f, float(i % 3) * -40.25f}
                                           : _vec3<float>{random.in(-1000, 1000), random.in(-125, 125),
                                                          random.in(-1000, 1000)};
            const float r = i % 97 == 0 ? random.in(600, 1200) : i % 13 == 0 ? random.in(4, 40) : random.in(0.1f, 5);
            all.push_back(std::make_unique<thing>(
                db, frame.place(i % 211 == 0 ? _vec3<float>{2500, 0, float(i)} : c), r * frame.scale, u16(i & 3)));
            all.back()->spatial_register();
        }
        // Made once the list is complete, since it takes the indices in its constructor. One
        // record serves all rounds, so its digest covers the whole history of this world.
        ordered_record record(all);
        ask_everything(db, record, random, frame);

        for (int round = 0; round < 6; ++round) {
            // Each round moves another third, so over six rounds every entity moves twice. Some
            // have been unregistered in an earlier round, so spatial_move is also called on
            // entities that are no longer in the tree.
            for (u32 i = u32(round); i < all.size(); i += 3) {
                thing& t = *all[i];
                const _vec3<float> step =
                    frame.size({random.in(-40, 40), random.in(-8, 8), random.in(-40, 40)});
                t.center = {t.center.x + step.x, t.center.y + step.y, t.center.z + step.z};
                t.spatial_move();
            }
            // The delays of 0 to 2 make the removals of one round due at different commits, so
            // later rounds query a tree in which some are still waiting.
            for (u32 i = u32(round) * 5; i < all.size(); i += 17) {
                if (all[i]->registered())
                    all[i]->spatial_unregister(u8(random.next() % 3));
                else
                    all[i]->spatial_register();
            }
            // Before the commit too: moved entities still sit in their old
            // nodes, some with spheres beyond those nodes' cubes.
            ask_everything(db, record, random, frame);
            db.commit();
            ask_everything(db, record, random, frame);
        }
        // A failure prints the digest it got in hex, the form in which the table above holds it.
        // The digest shows that something differs but not which answer was the first to do so.
        EXPECT_EQ(record.digest, frame.digest)
            << std::hex << record.digest << std::dec << " after " << record.calls << " answers, scale " << frame.scale;
    }
}

TEST(spatial_db, the_factory_makes_and_destroys_a_database)
{
    uSpatialDB* db = database_create();
    ASSERT_NE(db, nullptr);
    {
        thing t(*db, {1, 2, 3});
        t.spatial_register();
        EXPECT_TRUE(in_box(*db, t));
    }
    // Takes the address of the pointer so that it can set the caller's copy to null. The second
    // call then gets a null database and has to return without doing anything.
    database_destroy(&db);
    EXPECT_EQ(db, nullptr);
    database_destroy(&db);
}

} // namespace
