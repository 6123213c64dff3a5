#include "demo/monsters/demo_monster_fight.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "demo/demo_frames.h"
#include "game/monsters/monster.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "level/demo/demo_monster.h"
#include "level/demo/demo_ziruvers.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

constexpr float demo_monster_shot_distance = 4;

// Stands for the rifle: it hears of every bullet's end.
class fight_listener final : public uobject {
public:
    void on_my_bullet_hit(const object_ref& target, const _vector&) override
    {
        if (target.get() == aim)
            ++hits;


        ++ended;
    }
    void on_my_bullet_missed() override { ended.fetch_add(1); }

    const uobject* aim = nullptr;
    u32 hits = 0;
    std::atomic<u32> ended{0};
};

uobject* named(const char* name)
{
    return g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr;
}

_vec3<float> toward(const _vector& from, const _vector& to)
{
    const float x = to.x - from.x, y = to.y - from.y, z = to.z - from.z;
    const float length = std::sqrt(x * x + y * y + z * z);
    return length > 0 ? _vec3<float>{x / length, y / length, z / length} : _vec3<float>{0, 0, 1};
}

// Where a bullet at `aim` leaves from: a few steps before it, on the
// first side (-z first, then round it) whose line, and its run as far
// again past the aim (a bullet that misses or goes through flies on),
// keeps clear of every living body of `spared`. The ziruver waiting for
// its turn circles the player; standing in the line from -z it took the
// bullets fired at the other one and died before it had bitten. The
// ziruvers held while the dark fights stand between the dark and the
// place its wake puts the player: the bullets at the dark from -z woke
// one now and then, which bit and died before the pack's hunt began.
_vector shot_origin(const _vector& aim, const std::vector<const uobject*>& spared)
{
    constexpr float sides[][2] = {{0, -1}, {0.7071f, -0.7071f}, {-0.7071f, -0.7071f}, {1, 0},
                                  {-1, 0},  {0.7071f, 0.7071f},  {-0.7071f, 0.7071f},  {0, 1}};
    for (const auto& side : sides) {
        const _vector from = {aim.x + side[0] * demo_monster_shot_distance, aim.y,
                              aim.z + side[1] * demo_monster_shot_distance, 1};
        const _vec3<float> beyond = {2 * aim.x - from.x, aim.y, 2 * aim.z - from.z};
        const auto in_line = [&](const uobject* body) {
            return body && body->is_alive() && near_line({from.x, from.y, from.z}, beyond, body->xform.c);
        };
        if (std::none_of(spared.begin(), spared.end(), in_line))
            return from;
    }
    return {aim.x, aim.y, aim.z - demo_monster_shot_distance, 1};
}

} // namespace

bool near_line(const _vec3<float>& from, const _vec3<float>& to, const _vector& body)
{
    const float dx = to.x - from.x, dz = to.z - from.z, bx = body.x - from.x, bz = body.z - from.z;
    const float span = dx * dx + dz * dz;
    const float t = span > 0 ? std::fmax(0.0f, std::fmin(1.0f, (bx * dx + bz * dz) / span)) : 0.0f;
    const float ox = bx - dx * t, oz = bz - dz * t;
    return ox * ox + oz * oz < 1.5f * 1.5f;
}

demo_monster_fight shoot_demo_monster(void (*frame)(), u32 shot_limit, int frame_limit)
{
    std::vector<const uobject*> spared;
    for (const char* name : demo_ziruver_names)
        spared.push_back(named(name));
    return shoot_monster(frame, demo_monster_name, shot_limit, frame_limit, {}, spared);
}

demo_monster_fight shoot_monster(void (*frame)(), const char* name, u32 shot_limit, int frame_limit,
                                 const std::function<void(monster&)>& after_shot,
                                 const std::vector<const uobject*>& spared)
{
    demo_monster_fight fight;
    uobject* found = named(name);
    monster* target = found ? found->dcast_monster() : nullptr;
    uobject* shooter = g_level ? g_level->player() : nullptr;
    uobject* rifle = named("demo_ak74");
    weapon_magazined* gun = rifle ? rifle->dcast_weapon_magazined() : nullptr;
    if (!target || !shooter || !gun || !g_level->bullets) {
        fight.missing = !target ? "monster '" + std::string(name) + "'" : !shooter ? "player" : !gun ? "rifle 'demo_ak74'"
                                                                                      : "bullet server";
        return fight;
    }
    const monster::static_params& record = target->monster_params();
    if (!record.vulnerable_bones.empty())
        fight.vulnerable_bone = record.vulnerable_bones[0].c_str();
    fight.vulnerability = record.vulnerability_factor;
    gtl::intrusive_ptr<fight_listener> listener = new fight_listener;
    listener->aim = target;
    weapon_params params;
    gun->on_get_shot_params(params);
    const gtl::weak_ptr<uobject> alive(target);
    while (fight.fired < shot_limit && alive.get() && target->is_alive()) {
        // The earlier steps leave the player wherever they took it: the
        // bullets leave from a few steps before the monster, the player's.
        const _vector aim = target->center();
        const _vector from = shot_origin(aim, spared);
        gun->fire_bullet({from.x, from.y, from.z}, toward(from, aim), 0, gun->cartridge(), params,
                         gtl::weak_ptr<uobject>(shooter), gtl::weak_ptr<uobject>(listener.get()), false, true, true);
        ++fight.fired;
        for (int count = 0; count < frame_limit; ++count) {
            frame();
            if (listener->ended.load() >= fight.fired && !bullet_pending_for(listener.get()))
                break;
        }
        if (after_shot && alive.get())
            after_shot(*target);
    }
    fight.hits = listener->hits;
    fight.fell = alive.get() && !target->is_alive();
    fight.health = alive.get() ? target->health : 0;
    return fight;
}

bool print_demo_monster_fight(const demo_monster_fight& fight)
{
    if (!fight.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", fight.missing.c_str());
        return false;
    }
    if (fight.fell) {
        std::printf("demo_combat: the monster fell after %u hits (%s x%g)\n", fight.hits, fight.vulnerable_bone.c_str(),
                    double(fight.vulnerability));
        return true;
    }
    std::printf("demo_combat: the monster stood after %u bullets, %u of them hits, with health %g left\n", fight.fired,
                fight.hits, double(fight.health));
    return false;
}

} // namespace vfx
