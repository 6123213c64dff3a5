// demo_net_level: a network game of the demo level in the real engine, one
// machine a process.
//
//   demo_net_level <folder of the demo packages> host PORT
//   demo_net_level <folder of the demo packages> join PORT
//
// The host starts the demo level as a network game on the port (a free one
// for 0), pushes the animated entity ("demo_anim_entity", network
// synchronised by its placement) half a metre along x, and waits for a
// joiner:
// "demo_net_level: host: level 'NAME' runs on port N", then
// "demo_net_level: host: slot 1 'NAME' is ready on the level, team T" once
// the joiner loaded the map it was told and took the host's quick save
// (which carries the entity's place). It then pushes the entity to a
// metre, which only snapshots tell the joiner, and prints the joiner's view
// as the joiner's snapshots bring it ("demo_net_level: host: slot 1 is
// ready after its quick save, its view at (X, Y, Z)"). The level's player
// then hits the first soldier ("demo_soldier_a"): the hit becomes a hit
// event, which leaves the soldier untouched until it applies 66 ms of
// engine time later ("demo_net_level: host: the player's hit on
// 'demo_soldier_a' became a hit event, applied N ms after it was made,
// health A -> B"); the joiner prints the same hit as it applies there
// ("demo_net_level: client: the host's hit on 'demo_soldier_a' applied
// here, health A -> B"). Then the connection's
// averages ("demo_net_level: host: stats_avg: ...") and "demo_net_level:
// host: slot 1 left (state 6)" when it leaves. The joiner starts as the
// player does (on the menu level), joins the host on loopback as
// "demo_joiner", chooses team 1, prints its slot ("demo_net_level: client:
// slot N"), the team the host confirms ("demo_net_level: client: team 1")
// and, once its state is ready on a running level, "demo_net_level:
// client: ready on level 'NAME' from the host's quick save"; once its clock
// took the host's stamp and its entity followed the host's,
// "demo_net_level: client: joined by quick save, clock synchronised,
// 'demo_anim_entity' within 0.05 m of the host's"; then it leaves
// ("disconnect") and quits. Between the two, the host carries the demo rat
// 3 m ("demo_net_level: host: moved 'demo_rat' 3.00 m") and the joiner's
// copy, an NPC body moved by its snapshots, follows ("demo_net_level:
// client: 'demo_rat' drawn within 0.1 m of the host's place, 3.00 m from
// its own"). Then the host walks the human soldier ("demo_soldier") 1.5 m,
// turning it a quarter, has it reload and its rifle fire five shots
// ("demo_net_level: host: 'demo_soldier' walked 1.50 m to (X, Z), turned
// to -1.57 rad and fired N shots"); the joiner's copy, a network human,
// follows within 5 cm and 0.05 rad and its rifle replays the shots
// ("demo_net_level: client: 'demo_soldier' walked within 0.05 m and 0.05
// rad of the host's and replayed N shots"). The exit status is 0 when each
// side saw all of
// it. Only "!" lines of the log are shown; DEMO_NET_LEVEL_LOG=1 in
// the environment shows every line.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/weapon_queries.h"
#include "demo/demo_frames.h"
#include "game/startup/startup.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/weapon.h"
#include "level/demo/demo_rat.h"
#include "level/level_writer.h"
#include "network/net_core.h"
#include "network/table_world.h"
#include "objects/base/human.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/centity.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

bool s_host = false;
unsigned s_port = 0;
// Frames each wait may take before it gives up (a hang's limit only).
constexpr int wait_limit = 30000;

bool level_running() {
  return g_level && engine.state() == cengine::state_running &&
         g_level->frames > 30;
}

// The object the host moves: the animated entity, which is updated every
// frame (an object off the scheduler, as a resting prop, leaves the
// relevance set), pushed this far along x by the host before any joiner
// comes (the quick save carries it) and after the joiner is ready
// (snapshots carry it).
const char *const moved_name = "demo_anim_entity";
constexpr float saved_push = 0.5f;
constexpr float followed_push = 1.0f;

_vec3<float> moved_place(float push) {
  return {vfx::demo_anim_entity_position[0] + push,
          vfx::demo_anim_entity_position[1], vfx::demo_anim_entity_position[2]};
}

uobject *moved() { return g_entities->e_find(str_shared(moved_name)).get(); }

