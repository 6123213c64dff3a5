// Walks a character over the demo level's step, ramp and wall in the real
// engine, in this process: the start ("-map 000" by default), frames until the level runs, then the
// level's animated-script entity ("demo_puppet") gets a player movement
// control and walks (tools/lib/demo/demo_walk.h); a line a leg says where it
// stopped and whether that is where it should. Then the level's player
// ("demo_player") walks, runs into the level's walk zone, sprints, jumps
// and crouches (tools/lib/demo/demo_player_walk.h),
// a line a leg, its commands given as real key events (W, X, left shift,
// space, left control) through the engine's input and the level to the
// player; then mouse motions turn its view, a line each with the look
// angles; then it takes one hit of 0.5 through the registry's hit queue
// (its health and health band after it); turned towards the hall's west
// wall, its crosshair ray says what it meets and how far, then it looks at
// the enemy body alive and dead (tools/lib/demo/demo_sight.h); it then uses the two firearms in front of
// another place, a short use of the one ahead and a held one of the other,
// which it takes, and takes the box beside them by a short use, then looks
// at the crate the level graph made takeable, which its pickup choice
// names (tools/lib/demo/demo_pickup.h), and leans with it at the
// pillar's edge (demo_sight.h); a line says how often the zone's player trigger echoed
// "demo: entered" (once) and its NPC trigger logged (never). Then the walker takes the
// level's weapon ("demo_weapon"), draws, fires, aims and holsters it
// (tools/lib/demo/demo_weapon.h), a line a change of its state; the level's box
// and firearm are listed with their counts and the level's rifle is aimed
// and reloaded by a player carrying the box, then fires a burst and reloads
// from a box of its own (tools/lib/demo/demo_firearms.h);
// "quit". The exit status is 0 when every leg ended where it should, the
// player's legs went as commanded, the hit lowered the player's health, its
// crosshair ray met the wall, the weapon went through the states of its actions, both were listed and the
// rifle went through its states. Last the player stands before the demo
// statue, whose use trigger offers "take", and presses and releases the use
// key (tools/lib/demo/demo_use.h); then it rides the demo handcar, pumping,
// braking and riding to the end of its track, the track position and
// speed printed before and after the braking
// (tools/lib/demo/demo_handcar_ride.h); it uses the demo stand, whose graph
// mounts it, turns the stand and lets it go
// (tools/lib/demo/world/demo_stand_use.h), and climbs the demo ladder to
// its top exit, then gets on at the top and off at the bottom
// (tools/lib/demo/world/demo_ladder_climb.h). Before that the simple NPC
// "demo_simple" shows its brain's heavy updates and do-nothing task, and
// runs a short script handed to it; then, running a second one part by
// part, it sees the player walk into its view, makes it its enemy, and its
// feel position follows the player out of sight for 500 to 999 ms
// ("demo_walk: simple npc: sees the player"). Then the simple NPC is put
// into the demo zone and back, which the zone's player-and-NPC trigger
// hears ("NPC Enter", "NPC Leave", once each, its player outputs silent),
// and takes a hit of the rifle's class from the player, which its hit
// trigger hears ("demo_walk: npc zone:", "demo_walk: npc hit:"). At the
// end, after the weapon keys, the player fills its third weapon slot with
// the spare rifle by the crates and swaps it by a held use for the rifle
// lying before the first crate, then walks through the quiet zone, whose civil
// mode puts the rifle away and gives it back (tools/lib/demo/demo_swap.h).
// Then the player sells its rifles at the weapon trade screen down to its
// last weapon (tools/lib/demo/trade/demo_trade_sale.h); last, it walks up
// to the demo trader, buys its abzac into the freed slot and trades its
// first weapon in (demo_trade_deal.h), and at the deal stall buys its
// rifle through the trade blocks, trading that weapon in
// (demo_deal_stall.h). Then the ammunition trader south of the weapon
// trader opens the exchange screen with its three goods groups
// (demo_ammo_trader.h). Then the player walks into the demo rat,
// which stays where it stands ("demo_walk: the rat stayed (moved 0.00 m)").
// Last the soldier "demo_soldier" is given two covers and walks into the
// nearer one, which it holds against soldier B until its reservation
// ends ("demo_walk: soldier: in cover N", tools/lib/demo/npc/
// demo_soldier_cover.h). Then the player walks across its view, which the
// soldier follows with its head, and a "set interest" makes it look at a
// crate for a while ("demo_walk: soldier: looked at the player",
// tools/lib/demo/npc/demo_soldier_look.h). Last the player stands
// before it, and it strikes ("demo_walk: soldier: melee attack",
// tools/lib/demo/npc/demo_soldier_melee.h).
//
// Run from a working folder of its own, with a fresh user data folder, as
// scripts/run.sh does:  demo_walk <folder of the demo packages>
// Only "!" lines of the log are shown; DEMO_WALK_LOG=1 in the environment
// shows every line.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/brain/base_brain_unit.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/base_task.h"
#include "ai/tasks/scripted_task.h"
#include "demo/demo_firearms.h"
#include "demo/demo_launcher.h"
#include "demo/demo_frames.h"
#include "demo/demo_handcar_ride.h"
#include "demo/world/demo_ladder_climb.h"
#include "demo/world/demo_stand_use.h"
#include "demo/demo_pickup.h"
#include "demo/demo_player_walk.h"
#include "demo/demo_swap.h"
#include "demo/trade/demo_ammo_trader.h"
#include "demo/trade/demo_deal_stall.h"
#include "demo/trade/demo_trade_deal.h"
#include "demo/trade/demo_trade_sale.h"
#include "demo/demo_sight.h"
#include "demo/demo_use.h"
#include "demo/demo_walk.h"
#include "demo/demo_weapon.h"
#include "demo/npc/demo_soldier_cover.h"
#include "demo/npc/demo_soldier_look.h"
#include "demo/npc/demo_soldier_melee.h"
#include "game/items/inventory_player.h"
#include "game/player/player_static_params.h"
#include "game/weapons/weapon.h"
#include "level/demo/demo_rat.h"
#include "level/level_writer.h"
#include "core/log/log.h"
#include "game/startup/startup.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "sound/manager/sound_manager_impl.h"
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

