#include "demo/npc/demo_soldier_fight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "demo/demo_player_walk.h"
#include "game/hud/chudmanager.h"
#include "demo/npc/demo_soldiers.h"
#include "level/level_render_writer.h"
#include "models/soldier_writer.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/base/base_npc.h"
#include "physics/forms/cform.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/base/human.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

// How far before the soldier the player stands (m): inside its view and
// beyond the cover rules' near distance; and how far off its forward axis
// (rad, to one side, meeting_point): inside its view, so that it sees the player and
// turns to him.
constexpr float meet_distance = 6;
constexpr float meet_angle = 0.6f;
// The least turn (rad) that counts as the soldier's turn to the player.
constexpr float least_turn = 0.5f * meet_angle;
// How far inside the hall's walls (m) the player is put.
constexpr float hall_margin = 2;
// After the reload the fight goes on until a bullet hurt the player, for
// at most this many bursts in all: the player's fly-by draw lets a share of
// the bullets by (the easiest balance set's "bullets", 0.6), so a few
// bursts may all fly by.
constexpr u32 bursts_for_a_hit = 30;

// Frames until `done` answers true while no memory job of the brain is in
// flight (its fields are the job's meanwhile); false after `limit` frames.
template <class Done>
bool frames_until(void (*frame)(), const human_brain_unit& brain, int limit, Done done)
{
    for (int i = 0; i < limit; ++i) {
        if (!brain.memory_job_in_flight() && done())
            return true;
        frame();
    }
    return false;
}

// How far (rad) the body faces off the player, either side.
float off_player(const uobject& body, const cplayer& player)
{
    const float to_player = std::atan2(player.xform.c.x - body.xform.c.x, player.xform.c.z - body.xform.c.z);
    return std::fabs(base_npc::wrap_angle(base_npc::heading(body.xform) - to_player));
}

// The HUD's direction markers of hits on the player drawn now.
u32 shown_hit_marks()
{
    chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    return hud ? hud->hitmarker().count() : 0;
}

// Frames while the soldier fires, until its bursts emptied the magazine
// and the reload that followed ended with cartridges in it, and one of its
// bullets hurt the player (or bursts_for_a_hit bursts were fired), counting
// bursts, hits and the reloads started from the first burst to that
// reload (the rifle comes into the hands empty, and the brain's first
// reload loads it before it fires; the soldier may fire again in the frame
// its reload ends, so a full magazine is not waited for), and how far the
// body turned toward the player from facing `placed_off` off him at his
// placement: to the nearest it came to facing him. The trigger is pressed within 45 degrees, which
// holds the placement's angle, so a rifle loaded in the earlier steps may
// fire its first burst before the body has turned at all.
void fight_until_reloaded(void (*frame)(), const human_brain_unit& brain, weapon_magazined& rifle, cplayer& player,
                          float placed_off, int limit, demo_soldier_fight& fight)
{
    float nearest_off = off_player(*brain.body(), player);
    const float full = player.health;
    float last_health = player.health;
    u32 burst_end = rifle.next_burst_time;
    u32 reloads_before = brain.reloads_started;
    bool emptied = false;
    const auto done = [&] { return fight.reloaded && (fight.hits > 0 || fight.bursts >= bursts_for_a_hit); };
    for (int i = 0; i < limit && player.is_alive() && !done(); ++i) {
        frame();
        if (rifle.next_burst_time != burst_end) {
            if (fight.bursts++ == 0)
                reloads_before = brain.reloads_started;
            burst_end = rifle.next_burst_time;
        }
        nearest_off = std::min(nearest_off, off_player(*brain.body(), player));
        fight.turned = placed_off - nearest_off;
        if (player.health < last_health) {
            ++fight.hits;
            fight.hit_marks = std::max(fight.hit_marks, shown_hit_marks());
        }
        player.health = full;
        last_health = player.health;
        if (fight.reloaded)
            continue;
        emptied = emptied || (fight.bursts > 0 && rifle.ammo_loaded() == 0);
        fight.reloads = fight.bursts > 0 ? brain.reloads_started - reloads_before : 0;
        fight.reloaded = emptied && fight.reloads > 0 && rifle.ammo_loaded() > 0 && !brain.reloading_now();
    }
}

