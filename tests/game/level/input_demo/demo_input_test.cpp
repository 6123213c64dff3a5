// The demo level under the real input manager: synthetic SDL key events and
// a virtual pad's d-pad go through the SDL back end into the level, which
// puts them, gated, into the input queue of the active "ANIMSCRIPT" puppet
// it controls.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/u_core.h"
#include "game/game_actions.h"
#include "game/level/clevel.h"
#include "game/level/input_actions.h"
#include "vEdiroz/game/igame.h"
#include "level/level_writer.h"
#include "network/cnet_input.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_server.h"
#include "support/engine_environment.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "support/plain_game.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/input/input.h"
#include "vs_blocks/vs_register.h"

namespace {

using strings = std::vector<std::string>;

// Key and hat events are pushed into SDL, carried by the input manager into the level and read
// back as text from the puppet's queue. SetUp starts SDL, the input manager and the game before it
// loads the map, and TearDown takes them down again. Nothing arrives until update() runs, which
// also empties the queue for the next comparison. The environment is registered during static
// initialisation, so googletest sets it up before the first test, and googletest owns and deletes
// it.
const auto* const s_engine = ::testing::AddGlobalTestEnvironment(new support::engine_environment(support::write_packed_demo_content));

// The event is just queued here and takes effect at the next update(). A failed assertion leaves
// this helper only, and the calling test goes on.
void key(SDL_Scancode scancode, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    ASSERT_GE(SDL_PushEvent(&event), 0) << SDL_GetError();
}

// "kind action key", the action in hexadecimal.
strings records_of(const cnet_input& queue)
{
    strings lines;
    for (const cnet_input::input_record& r : queue.staged_input()) {
        char line[64];
        // The modifiers and the time are left out, so the expected text does not depend on the
        // clock.
        std::snprintf(line, sizeof line, "%u %x %u", r.kind, r.action, r.key);
        lines.push_back(line);
    }
    return lines;
}

class demo_input : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        core.choose_edition();
        // The game registers the script blocks at its start; the demo
        // level's graphs are made of them.
        static const bool blocks = (vs_register(), true);
        (void)blocks;
        uinput::configuration config;
        config.flag0 = 1;
        config.flag1 = 1;
        config.shift_from_keys = 1;
        g_input = uinput::create(&config);
        g_input->set_action_names(game_actions);
        g_input->bind_action(17, input_action::forward);  // kW
        g_input->bind_action(18, input_action::use);      // kE
        g_game = &game;
        g_entities = &registry;
        // The capture starts before the map is loaded, so when no level appears its lines can be
        // reported as the reason.
        support::log_capture log;
        registry.map_setup(vfx::demo_level_name, nullptr);
        if (!g_level)
            for (const std::string& line : log.lines())
                ADD_FAILURE() << line;
        EXPECT_FALSE(log.has("!G menu input")) << "the demo configuration holds the pad delay";
    }
    void TearDown() override
    {
        // The registry is disconnected while the game, the level and the input manager are still
        // there. The input manager is destroyed before the SDL subsystems are closed.
        registry.disconnect();
        g_entities = nullptr;
        g_level = nullptr;
        g_game = nullptr;
        uinput::destroy();
        // Events left in SDL's queue would otherwise be waiting for the next test.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK);
    }

    // One input update: what the level put into the puppet's queue since
    // the last call.
    strings update()
    {
        // The queue pointer is null until the test has found the puppet, so update() must not be
        // called before that. The records are copied first, because the export and the dispatch
        // that follow clear them out.
        g_input->update(nullptr);
        strings got = records_of(*queue);
        queue->netinput_export(0);
        queue->netinput_dispatch(engine.timing().engine_time() + 1000);
        return got;
    }

    support::plain_game game;
    entities_server registry;
    cnet_input* queue = nullptr;
};

TEST_F(demo_input, keys_and_the_pad_reach_the_puppet_through_the_level_gates)
{
    ASSERT_NE(g_level, nullptr);
    ASSERT_NE(g_level->menu_mode_input(), nullptr) << "the game's own level";
    // The cast relies on the check above that this level has a menu input.
    clevel& level = static_cast<clevel&>(*g_level);
    uobject* puppet = registry.e_find(str_shared("demo_puppet")).get();
    ASSERT_NE(puppet, nullptr);
    EXPECT_EQ(level.controlled_entity(), puppet) << "the active puppet takes control";
    uobject* player = registry.e_find(str_shared("demo_player")).get();
    ASSERT_NE(player, nullptr) << "the objects after the puppet load too";
    EXPECT_EQ(level.player(), player) << "the placed player is the level's player";
    queue = puppet->dcast_cnet_input();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(g_input->captured(&level));

    key(SDL_SCANCODE_W, true);
    EXPECT_TRUE(update().empty()) << "before frame 5 a press is lost";
    key(SDL_SCANCODE_W, false);
    EXPECT_TRUE(update().empty()) << "and so is a release";

    // Five frames bring the level just to the point where presses pass.
    for (int i = 0; i < 5; ++i)
        level.on_frame();
    key(SDL_SCANCODE_W, true);
    EXPECT_EQ(update(), (strings{"0 1 17"}));
    key(SDL_SCANCODE_W, false);
    // The key is still down when the update begins, so its hold is recorded ahead of the release.
    EXPECT_EQ(update(), (strings{"2 1 17", "1 1 17"})) << "a hold each update while down";

    // A camera track takes control but allows use.
    level.input_disable = 1;
    level.input_allow = 1;
    key(SDL_SCANCODE_W, true);
    key(SDL_SCANCODE_E, true);
    // Action 23 in hexadecimal is 35, the use action; the press of W made in the same update is
    // dropped.
    EXPECT_EQ(update(), (strings{"0 23 18"})) << "only use passes";
    level.input_allow = 0;
    level.enable_input();
    // Both keys are still down, so their holds come first. Each is then released and pressed again
    // with bit 31 set, which turns 23 into 80000023, key 18 before key 17.
    EXPECT_EQ(update(), (strings{"2 1 17", "2 23 18", "1 80000023 18", "0 80000023 18", "1 80000001 17",
                                 "0 80000001 17"}))
        << "held keys are sent again once the track ends";
    key(SDL_SCANCODE_W, false);
    key(SDL_SCANCODE_E, false);
    // The result is ignored: this call only clears out the two releases.
    update();

    // The pad's d-pad is a key too.
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 6;
    desc.nbuttons = 11;
    desc.nhats = 1;
    desc.name = "Generic X-Box pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    // An axis at 0 is in the middle of its range, so axes 2 and 5 are moved to the low end. The
    // update after that discards whatever the new pad and these moves produced.
    SDL_JoystickSetVirtualAxis(pad, 2, -32768);
    SDL_JoystickSetVirtualAxis(pad, 5, -32768);
    update();
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_UP);
    // Key 257 has no binding in this test, so it is recorded with action 0.
    EXPECT_EQ(update(), (strings{"0 0 257"}));
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_CENTERED);
    EXPECT_EQ(update(), (strings{"2 0 257", "1 0 257"}));
    // The handle is closed before the virtual device behind it is removed.
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
}

} // namespace
