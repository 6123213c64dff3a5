#include "demo/monsters/demo_ziruver_pack.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "ai/brain/base_group_brain_unit.h"
#include "ai/squads/brain_group_storage.h"
#include "ai/memory/memory_managers.h"
#include "ai/memory/object_manager.h"
#include "ai/scripts/ai_script.h"
#include "demo/demo_player_walk.h"
#include "demo/monsters/demo_monster_bites.h"
#include "demo/monsters/demo_monster_fight.h"
#include "game/monsters/monster.h"
#include "game/monsters/ziruver/ziruver_brain_unit.h"
#include "game/monsters/ziruver/ziruver_group_brain_unit.h"
#include "level/demo/demo_monster.h"
#include "level/demo/demo_ziruvers.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "physics/world/ray_front.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

constexpr float hunt_distance = 6;
constexpr u32 shot_limit = 40;
constexpr u32 walk_up_rounds = 3;

struct member {
    monster* body = nullptr;
    ziruver_brain_unit* brain = nullptr;
};

member find_member(u32 i)
{
    uobject* found = g_entities ? g_entities->e_find(str_shared(demo_ziruver_names[i])).get() : nullptr;
    member m;
    m.body = found ? found->dcast_monster() : nullptr;
    base_brain_unit* unit = m.body ? m.body->base_brains() : nullptr;
    monster_brain_unit* monster_brain = unit ? unit->is_monster_brains() : nullptr;
    m.brain = monster_brain ? monster_brain->is_ziruver_brains() : nullptr;
    return m;
}

// Frames until `done` holds while neither brain has a memory job in flight
// (their fields are the job's meanwhile); false after `limit` frames.
template <class Done>
bool frames_until(void (*frame)(), const member (&pack)[2], int limit, Done done)
{
    for (int i = 0; i < limit; ++i) {
        if (!pack[0].brain->memory_job_in_flight() && !pack[1].brain->memory_job_in_flight() && done())
            return true;
        frame();
    }
    return false;
}

// The squad is made by the first member's brain (its pack kind) and kept
// in the level's storage; the members keep the memories the level set up
// for them, as the demo's other squads do.
bool form_pack(void (*frame)(), const member (&pack)[2], int limit)
{
    if (!frames_until(frame, pack, limit, [] { return true; }))
        return false;
    pack[0].brain->group_name(str_shared(demo_pack_name));
    gtl::intrusive_ptr<brain_unit_group> squad = pack[0].brain->create_group();
    if (!squad || !squad->construct() || !group_storage().add(squad))
        return false;
    for (const member& m : pack) {
        if (!squad->members().add(m.body, m.brain))
            return false;
        m.brain->group_name(str_shared(demo_pack_name));
        m.brain->group = squad;
    }
    base_group_brain_unit* brain = squad->pack_brain();
    return brain && brain->is_ziruver_group_brain();
}

// Whether the level's floor lies under `at` (a metre above it to a metre
// below).
bool floor_under(const _vec3<float>& at)
{
    uspatial::ray_defs down;
    down.origin = {at.x, at.y + 1, at.z};
    down.dir = {0, -1, 0};
    down.range = 2;
    down.options = uspatial::ray_defs::option_static_forms;
    down.query_flags = uspatial::ray_defs::flag_first_hit;
    return uspatial::ray_test(down, nullptr, gtl::weak_ptr<uobject>());
}

// Whether `body` stands between `from` and `to`: near the line (as
// near_line says), its foot on the line past `from` and short of `to`. A
// body beside the ziruver or behind it hides nothing of the player; before,
// the dark's corpse or the other ziruver within a metre and a half of it
// ruled out every place round it.
bool stands_between(const _vec3<float>& from, const _vec3<float>& to, const _vector& body)
{
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float along = (body.x - from.x) * dx + (body.z - from.z) * dz;
    return along > 0 && along < dx * dx + dz * dz && near_line(from, to, body);
}

