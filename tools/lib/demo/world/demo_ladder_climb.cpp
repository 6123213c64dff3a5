#include "demo/world/demo_ladder_climb.h"

#include <cstdio>
#include <string>
#include <numbers>

#include "core/math/matrix.h"
#include "demo/world/player_frames.h"
#include "game/items/inventory_player.h"
#include "game/weapons/weapon.h"
#include "game/world/ladder.h"
#include "level/demo/demo_ladder.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"

namespace vfx {

namespace {

constexpr int climb_frame_limit = 1500;
// Frames for the zone's report (it comes some frames after the player
// entered) or the link after the tap.
constexpr int climb_zone_frames = 60;
constexpr float climb_half_turn = std::numbers::pi_v<float> / 2;

class event_log final : public ladder_listener {
public:
    void ladder_event(uobject*, u8 event) override { events.push_back(event); }
    bool heard(u8 event) const
    {
        for (u8 each : events)
            if (each == event)
                return true;
        return false;
    }
    std::vector<u8> events;
};

::ladder* demo_ladder_object()
{
    uobject* found = g_entities ? g_entities->e_find(str_shared(demo_ladder_name)).get() : nullptr;
    return found ? found->dcast_ladder() : nullptr;
}

// Holds `key` until `done`; false when it never was.
template <class Done>
bool hold_until(cplayer& player, void (*frame)(), climb_press press, climb_key key, Done done, int* frames = nullptr)
{
    press(key, true);
    const int took = player_frames_until(player, frame, climb_frame_limit, done);
    press(key, false);
    player_step(player, frame);
    if (frames)
        *frames = took;
    return took >= 0;
}

// The hands' state when busy: the current state's hand item, action,
// devices and one-shots, the target state's item and action, both civil
// stacks' depths and whether the held firearm is busy.
std::string hands_state(const cplayer& player)
{
    if (player.can_be_attached())
        return "free";
    const ::inventory* carried = player.player_inventory();
    const inventory_player* hands = carried ? carried->dcast_inventory_player() : nullptr;
    if (!hands)
        return "busy";
    const inventory_player::inventory_state &now = hands->state(), &target = hands->target_state();
    inventory_item* held = carried->active_item(0, 0, 0);
    uobject* object = held ? held->item_object() : nullptr;
    const weapon* gun = object ? object->dcast_weapon() : nullptr;
    char line[256];
    std::snprintf(line, sizeof line,
                  "busy (item %d action %d mask %d vision %d charger %d one-shots %s; target item %d action %d; civil "
                  "%u, %u; firearm busy %d)",
                  int(now.item), int(now.action), int(now.gasmask), int(now.nightvision), int(now.charger),
                  now.one_shots_idle() ? "idle" : "running", int(target.item), int(target.action), now.civil.size(),
                  target.civil.size(), gun && gun->is_item_busy() ? 1 : 0);
    return line;
}

// What the ladder's link reads when the tap begins in its zone: the
// player's height (the top's threshold), its hands and the view's flat
// direction.
std::string in_zone_state(const cplayer& player)
{
    const engine_camera& view = engine.camera();
    char line[320];
    std::snprintf(line, sizeof line, "the tap began in the zone at %.2f, %.2f, its hands %s, the view along %.2f, %.2f",
                  player.xform.c.x, player.xform.c.y, hands_state(player).c_str(), view.direction.x,
                  view.direction.z);
    return line;
}

bool climb_to_the_top(cplayer& player, ::ladder& steps, void (*frame)(), climb_press press, event_log& log,
                      demo_ladder_climb& climb)
{
    _matrix east = m4f_identity;
    east.c = {steps.xform.c.x + 1.0f, steps.xform.c.y + 0.05f, steps.xform.c.z, 1};
    player.force_transform(east, 0);
    player.head_angles(0, -climb_half_turn, 0);
    (void)player_frames_until(player, frame, 10, [] { return false; });
    int on_at = 0;
    if (!hold_until(player, frame, press, climb_key::forward, [&] { return log.heard(ladder::top_exit); }, &on_at)) {
        climb.missing = log.heard(ladder::got_on) ? "top exit" : "getting on at the bottom";
        return false;
    }
    climb.top_exit_updates = on_at;
    return true;
}

// On the ramp's top west of the ladder, facing east, onto the ladder at
// the top; false when it did not get on. The physics reports the zone some
// frames after the player entered it, and at a low frame rate one frame's
// step of the forward key is longer than the ramp's end inside the zone: a
// player walking on would be off the edge and falling below the top when
// the ladder read it. So the player, once its hands are free, is set down
// on the ramp's end within the zone's reach and waits for the zone's report
// (the ladder's link test then runs); a tap of the forward key in the zone
// runs it again.
bool on_at_the_top(cplayer& player, const ::ladder& steps, void (*frame)(), climb_press press, event_log& log,
                   std::string& in_zone_tap)
{
    const auto set_down = [&](float west) {
        _matrix ramp = m4f_identity;
        ramp.c = {steps.xform.c.x - west, steps.xform.c.y + 2.5f, steps.xform.c.z, 1};
        player.force_transform(ramp, 0);
        player.head_angles(0, climb_half_turn, 0);
    };
    set_down(0.9f);
    (void)player_frames_until(player, frame, 10, [] { return false; });
    // The hands draw the weapon again after the top exit, and the ladder
    // takes no player whose hands are busy: a person waits for them.
    if (player_frames_until(player, frame, climb_frame_limit, [&] { return player.can_be_attached(); }) < 0) {
        in_zone_tap = "its hands stayed " + hands_state(player);
        return false;
    }
    set_down(0.5f);
    const auto in_zone = [&] { return log.heard(ladder::got_on) || player.ladder_zone.get() == &steps; };
    (void)player_frames_until(player, frame, climb_zone_frames, in_zone);
    if (!log.heard(ladder::got_on) && player.ladder_zone.get() == &steps) {
        if (in_zone_tap.empty())
            in_zone_tap = in_zone_state(player);
        press(climb_key::forward, true);
        player_step(player, frame);
        press(climb_key::forward, false);
        (void)player_frames_until(player, frame, climb_zone_frames, [&] { return log.heard(ladder::got_on); });
    }
    return log.heard(ladder::got_on);
}

bool down_from_the_top(cplayer& player, const ::ladder& steps, void (*frame)(), climb_press press, event_log& log,
                       demo_ladder_climb& climb)
{
    // Should the ladder not take it, it tries again, as a person would.
    constexpr int tries = 3;
    log.events.clear();
    std::string in_zone_tap;
    while (climb.top_tries < tries && !on_at_the_top(player, steps, frame, press, log, in_zone_tap)) {
        ++climb.top_tries;
        // Hands that stayed busy that long take no more tries.
        if (in_zone_tap.starts_with("its hands"))
            climb.top_tries = tries;
    }
    if (climb.top_tries == tries) {
        const _vector& at = player.xform.c;
        climb.missing = "getting on at the top in " + std::to_string(tries) + " tries (the player at " +
                        std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z) + "; " +
                        (in_zone_tap.empty() ? "the ladder's zone never reported it" : in_zone_tap) + ")";
        return false;
    }
    ++climb.top_tries;
    // The entry move carries it down below the exit; then down to the
    // bottom.
    if (!hold_until(player, frame, press, climb_key::back, [&] { return log.heard(ladder::bottom_exit); })) {
        climb.missing = "bottom exit";
        return false;
    }
    return true;
}

} // namespace

