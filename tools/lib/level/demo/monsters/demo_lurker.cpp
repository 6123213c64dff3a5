/*
 * Builds a monster that works from covers: its entity, its class record, and the cover types,
 * covers and links it moves between. The types and the covers are added by separate calls but must
 * agree, because a cover names its type by position in the type list and the constants below fix
 * those positions. Links and path-execution links in turn name covers by their index in the level.
 */
#include "level/demo/monsters/demo_lurker.h"

#include <algorithm>
#include <iterator>

#include "ai/nav_map_writer.h"
#include "level/demo/demo_monster.h"
#include "models/monster_model_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {
namespace {

// The game's cover types before the lurker's (cover_files::demo_types).
constexpr u8 first_lurker_type = 6;
// Positions in the type list, here 6 to 9, not the type classes: the lair is type 6 and also class
// 6, but the exit is type 7 with class 4.
constexpr u8 lair_type = first_lurker_type, exit_type = first_lurker_type + 1,
             lookout_type = first_lurker_type + 2, escape_type = first_lurker_type + 3;
// The hall's row of covers holds path-execution indices 0 to 3.
constexpr u16 first_lurker_pe_index = 4;

// The hall's connected region of the navigation graph: a monster's search
// takes only covers it can reach by region.
constexpr s32 hall_region = 0;

// A cover of `type` at `at` facing +z, on the cell under it, in the hall's
// region.
cover_files::cover_spec lurker_cover(const float (&at)[3], u8 type, u8 group, u16 pe_index)
{
    cover_files::cover_spec cover;
    std::copy(std::begin(at), std::end(at), cover.position);
    cover.cover_type = type;
    cover.group0 = group;
    cover.pe_index = pe_index;
    // The cell comes out negative when the point is off the mesh; add_demo_lurker_covers checks
    // for that once the covers are in the level.
    cover.ground_cell = nav_map::demo_cell_at(at);
    cover.conn_reg = hall_region;
    return cover;
}

} // namespace

lurker_fields demo_lurker_fields()
{
    lurker_fields fields;
    fields.lookout_timeout = 1000;
    // The player stands well within it: no roll for a change of lair.
    fields.change_lair_dist = 30;
    fields.change_lair_chance = 0;
    fields.lookback_retreat_chance = 0;
    fields.second_attack_chance = 0;
    fields.nolair_attack_chance = 0;
    return fields;
}

entity_fields demo_lurker_entity()
{
    return demo_squad_monster_entity(demo_lurker_id, demo_lurker_name, "LURKER", demo_lurker_position,
                                     demo_lurker_neutral, demo_lurker_squad,
                                     [](u_archive& out) { write_monster_brain_level_data(out, {}); });
}

void add_demo_lurker_static_data(chunk_file& config)
{
    const u32 lurker = class_id_of("LURKER");
    monster_fields monster;
    monster.bones = {.head = "head", .capsule_hit = demo_monster_hit_bone};
    config.chunk(static_data_chunk_id(lurker, lurker, 0),
                 lurker_static_record({.caption = "LURKER", .collideable = true}, monster, demo_lurker_fields()));
}

void add_demo_lurker_cover_types(cover_files::type_spec& types)
{
    // The types must land on positions 6 to 9, so a list of any other length is left as it is.
    // This also makes a second call do nothing, as the list then holds ten.
    if (types.types.size() != first_lurker_type)
        return;
    // The order of these four must stay that of lair_type, exit_type, lookout_type and
    // escape_type.
    types.types.push_back({"lurker_lair", demo_lurker_lair_class, 0});
    types.types.push_back({"lurker_exit", demo_lurker_exit_class, 0});
    types.types.push_back({"lurker_lookout", demo_lurker_lookout_class, 0});
    types.types.push_back({"lurker_escape", demo_lurker_escape_class, 0});
}

bool add_demo_lurker_covers(cover_files::level_spec& level)
{
    // Indices are taken before anything is added, and the covers below must be pushed in this same
    // order. With four covers already present the lair is 4, the exit 5, the lookout 6 and the
    // escape 7.
    const u16 lair = u16(level.covers.size()), exit = u16(lair + 1), lookout = u16(lair + 2),
              escape = u16(lair + 3);
    const u8 group = u8(level.groups.size());
    level.groups.push_back(demo_lurker_squad);
    level.covers.push_back(lurker_cover(demo_lurker_position, lair_type, group, first_lurker_pe_index));
    level.covers.push_back(lurker_cover(demo_lurker_exit_position, exit_type, group, first_lurker_pe_index + 1));
    level.covers.push_back(lurker_cover(demo_lurker_lookout_position, lookout_type, group, ucover::cover::no_id));
    // The lookout takes no path-execution index, so the escape follows the exit directly: lair 4,
    // exit 5, escape 6.
    level.covers.push_back(lurker_cover(demo_lurker_escape_position, escape_type, group, first_lurker_pe_index + 2));
    level.links.push_back({lair, lookout, demo_lurker_to_lookout, 10, 1});
    level.links.push_back({lookout, lair, demo_lurker_to_lair, 10, 1});
    // These links run one way each: out from the lair to the exit, and back in from the escape to
    // the lair.
    level.pe_links.push_back({lair, exit, "", 20, 0});
    level.pe_links.push_back({escape, lair, "", 20, 0});
    // The check runs after the pushes, so on false the level already holds the new group, covers
    // and links.
    for (u16 i = lair; i <= escape; ++i)
        if (level.covers[i].ground_cell < 0)
            return false;
    return true;
}

} // namespace vfx
