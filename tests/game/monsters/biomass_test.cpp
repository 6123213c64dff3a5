// The large biomass: the target an attack order picks and the attack it
// plays, the order ignored while an attack plays, one reported hit a frame,
// "finish" once at the attack's end, and the references it must not keep:
// a target removed mid-attack and a listener that withdrew.

#include <gtest/gtest.h>

#include "animation/motion/time_tag.h"
#include "game/monsters/biomass/biomass_large.h"
#include "objects/spawning/uobject_t.h"
#include "vEdiroz/engine/cengine.h"

namespace biomass_cases {

using biomass_body = uobject_t<biomass_large, 1, 25>;
using crate_body = uobject_t<centity, 1, 25>;
using object_ref = gtl::weak_ptr<uobject>;

// Counts the calls of an attack listener. The interface's methods are const, so the counters have
// to be mutable.
class heard final : public vs::iaction_biomass_attack {
public:
    void on_finish() const override { ++finished; }
    void on_left_hit() const override { ++left; }
    void on_right_hit() const override { ++right; }

    mutable int finished = 0, left = 0, right = 0;
};

class biomass_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window in which an attack may play or hit. With the biomass at x = 10, the distance
        // limits admit targets from x = 0 to x = 20.
        record.min_distance = -10;
        record.max_distance = 10;
        record.min_yaw = -5;
        record.max_yaw = 5;
        record.hit_tag_left = str_shared("hit_left");
        record.hit_tag_right = str_shared("hit_right");
        biomass->params = &record;
        biomass->xform.c = {10, 0, 0, 1};
    }
    // The caller must keep the returned pointer: the biomass holds its target weakly, so a crate
    // whose last owner goes away is lost to it.
    gtl::intrusive_ptr<crate_body> crate_at(float x, float z = 0)
    {
        gtl::intrusive_ptr<crate_body> crate{new crate_body};
        crate->xform.c = {x, 0, z, 1};
        crate->health = 1;
        return crate;
    }
    // Plays the part of the attack animation reaching a time tag of this name.
    void tag(const char* name)
    {
        uskeleton::time_tag mark;
        mark.name = str_shared(name);
        biomass->on_event(mark, 0, 0);
    }

    biomass_large::static_params record;
    gtl::intrusive_ptr<biomass_body> biomass{new biomass_body};
    heard listener;
};

