#include "demo/npc/demo_soldiers.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "game/throwables/bullets/bullet_server.h"
#include "level/level_writer.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_ammo.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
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

} // namespace

human* demo_soldier(const char* name)
{
    uobject* found = named(name);
    return found ? found->dcast_human() : nullptr;
}

demo_soldier_shot shoot_demo_soldier(void (*frame)(), int frame_limit)
{
    demo_soldier_shot shot;
    human* soldier = demo_soldier("demo_soldier_a");
    uobject* player = g_level ? g_level->player() : nullptr;
    uobject* rifle = named("demo_carried_ak74");
    weapon* gun = rifle ? rifle->dcast_weapon() : nullptr;
    uobject* box = named("demo_rifle_ammo");
    weapon_ammo* ammo = box ? box->dcast_weapon_ammo() : nullptr;
    if (!soldier || !player || !gun || !ammo || !g_level->bullets) {
        shot.missing = !soldier ? "human 'demo_soldier_a'" : !player ? "player" : !gun ? "rifle 'demo_carried_ak74'"
                                                                 : !ammo ? "box 'demo_rifle_ammo'" : "bullet server";
        return shot;
    }
    gtl::intrusive_ptr<soldier_listener> listener = new soldier_listener;
    listener->soldier = soldier;
    weapon_params params;
    gun->on_get_shot_params(params);
    int frames = 0;
    while (soldier->is_alive() && shot.fired < most_shots && frames < frame_limit) {
        // From the player's start, at a standing eye's height: the earlier
        // demo steps leave the player elsewhere.
        const _vector eye = {demo_player_position[0], eye_height, demo_player_position[2], 1};
        gun->fire_bullet({eye.x, eye.y, eye.z}, toward(eye, body_axis_point(*soldier)), 0.0f, ammo->cartridge(), params,
                         gtl::weak_ptr<uobject>(player), gtl::weak_ptr<uobject>(listener.get()), false, true, false);
        ++shot.fired;
        while (frames++ < frame_limit && (listener->ended.load() < shot.fired || g_level->bullets->pending_count()))
            frame();
    }
    shot.hits = listener->hits.load();
    shot.first_other = listener->first_other;
    shot.other_at = listener->other_at;
    const _vector centre = soldier->center();
    shot.soldier_at = {soldier->xform.c.x, soldier->xform.c.y, soldier->xform.c.z};
    shot.soldier_facing = {soldier->xform.k.x, soldier->xform.k.y, soldier->xform.k.z};
    shot.soldier_centre = {centre.x, centre.y, centre.z};
    shot.gestures = soldier->hit_gestures;
    shot.died = !soldier->is_alive();
    // The ragdoll falls and comes to rest: its centre stops sinking.
    float last = soldier->center().y;
    int still = 0;
    while (shot.died && still < rest_frames && frames++ < frame_limit) {
        frame();
        const float now = soldier->center().y;
        still = std::fabs(now - last) < rest_step ? still + 1 : 0;
        last = now;
    }
    shot.ragdoll = soldier->physics_shell != nullptr;
    shot.rest_height = soldier->center().y;
    // A body that fell through the floor would not have come to rest.
    shot.resting = shot.ragdoll && still >= rest_frames && shot.rest_height < knee_height &&
                   shot.rest_height > floor_underside;
    return shot;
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
