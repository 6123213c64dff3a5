#include "demo/monsters/demo_ameba.h"

#include <cmath>
#include <cstdio>

#include "ai/brain/base_brain_unit.h"
#include "demo/demo_frames.h"
#include "demo/demo_player_walk.h"
#include "demo/demo_sight.h"
#include "game/monsters/ameba.h"
#include "game/monsters/monster_brain_unit.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game_data/monster_writer.h"
#include "models/monster_model_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/vs/eforce_looped.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

// The bursts the demo waits for.
constexpr u32 wanted_bursts = 2;

ameba* yard_ameba()
{
    uobject* found = g_entities ? g_entities->e_find(demo_ameba_id).get() : nullptr;
    return found ? found->dcast_ameba() : nullptr;
}

float flat_distance(const uobject& a, const uobject& b)
{
    const float dx = a.xform.c.x - b.xform.c.x, dz = a.xform.c.z - b.xform.c.z;
    return std::sqrt(dx * dx + dz * dz);
}

monster_brain_unit* brain_of(ameba& body)
{
    base_brain_unit* unit = body.base_brains();
    return unit ? unit->is_monster_brains() : nullptr;
}

// Frames until the ameba holds `prey` as its enemy and has come a metre
// closer. Its enemy is read only while no memory job of its brain is in
// flight (the job writes it on a worker).
bool chases(void (*frame)(), const gtl::weak_ptr<uobject>& alive, const uobject& prey, int frame_limit,
            demo_ameba_run& run)
{
    ameba* body = yard_ameba();
    const float start = body ? flat_distance(*body, prey) : 0;
    for (int i = 0; i < frame_limit && alive.get(); ++i) {
        frame();
        body = alive.get() ? yard_ameba() : nullptr;
        const monster_brain_unit* brain = body ? brain_of(*body) : nullptr;
        if (!brain || brain->memory_job_in_flight())
            continue;
        run.had_enemy = run.had_enemy || brain->enemy.get() == &prey;
        run.closed_in = start - flat_distance(*body, prey);
        if (brain->enemy.get() == &prey && run.closed_in > 1)
            return true;
    }
    return false;
}

// The burst motion looped on the ameba, as a level script's play-motion
// block plays it on a body without an animation graph, until the bullet
// server has taken `wanted_bursts` of its bursts (nothing else fires in
// the yard meanwhile).
u32 bursts_fired(const gtl::weak_ptr<uobject>& alive, int frame_limit)
{
    ameba* body = yard_ameba();
    monster_brain_unit* brain = body ? brain_of(*body) : nullptr;
    if (!brain || !g_level || !g_level->bullets)
        return 0;
    const u32 before = g_level->bullets->bullets_added();
    const auto bursts = [&] { return (g_level->bullets->bullets_added() - before) / u32(demo_ameba_buck_shot); };
    if (!brain->animation.play_motion(str_shared(demo_ameba_burst_motion), str_shared(), vs::force_looped, -1.0f))
        return 0;
    (void)demo_frames_until([&] { return !alive.get() || bursts() >= wanted_bursts; }, frame_limit);
    return bursts();
}

} // namespace

entity_fields demo_ameba_entity()
{
    // Nobody's enemy until its step (friend type 0): as the player's
    // friend it was the yard monsters' enemy, and the small aqua male
    // fought it instead of hiding from the player.
    const entity_spawn_fields spawn = {.health = 100, .friend_type = 0, .physics_flags = 0x40};
    entity_fields body = gameplay_entity(demo_ameba_id, "demo_ameba", demo_monster_model_name, demo_ameba_position,
                                         spawn, "AMEBA");
    npc_level_fields npc;
    npc.brain = [](u_archive& out) { write_monster_brain_level_data(out, {}); };
    npc.brain_base.group = "demo_ameba";
    npc.brain_base.in_squad = true;
    npc.brain_base.memory = true;
    body.kind_head = [npc](u_archive& out) { write_npc_level_head(out, npc); };
    body.kind_data = [npc](u_archive& out) {
        write_npc_level_data(out, npc);
        write_ameba_level_data(out, "", "");
    };
    body.object.oflags |= oflag::fixed_sector;
    return body;
}

void add_demo_ameba_static_data(chunk_file& config)
{
    const u32 kind = class_id_of("AMEBA");
    monster_fields fields;
    fields.bones = {.head = "head", .capsule_hit = demo_monster_hit_bone};
    ameba_fields ameba;
    ameba.fire_tag = demo_ameba_fire_tag;
    ameba.ammo_class = class_id_of(ameba.ammo_class_name.c_str());
    ameba.cartridge.buck_shot = demo_ameba_buck_shot;
    // It dies by the demo's order, not against the player it chases.
    ameba.suicide_radius = 0.5f;
    ameba.explosive.frags_num = 0;
    ameba.explosive.blast_radius_min = 0.5f;
    ameba.explosive.blast_radius_max = 1;
    // The slow-down takes off its sprint speed: without one it never moves.
    npc_class_fields body_class;
    body_class.speeds[4] = {3, 3, 3};
    config.chunk(static_data_chunk_id(kind, kind, 0),
                 ameba_static_record({.caption = "AMEBA", .collideable = true}, fields, ameba, body_class));
}

demo_ameba_run chase_fire_and_explode_demo_ameba(void (*frame)(), int frame_limit)
{
    demo_ameba_run run;
    ameba* body = yard_ameba();
    cplayer* player = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    if (!body || !brain_of(*body) || !player) {
        run.missing = "ameba 'demo_ameba' with its brain, or no player";
        return run;
    }
    // Before it, in its view: along its facing.
    const _vector& at = body->xform.c;
    const _vector& ahead = body->xform.k;
    place_player(*player, {at.x + ahead.x * demo_ameba_prey_distance, at.y, at.z + ahead.z * demo_ameba_prey_distance},
                 {at.x, at.y, at.z});
    const gtl::weak_ptr<uobject> alive(body);
    body->friend_type = demo_enemy_friend_type;
    if (!chases(frame, alive, *player, frame_limit, run) || !alive.get())
        return run;
    run.bursts = bursts_fired(alive, frame_limit);
    if (!alive.get())
        return run;
    yard_ameba()->vs_explode(nullptr, {});
    run.left = demo_frames_until(
        [&] {
            ameba* still = yard_ameba();
            run.exploded = run.exploded || (still && still->explosive().exploded != 0);
            return !still;
        },
        frame_limit);
    return run;
}

bool print_demo_ameba_run(const demo_ameba_run& run)
{
    if (!run.missing.empty()) {
        std::printf("demo_combat: the yard has no %s\n", run.missing.c_str());
        return false;
    }
    if (!run.had_enemy || run.closed_in <= 1) {
        std::printf("demo_combat: the ameba did not chase the player (%.1f m closer, %s)\n", run.closed_in,
                    run.had_enemy ? "its enemy" : "never its enemy");
        return false;
    }
    std::printf("demo_combat: the ameba took the player as its enemy and closed in\n");
    std::printf("demo_combat: the ameba fired %u bursts at the player\n", run.bursts);
    if (run.exploded && run.left) {
        std::printf("demo_combat: the ameba exploded and left the level\n");
        return run.bursts >= wanted_bursts;
    }
    std::printf("demo_combat: the ameba %s and %s the level\n", run.exploded ? "exploded" : "did not explode",
                run.left ? "left" : "stayed in");
    return false;
}

} // namespace vfx
