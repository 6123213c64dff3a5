/*
 * Produces the files and records of a demo throwing knife and then exercises that knife in a
 * running level. The content half writes models, physics and tagged motions, builds the static
 * record that refers to them by name, and builds entities that refer to the record by its id. The
 * other half finds the carried stack by entity name, throws from it and picks the first knife up
 * again. Progress there comes only from running the caller's frame function until a condition
 * holds, and each failed wait ends the run with its own message.
 */
#include "game_data/dagger_demo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/archive/u_archive.h"
#include "formats/static_data_writer.h"
#include "graphics/material_writers.h"
#include "game_data/weapon_data_writer.h"
#include "models/motion_writer.h"
#include "models/physics_model_writer.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game/throwables/knife/dagger.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

// The names below are shared by the model, the motion tags and the record, which must agree for an
// event in a motion to match the one the record names.
constexpr const char* knife_bone = "weapon_knife_bone";
constexpr const char* throw_tag = "throwing_hit";
constexpr const char* stab_tag = "melee_hit";
constexpr const char* show_tag = "show_knife";

// Still poses of half a second. Drawing shows the knives; the aimed pose is
// left through "aim_out", which lets the knife go halfway, as the quick
// throw does; each stab strikes at 40 % of its motion, and the recoveries
// and the aim cancel carry no tag.
std::vector<std::pair<std::string, motion_file>> knife_hand_motions()
{
    // The root, "fire", "shell" and the knife's bone.
    constexpr u16 bones = 4;
    constexpr u32 frames = 15;
    // Fifteen frames at 30 per second span 14 intervals, so the last frame lies at about 0.467 s.
    // Tag times are shares of this end: 0.4 falls at about 0.187 s.
    const float end = float(frames - 1) / 30.0f;
    // Each motion gets the same skeleton checksum, bone count and length, so the motions differ
    // only in their tags. The bone count has to follow the hand model if a locator is added there.
    auto still = [&](std::vector<motion_tag> tags) {
        motion_file file = still_root_motion(weapon_skeleton_crc, bones, frames);
        file.tags = std::move(tags);
        return file;
    };
    auto at = [end](float share, const char* name) { return motion_tag{.time = end * share, .name = name, .value = 1}; };
    return {{"draw", still({at(0.2f, show_tag)})},
            {"holster", still({})},
            {"idle", still({})},
            {"aim_in", still({})},
            {"aim_out", still({at(0.5f, throw_tag)})},
            {"fast_attack", still({at(0.5f, throw_tag)})},
            {"melee_combo1", still({at(0.4f, stab_tag)})},
            {"melee_combo1_end", still({})},
            {"melee_combo2", still({at(0.4f, stab_tag)})},
            {"melee_combo2_end", still({})},
            {"melee_combo3", still({at(0.4f, stab_tag)})},
            {"aim_cancel", still({})}};
}

physics_model knife_physics()
{
    physics_model m;
    pm_actor body;
    body.mass = 0.2f;
    pm_shape box;
    box.half_extents = {0.02f, 0.02f, 0.12f};
    // The box is centred 0.1 along z with a half length of 0.12, so it reaches from -0.02 to 0.22
    // and lies mostly ahead of the origin.
    box.position = {0, 0, 0.1f};
    body.shapes.push_back(box);
    m.actors.push_back(body);
    return m;
}

bool write_model(const std::filesystem::path& tree, const std::string& name, const std::vector<std::string>& points)
{
    // The pair is taken by value so that its path can be changed: backslashes become slashes
    // before it is joined to the folder, since elsewhere than on Windows a backslash is an
    // ordinary character of a file name.
    for (auto [path, data] : weapon_model_files(name, points, name)) {
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!write_file(tree / path, data))
            return false;
    }
    return true;
}

template <class F>
bool frames_until(void (*frame)(), F done, int limit)
{
    // The condition is tested before each frame and once more after the last. A limit of 5 thus
    // runs at most five frames and tests six times; a limit of 0 tests once and runs none.
    for (int i = 0; i < limit; ++i) {
        if (done())
            return true;
        frame();
    }
    return done();
}

} // namespace

dagger_record demo_knife_record()
{
    dagger_record r;
    r.weapon.version = 27;
    r.weapon.caption = "demo_knife";
    r.weapon.ui.id = demo_knife_ui_type;
    r.weapon.ui.description = "demo_knife_desc";
    r.weapon.ui.long_description = "demo_knife_long_desc";
    r.weapon.hud_model = demo_knife_hud_model;
    // The second name of each pair is the name of a motion built by knife_hand_motions, so
    // renaming one there means renaming it here.
    r.weapon.motions = {{"anim_idle", "idle"},
                        {"anim_draw", "draw"},
                        {"anim_holster", "holster"},
                        {"anim_aim_in", "aim_in"},
                        {"anim_aim_out", "aim_out"}};
    r.own.event_throwing_hit = throw_tag;
    r.own.event_melee_hit = stab_tag;
    r.own.show_knife = show_tag;
    r.own.max_in_slot = 3;
    r.own.melee_distance = 1.5f;
    // A thrown knife enters every surface, as the demo arrows do.
    r.missile.material = demo_arrow_bullet_collection;
    r.weapon_knife_bone = knife_bone;
    return r;
}

void add_demo_knife_static_data(chunk_file& config)
{
    // The id in the chunk must be the one demo_knife_entity gives its entities, or they would
    // refer to a record that is not there.
    config.chunk(static_data_chunk_id(CLSID_WEAPON_DAGGER, CLSID_WEAPON_DAGGER, demo_knife_static_id),
                 dagger_static_data(demo_knife_record(), false));
}

