#include "demo/throwables/demo_claymore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "demo/throwables/demo_clear_way.h"
#include "formats/static_data_writer.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/claymore/claymore.h"
#include "game_data/weapon_data_writer.h"
#include "level/camera_track_writer.h"
#include "models/model_writer.h"
#include "models/physics_model_writer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

uobject* named(const char* name) { return g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr; }

claymore* the_mine()
{
    uobject* object = named(demo_carried_claymore_name);
    return object ? object->dcast_claymore() : nullptr;
}

// Shoots the mine through the level's bullet server, a bullet every
// `every` frames while it lives, until it blows or `limit` frames pass.
bool shoot_until_it_blows(void (*frame)(), claymore& mine, uobject& shooter, int limit)
{
    constexpr int every = 10;
    const gtl::weak_ptr<uobject> alive(static_cast<uobject*>(&mine));
    for (int i = 0; i < limit && alive.get(); ++i) {
        if (mine.health > 0 && i % every == 0)
            fire_at_claymore(mine, shooter);
        frame();
        if (alive.get() && mine.blast_pellets != 0)
            return true;
    }
    return false;
}

// Where the shots at the mine come from, off its middle (m): west, and up.
constexpr float shot_back = 3, shot_up = 0.5f;
// The mine lands this far ahead of the player's feet (m).
constexpr float set_down_ahead = 0.3f;
// The bundle probing the shots' way, from their start to short of the
// mine's box, as wide as where it may come to rest.
constexpr float shot_way_spread = 0.2f;
constexpr float shot_way_short = 0.5f;
// Where else the player sets the mine down (x, z) when dead bodies lie
// in the shots' way from where it stands: open floor south of the hall's
// middle, off the crates, the statue and the southwest corner's props.
constexpr float set_down_spots[][2] = {{4, -12}, {12, -14}, {-4, -16}};

bool shots_way_clear(const uobject& player)
{
    const _matrix& at = player.xform;
    const _vec3<float> mine = {at.c.x + at.k.x * set_down_ahead, at.c.y, at.c.z + at.k.z * set_down_ahead};
    const _vec3<float> from = {mine.x - shot_back, mine.y + shot_up, mine.z};
    const _vec3<float> to = {mine.x - shot_way_short, mine.y + shot_up * shot_way_short / shot_back, mine.z};
    return demo_way_clear(from, to, shot_way_spread, &player);
}

// The player where the step before left it when the shots' way from there
// is free, else at the first free spot of set_down_spots, its heading
// kept; true when it was moved.
bool stand_where_the_shots_pass(uobject& player)
{
    if (shots_way_clear(player))
        return false;
    const _matrix stood = player.xform;
    for (const auto& [x, z] : set_down_spots) {
        _matrix spot = stood;
        spot.c.x = x;
        spot.c.z = z;
        player.force_transform(spot, 0);
        if (shots_way_clear(player))
            return true;
    }
    player.force_transform(stood, 0);
    return false;
}

// The mine set down from the player's hands, armed by its landing and
// shot until it blows.
void set_down_and_shoot(void (*frame)(), claymore& mine, uobject& player, int frame_limit, demo_claymore_result& result)
{
    const gtl::weak_ptr<uobject> alive(static_cast<uobject*>(&mine));
    // In the hands, activated; the end of its set-down motion sends it.
    mine.fast_activate();
    mine.on_animation_end(str_shared(), 0);
    for (int i = 0; i < frame_limit && alive.get() && mine.parent.get(); ++i)
        frame();
    result.set_down = alive.get() && !mine.parent.get();
    // Its landing on the floor arms it.
    for (int i = 0; i < frame_limit && alive.get() && !(mine.trigger_form && mine.missile_state() == 0); ++i) {
        result.health = mine.health;
        result.pellets = mine.blast_pellets;
        frame();
    }
    if (!alive.get())
        return;
    result.pellets = 0;
    result.armed = mine.armed != 0 && mine.trigger_form;
    result.missile_state = int(mine.missile_state());
    result.height = mine.xform.c.y;
    result.blew = shoot_until_it_blows(frame, mine, player, frame_limit);
    for (int i = 0; i < frame_limit && alive.get() && mine.blast_pellets == 0; ++i)
        frame();
    if (alive.get())
        result.pellets = mine.blast_pellets;
}

} // namespace

void fire_at_claymore(claymore& mine, uobject& shooter)
{
    if (!g_level || !g_level->bullets)
        return;
    weapon_params shot = mine.weapon_data().bullet;
    shot.power = 50;
    shot.impulse = 1;
    shot.speed = 300;
    shot.fire_distance = shot.fire_distance_max = 50;
    shot.hit_type = hit_info::type_bullet;
    const _vec3<float> target = mine.placed().center;
    const _vec3<float> from = {target.x - shot_back, target.y + shot_up, target.z};
    const float length = std::sqrt(shot_back * shot_back + shot_up * shot_up);
    g_level->bullets->add_bullet(from, {shot_back / length, -shot_up / length, 0}, shot, mine.record().cartridge,
                                 uobject::object_ref(&shooter), {}, 1, 1);
}

