// Walks a character over the demo level's step, ramp and wall in the real
// engine, in this process: the start ("-map 000" by default), frames until the level runs, then the
// level's animated-script entity ("demo_puppet") gets a player movement
// control and walks (tools/lib/demo_walk.h); a line a leg says where it
// stopped and whether that is where it should. Then the level's player
// ("demo_player") walks, runs into the level's walk zone, sprints, jumps
// and crouches by its command word alone (tools/lib/demo_player_walk.h),
// a line a leg, and takes one hit of 0.5 through the registry's hit queue
// (its health and health band after it); a line says how often the zone's player trigger echoed
// "demo: entered" (once) and its NPC trigger logged (never). Then the walker takes the
// level's weapon ("demo_weapon"), draws, fires, aims and holsters it
// (tools/lib/demo_weapon.h), a line a change of its state; the level's box
// and firearm are listed with their counts and the level's rifle is aimed
// and reloaded by a player carrying the box (tools/lib/demo_firearms.h);
// "quit". The exit status is 0 when every leg ended where it should, the
// player's legs went as commanded, the hit lowered the player's health, the
// weapon went through the states of its actions, both were listed and the
// rifle went through its states.
//
// Run from a working folder of its own, with a fresh user data folder, as
// scripts/run.sh does:  demo_walk <folder of the demo packages>
// Only "!" lines of the log are shown; DEMO_WALK_LOG=1 in the environment
// shows every line.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "demo_firearms.h"
#include "demo_frames.h"
#include "demo_player_walk.h"
#include "demo_walk.h"
#include "demo_weapon.h"
#include "game/player/player_static_params.h"
#include "game/weapons/weapon.h"
#include "core/log/log.h"
#include "game/startup/startup.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The walk zone's lines, as the level's script logs them (any thread).
std::atomic<int> s_zone_entered{0}, s_npc_entered{0};

void count_zone_lines(const char* line)
{
    if (std::strstr(line, "Signal: demo - npc entered"))
        ++s_npc_entered;
    else if (std::strstr(line, "demo: entered"))
        ++s_zone_entered;
}

// True when the player trigger fired once and the NPC trigger never.
bool print_walk_zone()
{
    const int entered = s_zone_entered.load(), npc = s_npc_entered.load();
    std::printf("demo_walk: zone: 'demo_walk_zone' entered %d time(s), its NPC trigger %d time(s)\n", entered, npc);
    return entered == 1 && npc == 0;
}

bool level_running()
{
    return g_level && engine.state() == cengine::state_running && g_level->frames > 30;
}

uobject* find_walker()
{
    uobject* found = nullptr;
    g_entities->e_walk(0, [&](uobject* object) {
        if (object && object->name() == str_shared("demo_puppet"))
            found = object;
        return found == nullptr;
    });
    return found;
}

// The level's player walks by its commands.
bool walk_player()
{
    uobject* object = g_level->player();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    if (!player) {
        std::printf("demo_walk: the level has no player to walk\n");
        return false;
    }
    std::printf("demo_walk: player: walking '%s' by its commands\n", player->name().c_str());
    return vfx::print_demo_player_walk(vfx::demo_player_walk(*player, vfx::demo_frame));
}

// The level's player takes one hit of 0.5 through the registry's hit queue
// (the frames deliver it): its health before and after, and the health
// band it is in then.
bool hit_player()
{
    uobject* object = g_level->player();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    if (!player) {
        std::printf("demo_walk: hit: the level has no player to hit\n");
        return false;
    }
    const float before = player->health;
    hit_info h;
    h.power = 0.5f;
    player->ph_hit(h);
    vfx::demo_frames_until([] { return false; }, 3);
    const cplayer::static_params* record = player->player_params();
    const cplayer::static_params::health_set_rec* band = record ? record->current_health_set(player->health) : nullptr;
    const long band_index = band ? long(band - record->health_sets.data()) : -1;
    std::printf("demo_walk: hit: '%s' health %.2f -> %.2f, band %ld\n", player->name().c_str(), before,
                player->health, band_index);
    const bool took = player->health < before && player->is_alive();
    if (took)
        std::printf("demo_walk: hit: the player took the hit from the registry's queue\n");
    return took;
}

int run()
{
    // The start-up loads the level the command line names.
    vediroz_initialize();
    if (!vfx::demo_frames_until(level_running, 20000)) {
        std::printf("demo_walk: the demo level did not start\n");
        return 1;
    }
    gtl::intrusive_ptr<uobject> walker(find_walker());
    if (!walker) {
        std::printf("demo_walk: the level has no 'demo_puppet' to walk\n");
        return 1;
    }
    std::printf("demo_walk: level '%s' runs, walking '%s'\n", g_level->name().c_str(), walker->name().c_str());
    log_add_callback(count_zone_lines);
    const bool walked = vfx::print_demo_walk(vfx::demo_walk(*walker, vfx::demo_frame));
    const bool player_walked = walk_player();
    const bool player_hit = hit_player();
    log_rem_callback(count_zone_lines);
    const bool zoned = print_walk_zone();
    const bool listed = vfx::print_demo_firearms() && vfx::demo_rifle_actions(vfx::demo_frame, 600);
    uobject* found = g_entities->e_find(str_shared("demo_weapon")).get();
    weapon* gun = found ? found->dcast_weapon() : nullptr;
    bool armed = false;
    if (!gun)
        std::printf("demo_walk: the level has no 'demo_weapon' to hand over\n");
    else
        armed = vfx::print_demo_weapon(*gun, vfx::demo_weapon_actions(*gun, *walker, vfx::demo_frame, 600));
    walker.reset();
    console()->execute("quit");
    vfx::demo_frames_until([] { return false; }, 3);
    return walked && player_walked && player_hit && zoned && armed && listed ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    vfx::demo_main(argc, argv, "demo_walk <folder of the demo packages>", "DEMO_WALK_LOG", run);
}
