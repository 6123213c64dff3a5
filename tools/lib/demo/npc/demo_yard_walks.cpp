/*
 * Checks in a running level that the woman's patrol ended and that the dark child turns to the
 * player. A log callback counts the script's echoes in an atomic, and listening starts before the
 * level change so that an echo sent before the watch is still counted. The patrol is watched first
 * and the child only if nothing was missing; both steps fill one result, which
 * print_demo_yard_walks turns into lines and a verdict.
 */
#include "demo/npc/demo_yard_walks.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/brain/base_brain_unit.h"
#include "core/log/log.h"
#include "demo/demo_frames.h"
#include "demo/demo_player_walk.h"
#include "demo/npc/demo_yard_walkers.h"
#include "level/level_writer.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

// Within this the dark child faces the player; the player stands this far
// to its west (its facing is +z).
constexpr float facing_within_deg = 15;
constexpr float child_player_distance = 2.5f;
// The last two patrol points are 2 m apart, so a woman still standing at the second one is outside
// this reach.
constexpr float last_point_reach = 1.0f;

// The yard's script echoes from the game thread's script update.
std::atomic<u32> s_patrol_echoes{0};

void count_patrol_echoes(const char* line)
{
    // Matches anywhere in the line, so text around the echo does not matter.
    if (std::strstr(line, demo_yard_patrol_done))
        ++s_patrol_echoes;
}

bool in_yard_now()
{
    // The null test comes first because the others read g_level. This does not wait: a level with
    // 30 frames or fewer behind it is reported as missing.
    return g_level && g_level->name() == demo_yard_level_name && engine.state() == cengine::state_running &&
           g_level->frames > 30;
}

// Null when there is no registry, no such id, or the object found is not an NPC.
base_npc* yard_npc(u16 id)
{
    uobject* found = g_entities ? g_entities->e_find(id).get() : nullptr;
    return found ? found->dcast_base_npc() : nullptr;
}

float degrees(float radians) { return radians * 57.29578f; }

// Degrees between the body's facing and the way to the point.
float off_facing(const base_npc& body, const _vector& at)
{
    // Measured on the ground plane from +z toward +x, so height plays no part.
    const float to = std::atan2(at.x - body.xform.c.x, at.z - body.xform.c.z);
    // The remainder folds the difference into -180 to 180 degrees: a bearing of 170 against a
    // heading of -170 differs by 340, which folds to -20 and gives 20.
    return std::fabs(degrees(std::remainder(to - base_npc::heading(body.xform), 6.2831853f)));
}

void watch_patrol(int frame_limit, demo_yard_walks& result)
{
    base_npc* woman = yard_npc(demo_woman_id);
    if (!woman) {
        result.missing = std::string("woman '") + demo_woman_name + "'";
        return;
    }
    (void)demo_frames_until([] { return s_patrol_echoes.load() > 0; }, frame_limit);
    // Reached on the first echo or at the frame limit; a timeout shows as a count of 0, not as
    // something missing.
    log_rem_callback(count_patrol_echoes);
    result.patrol_echoes = s_patrol_echoes.load();
    const float* last = demo_yard_patrol_points[2];
    result.woman_from_last_point = std::hypot(woman->xform.c.x - last[0], woman->xform.c.z - last[2]);
}

void watch_child_turn(int frame_limit, demo_yard_walks& result)
{
    base_npc* child = yard_npc(demo_darkchild_id);
    base_brain_unit* brain = child ? child->base_brains() : nullptr;
    uobject* body = g_level->player();
    cplayer* player = body ? body->dcast_cplayer() : nullptr;
    // A missing child leaves brain null too, so this test covers the child as well.
    if (!brain || !player) {
        result.missing = std::string("dark child '") + demo_darkchild_name + "' or player";
        return;
    }
    const float* at = demo_darkchild_position;
    // With the child at (-9, 0, -4) the player goes to x = -11.5 on the same z, a bearing of
    // atan2(-2.5, 0) = -90 degrees.
    place_player(*player, {at[0] - child_player_distance, at[1], at[2]}, {at[0], at[1], at[2]});
    // The condition is never true, so this simply runs three frames between the placing and the
    // first reading.
    demo_frames_until([] { return false; }, 3);
    result.child_off_before = off_facing(*child, player->xform.c);
    vs::set_interest_request asked;
    asked.mode = 2;
    asked.aim_mode = 3;
    asked.object = gtl::weak_ptr<uobject>(player);
    brain->look.vs_set_interest(asked, {}, {});
    (void)demo_frames_until([&] { return off_facing(*child, player->xform.c) < facing_within_deg; }, frame_limit);
    // Read afresh, since the wait may have ended at its limit with the child still turned away.
    result.child_off_after = off_facing(*child, player->xform.c);
    brain->look.vs_clear_interest();
}

} // namespace

void listen_for_demo_yard_patrol()
{
    // Reset before the callback is added, so that no echo heard by it is wiped.
    s_patrol_echoes = 0;
    log_add_callback(count_patrol_echoes);
}

demo_yard_walks watch_demo_yard_walkers(int frame_limit)
{
    demo_yard_walks result;
    if (!in_yard_now()) {
        // Nothing will be watched, so the callback added by listen_for_demo_yard_patrol comes off
        // here.
        log_rem_callback(count_patrol_echoes);
        result.missing = std::string("level '") + demo_yard_level_name + "'";
        return result;
    }
    watch_patrol(frame_limit, result);
    if (result.missing.empty())
        watch_child_turn(frame_limit, result);
    return result;
}

bool print_demo_yard_walks(const demo_yard_walks& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_combat: the yard has no %s\n", result.missing.c_str());
        return false;
    }
    // Exactly one echo is wanted: 0 means the path did not end in time, and more than 1 that it
    // was echoed again.
    const bool walked = result.patrol_echoes == 1 && result.woman_from_last_point <= last_point_reach;
    if (walked)
        std::printf("demo_combat: the yard's woman walked her patrol path to its end ('%s' x1) and stands by its "
                    "last point\n",
                    demo_yard_patrol_done);
    else
        std::printf("demo_combat: the yard's woman's patrol path echoed '%s' x%u; she stands %.1f m from its last "
                    "point\n",
                    demo_yard_patrol_done, result.patrol_echoes, double(result.woman_from_last_point));
    // The start must be over 45 degrees off, so a child that already faced the player does not
    // pass as having turned.
    const bool turned = result.child_off_before > 45 && result.child_off_after < facing_within_deg;
    std::printf("demo_combat: the yard's dark child %s the player (from %.0f degrees off to %.0f)\n",
                turned ? "turned to face" : "did not turn to face", double(result.child_off_before),
                double(result.child_off_after));
    return walked && turned;
}

} // namespace vfx
