#include "demo/demo_combat.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "demo/throwables/demo_clear_way.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_ammo.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "uRender/lights/light_proxy.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

// Stands for the weapon that fired: it hears of every bullet's end.
class burst_listener final : public uobject {
public:
    void on_my_bullet_hit(const object_ref& target, const _vector&) override
    {
        const uobject* hit = target.get();
        for (u32 i = 0; i < demo_crate_count; ++i)
            if (hit && hit == crates[i]) {
                ++burst->crate_hits[i];
                return;
            }
        if (burst->other_hits++ == 0 && hit)
            burst->first_other = hit->name().c_str();
    }
    void on_my_bullet_missed() override { missed.fetch_add(1); }

    demo_burst* burst = nullptr;
    const uobject* crates[demo_crate_count] = {};
    std::atomic<u32> missed{0};
};

uobject* named(const std::string& name)
{
    return g_entities->e_find(str_shared(name.c_str())).get();
}

_vec3<float> toward(const _vector& from, const _vector& to)
{
    const float x = to.x - from.x, y = to.y - from.y, z = to.z - from.z;
    const float length = std::sqrt(x * x + y * y + z * z);
    return length > 0 ? _vec3<float>{x / length, y / length, z / length} : _vec3<float>{0, 0, 1};
}

u32 hits_of(const demo_burst& burst)
{
    u32 total = burst.other_hits;
    for (u32 count : burst.crate_hits)
        total += count;
    return total;
}

// Where on a crate the burst aims (m off its middle): its middle, else
// its upper part, over a dead body that the fights before left lying in
// the way from the shooter's eye.
constexpr float crate_aims[][2] = {{0, 0}, {0, 0.3f}, {-0.3f, 0.3f}, {0.3f, 0.3f}};
// How far past the aim point the probe reaches: through the crate.
constexpr float aim_probe_past = 0.5f;

// The first point of crate_aims on `crate` that the line from `eye` meets
// before anything else; its middle when none is.
_vector crate_aim(const _vector& eye, const uobject& crate, const uobject& shooter)
{
    const _vector middle = crate.center();
    for (const auto& [across, up] : crate_aims) {
        const _vector aim = {middle.x + across, middle.y + up, middle.z, 1};
        if (demo_first_met({eye.x, eye.y, eye.z}, {aim.x, aim.y, aim.z}, aim_probe_past, &shooter) == &crate)
            return aim;
    }
    return middle;
}

// The tracer shots leave a hand's width before the camera (m), and their
// way is probed this far along the view, a bundle as wide as the shots'
// spread.
constexpr float tracer_start = 0.25f;
constexpr float tracer_way = 6, tracer_way_spread = 0.2f;
// Frames for the camera to follow a turn of the player's head.
constexpr int camera_turn_frames = 10;

bool view_way_clear(const uobject& player)
{
    const engine_camera& camera = engine.camera();
    const _vector& p = camera.position;
    const _vector& d = camera.direction;
    return demo_way_clear({p.x + d.x * tracer_start, p.y + d.y * tracer_start, p.z + d.z * tracer_start},
                          {p.x + d.x * tracer_way, p.y + d.y * tracer_way, p.z + d.z * tracer_way}, tracer_way_spread,
                          &player);
}

// Frames until the camera looks along the head's yaw (a few at most).
void camera_follows(void (*frame)(), float yaw)
{
    for (int i = 0; i < camera_turn_frames; ++i) {
        const _vector& d = engine.camera().direction;
        const float flat = std::sqrt(d.x * d.x + d.z * d.z);
        if (flat > 0 && (d.x * std::sin(yaw) + d.z * std::cos(yaw)) / flat > 0.99f)
            return;
        frame();
    }
}

// The player's view turned a quarter at a time until the way ahead of
// the camera is free: a dead monster lying before where the step before
// left the player stops the shots before a frame draws them. True when
// it turned (the head's yaw before it in `yaw`).
bool turn_to_a_free_view(void (*frame)(), cplayer& player, float& yaw)
{
    yaw = player.head.y;
    if (view_way_clear(player))
        return false;
    const float pitch = player.head.x;
    for (int quarter = 1; quarter < 4; ++quarter) {
        const float turned = yaw + float(quarter) * std::numbers::pi_v<float> / 2;
        player.head_angles(pitch, turned, 0);
        camera_follows(frame, turned);
        if (view_way_clear(player))
            return true;
    }
    player.head_angles(pitch, yaw, 0);
    camera_follows(frame, yaw);
    return false;
}

} // namespace