// The keys of the default configuration's bindings for the command bits.
struct command_key {
    u32 bit;
    SDL_Scancode key;
};
constexpr command_key command_keys[] = {
    {player_state::forward, SDL_SCANCODE_W}, {player_state::walk, SDL_SCANCODE_X},
    {player_state::sprint, SDL_SCANCODE_LSHIFT}, {player_state::jump, SDL_SCANCODE_SPACE},
    {player_state::crouch, SDL_SCANCODE_LCTRL},
};

void push_key(SDL_Scancode key, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    if (SDL_PushEvent(&event) < 0)
        std::printf("demo_walk: a key event was not queued: %s\n", SDL_GetError());
}

// A leg's commands as key presses and releases: the keys of the bits that
// go up first, then those that go down.
void command_by_keys(cplayer&, u32 commands)
{
    static u32 held = 0;
    for (const command_key& each : command_keys)
        if ((held & each.bit) && !(commands & each.bit))
            push_key(each.key, false);
    for (const command_key& each : command_keys)
        if (!(held & each.bit) && (commands & each.bit))
            push_key(each.key, true);
    held = commands;
}

// The level's player, or null.
cplayer* level_player()
{
    uobject* object = g_level->player();
    return object ? object->dcast_cplayer() : nullptr;
}

// Mouse motions of (dx, dy) counts turn the player's view: a line each with
// the angles before and after; true when each turned the way it was moved.
bool turn_player(cplayer& player)
{
    struct motion {
        const char* name;
        int dx, dy;
    };
    const motion motions[] = {{"right", 40, 0}, {"left", -40, 0}, {"up", 0, -40}, {"down", 0, 40}};
    bool turned = true;
    for (const motion& m : motions) {
        const float pitch = player.head.x, yaw = player.head.y;
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.xrel = m.dx;
        event.motion.yrel = m.dy;
        SDL_PushEvent(&event);
        for (int i = 0; i < 20; ++i) {
            g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
            vfx::demo_frame();
        }
        // Yaw grows to the right, pitch down.
        const float d_yaw = player.head.y - yaw, d_pitch = player.head.x - pitch;
        const bool ok = (m.dx > 0 && d_yaw > 1e-3f) || (m.dx < 0 && d_yaw < -1e-3f) || (m.dy < 0 && d_pitch < -1e-3f) ||
                        (m.dy > 0 && d_pitch > 1e-3f);
        std::printf("demo_walk: player: look: mouse %s (%d, %d): yaw %.4f -> %.4f, pitch %.4f -> %.4f (%s)\n", m.name,
                    m.dx, m.dy, double(yaw), double(player.head.y), double(pitch), double(player.head.x),
                    ok ? "turned" : "did not turn");
        turned = turned && ok;
    }
    return turned;
}

// The level's player walks by key events and looks by the mouse, with the
// level's control for the time.
bool walk_player()
{
    cplayer* player = level_player();
    if (!player) {
        std::printf("demo_walk: the level has no player to walk\n");
        return false;
    }
    std::printf("demo_walk: player: walking '%s' by key events\n", player->name().c_str());
    uobject* controlled = g_level->controlled_entity();
    g_level->control_entity(player);
    const bool walked = vfx::print_demo_player_walk(vfx::demo_player_walk(*player, vfx::demo_frame, command_by_keys));
    const bool turned = turn_player(*player);
    // scripts/run.sh checks the torch's own lines.
    (void)vfx::demo_player_torch(*player, vfx::demo_frame);
    g_level->control_entity(controlled);
    return walked && turned;
}