bool near(const _vec3<float> &a, const _vec3<float> &b, float reach) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz <= reach * reach;
}

_vec3<float> moved_at() {
  const uobject *found = moved();
  return found ? _vec3<float>{found->xform.c.x, found->xform.c.y,
                              found->xform.c.z}
               : _vec3<float>{0, 0, 0};
}

void place_moved(float push) {
  uobject *found = moved();
  if (!found)
    return;
  _matrix pose = found->xform;
  const _vec3<float> at = moved_place(push);
  pose.c = {at.x, at.y, at.z, 1.0f};
  found->force_transform(pose, 0);
}

// The entity is network synchronised by its placement: it joined the
// relevance set at its first update once the level ran.
bool move_synchronised(float push) {
  uobject *found = moved();
  if (!found || !(found->object_flags & object_flag::net_registered))
    return false;
  place_moved(push);
  return true;
}

// The NPC body the host moves: the demo rat, network synchronised by its
// placement, carried 3 m along -x (away from the hall's wall) by the host
// once the joiner is ready; the joiner's copy follows the snapshots through
// its interpolator.
constexpr float rat_push = 3.0f;

_vec3<float> rat_place(float push) {
  return {vfx::demo_rat_position[0] - push, vfx::demo_rat_position[1],
          vfx::demo_rat_position[2]};
}

uobject *rat() { return g_entities->e_find(vfx::demo_rat_id).get(); }

_vec3<float> rat_at() {
  const uobject *found = rat();
  return found ? _vec3<float>{found->xform.c.x, found->xform.c.y,
                              found->xform.c.z}
               : _vec3<float>{0, 0, 0};
}

bool host_moves_the_rat() {
  const auto registered = [] {
    const uobject *found = rat();
    return found && (found->object_flags & object_flag::net_registered);
  };
  if (!vfx::demo_frames_until(registered, wait_limit)) {
    std::printf("demo_net_level: host: the level has no network synchronised "
                "'demo_rat'\n");
    return false;
  }
  uobject *found = rat();
  _matrix pose = found->xform;
  const _vec3<float> at = rat_place(rat_push);
  pose.c = {at.x, at.y, at.z, 1.0f};
  found->force_transform(pose, 0);
  std::printf("demo_net_level: host: moved 'demo_rat' %.2f m\n",
              double(rat_push));
  std::fflush(stdout);
  return true;
}

bool client_follows_the_rat() {
  const auto followed = [] {
    return rat() && near(rat_at(), rat_place(rat_push), 0.1f);
  };
  if (!vfx::demo_frames_until(followed, wait_limit)) {
    const _vec3<float> at = rat_at();
    std::printf("demo_net_level: client: 'demo_rat' did not follow the "
                "host's (at %.2f, %.2f, %.2f, net type %u)\n",
                double(at.x), double(at.y), double(at.z),
                rat() ? rat()->net_type() : 0u);
    return false;
  }
  std::printf("demo_net_level: client: 'demo_rat' drawn within 0.1 m of the "
              "host's place, %.2f m from its own\n",
              double(rat_push));
  std::fflush(stdout);
  return true;
}

// The human soldier the host walks and fires: "demo_soldier", network
// synchronised by its placement. The host walks it soldier_walk metres
// along -x over walk_ms while it turns from facing -z to facing -x, holds
// it there, and has its rifle fire soldier_shots shots (held trigger,
// released once the shots are counted); the joiner's copy, a network human
// driven by the snapshots through its character controller, comes within
// 5 cm and 0.05 rad of the host's place and its rifle fires as many shots
// as the host's did.
constexpr float soldier_walk = 1.5f;
constexpr float soldier_yaw_from = 3.1415927f, soldier_yaw_to = -1.5707964f;
constexpr u32 walk_ms = 1000;
constexpr u32 soldier_shots = 5;

_vec3<float> soldier_place(float walked) {
  return {vfx::demo_soldier_position[0] - walked,
          vfx::demo_soldier_position[1], vfx::demo_soldier_position[2]};
}

human *soldier() {
  uobject *found = g_entities->e_find(vfx::demo_soldier_id).get();
  return found ? found->dcast_human() : nullptr;
}

float heading_of(const _matrix &m) { return base_npc::heading(m); }

