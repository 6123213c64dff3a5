// The parent/child tree: hook order, children order, refused cycles, the
// queued requests, the attach matrices and the attach-point field.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "core/math/constants.h"
#include "object_doubles.h"
#include "objects/base/attachment.h"
#include "objects/base/parent_context.h"
#include "objects/entities/registry_fixture.h"
#include "objects/scheduler/entity_scheduler.h"
#include "support/log_capture.h"
#include "uRender/backend/device/matrix4.h"

namespace {

using object_test::test_model;
using object_test::test_skeleton;
using support::log_capture;

// Records every hook and child-list call, with the object's name.
class hook_recorder : public uobject {
public:
    // Noted before the base call, so the log shows the order in which calls begin, even if
    // uobject::add_child were to call further hooks.
    void add_child(uobject* child, const parent_context& c) override
    {
        note("add_child");
        uobject::add_child(child, c);
    }
    void remove_child(uobject* child, const parent_context& c) override
    {
        note("remove_child");
        uobject::remove_child(child, c);
    }
    // The hook overrides record and do not call uobject's versions. Whatever the default hooks do
    // to flags or scheduling therefore does not happen to a node in these tests, unless a test
    // calls the base hook by its qualified name.
    void on_before_child(const object_ref& p, const parent_context& c) override { hook("on_before_child", p, c); }
    void on_before_independent(const object_ref& p, const parent_context& c) override
    {
        hook("on_before_independent", p, c);
    }
    void on_after_child(const object_ref& p, const parent_context& c) override { hook("on_after_child", p, c); }
    void on_after_independent(const object_ref& p, const parent_context& c) override
    {
        hook("on_after_independent", p, c);
    }
    void on_before_attach(const object_ref& p, const parent_context& c) override { hook("on_before_attach", p, c); }
    void on_after_attach(const object_ref& p, const parent_context& c) override { hook("on_after_attach", p, c); }
    void on_before_detach(const object_ref& p, const parent_context& c) override { hook("on_before_detach", p, c); }
    void on_after_detach(const object_ref& p, const parent_context& c) override { hook("on_after_detach", p, c); }

    // Each hook leaves one entry in bones_seen, one in contexts and one in the log. The child-list
    // calls leave a log entry alone, so the indices of the three lists do not match.
    void hook(const char* what, const object_ref&, const parent_context& c)
    {
        // What the attach changes only after the hooks: still the old values.
        bones_seen.push_back(att_bone_id);
        contexts.push_back(c.kind);
        note(what);
    }
    void note(const char* what) { log->push_back(std::string(name().c_str()) + "." + what); }

    // Points at the fixture's list, so that nodes of one test write into a single sequence and the
    // order between parent and child can be checked. note() dereferences it unchecked; a node made
    // without make() has to be given one first.
    std::vector<std::string>* log = nullptr;
    std::vector<u16> bones_seen;
    std::vector<u8> contexts;
};

using node = uobject_t<hook_recorder, 1, 25>;
using node_ptr = gtl::intrusive_ptr<node>;

// Builds named nodes that share one call log. The log is a member of the fixture, so it outlives
// the nodes, which are locals of the test bodies and may still write to it while they are
// released.
class tree : public ::testing::Test {
protected:
    node_ptr make(const char* name)
    {
        node_ptr n(new node);
        n->name(str_shared(name));
        n->log = &calls;
        return n;
    }
    // A parent with a skeleton of bones "root", "hand" and locator "grip".
    node_ptr make_skeletal(const char* name)
    {
        node_ptr n = make(name);
        // Bones are numbered first and locators follow them, which makes "root" 0, "hand" 1 and
        // "grip" 2. The ids expected in the tests rest on this order.
        n->model = new test_model(name, std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root", "hand"},
                                                                        std::initializer_list<const char*>{"grip"}));
        return n;
    }
    // The scheduler is global: an object registered by one test would otherwise still be known to
    // it when the next test starts.
    void TearDown() override { g_entity_scheduler.destroy(); }

    std::vector<std::string> calls;
};