// The level's player takes one hit of 0.5 through the registry's hit queue
// (the frames deliver it): its health before and after, and the health
// band it is in then.
bool hit_player()
{
    cplayer* player = level_player();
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

// The level's player looks at the hall's west wall: what its crosshair
// ray meets; then at the enemy body, alive and dead.
bool player_sight()
{
    cplayer* player = level_player();
    if (!player) {
        std::printf("demo_walk: crosshair: the level has no player to look\n");
        return false;
    }
    const bool wall = vfx::print_demo_sight(vfx::demo_sight(*player, vfx::demo_frame));
    const bool enemy = vfx::print_demo_enemy_sight(vfx::demo_enemy_sight(*player, vfx::demo_frame));
    return wall && enemy;
}

void press_use(bool down) { push_key(SDL_SCANCODE_E, down); }

// The level's player in control for the time of `use`, which is given it.
template <class Use>
bool with_player_in_control(const char* what, Use use)
{
    cplayer* player = level_player();
    if (!player) {
        std::printf("demo_walk: use: the level has no player to %s\n", what);
        return false;
    }
    uobject* controlled = g_level->controlled_entity();
    g_level->control_entity(player);
    const bool used = use(*player);
    g_level->control_entity(controlled);
    return used;
}

// The player uses the firearms in front of it, then takes the box beside
// them.
bool use_items()
{
    return with_player_in_control("use the firearms", [](cplayer& player) {
        const bool picked = vfx::print_demo_pickup(vfx::demo_pickup(player, vfx::demo_frame, press_use));
        const bool taken = vfx::print_demo_take(vfx::demo_take_box(player, vfx::demo_frame, press_use));
        return vfx::print_demo_pickup_takeable(vfx::demo_pickup_takeable(player, vfx::demo_frame)) && taken && picked;
    });
}

// The player, holding the firearm it took, leans at the pillar's edge.
bool lean_at_pillar()
{
    return with_player_in_control("lean", [](cplayer& player) {
        return vfx::print_demo_lean(vfx::demo_lean(player, vfx::demo_frame));
    });
}

// The simple NPC "demo_simple": long after the level's first five frames
// its brain runs heavy updates by its own deadlines (each sets the next 100
// to 499 ms ahead; a heavy update may bring it forward), with the do-nothing
// task current; a
// script of a 600 ms wait handed to its scripted task is current until
// the wait's part ends, then the do-nothing task again.
//
// Each frame is judged against the deadline that stood when it began, so
// neither the frame's length nor the machine's speed enters: an update of
// the brain at or past that deadline must have run a heavy update (else it
// skipped one), and no heavy update may come before it (else it ran early).
// A deadline a heavy update brings forward stands for the next frame.
bool simple_npc()
{
    uobject* found = g_entities->e_find(str_shared("demo_simple")).get();
    base_brain_unit* brain = found ? found->base_brains() : nullptr;
    if (!brain) {
        std::printf("demo_walk: simple npc: the level has no 'demo_simple' with a brain\n");
        return false;
    }
    const auto current = [brain] {
        const base_task* task = brain->tasks.cur_task();
        return std::string(task ? task->debug_info() : "none");
    };
    const u32 first = brain->heavy_updates;
    u32 last = brain->last_heavy_update_time, shortest = 0xFFFFFFFF, longest = 0, skipped = 0, early = 0;
    for (int frame = 0; frame < 400 && brain->heavy_updates < first + 12; ++frame) {
        const u32 due = brain->heavy_update_time, updated = brain->last_update, heavy_before = brain->heavy_updates;
        vfx::demo_frame();
        const bool heavy = brain->heavy_updates != heavy_before;
        const bool ran_due = brain->last_update != updated && brain->last_update >= due;
        if (ran_due && !(heavy && brain->last_heavy_update_time >= due))
            ++skipped;
        if (!heavy)
            continue;
        if (brain->last_heavy_update_time < due)
            ++early;
        const u32 gap = brain->last_heavy_update_time - last;
        last = brain->last_heavy_update_time;
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
    }
    const u32 heavy = brain->heavy_updates - first;
    if (heavy < 12 || skipped != 0 || early != 0 || current() != "do_nothing") {
        std::printf("demo_walk: simple npc: %u heavy updates %u to %u ms apart (%u due updates without one, %u before "
                    "the deadline), task %s\n",
                    heavy, shortest, longest, skipped, early, current().c_str());
        return false;
    }
    std::printf("demo_walk: simple npc: do_nothing after %u heavy updates\n", brain->heavy_updates);

    // Static: the task refers to it for as long as it runs it.
    static ai_script script;
    script.parts.clear();
    if (!script.parts.add(ai::part_wait, 600) || !brain->scripted_task())
        return false;
    const u32 given = engine.timing().engine_time();
    brain->scripted_task()->cur_scr(&script);
    const bool took = current() == "script";
    u32 ran = 0;
    for (int frame = 0; frame < 400 && current() == "script"; ++frame) {
        vfx::demo_frame();
        ran = engine.timing().engine_time() - given;
    }
    if (!took || ran < 600 || current() != "do_nothing") {
        std::printf("demo_walk: simple npc: the script %s, ran %u ms, task %s\n", took ? "was taken" : "was not taken",
                    ran, current().c_str());
        return false;
    }
    std::printf("demo_walk: simple npc: its script ran %u ms, then do_nothing\n", ran);
    // The renderer's drawn flag stamps the body's frames (base_npc::ai_update).
    const base_npc* npc = found->dcast_base_npc();
    if (npc && npc->cur_vis_frame != 0xFFFFFFFF)
        std::printf("demo_walk: simple npc: last drawn in frame %u of %u\n", npc->cur_vis_frame, engine.frame());
    else
        std::printf("demo_walk: simple npc: never drawn\n");
    return true;
}

// ---- the simple NPC sees the player ----------------------------------------------

// The brain's memory and fields, read on this thread only while no memory
// job of the brain is in flight (the frame's safe point queues it, the
// next frame's updates wait for it).
bool brain_settled(const base_brain_unit& brain)
{
    return !brain.memory_job_in_flight();
}

// Frames of the player walking forward until `done` (read when the brain
// is settled) answers true; false after `limit` frames.
template <class Done>
bool walk_player_until(cplayer& player, const base_brain_unit& brain, Done done, int limit)
{
    for (int frame = 0; frame < limit; ++frame) {
        player.state_target = player_state::forward | player_state::walk;
        g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
        vfx::demo_frame();
        if (brain_settled(brain) && done()) {
            player.state_target = 0;
            return true;
        }
    }
    player.state_target = 0;
    return false;
}

// The player walks forward until it has moved `metres` (20 frames at most).
void step_player(cplayer& player, float metres)
{
    const _vector from = player.xform.c;
    for (int frame = 0; frame < 20; ++frame) {
        player.state_target = player_state::forward | player_state::walk;
        g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
        vfx::demo_frame();
        const float dx = player.xform.c.x - from.x, dz = player.xform.c.z - from.z;
        if (dx * dx + dz * dz >= metres * metres)
            break;
    }
    player.state_target = 0;
    // The update that stops it.
    g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
    vfx::demo_frame();
}

// The brain's feel rule for its enemy the player, judged at each sample
// (frames where no memory job of the brain is in flight): a strict sight
// makes the feel position the player's eye and sets the brain's deadline
// 500 to 999 ms ahead; out of strict sight the feel position stays the eye
// while the engine time is before that deadline and the memory's point is
// within 2 m of the eye, and is the memory's point from the deadline on.
// Each sample is judged against the brain's own deadline and memory, so
// how many milliseconds or frames lie between samples does not enter.
struct feel_rule {
    u32 strict = 0, following = 0, remembering = 0;
    // Samples that broke the rule: a strict sight with the feel position
    // elsewhere or a deadline out of range, a following that stopped before
    // the deadline, a feel position past it that was not the memory's.
    u32 bad_strict = 0, stopped_early = 0, followed_late = 0;
    // The engine time of the last strict sight and the brain's deadline
    // (as it stood at the first sample past it); how far the player's eye
    // was from the memory's point then.
    u32 last_strict = 0, deadline = 0;
    float off_m = 0;
    // The feel position of the last sample.
    _vec3<float> feel = {0, 0, 0};

    // One sample; answers whether it fell past the deadline, out of strict
    // sight.
    bool sample(base_brain_unit& brain, const uobject& player);
    bool held() const { return strict != 0 && bad_strict == 0 && stopped_early == 0 && followed_late == 0; }
};

float distance(const _vec3<float>& a, const _vec3<float>& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool same_point(const _vec3<float>& a, const _vec3<float>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool feel_rule::sample(base_brain_unit& brain, const uobject& player)
{
    const u32 now = engine.timing().engine_time();
    // Asked as the brain's users ask it: under a strict sight this call sets
    // the deadline.
    feel = brain.enemy_feel_pos();
    const sighted_object* foe = brain.view().at(brain.view().enemy);
    if (!foe || foe->identity != &player)
        return false;
    if (brain.memory.visual()->visible_strict(&player)) {
        ++strict;
        last_strict = now;
        deadline = brain.feel_timer;
        const u32 ahead = brain.feel_timer - now;
        if (!same_point(feel, foe->eye) || ahead < 500 || ahead > 999)
            ++bad_strict;
        return false;
    }
    if (strict == 0)
        return false;
    // What the memory no longer holds has no point to judge against.
    const memory_space::memory_info& info = brain.memory.memory_object(&player);
    if (!info.remembered())
        return false;
    const _vec3<float> memory_point = info.position_at(now);
    if (now < brain.feel_timer && distance(memory_point, foe->eye) <= 2) {
        ++following;
        if (!same_point(feel, foe->eye))
            ++stopped_early;
        return false;
    }
    if (!same_point(feel, memory_point))
        ++followed_late;
    if (remembering++ == 0) {
        off_m = distance(memory_point, foe->eye);
        deadline = brain.feel_timer;
    }
    return true;
}

// What the demo saw of the simple NPC's sight of the player.
struct npc_sight_report {
    bool seen = false;
    bool see_player = false;
    bool enemy_is_player = false;
    u32 parts_run = 0;
    feel_rule feel;
    // Out of sight, the feel position stayed within the memory's 0.5 m of
    // its point at the first sample past the deadline for 10 more.
    bool stayed = false;
    // How it ended: whether a sample past the glide anchored the check,
    // the memory let the player go, and the samples kept near the anchor
    // (negative once one was off it).
    bool anchored = false, let_go = false;
    int still = 0;
};

// The memory's point of a moving object glides from where it was felt to
// where it was over the record's motion time (object_data::position_at).
bool memory_point_gliding(const memory_space::memory_info& info)
{
    const u32 now = engine.timing().engine_time();
    return info.motion_kind == memory_space::object_data::moving && s32(now - u32(info.ground.y)) < 0;
}

// Placed to the NPC's side beyond its all-around range, the player walks
// toward it until its memory marks the player seen; then the next heavy
// update sets precond_see_player and the enemy is the player. Once the NPC
// sees it strictly (its script turns it to face its enemy), it walks out of
// sight: the feel position is the player's eye until the deadline the
// brain set 500 to 999 ms after the last strict sight, then the remembered
// position.
npc_sight_report npc_sees_player(base_brain_unit& brain, cplayer& player)
{
    npc_sight_report report;
    const uobject& npc = *brain.owner();
    const _vec3<float> at = {npc.xform.c.x, npc.xform.c.y, npc.xform.c.z};
    const _vec3<float> side = {npc.xform.k.z, 0, -npc.xform.k.x};
    const float out = brain.memory.visual()->params[1].bwd_range + 4;
    vfx::place_player(player, {at.x + side.x * out, at.y, at.z + side.z * out}, at);
    const base_visual_memory_manager& visual = *brain.memory.visual();
    report.seen = walk_player_until(player, brain, [&] { return visual.visible(&player); }, 600);
    if (!report.seen)
        return report;
    const u32 heavy = brain.heavy_updates;
    vfx::demo_frames_until([&] { return brain_settled(brain) && brain.heavy_updates > heavy; }, 600);
    report.see_player = brain.preconds.test(ai::precond_see_player);
    report.enemy_is_player = brain.enemy.get() == &player;

    // The player turns away and stands until the NPC sees it strictly.
    feel_rule& rule = report.feel;
    const _vec3<float> here = {player.xform.c.x, player.xform.c.y, player.xform.c.z};
    vfx::place_player(player, here, {2 * here.x - at.x, here.y, 2 * here.z - at.z});
    const auto sample = [&] { return brain_settled(brain) && rule.sample(brain, player); };
    vfx::demo_frames_until([&] { return (sample(), rule.strict != 0); }, 600);
    if (rule.strict == 0)
        return report;
    // Steps of a few centimetres (however long a frame is), each seen by two
    // memory jobs before the next: the player leaves the sight barely past
    // its edge, well within 2 m of where it was seen last.
    const auto leave_sight = [&] {
        for (int step = 0; step < 200; ++step) {
            step_player(player, 0.05f);
            const u32 jobs = brain.mem_update_count;
            vfx::demo_frames_until(
                [&] { return (sample(), brain_settled(brain) && brain.mem_update_count >= jobs + 2); }, 300);
            if (brain_settled(brain) && !visual.visible(&player))
                return;
        }
    };
    leave_sight();
    // Out of sight, the samples past the deadline keep to the memory's
    // 0.5 m of the first one's point once that point has ended its glide
    // from where the player was felt to where it was: ten of them, or as
    // many as come before the memory lets the player go (on a loaded
    // machine a frame is long and the memory's hold of it ends after few
    // samples).
    // The NPC, turning to the enemy it felt, may bring the player barely
    // past the edge back into its sight: the player steps out again and
    // the samples start over, three times at most.
    bool anchored = false;
    _vec3<float> anchor = {0, 0, 0};
    int still = 0;
    bool let_go = false, seen_again = false;
    const auto stay = [&] {
        if (!brain_settled(brain))
            return false;
        if (!rule.sample(brain, player)) {
            let_go = !brain.memory.memory_object(&player).remembered();
            seen_again = !let_go && visual.visible(&player);
            return let_go || seen_again;
        }
        if (!anchored && memory_point_gliding(brain.memory.memory_object(&player)))
            return false;
        if (!anchored) {
            anchored = true;
            anchor = rule.feel;
            return false;
        }
        still = distance(rule.feel, anchor) <= 0.5f ? still + 1 : -1000;
        return still >= 10 || still < 0;
    };
    for (int round = 0; round < 3; ++round) {
        anchored = seen_again = false;
        still = 0;
        vfx::demo_frames_until(stay, 800);
        if (!seen_again)
            break;
        leave_sight();
    }
    // Let go with no sample off the anchor (or before the glide ended), it
    // stayed too: on a loaded machine the hold can end with the glide.
    report.stayed = still >= 10 || (let_go && still >= 0);
    report.anchored = anchored;
    report.let_go = let_go;
    report.still = still;
    return report;
}

// The simple NPC, given a script of a wait, a face-enemy wait and a weapon
// idle, runs it part by part while the player walks into its view. The
// face-enemy wait lasts a second: on a loaded machine the walk into view
// takes longer in engine time, and the NPC must still be turning to its
// enemy once it has one.
bool simple_npc_sight()
{
    uobject* found = g_entities->e_find(str_shared("demo_simple")).get();
    base_brain_unit* brain = found ? found->base_brains() : nullptr;
    cplayer* player = level_player();
    if (!brain || !player || !brain->scripted_task()) {
        std::printf("demo_walk: simple npc: no brain or no player to see\n");
        return false;
    }
    // Static: the task refers to it for as long as it runs it.
    static ai_script script;
    script.parts.clear();
    if (!script.parts.add(ai::part_wait, 300) || !script.parts.add(ai::part_wait_face_enemy, 1000) ||
        !script.parts.add(ai::part_weapon_idle))
        return false;
    const u8 first_part = brain->part_counter;
    brain->scripted_task()->cur_scr(&script);
    npc_sight_report report = npc_sees_player(*brain, *player);
    vfx::demo_frames_until([&] { return brain->scripted_task()->script() == nullptr; }, 400);
    report.parts_run = u32(u8(brain->part_counter - first_part)) % 32;
    const feel_rule& feel = report.feel;
    if (!report.seen || !report.see_player || !report.enemy_is_player || report.parts_run != 3 || !feel.held() ||
        feel.remembering == 0 || !report.stayed) {
        std::printf("demo_walk: simple npc: seen %d, precond_see_player %d, enemy is the player %d, %u parts run, "
                    "%u strict sights (%u off the rule), %u samples following (%u stopped before the deadline), "
                    "%u remembering (%u not the memory's point), deadline %u ms after the last strict sight, "
                    "%.2f m off, then stayed %d (anchored %d, let go %d, %d samples near the anchor)\n",
                    report.seen, report.see_player, report.enemy_is_player, report.parts_run, feel.strict,
                    feel.bad_strict, feel.following, feel.stopped_early, feel.remembering, feel.followed_late,
                    feel.deadline - feel.last_strict, double(feel.off_m), report.stayed, report.anchored,
                    report.let_go, report.still);
        return false;
    }
    std::printf("demo_walk: simple npc: its script ran part by part (%u parts)\n", report.parts_run);
    std::printf("demo_walk: simple npc: sees the player\n");
    std::printf("demo_walk: simple npc: the feel position followed the player %u ms out of sight, then stayed\n",
                feel.deadline - feel.last_strict);
    return true;
}

// ---- the simple NPC in the demo zone, and hit ----------------------------------------

// The demo zone's NPC trigger lines and the hit trigger's, as the level's
// script logs them (any thread), counted over the whole run.
std::atomic<int> s_npc_in_zone{0}, s_npc_out_of_zone{0}, s_player_in_demo_zone{0}, s_npc_hit{0};

void count_demo_zone_lines(const char* line)
{
    if (std::strstr(line, "demo: npc entered"))
        ++s_npc_in_zone;
    else if (std::strstr(line, "demo: npc left"))
        ++s_npc_out_of_zone;
    else if (std::strstr(line, "demo: player in the demo zone"))
        ++s_player_in_demo_zone;
    else if (std::strstr(line, "demo: npc hit"))
        ++s_npc_hit;
}

// The body stands at `at`, turned as it was.
void place_body(uobject& body, const _vec3<float>& at)
{
    _matrix moved = body.xform;
    moved.c = {at.x, at.y, at.z, 1};
    body.force_transform(moved, 0);
}

// The simple NPC is put into the demo zone and, once the zone's NPC
// trigger has echoed "demo: npc entered", back to its place, until the
// trigger echoes "demo: npc left"; the zone's player outputs stay silent.
bool simple_npc_through_demo_zone()
{
    uobject* npc = g_entities->e_find(str_shared("demo_simple")).get();
    if (!npc) {
        std::printf("demo_walk: npc zone: the level has no 'demo_simple'\n");
        return false;
    }
    const _vec3<float> home{npc->xform.c.x, npc->xform.c.y, npc->xform.c.z};
    const _vec3<float> in_zone{vfx::demo_zone_position[0], vfx::demo_zone_position[1], vfx::demo_zone_position[2]};
    place_body(*npc, in_zone);
    vfx::demo_frames_until([] { return s_npc_in_zone.load() > 0; }, 600);
    place_body(*npc, home);
    vfx::demo_frames_until([] { return s_npc_out_of_zone.load() > 0; }, 600);
    // Frames enough for a second report to arrive, were there one.
    vfx::demo_frames_until([] { return false; }, 10);
    const int entered = s_npc_in_zone.load(), left = s_npc_out_of_zone.load(), player = s_player_in_demo_zone.load();
    std::printf("demo_walk: npc zone: 'demo_simple' entered the demo zone %d time(s), left it %d time(s); "
                "the player's outputs %d time(s)\n",
                entered, left, player);
    return entered == 1 && left == 1 && player == 0;
}

// A hit of the level rifle's class from the player on the simple NPC,
// through the registry's hit queue: the NPC's hit trigger echoes "demo: npc
// hit" once.
bool shoot_simple_npc()
{
    uobject* npc = g_entities->e_find(str_shared("demo_simple")).get();
    uobject* found_gun = g_entities->e_find(str_shared("demo_ak74")).get();
    weapon* gun = found_gun ? found_gun->dcast_weapon() : nullptr;
    cplayer* player = level_player();
    if (!npc || !gun || !gun->params || !player) {
        std::printf("demo_walk: npc hit: no simple NPC, rifle or player\n");
        return false;
    }
    hit_info h;
    h.initiator = uobject::object_ref(player);
    h.type = hit_info::type_bullet;
    h.power = 0.05f;
    h.weapon_class = gun->params->info.class_id;
    npc->ph_hit(h);
    vfx::demo_frames_until([] { return s_npc_hit.load() > 0; }, 600);
    vfx::demo_frames_until([] { return false; }, 3);
    const int heard = s_npc_hit.load();
    std::printf("demo_walk: npc hit: the player's rifle hit on 'demo_simple' fired its hit trigger %d time(s)\n",
                heard);
    return heard == 1;
}

// The player uses the demo statue by the use key.
bool use_statue()
{
    return with_player_in_control("use the statue", [](cplayer& player) {
        return vfx::print_demo_use(vfx::use_demo_statue(player, vfx::demo_frame, press_use));
    });
}

// The handcar's keys: use, the two strafe keys and jump.
void press_ride_key(vfx::ride_key key, bool down)
{
    const SDL_Scancode keys[] = {SDL_SCANCODE_E, SDL_SCANCODE_A, SDL_SCANCODE_D, SDL_SCANCODE_SPACE};
    push_key(keys[int(key)], down);
}

// The player rides the demo handcar to the end of its track.
bool ride_handcar()
{
    return with_player_in_control("ride the handcar", [](cplayer& player) {
        return vfx::print_demo_handcar_ride(vfx::ride_demo_handcar(player, vfx::demo_frame, press_ride_key));
    });
}

// The player uses the demo stand: the stand's graph mounts it, turns the
// stand and lets it go.
bool use_stand()
{
    return with_player_in_control("use the stand", [](cplayer& player) {
        return vfx::print_demo_stand_use(vfx::use_demo_stand(player, vfx::demo_frame, press_use));
    });
}

void press_climb_key(vfx::climb_key key, bool down)
{
    push_key(key == vfx::climb_key::forward ? SDL_SCANCODE_W : SDL_SCANCODE_S, down);
}

// The player climbs the demo ladder up and out, then on at the top and
// down off it.
bool climb_ladder()
{
    return with_player_in_control("climb the ladder", [](cplayer& player) {
        return vfx::print_demo_ladder_climb(vfx::climb_demo_ladder(player, vfx::demo_frame, press_climb_key));
    });
}

// The weapon keys of the demo's control presets ("keyboard_defaults"):
// 1 ("wpn_2") the secondary weapon's slot, 2 ("wpn_3") the first
// primary's, Q ("inventory") the next weapon, from slot 2 slot 1 again.
// Each key is pressed once the hands are idle and held until they hold
// its slot, at most 3000 frames each; the line names the slot in the
// hands after each key. The hands' states from the press of 2 until they
// are idle again make a second line ("demo_walk: hands: 1 shown -> 1
// putting away -> 2 showing -> 2 shown"): each step is the firearm's
// report of its motion's end, or the player's timed step.
bool switch_weapons_by_keys()
{
    return with_player_in_control("switch weapons", [](cplayer& player) {
        console()->execute("keyboard_defaults");
        struct weapon_key {
            const char* name;
            SDL_Scancode key;
            u32 slot;
        };
        const weapon_key keys[] = {{"1", SDL_SCANCODE_1, eslot::secondary},
                                   {"2", SDL_SCANCODE_2, eslot::primary_1},
                                   {"Q", SDL_SCANCODE_Q, eslot::secondary}};
        const auto slot_in_hands = [&player] {
            inventory* items = player.player_inventory();
            inventory_item* held = items ? items->active_item(0, 0, 0) : nullptr;
            return held ? held->item_slot() : u32(eslot::no_slot);
        };
        const auto run_frame = [&player] {
            g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
            vfx::demo_frame();
        };
        std::string line = "demo_walk: keys:";
        std::string hands_line = "demo_walk: hands:";
        bool all = true;
        const auto* items = static_cast<const inventory_player*>(player.player_inventory());
        const auto hands_now = [items] {
            if (!items)
                return std::string("none");
            const inventory_player::inventory_state& s = items->state();
            const s32 a = s.action;
            const char* phase = a == inventory_player::phase::starting ? "showing"
                                : a == inventory_player::phase::done   ? "shown"
                                : a == inventory_player::phase::ending ? "putting away"
                                                                       : "none";
            return std::to_string(inventory_player::state2_slot(s)) + " " + phase;
        };
        for (const weapon_key& k : keys) {
            // As a person would: the next key once the firearm shown is
            // idle (the weapon selection shown meanwhile closes on the
            // slot it picked).
            for (int i = 0; i < 3000 && items && !items->global_idle(0, 1); ++i)
                run_frame();
            const bool traced = k.key == SDL_SCANCODE_2;
            std::string seen = hands_now();
            if (traced)
                hands_line += " " + seen;
            const auto watch = [&] {
                run_frame();
                if (traced && hands_now() != seen) {
                    seen = hands_now();
                    hands_line += " -> " + seen;
                }
            };
            push_key(k.key, true);
            for (int i = 0; i < 3000 && slot_in_hands() != k.slot; ++i)
                watch();
            push_key(k.key, false);
            for (int i = 0; i < 3; ++i)
                watch();
            for (int i = 0; i < 3000 && traced && items && !items->global_idle(0, 1); ++i)
                watch();
            const u32 slot = slot_in_hands();
            all = all && slot == k.slot;
            line += std::string(&k == keys ? " " : ", ") + k.name + " -> slot " + std::to_string(slot);
        }
        std::printf("%s\n", line.c_str());
        std::printf("%s\n", hands_line.c_str());
        return all;
    });
}

// The player swaps the rifle in its hands for the one by the crate, then
// walks through the quiet zone.
bool swap_and_walk_quietly()
{
    return with_player_in_control("swap and walk quietly", [](cplayer& player) {
        const bool swapped = vfx::print_demo_swap(vfx::demo_swap_rifle(player, vfx::demo_frame, press_use));
        return vfx::print_demo_quiet(vfx::demo_quiet_walk(player, vfx::demo_frame)) && swapped;
    });
}

// Placed 2.5 m before the demo rat and facing it, the player walks into it
// for two seconds with the forward key: the rat, which never pushes the
// player, stands its ground while the player comes within half a metre of
// it (the player walks through its place).
bool walk_into_rat()
{
    return with_player_in_control("walk into the rat", [](cplayer& player) {
        const uobject* rat = g_entities->e_find(vfx::demo_rat_id).get();
        if (!rat || !rat->is_alive()) {
            std::printf("demo_walk: the level has no living 'demo_rat'\n");
            return false;
        }
        const _vec3<float> at = {rat->xform.c.x, rat->xform.c.y, rat->xform.c.z};
        vfx::place_player(player, {at.x, at.y, at.z - 2.5f}, at);
        push_key(SDL_SCANCODE_W, true);
        const u32 start = engine.timing().engine_time();
        float nearest = 1e9f;
        vfx::demo_frames_until(
            [&] {
                nearest = std::fmin(nearest, std::hypot(player.xform.c.x - at.x, player.xform.c.z - at.z));
                return engine.timing().engine_time() - start >= 2000;
            },
            600);
        push_key(SDL_SCANCODE_W, false);
        vfx::demo_frames_until([] { return false; }, 3);
        const float moved = std::hypot(rat->xform.c.x - at.x, rat->xform.c.z - at.z);
        std::printf("demo_walk: the rat stayed (moved %.2f m)\n", moved);
        if (nearest > 0.5f)
            std::printf("demo_walk: the player came no nearer than %.2f m to the rat\n", nearest);
        return moved < 0.005f && nearest <= 0.5f;
    });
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
    log_add_callback(count_demo_zone_lines);
    log_add_callback(count_zone_lines);
    const bool walked = vfx::print_demo_walk(vfx::demo_walk(*walker, vfx::demo_frame));
    const bool player_walked = walk_player();
    const bool player_hit = hit_player();
    const bool sighted = player_sight();
    const bool picked = use_items() && lean_at_pillar();
    log_rem_callback(count_zone_lines);
    const bool zoned = print_walk_zone();
    const bool listed = vfx::print_demo_firearms() && vfx::demo_rifle_actions(vfx::demo_frame, 600) &&
                        vfx::demo_rifle_burst(vfx::demo_frame, 600) && vfx::demo_launcher_fire(vfx::demo_frame, 600) &&
                        vfx::demo_rifle_golden(vfx::demo_frame, 600);
    uobject* found = g_entities->e_find(str_shared("demo_weapon")).get();
    weapon* gun = found ? found->dcast_weapon() : nullptr;
    bool armed = false;
    if (!gun)
        std::printf("demo_walk: the level has no 'demo_weapon' to hand over\n");
    else
        armed = vfx::print_demo_weapon(*gun, vfx::demo_weapon_actions(*gun, *walker, vfx::demo_frame, 600));
    walker.reset();
    const bool simple = simple_npc() && simple_npc_sight();
    const bool npc_zoned = simple_npc_through_demo_zone();
    const bool npc_hit = shoot_simple_npc();
    log_rem_callback(count_demo_zone_lines);
    const bool used = use_statue();
    const bool rode = ride_handcar();
    const bool stood = use_stand();
    const bool climbed = climb_ladder();
    const bool switched = switch_weapons_by_keys();
    const bool quiet = swap_and_walk_quietly();
    const bool traded = with_player_in_control(
        "trade", [](cplayer& player) { return vfx::demo_trade_sale(player, vfx::demo_frame); });
    const bool dealt = with_player_in_control(
        "trader", [](cplayer& player) { return vfx::demo_trade_deal(player, vfx::demo_frame, press_use); });
    const bool stall = with_player_in_control(
        "deal stall", [](cplayer& player) { return vfx::demo_deal_stall(player, vfx::demo_frame, press_use); });
    const bool exchanged = with_player_in_control(
        "ammo trader", [](cplayer& player) { return vfx::demo_ammo_exchange(player, vfx::demo_frame, press_use); });
    const bool rat = walk_into_rat();
    const bool soldier = vfx::print_demo_soldier_cover(vfx::run_demo_soldier_cover(3000));
    const bool soldier_look = with_player_in_control("soldier look", [](cplayer& player) {
        return vfx::print_demo_soldier_look(vfx::run_demo_soldier_look(player, vfx::demo_frame));
    });
    const bool soldier_melee = with_player_in_control("soldier melee", [](cplayer& player) {
        return vfx::print_demo_soldier_melee(vfx::run_demo_soldier_melee(player, vfx::demo_frame));
    });
    // Every sound of the walk ran as an emitter; without a device none took
    // a voice.
    std::printf("demo_walk: sound: %u sounds played through emitters, %u on voices\n",
                sound_manager_impl().sounds_played_total(), sound_manager_impl().voices_started_total());
    console()->execute("quit");
    vfx::demo_frames_until([] { return false; }, 3);
    const struct {
        const char* name;
        bool passed;
    } steps[] = {{"walk", walked},        {"player", player_walked}, {"hit", player_hit},    {"crosshair", sighted},
                 {"use and lean", picked}, {"zone", zoned},          {"weapon", armed},      {"firearms", listed},
                 {"simple npc", simple},   {"npc zone", npc_zoned},  {"npc hit", npc_hit},   {"statue", used},
                 {"handcar", rode},        {"stand", stood},         {"ladder", climbed},    {"keys", switched},
                 {"swap and quiet", quiet}, {"trade", traded},
                 {"trader", dealt}, {"deal stall", stall}, {"ammo trader", exchanged}, {"rat", rat},
                 {"soldier", soldier}, {"soldier look", soldier_look}, {"soldier melee", soldier_melee}};
    std::string failed;
    for (const auto& step : steps)
        if (!step.passed)
            failed += std::string(failed.empty() ? "" : ", ") + step.name;
    if (failed.empty())
        return 0;
    std::printf("demo_walk: failed: %s\n", failed.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    vfx::demo_main(argc, argv, "demo_walk <folder of the demo packages>", "DEMO_WALK_LOG", run);
}
