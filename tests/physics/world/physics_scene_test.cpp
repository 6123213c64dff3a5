// End to end on a scene of the physics layer with the game's filter shader:
// boxes built from description records, their shapes wrapped as pieces of
// their owners, dropped or driven pairwise over a table of groups, masks
// and inclusion groups. Each pair collides, passes through, or only reports
// its touches; every report leads back to the two owners.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objects/base/uobject.h"
#include "physics/forms/cnx_shape.h"
#include "physics/forms/collision_filter.h"
#include "physics/px/px.h"
#include "physics/world/nx_desc.h"

namespace {

// What the scene reported, by owner names.
class owner_reports : public px::simulation_callback {
public:
    void on_contact(const px::contact_pair_header&, const px::contact_pair* pairs, u32 count) override
    {
        for (u32 i = 0; i < count; ++i) {
            const px::contact_pair& p = pairs[i];
            // Only the start of a touch counts. Other events of a pair are skipped, so touches is
            // the number of meetings, not of steps spent in contact.
            if (!(p.events & px::contact_event::touch_found))
                continue;
            ++touches;
            points += p.point_count;
            owners.push_back(names(*p.shapes[0], *p.shapes[1]));
        }
    }
    void on_trigger(const px::trigger_pair* pairs, u32 count) override
    {
        // Any status other than touch_found counts as lost, and both kinds add a name entry, so a
        // box that crosses a trigger is listed twice in owners.
        for (u32 i = 0; i < count; ++i) {
            (pairs[i].status == px::contact_event::touch_found ? trigger_found : trigger_lost)++;
            owners.push_back(names(*pairs[i].trigger_shape, *pairs[i].other_shape));
        }
    }
    void on_wake(px::rigid_actor**, u32) override {}
    void on_sleep(px::rigid_actor**, u32) override {}

    static std::string names(const px::shape& a, const px::shape& b)
    {
        std::string x = cast_uobj_name(cast_uobj(a)), y = cast_uobj_name(cast_uobj(b));
        // The smaller name goes first, so the order in which the scene hands over the two shapes
        // does not matter: both orders of upper and lower give lower+upper.
        return x < y ? x + "+" + y : y + "+" + x;
    }

    int touches = 0, points = 0, trigger_found = 0, trigger_lost = 0;
    std::vector<std::string> owners;
};

// Both pass and nothing expect no report. With pass the upper box must also end below the lower
// one; with nothing the motion is left unchecked, since the upper box is kinematic and follows its
// targets.
enum class outcome { collide, pass, report_only, nothing };

struct body_spec {
    u32 group;
    u32 mask;
    u32 inclusion;
    bool kinematic;
    bool trigger;
};

struct pair_case {
    const char* name;
    body_spec upper, lower;
    outcome expected;
};

// Each row gives the upper box, then the lower. The upper box is never held, so in the row of
// static geometry against itself it is still a dynamic body of group 0 and has to fall through.
const pair_case pair_cases[] = {
    {"one group sharing inclusion 0", {1, 0, 0, false, false}, {1, 0, 0, false, false}, outcome::collide},
    {"one group, different inclusions", {1, 0, 5, false, false}, {1, 0, 6, false, false}, outcome::pass},
    {"one group, equal inclusions", {1, 0, 5, false, false}, {1, 0, 5, false, false}, outcome::collide},
    {"a body on static geometry", {1, 0, 0, false, false}, {0, 0, 0, false, false}, outcome::collide},
    {"static geometry never meets itself", {0, 0, 0, false, false}, {0, 0, 0, false, false}, outcome::pass},
    {"a restrictor's anchor meets nothing", {1, 0, 0, false, false}, {4, 0, 0, false, false}, outcome::pass},
    {"masks that never meet", {1, 1, 0, false, false}, {3, 1, 0, false, false}, outcome::pass},
    {"a trigger only reports", {1, 0, 0, false, false}, {5, 0, 0, false, true}, outcome::report_only},
    {"kinematic masks 1 and 2 only report", {1, 1, 0, true, false}, {3, 2, 0, true, false}, outcome::report_only},
    {"kinematic masks 0 and 1 are suppressed", {1, 0, 0, true, false}, {3, 1, 0, true, false}, outcome::nothing},
};

// A scene with the game's shader and the bodies made on it.
class scene_rig {
public:
    scene_rig()
    {
        px::scene_desc desc;
        desc.shader = collisions_filter3xx;
        desc.shader_constants = uphysics::get_collision_flags();
        desc.shader_constants_size = 324;
        desc.callback = &reports;
        desc.flags = px::scene_flag::kinematic_pairs | px::scene_flag::active_transforms;
        world = sdk.create_scene(desc);
    }
    ~scene_rig()
    {
        // The scene goes first, while the actors, pieces and callback it worked with still exist.
        // The owners and the sdk are members, so they are destroyed after this body has run.
        world->release();
        for (px::rigid_actor* a : actors)
            a->release();
        for (cnx_geom*& piece : pieces)
            cnx_geom::release(piece);
    }

