// The demo level's entity-event triggers in the real engine, on the statue
// (the level's physics entity): the level's player stands before it, its
// use trigger answers the player's use queries with "take", and the use
// key's press and release (real key events through the engine's input)
// make the trigger's "Begin" and "End" echo; it hears a type-5 hit by the
// player and not a type-3 one, walks the falling health threshold's
// sequence at 0.3, and its death fires the die trigger one game frame
// later.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "demo/demo_use.h"
#include "level/level_writer.h"
#include "objects/base/cplayer.h"
#include "objects/kinds/centity.h"
#include "objects/vs/vs_core.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/triggers/vs_entity_event_triggers.h"

namespace entity_events_demo_cases {

bool write_content(const std::string& root) { return support::write_packed_demo_content(root); }

void press_use(bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_E;
    SDL_PushEvent(&event);
}

centity* statue()
{
    uobject* found = g_entities->e_find(vfx::demo_statue_id).get();
    return found ? found->dcast_centity() : nullptr;
}

// The demo logic's first block of the type.
template <class T>
T* logic_block(const char* type)
{
    uobject* logic = g_entities->e_find(vfx::demo_logic_id).get();
    vs::core* graph = logic ? logic->vs_vs() : nullptr;
    if (!graph)
        return nullptr;
    for (vs::block* each : graph->blocks())
        if (each->block_clsid() == u_identifier(type).value())
            return static_cast<T*>(each);
    return nullptr;
}

class entity_events_demo : public support::demo_engine<&write_content> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::start_demo_level(6)) << "the demo level did not start";
    }
    // The statue takes the hit from the registry's queue, which the frames
    // deliver.
    void hit_statue(u8 type, float power)
    {
        hit_info h;
        h.type = type;
        h.power = power;
        h.initiator = gtl::weak_ptr<uobject>(g_level->player());
        statue()->ph_hit(h);
        support::frames(2);
    }
};

TEST_F(entity_events_demo, the_statue_offers_take_and_hears_the_use_keys_press_and_release)
{
    uobject* object = g_level->player();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    ASSERT_NE(player, nullptr);
    uobject* controlled = g_level->controlled_entity();
    g_level->control_entity(player);
    const vfx::demo_use_report report = vfx::use_demo_statue(*player, support::frame, press_use);
    g_level->control_entity(controlled);
    EXPECT_EQ(report.chosen, "demo_statue");
    EXPECT_EQ(report.action, vfx::demo_use_action);
    EXPECT_EQ(report.used, 1) << "the press begins the use";
    EXPECT_EQ(report.ended, 0);
    EXPECT_EQ(report.used_after_release, 1);
    EXPECT_EQ(report.ended_after_release, 1) << "the release ends it";
}

TEST_F(entity_events_demo, the_statue_hears_the_players_bullets_its_falling_health_and_its_death)
{
    centity* body = statue();
    ASSERT_NE(body, nullptr);
    const int hits = support::logged("demo: statue hit");
    // (Hits below a power of 0.05 are not counted at all.)
    hit_statue(3, 0.1f);
    EXPECT_EQ(support::logged("demo: statue hit"), hits) << "a type-3 hit is not the trigger's";
    hit_statue(hit_info::type_bullet, 0.1f);
    EXPECT_EQ(support::logged("demo: statue hit"), hits + 1);

    // At health 1.0: a hit to 0.5 only steps out, the one to 0.25 steps out
    // and crosses, one to 0.2 only steps out; a "check" at 0.2 crosses.
    body->health = 1.0f;
    struct fall {
        float power;
        int steps, lows;
    };
    const int step0 = support::logged("demo: statue health step"), low0 = support::logged("demo: statue health low");
    for (const fall& each : {fall{0.5f, 1, 0}, fall{0.25f, 2, 1}, fall{0.05f, 3, 1}}) {
        hit_statue(3, each.power);
        EXPECT_EQ(support::logged("demo: statue health step") - step0, each.steps) << "at " << body->health;
        EXPECT_EQ(support::logged("demo: statue health low") - low0, each.lows) << "at " << body->health;
    }
    auto* threshold = logic_block<vs::entity_events::trigger_health_threshold>("triggers/entity/health threshold");
    ASSERT_NE(threshold, nullptr);
    threshold->check();
    support::frames(2);  // the echo acts in the next game frame
    EXPECT_EQ(support::logged("demo: statue health low") - low0, 2) << "a check at 0.2 crosses";

    // The death: the die trigger signals in the game frame after it.
    const int died = support::logged("demo: statue died");
    hit_info h;
    h.type = 3;
    h.power = 1.0f;
    h.initiator = gtl::weak_ptr<uobject>(g_level->player());
    body->ph_hit(h);
    ASSERT_TRUE(support::frames_until([&] { return !body->is_alive(); }, 200));
    EXPECT_EQ(support::logged("demo: statue died"), died) << "not in the frame of the death";
    support::frames(2);
    EXPECT_EQ(support::logged("demo: statue died"), died + 1);
}

} // namespace entity_events_demo_cases
