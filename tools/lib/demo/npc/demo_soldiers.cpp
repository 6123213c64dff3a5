#include "demo/npc/demo_soldiers.h"

#include "demo/demo_frames.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/throwables/bullets/bullet_server.h"
#include "demo/demo_player_walk.h"
#include "demo/world/demo_refs.h"
#include "level/demo/demo_props.h"
#include "level/level_writer.h"
#include "game/weapons/weapon.h"
#include "physics/world/hit_info.h"
#include "game/weapons/weapon_ammo.h"
#include "core/log/log.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/uobject_zone.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

// Stands for the weapon that fired: it hears of every bullet's end.
class soldier_listener final : public uobject {
public:
    void on_my_bullet_hit(const object_ref& target, const _vector& at) override
    {
        const uobject* hit = target.get();
        if (hit == soldier)
            hits.fetch_add(1);
        else if (others++ == 0) {
            first_other = hit ? hit->name().c_str() : "nothing";
            other_at = {at.x, at.y, at.z};
        }
        ended.fetch_add(1);
    }
    void on_my_bullet_missed() override { ended.fetch_add(1); }

    const uobject* soldier = nullptr;
    std::atomic<u32> hits{0}, ended{0};
    // Written by the first other hit only, read once the bullets ended.
    std::atomic<u32> others{0};
    std::string first_other;
    _vec3<float> other_at = {0, 0, 0};
};

uobject* named(const char* name) { return g_entities->e_find(str_shared(name)).get(); }

_vec3<float> toward(const _vector& from, const _vector& to)
{
    const float x = to.x - from.x, y = to.y - from.y, z = to.z - from.z;
    const float length = std::sqrt(x * x + y * y + z * z);
    return length > 0 ? _vec3<float>{x / length, y / length, z / length} : _vec3<float>{0, 0, 1};
}

// Where the shots go: the body's vertical axis at the height of its
// centre. The centre itself (its model's bounding sphere) lies 0.15 m
// before the body, where its hands are: a body turned side-on to the
// shooter let every shot at it pass before its belly.
_vector body_axis_point(const human& soldier)
{
    return {soldier.xform.c.x, soldier.center().y, soldier.xform.c.z, 1};
}

constexpr u32 most_shots = 40;
constexpr float eye_height = 1.6f;
// The knees of the demo soldier; a lying body's centre is below them.
constexpr float knee_height = 0.5f;
// The centre of a ragdoll lying on the floor may sit a little below the
// floor's plane (its pelvis' form); one that fell through sinks further.
constexpr float floor_underside = -0.3f;
// A ragdoll rests once its centre moved less than rest_step a frame for
// rest_frames frames (it settles with a small jitter).
constexpr float rest_step = 0.01f;
constexpr int rest_frames = 10;
// How far apart the player and the simple NPC stand in the demo zone (a
// box of half size 1), across its centre.
constexpr float zone_kill_gap = 1.2f;

} // namespace

human* demo_soldier(const char* name)
{
    uobject* found = named(name);
    return found ? found->dcast_human() : nullptr;
}

