#pragma once
// The demo hall's lurker "demo_lurker" ("LURKER", id 1125) on the demo
// monster's model, by the hall's south wall west of its middle, a place of
// its own: out from under the south-west corner's low shelf, whose slab
// stood between its eye (1.8 m) and any player near it, and clear of the
// lean pillar; every other monster that searches covers of the lurker's
// classes (the librarian takes type classes 3, 4 and 6 within 20 m) stands
// over 35 m away. Its four covers, of four cover types no other cover of the game
// has:
//   - the lair "lurker_lair" (type class 6) where it stands, in a cover
//     group of its own (its change of lair stays in it), with a
//     path-execution index (a lair needs one);
//   - the lookout "lurker_lookout" (class 11), 1.5 m before the lair,
//     linked both ways by the animation names demo_lurker_to_lookout and
//     demo_lurker_to_lair;
//   - the climb-out "lurker_exit" (class 4) 2.5 m to the lair's north-east,
//     reached from the lair by a path-execution link;
//   - the escape "lurker_escape" (class 3) 3 m east of the lair, with a
//     path-execution link into it: the way back.
// It is in a squad of its own ("demo_lurker", its memory kept), so that
// its senses run and its state can be set for the squad; it has no friend
// type until tools/demo_combat makes it hostile for its chase. Its record
// never rolls for a change of lair, a second attack or a look-back
// retreat: the demo's chase is one climb-out, one chase and one escape.
//
// Tools code: plain values in, bytes out.

#include "ai/cover_writer.h"
#include "formats/content_writers.h"
#include "game_data/monster_writer.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u16 demo_lurker_id = 1125;
inline constexpr const char* demo_lurker_name = "demo_lurker";
inline constexpr const char* demo_lurker_squad = "demo_lurker";
inline constexpr float demo_lurker_position[3] = {-10.5f, 0, -18.5f};
inline constexpr float demo_lurker_lookout_position[3] = {-10.5f, 0, -17};
inline constexpr float demo_lurker_exit_position[3] = {-8.5f, 0, -17};
inline constexpr float demo_lurker_escape_position[3] = {-7.5f, 0, -18.5f};
inline constexpr u8 demo_lurker_neutral = 0;
inline constexpr const char* demo_lurker_to_lookout = "lair_lookout";
inline constexpr const char* demo_lurker_to_lair = "lookout_lair";
// The cover types' classes, as the lurker's brain names them.
inline constexpr u8 demo_lurker_escape_class = 3, demo_lurker_exit_class = 4, demo_lurker_lair_class = 6,
                    demo_lurker_lookout_class = 11;

lurker_fields demo_lurker_fields();
entity_fields demo_lurker_entity();
// The "LURKER" record under static-data id 0.
void add_demo_lurker_static_data(chunk_file& config);
// The four cover types, after the game's others.
void add_demo_lurker_cover_types(cover_files::type_spec& types);
// The four covers, their cover group, links and path-execution links, after
// the level's others (the covers on the navigation cells under them);
// false when one is off the mesh.
bool add_demo_lurker_covers(cover_files::level_spec& level);

} // namespace vfx