float angle_apart(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 6.2831855f);
  return d > 3.1415927f ? 6.2831855f - d : d;
}

// The soldier's pose at share k (0 to 1) of the walk.
void pose_soldier(human &body, float k) {
  _matrix pose = body.xform;
  const float yaw = soldier_yaw_from + k * (soldier_yaw_to + 6.2831855f - soldier_yaw_from);
  pose.set_angles_xyz_preserve_pos_scale(0, yaw, 0);
  const _vec3<float> at = soldier_place(k * soldier_walk);
  pose.c = {at.x, at.y, at.z, 1.0f};
  body.force_transform(pose, 0);
}

// The rounds in the magazine of the body's firearm, 0 without one.
u32 rifle_rounds(const human &body) {
  weapon *gun = body.active_weapon(0);
  const weapon_magazined *magazined = gun ? gun->dcast_weapon_magazined() : nullptr;
  return magazined ? magazined->ammo_loaded() : 0;
}

// The shots a body's rifle fired since `last` (its last-shot time), one a
// frame at most: the rifle's rate is far below the frame rate.
void count_shot(const human &body, u32 &last, u32 &count) {
  if (body.last_shot_time != last) {
    last = body.last_shot_time;
    ++count;
  }
}

// The host's soldier reloads by its brain, held where its walk ended;
// false, with a line, when its rifle is still empty.
bool reloads_the_soldier() {
  if (human *body = soldier())
    body->vs_reload(false, {});
  const auto loaded = [] {
    human *now = soldier();
    if (!now)
      return true;
    pose_soldier(*now, 1.0f);
    const base_brain_unit *unit = now->base_brains();
    const human_brain_unit *brain = unit ? unit->is_human_brains() : nullptr;
    return brain && !brain->reloading_now() && rifle_rounds(*now) > 0;
  };
  if (!vfx::demo_frames_until(loaded, wait_limit)) {
    const human *body = soldier();
    std::printf("demo_net_level: host: 'demo_soldier' did not reload (%u "
                "rounds)\n",
                body ? rifle_rounds(*body) : 0u);
    return false;
  }
  return true;
}

bool host_walks_and_fires_the_soldier() {
  const auto registered = [] {
    const human *found = soldier();
    return found && (found->object_flags & object_flag::net_registered);
  };
  if (!vfx::demo_frames_until(registered, wait_limit)) {
    std::printf("demo_net_level: host: the level has no network synchronised "
                "'demo_soldier'\n");
    return false;
  }
  // The host moves and fires the soldier as a puppet: of no side, its own
  // brain takes nobody for an enemy, so it neither lets go of the trigger
  // held here nor runs off the walk. Nor does it load the rifle it comes
  // with empty: the host has it reload as a level script would (its brain
  // reloads, which the joiner's copy replays, as its shots need cartridges
  // there too), then presses the trigger as a brain does, with a burst
  // order.
  if (human *body = soldier())
    body->friend_type = 0;
  const u32 start = engine.timing().engine_time();
  const auto walked = [start] {
    human *body = soldier();
    const u32 gone = engine.timing().engine_time() - start;
    if (body)
      pose_soldier(*body, gone >= walk_ms ? 1.0f : float(gone) / float(walk_ms));
    return !body || gone >= walk_ms;
  };
  (void)vfx::demo_frames_until(walked, wait_limit);
  human *body = soldier();
  weapon *rifle = body ? body->active_weapon(0) : nullptr;
  if (!rifle) {
    std::printf("demo_net_level: host: 'demo_soldier' has no rifle in its hands\n");
    return false;
  }
  if (!reloads_the_soldier())
    return false;
  body = soldier();
  rifle = body ? body->active_weapon(0) : nullptr;
  u32 last = body ? body->last_shot_time : 0, shots = 0;
  const fire_order burst{.burst_min = soldier_shots, .burst_max = soldier_shots};
  if (!rifle || !g_ai_weapons || !g_ai_weapons->fire(*rifle, true, burst)) {
    std::printf("demo_net_level: host: 'demo_soldier' has no firearm to fire\n");
    return false;
  }
  const auto fired = [&] {
    human *now = soldier();
    if (!now)
      return true;
    pose_soldier(*now, 1.0f);
    count_shot(*now, last, shots);
    return shots >= soldier_shots;
  };
  const bool all = vfx::demo_frames_until(fired, wait_limit);
  (void)g_ai_weapons->fire(*rifle, false, {});
  // Held where it stopped while the joiner's copy comes after it.
  const u32 held = engine.timing().engine_time();
  (void)vfx::demo_frames_until([held, &last, &shots] {
    if (human *now = soldier()) {
      pose_soldier(*now, 1.0f);
      count_shot(*now, last, shots);
    }
    return engine.timing().engine_time() - held >= 1500;
  }, wait_limit);
  if (!all) {
    std::printf("demo_net_level: host: 'demo_soldier' fired %u of %u shots\n",
                shots, soldier_shots);
    return false;
  }
  const _vec3<float> at = soldier_place(soldier_walk);
  std::printf("demo_net_level: host: 'demo_soldier' walked %.2f m to (%.2f, "
              "%.2f), turned to %.2f rad and fired %u shots\n",
              double(soldier_walk), double(at.x), double(at.z),
              double(soldier_yaw_to), shots);
  std::fflush(stdout);
  return true;
}