// The player stands where it sees `m` and `m` sees it, facing it: before
// it, `hunt_distance` away or as near as 2.5 m, else at the same distances
// round it (a ziruver turns to the player). A place counts with the floor
// under it and the other member's body and the dark's off the line between
// them. A ziruver turned to a wall put the player past the floor, and the
// player fell out of the level; a body lying between them blocked the
// ziruver's sight of the player; each time the ziruver lost the player and
// stood idle. False when no place counts (the player is not moved);
// `why` then says where the bodies stood and what each place lacked.
bool walk_up_to(cplayer& player, const member& m, const member& other, bool near_first, std::string& why)
{
    const _matrix& body = m.body->xform;
    const _vec3<float> at = {body.c.x, body.c.y, body.c.z};
    const uobject* dark = g_entities ? g_entities->e_find(str_shared(demo_monster_name)).get() : nullptr;
    u32 no_floor = 0, other_between = 0, dark_between = 0;
    const auto clear = [&](const _vec3<float>& spot) {
        const bool floor = floor_under(spot), past_other = !stands_between(at, spot, other.body->xform.c),
                   past_dark = !(dark && stands_between(at, spot, dark->xform.c));
        no_floor += floor ? 0 : 1;
        other_between += past_other ? 0 : 1;
        dark_between += past_dark ? 0 : 1;
        return floor && past_other && past_dark;
    };
    // Before it first, then ever further round it, right and left.
    for (const float turn : {0.0f, 0.785398f, -0.785398f, 1.570796f, -1.570796f, 2.356194f, -2.356194f, 3.141593f}) {
        const float c = std::cos(turn), s = std::sin(turn);
        const float dx = body.k.x * c + body.i.x * s, dz = body.k.z * c + body.i.z * s;
        const std::initializer_list<float> far = {hunt_distance, 5.0f, 4.0f, 3.0f, 2.5f},
                                           near = {2.0f, 2.5f, 3.0f, 4.0f, hunt_distance};
        for (const float distance : near_first ? near : far)
            if (const _vec3<float> spot = {at.x + dx * distance, at.y, at.z + dz * distance}; clear(spot)) {
                place_player(player, spot, at);
                return true;
            }
    }
    const _vector& o = other.body->xform.c;
    char line[320];
    std::snprintf(line, sizeof line,
                  "it stood at (%.2f %.2f %.2f) facing (%.2f %.2f) with health %.2f, the other at (%.2f %.2f %.2f) "
                  "with %.2f, the dark at (%.2f %.2f %.2f); of 40 places %u had no floor, the other stood between at "
                  "%u, the dark at %u",
                  double(at.x), double(at.y), double(at.z), double(body.k.x), double(body.k.z), double(m.body->health),
                  double(o.x), double(o.y), double(o.z), double(other.body->health),
                  dark ? double(dark->xform.c.x) : 0.0, dark ? double(dark->xform.c.y) : 0.0,
                  dark ? double(dark->xform.c.z) : 0.0, no_floor, other_between, dark_between);
    why = line;
    return false;
}

u32 role_of(const member& m)
{
    return m.brain->role_value;
}

// Whether `m` sees the player now (its vision's last sight); read between
// memory jobs only.
bool sees(const member& m, const uobject* player)
{
    const base_visual_memory_manager* visual = m.brain->visual_memory();
    return visual && visual->visible(player);
}

// The watch on the member waiting for its turn: how often it saw the
// player while the other fought, and when it saw it last (game time).
struct sight_watch {
    const member* waiting = nullptr;
    const uobject* player = nullptr;
    demo_pack_hunt* hunt = nullptr;
    void sample()
    {
        if (waiting->brain->memory_job_in_flight())
            return;
        ++hunt->watch_samples;
        if (sees(*waiting, player)) {
            ++hunt->watch_sights;
            hunt->last_sight = memory_now();
            hunt->ever_seen = true;
        }
    }
};