claymore_record demo_claymore_record()
{
    claymore_record r;
    r.caption = demo_claymore_model;
    r.item.slot = demo_claymore_slot;
    r.cartridge.buck_shot = demo_claymore_pellets;
    r.delay_exp = 300;
    r.delay_destroy = 1500;
    r.claymore_v_offset = 0.6f;
    r.recoil_power = 5;
    // The view shakes fully at the mine, less further off, a tenth of it
    // from 20 m on.
    r.track_explosion = demo_blast_track;
    r.track_explosion_dist = demo_claymore_shake_reach;
    r.track_explosion_target = demo_claymore_least_shake;
    return r;
}

void add_demo_claymore_static_data(chunk_file& config)
{
    config.chunk(static_data_chunk_id(CLSID_WEAPON_CLAYMORE, CLSID_WEAPON_CLAYMORE, demo_claymore_static_id),
                 claymore_static_data(demo_claymore_record(), false));
    config.chunk(static_data_chunk_id(CLSID_CLAYMORE_ZONE, CLSID_CLAYMORE_ZONE, 0),
                 static_data_record({.caption = "CLAYMORE_ZONE"}));
}

bool write_demo_claymore(const std::filesystem::path& tree)
{
    // The mine's box is centred on its root bone, and so is its body: the
    // shell finds the bone by the actor's name and weighs it at its 20 kg,
    // whose landing the physics world reports; bullets aimed at what is
    // drawn meet the body.
    const float centre[3] = {0, 0, 0}, half[3] = {demo_claymore_half[0], demo_claymore_half[1], demo_claymore_half[2]};
    const std::string mesh = std::string(demo_claymore_model) + "_lod0.mesh";
    for (auto [path, data] : weapon_model_files(demo_claymore_model, {})) {
        std::replace(path.begin(), path.end(), '\\', '/');
        if (path.ends_with(mesh))
            data = render_model_bytes(skin_mesh_file({stretched_skin_box(0, centre, half)}, weapon_skeleton_crc));
        if (!write_file(tree / path, data))
            return false;
    }
    physics_model body = bone_box_physics("root", demo_claymore_mass, {half[0], half[1], half[2]}, {0, 0, 0});
    // Its weight sits low, in its legs: a box as thin as the mine would
    // tip over from the set-down's step forward.
    body.models[0].actors[0].mass_position = {0, -half[1], 0};
    return write_file(tree / "content" / "meshes" / (std::string(demo_claymore_model) + ".pbi33x"),
                      physics_model_file(body));
}

entity_fields demo_claymore_entity(u16 id, const std::string& name, const float (&position)[3], u16 parent_id,
                                   bool active_on_level)
{
    entity_spawn_fields entity;
    // A body of its own while it lies free, and its collision form, which
    // bullets meet.
    entity.physics_flags = 0x41;
    entity.health = 1;
    entity_fields fields = gameplay_entity(id, name, demo_claymore_model, position, entity, "WEAPON_CLAYMORE");
    fields.spawn.static_id = demo_claymore_static_id;
    fields.spawn.parent_id = parent_id;
    put_item_level_part(fields, {.flags0 = 0x46});
    fields.kind_data = [active_on_level](u_archive& out) {
        write_claymore_level_part(out, {.active_on_level = active_on_level});
    };
    return fields;
}

demo_claymore_result demo_claymore_blast(void (*frame)(), int frame_limit)
{
    demo_claymore_result result;
    claymore* mine = the_mine();
    uobject* player = g_level ? g_level->player() : nullptr;
    if (!mine || !player) {
        result.missing = !mine ? std::string("mine '") + demo_carried_claymore_name + "'" : "player";
        return result;
    }
    const _matrix stood = player->xform;
    const bool moved = stand_where_the_shots_pass(*player);
    set_down_and_shoot(frame, *mine, *player, frame_limit, result);
    if (moved)
        player->force_transform(stood, 0);
    return result;
}

bool print_demo_claymore(const demo_claymore_result& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", result.missing.c_str());
        return false;
    }
    if (!result.set_down) {
        std::printf("demo_combat: the mine was not set down\n");
        return false;
    }
    if (!result.armed && result.missile_state < 0) {
        std::printf("demo_combat: the mine was gone before it armed (health %g, %u pellets fired)\n",
                    double(result.health), result.pellets);
        return false;
    }
    if (!result.armed) {
        std::printf("demo_combat: the mine was set down but not armed (missile state %d, at height %.3f)\n",
                    result.missile_state, double(result.height));
        return false;
    }
    if (result.pellets == 0) {
        std::printf("demo_combat: the mine did not blow\n");
        return false;
    }
    std::printf("demo_combat: the mine blew %u pellets\n", result.pellets);
    return true;
}

} // namespace vfx