bool client_follows_the_soldier() {
  const _vec3<float> target = soldier_place(soldier_walk);
  u32 last = 0, shots = 0;
  bool first = true;
  const auto followed = [&] {
    const human *copy = soldier();
    if (!copy)
      return false;
    if (first) {
      last = copy->last_shot_time;
      first = false;
    }
    count_shot(*copy, last, shots);
    const float dx = copy->xform.c.x - target.x, dz = copy->xform.c.z - target.z;
    return shots >= soldier_shots && dx * dx + dz * dz <= 0.05f * 0.05f &&
           angle_apart(heading_of(copy->xform), soldier_yaw_to) <= 0.05f;
  };
  if (!vfx::demo_frames_until(followed, wait_limit)) {
    const human *copy = soldier();
    std::printf("demo_net_level: client: 'demo_soldier' did not follow the "
                "host's (at %.2f, %.2f facing %.2f, %u shots replayed, net "
                "type %u)\n",
                copy ? double(copy->xform.c.x) : 0.0,
                copy ? double(copy->xform.c.z) : 0.0,
                copy ? double(heading_of(copy->xform)) : 0.0, shots,
                copy ? copy->net_type() : 0u);
    return false;
  }
  // Shots still in flight would come in the next frames.
  (void)vfx::demo_frames_until([&] {
    if (const human *copy = soldier())
      count_shot(*copy, last, shots);
    return false;
  }, 30);
  std::printf("demo_net_level: client: 'demo_soldier' walked within 0.05 m "
              "and 0.05 rad of the host's and replayed %u shots\n",
              shots);
  std::fflush(stdout);
  return true;
}

// The object the level's player hits, its full health (the level's, which
// the joiner's quick save carries, made before the hit) and the share of
// it a hit takes.
const char *const hit_name = "demo_soldier_a";
constexpr float full_health = 1.0f;
constexpr float hit_power = 0.1f;

centity *hit_target() {
  uobject *found = g_entities->e_find(str_shared(hit_name)).get();
  return found ? found->dcast_centity() : nullptr;
}

float hit_target_health() {
  const centity *target = hit_target();
  return target ? target->health : 0.0f;
}

u32 hit_events_queued() {
  u32 count = 0;
  for (const net_core::timed_event &entry : unet->events)
    count += entry.kind == net_events::kind_hit ? 1 : 0;
  return count;
}

// The player's hit goes through the target's own hit path, which makes it
// a hit event in a network game: nothing changes until the event applies.
bool host_hits_the_soldier() {
  centity *target = hit_target();
  uobject *player = g_level->player();
  if (!target || !player) {
    std::printf("demo_net_level: host: the level has no '%s' or no player\n",
                hit_name);
    return false;
  }
  const float before = target->health;
  const u32 queued = hit_events_queued();
  hit_info h;
  h.initiator = gtl::weak_ptr<uobject>(player);
  h.power = hit_power;
  h.type = hit_info::type_bullet;
  const u32 made = engine.timing().engine_time();
  (void)target->hit(h);
  if (hit_events_queued() != queued + 1 || target->health != before) {
    std::printf("demo_net_level: host: the player's hit on '%s' was not made "
                "into a hit event (%u queued, health %.2f -> %.2f)\n",
                hit_name, hit_events_queued() - queued, double(before),
                double(target->health));
    return false;
  }
  if (!vfx::demo_frames_until(
          [before] { return hit_target_health() < before; }, wait_limit)) {
    std::printf("demo_net_level: host: the hit event on '%s' never applied\n",
                hit_name);
    return false;
  }
  std::printf("demo_net_level: host: the player's hit on '%s' became a hit "
              "event, applied %u ms after it was made, health %.2f -> %.2f\n",
              hit_name, engine.timing().engine_time() - made, double(before),
              double(hit_target_health()));
  std::fflush(stdout);
  return true;
}