// Lets member `i`, the aggressor, come and bite once (the pack's bites count
// with the dark's in demo_combat's summary), then shoots it until it falls,
// counting its crits.
bool shoot_member(void (*frame)(), const member (&pack)[2], u32 i, cplayer& player, int frame_limit,
                  demo_pack_hunt& hunt, sight_watch* watch)
{
    const member& m = pack[i];
    // The player walks up to it, as a person would to the one that comes
    // (the pack may have chosen either, and the survivor may have lost
    // the player's sight while the first fell); its turn starts once it
    // holds the player.
    // One that loses the player before it has bitten (it turned away
    // while it came, and its sight let the player go) stands idle, and one
    // that holds the player but waits in its fail script (a part of its
    // chase failed, and the script's wait for the player's sight does not
    // end) stands too, and so does one whose chase ends short of the
    // player (its route stops against the fallen one or a corner): the
    // player walks up before it again, as a person would, within its
    // reach, a few times at most.
    for (u32 round = 0; round < walk_up_rounds; ++round) {
        if (!walk_up_to(player, m, pack[1 - i], round > 0, hunt.unplaced_why)) {
            hunt.unplaced = demo_ziruver_names[i];
            return false;
        }
        hunt.held_again[i] = frames_until(frame, pack, frame_limit, [&] { return m.brain->enemy.get() == &player; });
        hunt.bites[i] = await_monster_bites(frame, demo_ziruver_names[i], 1, frame_limit);
        const bool unbitten = hunt.bites[i].bites == 0 && m.body->is_alive() && player.is_alive();
        if (!unbitten)
            break;
        hunt.lost[i].push_back(hunt.bites[i]);
    }
    bool in_crit = m.brain->crit_cooldown_until != 0;
    const auto count_crits = [&](monster&) {
        const bool now = m.brain->crit_cooldown_until != 0;
        hunt.crits += now && !in_crit ? 1 : 0;
        in_crit = now;
        if (watch)
            watch->sample();
    };
    const demo_monster_fight fight = shoot_monster(frame, demo_ziruver_names[i], shot_limit, frame_limit, count_crits,
                                                   {pack[1 - i].body});
    hunt.hits += fight.hits;
    hunt.fallen += fight.fell ? 1 : 0;
    return fight.fell;
}

demo_pack_hunt run_hunt(void (*frame)(), const member (&pack)[2], cplayer* player, int frame_limit)
{
    demo_pack_hunt hunt;
    for (u32 i = 0; i < 2; ++i)
        if (!pack[i].brain)
            hunt.missing = !pack[i].body ? "ziruver '" + std::string(demo_ziruver_names[i]) + "'" : "ziruver brain";
    if (!player)
        hunt.missing = "player";
    if (!hunt.missing.empty())
        return hunt;
    for (u32 i = 0; i < 2; ++i) {
        hunt.health_before[i] = pack[i].body->health;
        hunt.bites_before[i] = pack[i].brain->bites.load();
    }
    hunt.pack_formed = form_pack(frame, pack, frame_limit);
    if (!hunt.pack_formed)
        return hunt;
    if (!walk_up_to(*player, pack[0], pack[1], false, hunt.unplaced_why)) {
        hunt.unplaced = demo_ziruver_names[0];
        return hunt;
    }
    hunt.hunting = frames_until(frame, pack, frame_limit, [&] {
        const u32 a = role_of(pack[0]), b = role_of(pack[1]);
        return pack[0].brain->enemy.get() == player && pack[1].brain->enemy.get() == player &&
               ((a == monster_brain_unit::role_aggressive && b == monster_brain_unit::role_passive) ||
                (b == monster_brain_unit::role_aggressive && a == monster_brain_unit::role_passive));
    });
    for (u32 i = 0; i < 2; ++i) {
        hunt.roles[i] = role_of(pack[i]);
        hunt.held[i] = pack[i].brain->enemy.get() == player;
        hunt.scripts[i] = pack[i].brain->ziruver_task().current_scr();
    }
    if (!hunt.hunting)
        return hunt;
    hunt.aggressor = role_of(pack[0]) == monster_brain_unit::role_aggressive ? 0 : 1;
    const u32 other = 1 - hunt.aggressor;
    sight_watch watch{&pack[other], player, &hunt};
    if (!shoot_member(frame, pack, hunt.aggressor, *player, frame_limit, hunt, &watch))
        return hunt;
    hunt.handed_over = frames_until(frame, pack, frame_limit,
                                    [&] { return role_of(pack[other]) == monster_brain_unit::role_aggressive; });
    hunt.unseen_ms = hunt.ever_seen ? memory_now() - hunt.last_sight : 0;
    hunt.held_at_turn = pack[other].brain->enemy.get() == player;
    (void)shoot_member(frame, pack, other, *player, frame_limit, hunt, nullptr);
    return hunt;
}

} // namespace

