// The effect object's own particles: playing, keeping and replacing the
// particle model, its placement, stopping, bounds, render items and the
// script particle actions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effect_doubles.h"
#include "vEdiroz/level/igame_level.h"
#include "particle_doubles.h"
#include "objects/scheduler/entity_scheduler.h"
#include "support/level_doubles.h"
#include "uRender/backend/device/matrix4.h"

using namespace effect_test;
using particle_test::effect_of;

namespace {

bool same(const matrix_43T& a, const matrix_43T& b)
{
    // The tolerance is absolute and applies to each of the twelve elements, position included.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-5f)
                return false;
    return true;
}

// Turned a quarter about y, scaled by 2, 3 and 4, at (10, 20, 30).
_matrix turned_and_scaled()
{
    // Each row is where one axis goes: x becomes (0, 0, -2), of length 2, and z becomes (4, 0, 0),
    // of length 4. Three different scales make a mixed-up axis visible.
    return {{0, 0, -2, 0}, {0, 3, 0, 0}, {4, 0, 0, 0}, {10, 20, 30, 1}};
}

const _matrix identity4 = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

class particle_action final : public vs::iaction_play_particles {
public:
    particle_action(const char* effect, u8 bits)
    {
        particles = str_shared(effect);
        flags = bits;
    }
};

// Until a test sets named, the source entity is an empty reference; the modifier then applies to
// the effect that runs the action.
class modifier_action final : public vs::iaction_play_particle_modifier {
public:
    gtl::weak_ptr<uobject> source_entity() const override { return named; }
    gtl::weak_ptr<uobject> named;
};

// A level that records the free effects it is asked to play.
class particle_level final : public support::level_double {
public:
    // Keeps only the name and the place, at the same index in both lists.
    void play_particles(const matrix_43T& where, const _vec3<float>&, const str_shared& effect,
                        const gtl::weak_ptr<uobject>&, const str_shared&, u32) override
    {
        played.push_back(effect.c_str());
        places.push_back(where);
    }
    std::vector<std::string> played;
    std::vector<matrix_43T> places;
};

class effect_particles : public effect_fixture {
protected:
    // Constructed before SetUp() and destroyed after TearDown(), so it outlives the effects, which
    // TearDown() releases.
    particle_test::particle_services services;
};

TEST_F(effect_particles, a_running_effect_of_the_same_name_is_moved_not_restarted)
{
    effect& fx = make();
    fx.xform = turned_and_scaled();
    // The last two arguments are the local and position-only switches; both zero places the
    // particles in the world by the object's full transform.
    fx.play_particles(str_shared("smoke"), {1, 2, 3}, 0, 0);
    ASSERT_TRUE(fx.particles_model);
    EXPECT_TRUE(fx.object_flags & object_flag::visible);
    particle_test::test_effect& first = effect_of(fx.particles_model);
    ASSERT_EQ(first.plays.size(), 1u);
    EXPECT_TRUE(same(first.plays[0].transform, urender::to_43T(fx.xform)));
    EXPECT_EQ(first.plays[0].velocity.y, 2.0f);
    const urender::model* running = fx.particles_model.get();

    // Same name and still running: the model stays, and the call arrives as one move and an update
    // by 0 instead of a second play.
    fx.play_particles(str_shared("smoke"), {0, 0, 0}, 0, 0);
    EXPECT_EQ(fx.particles_model.get(), running);
    EXPECT_EQ(first.plays.size(), 1u);
    EXPECT_EQ(first.moves.size(), 1u);
    EXPECT_EQ(first.updates, std::vector<int>{0});

    // The first row replaces running "smoke" by another name. The second asks for "fire" while
    // "fire" is already there but stopping, so a matching name alone is not enough to keep a
    // model. The rows depend on this order.
    const struct {
        const char* what;
        const char* name;
        bool stop_first;
    } replacements[] = {{"another name", "fire", false}, {"a stopping effect", "fire", true}};
    for (const auto& r : replacements) {
        SCOPED_TRACE(r.what);
        if (r.stop_first)
            fx.stop_particles(1);
        const urender::model* before = fx.particles_model.get();
        fx.play_particles(str_shared(r.name), {0, 0, 0}, 0, 0);
        EXPECT_NE(fx.particles_model.get(), before);
        EXPECT_EQ(effect_of(fx.particles_model).plays.size(), 1u);
    }
    EXPECT_EQ(fx.particles, str_shared("fire"));

    // An unknown effect leaves no model; an empty name replays the last one.
    fx.stop_particles(0);
    fx.play_particles(str_shared("missing"), {0, 0, 0}, 0, 0);
    EXPECT_FALSE(fx.particles_model);
    // Sets the name directly, so the start-up call has a known effect to play.
    fx.particles = str_shared("smoke");
    fx.play_startup_particles();
    EXPECT_EQ(services.render.made.back(), "smoke");
}

TEST_F(effect_particles, placement_follows_the_local_and_position_only_switches)
{
    const _matrix m = turned_and_scaled();
    // Position only: the rotation and scale rows become identity and the fourth row, (10, 20, 30),
    // stays.
    const _matrix at_position = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, m.c};
    // World particles take the placement in their transform and a scale of 1. Local ones get an
    // identity transform, and the object's scale is passed separately, read from the row lengths
    // 2, 3 and 4. Only the last row also changes the object's own matrix.
    const struct {
        const char* what;
        int local, position_only;
        _matrix transform;
        _vec3<float> scale;
        bool object_loses_rotation;
    } cases[] = {
        {"world", 0, 0, m, {1, 1, 1}, false},
        {"world, position only", 0, 1, at_position, {1, 1, 1}, false},
        {"local", 1, 0, identity4, {2, 3, 4}, false},
        {"local, position only", 1, 1, identity4, {2, 3, 4}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uobject_effect::model_ref model;
        // These functions are static and work on a model reference and a matrix, so no effect
        // object is needed here.
        uobject_effect::particles_play(model, str_shared("smoke"), {0, 0, 0}, c.local, c.position_only, m);
        ASSERT_TRUE(model);
        EXPECT_TRUE(same(effect_of(model).plays[0].transform, urender::to_43T(c.transform)));

        // A copy, because the update may rewrite the matrix it is given and m must stay intact for
        // the later rows.
        _matrix object = m;
        EXPECT_TRUE(uobject_effect::particles_update(model, object, c.local, c.position_only, object, {0, 0, 1, 0}, 1));
        const particle_test::test_effect::placed& moved = effect_of(model).moves.back();
        EXPECT_TRUE(same(moved.transform, urender::to_43T(c.transform)));
        EXPECT_NEAR(moved.scale.x, c.scale.x, 1e-5f);
        EXPECT_NEAR(moved.scale.z, c.scale.z, 1e-5f);
        EXPECT_EQ(moved.velocity.z, 1.0f);
        EXPECT_EQ(effect_of(model).updates.back(), 1);
        // In the last case the matrix loses its scale together with its rotation and keeps only
        // the position.
        EXPECT_TRUE(same(urender::to_43T(object), urender::to_43T(c.object_loses_rotation ? at_position : m)));
    }
}

TEST_F(effect_particles, stopping_keeps_or_releases_the_model_and_cancels_pending_start_up_particles)
{
    effect& fx = make();
    fx.play_particles(str_shared("smoke"), {0, 0, 0}, 0, 0);
    // An argument of 1 stops the effect but keeps its model, so live particles can die out; 0,
    // used further down, drops the model at once.
    fx.stop_particles(1);
    ASSERT_TRUE(fx.particles_model);
    particle_test::test_effect& kept = effect_of(fx.particles_model);
    EXPECT_EQ(kept.stops, std::vector<int>{1});
    // The particles die out: the next transform step lets the model go.
    _matrix m = fx.xform;
    // The effect still counts as running, so this step must not release the model.
    fx.update_xform(0, m);
    EXPECT_TRUE(fx.particles_model);
    // The reference into the model is last used here; the next step releases the model.
    kept.running = false;
    fx.update_xform(0, m);
    EXPECT_FALSE(fx.particles_model);

    fx.play_particles(str_shared("smoke"), {0, 0, 0}, 0, 0);
    fx.stop_particles(0);
    EXPECT_FALSE(fx.particles_model);
    // With no model there is nothing to stop, and the result is false.
    EXPECT_FALSE(uobject_effect::particles_stop(fx.particles_model, 1));

    // Before the start-up particles ran, a stop takes them off the game's list.
    game.frame_callbacks.add(serializable_callback(static_cast<uobject*>(&fx), serializable_callback::mark_object,
                                             &uobject_effect::effect_call<&uobject_effect::play_startup_particles>));
    // There is no model at this point, yet the call still has to remove the queued start-up
    // callback.
    fx.stop_particles(0);
    game.frame_callbacks.process();
    // The two models come from the two plays above. Had the callback stayed queued, process()
    // would have made a third.
    EXPECT_TRUE(services.render.made.size() == 2u);
}

TEST_F(effect_particles, a_forced_box_widens_the_bounding_box_and_an_unforced_one_the_aabb)
{
    for (const bool forced : {true, false}) {
        SCOPED_TRACE(forced ? "forced" : "unforced");
        services.render.forced = forced;
        services.render.radius = 5.0f;
        // Both effects live until TearDown(), so each round uses its own id.
        effect& fx = make(u16(forced ? 310 : 311));
        // Placed far from the origin so that the expected 5 can only come from the model's box: a
        // box moved along with the object would reach 105.
        fx.xform.c = {100, 0, 0, 1};
        fx.play_particles(str_shared("smoke"), {0, 0, 0}, 0, 0);
        _aabb3 box{};
        // Without a model the object has no box of its own.
        EXPECT_EQ(fx.spatial_bounding_box(box), forced);
        if (forced) {
            EXPECT_EQ(box.max.x, 5.0f);  // the model's world box, as stored
        }
        // The aabb holds the effect either way: a forced box through the
        // bounding box, an unforced one merged on its own.
        _aabb3 all = {{1e9f, 1e9f, 1e9f, 0}, {-1e9f, -1e9f, -1e9f, 0}};
        EXPECT_TRUE(fx.spatial_aabb(all, nullptr, nullptr));
        EXPECT_EQ(all.max.x, 5.0f);
        EXPECT_FLOAT_EQ(fx.radius(), 5.0f);
    }
}

TEST_F(effect_particles, a_local_box_is_carried_into_the_world)
{
    services.render.radius = 1.0f;
    uobject_effect::model_ref model;
    const _matrix m = turned_and_scaled();
    uobject_effect::particles_play(model, str_shared("smoke"), {0, 0, 0}, 1, 0, m);
    _aabb3 box{};
    ASSERT_TRUE(uobject_effect::particles_aabb(box, model, 1, 0, m));
    // The box of radius 1 is carried to (10, 20, 30): 10 - 1 = 9 here and 30 + 1 = 31 below. The
    // matrix scale does not widen it; with the scale, the minimum x would be 10 - 4 = 6.
    EXPECT_FLOAT_EQ(box.min.x, 9.0f);
    EXPECT_FLOAT_EQ(box.max.z, 31.0f);
    // Without a model there is no box, and the result is false.
    EXPECT_FALSE(uobject_effect::particles_aabb(box, uobject_effect::model_ref(), 1, 0, m));
}

TEST_F(effect_particles, the_render_item_and_a_forced_transform_follow_the_placement)
{
    effect& fx = make();
    fx.play_particles(str_shared("smoke"), {0, 0, 0}, 1, 0);
    uscheduler_spu::renderstate local;
    fx.update_renderable(local);
    ASSERT_EQ(local.slots, 1u);
    // Compares addresses: a local effect is drawn with the object's own matrix, so the item
    // follows later changes to it.
    EXPECT_EQ(local.xforms[0], &fx.xform);

    fx.play_particles(str_shared("fire"), {0, 0, 0}, 0, 1);
    uscheduler_spu::renderstate world;
    fx.update_renderable(world);
    ASSERT_EQ(world.slots, 1u);
    // World particles already carry their placement, so the item's matrix is identity; the
    // object's matrix would place them twice.
    EXPECT_TRUE(same(urender::to_43T(*world.xforms[0]), urender::to_43T(identity4)));

    _matrix moved = turned_and_scaled();
    // The running effect was played with position only, so the forced transform reaches it without
    // rotation or scale.
    fx.force_transform(moved, 0);
    const _matrix at_position = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, moved.c};
    ASSERT_FALSE(effect_of(fx.particles_model).moves.empty());
    EXPECT_TRUE(same(effect_of(fx.particles_model).moves.back().transform, urender::to_43T(at_position)));
}