// Where the player stands before the soldier at `at`, heading `heading`:
// off its forward axis on the side that keeps him inside the hall. Seeing
// the player across the hall in the earlier steps, the soldier may have
// turned toward the far wall, where the other side would put him into it.
_vec3<float> meeting_point(const _vec3<float>& at, float heading)
{
    const float inside = demo_floor_size / 2 - hall_margin;
    _vec3<float> point = at;
    for (const float side : {meet_angle, -meet_angle}) {
        const float toward = heading + side;
        point = {at.x + std::sin(toward) * meet_distance, at.y, at.z + std::cos(toward) * meet_distance};
        if (std::fabs(point.x) <= inside && std::fabs(point.z) <= inside)
            break;
    }
    return point;
}

// How the earlier steps left the two, for a fight that did not come.
void print_meeting(const demo_soldier_fight& fight)
{
    std::printf("demo_combat: demo_soldier_b met the player with health %.2f, its own %.2f, %u cartridges in its "
                "rifle; the player %s\n",
                double(fight.player_health), double(fight.soldier_health), fight.ammo_at_meeting,
                fight.player_alive ? "lived" : "was dead at the end");
}

// The script's make-invulnerable flag: bullets fly through the body and
// no hit is taken.
void bulletproof(base_npc& body, bool on)
{
    body.npc_flags = on ? body.npc_flags | base_npc_flag::vs_invulnerable
                        : body.npc_flags & ~base_npc_flag::vs_invulnerable;
}

// After the fight bullets fly through the player again, and it puts the
// soldier's body off: the demo's later steps are laid out for a player
// without a body.
void end_fight(cplayer& player)
{
    bulletproof(player, true);
    put_off_soldier_body(player);
}

} // namespace

void put_on_soldier_body(cplayer& player)
{
    if (!player.model)
        player.replace_model(str_shared(demo_soldier_model));
}

void put_off_soldier_body(cplayer& player)
{
    player.on_delete_model();
    player.entity_flags &= ~entity_flag::collision_form;
    player.set_object_flag(object_flag::visible, false);
}

void keep_player_bulletproof(bool on)
{
    uobject* object = g_level ? g_level->player() : nullptr;
    if (cplayer* player = object ? object->dcast_cplayer() : nullptr)
        bulletproof(*player, on);
}

void keep_soldier_b_unhurt(bool on)
{
    if (human* body = demo_soldier("demo_soldier_b"))
        bulletproof(*body, on);
}

