// The human body: its _construct gives a human without a brain the AI
// brain layer and keeps a brain it was given; a hit that lowered the
// health of a living human plays its hit gesture, a dead one's none.

#include <gtest/gtest.h>

#include <memory>

#include "ai/ai_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "objects/base/human.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"

namespace human_cases {

using human_body = uobject_t<net_human, 0, 25>;

class human_npc : public ::testing::Test {
protected:
    void SetUp() override { g_level = &level; }
    void TearDown() override { g_level = nullptr; }

    support::frame_level level;
    gtl::intrusive_ptr<human_body> body{new human_body};
};

TEST_F(human_npc, a_human_without_a_brain_gets_the_ai_brain_layer)
{
    body->_construct();
    ASSERT_NE(body->brain(), nullptr);
    EXPECT_EQ(body->base_brains()->owner(), body.get());
}

TEST_F(human_npc, a_brain_given_before_the_making_is_kept)
{
    auto own = std::make_unique<ai_brain_unit>();
    const ai_brain_unit* given = own.get();
    body->brain(std::move(own));
    body->_construct();
    EXPECT_EQ(body->brain(), given);
}

TEST_F(human_npc, a_hit_on_a_living_human_plays_its_gesture_and_on_a_dead_one_none)
{
    body->_construct();
    hit_info h;
    h.power = 0.3f;
    struct step {
        float health;
        u32 gestures;
        const char* what;
    };
    const step steps[] = {{0.7f, 1, "alive: the gesture"}, {0.4f, 2, "again"}, {-0.2f, 2, "dead: none"}};
    for (const step& s : steps) {
        const float before = body->health;
        body->health = s.health;
        body->on_hit(before, s.health, 0xFFFF, base_npc::hit_from::front, h);
        EXPECT_EQ(body->hit_gestures, s.gestures) << s.what;
    }
}

} // namespace human_cases
