// The demo player driven as a person drives it: synthetic SDL key and mouse
// events pass the engine's own input manager and the level's input into
// the player's queue, and its frame replays them. W (bound to "forward" by
// the default configuration) walks the player along its heading, the
// release stops it, and a mouse motion turns its head to the right. The
// demo player's torch hangs under it: a tap of F (bound to "wpn_light")
// switches it, a civil mode forbidding the torch puts it out and its end
// lights it again.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "core/u_core.h"
#include "game/world/torchlight.h"
#include "objects/base/cplayer.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/vs/vs_block.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "uRender/lights/light.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

cplayer* level_player()
{
    uobject* object = g_level ? g_level->player() : nullptr;
    return object ? object->dcast_cplayer() : nullptr;
}

void push(SDL_Event& event) { ASSERT_GE(SDL_PushEvent(&event), 0) << SDL_GetError(); }

void key(SDL_Scancode scancode, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    push(event);
}

void mouse_motion(int dx, int dy)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    push(event);
}

class player_keys_demo : public support::demo_engine<&support::write_packed_demo_content> {
protected:
    static void SetUpTestSuite()
    {
        demo_engine::SetUpTestSuite();
        ASSERT_TRUE(support::start_demo_level(8)) << "the demo level did not start";
    }

    // Frames for `ms` of engine time; the player is not in the schedule
    // of the demo (its puppet is), so each frame asks for its update.
    static u32 player_frames(cplayer& player, u32 ms)
    {
        u32 seen = 0;
        const u32 start = engine.timing().engine_time();
        for (int i = 0; i < 2000 && engine.timing().engine_time() - start < ms; ++i) {
            g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
            support::frame();
            seen |= player.state_real;
        }
        return seen;
    }
};

TEST_F(player_keys_demo, w_walks_the_player_and_the_mouse_turns_it)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    mov_control* control = player->physics_body()->controller();
    ASSERT_TRUE(support::frames_until([&] { return control && control->is_initialized(); }, 20000))
        << "the player's body was never built";
    uobject* puppet = g_level->controlled_entity();
    g_level->control_entity(player);
    player->head_angles(0, 0, 0);
    player_frames(*player, 100);
    const _vector start = player->xform.c;

    key(SDL_SCANCODE_W, true);
    support::frame();
    const u32 seen = player_frames(*player, 600);
    EXPECT_NE(player->state_target & player_state::forward, 0u) << "W sets the forward command";
    EXPECT_NE(seen & player_state::forward, 0u) << "and the player walks forward";
    key(SDL_SCANCODE_W, false);
    player_frames(*player, 400);
    EXPECT_EQ(player->state_target & player_state::moving, 0u) << "the release stops it";
    const _vector end = player->xform.c;
    // Yaw 0 looks along +z.
    EXPECT_GT(end.z - start.z, 0.3f) << "from z " << start.z << " to " << end.z;
    EXPECT_LT(std::fabs(end.x - start.x), 0.2f);

    // The look eases in over frames, not time: each motion is followed until
    // the head stands still, however few frames a loaded machine makes.
    const auto settle = [&] {
        player_frames(*player, 200);
        for (int i = 0; i < 200; ++i) {
            const auto was = player->head;
            player_frames(*player, 20);
            if (std::fabs(player->head.x - was.x) < 1e-6f && std::fabs(player->head.y - was.y) < 1e-6f)
                return;
        }
    };
    const float yaw = player->head.y;
    mouse_motion(40, 0);
    settle();
    EXPECT_GT(player->head.y, yaw + 1e-3f) << "a motion to the right turns the head right";
    const float turned = player->head.y;
    mouse_motion(0, -40);
    settle();
    EXPECT_LT(player->head.x, -1e-3f) << "a motion up the screen pitches up";
    EXPECT_NEAR(player->head.y, turned, 1e-4f);

    g_level->control_entity(puppet);
}

TEST_F(player_keys_demo, the_torch_key_and_a_civil_mode_switch_the_players_torch)
{
    cplayer* player = level_player();
    ASSERT_NE(player, nullptr);
    uobject* linked = player->links[cplayer::torch].object.get();
    ASSERT_NE(linked, nullptr) << "the demo player's torch link resolves";
    torchlight* torch = linked->dcast_torchlight();
    ASSERT_NE(torch, nullptr);
    gtl::weak_ptr<uobject> whose;
    EXPECT_TRUE(is_player_torch(torch, &whose));
    EXPECT_EQ(whose.get(), player);
    // The demo's lamp carries no light of its own: the test gives it one.
    if (!torch->light)
        torch->light = new urender::light;
    torch->enable(false);

    uobject* puppet = g_level->controlled_entity();
    g_level->control_entity(player);
    // A tap of the torch key ("wpn_light", bound to F) at the player's key
    // receiver: pressed through SDL, a press and its release stand a frame
    // of the machine's time apart, which on a loaded machine can pass the
    // 300 ms of a hold (the walk and look case covers the way from SDL).
    const auto tap_torch_key = [&] {
        constexpr int wpn_light = 34;
        player->rcv_key_press(wpn_light, SDL_SCANCODE_F, 0, 0);
        player->rcv_key_release(wpn_light, SDL_SCANCODE_F, 0, 0);
        player_frames(*player, 60);
    };
    tap_torch_key();
    EXPECT_TRUE(torch->enabled()) << "a tap of F lights the torch";

    static vs::block script;
    player->set_custom_civil(1, 0, 1, &script, 1);
    player->civil_torch(torch, 1, 0, 1, &script, "civil");
    EXPECT_FALSE(torch->enabled()) << "the civil mode forbids the torch";
    tap_torch_key();
    EXPECT_FALSE(torch->enabled()) << "the key does nothing meanwhile";
    player->set_custom_civil(0, 0, 1, &script, 1);
    player->civil_torch(torch, 0, 1, 1, &script, "civil");
    EXPECT_TRUE(torch->enabled()) << "the mode's end lights it again";
    g_level->control_entity(puppet);
}

} // namespace