demo_ladder_climb climb_demo_ladder(cplayer& player, void (*frame)(), climb_press press)
{
    demo_ladder_climb climb;
    ::ladder* steps = demo_ladder_object();
    if (!steps) {
        climb.missing = demo_ladder_name;
        return climb;
    }
    event_log log;
    steps->add_listener(log);
    std::vector<u8> all;
    if (climb_to_the_top(player, *steps, frame, press, log, climb)) {
        all = log.events;
        (void)down_from_the_top(player, *steps, frame, press, log, climb);
    }
    all.insert(all.end(), log.events.begin(), log.events.end());
    steps->remove_listener(log);
    climb.events = all;
    return climb;
}

bool print_demo_ladder_climb(const demo_ladder_climb& climb)
{
    std::string events;
    for (u8 each : climb.events)
        events += (events.empty() ? "" : " ") + std::to_string(each);
    if (!climb.missing.empty()) {
        std::printf("demo_walk: ladder: no %s (events: %s)\n", climb.missing.c_str(), events.c_str());
        return false;
    }
    std::printf("demo_walk: the ladder's top exit after %d updates\n", climb.top_exit_updates);
    if (climb.top_tries > 1)
        std::printf("demo_walk: ladder: on at the top at try %d\n",
                    climb.top_tries);
    std::printf("demo_walk: ladder: got on at the top and off at the bottom (events: %s)\n", events.c_str());
    return true;
}

} // namespace vfx