void hold_demo_pack(bool held)
{
    // Static: the tasks refer to it for as long as they run it.
    static ai_script wait;
    if (wait.parts.size() == 0 && !wait.parts.add(ai::part_wait_indefinite))
        return;
    for (u32 i = 0; i < 2; ++i)
        if (const member m = find_member(i); m.brain)
            m.brain->ziruver_task().cur_scr(held ? &wait : nullptr);
}

demo_pack_hunt hunt_with_demo_pack(void (*frame)(), int frame_limit)
{
    hold_demo_pack(false);
    const member pack[2] = {find_member(0), find_member(1)};
    cplayer* player = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    if (!player)
        return run_hunt(frame, pack, player, frame_limit);
    // The hunt's walks are its own: the player goes back where it stood
    // and looks as it looked (the steps after it fire along its view,
    // which the hunt left on a ziruver's body 6 m away).
    const _matrix start = player->xform;
    const _vec3<float> head = player->head;
    demo_pack_hunt result = run_hunt(frame, pack, player, frame_limit);
    player->force_transform(start, 0);
    player->head_angles(head.x, head.y, head.z);
    return result;
}

bool print_demo_pack_hunt(const demo_pack_hunt& hunt)
{
    if (!hunt.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", hunt.missing.c_str());
        return false;
    }
    for (u32 i = 0; i < 2; ++i)
        if (hunt.health_before[i] < demo_ziruver_health || hunt.bites_before[i] != 0)
            std::printf("demo_combat: %s had health %.2f and had bitten %u times before the pack's hunt\n",
                        demo_ziruver_names[i], double(hunt.health_before[i]), hunt.bites_before[i]);
    if (!hunt.pack_formed) {
        std::printf("demo_combat: the ziruvers formed no pack\n");
        return false;
    }
    if (hunt.unplaced) {
        std::printf("demo_combat: the player found no place to stand in sight of %s: %s\n", hunt.unplaced,
                    hunt.unplaced_why.c_str());
        return false;
    }
    if (!hunt.hunting) {
        std::printf("demo_combat: the ziruver pack never held the player with one aggressor (roles %u and %u, "
                    "the player held %d and %d, scripts %u and %u)\n",
                    hunt.roles[0], hunt.roles[1], int(hunt.held[0]), int(hunt.held[1]), hunt.scripts[0],
                    hunt.scripts[1]);
        return false;
    }
    const u32 other = 1 - hunt.aggressor;
    std::printf("demo_combat: %s saw the player in %u of %u samples while %s fought, last %u ms before its turn, "
                "%s\n",
                demo_ziruver_names[other], hunt.watch_sights, hunt.watch_samples, demo_ziruver_names[hunt.aggressor],
                hunt.unseen_ms, hunt.held_at_turn ? "holding the player" : "the player forgotten");
    for (u32 i : {hunt.aggressor, other})
        if (!hunt.held_again[i])
            std::printf("demo_combat: %s did not hold the player once it walked up\n", demo_ziruver_names[i]);
    // A wait that ran names the script its monster ran at its end; each
    // one that ended with no bite, before the player walked up to it again.
    for (u32 i : {hunt.aggressor, other}) {
        for (const demo_monster_bites& lost : hunt.lost[i]) {
            std::printf("demo_combat: %s did not bite (lost the player, stood in its fail script or stopped "
                        "short); the player walked up to it again\n",
                        demo_ziruver_names[i]);
            (void)print_demo_monster_bites(demo_ziruver_names[i], lost);
        }
        if (hunt.bites[i].missing.empty() && !hunt.bites[i].script.empty())
            (void)print_demo_monster_bites(demo_ziruver_names[i], hunt.bites[i]);
    }
    if (hunt.handed_over)
        std::printf("demo_combat: the ziruver pack hunted the player, %s its aggressor, then %s\n",
                    demo_ziruver_names[hunt.aggressor], demo_ziruver_names[other]);
    else
        std::printf("demo_combat: the ziruver pack hunted the player, %s its aggressor; the role stayed with it\n",
                    demo_ziruver_names[hunt.aggressor]);
    std::printf("demo_combat: %u ziruvers fell into crits %u times and died after %u hits\n", hunt.fallen, hunt.crits,
                hunt.hits);
    return hunt.handed_over && hunt.fallen == 2 && hunt.crits > 0;
}

} // namespace vfx