namespace {

// The player's rifle with its cartridge box, or what of them is missing.
struct player_rifle {
    uobject* player = nullptr;
    weapon* gun = nullptr;
    weapon_ammo* ammo = nullptr;
    std::string missing;
};

player_rifle the_player_rifle()
{
    player_rifle rifle;
    rifle.player = g_level ? g_level->player() : nullptr;
    uobject* carried = named("demo_carried_ak74");
    rifle.gun = carried ? carried->dcast_weapon() : nullptr;
    uobject* box = named("demo_rifle_ammo");
    rifle.ammo = box ? box->dcast_weapon_ammo() : nullptr;
    rifle.missing = !rifle.player ? "player" : !rifle.gun ? "rifle 'demo_carried_ak74'"
                                  : !rifle.ammo ? "box 'demo_rifle_ammo'" : !g_level->bullets ? "bullet server" : "";
    return rifle;
}

// The rifle fires at `target`'s body axis from `eye`, a bullet at a time,
// each flown to its end, until the target dies, most_shots are fired or
// `frame_limit` frames have run (`frames` counts them); `shot` gets the
// bullets fired, those that hit it and the first that hit something else.
void fire_until_dead(const player_rifle& rifle, human& target, const _vector& eye, void (*frame)(), int frame_limit,
                     int& frames, demo_soldier_shot& shot)
{
    gtl::intrusive_ptr<soldier_listener> listener = new soldier_listener;
    listener->soldier = &target;
    weapon_params params;
    rifle.gun->on_get_shot_params(params);
    while (target.is_alive() && shot.fired < most_shots && frames < frame_limit) {
        rifle.gun->fire_bullet({eye.x, eye.y, eye.z}, toward(eye, body_axis_point(target)), 0.0f,
                               rifle.ammo->cartridge(), params, gtl::weak_ptr<uobject>(rifle.player),
                               gtl::weak_ptr<uobject>(listener.get()), false, true, false);
        ++shot.fired;
        while (frames++ < frame_limit &&
               (listener->ended.load() < shot.fired || bullet_pending_for(listener.get())))
            frame();
    }
    shot.hits = listener->hits.load();
    shot.first_other = listener->first_other;
    shot.other_at = listener->other_at;
}

// The simple NPC's capsule meets no bullet (its model has no collision
// form): the rifle's bullet hits, the player's, reach it through the
// registry's hit queue instead, one a frame, each as strong as the health
// it has left (the full health of a figure is 100, where a soldier's is
// 1), until it dies or most_shots have been dealt.
void hit_while_alive(const player_rifle& rifle, base_npc& target, u32 most, void (*frame)(), int frame_limit,
                     int& frames, u32& dealt)
{
    hit_info h;
    h.initiator = uobject::object_ref(rifle.player);
    h.type = hit_info::type_bullet;
    h.weapon_class = rifle.gun->params ? rifle.gun->params->info.class_id : 0;
    while (target.is_alive() && dealt < most && frames++ < frame_limit) {
        h.power = target.health + 1;
        target.ph_hit(h);
        ++dealt;
        frame();
    }
}

void hit_until_dead(const player_rifle& rifle, base_npc& target, void (*frame)(), int frame_limit, int& frames,
                    u32& dealt)
{
    hit_while_alive(rifle, target, most_shots, frame, frame_limit, frames, dealt);
}

// The level graph's echoes of the crate's speed (any thread).
std::atomic<int> s_crate_moving{0}, s_crate_resting{0};

void count_crate_echoes(const char* line)
{
    if (std::strstr(line, demo_crate_moving_line))
        ++s_crate_moving;
    else if (std::strstr(line, demo_crate_resting_line))
        ++s_crate_resting;
}

// The level graph's echoes about the simple NPC (any thread).
std::atomic<int> s_moved{0}, s_no_cover{0}, s_capped{0}, s_uncapped{0};

void count_npc_echoes(const char* line)
{
    if (std::strstr(line, demo_moved_line))
        ++s_moved;
    else if (std::strstr(line, demo_no_cover_line))
        ++s_no_cover;
    else if (std::strstr(line, demo_uncapped_line))
        ++s_uncapped;
    else if (std::strstr(line, demo_capped_line))
        ++s_capped;
}

float cover_gap(const _vector& a, const float* b)
{
    const float dx = a.x - b[0], dz = a.z - b[2];
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

demo_soldier_shot shoot_demo_soldier(void (*frame)(), int frame_limit)
{
    demo_soldier_shot shot;
    human* soldier = demo_soldier("demo_soldier_a");
    const player_rifle rifle = the_player_rifle();
    if (!soldier || !rifle.missing.empty()) {
        shot.missing = !soldier ? "human 'demo_soldier_a'" : rifle.missing;
        return shot;
    }
    // From the player's start, at a standing eye's height: the earlier
    // demo steps leave the player elsewhere.
    const _vector eye = {demo_player_position[0], eye_height, demo_player_position[2], 1};
    int frames = 0;
    fire_until_dead(rifle, *soldier, eye, frame, frame_limit, frames, shot);
    const _vector centre = soldier->center();
    shot.soldier_at = {soldier->xform.c.x, soldier->xform.c.y, soldier->xform.c.z};
    shot.soldier_facing = {soldier->xform.k.x, soldier->xform.k.y, soldier->xform.k.z};
    shot.soldier_centre = {centre.x, centre.y, centre.z};
    shot.gestures = soldier->hit_gestures;
    shot.died = !soldier->is_alive();
    if (shot.died)
        demo_soldier_rests(*soldier, frame, frame_limit - frames, shot);
    return shot;
}

void demo_soldier_rests(const human& soldier, void (*frame)(), int frame_limit, demo_soldier_shot& shot)
{
    // The ragdoll falls and comes to rest: its centre stops sinking.
    float last = soldier.center().y;
    int still = 0;
    for (int frames = 0; still < rest_frames && frames < frame_limit; ++frames) {
        frame();
        const float now = soldier.center().y;
        still = std::fabs(now - last) < rest_step ? still + 1 : 0;
        last = now;
    }
    shot.ragdoll = soldier.physics_shell != nullptr;
    shot.rest_height = soldier.center().y;
    // A body that fell through the floor would not have come to rest.
    shot.resting = shot.ragdoll && still >= rest_frames && shot.rest_height < knee_height &&
                   shot.rest_height > floor_underside;
}

demo_zone_kill shoot_demo_simple_in_zone(void (*frame)(), int frame_limit)
{
    demo_zone_kill kill;
    uobject* body = g_entities->e_find(demo_simple_id).get();
    base_npc* simple = body ? body->dcast_base_npc() : nullptr;
    uobject* found = g_entities->e_find(demo_zone_id).get();
    uobject_zone* zone = found ? found->dcast_uobject_zone() : nullptr;
    const player_rifle rifle = the_player_rifle();
    cplayer* player = rifle.player ? rifle.player->dcast_cplayer() : nullptr;
    if (!simple || !zone || !player || !rifle.missing.empty()) {
        kill.missing = !simple ? "simple NPC 'demo_simple'" : !zone ? "zone 'demo_zone'"
                                                               : !player ? "player" : rifle.missing;
        return kill;
    }
    const _matrix player_was = player->xform;
    const _vec3<float> head_was = player->head;
    const float* centre = demo_zone_position;
    _matrix npc_at = m4f_identity;
    npc_at.c = {centre[0], centre[1], centre[2] + zone_kill_gap / 2, 1};
    simple->force_transform(npc_at, 0);
    place_player(*player, {centre[0], centre[1] + 0.05f, centre[2] - zone_kill_gap / 2},
                 {npc_at.c.x, npc_at.c.y, npc_at.c.z});
    const auto both_inside = [&] {
        return zone->is_in_zone(gtl::weak_ptr<uobject>(player)) && zone->is_in_zone(gtl::weak_ptr<uobject>(simple));
    };
    int frames = 0;
    while (!both_inside() && frames++ < frame_limit)
        frame();
    kill.inside = both_inside();
    if (kill.inside)
        hit_until_dead(rifle, *simple, frame, frame_limit, frames, kill.fired);
    kill.died = !simple->is_alive();
    player->force_transform(player_was, 0);
    player->head_angles(head_was.x, head_was.y, head_was.z);
    frame();
    return kill;
}

demo_crate_push push_demo_crate(void (*frame)(), int frame_limit)
{
    demo_crate_push push;
    uobject* crate = named(demo_crate_1_name);
    const player_rifle rifle = the_player_rifle();
    if (!crate || !rifle.missing.empty()) {
        push.missing = !crate ? std::string("crate '") + demo_crate_1_name + "'" : rifle.missing;
        return push;
    }
    s_crate_moving = s_crate_resting = 0;
    log_add_callback(count_crate_echoes);
    gtl::intrusive_ptr<soldier_listener> listener = new soldier_listener;
    listener->soldier = crate;
    weapon_params params;
    rifle.gun->on_get_shot_params(params);
    const float* at = demo_crate_1_position;
    const _vector eye = {at[0], eye_height, at[2] - demo_crate_shot_distance, 1};
    int frames = 0;
    while (s_crate_moving.load() == 0 && push.fired < demo_crate_shots && frames < frame_limit) {
        rifle.gun->fire_bullet({eye.x, eye.y, eye.z}, toward(eye, crate->center()), 0.0f, rifle.ammo->cartridge(),
                               params, gtl::weak_ptr<uobject>(rifle.player), gtl::weak_ptr<uobject>(listener.get()),
                               false, true, false);
        ++push.fired;
        while (frames++ < frame_limit && (listener->ended.load() < push.fired || bullet_pending_for(listener.get())))
            frame();
        for (int i = 0; i < 10 && s_crate_moving.load() == 0 && frames++ < frame_limit; ++i)
            frame();
    }
    const float x = crate->xform.c.x - at[0], z = crate->xform.c.z - at[2];
    push.pushed_by = std::sqrt(x * x + z * z);
    while (s_crate_resting.load() == 0 && frames++ < frame_limit)
        frame();
    log_rem_callback(count_crate_echoes);
    push.hits = listener->hits.load();
    push.moving = s_crate_moving.load();
    push.resting = s_crate_resting.load();
    return push;
}

bool print_demo_crate_push(const demo_crate_push& push)
{
    if (!push.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", push.missing.c_str());
        return false;
    }
    const bool heard = push.hits > 0 && push.moving >= 1 && push.resting >= 1;
    if (heard)
        std::printf("demo_combat: the player's shot pushed '%s' and the level graph echoed '%s', then '%s'\n",
                    demo_crate_1_name, demo_crate_moving_line, demo_crate_resting_line);
    else
        std::printf("demo_combat: '%s': %u of %u bullets hit, moved %.2f m, '%s' x%d, '%s' x%d\n", demo_crate_1_name,
                    push.hits, push.fired, double(push.pushed_by), demo_crate_moving_line, push.moving,
                    demo_crate_resting_line, push.resting);
    return heard;
}

demo_npc_cover_cap cover_and_cap_demo_simple(void (*frame)(), int frame_limit)
{
    demo_npc_cover_cap run;
    uobject* body = g_entities->e_find(demo_simple_id).get();
    base_npc* simple = body ? body->dcast_base_npc() : nullptr;
    const player_rifle rifle = the_player_rifle();
    if (!simple || !rifle.missing.empty()) {
        run.missing = !simple ? "simple NPC 'demo_simple'" : rifle.missing;
        return run;
    }
    s_moved = s_no_cover = s_capped = s_uncapped = 0;
    log_add_callback(count_npc_echoes);
    g_level->signal(str_shared(demo_npc_cover_signal), nullptr, 0);
    int frames = 0;
    while ((s_moved.load() + s_no_cover.load() == 0 || s_capped.load() == 0) && frames++ < frame_limit)
        frame();
    const float cover_0[3] = {demo_row_position[0], 0, demo_row_position[2] - 1};
    run.cover_off = cover_gap(simple->xform.c, cover_0);
    hit_while_alive(rifle, *simple, demo_capped_hits, frame, frame_limit, frames, run.hits);
    run.alive = simple->is_alive();
    run.health = simple->health;
    g_level->signal(str_shared(demo_npc_uncap_signal), nullptr, 0);
    while (s_uncapped.load() == 0 && frames++ < frame_limit)
        frame();
    log_rem_callback(count_npc_echoes);
    run.moved = s_moved.load();
    run.no_cover = s_no_cover.load();
    run.capped = s_capped.load();
    run.uncapped = s_uncapped.load();
    return run;
}

bool print_demo_npc_cover_cap(const demo_npc_cover_cap& run)
{
    if (!run.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", run.missing.c_str());
        return false;
    }
    const bool covered = run.moved == 1 && run.no_cover == 0 && run.cover_off < 0.3f;
    const bool capped = run.capped == 1 && run.alive && run.hits == demo_capped_hits &&
                        std::fabs(run.health - demo_npc_cap) < 1e-3f && run.uncapped == 1;
    if (covered)
        std::printf("demo_combat: the level graph sent the simple NPC to cover 0 ('%s')\n", demo_moved_line);
    else
        std::printf("demo_combat: the simple NPC's cover move: '%s' x%d, '%s' x%d, %.2f m from cover 0\n",
                    demo_moved_line, run.moved, demo_no_cover_line, run.no_cover, double(run.cover_off));
    if (capped)
        std::printf("demo_combat: the level graph capped the simple NPC's health at %.0f ('%s'): alive at %.0f after "
                    "%u of the player's hits, then '%s'\n",
                    double(demo_npc_cap), demo_capped_line, double(run.health), run.hits, demo_uncapped_line);
    else
        std::printf("demo_combat: the simple NPC's cap: '%s' x%d, %s at %.2f after %u hits, '%s' x%d\n",
                    demo_capped_line, run.capped, run.alive ? "alive" : "dead", double(run.health), run.hits,
                    demo_uncapped_line, run.uncapped);
    return covered && capped;
}

bool print_demo_zone_kill(const demo_zone_kill& kill)
{
    if (!kill.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", kill.missing.c_str());
        return false;
    }
    std::printf("demo_combat: inside the demo zone the player's rifle %s the simple NPC (%u bullet hits)%s\n",
                kill.died ? "killed" : "did not kill", kill.fired,
                kill.inside ? "" : ": the two did not stand in the zone");
    return kill.inside && kill.died;
}

bool print_demo_soldier_shot(const demo_soldier_shot& shot)
{
    if (!shot.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", shot.missing.c_str());
        return false;
    }
    if (shot.hits > 0 && shot.gestures > 0 && shot.died && shot.resting) {
        std::printf("demo_combat: demo_soldier_a took %u hits, played its hit gesture and died into its ragdoll\n",
                    shot.hits);
        return true;
    }
    std::printf("demo_combat: demo_soldier_a: %u of %u bullets hit, %u hit gestures, %s, %s (centre at %.2f m)\n",
                shot.hits, shot.fired, shot.gestures, shot.died ? "died" : "alive",
                shot.ragdoll ? "a ragdoll" : "no ragdoll", double(shot.rest_height));
    return false;
}

} // namespace vfx
