// The form interface's base answers, shape-list bounds, the shape owners
// and their mapping functions, the piece pool, materials of pieces and the
// form lock.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "objects/base/uobject.h"
#include "physics/forms/cform.h"
#include "physics/forms/cnx_shape.h"
#include "physics/px/px.h"
#include "physics/world/ph_lockable.h"
#include "uRender/models/model.h"

namespace {

// The overrides are inert or read the shapes vector, so whatever else the tests observe comes from
// the inherited code.
class bare_form : public icform_shape {
public:
    void destroy(bool) override {}
    bool _ray_query(const uspatial::ray_defs&, const ray_receiver&) override { return false; }
    void _box_query(const uspatial::box_defs&, const ray_receiver&) override {}
    void _overlap_query(const overlap_receiver&) const override {}
    bool valid() override { return true; }
    void setup_as_dynamic(bool) override {}
    bool is_not_empty() const override { return !shapes.empty(); }
    void save_active(u_archive&) const override {}
    bool contact(const _sphere&) override { return false; }
    // The index is not checked: callers must stay below nb_shapes().
    void shape(u16 index, shape_def& out) const override { out = shapes[index]; }
    u16 nb_shapes() const override { return u16(shapes.size()); }
    void set_obstacle(bool) override {}

    std::vector<shape_def> shapes;
};

TEST(cform, a_form_that_overrides_nothing_has_nothing)
{
    gtl::intrusive_ptr<bare_form> form = new bare_form;
    icform& base = *form;
    EXPECT_TRUE(base.is_active());
    // Seeded with an odd value so the check below shows that a false return leaves the output
    // untouched.
    u32 count = 77;
    EXPECT_FALSE(base.get_triangle_count(count));
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(base.ii_count(), 0);
    // With no inertia items and no bones to map, the answers are all bits set, not 0, which would
    // read as a real first index.
    EXPECT_EQ(base.bone2ii(3), 255);
    EXPECT_EQ(base.ii2bone(3), 0xFFFF);
    EXPECT_FALSE(base.is_bone_physics(3));
    EXPECT_EQ(base.physx__clg(), 0xFFFF);
    EXPECT_TRUE(base.physx__clg_from_model());
    EXPECT_FALSE(base.physx__raycast());
    EXPECT_EQ(base.is_cform_nxmesh_static(), nullptr);
    EXPECT_EQ(base.is_cform_nxskeleton(), nullptr);
    // The qualified call bypasses virtual dispatch and so reaches the base answer, not the
    // shape-list one. Its minimum lies above its maximum, so the box encloses nothing.
    EXPECT_GT(base.icform::compute_bounds().min.x, base.icform::compute_bounds().max.x);
}

TEST(cform, shape_lists_bound_their_spheres_and_turned_boxes)
{
    gtl::intrusive_ptr<bare_form> form = new bare_form;
    // An empty shape list answers a box from 0 to 1 with w at 1, unlike the inverted box of the
    // plain base.
    _aabb3 unit = form->compute_bounds();
    EXPECT_EQ(unit.min.x, 0);
    EXPECT_EQ(unit.max.z, 1);
    EXPECT_EQ(unit.max.w, 1);

    icform_shape::shape_def box;
    box.kind = icform_shape::shape_def::box;
    // The angle is a quarter of pi, so c and s are both about 0.7071 and the pose turns the box 45
    // degrees around z.
    const float c = std::cos(0.7853982f), s = std::sin(0.7853982f);
    box.pose.i = {c, s, 0, 0};
    box.pose.j = {-s, c, 0, 0};
    box.pose.k = {0, 0, 1, 0};
    box.pose.c = {0, 0, 0, 1};
    // For a box this field acts as the half sizes, while the position comes from the pose. The
    // corner (1, -1, 1) lands at x = 0.7071 + 0.7071 = 1.4142, and z stays 1 because the turn
    // leaves it alone.
    box.center = {1, 1, 1};
    form->shapes.push_back(box);
    _aabb3 turned = form->compute_bounds();
    EXPECT_NEAR(turned.max.x, 1.4142135f, 1e-5f);
    EXPECT_NEAR(turned.min.y, -1.4142135f, 1e-5f);
    EXPECT_NEAR(turned.max.z, 1, 1e-6f);

    // The kind is left at its default, which the expected reach shows to be a sphere: 5 + 0.5 =
    // 5.5. The minimum still comes from the turned box, so bounds are merged over the list.
    icform_shape::shape_def sphere;
    sphere.center = {5, 0, 0};
    sphere.radius = 0.5f;
    form->shapes.push_back(sphere);
    EXPECT_NEAR(form->compute_bounds().max.x, 5.5f, 1e-6f);
    EXPECT_NEAR(form->compute_bounds().min.x, -1.4142135f, 1e-5f);
}

// A restrictor-like owner: a plain shape owner of its own kind.
class other_owner : public cnx_shape {
public:
    // Returned by reference, so the weak pointer has to be a member. The tests leave it empty,
    // which makes this an owner without an object.
    const gtl::weak_ptr<uobject>& owner_object() const override { return owner; }
    gtl::weak_ptr<uobject> owner;
};

// Two shapes share one static actor in a scene. Neither has user data at the start, so each test
// decides which shape gets an owner.
class shape_owners : public ::testing::Test {
protected:
    shape_owners()
    {
        mtl = sdk.create_material(0.5f, 0.5f, 0);
        world = sdk.create_scene({});
        actor = sdk.create_rigid_static({});
        first = actor->create_shape(px::box_geometry{{1, 1, 1}}, mtl);
        second = actor->create_shape(px::sphere_geometry{1}, mtl);
        world->add_actor(*actor);
        object = new uobject;
        object->name(str_shared("crate_01"));
    }
    // The scene goes before the actor it holds. The sdk is a member, so it is destroyed only after
    // this body has run.
    ~shape_owners() override
    {
        world->release();
        actor->release();
    }