// The joiner waits for the host's hit on the soldier to apply here.
bool client_sees_the_hit() {
  const float before = full_health;
  if (!hit_target()) {
    std::printf("demo_net_level: client: the level has no '%s'\n", hit_name);
    return false;
  }
  if (!vfx::demo_frames_until(
          [before] { return hit_target_health() < before; }, wait_limit)) {
    std::printf("demo_net_level: client: the host's hit on '%s' never "
                "applied here (health %.2f)\n",
                hit_name, double(hit_target_health()));
    return false;
  }
  std::printf("demo_net_level: client: the host's hit on '%s' applied here, "
              "health %.2f -> %.2f\n",
              hit_name, double(before), double(hit_target_health()));
  std::fflush(stdout);
  return true;
}

net_player::estate slot_state(u32 slot) {
  return unet && slot < unet->players.size() ? unet->players[slot].state()
                                             : net_player::free;
}

int run_host() {
  vediroz_initialize();
  // The start's "map" line makes the session after this frame: a network
  // game hosts on the port.
  if (!s_port)
    s_port = vfx::net::free_udp_port();
  console()->execute("net_port %u", s_port);
  engine.network_mode = 1;
  if (!vfx::demo_frames_until(level_running, wait_limit) || !unet ||
      unet->state() == 0) {
    std::printf(
        "demo_net_level: host: the level did not start as a network game\n");
    return 1;
  }
  if (!move_synchronised(saved_push)) {
    std::printf("demo_net_level: host: the level has no network synchronised "
                "'%s'\n",
                moved_name);
    return 1;
  }
  std::printf("demo_net_level: host: level '%s' runs on port %u\n",
              g_level->name().c_str(), s_port);
  std::fflush(stdout);
  const auto ready = [] {
    const net_player::estate state = slot_state(1);
    return state == net_player::ready || state == net_player::playing;
  };
  if (!vfx::demo_frames_until(ready, wait_limit)) {
    std::printf(
        "demo_net_level: host: no joiner became ready (slot 1 in state %u)\n",
        u32(slot_state(1)));
    return 1;
  }
  std::printf(
      "demo_net_level: host: slot 1 '%s' is ready on the level, team %u\n",
      unet->players[1].name().c_str(), u32(unet->players[1].team()));
  std::fflush(stdout);
  (void)move_synchronised(followed_push);
  if (!host_moves_the_rat())
    return 1;
  if (!host_walks_and_fires_the_soldier())
    return 1;
  // The joiner's view comes with its snapshots; the averages cover its
  // traffic once both ways were sampled while it was ready.
  const auto view_known = [] {
    return !near(unet->players[1].origin, {0, 0, 0}, 1e-3f) ||
           slot_state(1) == net_player::left;
  };
  if (!vfx::demo_frames_until(view_known, wait_limit) ||
      slot_state(1) == net_player::left) {
    std::printf("demo_net_level: host: no view came from slot 1\n");
    return 1;
  }
  const _vec3<float> view = unet->players[1].origin;
  std::printf("demo_net_level: host: slot 1 is ready after its quick save, "
              "its view at (%.2f, %.2f, %.2f)\n",
              double(view.x), double(view.y), double(view.z));
  std::fflush(stdout);
  if (!host_hits_the_soldier())
    return 1;
  const auto sampled = [] {
    const net_core::net_stats avg = unet->stats_avg();
    return avg.received_packets && avg.sent_packets;
  };
  if (!vfx::demo_frames_until(sampled, wait_limit)) {
    std::printf("demo_net_level: host: no traffic was sampled\n");
    return 1;
  }
  const net_core::net_stats avg = unet->stats_avg();
  std::printf("demo_net_level: host: stats_avg: rtt %u ms, received %u bytes "
              "and %u packets, sent %u bytes and %u packets each second\n",
              avg.rtt, avg.received_bytes, avg.received_packets,
              avg.sent_bytes, avg.sent_packets);
  std::fflush(stdout);
  if (!vfx::demo_frames_until([] { return slot_state(1) == net_player::left; },
                              wait_limit)) {
    std::printf("demo_net_level: host: the joiner did not leave\n");
    return 1;
  }
  std::printf("demo_net_level: host: slot 1 left (state 6)\n");
  console()->execute("quit");
  vfx::demo_frames_until([] { return false; }, 3);
  return 0;
}