bool write_demo_knife(const std::filesystem::path& tree)
{
    // Only the world model gets a physics model, and only the hands get the knife's locator. The
    // first failed write ends the work and leaves the files already written in place.
    if (!write_model(tree, demo_knife_model, {}) ||
        !write_file(tree / "content" / "meshes" / (std::string(demo_knife_model) + ".pbi33x"),
                    physics_model_single(knife_physics())) ||
        !write_model(tree, demo_knife_hud_model, {knife_bone}))
        return false;
    for (const auto& [name, motion] : knife_hand_motions())
        if (!write_file(tree / "content" / "motions" / demo_knife_hud_model / (name + ".m2"), motion_file_bytes(motion)))
            return false;
    return true;
}

entity_fields demo_knife_entity(u16 id, const std::string& name, const float (&position)[3], u16 count)
{
    // Taken by use, and the player may take it (flags0 bits 1 and 6).
    entity_fields fields = weapon_entity(id, name, demo_knife_model, position, {.flags0 = 0x42}, demo_knife_static_id,
                                         "WEAPON_DAGGER");
    // A body of its own while it lies free.
    fields.entity.physics_flags = 0x01;
    // The capture copies the earlier writer before the assignment replaces it, so the new writer
    // calls the old one and not itself. The count has to follow the weapon's fields.
    fields.kind_data = [weapon = fields.kind_data, count](u_archive& out) {
        weapon(out);
        out.w_u16(0, "count", "u16", count);
    };
    return fields;
}

entity_fields demo_carried_knives(u16 player_id, const float (&at)[3])
{
    entity_fields knives = demo_knife_entity(demo_carried_knives_id, "demo_knives", at, demo_carried_knife_count);
    // The parent id is what makes the stack a carried one; without it this would be a stack lying
    // at the given position.
    knives.spawn.parent_id = player_id;
    return knives;
}

std::string demo_knife_throw(void (*frame)(), int frame_limit)
{
    uobject* body = g_level ? g_level->player() : nullptr;
    cplayer* player = body ? body->dcast_cplayer() : nullptr;
    if (!player)
        return "the level has no player";
    // The inventory is created before it is fetched below, and the fetched pointer is still
    // checked in case there is none.
    if (inventory_owner* owner = player->dcast_inventory_owner())
        owner->create_inventory_player();
    inventory* items = player->player_inventory();
    // The lookup uses the entity name given in demo_carried_knives, so the two strings must stay
    // equal.
    uobject* found = g_entities ? g_entities->e_find(str_shared("demo_knives")).get() : nullptr;
    dagger* knife = found ? found->dcast_dagger() : nullptr;
    if (!items || !knife)
        return "the player has no knives";
    // The stack counts as carried only once its parent is the player's own object, which may take
    // some frames after the level starts.
    if (!frames_until(frame, [&] { return knife->parent.get() == body; }, frame_limit))
        return "the player does not carry the knives";
    // The hall's west wall stands at x = -20.
    constexpr float west_wall_x = -20;
    const _vector west = {-1, 0, 0, 0};
    // Stands the player at x = -15, five metres from the wall. Body and head are set separately,
    // and a few frames run before the first throw.
    player->force_transform(missile_pose(west, {west_wall_x + 5, 1.5f, -6, 1}, 2), 0);
    player->head_angles(0, -float(M_PI) / 2, 0);
    (void)frames_until(frame, [] { return false; }, 5);
    // The first knife thrown is the one picked up again; more are thrown
    // until the slot holds fewer than its limit, so that it has room.
    dagger* first = nullptr;
    dagger* next = knife;
    inventory_item* carried = nullptr;
    // At most four throws are made. The loop also ends when the slot offers no further dagger, or
    // when it holds fewer than its limit; with a limit of 3 that means two or fewer.
    for (int throws = 0; next && throws < 4; ++throws) {
        next->on_throw();
        // Both conditions are needed: a knife without a parent has left the player, and the flying
        // state shows that it was thrown and not merely detached.
        if (!frames_until(frame, [&] { return !next->parent.get() && next->missile_state() == missile_weapon::ms_flying; },
                          frame_limit))
            return "the knife never left the hands";
        if (!first)
            first = next;
        // The slot may still show the thrown object for some frames, so the wait asks for an item
        // that is present and a different one.
        const dagger* gone = next;
        if (!frames_until(frame, [&] { return items->get_item(eslot::knife, 0) && items->get_item(eslot::knife, 0) != gone; },
                          frame_limit))
            return "the player kept no knives";
        carried = items->get_item(eslot::knife, 0);
        if (carried->units() < knife->slot_max_num())
            break;
        uobject* held = carried->item_object();
        next = held ? held->dcast_dagger() : nullptr;
    }
    // The first throw has set this pointer, since the loop starts with a knife known to exist and
    // returns on a failed throw.
    if (!frames_until(frame, [&]() -> bool { return first->pinned_to_static; }, frame_limit))
        return "the knife did not stick in the wall";
    // The count must be read before the knife is used; read afterwards it could already include
    // the returned knife and the wait would expect one too many.
    const u32 before = carried->units();
    first->use_begin(uobject::object_ref(body));
    // Asks for exactly one more: with two knives carried before, only a count of three passes.
    if (!frames_until(frame, [&] { return carried->units() == before + 1; }, frame_limit))
        return "the knife did not come back";
    return {};
}

bool print_demo_knife_throw(const std::string& failure)
{
    if (failure.empty())
        std::printf("demo_combat: the knife stuck in the wall and came back\n");
    else
        std::printf("demo_combat: %s\n", failure.c_str());
    return failure.empty();
}

} // namespace vfx