demo_burst fire_demo_burst(void (*frame)(), int frame_limit)
{
    demo_burst burst;
    // The burst leaves from what the level controls (the demo puppet, in
    // the crates' line of sight); the placed player controls nothing yet.
    uobject* shooter = g_level ? g_level->controlled_entity() : nullptr;
    if (!shooter && g_level)
        shooter = g_level->player();
    uobject* firearm = named("demo_abzac");
    weapon* gun = firearm ? firearm->dcast_weapon() : nullptr;
    uobject* box = named("demo_ammo");
    weapon_ammo* ammo = box ? box->dcast_weapon_ammo() : nullptr;
    if (!shooter || !gun || !ammo || !g_level->bullets) {
        burst.missing = !shooter ? "a player" : !gun ? "the firearm 'demo_abzac'" : !ammo ? "the box 'demo_ammo'"
                                                                                          : "a bullet server";
        return burst;
    }
    gtl::intrusive_ptr<burst_listener> listener = new burst_listener;
    listener->burst = &burst;
    for (u32 i = 0; i < demo_crate_count; ++i) {
        listener->crates[i] = named("demo_row_" + std::to_string(i));
        if (!listener->crates[i]) {
            burst.missing = "the crate 'demo_row_" + std::to_string(i) + "'";
            return burst;
        }
    }
    weapon_params params;
    gun->on_get_shot_params(params);
    const _vector eye = shooter->eye_position();
    for (u32 i = 0; i < demo_crate_count; ++i) {
        const _vector aim = crate_aim(eye, *listener->crates[i], *shooter);
        for (u32 k = 0; k < demo_burst_per_crate; ++k) {
            gun->fire_bullet({eye.x, eye.y, eye.z}, toward(eye, aim), 0.005f,
                             ammo->cartridge(), params, gtl::weak_ptr<uobject>(shooter),
                             gtl::weak_ptr<uobject>(listener.get()), false, false, true);
            ++burst.fired;
        }
    }
    for (int count = 0; count < frame_limit; ++count) {
        frame();
        if (hits_of(burst) + listener->missed.load() >= burst.fired && g_level->bullets->pending_count() == 0)
            break;
    }
    burst.missed = listener->missed.load();
    return burst;
}

demo_tracer_burst fire_demo_tracer_burst(void (*frame)(), u32 shots, int frame_limit)
{
    demo_tracer_burst burst;
    uobject* firearm = named("demo_abzac");
    weapon_magazined* gun = firearm ? firearm->dcast_weapon_magazined() : nullptr;
    if (!gun || !g_level || !g_level->bullets) {
        burst.missing = !gun ? "the firearm 'demo_abzac'" : "a bullet server";
        return burst;
    }
    uobject* body = g_level->player();
    cplayer* player = body ? body->dcast_cplayer() : nullptr;
    float yaw = 0;
    const bool turned = player && turn_to_a_free_view(frame, *player, yaw);
    const u32 drawn_before = g_level->bullets->tracers_drawn();
    gun->ammo_loaded(std::min(shots, gun->magazine_size()));
    // The shots' frames run at a tenth of the game's speed: a frame of a
    // loaded machine can take 200 ms, in which a bullet at full speed
    // leaves the view before it is drawn.
    engine.timing().slowmo_debug(0.1f);
    for (u32 i = 0; i < shots && gun->ammo_loaded() > 0; ++i) {
        // The camera's place this frame: the shots leave a hand's width
        // before it, so their tracers pass the view.
        const engine_camera& camera = engine.camera();
        const _vector& d = camera.direction;
        const _vector from = {camera.position.x + d.x * 0.25f, camera.position.y + d.y * 0.25f - 0.1f,
                              camera.position.z + d.z * 0.25f, 1};
        const _vector side = {d.z, 0, -d.x, 0};
        gun->fire_trace(from, {d.x, d.y, d.z, 0}, side, 0);
        gun->on_shot(1, 0);
        if (i == 0) {
            burst.flashed = gun->light && (gun->light->data.flags & urender::light_flags::enabled) != 0;
            burst.camera = {camera.position.x, camera.position.y, camera.position.z};
            burst.looking = {d.x, d.y, d.z};
            if (const uobject* by = gun->hit_initiator().get()) {
                burst.initiator = by->name().c_str();
                burst.initiator_at = {by->xform.c.x, by->xform.c.y, by->xform.c.z};
            }
        }
        frame();
    }
    engine.timing().slowmo_debug(1);
    for (int count = 0; count < frame_limit && g_level->bullets->pending_count() > 0; ++count)
        frame();
    burst.tracers = g_level->bullets->tracers_drawn() - drawn_before;
    if (turned)
        player->head_angles(player->head.x, yaw, 0);
    return burst;
}

bool print_demo_tracer_burst(const demo_tracer_burst& burst)
{
    if (!burst.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", burst.missing.c_str());
        return false;
    }
    if (burst.flashed && burst.tracers > 0) {
        std::printf("demo_combat: the burst flashed and showed tracers\n");
        return true;
    }
    std::printf("demo_combat: the burst %s and drew %u tracers (the camera at %.2f %.2f %.2f looking %.2f %.2f %.2f, "
                "its initiator %s at %.2f %.2f %.2f)\n",
                burst.flashed ? "flashed" : "did not flash", burst.tracers, double(burst.camera.x),
                double(burst.camera.y), double(burst.camera.z), double(burst.looking.x), double(burst.looking.y),
                double(burst.looking.z), burst.initiator.empty() ? "none" : burst.initiator.c_str(),
                double(burst.initiator_at.x), double(burst.initiator_at.y), double(burst.initiator_at.z));
    return false;
}

bool print_demo_burst(const demo_burst& burst)
{
    if (!burst.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", burst.missing.c_str());
        return false;
    }
    bool every = true;
    for (u32 i = 0; i < demo_crate_count; ++i) {
        std::printf("demo_combat: demo_row_%u: %u hits\n", i, burst.crate_hits[i]);
        every = every && burst.crate_hits[i] > 0;
    }
    if (every && burst.other_hits == 0) {
        std::printf("demo_combat: the burst hit the crates\n");
        return true;
    }
    std::printf("demo_combat: of %u bullets %u hit something else (first '%s') and %u flew out\n", burst.fired,
                burst.other_hits, burst.first_other.c_str(), burst.missed);
    return false;
}

} // namespace vfx