int run_join() {
  vediroz_initialize();
  if (!vfx::demo_frames_until(level_running, wait_limit)) {
    std::printf("demo_net_level: client: the menu level did not start\n");
    return 1;
  }
  console()->execute("net_port %u", s_port);
  console()->execute("name demo_joiner");
  console()->execute("join 127.0.0.1");
  if (!vfx::demo_frames_until([] { return unet && unet->local_slot > 0; },
                              wait_limit)) {
    std::printf("demo_net_level: client: no slot from the host\n");
    return 1;
  }
  const u32 slot = u32(unet->local_slot);
  std::printf("demo_net_level: client: slot %u\n", slot);
  std::fflush(stdout);
  unet->change_team(slot, net_player::team_red, true);
  const auto team_back = [slot] {
    return slot < unet->players.size() &&
           unet->players[slot].team() == net_player::team_red;
  };
  if (!vfx::demo_frames_until(team_back, wait_limit)) {
    std::printf("demo_net_level: client: the host did not confirm team 1\n");
    return 1;
  }
  std::printf("demo_net_level: client: team 1\n");
  std::fflush(stdout);
  const auto ready = [slot] {
    const net_player::estate state = slot_state(slot);
    return (state == net_player::ready || state == net_player::playing) &&
           level_running();
  };
  if (!vfx::demo_frames_until(ready, wait_limit)) {
    std::printf(
        "demo_net_level: client: not ready on a level (state %u, level '%s')\n",
        u32(slot_state(slot)), g_level ? g_level->name().c_str() : "");
    return 1;
  }
  std::printf("demo_net_level: client: ready on level '%s' from the host's "
              "quick save\n",
              g_level->name().c_str());
  std::fflush(stdout);
  if (moved_at().x < moved_place(saved_push).x - 0.05f) {
    std::printf("demo_net_level: client: '%s' stands at the level's place "
                "(x %.2f), not the host's\n",
                moved_name, double(moved_at().x));
    return 1;
  }
  const auto followed = [] {
    return unet->server_time_synchronised() &&
           near(moved_at(), moved_place(followed_push), 0.05f);
  };
  if (!vfx::demo_frames_until(followed, wait_limit)) {
    const _vec3<float> at = moved_at();
    std::printf("demo_net_level: client: '%s' did not follow the host's "
                "(at %.2f, %.2f, %.2f; clock %s)\n",
                moved_name, double(at.x), double(at.y), double(at.z),
                unet->server_time_synchronised() ? "synchronised"
                                                 : "never stamped");
    return 1;
  }
  std::printf("demo_net_level: client: joined by quick save, clock "
              "synchronised, '%s' within 0.05 m of the host's\n",
              moved_name);
  std::fflush(stdout);
  if (!client_follows_the_rat())
    return 1;
  if (!client_follows_the_soldier())
    return 1;
  if (!client_sees_the_hit())
    return 1;
  console()->execute("disconnect");
  console()->execute("quit");
  vfx::demo_frames_until([] { return false; }, 3);
  return 0;
}

int run() { return s_host ? run_host() : run_join(); }

} // namespace

int main(int argc, char **argv) {
  const char *usage =
      "demo_net_level <folder of the demo packages> host|join PORT";
  if (argc == 4 && (std::strcmp(argv[2], "host") == 0 ||
                    std::strcmp(argv[2], "join") == 0)) {
    s_host = std::strcmp(argv[2], "host") == 0;
    s_port = unsigned(std::strtoul(argv[3], nullptr, 10));
    argc = 2;
  }
  vfx::demo_main(argc, argv, usage, "DEMO_NET_LEVEL_LOG", run);
}