demo_soldier_fight meet_demo_soldier_b(void (*frame)(), int frame_limit)
{
    keep_soldier_b_unhurt(false);
    demo_soldier_fight fight;
    human* body = demo_soldier("demo_soldier_b");
    base_brain_unit* unit = body ? body->base_brains() : nullptr;
    human_brain_unit* brain = unit ? unit->is_human_brains() : nullptr;
    cplayer* player = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    uobject* held = g_entities ? g_entities->e_find(str_shared("demo_soldier_b_ak74")).get() : nullptr;
    weapon_magazined* rifle = held ? held->dcast_weapon_magazined() : nullptr;
    if (!brain || !player || !rifle) {
        fight.missing = !body     ? "human 'demo_soldier_b'"
                        : !brain  ? "human brain"
                        : !player ? "player"
                                  : "rifle 'demo_soldier_b_ak74'";
        return fight;
    }
    // The blasts, throws and shots of the earlier steps may have left the
    // player weak: soldier B meets it whole.
    fight.player_health = player->health;
    fight.soldier_health = body->health;
    if (player->is_alive())
        player->health = 1;
    fight.body_put_on = !player->model;
    put_on_soldier_body(*player);
    fight.form_built = player->cform && player->cform->is_not_empty();
    bulletproof(*player, false);
    // The HUD marks hits on the level's control entity: the player takes
    // the control for the fight, as a person at the window has it. The
    // view stays where it is: viewed, the player's hands would make the
    // grenade's view model, and a later throw would leave from its stale
    // place at the camera, toward where the fight looked.
    uobject* controlled = g_level->controlled_entity();
    g_level->control_entity(player);
    const _vec3<float> at = {body->xform.c.x, body->xform.c.y, body->xform.c.z};
    place_player(*player, meeting_point(at, base_npc::heading(body->xform)), at);
    const float placed_off = off_player(*body, *player);
    fight.ammo_at_meeting = rifle->ammo_loaded();
    fight.saw_player = frames_until(frame, *brain, frame_limit, [&] { return brain->enemy.get() == player; });
    fight.player_alive = player->is_alive();
    const auto give_back = [&] {
        end_fight(*player);
        g_level->control_entity(controlled);
    };
    if (!fight.saw_player) {
        give_back();
        return fight;
    }
    fight.danger = frames_until(frame, *brain, frame_limit,
                                [&] { return brain->mental_state == human_brain_unit::mental_danger; });
    if (fight.danger)
        fight_until_reloaded(frame, *brain, *rifle, *player, placed_off, frame_limit * 4, fight);
    give_back();
    fight.player_alive = player->is_alive();
    fight.ammo_loaded = rifle->ammo_loaded();
    fight.reloading = brain->reloading_now();
    fight.held_at_end = brain->enemy.get() == player;
    const class common_combat_task* combat = brain->common_combat_task();
    fight.combat_task = combat && combat->is_active();
    fight.mental_state = u32(brain->mental_state);
    fight.off_player = off_player(*body, *player);
    const spatial_entity::sphere entry = player->placed();
    const float dx = entry.center.x - player->xform.c.x, dz = entry.center.z - player->xform.c.z;
    fight.entry_off = std::sqrt(dx * dx + dz * dz);
    return fight;
}

bool print_demo_soldier_fight(const demo_soldier_fight& fight)
{
    if (!fight.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", fight.missing.c_str());
        return false;
    }
    if (!fight.saw_player || !fight.danger) {
        std::printf("demo_combat: demo_soldier_b: %s\n",
                    fight.saw_player ? "held the player but never came to danger"
                                     : "never held the player as its enemy");
        print_meeting(fight);
        return false;
    }
    std::printf("demo_combat: demo_soldier_b saw the player and came to danger\n");
    const bool fought = fight.reloaded && fight.reloads == 1 && fight.bursts > 0 && fight.turned >= least_turn;
    if (fought)
        std::printf("demo_combat: demo_soldier_b turned to the player, fired %u bursts and reloaded once\n",
                    fight.bursts);
    else
        std::printf("demo_combat: demo_soldier_b turned %.2f rad, fired %u bursts, started %u reloads, %s\n",
                    fight.turned, fight.bursts, fight.reloads,
                    fight.reloaded ? "reloaded" : "never reloaded an emptied magazine");
    if (!fought) {
        print_meeting(fight);
        std::printf("demo_combat: demo_soldier_b at the end: %u cartridges loaded%s, the player %s, its combat task "
                    "%s, mental state %u, facing %.2f rad off the player\n",
                    fight.ammo_loaded, fight.reloading ? ", reloading" : "",
                    fight.held_at_end ? "held" : "not held", fight.combat_task ? "active" : "not active",
                    fight.mental_state, double(fight.off_player));
    }
    if (fought && fight.hits > 0) {
        std::printf("demo_combat: demo_soldier_b saw the player and fired %u bursts (%u hits), reloaded once\n",
                    fight.bursts, fight.hits);
        std::printf("demo_combat: the HUD marked soldier B's hits on the player (%u direction markers at most)\n",
                    fight.hit_marks);
        return fight.hit_marks > 0;
    }
    if (fight.bursts > 0 && fight.hits == 0)
        std::printf("demo_combat: demo_soldier_b's bullets never hurt the player in %u bursts (the fight %s the "
                    "soldier's body on him, its collision form %s, his spatial entry %.2f m off him)\n",
                    fight.bursts, fight.body_put_on ? "put" : "found a model and put no",
                    fight.form_built ? "built" : "not built", double(fight.entry_off));
    return false;
}

} // namespace vfx
