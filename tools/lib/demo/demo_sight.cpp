#include "demo/demo_sight.h"

#include <cfloat>
#include <cstdio>
#include <numbers>

#include "core/math/constants.h"
#include "game/player/sight/cplayer_crosshair.h"
#include "game/player/sight/cplayer_pickup.h"
#include "objects/base/cplayer.h"
#include "objects/scheduler/entity_scheduler.h"

namespace vfx {
namespace {

// From the level's start of the player, facing -x (the west wall).
constexpr float sight_from[3] = {-6, 0.05f, -2};
constexpr int sight_frames = 10;

} // namespace

demo_sight_report demo_sight(cplayer& player, void (*frame)())
{
    _matrix facing = m4f_identity;
    facing.i = {0, 0, 1, 0};
    facing.k = {-1, 0, 0, 0};
    facing.c = {sight_from[0], sight_from[1], sight_from[2], 1};
    player.force_transform(facing, 0);
    player.head_angles(0, -std::numbers::pi_v<float> / 2, 0);
    for (int i = 0; i < sight_frames; ++i) {
        g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
        frame();
    }
    const player_pickup& seen = player.pickup();
    demo_sight_report report;
    report.distance = seen.crosshair_distance;
    report.enemy = seen.enemy_under_crosshair;
    report.hit = seen.crosshair_point.x < FLT_MAX;
    if (const uobject* target = seen.crosshair_target.get())
        report.target = target->name().c_str();
    return report;
}

bool print_demo_sight(const demo_sight_report& report)
{
    std::printf("demo_walk: crosshair: %s at %.2f m, %s, %s\n", report.hit ? "a hit" : "no hit",
                double(report.distance), report.target.empty() ? "no target" : report.target.c_str(),
                report.enemy ? "an enemy under it" : "no enemy under it");
    const bool seen = report.hit && report.distance > 0 && report.distance < crosshair_max_range && !report.enemy;
    if (seen)
        std::printf("demo_walk: crosshair: the player's ray met the hall's wall ahead\n");
    return seen;
}

} // namespace vfx