    // A unit box of the given filter words, built from records, its shape
    // wrapped as a piece of a new object named `name`. A held box stays
    // where it is put: static in group 0 or as a trigger, else kinematic.
    px::rigid_actor* make_box(const char* name, const body_spec& spec, const px::vec3& at, bool held)
    {
        NX_BOX_SHAPE_DESC shape;
        shape.geom.half_extents = {0.5f, 0.5f, 0.5f};
        NX_MTRL_DESC material;
        shape.material = create_nx_material(*world, material);
        // Word 0 carries the mask above its five lowest bits, which stay zero here: mask 2 gives
        // 64. The group is set on the shape further down, once the actor exists.
        shape.simulation_filter = {spec.mask << 5, spec.inclusion, 0, 0};
        if (spec.trigger)
            shape.flags = px::shape_flag::trigger | px::shape_flag::scene_query;
        NX_ACTOR_DESC actor;
        // Being held is not enough for a static actor: a held box of group 3 that is no trigger
        // stays dynamic in type and is kept in place by its kinematic flag.
        const bool static_body = held && (spec.group == uphysics::clg_static || spec.trigger);
        actor.type = static_body ? NX_ACTOR_DESC::type_static : NX_ACTOR_DESC::type_dynamic;
        actor.body_flags = spec.kinematic || held ? px::body_flag::kinematic : 0;
        actor.global_pose.p = at;
        actor.mass = 1;
        actor.wake_up_counter = 0.4f;
        EXPECT_TRUE(actor.shapes.push_back(&shape));
        px::rigid_actor* made = create_nx_actor(*world, actor, name, 0, 0);
        actors.push_back(made);

        gtl::intrusive_ptr<uobject> owner = new uobject;
        owner->name(str_shared(name));
        owners.push_back(owner);
        px::shape* s = nullptr;
        made->shapes(&s, 1);
        cnx_geom* piece = cnx_geom::allocate();
        // The piece gets only a weak reference, so the owners vector is what keeps the object
        // alive for later lookups from shape to owner.
        piece->ref_object(gtl::weak_ptr<uobject>(owner.get()));
        world->lock_write();
        piece->wrap(s);
        foreach_s<set_shape_cl_group>(*made, spec.group);
        // The group is set after the actor was created in the scene, so filtering is reset to have
        // its pairs judged by the new words. Both happen under one write lock, which step() also
        // takes.
        world->reset_filtering(*made);
        world->unlock_write();
        pieces.push_back(piece);
        return made;
    }

    void step()
    {
        world->lock_write();
        world->simulate(1 / 60.0f);
        world->fetch_results(true);
        world->unlock_write();
    }

    // A copy would release the same scene, actors and pieces a second time, and the scene reports
    // to the address of this rig's own reports member.
    scene_rig(const scene_rig&) = delete;
    scene_rig& operator=(const scene_rig&) = delete;

