// Multi-leaf effects: a leaf per particle action within the three drawn
// models, recycling the oldest, stops with and without keep, updates, render
// items and bounds.

#include <gtest/gtest.h>

#include "effect_doubles.h"
#include "objects/base/object_doubles.h"
#include "particle_doubles.h"
#include "objects/effects/u_object_effect_mleaf.h"
#include "objects/scheduler/entity_scheduler.h"

using namespace effect_test;
using particle_test::effect_of;

namespace {

using mleaf = uobject_t<u_object_effect_mleaf, 1, 25>;
using mleaf_ptr = gtl::intrusive_ptr<mleaf>;

// Drives multi-leaf effects directly with play, stop, colour and modifier calls, then reads the
// outcome from the effect's leaves and from what the particle doubles recorded. An action here
// carries just an effect name and flag bits, and its address is what ties it to a leaf, so the
// tests compare pointers. The fixture keeps a reference to each effect it makes and unloads them
// before the base fixture is torn down.
class leaf_action final : public vs::iaction_play_particles {
public:
    leaf_action(const char* effect, u8 bits = 0)
    {
        particles = str_shared(effect);
        flags = bits;
    }
};

class mleaf_effect : public effect_fixture {
protected:
    void TearDown() override
    {
        for (mleaf_ptr& each : objects)
            each->unload_dynamic();
        // The last references are dropped here, before the base fixture takes down what it set up.
        objects.clear();
        effect_fixture::TearDown();
    }
    // The reference stays good when the vector grows, because the vector moves pointers and the
    // object itself stays on the heap.
    mleaf& make_mleaf()
    {
        objects.push_back(new mleaf);
        return *objects.back();
    }
    // Lists the actions in leaf order, so a comparison checks both which leaves are left and their
    // sequence.
    std::vector<const vs::iaction_play_particles*> owners(const mleaf& fx) const
    {
        std::vector<const vs::iaction_play_particles*> out;
        for (const auto& leaf : fx.leaves)
            out.push_back(leaf.action);
        return out;
    }