    px::physics sdk;
    px::material* mtl;
    px::scene* world;
    px::rigid_static* actor;
    px::shape* first;
    px::shape* second;
    // The fixture's strong reference. Pieces hold the object weakly, so clearing this lets a test
    // see what happens once the owner is gone.
    gtl::intrusive_ptr<uobject> object;
};

TEST_F(shape_owners, a_wrapped_piece_leads_back_to_its_owner)
{
    // Before wrapping, user_data carries a number rather than a pointer. The piece takes its low
    // 16 bits as material id: 0x10007 gives 7. It must be set before wrap().
    first->user_data = reinterpret_cast<void*>(uintptr_t(0x10007));
    // Wrapping turns the low value 9 into 1 and word2 into all ones, but keeps the high bits of
    // word0 and the 3 in word1. The query data ends up equal to the simulation data.
    first->set_simulation_filter_data({0xFFFFFC00u | 9, 3, 0, 0});
    cnx_geom* piece = cnx_geom::allocate();
    piece->ref_object(gtl::weak_ptr<uobject>(object.get()));
    piece->wrap(first);
    EXPECT_EQ(piece->material_id, 7);
    EXPECT_EQ(first->simulation_filter_data(), (px::filter_data{0xFFFFFC00u | 1, 3, 0xFFFFFFFF, 0}));
    EXPECT_EQ(first->query_filter_data(), first->simulation_filter_data());
    EXPECT_EQ(cast_uph_shape_base(*first), static_cast<uph_shape_base*>(piece));
    // Only the first shape is wrapped, and the lookup by actor is still expected to reach its
    // piece.
    EXPECT_EQ(cast_uph_shape_base(*actor), static_cast<uph_shape_base*>(piece));
    EXPECT_EQ(cast_geom(*first), piece);
    EXPECT_EQ(cast_shape_base_strong(*first), piece);
    EXPECT_EQ(cast_uobj(*first), object.get());
    EXPECT_EQ(cast_uobj(*actor), object.get());
    EXPECT_STREQ(cast_uobj_name(*actor), "crate_01");
    EXPECT_EQ(cast_uobj(gtl::weak_ptr<uph_shape_base>(piece)), object.get());
    EXPECT_EQ(shape_actor_unsafe(piece), actor);
    EXPECT_EQ(piece->nx_actor(), actor);
    EXPECT_FALSE(piece->is_tri_mesh());
    EXPECT_EQ(cast_mc(*first), nullptr);
    EXPECT_EQ(cast_terrain(*first), nullptr);
    // Once the owner is gone the shape maps to nothing.
    object = nullptr;
    EXPECT_EQ(cast_uobj(*first), nullptr);
    EXPECT_STREQ(cast_uobj_name(*actor), "superstatic???");
    // Cleared before the release, so the shape does not keep pointing at a piece the pool may hand
    // out again.
    first->user_data = nullptr;
    // The pointer is taken by reference and nulled, which the next check relies on.
    cnx_geom::release(piece);
    EXPECT_EQ(piece, nullptr);
}

TEST_F(shape_owners, shapes_without_user_data_or_of_other_kinds_map_to_null)
{
    EXPECT_EQ(cast_uph_shape_base(*first), nullptr);
    EXPECT_EQ(cast_mc(*first), nullptr);
    EXPECT_EQ(cast_geom(*first), nullptr);
    EXPECT_EQ(cast_terrain(*first), nullptr);
    EXPECT_EQ(cast_shape_base_strong(*first), nullptr);
    EXPECT_EQ(cast_uobj(*first), nullptr);
    EXPECT_STREQ(cast_uobj_name(*actor), "superstatic???");
    // The cast picks the object overload, since a bare nullptr names no type.
    EXPECT_STREQ(cast_uobj_name(static_cast<const uobject*>(nullptr)), "superstatic???");
    // This owner is a shape base but not a cnx_geom, so the general lookup finds it while the
    // piece lookup answers null.
    gtl::intrusive_ptr<other_owner> restrictor = new other_owner;
    restrictor->wrap(second);
    EXPECT_EQ(cast_geom(*second), nullptr);
    EXPECT_EQ(cast_shape_base_strong(*second), restrictor.get());
    EXPECT_EQ(cast_uobj(*second), nullptr);
    // The weak-pointer overload answers null for a missing object, where the overloads above give
    // the fallback text.
    EXPECT_EQ(cast_uobj_name(gtl::weak_ptr<uph_shape_base>(restrictor.get())), nullptr);
    // The restrictor dies at the end of this test, before the fixture releases the actor, so the
    // shape must stop pointing at it.
    second->user_data = nullptr;
}

TEST(cnx_geom_pool, the_513th_piece_takes_a_second_chunk_and_released_pieces_come_back_first)
{
    std::vector<cnx_geom*> pieces;
    // The inclusive bound takes one piece more than a chunk holds, which forces the second chunk.
    for (u32 i = 0; i <= cnx_geom::pool_chunk; ++i) {
        pieces.push_back(cnx_geom::allocate());
        ASSERT_NE(pieces.back(), nullptr);
    }
    // Saved first, because release() nulls the slot in the vector.
    cnx_geom* middle = pieces[100];
    cnx_geom::release(pieces[100]);
    cnx_geom* again = cnx_geom::allocate();
    EXPECT_EQ(again, middle);
    EXPECT_EQ(again->material_id, 0);
    EXPECT_EQ(again->owner_object().get(), nullptr);
    // Put back so that the loop below releases this piece exactly once, like the others.
    pieces[100] = again;
    for (cnx_geom*& p : pieces)
        cnx_geom::release(p);
}

// A render model with a skeleton whose model's material table the piece
// reads.
class skinned_model : public urender::model {
public:
    const str_shared& name() const override { return model_name; }
    uskeleton::skeleton* control() override { return &skeleton; }
    str_shared model_name{"skinned"};
    uskeleton::skeleton skeleton;
};

// The lookup tries the owner's current set, then the global list, and answers 0xFFFF when neither
// has the id or no owner's model can be reached.
TEST(cnx_geom_materials, a_piece_takes_its_material_from_the_owners_set_then_the_global_list)
{
    gtl::intrusive_ptr<uskeleton::model_value> description = new uskeleton::model_value;
    description->skeleton = new uskeleton::skeleton_value;
    using entry = uskeleton::mtls<u16>::entry;
    for (entry e : {entry{1, 100}, entry{3, 300}, entry{5, 500}, entry{7, 700}})
        ASSERT_TRUE(description->materials.global.push_back(e));
    uskeleton::mtls<u16>::list set;
    // The entry for 5 holds 0xFFFF, which counts as no material, so that id falls through to the
    // global 500.
    for (entry e : {entry{3, 333}, entry{5, 0xFFFF}})
        ASSERT_TRUE(set.push_back(e));
    ASSERT_TRUE(description->materials.sets.push_back(std::move(set)));
    gtl::intrusive_ptr<skinned_model> model = new skinned_model;
    model->skeleton.model = description;
    gtl::intrusive_ptr<uobject> owner = new uobject;
    owner->model = model;

    cnx_geom* piece = cnx_geom::allocate();
    piece->ref_object(gtl::weak_ptr<uobject>(owner.get()));
    // Taken while the piece is alive, so the last check can ask through it after the release.
    gtl::weak_ptr<cnx_geom> weak(piece);
    // In set 0, id 3 gives 333 instead of the global 300, and id 1 is missing from the set and
    // gives 100. Set 4 does not exist, so id 3 falls back to 300. Id 9 is in neither list and
    // gives 0xFFFF.
    struct material_case {
        u16 id;
        u16 set;
        u16 material;
    } cases[] = {{3, 0, 333}, {5, 0, 500}, {1, 0, 100}, {7, 0, 700}, {3, 4, 300}, {9, 0, 0xFFFF}};
    for (const material_case& c : cases) {
        piece->material_id = c.id;
        model->skeleton.material_set = c.set;
        EXPECT_EQ(geom2gmtrl(weak), c.material) << c.id << " in set " << c.set;
    }
    owner->model = nullptr;
    EXPECT_EQ(geom2gmtrl(weak), 0xFFFF);
    cnx_geom::release(piece);
    EXPECT_EQ(geom2gmtrl(weak), 0xFFFF);
}

TEST(ph_lockable, readers_nest_and_a_writer_waits_for_them)
{
    ph_lockable lock;
    lock.read_lock();
    // Taken twice by the same thread, so one unlock must still leave a reader inside.
    lock.read_lock();
    std::atomic<bool> written{false};
    std::thread writer([&] {
        lock.write_lock();
        written = true;
        lock.write_unlock();
    });
    lock.read_unlock();
    // Gives the writer time to slip through if the lock let it. A correct lock passes however the
    // threads are scheduled, since one read lock is still held.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written);
    lock.read_unlock();
    // Joining first guarantees that the writer has finished before the flag is read again.
    writer.join();
    EXPECT_TRUE(written);
}

} // namespace