TEST_F(effect_particles, script_actions_play_own_or_free_effects_modifiers_and_colours)
{
    particle_level level;
    // The level is a local object, so the global is cleared again at the end of the test.
    g_level = &level;
    effect& fx = make();
    const serializable_vs_callback none;

    const particle_action own("smoke", vs::iaction_play_particles::flag_local);
    fx.vs_play_particles(&own, nullptr, none);
    ASSERT_TRUE(fx.particles_model);
    // The action's local flag ends up in the object's flags.
    EXPECT_TRUE(fx.object_flags & uobject_effect::particles_local);

    // Free effects go to the level; the extended entries only take free ones.
    const particle_action free_one("sparks", vs::iaction_play_particles::flag_free);
    fx.vs_play_particles(&free_one, nullptr, none);
    // This action is not a free one, so the extended entry ignores it: the level hears nothing and
    // no second model is made.
    fx.vs_play_particles_ex(&own, nullptr, none);
    fx.vs_play_particles_ex(&free_one, nullptr, none);
    // One entry from the plain call and one from the extended call. The only model made is the
    // effect's own.
    EXPECT_EQ(level.played, (std::vector<std::string>{"sparks", "sparks"}));
    EXPECT_EQ(services.render.made.size(), 1u);

    modifier_action wind;
    wind.modifier = str_shared("wind");
    wind.name = str_shared("gust");
    fx.vs_play_particle_modifier(&wind, none);
    effect& other = make(301);
    // From here on the action names another object, which must reach the modifier call in place of
    // fx.
    wind.named = uobject::object_ref(&other);
    fx.vs_stop_particle_modifier(&wind, none);
    modifier_action unknown;
    unknown.modifier = str_shared("missing");
    // A modifier without a definition is dropped, so the count below stays at two.
    fx.vs_play_particle_modifier(&unknown, none);
    const auto& calls = effect_of(fx.particles_model).modifiers;
    ASSERT_EQ(calls.size(), 2u);
    // Playing a modifier arrives as an append, and stopping it as the same kind of call with
    // append false.
    EXPECT_TRUE(calls[0].append);
    EXPECT_EQ(calls[0].object, &fx);
    EXPECT_EQ(calls[0].name, "gust");
    EXPECT_EQ(calls[0].definition, services.manager.definition());
    EXPECT_FALSE(calls[1].append);
    EXPECT_EQ(calls[1].object, &other);

    fx.vs_particles_color({1, 0, 0, 1});
    EXPECT_EQ(effect_of(fx.particles_model).colors.size(), 1u);

    // The keep flag makes the stop leave the model in place; own lacks it, so the second stop
    // releases the model at once.
    const particle_action keep("", vs::iaction_play_particles::flag_keep);
    fx.vs_stop_particles(&keep, none);
    EXPECT_TRUE(fx.particles_model);
    fx.vs_stop_particles(&own, none);
    EXPECT_FALSE(fx.particles_model);
    g_level = nullptr;
}

} // namespace