TEST_F(tree, setting_the_current_parent_again_runs_no_hook)
{
    node_ptr parent = make("p"), child = make("c");
    child->set_parent(parent.get(), parent_context{});
    // Drops the hooks of the first, real change of parent, so that what is left in the log can
    // come from the repeated call alone.
    calls.clear();
    EXPECT_EQ(child->set_parent(parent.get(), parent_context{}).get(), parent.get());
    node_ptr loose = make("l");
    EXPECT_EQ(loose->set_parent({}, parent_context{}).get(), nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST_F(tree, attaching_a_child_of_another_parent_runs_the_hooks_in_order)
{
    node_ptr first = make("a"), second = make_skeletal("b"), child = make("c");
    // With no_bone the attach makes a plain child, which works on a parent without a model. That
    // is why leaving "a" below runs the independent hooks and not the detach hooks.
    child->attach(first.get(), uobject::no_bone, m43f_identity, 0, 0, 0);
    calls.clear();
    child->bones_seen.clear();
    // The translation of a matrix_43T is its fourth column, so this offset moves by (4, 5, 6) and
    // m[2][3] is the 6 checked below.
    const matrix_43T offset = {{{1, 0, 0, 4}, {0, 1, 0, 5}, {0, 0, 1, 6}}};
    second->attach(child.get(), str_shared("hand"), offset, 1, 1, 1);
    const std::vector<std::string> expected = {"c.on_before_independent", "a.remove_child", "c.on_after_independent",
                                               "c.on_before_attach",       "b.add_child",    "c.on_after_attach"};
    EXPECT_EQ(calls, expected);
    // Four hooks ran, two for leaving "a" and two for joining "b", and even on_after_attach still
    // saw the old id. Bone 1 is stored once the last hook has returned, so a hook cannot read the
    // new point from the child.
    EXPECT_EQ(child->bones_seen, (std::vector<u16>{uobject::no_bone, uobject::no_bone, uobject::no_bone,
                                                   uobject::no_bone}));
    // The last context is that of on_after_attach. The point adds to_point, and the three trailing
    // arguments of 1 each add one switch bit.
    EXPECT_EQ(child->contexts.back(), parent_context::to_point | parent_context::switch_0 | parent_context::switch_1 |
                                          parent_context::switch_2);
    EXPECT_EQ(child->att_bone_id, 1);
    EXPECT_EQ(child->att_offset.m[2][3], 6);
    EXPECT_EQ(child->att_bone_name(), str_shared("hand"));

    // Detaching from a point runs the detach hooks; the point is gone after.
    calls.clear();
    // The last argument of 1 reaches the hooks as kind_destroy, which is how they can tell this
    // detach from an ordinary one.
    second->detach(child.get(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"c.on_before_detach", "b.remove_child", "c.on_after_detach"}));
    EXPECT_EQ(child->contexts.back(), parent_context::kind_destroy);
    EXPECT_EQ(child->att_bone_id, uobject::no_bone);
    EXPECT_EQ(child->att_bone_name(), str_shared::empty);
}

TEST_F(tree, attach_points_by_name)
{
    node_ptr skeletal = make_skeletal("body"), bare = make("bare"), child = make("gun");
    log_capture log;
    // An empty name means a plain child with no bone, while a name the skeleton lacks falls back
    // to bone 0 and logs a line. The two must not be confused: 0 is a real bone, and no_bone is
    // the value for none.
    struct {
        const char* point;
        u16 id;
        const char* line;
    } cases[] = {
        {"grip", 2, nullptr},
        {"", uobject::no_bone, nullptr},
        {"tail", 0, "#!G Can't find bone [tail] for [body]. Item [gun] attached to ROOT bone."},
    };
    for (const auto& c : cases) {
        log.clear();
        // The child keeps the same parent from row to row, so the rows also show that attach
        // replaces the id when the parent does not change: 2 becomes no_bone, then 0.
        skeletal->attach(child.get(), str_shared(c.point), m43f_identity, 0, 0, 0);
        EXPECT_EQ(child->parent.get(), skeletal.get()) << c.point;
        EXPECT_EQ(child->att_bone_id, c.id) << c.point;
        EXPECT_EQ(c.line != nullptr, c.line && log.has(c.line)) << c.point;
    }
    bare->attach(child.get(), str_shared("hand"), m43f_identity, 0, 0, 0);
    EXPECT_TRUE(log.has("!G cannot attach to object without model"));
    // The refusal comes before any change to the tree, so the child is still under its earlier
    // parent.
    EXPECT_EQ(child->parent.get(), skeletal.get());
}

TEST_F(tree, removing_a_child_moves_the_last_into_its_place)
{
    node_ptr parent = make("p"), a = make("a"), b = make("b"), c = make("c");
    for (node* child : {a.get(), b.get(), c.get()})
        child->set_parent(parent.get(), parent_context{});
    // Plants an ordinary value, so that the FLT_MAX found at the end must come from the removal
    // and not from the three insertions before it.
    parent->saved_radius = 1;
    // Removal swaps with the last entry: [a, b, c] without a becomes [c, b]. Code that walks the
    // children by index while removing has to allow for an unvisited child landing in the current
    // slot.
    a->set_parent({}, parent_context{});
    ASSERT_EQ(parent->children.size(), 2u);
    EXPECT_EQ(parent->children[0].get(), c.get());
    EXPECT_EQ(parent->children[1].get(), b.get());
    // Every change of the children invalidates the spatial record.
    EXPECT_EQ(parent->saved_radius, FLT_MAX);
}

TEST_F(tree, a_parent_that_would_make_a_cycle_is_refused)
{
    node_ptr top = make("top"), middle = make("middle"), bottom = make("bottom");
    middle->set_parent(top.get(), parent_context{});
    bottom->set_parent(middle.get(), parent_context{});
    log_capture log;
    calls.clear();
    // The rows cover a grandparent put under its grandchild, an object put under itself, and a
    // parent put under its direct child.
    struct {
        node* child;
        node* parent;
    } cases[] = {{top.get(), bottom.get()}, {top.get(), top.get()}, {middle.get(), bottom.get()}};
    for (const auto& c : cases) {
        log.clear();
        // A refused call returns the parent the child already has: null for top, and top for
        // middle.
        EXPECT_EQ(c.child->set_parent(c.parent, parent_context{}).get(), c.child->parent.get());
        EXPECT_TRUE(log.has_error("own ancestor")) << c.child->name().c_str();
        // The attach route has to refuse the same pairs. Its result is judged after the loop, by
        // the empty call log and the unchanged parents.
        c.parent->attach(c.child, str_shared(), m43f_identity, 0, 0, 0);
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(top->parent.get(), nullptr);
    EXPECT_EQ(middle->parent.get(), top.get());
    // The tree is intact: walks over it end.
    top->update_flags();
    EXPECT_EQ(top->update_type_rs(), 0x2000u);
}

TEST_F(tree, leaving_a_parent_makes_a_drawn_root_that_is_scheduled)
{
    node_ptr parent = make("p"), child = make("c");
    child->model = new test_model("c");
    child->object_flags |= object_flag::visible | object_flag::collidable;
    uobject& plain_child = *child;
    // With no log, a hook that reached the recorder would dereference null, so the calls below
    // must stay within uobject's own versions. The qualified names see to that by skipping virtual
    // dispatch.
    child->log = nullptr;
    // The default hooks of uobject, without the recorder's.
    plain_child.uobject::on_before_child(parent.get(), parent_context{});
    EXPECT_EQ(child->object_flags & (object_flag::visible | object_flag::collidable), 0u);
    plain_child.uobject::on_after_independent({}, parent_context{});
    EXPECT_NE(child->object_flags & object_flag::visible, 0u);
    // Becoming a root again brings back visible but not collidable. Both were cleared when the
    // object became a child, so whoever drops it has to restore the collision separately.
    EXPECT_EQ(child->object_flags & object_flag::collidable, 0u);
    EXPECT_TRUE(child->sched_registered.load());
}

// ---- queued requests ------------------------------------------------------------

using requests = registry_test::registry_fixture;

TEST_F(requests, detach_destroy_counts_down_one_frame_more_for_an_attached_child)
{
    // The three targets differ in how they hang: one on bone 0, one as a child without a bone, and
    // one with no parent at all.
    registry_test::object_ptr parent = spawn(400), attached = spawn(401), plain = spawn(402), root = spawn(403);
    parent->model = new test_model("p", std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root"}));
    parent->attach(attached.get(), str_shared("root"), m43f_identity, 0, 0, 0);
    plain->set_parent(parent.get(), parent_context{});
    ASSERT_EQ(attached->att_bone_id, 0);
    EXPECT_TRUE(detach_destroy(attached.get()));
    EXPECT_TRUE(detach_destroy(plain.get()));
    EXPECT_TRUE(detach_destroy(root.get()));
    // The request flag is raised as soon as the request is queued. It is checked before the
    // registry has run its actions, so other code can already see that the object is going away.
    for (uobject* o : {static_cast<uobject*>(attached.get()), static_cast<uobject*>(plain.get()),
                       static_cast<uobject*>(root.get())})
        EXPECT_NE(o->object_flags & object_flag::destroy_requested, 0u);
    // One pass is enough to take both children off the parent, whether or not they hang on a bone.
    registry->perform_deff_actions_serial();
    EXPECT_EQ(attached->parent.get(), nullptr);
    EXPECT_EQ(plain->parent.get(), nullptr);
}

TEST_F(requests, reparenting_a_child_of_another_parent_goes_through_the_root)
{
    registry_test::object_ptr a = spawn(410), b = spawn(411), child = spawn(412);
    child->set_parent(a.get(), parent_context{});
    // The child is still under a here. The request is accepted at once, but the move takes place
    // when the registry performs its queued actions, so the parent is checked after that call.
    ASSERT_TRUE(reparent(child.get(), b.get(), 1));
    registry->perform_deff_actions_serial();
    EXPECT_EQ(child->parent.get(), b.get());
    EXPECT_TRUE(a->children.empty());
    ASSERT_TRUE(attach(child.get(), a.get(), str_shared(), nullptr));
    registry->perform_deff_actions();
    EXPECT_EQ(child->parent.get(), a.get());
    unparent(child.get(), m4f_identity);
    registry->perform_deff_actions_serial();
    EXPECT_EQ(child->parent.get(), nullptr);
}

TEST_F(requests, the_queued_attach_offset)
{
    // Both objects are registered under their ids, because calc_attach_matr gets null object
    // pointers below and has to find them through 421 and 420.
    registry_test::object_ptr parent = spawn(420), child = spawn(421);
    parent->model = new test_model("p", std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root"}));
    parent->xform.c = {10, 0, 0, 1};
    child->xform.c = {12, 3, 0, 1};
    const matrix_43T given = {{{1, 0, 0, 7}, {0, 1, 0, 7}, {0, 0, 1, 7}}};
    struct {
        const char* point;
        const matrix_43T* offset;
        float x, y;
    } cases[] = {
        {"nowhere", &given, 7, 7},  // a given offset is kept even for an unknown point
        {"", nullptr, 0, 0},        // no point: the identity
        {"nowhere", nullptr, 0, 0}, // unknown point: the identity
        {"root", nullptr, 2, 3},    // keeps the child where it is
    };
    for (const auto& c : cases) {
        gtl::weak_ptr<uobject> found;
        matrix_43T out;
        calc_attach_matr(out, found, 421, nullptr, 420, nullptr, str_shared(c.point), c.offset);
        EXPECT_FLOAT_EQ(out.m[0][3], c.x) << c.point;
        EXPECT_FLOAT_EQ(out.m[1][3], c.y) << c.point;
        // The child is looked up where its own transform could matter, that is with a named point
        // and no given offset. The unknown point counts too, although its offset ends up as the
        // identity.
        if (!c.offset && c.point[0]) {
            EXPECT_EQ(found.get(), child.get()) << c.point;
        }
    }
}

// ---- matrices -----------------------------------------------------------------------

_matrix rotation_y(float angle, float s)
{
    // The scale is folded into sine and cosine, so each of the three axis rows has length s. The
    // translation (1, 2, 3) is not scaled.
    const float c = std::cos(angle) * s, n = std::sin(angle) * s;
    return {{c, 0, -n, 0}, {0, s, 0, 0}, {n, 0, c, 0}, {1, 2, 3, 1}};
}

void expect_matrix_near(const _matrix& a, const _matrix& b)
{
    // Reads the matrix as 16 floats in a row, which relies on i, j, k and c lying next to each
    // other with four floats each. A failure that prints 13 is therefore c.y.
    const float* x = &a.i.x;
    const float* y = &b.i.x;
    for (int n = 0; n < 16; ++n)
        EXPECT_NEAR(x[n], y[n], 1e-4f) << n;
}

TEST(attach_matrix, a_scaled_parent_passes_on_no_scale)
{
    test_skeleton bones({"root"});
    const matrix_43T offset = {{{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    _matrix out;
    EXPECT_EQ(calc_att_matrix(out, nullptr, rotation_y(0.5f, 2), 0, &bones, 0, offset, nullptr, nullptr), 1);
    for (const _vector* row : {&out.i, &out.j, &out.k})
        EXPECT_NEAR(row->x * row->x + row->y * row->y + row->z * row->z, 1.0f, 1e-4f);
    // The position still follows the scaled parent.
    const _matrix unit = urender::mul(urender::from_43T(offset), rotation_y(0.5f, 2));
    EXPECT_NEAR(out.c.x, unit.c.x, 1e-4f);

    const _vec3<float> own_scale = {3, 3, 3};
    calc_att_matrix(out, &own_scale, rotation_y(0.5f, 1), 0, &bones, 0, offset, nullptr, nullptr);
    // A turn about y leaves the j row at (0, 1, 0), so j.y shows the child's own scale directly.
    EXPECT_NEAR(out.j.y, 3.0f, 1e-4f);
}

TEST_F(tree, an_attach_points_world_matrix_is_its_point_on_the_objects_transform)
{
    node_ptr body = make_skeletal("body");
    body->xform = m4f_identity;
    body->xform.c = {5, 0, 0, 1};
    // Moves the bone "hand" one unit up; "grip" keeps its point at the origin. The differing
    // heights, 1 and 0, show which point was used.
    static_cast<test_model*>(body->model.get())->bones()->points[1] = {{{1, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 0}}};
    _matrix out;
    ASSERT_TRUE(attp_world_matrix(body.get(), 1, out)) << "the bone \"hand\"";
    EXPECT_FLOAT_EQ(out.c.x, 5);
    EXPECT_FLOAT_EQ(out.c.y, 1);
    ASSERT_TRUE(attp_world_matrix(body.get(), 2, out)) << "the locator \"grip\"";
    EXPECT_FLOAT_EQ(out.c.y, 0);

    // Plants a position that none of the points gives, so that a write by one of the refused calls
    // would show.
    out.c = {7, 7, 7, 1};
    node_ptr plain = make("plain");
    EXPECT_FALSE(attp_world_matrix(body.get(), 3, out)) << "past the skeleton's points";
    EXPECT_FALSE(attp_world_matrix(body.get(), uobject::no_bone, out)) << "no point";
    EXPECT_FALSE(attp_world_matrix(plain.get(), 0, out)) << "no skeleton";
    EXPECT_FALSE(attp_world_matrix(nullptr, 0, out));
    EXPECT_FLOAT_EQ(out.c.x, 7) << "a refused point leaves the matrix alone";
}

TEST(attach_matrix, a_pending_delta_moves_the_child_and_its_offset)
{
    test_skeleton bones({"root"});
    bones.points[0] = {{{1, 0, 0, 0}, {0, 1, 0, 5}, {0, 0, 1, 0}}};
    matrix_43T offset = m43f_identity;
    _vector delta = {1, 0, 0, 0};
    _matrix out;
    // The offset is passed both as input and as the place for the new one. The delta of 1 along x
    // is moved into it and then cleared, so that a second call does not apply the same step again.
    calc_att_matrix(out, nullptr, m4f_identity, 0, &bones, 0, offset, &offset, &delta);
    EXPECT_FLOAT_EQ(out.c.x, 1);
    EXPECT_FLOAT_EQ(out.c.y, 5);
    EXPECT_EQ(delta.x, 0);
    EXPECT_NEAR(offset.m[0][3], 1, 1e-5f);
    _matrix again;
    // Without a delta the stored offset alone must give the same matrix, bone height 5 and x 1
    // included.
    calc_att_matrix(again, nullptr, m4f_identity, 0, &bones, 0, offset, nullptr, nullptr);
    expect_matrix_near(again, out);
}

TEST(attach_matrix, the_offset_keeps_the_child_in_place)
{
    const _matrix parent = rotation_y(0.7f, 1);
    const _matrix point = urender::from_43T({{{1, 0, 0, 0.5f}, {0, 1, 0, 1}, {0, 0, 1, 0}}});
    const _matrix child = rotation_y(-0.2f, 1);
    _matrix offset;
    calc_att_offset(offset, parent, point, child, 1);
    // Matrices apply from left to right: the offset first, then the point, then the parent. The
    // offset is thus the child's matrix times the inverse of point * parent.
    expect_matrix_near(urender::mul(offset, urender::mul(point, parent)), child);
}

TEST(attach_matrix, a_singular_point_gives_the_identity_offset)
{
    log_capture log;
    _matrix flat = m4f_identity;
    // A zero row makes the determinant 0, so there is no inverse. The result falls back to the
    // identity with a logged error, and no infinities reach the child's transform.
    flat.k = {0, 0, 0, 0};
    _matrix offset;
    calc_att_offset(offset, m4f_identity, flat, rotation_y(0.3f, 1), 1);
    expect_matrix_near(offset, m4f_identity);
    EXPECT_TRUE(log.has_error("cannot be inverted"));
}

// ---- the attach-point field -------------------------------------------------------------

TEST(attach_point_field, names_round_trip_as_codes)
{
    test_skeleton bones({"root", "hand"}, {"grip"});
    const str_shared known("hand");
    const str_shared unknown_text("spine_never_docked_elsewhere");
    const u32 unknown_code = unknown_text.crc();
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        // The inner block ends the writer's life before the storage is read, so that nothing is
        // left pending in it.
        u_archive_ptr out = create_u_archive_stream(storage, 0x34);
        save_attp(*out, "a", known);
        save_attp(*out, "b", str_shared());
        save_attp(*out, "c", 2, bones.model.get());
        save_attp(*out, "d", uobject::no_bone, bones.model.get());
        // An id means nothing without the skeleton that numbers it, so with no model the field
        // gets the code for no point, even though the id is 1.
        save_attp(*out, "e", 1, nullptr);
        out->w_u32(0, "f", "u32", unknown_code + 1);
    }
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(storage->begin(), s32(storage->size())));
    u_archive_ptr raw = create_u_archive_stream(reader);
    // Braced initialisers run from left to right, so these reads happen in the order in which the
    // fields were written. Arguments of a function call would give no such guarantee.
    const u32 codes[5] = {raw->r_u32(0, "a"), raw->r_u32(0, "b"), raw->r_u32(0, "c"), raw->r_u32(0, "d"),
                          raw->r_u32(0, "e")};
    EXPECT_EQ(codes[0], known.crc());
    EXPECT_EQ(codes[1], 0xFFFFFFFFu);
    EXPECT_EQ(codes[2], str_shared("grip").crc());
    EXPECT_EQ(codes[3], 0xFFFFFFFFu);
    EXPECT_EQ(codes[4], 0xFFFFFFFFu);

    // The first reader has already moved past the fields, so the second pass starts with a new one
    // on the same storage.
    reader = new vfs::ireader(storage->begin(), s32(storage->size()));
    u_archive_ptr in = create_u_archive_stream(reader);
    EXPECT_EQ(load_attp(*in, "a"), known);
    EXPECT_EQ(load_attp(*in, "b"), str_shared::empty);
    EXPECT_EQ(load_attp(*in, "c", bones.model.get()), 2);
    EXPECT_EQ(load_attp(*in, "d", bones.model.get()), uobject::no_bone);
    EXPECT_EQ(load_attp(*in, "e", nullptr), uobject::no_bone);
    // The stored code is one more than that of a string the test holds. A code that belongs to no
    // known string loads as an empty name.
    EXPECT_EQ(load_attp(*in, "f").size(), 0u);
}

} // namespace