    // Declared before objects and so destroyed after them, which keeps the render and particle
    // doubles installed for as long as the effects exist.
    particle_test::particle_services services;
    std::vector<mleaf_ptr> objects;
    serializable_vs_callback none;
};

TEST_F(mleaf_effect, the_limit_counts_the_model_and_the_own_particles_and_the_oldest_leaf_is_recycled)
{
    const leaf_action a("smoke"), b("fire"), c("dust"), d("steam");
    // Three models can be drawn in all. A model of the object's own takes one place and its own
    // particles another, so the leaves get 3, 3 - 1 = 2 or 3 - 2 = 1.
    const struct {
        const char* what;
        bool model, own;
        u32 limit;
    } cases[] = {{"bare", false, false, 3}, {"with a model", true, false, 2}, {"model and own particles", true, true, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        mleaf& fx = make_mleaf();
        if (k.model)
            fx.model = new object_test::test_model("lamp");
        if (k.own)
            fx.play_particles(str_shared("glow"), {0, 0, 0}, 0, 0);
        EXPECT_EQ(fx.leaf_limit(), k.limit);
        // Four actions exceed every limit. With a limit of 2, c pushes out a and d pushes out b,
        // which leaves c and d with the newest at the back.
        for (const leaf_action* each : {&a, &b, &c, &d})
            fx.vs_play_particles(each, nullptr, none);
        ASSERT_EQ(fx.leaves.size(), k.limit);
        EXPECT_EQ(fx.leaves.back().action, &d);
        EXPECT_EQ(fx.leaves.back().model->name(), str_shared("steam"));
        EXPECT_TRUE(fx.update_type() & 2u);
        uscheduler_spu::renderstate state;
        fx.update_renderable(state);
        // All three slots are filled in each case: three leaves, a model and two leaves, or a
        // model, the glow and one leaf.
        EXPECT_EQ(state.slots, 3u);
    }
    // The recycled leaf's effect stopped at once.
    mleaf& one = make_mleaf();
    one.model = new object_test::test_model("lamp");
    one.play_particles(str_shared("glow"), {0, 0, 0}, 0, 0);
    one.vs_play_particles(&a, nullptr, none);
    // This reference keeps the first model alive after its leaf is recycled, so that its record
    // can still be read.
    const gtl::intrusive_ptr<urender::model> first = one.leaves[0].model;
    one.vs_play_particles(&b, nullptr, none);
    // One stop with keep 0, which in the double also ends the effect.
    EXPECT_EQ(effect_of(first).stops, std::vector<int>{0});
    EXPECT_EQ(owners(one), std::vector<const vs::iaction_play_particles*>{&b});
}

TEST_F(mleaf_effect, the_same_action_reuses_its_leaf_and_others_go_to_the_effect)
{
    mleaf& fx = make_mleaf();
    const leaf_action a("smoke");
    fx.vs_play_particles(&a, nullptr, none);
    fx.vs_play_particles(&a, nullptr, none);
    EXPECT_EQ(fx.leaves.size(), 1u);
    // The server notes each request for a model, so a single entry proves that the second play
    // asked for none.
    EXPECT_EQ(services.render.made.size(), 1u);  // still running: moved, not restarted

    const leaf_action empty("", vs::iaction_play_particles::flag_local);
    fx.vs_play_particles(&empty, nullptr, none);  // the effect's own slot, with its name
    EXPECT_EQ(fx.leaves.size(), 1u);
    // The action's local flag shows up on the object itself, which tells that the play went there
    // and not to a leaf.
    EXPECT_TRUE(fx.object_flags & uobject_effect::particles_local);
    const leaf_action missing("missing");
    fx.vs_play_particles(&missing, nullptr, none);
    // The server returns null for this name, and a failed play must neither add a leaf nor push
    // out the existing one.
    EXPECT_EQ(owners(fx), std::vector<const vs::iaction_play_particles*>{&a});
}

TEST_F(mleaf_effect, a_kept_leaf_lives_until_its_particles_die_out)
{
    mleaf& fx = make_mleaf();
    const leaf_action a("smoke", vs::iaction_play_particles::flag_keep);
    const leaf_action b("fire");
    fx.vs_play_particles(&a, nullptr, none);
    fx.vs_play_particles(&b, nullptr, none);
    // The keep flag decides: the leaf of a stays while its particles still run, and the leaf of b
    // goes at once.
    fx.vs_stop_particles(&a, none);
    fx.vs_stop_particles(&b, none);
    ASSERT_EQ(owners(fx), std::vector<const vs::iaction_play_particles*>{&a});
    _matrix m = fx.xform;
    fx.update_xform(0, m);
    EXPECT_EQ(fx.leaves.size(), 1u);
    // The double never ends by itself after a kept stop, so the test ends it. The next update then
    // finds it finished and removes the leaf.
    effect_of(fx.leaves[0].model).running = false;
    fx.update_xform(0, m);
    EXPECT_TRUE(fx.leaves.empty());
    // With the last leaf gone the object no longer asks for this kind of update.
    EXPECT_FALSE(fx.update_type() & 2u);
}

TEST_F(mleaf_effect, leaves_are_drawn_and_moved_by_their_placement)
{
    mleaf& fx = make_mleaf();
    // A quarter turn about y at position (3, 4, 5). Its i.x is 0, so a leaf without the rotation
    // can be told apart by an i.x of 1.
    fx.xform = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {3, 4, 5, 1}};
    const leaf_action world("smoke");
    const leaf_action local("fire", vs::iaction_play_particles::flag_local);
    const leaf_action pinned("dust", vs::iaction_play_particles::flag_local |
                                         vs::iaction_play_particles::flag_position_only);
    // The leaves keep this order, so slots 0, 1 and 2 below are world, local and pinned.
    for (const leaf_action* each : {&world, &local, &pinned})
        fx.vs_play_particles(each, nullptr, none);
    _matrix m = fx.xform;
    fx.update_xform(0, m);
    uscheduler_spu::renderstate state;
    fx.update_renderable(state);
    ASSERT_EQ(state.slots, 3u);
    // World particles already hold world positions, so the object's offset of 3 must not be added
    // again.
    EXPECT_EQ(state.xforms[0]->c.x, 0.0f);  // identity
    // Addresses are compared: the local leaf is drawn with the object's own matrix, the pinned one
    // with a matrix kept in its leaf.
    EXPECT_EQ(state.xforms[1], &fx.xform);
    EXPECT_EQ(state.xforms[2], &fx.leaves[2].xform);
    EXPECT_EQ(fx.leaves[2].xform.i.x, 1.0f);  // no rotation
    EXPECT_EQ(fx.leaves[2].xform.c.y, 4.0f);  // the object's position

    fx.force_transform({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {9, 9, 9, 1}}, 0);
    // Column 3 of the first row is the x translation, which has to follow the forced position.
    EXPECT_EQ(effect_of(fx.leaves[0].model).moves.back().transform.m[0][3], 9.0f);
    EXPECT_EQ(effect_of(fx.leaves[1].model).moves.size(), 1u);  // local: not moved
}

TEST_F(mleaf_effect, bounds_colours_and_modifiers_reach_every_leaf)
{
    // Set before the first play, because the server copies both values into a model when it makes
    // it.
    services.render.radius = 7.0f;
    services.render.forced = true;
    mleaf& fx = make_mleaf();
    const leaf_action a("smoke"), b("fire");
    fx.vs_play_particles(&a, nullptr, none);
    fx.vs_play_particles(&b, nullptr, none);
    // Two leaves of radius 7 at the same place still give 7, since extents are merged and not
    // added.
    EXPECT_FLOAT_EQ(fx.radius(), 7.0f);
    _aabb3 box{};
    EXPECT_TRUE(fx.spatial_bounding_box(box));
    EXPECT_EQ(box.max.x, 7.0f);

    fx.vs_particles_color({0, 1, 0, 1});
    class wind final : public vs::iaction_play_particle_modifier {
    public:
        // With no source entity given, the modifier is expected to be bound to the effect object,
        // as checked in the loop below.
        gtl::weak_ptr<uobject> source_entity() const override { return {}; }
    } gust;
    gust.modifier = str_shared("wind");
    fx.vs_play_particle_modifier(&gust, none);
    for (const auto& leaf : fx.leaves) {
        EXPECT_EQ(effect_of(leaf.model).colors.size(), 1u);
        ASSERT_EQ(effect_of(leaf.model).modifiers.size(), 1u);
        EXPECT_EQ(effect_of(leaf.model).modifiers[0].object, &fx);
    }
}

} // namespace
