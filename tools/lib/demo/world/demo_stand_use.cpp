#include "demo/world/demo_stand_use.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log/log.h"
#include "core/math/matrix.h"
#include "demo/world/player_frames.h"
#include "game/items/inventory.h"
#include "game/world/station_stand.h"
#include "level/demo/demo_stand.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace vfx {

namespace {

std::atomic<int> s_in_control{0}, s_free{0};

void count_stand_lines(const char* line)
{
    if (std::strstr(line, demo_stand_control_line))
        ++s_in_control;
    else if (std::strstr(line, demo_stand_free_line))
        ++s_free;
}

constexpr int stand_choice_frame_limit = 120, stand_use_frame_limit = 3000;

station_stand* demo_stand_object()
{
    uobject* found = g_entities ? g_entities->e_find(str_shared(demo_stand_name)).get() : nullptr;
    return found ? found->dcast_station_stand() : nullptr;
}

} // namespace

demo_stand_use use_demo_stand(cplayer& player, void (*frame)(), void (*press_use)(bool down))
{
    demo_stand_use use;
    station_stand* stand = demo_stand_object();
    if (!stand) {
        use.missing = demo_stand_name;
        return use;
    }
    // 1.4 m south of the stand, facing it and looking down at its yoke.
    _matrix facing = m4f_identity;
    facing.c = {stand->xform.c.x, stand->xform.c.y + 0.05f, stand->xform.c.z - 1.4f, 1};
    player.force_transform(facing, 0);
    player.head_angles(0.5f, 0, 0);
    if (player_frames_until(player, frame, stand_choice_frame_limit,
                            [&] { return player.nearest_item.get() == stand; }) < 0) {
        const uobject* chosen = player.nearest_item.get();
        use.missing = std::string("use of the stand by the player (it chose '") +
                      (chosen ? chosen->name().c_str() : "") + "')";
        return use;
    }
    s_in_control = 0, s_free = 0;
    log_add_callback(count_stand_lines);
    press_use(true);
    player_step(player, frame);
    player_step(player, frame);
    press_use(false);
    bool attached = false;
    (void)player_frames_until(player, frame, stand_use_frame_limit, [&] {
        attached = attached || player.parent.get() == stand;
        use.longest_frame_ms = std::max(use.longest_frame_ms, engine.timing().delta_ms());
        return s_free.load() > 0;
    });
    use.was_attached = attached;
    // The detach is carried out in the registry's next attach pass.
    (void)player_frames_until(player, frame, 60, [&] { return player.parent.get() != stand; });
    log_rem_callback(count_stand_lines);
    use.in_control = s_in_control.load(), use.free = s_free.load();
    use.yaw = stand->yaw;
    use.state = stand->state;
    use.lock_bits = player.lock_bits;
    inventory* carried = player.player_inventory();
    use.holds_item = carried && carried->active_item(0, 0, 0);
    use.detached = player.parent.get() != stand && !stand->active && stand->state == station::state_free;
    return use;
}

bool print_demo_stand_use(const demo_stand_use& use)
{
    if (!use.missing.empty()) {
        std::printf("demo_walk: station: no %s\n", use.missing.c_str());
        return false;
    }
    std::printf("demo_walk: station: '%s' %d time(s), the stand turned %.1f degrees left, '%s' %d time(s), %s\n",
                demo_stand_control_line, use.in_control, double(use.yaw), demo_stand_free_line, use.free,
                !use.was_attached ? "the player never attached"
                : use.detached    ? "the player let go"
                                  : "the player still on it");
    if (!use.detached)
        std::printf("demo_walk: station: left in state %u, the view lock %u, %s\n", use.state, unsigned(use.lock_bits),
                    use.holds_item ? "an item in the hands" : "the hands empty");
    // 300 ms at 30 degrees a second, counted in the stand's updates, one a
    // frame: the turn stops in the first update after the delay, so up to
    // a long frame's turn more (the engine lets a frame count up to 200 ms:
    // 6 degrees), and the frame it started in may go uncounted, so up to
    // the longest frame's turn less (and a degree for the speed's start).
    const float expected = demo_stand_speed * float(demo_stand_turn_ms) / 1000.0f;
    const float frame_turn = demo_stand_speed * float(use.longest_frame_ms) / 1000.0f;
    if (use.yaw <= expected - 1 - frame_turn)
        std::printf("demo_walk: station: the turn fell short by more than its longest frame's (%u ms)\n",
                    use.longest_frame_ms);
    return use.in_control == 1 && use.free == 1 && use.was_attached && use.detached &&
           use.yaw > expected - 1 - frame_turn && use.yaw < expected + 6;
}

} // namespace vfx