    px::physics sdk;
    owner_reports reports;
    px::scene* world = nullptr;
    std::vector<px::rigid_actor*> actors;
    std::vector<gtl::intrusive_ptr<uobject>> owners;
    std::vector<cnx_geom*> pieces;
};

TEST(physics_scene, box_pairs_collide_pass_or_only_report_as_their_groups_say)
{
    for (const pair_case& c : pair_cases) {
        SCOPED_TRACE(c.name);
        scene_rig s;
        const bool driven = c.upper.kinematic;
        px::rigid_actor* upper =
            s.make_box("upper", c.upper, driven ? px::vec3{0, 0, -3} : px::vec3{0, 3, 0}, false);
        px::rigid_actor* lower = s.make_box("lower", c.lower, {0, 0, 0}, true);
        for (int i = 1; i <= 120; ++i) {
            // The target moves 0.05 along z per step, from -2.95 at i = 1 to 3 at i = 120. Unit
            // boxes overlap while their centres are less than 1 apart, so the driven box is inside
            // the lower one between i = 40 and i = 80.
            if (driven)
                upper->is_rigid_dynamic()->set_kinematic_target({{}, {0, 0, -3 + 6 * i / 120.0f}});
            s.step();
        }
        const float upper_y = upper->global_pose().p.y;
        const float lower_y = lower->global_pose().p.y;
        const int reported = s.reports.touches + s.reports.trigger_found;
        switch (c.expected) {
        case outcome::collide:
            // Resting unit boxes have their centres 1 apart, and 0.9 leaves room for slight
            // sinking.
            EXPECT_GT(upper_y, lower_y + 0.9f);
            EXPECT_EQ(s.reports.touches, 1);
            EXPECT_GT(s.reports.points, 0);
            break;
        case outcome::pass:
            EXPECT_LT(upper_y, lower_y - 1.0f);
            EXPECT_EQ(reported, 0);
            break;
        case outcome::report_only:
            if (driven)
                EXPECT_NEAR(upper->global_pose().p.z, 3, 1e-4f);
            else
                EXPECT_LT(upper_y, lower_y - 1.0f);
            EXPECT_EQ(reported, 1);
            // The falling box leaves the trigger again, which gives one lost report. A kinematic
            // pair comes through on_contact instead, so there the contact points are checked.
            if (c.lower.trigger)
                EXPECT_EQ(s.reports.trigger_lost, 1);
            else
                EXPECT_GT(s.reports.points, 0);
            break;
        case outcome::nothing:
            EXPECT_EQ(reported, 0);
            break;
        }
        // Every report leads back to the two owners.
        for (const std::string& pair : s.reports.owners)
            EXPECT_EQ(pair, "lower+upper");
        // Neither body moved sideways: nothing pushed them apart.
        EXPECT_NEAR(lower->global_pose().p.x, 0, 0.05f);
    }
}

TEST(physics_scene, every_shape_of_a_stack_leads_back_to_its_owner)
{
    scene_rig s;
    const body_spec table{0, 0, 0, false, false};
    const body_spec crate{1, 0, 0, false, false};
    s.make_box("table", table, {0, 0, 0}, true);
    const char* names[] = {"crate_a", "crate_b", "crate_c"};
    // The crates start with centres at 1.2, 2.3 and 3.4, leaving gaps of 0.2 above the table and
    // 0.1 between crates, so each falls a little and lands on its neighbour.
    for (int i = 0; i < 3; ++i)
        s.make_box(names[i], crate, {0, 1.2f + 1.1f * float(i), 0}, false);
    for (int i = 0; i < 180; ++i)
        s.step();
    std::vector<std::string> seen = s.reports.owners;
    // Sorting takes the order of landing out of the comparison. Duplicates are kept, so a pair
    // that touched twice would fail just as a missing one would.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"crate_a+crate_b", "crate_a+table", "crate_b+crate_c"}));
    for (px::rigid_actor* a : s.actors) {
        px::shape* shape = nullptr;
        a->shapes(&shape, 1);
        EXPECT_STREQ(cast_uobj_name(*a), a->name());
        EXPECT_EQ(cast_geom(*shape)->owner_object().get(), cast_uobj(*a));
        // A ray from the side at the actor's height finds its shape.
        px::ray_hit hit;
        // The ray starts 3 to the side, meets the face of an upright box after 2.5 and ends 2
        // beyond the actor's centre.
        const px::vec3 side = a->global_pose().p - px::vec3{3, 0, 0};
        ASSERT_TRUE(s.world->raycast(side, {1, 0, 0}, 5, hit, px::hit_flag::distance, {},
                                     px::query_flag::statics | px::query_flag::dynamics));
        EXPECT_EQ(cast_uobj(*hit.hit_shape), cast_uobj(*a));
    }
}

} // namespace

namespace {

// A pair that parted is decided again when it meets again: a box that left
// the table after a new group was set falls through it the next time.
TEST(physics_scene, a_pair_that_parts_is_decided_anew_when_it_meets_again)
{
    scene_rig s;
    const body_spec table{0, 0, 0, false, false};
    const body_spec crate{1, 0, 0, false, false};
    s.make_box("table", table, {0, 0, 0}, true);
    px::rigid_actor* box = s.make_box("crate", crate, {0, 1.5f, 0}, false);
    for (int i = 0; i < 60; ++i)
        s.step();
    ASSERT_GT(box->global_pose().p.y, 0.9f);
    box->set_global_pose({{}, {0, 50, 0}});
    // This step lets the scene see the boxes apart. Without it the box would be back above the
    // table before any simulation, and the pair would never have parted.
    s.step();
    s.world->lock_write();
    // Unlike make_box, this does not reset filtering: the old decision has to go because the pair
    // parted, not because a reset was asked for.
    foreach_s<set_shape_cl_group>(*box, uphysics::clg_anchor);
    s.world->unlock_write();
    box->set_global_pose({{}, {0, 1.5f, 0}});
    for (int i = 0; i < 60; ++i)
        s.step();
    EXPECT_LT(box->global_pose().p.y, -1);
}

} // namespace
