#include "demo/throwables/demo_claymore.h"

#include <algorithm>
#include <cstdio>

#include "formats/static_data_writer.h"
#include "game/throwables/claymore/claymore.h"
#include "game_data/weapon_data_writer.h"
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

// Shoots the mine: a bullet's hit from the player a frame (as the bullet
// server delivers one), until it blows or `limit` frames pass.
bool shoot_until_it_blows(void (*frame)(), claymore& mine, uobject& shooter, int limit)
{
    const gtl::weak_ptr<uobject> alive(static_cast<uobject*>(&mine));
    for (int i = 0; i < limit && alive.get(); ++i) {
        if (mine.health > 0) {
            hit_info shot;
            shot.type = hit_info::type_bullet;
            shot.power = 50;
            shot.initiator = gtl::weak_ptr<uobject>(&shooter);
            (void)mine.hit(shot);
        }
        frame();
        if (alive.get() && mine.blast_pellets != 0)
            return true;
    }
    return false;
}

} // namespace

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
    for (auto [path, data] : weapon_model_files(demo_claymore_model, {})) {
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!write_file(tree / path, data))
            return false;
    }
    return write_file(tree / "content" / "meshes" / (std::string(demo_claymore_model) + ".pbi33x"),
                      physics_model_single(single_box_physics(20, {0.12f, 0.08f, 0.04f}, {0, 0.08f, 0})));
}

entity_fields demo_claymore_entity(u16 id, const std::string& name, const float (&position)[3], u16 parent_id,
                                   bool active_on_level)
{
    entity_spawn_fields entity;
    // A body of its own while it lies free.
    entity.physics_flags = 0x01;
    entity.health = 1;
    entity_fields fields = gameplay_entity(id, name, demo_claymore_model, position, entity, "WEAPON_CLAYMORE");
    fields.spawn.static_id = demo_claymore_static_id;
    fields.spawn.parent_id = parent_id;
    fields.kind_data = [active_on_level](u_archive& out) {
        out.w_u8(0, "flags0", "u8", 0x46);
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
    const gtl::weak_ptr<uobject> alive(static_cast<uobject*>(mine));
    // In the hands, activated; the end of its set-down motion sends it.
    mine->fast_activate();
    mine->on_animation_end(str_shared(), 0);
    for (int i = 0; i < frame_limit && alive.get() && mine->parent.get(); ++i)
        frame();
    result.set_down = alive.get() && !mine->parent.get();
    // Its first contact with the floor, as the physics world reports a
    // body's impact (the physics layer reports none for the mine's body
    // yet).
    if (result.set_down && mine->missile_state() == missile_weapon::ms_flying) {
        hit_info contact;
        contact.type = hit_info::type_collision;
        (void)mine->hit(contact);
    }
    for (int i = 0; i < frame_limit && alive.get() && !(mine->trigger_form && mine->missile_state() == 0); ++i)
        frame();
    if (!alive.get())
        return result;
    result.armed = mine->armed != 0 && mine->trigger_form;
    result.blew = shoot_until_it_blows(frame, *mine, *player, frame_limit);
    for (int i = 0; i < frame_limit && alive.get() && mine->blast_pellets == 0; ++i)
        frame();
    if (alive.get())
        result.pellets = mine->blast_pellets;
    return result;
}

bool print_demo_claymore(const demo_claymore_result& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", result.missing.c_str());
        return false;
    }
    if (!result.set_down || !result.armed) {
        std::printf("demo_combat: the mine was %s\n", result.set_down ? "set down but not armed" : "not set down");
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