TEST_F(biomass_fixture, an_order_picks_its_target_by_the_sides_the_candidates_stand_on)
{
    // Between two sides the nearer one does not win: 7 and 12 lie 3 and 2 away from the biomass,
    // yet 7 is picked for its smaller x. On one side the distance to the biomass decides, so of 4
    // and 6 it is 6.
    const struct {
        const char* what;
        float first, second;
        bool two;
        int state;
        float target_x;
    } cases[] = {
        {"one on each side: the one nearer x = 0, a centre attack", 7, 12, true, biomass_large::state_centre_attack, 7},
        {"the same, listed the other way", 12, 7, true, biomass_large::state_centre_attack, 7},
        {"both below: the nearer, a side attack", 4, 6, true, biomass_large::state_side_attack, 6},
        {"both above: the nearer", 14, 12, true, biomass_large::state_side_attack, 12},
        {"one exactly on the biomass's x counts as between", 10, 4, true, biomass_large::state_centre_attack, 4},
        {"a tie on one side: the first", 6, 6, true, biomass_large::state_side_attack, 6},
        {"one candidate: aims at it without an attack", 5, 0, false, biomass_large::state_aiming, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have left an attack playing, during which an order would be ignored.
        biomass->state = biomass_large::state_idle;
        gtl::intrusive_ptr<crate_body> a = crate_at(c.first), b = crate_at(c.second);
        biomass->vs_attack(object_ref(a.get()), c.two ? object_ref(b.get()) : object_ref(), &listener);
        EXPECT_EQ(biomass->state, c.state);
        ASSERT_NE(biomass->attack_target.get(), nullptr);
        EXPECT_FLOAT_EQ(biomass->attack_target.get()->xform.c.x, c.target_x);
        // The sign tells the side: a target at 7 gives 3, one at 12 gives -2.
        EXPECT_FLOAT_EQ(biomass->attack_dist, 10 - c.target_x) << "biomass minus target at the order";
        EXPECT_EQ(biomass->attack_action, &listener);
    }
}

TEST_F(biomass_fixture, a_target_outside_the_window_is_remembered_but_nothing_plays)
{
    // The first crate is 10 - (-1) = 11 away along x, past the limit of 10. The second is only 2
    // away along x, so its z alone has to rule it out.
    const struct {
        const char* what;
        float x, z;
    } cases[] = {
        {"too far along x", -1, 0},
        {"too far to the side", 8, 5.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gtl::intrusive_ptr<crate_body> crate = crate_at(c.x, c.z);
        // The crate at 30 lives only until this statement ends. It stands on the far side and has
        // the larger x, so the other one is picked.
        biomass->vs_attack(object_ref(crate.get()), object_ref(crate_at(30).get()), &listener);
        EXPECT_EQ(biomass->state, biomass_large::state_idle);
        EXPECT_EQ(biomass->attack_target.get(), crate.get());
        EXPECT_EQ(biomass->attack_action, nullptr) << "no listener is kept for an attack not played";
    }
}

TEST_F(biomass_fixture, an_order_while_attacking_is_ignored_and_the_end_reports_finish_once)
{
    gtl::intrusive_ptr<crate_body> near = crate_at(6), far = crate_at(4), other = crate_at(12);
    biomass->vs_attack(object_ref(near.get()), object_ref(far.get()), &listener);
    ASSERT_EQ(biomass->state, biomass_large::state_side_attack);
    // The test is that bit 0x2000 is clear in the update type while the attack plays.
    EXPECT_NE(biomass->update_type() & 0x2000u, 0x2000u) << "kept on the game thread while it holds a listener";

    heard second;
    // If this order were taken, 12 and 4 would lie on both sides and give a centre attack on the
    // crate at 4, so the target, the listener and the state would all differ below.
    biomass->vs_attack(object_ref(other.get()), object_ref(far.get()), &second);
    EXPECT_EQ(biomass->attack_target.get(), near.get());
    EXPECT_EQ(biomass->attack_action, &listener);
    EXPECT_EQ(biomass->state, biomass_large::state_side_attack);

    // Stands in for the animation's end, which returns the biomass to idle, drops the target and
    // tells the listener.
    biomass->on_seq_end(biomass->seq_attack());
    EXPECT_EQ(biomass->state, biomass_large::state_idle);
    EXPECT_EQ(biomass->attack_target.get(), nullptr);
    EXPECT_EQ(listener.finished, 1);
    EXPECT_EQ(second.finished, 0);
}

TEST_F(biomass_fixture, a_hit_tag_reports_one_hit_a_frame_and_only_inside_the_window)
{
    gtl::intrusive_ptr<crate_body> crate = crate_at(6);
    biomass->vs_attack(object_ref(crate.get()), object_ref(crate_at(4).get()), &listener);
    // One hit is allowed per engine frame, so each group of tags below starts with a new frame.
    engine.next_frame();
    tag("hit_left");
    tag("hit_left");
    // The left hit has already used up this frame, so the right one goes unreported although its
    // own tag matches.
    tag("hit_right");
    EXPECT_EQ(listener.left, 1) << "twice in one frame";
    EXPECT_EQ(listener.right, 0) << "one hit a frame, whichever side";

    engine.next_frame();
    tag("something_else");
    tag("hit_right");
    EXPECT_EQ(listener.right, 1) << "another tag does not use up the frame";

    engine.next_frame();
    // Written directly, since no update runs here to measure it again; 11 is just past the limit
    // of 10.
    biomass->attack_dist = 11;
    tag("hit_left");
    EXPECT_EQ(listener.left, 1) << "the target left the window";
}

TEST_F(biomass_fixture, a_target_removed_mid_attack_is_dropped_and_a_withdrawn_listener_hears_nothing)
{
    gtl::intrusive_ptr<crate_body> crate = crate_at(6, 1);
    biomass->vs_attack(object_ref(crate.get()), object_ref(crate_at(4).get()), &listener);
    crate->xform.c.x = 7;
    // The order stored 10 - 6 = 4. Aiming measures the other way round, 7 - 10 = -3, so the sign
    // changes even though the crate is still on the same side.
    biomass->update_params();
    EXPECT_FLOAT_EQ(biomass->attack_dist, -3) << "aiming measures target minus biomass";

    // This was the last owner, so the crate is destroyed and the weak target reads as null from
    // here on.
    crate.reset();
    EXPECT_EQ(biomass->attack_target.get(), nullptr);
    biomass->update_state(16);
    // With no target left, the update keeps the last measured distance.
    EXPECT_FLOAT_EQ(biomass->attack_dist, -3);

    // The biomass holds the listener by plain pointer, so a listener has to withdraw before it is
    // destroyed.
    biomass->forget_listener(&listener);
    EXPECT_EQ(biomass->attack_action, nullptr);
    engine.next_frame();
    tag("hit_left");
    // The attack still ends and returns to idle with neither a target nor a listener left.
    biomass->on_seq_end(biomass->seq_attack());
    EXPECT_EQ(listener.left + listener.finished, 0);
    EXPECT_EQ(biomass->state, biomass_large::state_idle);
}

TEST_F(biomass_fixture, the_default_state_is_taken_once_and_stops_the_aiming)
{
    gtl::intrusive_ptr<crate_body> crate = crate_at(5);
    // A single candidate leads to aiming, with a distance of 10 - 5 = 5 that the checks below
    // expect to stay.
    biomass->vs_attack(object_ref(crate.get()), object_ref(), &listener);
    ASSERT_EQ(biomass->state, biomass_large::state_aiming);
    biomass->vs_default_state();
    EXPECT_EQ(biomass->state, biomass_large::state_default);
    // If the aiming still ran, the update would measure 8 - 10 = -2.
    crate->xform.c.x = 8;
    biomass->update_state(16);
    EXPECT_FLOAT_EQ(biomass->attack_dist, 5) << "the default pose does not follow the target";
    // A second request in the default state must leave it as it is.
    biomass->vs_default_state();
    EXPECT_EQ(biomass->state, biomass_large::state_default);
}

} // namespace biomass_cases
