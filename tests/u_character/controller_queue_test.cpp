// The world's queues of movement controls: construction on the physics
// side for controls still alive, and releases held back (and counted by
// the drains) while the control's body lives.

#include <gtest/gtest.h>

#include "physics/world/nx_world.h"
#include "u_character/mov_control_nx.h"

namespace {

class control final : public mov_control_nx {
public:
    explicit control(int& deaths) : m_deaths(deaths) {}
    ~control() override { ++m_deaths; }
    void _setup() override { ++setups; }
    // The body lives for `live_reads` more reads of it: a released
    // controller gives its body back at the manager's commit.
    bool actor_live() const override { return live_reads > 0 && live_reads-- > 0; }

    int setups = 0;
    mutable int live_reads = 0;

private:
    int& m_deaths;
};

struct queue_fixture : ::testing::Test {
    void SetUp() override
    {
        physics_world_create();
        world = physics_world();
    }
    void TearDown() override { physics_world_destroy(); }
    cnxph_world* world = nullptr;
};

TEST_F(queue_fixture, a_queued_construction_runs_only_for_a_control_still_alive)
{
    int deaths = 0;
    gtl::intrusive_ptr<control> kept(new control(deaths));
    world->add_mc_ctor_event(kept.get());
    {
        gtl::intrusive_ptr<control> gone(new control(deaths));
        world->add_mc_ctor_event(gone.get());
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(world->queues_isnt_empty());
    world->update_queues();
    EXPECT_EQ(kept->setups, 1);
    EXPECT_FALSE(world->queues_isnt_empty());
}

TEST_F(queue_fixture, a_release_waits_while_the_body_lives_then_lets_the_control_go)
{
    int deaths = 0;
    control* c = new control(deaths);
    c->live_reads = 3;
    world->add_release_event(c);
    for (int drain = 0; drain < 3; ++drain) {
        world->update_queues();
        EXPECT_TRUE(world->queues_isnt_empty()) << "a held release keeps a drain going";
    }
    EXPECT_EQ(deaths, 0) << "held while its body lives";
    world->update_queues();
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(world->queues_isnt_empty());
}

TEST_F(queue_fixture, a_scene_cleanup_lets_held_controls_go)
{
    int deaths = 0;
    physics_world_load_cur_scene();
    control* c = new control(deaths);
    c->live_reads = 2;
    world->add_release_event(c);
    physics_world_cleanup(true);
    EXPECT_EQ(deaths, 1);
}

} // namespace
