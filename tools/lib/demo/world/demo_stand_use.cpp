#include "demo/world/demo_stand_use.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log/log.h"
#include "core/math/matrix.h"
#include "game/world/station_stand.h"
#include "level/demo_stand.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"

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

void stand_step(cplayer& player, void (*frame)())
{
    g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
    frame();
}

template <class Done>
bool stand_frames_until(cplayer& player, void (*frame)(), int limit, Done done)
{
    for (int i = 0; i < limit; ++i) {
        if (done())
            return true;
        stand_step(player, frame);
    }
    return done();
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
    if (!stand_frames_until(player, frame, stand_choice_frame_limit,
                            [&] { return player.nearest_item.get() == stand; })) {
        const uobject* chosen = player.nearest_item.get();
        use.missing = std::string("use of the stand by the player (it chose '") +
                      (chosen ? chosen->name().c_str() : "") + "')";
        return use;
    }
    s_in_control = 0, s_free = 0;
    log_add_callback(count_stand_lines);
    press_use(true);
    stand_step(player, frame);
    stand_step(player, frame);
    press_use(false);
    (void)stand_frames_until(player, frame, stand_use_frame_limit, [] { return s_free.load() > 0; });
    // The detach is carried out in the registry's next attach pass.
    (void)stand_frames_until(player, frame, 60, [&] { return player.parent.get() != stand; });
    log_rem_callback(count_stand_lines);
    use.in_control = s_in_control.load(), use.free = s_free.load();
    use.yaw = stand->yaw;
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
                use.detached ? "the player let go" : "the player still on it");
    // 300 ms at 30 degrees a second, give or take a frame's turn.
    const float expected = demo_stand_speed * float(demo_stand_turn_ms) / 1000.0f;
    return use.in_control == 1 && use.free == 1 && use.detached && std::fabs(use.yaw - expected) < 2.0f;
}

} // namespace vfx
