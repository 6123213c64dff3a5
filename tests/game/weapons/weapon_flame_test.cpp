// The view model's flame through a particle manager of the test's own (the
// renderer hands out particle models; the particle library does not make
// systems yet): started once and kept while a looped flame plays, rewound
// while one of the same name plays, replaced by another name, moved and
// stopped, and drawn with the fire matrix as the one extra model.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/weapons/weapon_hud_item.h"
#include "support/particle_effects.h"

namespace weapon_flame_test {

using support::effect_log;
using support::particle_server;

class flame : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.logs.reserve(8);
        previous = g_render;
        g_render = &server;
        view.fire_matrix = m4f_identity;
        view.fire_matrix.c = {1, 2, 3, 1};
    }
    void TearDown() override { g_render = previous; }

    particle_server server;
    urender::server* previous = nullptr;
    weapon_hud_item view{nullptr};
};

TEST_F(flame, a_looped_flame_is_started_once)
{
    view.on_start_flame_particles(str_shared());
    EXPECT_TRUE(server.made.empty()) << "an empty name starts nothing";
    view.on_start_flame_particles(str_shared("loop_fire"));
    view.on_start_flame_particles(str_shared("loop_fire"));
    ASSERT_EQ(server.made.size(), 1u);
    EXPECT_EQ(server.logs[0].plays, 1);
    EXPECT_EQ(server.logs[0].rewinds, 0);
    EXPECT_FLOAT_EQ(server.logs[0].played_at.m[0][3], 0.0f) << "restricted: simulated at the identity";
}

TEST_F(flame, the_same_flame_playing_is_rewound_and_another_replaces_it)
{
    view.on_start_flame_particles(str_shared("burst"));
    view.on_start_flame_particles(str_shared("burst"));
    ASSERT_EQ(server.made.size(), 1u) << "no second model";
    EXPECT_EQ(server.logs[0].plays, 1);
    EXPECT_EQ(server.logs[0].rewinds, 1);
    EXPECT_FALSE(view.on_start_flame_particles(str_shared("other")))
        << "the base view model replaces a playing flame at once and never asks for a restart";
    ASSERT_EQ(server.made.size(), 2u);
    EXPECT_EQ(server.logs[1].plays, 1);
}

TEST_F(flame, moved_while_playing_drawn_with_the_fire_matrix_and_stopped)
{
    view.on_update_flame_particles(16);
    view.on_start_flame_particles(str_shared("burst"));
    view.on_update_flame_particles(16);
    EXPECT_EQ(server.logs[0].moves, 1);
    EXPECT_EQ(server.logs[0].updates, 1);

    hud_renderstate state;
    view.hud_render(state);
    ASSERT_EQ(state.model_count, 1u);
    EXPECT_EQ(state.models[0], server.made[0].get());
    EXPECT_FLOAT_EQ(state.transforms[0].m[0][3], 1.0f) << "drawn at the fire matrix (transposed)";
    EXPECT_FLOAT_EQ(state.transforms[0].m[2][3], 3.0f);
    EXPECT_FLOAT_EQ(state.transforms[0].m[1][3], 2.0f);

    view.on_stop_flame_particles();
    EXPECT_EQ(server.logs[0].stops, 1);
    hud_renderstate after;
    view.hud_render(after);
    EXPECT_EQ(after.model_count, 0u) << "a stopped flame is not drawn";
    view.on_update_flame_particles(16);
    EXPECT_EQ(server.logs[0].moves, 1);
}

} // namespace weapon_flame_test
